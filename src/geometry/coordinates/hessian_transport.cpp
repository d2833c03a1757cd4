// The change of the internal gradient with curvature terms, the transport of
// a Cartesian Hessian between structures, and the non-redundant directions
// with constraints decoupled.
//
// Internal gradient q_g = W B G^-1 g; its derivative along the Cartesian
// displacement c realising an internal step y (c = G^-1 B^T W y), with the
// Cartesian gradient changing by H c and the B rows by D2B(c), is
// W (B G^-1 d + E1 c) with d as in hessian_transport.hpp. The Hessian
// transport removes the old curvature terms (B^T W E1 + E1^T W B + sum A_n
// D2q_n), maps the rest with M = P B_old^T W B_new, and adds the curvature of
// the new coordinates for the predicted internal gradient.
//
// Tests: tests/geometry/coordinates/hessian_transport_test.cpp (zero step,
// zero gradient, the projection of a Hessian, the direction counts and the
// dependent-constraint stop).
#include "geometry/coordinates/hessian_transport.hpp"

#include <cmath>
#include <cstdio>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// out = G^-1 v: the packed inverse when given, else the metric solve.
void apply_inverse(double* out, const double* v, const double* Ginv, const double* positions, const double* B,
                   const double* w, const int32_t* list, int ncart, int K) {
  if (Ginv != nullptr)
    mulmv(Ginv, v, out, ncart, ncart, 0, 1.0, 0.0);
  else
    CoordInv(out, v, positions, B, w, list, ncart, K);
}

// d += -E1^T W B c - B^T W E1 c - E2^T s + E1^T wy, wy = W y (t: K doubles of scratch).
void curvature_terms(double* d, const double* B, const double* E1, const double* E2, const double* c,
                     const double* s, const double* wy, const double* w, const int32_t* list, int K, double* t) {
  clear(t, K, 0.0);
  CoordMul(B, const_cast<double*>(c), t, list, 0);
  for (int n = 0; n < K; ++n) t[n] *= -w[n];
  CoordMul(E1, d, t, list, 1);
  clear(t, K, 0.0);
  CoordMul(E1, const_cast<double*>(c), t, list, 0);
  for (int n = 0; n < K; ++n) t[n] *= -w[n];
  CoordMul(B, d, t, list, 1);
  for (int n = 0; n < K; ++n) t[n] = -s[n];
  CoordMul(E2, d, t, list, 1);
  copy(t, wy, K);
  CoordMul(E1, d, t, list, 1);
}

}  // namespace

void CoordHdR(double* out, const double* y, const double* H, const double* g, const double* Ginv,
              const double* positions, const double* B, const double* B2, const double* w, const int32_t* list,
              int ncart, int K) {
  double* E1 = arena_alloc<double>(27 * static_cast<int64_t>(K) + 4 * static_cast<int64_t>(ncart) + 1);
  double* E2 = E1 + kCoordB * static_cast<int64_t>(K);
  double* s = E2 + kCoordB * static_cast<int64_t>(K);
  double* t = s + K;
  double* wy = t + K;
  double* a = wy + K;
  double* c = a + ncart;
  double* d = c + ncart;
  double* v = d + ncart;

  apply_inverse(a, g, Ginv, positions, B, w, list, ncart, K);
  clear(s, K, 0.0);
  CoordMul(B, a, s, list, 0);
  muln(s, s, w, K);
  clear(E1, kCoordB * static_cast<int64_t>(K), 0.0);
  CoordMul3(B2, a, E1, list);

  muln(wy, w, y, K);
  copy(t, wy, K);
  clear(v, ncart, 0.0);
  CoordMul(B, v, t, list, 1);
  apply_inverse(c, v, Ginv, positions, B, w, list, ncart, K);
  clear(E2, kCoordB * static_cast<int64_t>(K), 0.0);
  CoordMul3(B2, c, E2, list);

  mulmv(H, c, d, ncart, ncart, 0, 1.0, 0.0);
  curvature_terms(d, B, E1, E2, c, s, wy, w, list, K, t);

  apply_inverse(v, d, Ginv, positions, B, w, list, ncart, K);
  clear(out, K, 0.0);
  CoordMul(B, v, out, list, 0);
  CoordMul(E1, c, out, list, 0);
  muln(out, out, w, K);
  arena_free(E1);
}

void CoordHxxn(double* Hnew, const double* Hold, const double* g, const double* P, const double* q_old,
               const double* B_old, const double* B2_old, const double* q_new, const double* B_new,
               const double* B2_new, const double* w, const int32_t* list, int ncart, int K) {
  const int64_t n = ncart;
  const int64_t np = packed_size(n);
  double* F = arena_alloc<double>(3 * n * n + 4 * n + 28 * static_cast<int64_t>(K) + 1);
  double* M = F + n * n;
  double* Z = M + n * n;
  double* o = Z + n * n;
  double* u = o + n;
  double* v = u + n;
  double* tmp = v + n;
  double* E1 = tmp + n;
  double* E2 = E1 + kCoordB * static_cast<int64_t>(K);
  double* A = E2 + kCoordB * static_cast<int64_t>(K);
  double* Ap = A + K;
  double* delta = Ap + K;
  double* t = delta + K;

  // Internal gradient at the old structure and the change of its rows along P g.
  mulmv(P, g, o, ncart, ncart, 0, 1.0, 0.0);
  clear(A, K, 0.0);
  CoordMul(B_old, o, A, list, 0);
  muln(A, A, w, K);
  clear(E1, kCoordB * static_cast<int64_t>(K), 0.0);
  CoordMul3(B2_old, o, E1, list);

  // Old curvature terms out.
  copy(Hnew, Hold, np);
  for (int k = 0; k < K; ++k) t[k] = -w[k];
  CoordXX(Hnew, B_old, E1, t, list, ncart, K, 0);
  CoordXX(Hnew, E1, B_old, t, list, ncart, K, 0);
  for (int k = 0; k < K; ++k) t[k] = -A[k];
  CoordXXr(Hnew, B2_old, t, list, ncart, K, 0);

  // Mapped with M = P B_old^T W B_new, with the cross terms of E1.
  clear(F, n * n, 0.0);
  CoordXX(F, B_old, B_new, w, list, ncart, K, 1);
  mulmm(P, F, M, ncart, ncart, ncart, 1.0, 0.0, 0, 1, 1);
  mulmm(Hnew, M, Z, ncart, ncart, ncart, 1.0, 0.0, 0, 1, 1);
  clear(F, n * n, 0.0);
  CoordXX(F, E1, B_new, w, list, ncart, K, 1);
  mulmm(M, Z, Hnew, ncart, ncart, ncart, 1.0, 0.0, -1, 1, 0);
  mulmm(M, F, Hnew, ncart, ncart, ncart, 1.0, 1.0, -1, 1, 0);
  mulmm(F, M, Hnew, ncart, ncart, ncart, 1.0, 1.0, -1, 1, 0);

  // Internal gradient predicted at the new structure.
  for (int k = 0; k < K; ++k) delta[k] = q_new[k] - q_old[k];
  ang2pi(delta, list);
  muln(delta, delta, w, K);
  clear(tmp, n, 0.0);
  CoordMul(B_old, tmp, delta, list, 1);
  mulmv(P, tmp, u, ncart, ncart, 0, 1.0, 0.0);
  clear(E2, kCoordB * static_cast<int64_t>(K), 0.0);
  CoordMul3(B2_old, u, E2, list);
  mulmv(Hold, u, v, ncart, ncart, 0, 1.0, 0.0);
  curvature_terms(v, B_old, E1, E2, u, A, delta, w, list, K, t);
  mulmv(P, v, tmp, ncart, ncart, 0, 1.0, 0.0);
  clear(Ap, K, 0.0);
  CoordMul(B_old, tmp, Ap, list, 0);
  CoordMul(E1, u, Ap, list, 0);
  for (int k = 0; k < K; ++k) Ap[k] = A[k] + w[k] * Ap[k];
  CoordXXr(Hnew, B2_new, Ap, list, ncart, K, 0);
  arena_free(F);
}

void CoordVN3(double* V, const double* B, const double* w, const double* C, const int32_t* list, int* count,
              int ncart, int K, int nfix, const double* positions) {
  const int64_t n = ncart;
  const int64_t nf = nfix > 0 ? nfix : 0;
  double* G = arena_alloc<double>(packed_size(n) + 2 * n * nf + packed_size(nf) + nf * nf + 2 * n + nf + 1);
  double* Q = G + packed_size(n);
  double* GQ = Q + n * nf;
  double* S = GQ + n * nf;
  double* U = S + packed_size(nf);
  double* lambda = U + nf * nf;
  double* key = lambda + (n > nf ? n : nf);
  double* t = key + n;
  (void)t;

  clear(G, packed_size(n), 0.0);
  CoordXX(G, B, B, w, list, ncart, K, 0);
  if (positions != nullptr && CoordAxisBends(list)) CoordRigidOut(G, positions, ncart);
  if (nfix > 0) {
    // Constraint gradients R_j = B^T c_j (held in GQ for the moment).
    clear(GQ, n * nf, 0.0);
    for (int j = 0; j < nfix; ++j) CoordMul(B, GQ + n * j, const_cast<double*>(C + static_cast<int64_t>(K) * j), list, 1);
    for (int i = 0; i < nfix; ++i)
      for (int j = 0; j <= i; ++j) S[packed_size(i) + j] = dot(GQ + n * i, GQ + n * j, n);
    diagm(S, U, lambda, nfix);
    if (!(lambda[0] > 1e-8)) {
      std::printf("\n Constraints are not independent!\ns:\n");
      prmat(lambda, 1, nfix, 0);
      std::printf("c:\n");
      prmat(U, nfix, nfix, 0);
      stopf(" the fixed coordinates are not independent (smallest overlap eigenvalue %.3e)\n", lambda[0]);
    }
    // Orthonormal basis Q of the constraint directions.
    clear(Q, n * nf, 0.0);
    for (int j = 0; j < nfix; ++j) {
      for (int l = 0; l < nfix; ++l) add(Q + n * j, GQ + n * l, n, U[nf * j + l]);
      scale(Q + n * j, n, 1.0 / std::sqrt(lambda[j]));
    }
    // G <- G - Q (GQ)^T - (GQ) Q^T + 2 Q S' Q^T, S' = Q^T G Q.
    for (int j = 0; j < nfix; ++j) mulmv(G, Q + n * j, GQ + n * j, ncart, ncart, 0, 1.0, 0.0);
    for (int i = 0; i < nfix; ++i)
      for (int j = 0; j <= i; ++j) S[packed_size(i) + j] = dot(Q + n * i, GQ + n * j, n);
    for (int j = 0; j < nfix; ++j) mulvm(G, Q + n * j, GQ + n * j, ncart, ncart, 0, -2.0, 1.0);
    for (int i = 0; i < nfix; ++i) {
      for (int j = 0; j < nfix; ++j) {
        const double sij = S[packed_index(i, j)];
        mulvm(G, Q + n * i, Q + n * j, ncart, ncart, 0, 2.0 * sij, 1.0);
      }
    }
  }
  diagm(G, V, lambda, ncart);
  int skipped = 0;
  while (skipped < ncart && !(lambda[skipped] > 1e-8)) ++skipped;
  const int found = ncart - skipped;
  for (int j = 0; j < found; ++j) {
    copy(V + n * j, V + n * (j + skipped), n);
    scale(V + n * j, n, 1.0 / std::sqrt(lambda[j + skipped]));
  }
  for (int j = 0; j < found; ++j) {
    double s2 = 0.0;
    for (int c = 0; c < nfix; ++c) {
      const double p = dot(Q + n * c, V + n * j, n);
      s2 += p * p;
    }
    key[j] = std::sqrt(s2);
  }
  for (int j = 0; j + 1 < found; ++j) {
    int best = j;
    for (int k = j + 1; k < found; ++k)
      if (key[k] < key[best]) best = k;
    if (best != j) {
      const double kt = key[j];
      key[j] = key[best];
      key[best] = kt;
      swap(V + n * j, V + n * best, ncart);
    }
  }
  *count = found;
  arena_free(G);
}

}  // namespace qv
