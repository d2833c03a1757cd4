// Fixture of the two-electron tests: an arena, a memory record store, water
// in STO-3G at the two reference geometries, and helpers that plan and write
// integral block records, read them back, expand them over all eight index
// permutations and compare them with the slow Obara-Saika reference of the
// shell-pair tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "integrals/shell_pairs/coulomb_reference.hpp"
#include "integrals/two_electron/two_electron.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "support/basis_support.hpp"

namespace qv {

// H2O, bohr. Geometry B: O at the origin, H at (0, +-1.4344192748,
// 1.1106460690); geometry A (published): O (0, -0.143225816552, 0), H
// (+-1.638036840407, 1.136548822547, 0). Function order O1s, O2s, O2pz,
// O2px, O2py, H1 1s, H2 1s; shells O1s, O2s, O2p, H1, H2.
inline std::vector<TestAtom> water_b(const char* set = "STO-3G") {
  return {{8, 0.0, 0.0, 0.0, set}, {1, 0.0, 1.4344192748, 1.1106460690, set}, {1, 0.0, -1.4344192748, 1.1106460690, set}};
}
inline std::vector<TestAtom> water_a(const char* set = "STO-3G") {
  return {{8, 0.0, -0.143225816552, 0.0, set},
          {1, 1.638036840407, 1.136548822547, 0.0, set},
          {1, -1.638036840407, 1.136548822547, 0.0, set}};
}

// Which writer and which units a record is planned over.
enum class Writer { kShells, kShells2, kClasses, kGroups };

// One entry of a record: bra (i, j), ket (k, l), values [i][j][k][l].
struct Entry {
  int i, j, k, l;
  std::vector<double> v;
};

// Plan and counts of one write.
struct Written {
  std::vector<int64_t> blocks, values;        // after the writer
  std::vector<int64_t> plan_blocks, plan_values;  // Nbbbb's plan
  std::vector<int32_t> table;
  double qmax = 0.0;
};

inline int64_t tri(int64_t i) { return i * (i + 1) / 2; }

// Reads this process's record whole.
inline std::vector<Entry> read_record(const char* name, const BasisBlock* b) {
  block_record::BlockReader r = block_record::block_reader_open(name, b, 1);
  std::vector<Entry> out;
  block_record::BlockEntry e;
  const double* v = nullptr;
  while (block_record::block_reader_next(r, e, &v)) out.push_back({e.i, e.j, e.k, e.l, std::vector<double>(v, v + e.size)});
  block_record::block_reader_close(r);
  return out;
}

// Estimates, plan and one writer (collective); the master writes the
// estimates to "QNN" as the integral step of the SCF does.
inline Written write_record(const char* name, const BasisBlock* b, Writer which, double tau) {
  Written w;
  const int nsh = b->nshell;
  std::vector<double> Q(tri(nsh) + 1);
  QffNN(b, Q.data(), tau);
  mpi_message(Q.data(), tri(nsh), kMsgDouble, 0, 'b');
  if (master) disk_write("QNN", 0, Q.data(), 8 * tri(nsh));
  const bool groups = which == Writer::kGroups;
  const int nunits = groups ? bfNl(nullptr, b->atoms, b->natom) : b->natom;
  std::vector<int32_t> units(nunits + 1);
  if (groups) bfNl(units.data(), b->atoms, b->natom);
  w.table.assign(tri(nunits), -7);
  w.blocks.assign(Nproc + 1, -7);
  w.values.assign(Nproc + 1, -7);
  Nbbbb(Q.data(), b->fshell, groups ? units.data() : b->satom, w.table.data(), w.blocks.data(), w.values.data(), tau,
        nsh, nunits, which == Writer::kShells2 ? 0 : 1);
  w.plan_blocks = w.blocks;
  w.plan_values = w.values;
  w.qmax = *std::max_element(Q.begin(), Q.end() - 1);
  const double ptau = pair_threshold(Q.data(), tri(nsh), tau);
  switch (which) {
    case Writer::kShells: VbbbbI(name, b, Q.data(), w.table.data(), w.values.data(), w.blocks.data(), tau, ptau); break;
    case Writer::kShells2: Vbbbb2I(name, b, Q.data(), w.table.data(), w.values.data(), w.blocks.data(), tau, ptau); break;
    case Writer::kClasses: VffffI(name, b, w.table.data(), w.values.data(), w.blocks.data(), tau, ptau); break;
    case Writer::kGroups: VffffI_L1(name, b, w.table.data(), w.values.data(), w.blocks.data(), tau, ptau); break;
  }
  return w;
}

// sum over entries and the eight permutations of each value: N^4 values,
// (mu nu|la si) at ((mu N + nu) N + la) N + si.
inline std::vector<double> expand(const std::vector<Entry>& entries, const BasisBlock* b) {
  const int64_t N = b->nbf;
  std::vector<double> out(N * N * N * N, 0.0);
  const int32_t* f = b->fshell;
  for (const Entry& e : entries) {
    const int ni = f[e.i + 1] - f[e.i], nj = f[e.j + 1] - f[e.j], nk = f[e.k + 1] - f[e.k], nl = f[e.l + 1] - f[e.l];
    for (int a = 0; a < ni; ++a)
      for (int c = 0; c < nj; ++c)
        for (int d = 0; d < nk; ++d)
          for (int g = 0; g < nl; ++g) {
            const double x = e.v[block_record::block_value_index(a, c, d, g, nj, nk, nl)];
            const int64_t p = f[e.i] + a, q = f[e.j] + c, r = f[e.k] + d, s = f[e.l] + g;
            const int64_t idx[8][4] = {{p, q, r, s}, {q, p, r, s}, {p, q, s, r}, {q, p, s, r},
                                       {r, s, p, q}, {s, r, p, q}, {r, s, q, p}, {s, r, q, p}};
            for (const auto& t : idx) out[((t[0] * N + t[1]) * N + t[2]) * N + t[3]] += x;
          }
  }
  return out;
}

// Entries keyed by the unordered quartet: the pair with the larger packed
// index first; a swapped entry is transposed to that order.
using Canonical = std::map<std::tuple<int, int, int, int>, std::vector<double>>;
inline Canonical canonical(const std::vector<Entry>& entries, const BasisBlock* b) {
  Canonical out;
  const int32_t* f = b->fshell;
  for (const Entry& e : entries) {
    if (tri(e.i) + e.j >= tri(e.k) + e.l) {
      out[{e.i, e.j, e.k, e.l}] = e.v;
      continue;
    }
    const int ni = f[e.i + 1] - f[e.i], nj = f[e.j + 1] - f[e.j], nk = f[e.k + 1] - f[e.k], nl = f[e.l + 1] - f[e.l];
    std::vector<double> t(e.v.size());
    for (int a = 0; a < ni; ++a)
      for (int c = 0; c < nj; ++c)
        for (int d = 0; d < nk; ++d)
          for (int g = 0; g < nl; ++g)
            t[block_record::block_value_index(d, g, a, c, nl, ni, nj)] =
                e.v[block_record::block_value_index(a, c, d, g, nj, nk, nl)];
    out[{e.k, e.l, e.i, e.j}] = t;
  }
  return out;
}

// The contracted shell s of the basis as a reference shell.
inline ref::Shell ref_shell(const BasisBlock* b, int s) {
  int a = 0;
  while (b->satom[a + 1] <= s) ++a;
  const AtomicBasisBlock* A = b->atoms[a];
  const int local = s - b->satom[a];
  ref::Shell r{{b->xyz[3 * a], b->xyz[3 * a + 1], b->xyz[3 * a + 2]}, A->lshell[local], {}, {}};
  for (int p = 0; p < A->np; ++p) {
    const double c = A->c1[p * A->ns + local];
    if (c == 0.0) continue;
    r.exps.push_back(A->exps[p]);
    r.coefs.push_back(c);
  }
  return r;
}

// (mu nu|la si) of the whole basis by the reference, N^4 as expand.
inline std::vector<double> reference_eri(const BasisBlock* b) {
  const int64_t N = b->nbf;
  std::vector<double> out(N * N * N * N, 0.0);
  const int32_t* f = b->fshell;
  const int S = b->nshell;
  std::vector<ref::Shell> sh;
  for (int s = 0; s < S; ++s) sh.push_back(ref_shell(b, s));
  for (int i = 0; i < S; ++i)
    for (int j = 0; j < S; ++j)
      for (int k = 0; k < S; ++k)
        for (int l = 0; l < S; ++l) {
          const std::vector<double> v = ref::eri(sh[i], sh[j], sh[k], sh[l]);
          const int ni = 2 * sh[i].l + 1, nj = 2 * sh[j].l + 1, nk = 2 * sh[k].l + 1, nl = 2 * sh[l].l + 1;
          for (int a = 0; a < ni; ++a)
            for (int c = 0; c < nj; ++c)
              for (int d = 0; d < nk; ++d)
                for (int g = 0; g < nl; ++g)
                  out[(((f[i] + a) * N + f[j] + c) * N + f[k] + d) * N + f[l] + g] =
                      v[a + ni * c + size_t(ni) * nj * (d + nk * g)];
        }
  return out;
}

class TwoElectron : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override {
    block_record::set_chunk_words(0);
    disk_close();
  }
  // A new molecule on an empty record store.
  void load(const std::vector<TestAtom>& atoms) {
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    m_ = test_molecule(atoms);
    testing::internal::CaptureStdout();
    b_ = library_basis(m_);
    testing::internal::GetCapturedStdout();
    n_ = b_->nbf;
  }
  double eri(const std::vector<double>& X, int p, int q, int r, int s) const {
    const int64_t N = n_;
    return X[((p * N + q) * N + r) * N + s];
  }
  MoleculeBlock* m_ = nullptr;
  BasisBlock* b_ = nullptr;
  int n_ = 0;
};

}  // namespace qv
