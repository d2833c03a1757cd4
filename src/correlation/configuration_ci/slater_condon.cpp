// Slater-Condon elements of the configuration-list CI:
//   H(X,X)  = sum_i h_ii + sum_{i<j same spin} [(ii|jj) - (ij|ij)] + sum_{i alpha, j beta} (ii|jj)
//   single  = h_pq + sum_{k same spin} [(pq|kk) - (pk|kq)] + sum_{k other spin} (pq|kk)
//   double  = (p1q1|p2q2) - (p1q2|p2q1) (same spin), (pa qa|pb qb) (opposite spins)
// (Szabo and Ostlund, Modern Quantum Chemistry, table 2.4, spin integrated).
// Proved against an explicit CI over bit patterns in
// tests/correlation/configuration_ci/configuration_matrix_test.cpp.
#include "correlation/configuration_ci/slater_condon.hpp"

#include "correlation/configuration_ci/configuration_lists.hpp"

namespace qv {

namespace {

// Energy of one spin's electrons among themselves, each pair counted once. For the list {0, 2} the
// loops add h_00, h_22 and (22|00) - (20|20). An empty list gives 0, which lets a null list with
// count 0 pass.
double same_spin(const double* h, const double* R, const int32_t* A, int n) {
  double e = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t ii = packed_index(A[i], A[i]);
    e += h[ii];
    for (int j = 0; j < i; ++j) {
      const int64_t jj = packed_index(A[j], A[j]), ij = packed_index(A[i], A[j]);
      e += R[packed_index(ii, jj)] - R[packed_index(ij, ij)];
    }
  }
  return e;
}

}  // namespace

double gci_H(const double* h, const double* R, const int32_t* A, const int32_t* B, int nA, int nB) {
  double e = same_spin(h, R, A, nA) + same_spin(h, R, B, nB);
  for (int i = 0; i < nA; ++i) {
    const int64_t ii = packed_index(A[i], A[i]);
    // Opposite spins have no exchange, so every alpha-beta pair gives its Coulomb term alone.
    for (int j = 0; j < nB; ++j) e += R[packed_index(ii, packed_index(B[j], B[j]))];
  }
  return e;
}

// S may be passed whole: at S[k] = q the Coulomb and exchange terms are both (pq|qq) and cancel,
// so no test for q is needed in the loop.
double gci_Ha(const double* h, const double* R, const int32_t* S, const int32_t* O, int p, int q, int nS, int nO) {
  const int64_t pq = packed_index(p, q);
  double e = h[pq];
  for (int k = 0; k < nS; ++k)
    e += R[packed_index(pq, packed_index(S[k], S[k]))] - R[packed_index(packed_index(p, S[k]), packed_index(S[k], q))];
  for (int k = 0; k < nO; ++k) e += R[packed_index(pq, packed_index(O[k], O[k]))];
  return e;
}

// Exchanging q1 and q2 negates the result, so the orbitals must keep the order that the comparison
// phase was worked out for.
double gci_Haa(const double* R, int p1, int q1, int p2, int q2) {
  return gci_R(R, p1, q1, p2, q2) - gci_R(R, p1, q2, p2, q1);
}

double gci_Hab(const double* R, int pa, int qa, int pb, int qb) { return gci_R(R, pa, qa, pb, qb); }

// Each entry pq of Fa equals gci_Ha with S = A and O = B, and Fb the same with the lists
// exchanged. Only q <= p is filled, and old contents are overwritten.
void gci_F(double* Fa, double* Fb, const double* h, const double* R, const int32_t* A, const int32_t* B, int nA, int nB,
           int n) {
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      const int64_t pq = packed_index(p, q);
      double a = h[pq], b = h[pq];
      for (int k = 0; k < nA; ++k) {
        const double J = R[packed_index(pq, packed_index(A[k], A[k]))];
        a += J - R[packed_index(packed_index(p, A[k]), packed_index(A[k], q))];
        // The other spin's matrix takes J without exchange.
        b += J;
      }
      for (int k = 0; k < nB; ++k) {
        const double J = R[packed_index(pq, packed_index(B[k], B[k]))];
        a += J;
        b += J - R[packed_index(packed_index(p, B[k]), packed_index(B[k], q))];
      }
      Fa[pq] = a;
      Fb[pq] = b;
    }
}

double gci_element(const double* h, const double* R, const int32_t* X, const int32_t* Y, int La, int Lb) {
  int32_t pa[4], qa[4], pb[4], qb[4];
  int sa = 1, sb = 1;
  const int ka = cicmp2(X, Y, pa, qa, &sa, La);
  // More than two alpha differences already make the element zero, so the beta lists need no
  // comparison.
  if (ka > 2) return 0;
  const int kb = cicmp2(X + La, Y + La, pb, qb, &sb, Lb);
  if (ka + kb > 2) return 0;
  // For a beta single, Yb goes in as the same-spin list and Ya as the other one. After the test
  // above, the last branch is reached just for ka = kb = 1.
  const int32_t *Ya = Y, *Yb = Y + La;
  double v = 0;
  if (ka == 0 && kb == 0)
    v = gci_H(h, R, Ya, Yb, La, Lb);
  else if (ka == 1 && kb == 0)
    v = gci_Ha(h, R, Ya, Yb, pa[0], qa[0], La, Lb);
  else if (ka == 0 && kb == 1)
    v = gci_Ha(h, R, Yb, Ya, pb[0], qb[0], Lb, La);
  else if (ka == 2)
    v = gci_Haa(R, pa[0], qa[0], pa[1], qa[1]);
  else if (kb == 2)
    v = gci_Haa(R, pb[0], qb[0], pb[1], qb[1]);
  else
    v = gci_Hab(R, pa[0], qa[0], pb[0], qb[0]);
  // The two spins are compared separately, so the phase is the product of both signs.
  return sa * sb * v;
}

double gsci_element(const double* h, const double* R, const int32_t* X, const int32_t* Y, int ne) {
  int32_t p[4], q[4];
  int s = 1;
  const int k = cicmp2(X, Y, p, q, &s, ne);
  // With count 0 the null second list is never read.
  if (k == 0) return gci_H(h, R, Y, nullptr, ne, 0);
  if (k == 1) return s * gci_Ha(h, R, Y, nullptr, p[0], q[0], ne, 0);
  if (k == 2) return s * gci_Haa(R, p[0], q[0], p[1], q[1]);
  return 0;
}

}  // namespace qv
