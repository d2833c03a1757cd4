// Distance between two structures of the same n atoms over rotations:
// E = min over unit q of sum_i w_i |M(q)^T (X1_i - c(X1)) - (X2_i - c(X2))|^2,
// c the weighted centroid; the squared quantity, not normalised. X1 is the
// structure that is turned, X2 the reference. Coordinates 3n doubles (any
// length unit, bohr in the callers); w n weights or null for all 1. G1, G2
// (3n each, both or neither) receive dE/dX1 and dE/dX2. M as in rot33q.
#pragma once

namespace qv {

// Restricted Newton steps on the quaternion from the identity. align: X1 is
// replaced by its superposed, centred form and E, G1, G2 refer to it.
// Returns 0 when the last step was not longer than 1e-8, else -1.
int moldist(double* E, double* G1, double* G2, double* X1, const double* X2, const double* w, int n, int align);
// The same in closed form (top eigenvector of the key matrix).
void rotdist(double* E, double* G1, double* G2, double* X1, const double* X2, const double* w, int n, int align);
// At the rotation M with derivative matrices dM (9 max(m, k) doubles): E,
// g_j = 2 sum w r . (dM_j^T d) for j < m, P (packed k x k, k <= 9) the product
// part of the first k; G1 null skips the Cartesian derivatives.
void fumoldist(double* E, double* g, double* P, double* G1, double* G2, const double* X1, const double* X2,
               const double* w, const double* M, const double* dM, int n, int m, int k);
// At the tangent step t from the basis U (q(t) into q when given): E, g (3),
// H (packed 3 x 3, only with g).
void fmoldist(double* E, double* g, double* H, double* G1, double* G2, const double* X1, const double* X2,
              const double* w, double* q, const double* U, const double* t, int n);
// X_i <- M^T (X_i - c(X)).
void xumoldist(double* X, const double* w, const double* M, int n);
void xwrot(double* X, const double* w, const double* M, int n);
void xmoldist(double* X, const double* w, const double* q, int n);  // M = M(q)
// Weighted cross-covariance A_jk = sum w (X1_i - c1)_j (X2_i - c2)_k.
void xwxrot(double* A, const double* X2, const double* X1, const double* w, int n);
// E (and G1, G2 when G1 is given) at the fixed rotation M.
void f1rotdist(double* E, double* G1, double* G2, const double* X1, const double* X2, const double* w, const double* M,
               int n);
// Finite-difference checks (print only); the coordinates are moved and restored.
void moldist_test(double* X1, double* X2, const double* w, int n);
void fmoldist_test(const double* X1, const double* X2, const double* w, const double* U, const double* t, int n);

}  // namespace qv
