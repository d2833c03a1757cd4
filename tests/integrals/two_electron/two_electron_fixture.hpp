// Fixture of the two-electron tests: an arena, a memory record store, water
// in STO-3G at the two reference geometries, and helpers that plan and write
// integral block records, read them back, expand them over all eight index
// permutations and compare them with the slow Obara-Saika reference of the
// shell-pair tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "integrals/shell_pairs/coulomb_reference.hpp"
#include "integrals/two_electron/two_electron.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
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

// Writes the entries as this process's record (planned counts exact).
inline void put_entries(const char* name, const BasisBlock* b, const std::vector<Entry>& list) {
  int64_t values = 0;
  for (const Entry& e : list) values += static_cast<int64_t>(e.v.size());
  block_record::BlockWriter w =
      block_record::block_writer_open(name, b, static_cast<int64_t>(list.size()), values, block_record::largest_block(b));
  for (const Entry& e : list) {
    std::copy(e.v.begin(), e.v.end(), w.entry + 1);
    block_record::block_writer_append(w, block_record::pair_code(e.k, e.l), block_record::pair_code(e.i, e.j),
                                      static_cast<int64_t>(e.v.size()));
  }
  block_record::block_writer_close(w);
}

// The restricted two-particle density of a one-spin density D (n x n,
// row-major) at the positions of the entries: 16 D_ij D_kl - 4 D_ik D_jl -
// 4 D_il D_jk, without the coincidence factor.
inline std::vector<Entry> gamma_entries(const std::vector<Entry>& at, const BasisBlock* b, const std::vector<double>& D) {
  const int64_t n = b->nbf;
  const int32_t* f = b->fshell;
  std::vector<Entry> out = at;
  for (Entry& e : out) {
    const int nj = f[e.j + 1] - f[e.j], nk = f[e.k + 1] - f[e.k], nl = f[e.l + 1] - f[e.l];
    for (int64_t p = f[e.i]; p < f[e.i + 1]; ++p)
      for (int64_t q = f[e.j]; q < f[e.j + 1]; ++q)
        for (int64_t r = f[e.k]; r < f[e.k + 1]; ++r)
          for (int64_t s = f[e.l]; s < f[e.l + 1]; ++s)
            e.v[block_record::block_value_index(static_cast<int>(p - f[e.i]), static_cast<int>(q - f[e.j]),
                                                static_cast<int>(r - f[e.k]), static_cast<int>(s - f[e.l]), nj, nk,
                                                nl)] =
                16.0 * D[p * n + q] * D[r * n + s] - 4.0 * D[p * n + r] * D[q * n + s] - 4.0 * D[p * n + s] * D[q * n + r];
  }
  return out;
}

// A symmetric test density of n functions with no special structure.
inline std::vector<double> test_density(int64_t n) {
  std::vector<double> D(n * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) D[i * n + j] = D[j * n + i] = 0.3 * std::cos(1.7 * i + 0.9 * j * j + 0.4) + (i == j ? 0.5 : 0.0);
  return D;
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

// (mu nu|la si) of the whole basis by the reference, N^4 as expand. The
// reference evaluates one quartet of each set of eight (i >= j, k >= l,
// ij >= kl) and its values fill the seven others by the permutational
// symmetry the integrals have exactly. The slow reference is most of the
// time of the tests that use it.
inline std::vector<double> reference_eri(const BasisBlock* b) {
  const int64_t N = b->nbf;
  std::vector<double> out(N * N * N * N, 0.0);
  const int32_t* f = b->fshell;
  const int S = b->nshell;
  std::vector<ref::Shell> sh;
  for (int s = 0; s < S; ++s) sh.push_back(ref_shell(b, s));
  auto at = [&](int64_t p, int64_t q, int64_t r, int64_t t) -> double& { return out[((p * N + q) * N + r) * N + t]; };
  for (int i = 0; i < S; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) {
          const std::vector<double> v = ref::eri(sh[i], sh[j], sh[k], sh[l]);
          const int ni = 2 * sh[i].l + 1, nj = 2 * sh[j].l + 1, nk = 2 * sh[k].l + 1, nl = 2 * sh[l].l + 1;
          for (int a = 0; a < ni; ++a)
            for (int c = 0; c < nj; ++c)
              for (int d = 0; d < nk; ++d)
                for (int g = 0; g < nl; ++g) {
                  const double x = v[a + ni * c + size_t(ni) * nj * (d + nk * g)];
                  const int64_t p = f[i] + a, q = f[j] + c, r = f[k] + d, t = f[l] + g;
                  at(p, q, r, t) = at(q, p, r, t) = at(p, q, t, r) = at(q, p, t, r) = x;
                  at(r, t, p, q) = at(t, r, p, q) = at(r, t, q, p) = at(t, r, q, p) = x;
                }
        }
  return out;
}

// (ab|cd) with r_axis multiplying the product of one side (side 0: ab,
// 1: cd), in ref::eri's element order: r_axis phi = (x_axis - A_axis) phi +
// A_axis phi on the side's first shell.
inline std::vector<double> moment_eri(const ref::Shell* s, int side, int axis) {
  std::vector<ref::Poly> H[4];
  int n[4];
  for (int x = 0; x < 4; ++x) {
    H[x] = ref::harmonics(s[x].l);
    n[x] = 2 * s[x].l + 1;
  }
  const int f = 2 * side;
  std::vector<double> out(size_t(n[0]) * n[1] * n[2] * n[3], 0.0);
  for (size_t p0 = 0; p0 < s[0].exps.size(); ++p0)
    for (size_t p1 = 0; p1 < s[1].exps.size(); ++p1)
      for (size_t p2 = 0; p2 < s[2].exps.size(); ++p2)
        for (size_t p3 = 0; p3 < s[3].exps.size(); ++p3) {
          const double w = s[0].coefs[p0] * s[1].coefs[p1] * s[2].coefs[p2] * s[3].coefs[p3];
          ref::Quartet Q(s[0].A.data(), s[0].exps[p0], s[1].A.data(), s[1].exps[p1], s[2].A.data(), s[2].exps[p2],
                         s[3].A.data(), s[3].exps[p3], 0.0);
          for (int i3 = 0; i3 < n[3]; ++i3)
            for (int i2 = 0; i2 < n[2]; ++i2)
              for (int i1 = 0; i1 < n[1]; ++i1)
                for (int i0 = 0; i0 < n[0]; ++i0) {
                  double sum = 0.0;
                  for (const auto& t0 : H[0][i0])
                    for (const auto& t1 : H[1][i1])
                      for (const auto& t2 : H[2][i2])
                        for (const auto& t3 : H[3][i3]) {
                          std::array<int, 12> e{t0.a, t0.b, t0.c, t1.a, t1.b, t1.c,
                                                t2.a, t2.b, t2.c, t3.a, t3.b, t3.c};
                          double x = s[f].A[axis] * Q.eri(e);
                          e[3 * f + axis]++;
                          x += Q.eri(e);
                          sum += t0.w * t1.w * t2.w * t3.w * x;
                        }
                  out[i0 + size_t(n[0]) * (i1 + size_t(n[1]) * (i2 + size_t(n[2]) * i3))] += w * sum;
                }
        }
  return out;
}

// The six planes of (i j|k l) in the record's order, unscaled: x, y, z of
// the ket pair (l, k), then of the bra pair (j, i), each the derivative of
// the London phase 1/2 ((R_k - R_l) x r) times the pair.
inline std::vector<double> reference_magnetic_block(const BasisBlock* b, int i, int j, int k, int l) {
  const ref::Shell s[4] = {ref_shell(b, i), ref_shell(b, j), ref_shell(b, k), ref_shell(b, l)};
  const int ni = 2 * s[0].l + 1, nj = 2 * s[1].l + 1, nk = 2 * s[2].l + 1, nl = 2 * s[3].l + 1;
  const int64_t K = int64_t{ni} * nj * nk * nl;
  std::vector<double> out(6 * K);
  for (int side = 0; side < 2; ++side) {
    // side 1: the ket pair, planes 0-2, phase (R_k - R_l) x r; side 0: the bra.
    const ref::Shell& lo = s[side == 1 ? 3 : 1];
    const ref::Shell& hi = s[side == 1 ? 2 : 0];
    const double BA[3] = {hi.A[0] - lo.A[0], hi.A[1] - lo.A[1], hi.A[2] - lo.A[2]};
    const std::vector<double> m[3] = {moment_eri(s, side, 0), moment_eri(s, side, 1), moment_eri(s, side, 2)};
    const int plane0 = side == 1 ? 0 : 3;
    for (int c = 0; c < 3; ++c) {
      const int u = (c + 1) % 3, w = (c + 2) % 3;
      for (int a = 0; a < ni; ++a)
        for (int bb = 0; bb < nj; ++bb)
          for (int cc = 0; cc < nk; ++cc)
            for (int d = 0; d < nl; ++d) {
              const size_t r = a + size_t(ni) * (bb + size_t(nj) * (cc + size_t(nk) * d));
              out[(plane0 + c) * K + block_record::block_value_index(a, bb, cc, d, nj, nk, nl)] =
                  0.5 * (BA[u] * m[w][r] - BA[w] * m[u][r]);
            }
    }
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
