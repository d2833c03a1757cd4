// Four- and six-index local-frame blocks in coupling-tensor form.
//
// With X_L = C(L; a, b), the coupling tensor C(L, a, b) read as a (2L+1) x
// (2a+1)(2b+1) matrix (component of L fastest), the product of two shells of
// one centre is sum_L X_L^T times a degree-L multipole. The rows of X_L are
// orthogonal with a common sum of squares |X_L|^2 / (2L+1), and X_L, X_L' of
// different L are orthogonal: so (2L+1)/|X_L|^2 X_L projects onto degree L,
// which is how every u-form undoes its v-form.
//   one centre:      B = sum_L v_L X_L^T Y_L
//   two centres:     B = sum_(L1, L2) X_L1^T T(L1, L2) Y_L2, T the diagonal
//                    two-centre block of am_vmimj or am_vmmij
//   mixed centres:   B((p, q), Q) = sum T_J(p, M_J) C(J, b, L)[M_J, q, M_L] Y_L[M_L, Q]
//   axial field:     B = sum v X_J^T Z(J, L, K) Y_L, Z the zonal part of C(J, L, K)
//   six indices:     B = sum v X_L1 X_L2 X_L3 contracted with C(L1, L2, L3)
// Tests: tests/models/am/local_frame/coupled_blocks_test.cpp (round trips,
// invariance of the one-centre blocks under rotations built by rotCll, of the
// two-centre blocks under turns about the axis, the closed cases).
#include "models/am/local_frame/coupled_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/auxiliary/coupling.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

int nh(int l) { return 2 * l + 1; }

void clear(double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = 0.0;
}

double sumsq(const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

// C = beta C + alpha op(A) op(B), op(A) n x k, op(B) k x m, C n x m (leading
// dimension n); ta, tb: the operand is held transposed.
void product(const double* A, bool ta, const double* B, bool tb, double* C, int n, int k, int m, double alpha,
             double beta) {
  mulmm_ld(A, ta ? k : n, ta ? -1 : 1, B, tb ? m : k, tb ? -1 : 1, C, n, n, k, m, alpha, beta);
}

}  // namespace

int am_vmmmmi(double* out, const double* values, int l1, int l2, int l3, int l4) {
  if (l1 < 0 || l2 < 0 || l3 < 0 || l4 < 0) return 0;
  const int n12 = nh(l1) * nh(l2), n34 = nh(l3) * nh(l4);
  clear(out, n12 * n34);
  if ((l1 + l2 + l3 + l4) & 1) return 0;
  const int lo = std::max(std::abs(l1 - l2), std::abs(l3 - l4)), hi = std::min(l1 + l2, l3 + l4);
  int count = 0;
  for (int L = lo; L <= hi; L += 2, ++count) {
    const int nL = nh(L);
    double* X = arena_alloc<double>(nL * (n12 + n34));
    double* Y = X + nL * n12;
    C0LLL(X, L, l1, l2);
    C0LLL(Y, L, l3, l4);
    product(X, true, Y, false, out, n12, nL, n34, values[count], 1.0);
    arena_free(X);
  }
  return count;
}

int am_ummmmi(double* values, const double* B, int l1, int l2, int l3, int l4) {
  if (l1 < 0 || l2 < 0 || l3 < 0 || l4 < 0) return 0;
  if ((l1 + l2 + l3 + l4) & 1) return 0;
  const int n12 = nh(l1) * nh(l2), n34 = nh(l3) * nh(l4);
  const int lo = std::max(std::abs(l1 - l2), std::abs(l3 - l4)), hi = std::min(l1 + l2, l3 + l4);
  int count = 0;
  for (int L = lo; L <= hi; L += 2, ++count) {
    const int nL = nh(L);
    double* X = arena_alloc<double>(nL * (2 * n12 + n34));
    double* Y = X + nL * n12;
    double* Z = Y + nL * n34;
    C0LLL(X, L, l1, l2);
    C0LLL(Y, L, l3, l4);
    product(B, false, Y, true, Z, n12, n34, nL, 1.0, 0.0);  // Z(P, M) = sum_Q B(P, Q) Y(M, Q)
    double dot = 0.0;
    for (int M = 0; M < nL; ++M)
      for (int P = 0; P < n12; ++P) dot += X[M + nL * P] * Z[P + n12 * M];
    values[count] = nL * dot / (sumsq(X, nL * n12) * sumsq(Y, nL * n34));
    std::printf("u(%d|%d,%d|%d,%d)=%15.12lf\n", L, l1, l2, l3, l4, values[count]);
    arena_free(X);
  }
  return count;
}

namespace {

// Walks the coupled pairs (L1, L2) of the two-centre multipole form, calling
// f(L1, L2) in value order.
template <class F>
void multipole_pairs(int a, int b, int c, int d, int Lmax, F f) {
  const int Kmax = std::min(Lmax, a + b + c + d);
  const int lab = std::abs(a - b), lcd = std::abs(c - d);
  for (int K = lab + lcd; K <= Kmax; K += 2)
    for (int L1 = lab; L1 <= a + b; L1 += 2) {
      const int L2 = K - L1;
      if (L2 >= lcd && L2 <= c + d) f(L1, L2);
    }
}

}  // namespace

int am_vmmimmj(double* out, const double* values, int a, int b, int c, int d, int Lmax, int flag) {
  if (a < 0 || b < 0 || c < 0 || d < 0) return 0;
  const int nab = nh(a) * nh(b), ncd = nh(c) * nh(d);
  clear(out, nab * ncd);
  int count = 0;
  multipole_pairs(a, b, c, d, Lmax, [&](int L1, int L2) {
    const int n1 = nh(L1), n2 = nh(L2);
    double* X = arena_alloc<double>(n1 * nab + n2 * ncd + n1 * n2 + n1 * ncd);
    double* Y = X + n1 * nab;
    double* T = Y + n2 * ncd;
    double* TY = T + n1 * n2;
    C0LLL(X, L1, a, b);
    C0LLL(Y, L2, c, d);
    count += flag != 0 ? am_vmimj(T, values + count, L1, L2) : am_vmmij(T, values + count, L1, L2);
    product(T, false, Y, false, TY, n1, n2, ncd, 1.0, 0.0);
    product(X, true, TY, false, out, nab, n1, ncd, 1.0, 1.0);
    arena_free(X);
  });
  return count;
}

int am_ummimmj(double* values, const double* B, int a, int b, int c, int d, int Lmax, int flag) {
  if (a < 0 || b < 0 || c < 0 || d < 0) return 0;
  const int nab = nh(a) * nh(b), ncd = nh(c) * nh(d);
  int count = 0;
  multipole_pairs(a, b, c, d, Lmax, [&](int L1, int L2) {
    const int n1 = nh(L1), n2 = nh(L2);
    double* X = arena_alloc<double>(n1 * nab + n2 * ncd + n1 * ncd + n1 * n2);
    double* Y = X + n1 * nab;
    double* XB = Y + n2 * ncd;
    double* T = XB + n1 * ncd;
    C0LLL(X, L1, a, b);
    C0LLL(Y, L2, c, d);
    const double scale = (n1 / sumsq(X, n1 * nab)) * (n2 / sumsq(Y, n2 * ncd));
    product(X, false, B, false, XB, n1, nab, ncd, 1.0, 0.0);
    product(XB, false, Y, true, T, n1, ncd, n2, scale, 0.0);
    count += flag != 0 ? am_umimj(values + count, T, L1, L2) : am_ummij(values + count, T, L1, L2);
    arena_free(X);
  });
  return count;
}

int am_vmmijmmjj(double* out, const double* values, int a, int b, int c, int d) {
  if (a < 0 || b < 0 || c < 0 || d < 0) return 0;
  const int na = nh(a), nb = nh(b), ncd = nh(c) * nh(d);
  clear(out, na * nb * ncd);
  int count = 0;
  for (int L = std::abs(c - d); L <= c + d; L += 2) {
    const int nL = nh(L);
    double* Y = arena_alloc<double>(nL * ncd + na * nb * nL);
    double* G = Y + nL * ncd;
    C0LLL(Y, L, c, d);
    for (int J = std::abs(b - L); J <= b + L; J += 2) {
      const int nJ = nh(J);
      double* CJ = arena_alloc<double>(nJ * nb * nL + na * nJ);
      double* T = CJ + nJ * nb * nL;
      C0LLL(CJ, J, b, L);
      count += am_vmmij(T, values + count, a, J);
      product(T, false, CJ, false, G, na, nJ, nb * nL, 1.0, 0.0);  // G[p + na (q + nb M_L)]
      product(G, false, Y, false, out, na * nb, nL, ncd, 1.0, 1.0);
      arena_free(CJ);
    }
    arena_free(Y);
  }
  return count;
}

int am_ummijmmjj(double* values, const double* B, int a, int b, int c, int d) {
  if (a < 0 || b < 0 || c < 0 || d < 0) return 0;
  const int na = nh(a), nb = nh(b), ncd = nh(c) * nh(d);
  int count = 0;
  for (int L = std::abs(c - d); L <= c + d; L += 2) {
    const int nL = nh(L);
    double* Y = arena_alloc<double>(nL * ncd + na * nb * nL);
    double* t = Y + nL * ncd;
    C0LLL(Y, L, c, d);
    product(B, false, Y, true, t, na * nb, ncd, nL, nL / sumsq(Y, nL * ncd), 0.0);
    for (int J = std::abs(b - L); J <= b + L; J += 2) {
      const int nJ = nh(J);
      double* CJ = arena_alloc<double>(nJ * nb * nL + na * nJ);
      double* R = CJ + nJ * nb * nL;
      C0LLL(CJ, J, b, L);
      product(t, false, CJ, true, R, na, nb * nL, nJ, nJ / sumsq(CJ, nJ * nb * nL), 0.0);
      count += am_ummij(values + count, R, a, J);
      arena_free(CJ);
    }
    arena_free(Y);
  }
  return count;
}

int am_vmmiimmiij(double* out, const double* values, int a, int b, int c, int d, int Lmax) {
  if (a < 0 || b < 0 || c < 0 || d < 0) return 0;
  const int nab = nh(a) * nh(b), ncd = nh(c) * nh(d);
  clear(out, nab * ncd);
  int count = 0;
  for (int L = std::abs(c - d); L <= c + d; L += 2) {
    const int nL = nh(L);
    double* Y = arena_alloc<double>(nL * ncd);
    C0LLL(Y, L, c, d);
    for (int J = std::abs(a - b); J <= a + b; J += 2) {
      const int nJ = nh(J);
      const int top = std::min(Lmax, L + J);
      for (int K = std::abs(L - J); K <= top; K += 2) {
        const double v = values[count++];
        double* X = arena_alloc<double>(nJ * nab + nJ * nL * nh(K) + nJ * ncd);
        double* Z = X + nJ * nab;
        double* ZY = Z + nJ * nL * nh(K);
        C0LLL(X, J, a, b);
        C0LLL(Z, J, L, K);  // its first nJ nL entries: the zonal part, a nJ x nL matrix
        product(Z, false, Y, false, ZY, nJ, nL, ncd, 1.0, 0.0);
        product(X, true, ZY, false, out, nab, nJ, ncd, v, 1.0);
        arena_free(X);
      }
    }
    arena_free(Y);
  }
  return count;
}

int am_vmmmmmmi(double* out, const double* values, int l1, int l2, int l3, int l4, int l5, int l6) {
  if (l1 < 0 || l2 < 0 || l3 < 0 || l4 < 0 || l5 < 0 || l6 < 0) return 0;
  const int g1 = nh(l1) * nh(l2), g2 = nh(l3) * nh(l4), g3 = nh(l5) * nh(l6);
  clear(out, g1 * g2 * g3);
  if ((l1 + l2 + l3 + l4 + l5 + l6) & 1) return 0;
  int count = 0;
  for (int L3 = std::abs(l5 - l6); L3 <= l5 + l6; L3 += 2)
    for (int L2 = std::abs(l3 - l4); L2 <= l3 + l4; L2 += 2)
      for (int L1 = std::abs(l1 - l2); L1 <= l1 + l2; L1 += 2) {
        if (L3 < std::abs(L1 - L2) || L3 > L1 + L2) continue;
        const double v = values[count++];
        if (v == 0.0) continue;
        const int n1 = nh(L1), n2 = nh(L2), n3 = nh(L3);
        double* X1 = arena_alloc<double>(n1 * g1 + n2 * g2 + n3 * g3 + n1 * n2 * n3 + g1 * n2 * n3 + g1 * g2 * n3);
        double* X2 = X1 + n1 * g1;
        double* X3 = X2 + n2 * g2;
        double* C = X3 + n3 * g3;
        double* G1 = C + n1 * n2 * n3;
        double* G2 = G1 + g1 * n2 * n3;
        C0LLL(X1, L1, l1, l2);
        C0LLL(X2, L2, l3, l4);
        C0LLL(X3, L3, l5, l6);
        C0LLL(C, L1, L2, L3);
        product(X1, true, C, false, G1, g1, n1, n2 * n3, 1.0, 0.0);  // G1[P1 + g1 (M2 + n2 M3)]
        for (int M3 = 0; M3 < n3; ++M3)
          product(G1 + g1 * n2 * M3, false, X2, false, G2 + g1 * g2 * M3, g1, n2, g2, 1.0, 0.0);
        product(G2, false, X3, false, out, g1 * g2, n3, g3, v, 1.0);
        arena_free(X1);
      }
  return count;
}

namespace {

// Prints the reconstruction line of a two-centre four-index form.
void report(const double* B, const double* rebuilt, int n, int a, int b, int c, int d, int nu) {
  double rmax = 0.0;
  for (int i = 0; i < n; ++i) rmax = std::max(rmax, std::abs(rebuilt[i] - B[i]));
  std::printf("L=%d,%d,%d,%d nu=%d rmax=%17.15lf\n", a, b, c, d, nu, rmax);
}

}  // namespace

void am_ummimmj_test(const double* B, int a, int b, int c, int d, int Lmax, int flag) {
  if (a < 0 || b < 0 || c < 0 || d < 0) return;
  const int n = nh(a) * nh(b) * nh(c) * nh(d);
  double* values = arena_alloc<double>(2 * n);
  double* rebuilt = values + n;
  const int nu = am_ummimmj(values, B, a, b, c, d, Lmax, flag);
  am_vmmimmj(rebuilt, values, a, b, c, d, Lmax, flag);
  report(B, rebuilt, n, a, b, c, d, nu);
  arena_free(values);
}

void am_ummijmmjj_test(const double* B, int a, int b, int c, int d) {
  if (a < 0 || b < 0 || c < 0 || d < 0) return;
  const int n = nh(a) * nh(b) * nh(c) * nh(d);
  double* values = arena_alloc<double>(2 * n);
  double* rebuilt = values + n;
  const int nu = am_ummijmmjj(values, B, a, b, c, d);
  am_vmmijmmjj(rebuilt, values, a, b, c, d);
  report(B, rebuilt, n, a, b, c, d, nu);
  arena_free(values);
}

void test_BAB(const double* A, const double* B, const double* C, int n, int nb, int nc) {
  double* S = arena_alloc<double>(n * n + n * nc + n * n);
  double* BA = S + n * n;
  double* packed = BA + n * nc;
  const auto print_packed = [&](const char* name, const double* M, int k) {
    product(M, false, M, true, S, n, k, n, 1.0, 0.0);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= r; ++c) packed[r * (r + 1) / 2 + c] = S[r + n * c];
    std::printf("%s\n", name);
    prmat(packed, n, 0, 0);
  };
  print_packed("Sii:", B, nb);
  print_packed("Sjj:", C, nc);
  product(B, false, A, false, BA, n, nb, nc, 1.0, 0.0);
  product(BA, false, C, true, S, n, nc, n, 1.0, 0.0);
  std::printf("A:\n");
  prmat(S, n, n, 0);
  arena_free(S);
}

}  // namespace qv
