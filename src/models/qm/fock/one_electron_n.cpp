// Zeroth-order energy and one-electron Hamiltonian over a process's
// pattern. Which kernel each entry gets: a diagonal entry the atom's
// constant "ea", its one-centre energy from the "ga" and "ya" tensors and
// the neighbour tensors "vb" of its near neighbours; a pair its "eb"/"gb"
// energy. Term-0 pairs and pair energies take the atom of the smaller
// atomic number first (the lower-numbered atom on a tie, so that either
// stored half of a pair of one element picks the same records); ordered
// pair lists are indexed nclass x class(second) + class(first).
// Derivatives of the two-centre kernels are by the first atom, the second
// gets the opposite.
// Tests: tests/models/qm/fock/one_electron_n_test.cpp.
#include "models/qm/fock/one_electron_n.hpp"

#include <vector>

#include "models/qm/blocks/one_centre_blocks.hpp"
#include "models/qm/blocks/one_centre_tensors.hpp"
#include "models/qm/blocks/two_centre_block.hpp"
#include "models/qm/blocks/zeroth_order_blocks.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace qmp;

struct Atoms {
  const double* X;
  const int32_t* Z;
  const char* b;
  int t(int a) const { return type_of(b, Z[a]); }
  int o(int a) const { return class_of(b, t(a)); }
  int L(int a, int s) const { return lset(b, t(a), s); }
  int N(int a, int s) const { return (L(a, s) + 1) * (L(a, s) + 1); }
  double r0(int a) const { return getd(getp(b, kind::r0), 8 * t(a)); }
  const double* x(int a) const { return X + 3 * a; }
  const double* d(int byte, int a) const { return reinterpret_cast<const double*>(row(b, byte, t(a))); }
  const double* value(int byte, int a) const { return reinterpret_cast<const double*>(getp(b, byte) + 8 * t(a)); }
  const double* pair_of(int byte, int a) const {
    return reinterpret_cast<const double*>(getp(b, byte) + 16 * int64_t{t(a)});
  }
  const int32_t* occ(int a) const { return reinterpret_cast<const int32_t*>(b + kElectrons + 16 * t(a)); }
  const char* sym(int byte, int a, int c) const { return row(b, byte, tri(o(a), o(c))); }
  const char* symrec(int byte, int a, int c) const {
    return getp(b, byte) + int64_t{kPairRecordBytes} * tri(o(a), o(c));
  }
  // Ordered list of (first, second).
  const char* ord(int byte, int first, int second) const { return row(b, byte, o(second) * nclass(b) + o(first)); }
  // Pair order rule of an entry (row i, column k).
  int first(int i, int k) const { return Z[k] < Z[i] || (Z[k] == Z[i] && k < i) ? k : i; }
};

// Columns of the term's set.
int set_of(int term) { return term == 0 ? 0 : term > 0 ? 1 : 2; }

// The near-neighbour energy tensors of atom i (ncomp consecutive: value or
// the three derivatives by i), one energy per tensor.
void neighbour(double* out, const Atoms& s, int i, int A, int order) {
  const int L = s.L(i, 0);
  const int64_t len = packed_size(packed_size(s.N(i, 0)));
  const int ncomp = order == 0 ? 1 : 3;
  std::vector<double> T(len * ncomp, 0.0);
  qm_Riiiij(T.data(), s.x(i), s.x(A), s.ord(kind::vb, i, A), s.d(kind::avb, i), s.pair_of(kind::bvb, A),
            s.r0(i) + s.r0(A), L, 4 * L, order);
  for (int c = 0; c < ncomp; ++c) {
    const double* f = T.data() + c * len;
    qm_e0iiii(&out[c], f, f, s.occ(i), L, 1, 1.0);
  }
}

void pair_energy(double* out, const Atoms& s, int i, int l, int order) {
  const int A = s.first(i, l), B = A == l ? i : l;
  qm_Eij(out, s.x(A), s.x(B), s.symrec(kind::eb, i, l), s.sym(kind::gb, i, l), s.value(kind::aeb, A), s.r0(A) + s.r0(B),
         s.value(kind::aeb, B), s.d(kind::agb, A), s.d(kind::agb, B), s.occ(A), s.occ(B), s.L(A, 0), s.L(B, 0), order);
}

// The off-diagonal block of entry (i, k) (or its derivatives); returns the
// first atom of the kernel.
int pair_block(double* out, const Atoms& s, int i, int k, int term, int order) {
  if (term == 0) {
    const int A = s.first(i, k), B = A == k ? i : k;
    qm_Hij(out, s.x(A), s.x(B), s.sym(kind::fb, i, k), s.d(kind::afb, A), s.d(kind::afb, B), s.r0(A) + s.r0(B), nullptr,
           s.L(A, 0), s.L(B, 0), 1, A == k ? 1 : -1, order);
    return A;
  }
  if (term > 0) {
    qm_Hij(out, s.x(k), s.x(i), s.ord(kind::f1b, k, i), s.d(kind::af1b, k), s.d(kind::af0b, i), s.r0(k) + s.r0(i),
           nullptr, s.L(k, 1), s.L(i, 0), 1, 1, order);
    return k;
  }
  qm_Hij(out, s.x(i), s.x(k), s.ord(kind::fo, i, k), s.d(kind::afo, i), s.d(kind::aof, k), s.r0(i) + s.r0(k), nullptr,
         s.L(i, 0), s.L(k, 2), 1, -1, order);
  return i;
}

// The neighbour potential of A on the diagonal block of i.
void potential_block(double* out, const Atoms& s, int i, int A, int flag, int order) {
  if (flag == 0)
    qm_Hij(out, s.x(i), s.x(A), s.ord(kind::ub, i, A), s.d(kind::aub, i), s.d(kind::aub, i), s.r0(A) + s.r0(i),
           s.pair_of(kind::bub, A), s.L(i, 0), s.L(i, 0), 0, 1, order);
  else
    qm_Hij(out, s.x(i), s.x(A), s.ord(kind::u1b, i, A), s.d(kind::au1b, i), s.d(kind::au0b, i), s.r0(A) + s.r0(i),
           s.pair_of(kind::bu1b, A), s.L(i, 1), s.L(i, 0), -1, 1, order);
}

// g = sum of the three derivative blocks (m doubles each) times D.
void contract(double* g, const double* T, const double* D, int m) {
  for (int c = 0; c < 3; ++c) {
    double v = 0;
    for (int q = 0; q < m; ++q) v += T[c * m + q] * D[q];
    g[c] = v;
  }
}

void move(double* G, int a, int b, const double* g, double f) {
  for (int c = 0; c < 3; ++c) {
    G[3 * a + c] += f * g[c];
    G[3 * b + c] -= f * g[c];
  }
}

}  // namespace

void qm_E0n(double* energy, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
            const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int n) {
  const Atoms s{X, Z, qmdata};
  double E = 0;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int l = cols[j];
      double e;
      if (l != i) {
        pair_energy(&e, s, i, l, 0);
        E += e;
        continue;
      }
      E += *s.value(kind::ea, i);
      const int L = s.L(i, 0);
      const int64_t f = packed_size(packed_size(s.N(i, 0)));
      std::vector<double> GY(2 * f, 0.0);
      double* G = GY.data();
      double* Y = G + f;
      qm_Riiii(G, s.d(kind::ga, i), L, L, L, L, 0, 0, 0);
      qm_Riiii(Y, s.d(kind::ya, i), L, L, L, L, 0, 0, 0);
      for (int64_t q = 0; q < f; ++q) Y[q] += G[q];
      E += qm_e0iiii(&e, G, Y, s.occ(i), L, 1, 1.0);
      for (int q = near_rs[i]; q < near_rs[i + 1]; ++q) {
        if (near_cols[q] == i) continue;
        neighbour(&e, s, i, near_cols[q], 0);
        E += e;
      }
    }
  *energy = E;
}

void qm_E0xn(double* G, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols, const int32_t* rs,
             const int32_t* near_cols, const int32_t* near_rs, int n) {
  if (n < 1) return;
  const Atoms s{X, Z, qmdata};
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int l = cols[j];
      double g[3];
      if (l != i) {
        pair_energy(g, s, i, l, 1);
        const int A = s.first(i, l);
        move(G, A, A == l ? i : l, g, 1.0);
        continue;
      }
      for (int q = near_rs[i]; q < near_rs[i + 1]; ++q) {
        const int A = near_cols[q];
        if (A == i) continue;
        neighbour(g, s, i, A, 1);
        move(G, i, A, g, 1.0);
      }
    }
}

void qm_Hn(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
           const int32_t* rs, int term, int n) {
  if (n < 1) return;
  const Atoms s{X, Z, qmdata};
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j];
      double* B = table[j];
      if (k != i) {
        pair_block(B, s, i, k, term, 0);
      } else if (term == 0) {
        qm_Hii(B, s.d(kind::fa, i), s.L(i, 0), s.L(i, 0));
      } else if (term > 0) {
        qm_Hii(B, s.d(kind::f1a, i), s.L(i, 1), s.L(i, 0));
      } else {
        const int m = s.N(i, 0) * s.N(i, 2);
        for (int q = 0; q < m; ++q) B[q] = 0.0;
      }
    }
}

void qm_Vn(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
           const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int flag, int n) {
  if (n < 1) return;
  const Atoms s{X, Z, qmdata};
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      if (cols[j] != i) continue;
      const int m = s.N(i, 0) * s.N(i, flag == 0 ? 0 : 1);
      std::vector<double> V(m);
      for (int q = near_rs[i]; q < near_rs[i + 1]; ++q) {
        if (near_cols[q] == i) continue;
        potential_block(V.data(), s, i, near_cols[q], flag, 0);
        for (int p = 0; p < m; ++p) table[j][p] += V[p];
      }
    }
}

void qm_Hxn(double* G, const double* const* density, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, int term, int n) {
  if (n < 1) return;
  const Atoms s{X, Z, qmdata};
  const int set = set_of(term);
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j];
      if (k == i) continue;
      const int m = s.N(i, 0) * s.N(k, set);
      std::vector<double> T(3 * m);
      const int A = pair_block(T.data(), s, i, k, term, 1);
      double g[3];
      contract(g, T.data(), density[j], m);
      move(G, A, A == k ? i : k, g, term == 0 ? 2.0 : 1.0);
    }
}

void qm_Vxn(double* G, const double* const* density, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int flag, int n) {
  if (n < 1) return;
  const Atoms s{X, Z, qmdata};
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      if (cols[j] != i) continue;
      const int m = s.N(i, 0) * s.N(i, flag == 0 ? 0 : 1);
      std::vector<double> T(3 * m);
      for (int q = near_rs[i]; q < near_rs[i + 1]; ++q) {
        const int A = near_cols[q];
        if (A == i) continue;
        potential_block(T.data(), s, i, A, flag, 1);
        double g[3];
        contract(g, T.data(), density[j], m);
        move(G, i, A, g, 1.0);
      }
    }
}

}  // namespace qv
