// The three-index kernels walk V3 row after row, each row once: the whole
// row (the full part) and, apart, its one-atom columns atom by atom (the
// part counted twice, which comes off with the opposite sign). Weights
// carry the pair multiplicities as halvings on the diagonals, which the
// packed outputs get back by doubling their diagonals at the end.
//
// Tests: tests/models/am/am_three_index_test.cpp (each kernel against its
// element formula, summed directly; the exchange kernels against each other
// through the energy they both describe).
#include "models/am/scf/am_three_index_contractions.hpp"

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Calls f(a, b) for every one-atom pair in row order.
template <class Fn>
void each_one_atom_pair(const int* offs, int natom, Fn f) {
  for (int A = 0; A < natom; ++A)
    for (int a = offs[A]; a < offs[A + 1]; ++a)
      for (int b = offs[A]; b <= a; ++b) f(a, b);
}

double pair_half(int a, int b) { return a == b ? 0.5 : 1.0; }

void double_diagonal(double* F, int n) {
  for (int i = 0; i < n; ++i) F[packed_index(i, i)] *= 2.0;
}

}  // namespace

int64_t am_npair3(const int* offs, int natom) {
  int64_t np = 0;
  for (int A = 0; A < natom; ++A) {
    const int64_t m = offs[A + 1] - offs[A];
    np += m * (m + 1) / 2;
  }
  return np;
}

void am_FJn3_1p(double* F, double* F2, const double* D, const double* D2, const double* V3, const int* offs,
                int natom) {
  const int n = offs[natom];
  const int64_t nh = packed_size(n);
  clear(F, nh, 0.0);
  clear(F2, nh, 0.0);
  const double* row = V3;
  each_one_atom_pair(offs, natom, [&](int a, int b) {
    const int64_t R = packed_index(a, b);
    const double hr = pair_half(a, b);
    each_one_atom_pair(offs, natom, [&](int c, int d) {
      const int64_t P = packed_index(c, d);
      const double w = -row[P] * pair_half(c, d) * hr;
      F[P] += w * D[R];
      F[R] += w * D[P];
    });
    double fr = 0.0;
    const double dr = D[R];
    for (int c = 0, P = 0; c < n; ++c) {
      for (int d = 0; d < c; ++d, ++P) {
        const double w = 2.0 * row[P] * hr;
        F2[P] += w * dr;
        fr += w * D2[P];
      }
      const double w = row[P] * hr;
      F2[P] += w * dr;
      fr += w * D2[P];
      ++P;
    }
    F[R] += fr;
    row += nh;
  });
  double_diagonal(F, n);
  double_diagonal(F2, n);
}

void am_DJn3_1p(const double* D1, const double* D2, double* G3, const int* offs, int natom) {
  const int n = offs[natom];
  const int64_t nh = packed_size(n);
  double* row = G3;
  each_one_atom_pair(offs, natom, [&](int a, int b) {
    const double dr = D1[packed_index(a, b)];
    for (int64_t P = 0; P < nh; ++P) row[P] = D2[P] * dr;
    each_one_atom_pair(offs, natom, [&](int c, int d) {
      const int64_t P = packed_index(c, d);
      row[P] -= 0.5 * D1[P] * dr;
    });
    row += nh;
  });
}

void am_FKn3_1p(double* K, double* K2, const double* D, const double* D2, const double* V3, const int* offs,
                int natom) {
  const int n = offs[natom];
  const int64_t nh = packed_size(n);
  clear(K, nh, 0.0);
  clear(K2, int64_t{n} * n, 0.0);
  const double* row = V3;
  each_one_atom_pair(offs, natom, [&](int a, int b) {
    const double hr = pair_half(a, b);
    each_one_atom_pair(offs, natom, [&](int c, int d) {
      const double w = 0.5 * row[packed_index(c, d)] * pair_half(c, d) * hr;
      K[packed_index(b, d)] += w * D[packed_index(a, c)];
      K[packed_index(b, c)] += w * D[packed_index(a, d)];
      K[packed_index(a, d)] += w * D[packed_index(b, c)];
      K[packed_index(a, c)] += w * D[packed_index(b, d)];
    });
    const double* Da = D2 + int64_t{a} * n;
    const double* Db = D2 + int64_t{b} * n;
    double* Ka = K2 + int64_t{a} * n;
    double* Kb = K2 + int64_t{b} * n;
    for (int c = 0, P = 0; c < n; ++c)
      for (int d = 0; d <= c; ++d, ++P) {
        const double w = 2.0 * row[P] * pair_half(c, d) * hr;
        Kb[d] -= w * Da[c];
        Kb[c] -= w * Da[d];
        Ka[d] -= w * Db[c];
        Ka[c] -= w * Db[d];
      }
    row += nh;
  });
  double_diagonal(K, n);
}

void am_DKn3_1p(const double* D, const double* D2, double* G3, const int* offs, int natom) {
  const int n = offs[natom];
  const int64_t nh = packed_size(n);
  double* row = G3;
  each_one_atom_pair(offs, natom, [&](int a, int b) {
    const double* Da = D2 + int64_t{a} * n;
    const double* Db = D2 + int64_t{b} * n;
    for (int c = 0, P = 0; c < n; ++c)
      for (int d = 0; d <= c; ++d, ++P) row[P] -= 0.5 * (Da[c] * Db[d] + Da[d] * Db[c]);
    each_one_atom_pair(offs, natom, [&](int c, int d) {
      row[packed_index(c, d)] +=
          0.25 * (D[packed_index(a, d)] * D[packed_index(b, c)] + D[packed_index(a, c)] * D[packed_index(b, d)]);
    });
    row += nh;
  });
}

}  // namespace qv
