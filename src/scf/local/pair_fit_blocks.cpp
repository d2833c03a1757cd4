// Kernels over the pair-atomic fit coefficients (pair_fit_blocks.hpp).
//
// The pair-fitted Coulomb matrix is J = C V (C^T D): le_CmnnDnn, le_VmmDm,
// le_CmnnDm in that order. Both orders (a, b) and (b, a) of a pair are
// stored, so the fitted density sums over the full matrix; the matrices are
// assembled from the pairs with a >= b, each block written by the owner of
// a alone and zero elsewhere, so the sum over processes is the triangle.
// Every kernel reads the block record once, front to back.
// Tests: tests/scf/local/pair_fit_kernels_test.cpp (against dense sums over
// the coefficients, and the single-atom fit against the global fit).
#include "scf/local/pair_fit_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "integrals/two_electron/pair_fit_records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/local/pair_fit_index.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace pair_fit {

namespace pr = pair_fit_records;

// These accessors return pointers into words, so they hold only while the PairIndex lives and
// words is not resized. The tables carry A + 1 offsets: atom a covers off()[a] up to, but not
// including, off()[a + 1].
const int32_t* PairIndex::off() const { return words.data() + pr::orbital_offsets_at(); }
const int32_t* PairIndex::fitoff() const { return words.data() + pr::fit_offsets_at(A); }
int PairIndex::atom(int i) const { return words[pr::owned_at(A) + i]; }
// Each atom has a fixed row of A slots, so row a starts a * A words into the table whatever the
// number of partners.
const int32_t* PairIndex::row(int a) const { return words.data() + pr::partners_at(A) + int64_t{a} * A; }
// The used slots come first and a negative entry ends them. The test k < A comes before the read
// because an atom paired with all A atoms has a full row and no end mark.
int PairIndex::partners(int a) const {
  int k = 0;
  while (k < A && row(a)[k] >= 0) ++k;
  return k;
}
int PairIndex::max_nbf() const {
  int w = 0;
  for (int a = 0; a < A; ++a) w = std::max(w, nbf(a));
  return w;
}
int PairIndex::max_nfit() const {
  int w = 0;
  for (int a = 0; a < A; ++a) w = std::max(w, nfit(a));
  return w;
}
// Number of doubles in this process's own blocks, counted over its owned atoms and their partners.
// le_DmDnn sizes its new record with it, so it has to agree with the positions that walk hands
// out.
int64_t PairIndex::doubles() const {
  int64_t s = 0;
  for (int i = 0; i < owned; ++i) {
    const int a = atom(i);
    for (int p = 0; p < partners(a); ++p) {
      const int b = row(a)[p];
      s += pr::pair_values(nbf(b), nbf(a), nfit(b), nfit(a), a == b);
    }
  }
  return s;
}

// The length of the record depends on A, its first word, so that word is read alone first. The
// second read starts at 0 again, which keeps the table positions counted from the start of the
// record.
PairIndex read_index(const char* index) {
  PairIndex x;
  int32_t A = 0;
  disk_read(index, 0, &A, 4);
  x.A = A;
  x.words.resize(pr::written_words(A));
  disk_read(index, 0, x.words.data(), 4 * static_cast<int64_t>(x.words.size()));
  x.owned = x.words[pr::owned_count_at()];
  return x;
}

// Collective: the master reads and broadcasts, so every process must call with the same n, even
// one that owns nothing. The offset is in bytes, n in doubles. For n = 0 nothing is read and the
// vector still has one element.
std::vector<double> shared(const char* record, int64_t offset, int64_t n) {
  std::vector<double> v(std::max<int64_t>(n, 1));
  if (master && n > 0) disk_read(record, offset, v.data(), 8 * n);
  mpi_message(v.data(), n, kMsgDouble, 0, 'b');
  return v;
}

// Expands the packed triangle to a full M x M square, so that le_VmmPmvo can run along a
// contiguous row. Each slot holds e doubles, hence the byte offset 8 * slot * e. Collective
// through shared.
std::vector<double> plain_metric(const char* metric, int64_t M) {
  const int64_t e = packed_size(M);
  const std::vector<double> p = shared(metric, 8 * fit::kMetricSlot * e, e);
  std::vector<double> V(std::max<int64_t>(M * M, 1));
  for (int64_t i = 0; i < M; ++i)
    for (int64_t j = 0; j < M; ++j) V[i * M + j] = p[packed_index(i, j)];
  return V;
}

// Lists basis functions in the order of the owned shells, not sorted by number. With offsets 0, 1,
// 4, owning shell 1 alone gives 1, 2, 3.
std::vector<int32_t> own_functions(const fitted::Header& h) {
  std::vector<int32_t> f;
  for (int b = 0; b < h.owned; ++b)
    for (int nu = h.off()[h.shell(b)]; nu < h.off()[h.shell(b) + 1]; ++nu) f.push_back(nu);
  return f;
}

}  // namespace pair_fit

namespace {

using pair_fit::PairBlocks;
using pair_fit::PairIndex;
using pair_fit::plain_metric;
using pair_fit::shared;

// Sum to the master, which writes n doubles at offset 0.
void sum_and_write(const char* out, std::vector<double>& v, int64_t n) {
  // Every process has to reach this call, with or without blocks of its own; v must hold zeros
  // wherever the process contributed nothing.
  mpi_message(v.data(), n, kMsgDouble, 0, '+');
  if (master) disk_write(out, 0, v.data(), 8 * n);
}

// The packed density holds each off-diagonal element once and unscaled. No factor 2 is applied,
// since the walk meets both (a, b) and (b, a).
double element(const double* P, int64_t p, int64_t q) { return P[packed_index(p, q)]; }

}  // namespace

void le_CmnnDnn(const char* index, const char* blocks, const char* density, const char* out, int K) {
  const PairIndex x = pair_fit::read_index(index);
  const int64_t N = x.N(), M = x.M(), np = packed_size(N);
  const std::vector<double> D = shared(density, 0, K * np);
  std::vector<double> d(std::max<int64_t>(1, K * M), 0.0);
  // Each process adds the contributions of its own atoms a to a full-length d. Different owners
  // can reach the same fit function through a shared partner b, so d is complete only after the
  // sum at the end.
  pair_fit::walk(x, blocks, true, [&](const PairBlocks& p) {
    const int na = x.nbf(p.a), nb = x.nbf(p.b), fb = x.nfit(p.b), fa = x.nfit(p.a);
    const int oa = x.off()[p.a], ob = x.off()[p.b], ga = x.fitoff()[p.a], gb = x.fitoff()[p.b];
    for (int k = 0; k < K; ++k) {
      const double* Dk = D.data() + k * np;
      double* dk = d.data() + k * M;
      for (int mu = 0; mu < na; ++mu)
        for (int nu = 0; nu < nb; ++nu) {
          const double Dv = element(Dk, oa + mu, ob + nu);
          // Block layout used by all kernels here: mu slowest, then nu, the fit function fastest.
          // With nb = 3 and fb = 4, mu = 1 and nu = 2 give q = 5, whose coefficients are elements
          // 20 to 23.
          const int64_t q = int64_t{mu} * nb + nu;
          for (int m = 0; m < fb; ++m) dk[gb + m] += p.Cb[q * fb + m] * Dv;
          // Cb holds the coefficients on atom b's fit functions, Ca those on atom a's. A pair with
          // a = b has one set only, so adding a second would count it twice.
          if (p.Ca != nullptr)
            for (int m = 0; m < fa; ++m) dk[ga + m] += p.Ca[q * fa + m] * Dv;
        }
    }
  });
  sum_and_write(out, d, K * M);
}

void le_VmmDm(const char* metric, const char* in, const char* out, int M, int K, double alpha, double beta) {
  if (!master) return;
  const int64_t e = packed_size(M), m = M;
  // Input and result have separate buffers and the output is written once at the end, so in and
  // out may name the same record.
  std::vector<double> V(std::max<int64_t>(e, 1)), d(std::max<int64_t>(K * m, 1)), v(std::max<int64_t>(K * m, 1), 0.0);
  disk_read(metric, 8 * fit::kMetricSlot * e, V.data(), 8 * e);
  disk_read(in, 0, d.data(), 8 * K * m);
  // A NaN beta counts as non-zero: the old contents are read and it shows.
  if (beta != 0.0 || std::isnan(beta)) disk_read(out, 0, v.data(), 8 * K * m);
  for (int k = 0; k < K; ++k)
    for (int64_t i = 0; i < m; ++i) {
      double s = 0.0;
      for (int64_t j = 0; j < m; ++j) s += V[packed_index(i, j)] * d[k * m + j];
      double& y = v[k * m + i];
      y = beta != 0.0 || std::isnan(beta) ? alpha * s + beta * y : alpha * s;
    }
  disk_write(out, 0, v.data(), 8 * K * m);
}

void le_CmnnDm(const char* index, const char* blocks, const char* out, const char* vectors, int K) {
  const PairIndex x = pair_fit::read_index(index);
  const int64_t N = x.N(), M = x.M(), np = packed_size(N);
  const std::vector<double> v = shared(vectors, 0, K * M);
  std::vector<double> F(std::max<int64_t>(1, K * np), 0.0);
  pair_fit::walk(x, blocks, true, [&](const PairBlocks& p) {
    // The block (b, a) holds the same matrix elements transposed, so one of the two orders is
    // enough for a packed result.
    if (p.a < p.b) return;
    const int na = x.nbf(p.a), nb = x.nbf(p.b), fb = x.nfit(p.b), fa = x.nfit(p.a);
    const int oa = x.off()[p.a], ob = x.off()[p.b], ga = x.fitoff()[p.a], gb = x.fitoff()[p.b];
    for (int k = 0; k < K; ++k) {
      const double* vk = v.data() + k * M;
      double* Fk = F.data() + k * np;
      for (int mu = 0; mu < na; ++mu)
        for (int nu = 0; nu < (p.a == p.b ? mu + 1 : nb); ++nu) {
          const int64_t q = int64_t{mu} * nb + nu;
          double g = 0.0;
          for (int m = 0; m < fb; ++m) g += p.Cb[q * fb + m] * vk[gb + m];
          if (p.Ca != nullptr)
            for (int m = 0; m < fa; ++m) g += p.Ca[q * fa + m] * vk[ga + m];
          // Assignment suffices, as each packed element belongs to a single pair with a >= b and g
          // already contains both fit sets.
          Fk[packed_index(oa + mu, ob + nu)] = g;
        }
    }
  });
  sum_and_write(out, F, K * np);
}

namespace {

// The neighbourhood numbering of atom a: off[b] the first of b's fit
// functions among a's partners' (row order), -1 for atoms not listed; Ma.
int neighbourhood(const PairIndex& x, int a, std::vector<int>& off) {
  // With partners 2 and 0 carrying 5 and 3 fit functions, off[2] = 0, off[0] = 5 and Ma = 8. The
  // writer and the readers of the atom-blocked record all number through this routine, so they
  // agree on the columns.
  off.assign(x.A, -1);
  int Ma = 0;
  for (int p = 0; p < x.partners(a); ++p) {
    off[x.row(a)[p]] = Ma;
    Ma += x.nfit(x.row(a)[p]);
  }
  return Ma;
}

// Header words of the atom-blocked record: A, A, the two offset tables,
// the owned count and the owned atoms.
std::vector<int32_t> half_header(const PairIndex& x) {
  // The words add up to 2 + 2 (A + 1) + 1 + A = 3 A + 5, the length half_start skips. All A owned
  // slots are copied, not just the used ones, to keep that length independent of the process.
  std::vector<int32_t> h;
  h.push_back(x.A);
  h.push_back(x.A);
  h.insert(h.end(), x.off(), x.off() + x.A + 1);
  h.insert(h.end(), x.fitoff(), x.fitoff() + x.A + 1);
  h.push_back(x.owned);
  for (int i = 0; i < x.A; ++i) h.push_back(x.words[pair_fit_records::owned_at(x.A) + i]);
  return h;
}

// The held matrices of one owned atom in the atom-blocked record: per mu an
// o x Ma matrix (k, m) at k Ma + m, mu slowest.
struct AtomHalf {
  // Callers set a to -1 before the walk, which no atom number matches, so the first block triggers
  // a read.
  int a = 0, Ma = 0;
  std::vector<int> off;
  std::vector<double> X;
};

// Skips the header; returns the byte position of the first atom entry.
int64_t half_start(const PairIndex& x) { return 4 * (3 * int64_t{x.A} + 5); }

// Entries carry no address: at is a running position that moves past the partner count, the row of
// A words and the matrices. Atoms must therefore be read in the order le_Cmon wrote them, with the
// same index and the same no.
void read_atom_half(const char* half, const PairIndex& x, int a, int no, int64_t& at, AtomHalf& h) {
  h.a = a;
  h.Ma = neighbourhood(x, a, h.off);
  at += 4 * (int64_t{x.A} + 1);
  const int64_t n = int64_t{x.nbf(a)} * no * h.Ma;
  h.X.assign(std::max<int64_t>(n, 1), 0.0);
  if (n > 0) disk_read(half, at, h.X.data(), 8 * n);
  at += 8 * n;
}

}  // namespace

void le_Cmon(const char* out, const char* index, const char* blocks, const char* orbitals, int first, int no) {
  const PairIndex x = pair_fit::read_index(index);
  const int64_t N = x.N(), o = no;
  std::vector<int> off;
  int64_t L = 0;
  // Only the returned Ma matters here; off is scratch and is refilled for each atom by start.
  for (int i = 0; i < x.owned; ++i) L += o * neighbourhood(x, x.atom(i), off) * x.nbf(x.atom(i));
  const int64_t A = x.A;
  // L counts doubles, while the header and row words are 4 bytes each but reserved at 8, so the
  // record is larger than what gets written.
  disk_alloc(out, (3 * A + 5 + x.owned * (A + 1) + L) * 8);
  // Orbitals lie one after another with N coefficients each, so orbital first begins at byte 8 N
  // first, and c[k * N] below steps from orbital to orbital.
  const std::vector<double> C = shared(orbitals, 8 * N * first, N * o);
  const std::vector<int32_t> head = half_header(x);
  disk_write(out, 0, head.data(), 4 * static_cast<int64_t>(head.size()));
  int64_t at = half_start(x);
  // The walk visits the atoms in owned order; the accumulator of the
  // current atom is written when the next atom starts and after the last.
  int cur = -1, Ma = 0;
  std::vector<double> X, T;
  const auto flush = [&] {
    // True on the first start, and in the final flush of a process whose walk met no block.
    if (cur < 0) return;
    std::vector<int32_t> row(x.row(cur), x.row(cur) + A);
    const int32_t cnt = x.partners(cur);
    disk_write(out, at, &cnt, 4);
    disk_write(out, at + 4, row.data(), 4 * A);
    at += 4 * (A + 1);
    for (int mu = 0; mu < x.nbf(cur); ++mu) {
      T.assign(std::max<int64_t>(o * Ma, 1), 0.0);
      // X is accumulated with the orbital index fastest, so the inner update loops run over
      // contiguous memory. The record wants the fit function fastest, so each mu matrix is
      // transposed on its way out.
      for (int64_t k = 0; k < o; ++k)
        for (int m = 0; m < Ma; ++m) T[k * Ma + m] = X[(int64_t{mu} * Ma + m) * o + k];
      if (o * Ma > 0) disk_write(out, at, T.data(), 8 * o * Ma);
      at += 8 * o * Ma;
    }
  };
  const auto start = [&](int a) {
    // The flush must come first: it still needs the previous atom's cur, Ma and X, which the next
    // lines replace.
    flush();
    cur = a;
    Ma = neighbourhood(x, a, off);
    X.assign(std::max<int64_t>(int64_t{x.nbf(a)} * Ma * o, 1), 0.0);
  };
  // Atoms that own no pair still get their entry: every owned atom lists itself.
  pair_fit::walk(x, blocks, true, [&](const PairBlocks& p) {
    // Relies on all blocks of an atom being consecutive; coming back to an earlier atom would
    // write a second entry for it.
    if (p.a != cur) start(p.a);
    const int na = x.nbf(p.a), nb = x.nbf(p.b), fb = x.nfit(p.b), fa = x.nfit(p.a);
    const int ob = x.off()[p.b];
    for (int mu = 0; mu < na; ++mu)
      for (int nu = 0; nu < nb; ++nu) {
        const int64_t q = int64_t{mu} * nb + nu;
        const double* c = C.data() + ob + nu;
        for (int m = 0; m < fb; ++m) {
          const double w = p.Cb[q * fb + m];
          // off[p.b] places b's fit functions in atom a's numbering. Several partners b add to the
          // columns of atom a itself through Ca, which is why X accumulates until the atom
          // changes.
          double* Xm = X.data() + (int64_t{mu} * Ma + off[p.b] + m) * o;
          for (int64_t k = 0; k < o; ++k) Xm[k] += w * c[k * N];
        }
        if (p.Ca != nullptr)
          for (int m = 0; m < fa; ++m) {
            const double w = p.Ca[q * fa + m];
            double* Xm = X.data() + (int64_t{mu} * Ma + off[p.a] + m) * o;
            for (int64_t k = 0; k < o; ++k) Xm[k] += w * c[k * N];
          }
      }
  });
  flush();
}

void le_Pmon(const char* half, const char* index, const char* blocks, const char* orbitals, int first, int no,
             int acc) {
  // The number of orbitals must equal the one the half record was built with, since it fixes the
  // size of the entries; first only selects the coefficients contracted here.
  const PairIndex x = pair_fit::read_index(index);
  const int64_t N = x.N(), o = no;
  const std::vector<double> C = shared(orbitals, 8 * N * first, N * o);
  int64_t at = half_start(x);
  AtomHalf h;
  h.a = -1;
  std::vector<double> P;
  // Only the block positions are used; the old values are read below, and only when accumulating.
  pair_fit::walk(x, blocks, false, [&](const PairBlocks& p) {
    if (p.a != h.a) read_atom_half(half, x, p.a, no, at, h);
    const int na = x.nbf(p.a), nb = x.nbf(p.b);
    // One block: fit functions f of atom g, at neighbourhood offset h.off[g].
    const auto block = [&](int g, int64_t pos) {
      const int f = x.nfit(g);
      const int64_t n = int64_t{na} * nb * f;
      if (n == 0) return;
      P.assign(n, 0.0);
      if (acc != 0) disk_read(blocks, pos, P.data(), 8 * n);
      for (int mu = 0; mu < na; ++mu)
        for (int nu = 0; nu < nb; ++nu) {
          const double* c = C.data() + x.off()[p.b] + nu;
          double* Pq = P.data() + (int64_t{mu} * nb + nu) * f;
          for (int m = 0; m < f; ++m) {
            // Xr points at one fit function for orbital 0, and steps of h.Ma move through the
            // orbitals.
            const double* Xr = h.X.data() + int64_t{mu} * o * h.Ma + h.off[g] + m;
            double s = 0.0;
            for (int64_t k = 0; k < o; ++k) s += Xr[k * h.Ma] * c[k * N];
            Pq[m] += s;
          }
        }
      disk_write(blocks, pos, P.data(), 8 * n);
    };
    block(p.b, p.at_b);
    // For a = b both sets would be the same functions; a second pass with acc set would add the
    // contribution twice.
    if (p.a != p.b) block(p.a, p.at_a);
  });
}

void le_Ymon(const char* half, const char* index, const char* blocks, const char* out, int first, int no) {
  const PairIndex x = pair_fit::read_index(index);
  const int64_t N = x.N(), o = no;
  // Kept at full width N: the rows are indexed by functions of b, which can be partners of atoms
  // owned by several processes.
  std::vector<double> Y(std::max<int64_t>(1, o * N), 0.0);
  int64_t at = half_start(x);
  AtomHalf h;
  h.a = -1;
  pair_fit::walk(x, blocks, true, [&](const PairBlocks& p) {
    if (p.a != h.a) read_atom_half(half, x, p.a, no, at, h);
    const int na = x.nbf(p.a), nb = x.nbf(p.b);
    const auto block = [&](int g, const double* Cg) {
      const int f = x.nfit(g);
      for (int mu = 0; mu < na; ++mu)
        for (int nu = 0; nu < nb; ++nu) {
          const double* Cq = Cg + (int64_t{mu} * nb + nu) * f;
          // mu and m are summed away, so every mu of atom a adds to the same element (k, nu).
          double* y = Y.data() + x.off()[p.b] + nu;
          for (int64_t k = 0; k < o; ++k) {
            const double* Xk = h.X.data() + (int64_t{mu} * o + k) * h.Ma + h.off[g];
            double s = 0.0;
            for (int m = 0; m < f; ++m) s += Xk[m] * Cq[m];
            y[k * N] += s;
          }
        }
    };
    block(p.b, p.Cb);
    if (p.Ca != nullptr) block(p.a, p.Ca);
  });
  mpi_message(Y.data(), o * N, kMsgDouble, 0, '+');
  // The master alone reads, adds and rewrites, so out must already hold rows first to first + no -
  // 1. Orbital batches can be built up by calls with successive first.
  if (master && o > 0) {
    std::vector<double> old(o * N);
    disk_read(out, 8 * N * first, old.data(), 8 * o * N);
    for (int64_t i = 0; i < o * N; ++i) old[i] += Y[i];
    disk_write(out, 8 * N * first, old.data(), 8 * o * N);
  }
}

void le_DmDnn(const char* index, const char* out, const char* density, const char* vectors, int K) {
  if (K < 1) stopf(" le_DmDnn: %d densities; at least one is needed\n", K);
  const PairIndex x = pair_fit::read_index(index);
  const int64_t N = x.N(), M = x.M(), np = packed_size(N);
  const std::vector<double> D = shared(density, 0, K * np), d = shared(vectors, 0, K * M);
  disk_alloc(out, 8 * std::max<int64_t>(1, x.doubles()));
  std::vector<double> B;
  // Walks the record just created, for positions only, as nothing has been written to it yet. The
  // blocks thus land where the other kernels look for them.
  pair_fit::walk(x, out, false, [&](const PairBlocks& p) {
    const int na = x.nbf(p.a), nb = x.nbf(p.b);
    const auto block = [&](int g, int64_t pos) {
      const int f = x.nfit(g);
      const int64_t n = int64_t{na} * nb * f;
      if (n == 0) return;
      B.assign(n, 0.0);
      for (int k = 0; k < K; ++k)
        for (int mu = 0; mu < na; ++mu)
          for (int nu = 0; nu < nb; ++nu) {
            const double Dv = element(D.data() + k * np, x.off()[p.a] + mu, x.off()[p.b] + nu);
            double* Bq = B.data() + (int64_t{mu} * nb + nu) * f;
            // The K products are summed into one block, so the record does not grow with K.
            for (int m = 0; m < f; ++m) Bq[m] += d[k * M + x.fitoff()[g] + m] * Dv;
          }
      disk_write(out, pos, B.data(), 8 * n);
    };
    block(p.b, p.at_b);
    if (p.a != p.b) block(p.a, p.at_a);
  });
}

void le_VmmPmvo(const char* out, const char* in, const char* metric, int M, int h, int n, double alpha, double beta) {
  const int64_t S = int64_t{h} * M, m = M;
  // Counts the slices s < n with s mod Nproc = Iproc. For n = 10 on 4 processes this gives 3, 3,
  // 2, 2.
  const int64_t mine = n > Iproc ? (n - Iproc + Nproc - 1) / Nproc : 0;
  // With beta the output holds its slices already (it may be an older record).
  if (disk_inquire(out) == 0) disk_alloc(out, 8 * std::max<int64_t>(1, mine * S));
  // Contains a broadcast, so a process without slices must still come through here.
  const std::vector<double> V = plain_metric(metric, m);
  std::vector<double> X(std::max<int64_t>(S, 1)), P(std::max<int64_t>(S, 1));
  const bool old = beta != 0.0 || std::isnan(beta);
  for (int s = Iproc; s < n; s += Nproc) {
    // Slices are stored locally without gaps: on 4 processes slice 9 belongs to process 1 and is
    // its third, at position 9 / 4 = 2.
    const int64_t pos = 8 * int64_t{s / Nproc} * S;
    disk_read(in, pos, X.data(), 8 * S);
    if (old)
      disk_read(out, pos, P.data(), 8 * S);
    else
      std::fill(P.begin(), P.end(), 0.0);
    for (int j = 0; j < h; ++j)
      for (int64_t i = 0; i < m; ++i) {
        double t = 0.0;
        for (int64_t k = 0; k < m; ++k) t += V[i * m + k] * X[j * m + k];
        double& y = P[j * m + i];
        y = old ? alpha * t + beta * y : alpha * t;
      }
    disk_write(out, pos, P.data(), 8 * S);
  }
}

// Writes the slice layout le_VmmPmvo reads, with h = n = no.
void riDmoo(const char* out, const char* vectors, int no, int nd, int M, double f_rest, double f_first) {
  const int64_t S = int64_t{no} * M;
  const int64_t mine = no > Iproc ? (no - Iproc + Nproc - 1) / Nproc : 0;
  disk_alloc(out, 8 * std::max<int64_t>(1, mine * S));
  const std::vector<double> v = shared(vectors, 0, M);
  std::vector<double> X(std::max<int64_t>(S, 1));
  for (int i = Iproc; i < no; i += Nproc) {
    // The buffer is reused, and the row filled for the previous slice, i - Nproc, would otherwise
    // remain in this one.
    std::fill(X.begin(), X.end(), 0.0);
    // With nd = 2 and no = 5, slices 0 and 1 take f_first and slices 2 to 4 take f_rest.
    const double f = i < std::min(nd, no) ? f_first : f_rest;
    for (int m = 0; m < M; ++m) X[int64_t{i} * M + m] = f * v[m];
    disk_write(out, 8 * int64_t{i / Nproc} * S, X.data(), 8 * S);
  }
}

}  // namespace qv
