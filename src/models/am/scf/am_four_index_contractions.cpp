// Contractions over the pair-packed four-index tensor of the AM model. One
// streaming pass over the stored elements: each carries the weight v/2 per
// coincidence (a = b, c = d, P = Q), both pair orders are updated, and the
// final doublings (diagonal, then all of J) restore the sum over every
// equivalent index order. Tests: am_four_index_contractions_test.cpp
// (against the dense n^4 sums and the energies of the weights).
#include "models/am/scf/am_four_index_contractions.hpp"

#include <cstdint>
#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// Visits every stored element with its functions and weight.
template <class Visit>
void walk(const double* V, int n, Visit visit) {
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      const int64_t P = packed_index(a, b);
      for (int c = 0; c < n; ++c)
        for (int d = 0; d <= c; ++d) {
          const int64_t Q = packed_index(c, d);
          if (Q > P) continue;
          double w = V[packed_index(P, Q)];
          if (a == b) w *= 0.5;
          if (c == d) w *= 0.5;
          if (P == Q) w *= 0.5;
          visit(a, b, c, d, P, Q, w);
        }
    }
}

void double_diagonal(double* M, int n) {
  for (int a = 0; a < n; ++a) M[packed_index(a, a)] *= 2.0;
}

}  // namespace

void am_FJn4_1p(double* F, const double* D, const double* V, int n) {
  const int64_t nh = packed_size(n);
  std::memset(F, 0, sizeof(double) * nh);
  walk(V, n, [&](int, int, int, int, int64_t P, int64_t Q, double w) {
    F[Q] += w * D[P];
    F[P] += w * D[Q];
  });
  double_diagonal(F, n);
  for (int64_t i = 0; i < nh; ++i) F[i] *= 2.0;
}

void am_FJKn4_1p(double* J, double* Ka, double* Kb, const double* Da, const double* Db, const double* V, int n) {
  const int64_t nh = packed_size(n);
  const bool two = Ka != Kb;
  std::memset(J, 0, sizeof(double) * nh);
  std::memset(Ka, 0, sizeof(double) * nh);
  if (two) std::memset(Kb, 0, sizeof(double) * nh);
  auto exchange = [](double* K, const double* D, int a, int b, int c, int d, double w) {
    K[packed_index(b, d)] -= w * D[packed_index(a, c)];
    K[packed_index(b, c)] -= w * D[packed_index(a, d)];
    K[packed_index(a, d)] -= w * D[packed_index(b, c)];
    K[packed_index(a, c)] -= w * D[packed_index(b, d)];
  };
  walk(V, n, [&](int a, int b, int c, int d, int64_t P, int64_t Q, double w) {
    J[Q] += w * (Da[P] + Db[P]);
    J[P] += w * (Da[Q] + Db[Q]);
    exchange(Ka, Da, a, b, c, d, w);
    if (two) exchange(Kb, Db, a, b, c, d, w);
  });
  double_diagonal(J, n);
  double_diagonal(Ka, n);
  if (two) double_diagonal(Kb, n);
  for (int64_t i = 0; i < nh; ++i) J[i] *= 2.0;
}

void am_DJn4_1p(double* G, const double* D1, const double* D2, int n) {
  const int64_t nh = packed_size(n);
  for (int64_t P = 0; P < nh; ++P)
    for (int64_t Q = 0; Q <= P; ++Q) G[packed_index(P, Q)] = 0.25 * (D1[P] * D2[Q] + D2[P] * D1[Q]);
}

void am_DJKn4_1p(double* G, const double* A, const double* B, const double* C, const double* E, int n) {
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      const int64_t P = packed_index(a, b);
      for (int c = 0; c < n; ++c)
        for (int d = 0; d <= c; ++d) {
          const int64_t Q = packed_index(c, d);
          if (Q > P) continue;
          auto x = [&](const double* X, int i, int j) { return X[packed_index(i, j)]; };
          const double coul = 0.25 * ((A[P] + B[P]) * (C[Q] + E[Q]) + (C[P] + E[P]) * (A[Q] + B[Q]));
          const double exch = x(A, a, c) * x(C, b, d) + x(C, a, c) * x(A, b, d) + x(A, a, d) * x(C, b, c) +
                              x(C, a, d) * x(A, b, c) + x(B, a, c) * x(E, b, d) + x(E, a, c) * x(B, b, d) +
                              x(B, a, d) * x(E, b, c) + x(E, a, d) * x(B, b, c);
          G[packed_index(P, Q)] = coul - 0.125 * exch;
        }
    }
}

}  // namespace qv
