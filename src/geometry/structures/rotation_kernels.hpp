// Rotation and quaternion kernels. Quaternions are (x, y, z, w), scalar part
// last; the rotation by theta about the unit axis n is (n sin(theta/2),
// cos(theta/2)). A 3 x 3 matrix is 9 doubles row by row; M(q) turns a point as
// x' = M^T x. Packed symmetric matrices hold the lower triangle row by row.
// Pure functions; null marks an output that is not wanted where stated.
#pragma once

namespace qv {

void rot33q(double* M, const double* q);                    // M = M(q), no normalisation
void rot33qq(double* M, const double* q, const double* p);  // derivative of M(.) at q along p
void rot44q33(double* K, const double* A);                  // packed 4 x 4 key matrix: q^T K q = sum A_ij M(q)_ij
void rotq33(double* q, const double* R);                    // unit quaternion of the rotation R, w >= 0
void rot33a(double* M, const double* n, double theta);      // M of the rotation by theta about the unit n
// Frame taking n to the z axis (M n = e_z), then turned by theta about z.
void rot33z(double* M, const double* n, double theta);
// Tangent step t from the basis U (rows U0 = reference quaternion, U1..U3):
// M receives 1, 4 or 10 matrices for order 0, 1, 2 (M(q), dM/dt_k, d2M/dt_k dt_l
// packed); q the quaternion. t null: q is an input, M = M(q/|q|).
void rot33p(double* M, double* q, const double* U, const double* t, int order);
// Linear fragment: u(a) = s U0 + a1 U1 + a2 U2 as row 2 of M (dM 2, d2M 3 matrices).
void rot32p(double* M, double* dM, double* d2M, double* u, const double* U, const double* a);
// Planar fragment: u(a) = s U0 + a U1 as row 1 of the 2 x 2 matrix M.
void rot31p(double* M, double* dM, double* d2M, double* u, const double* U, const double* a);
// n x n orthonormal rows, row 0 = v/|v| (zero v: the identity).
void umat1n(double* U, const double* v, int n);
// Three blocks of 3n: e_k x (X_i - centroid), k = x, y, z.
void rot3x(double* D, const double* X, int n);
// Pivoted orthonormalisation T of three vectors with packed metric S (T S T^T = 1),
// with the first derivatives along S1, S2 and the mixed second derivative (S12).
void orth33(double* T, double* T1, double* T2, double* T12, const double* S, const double* S1, const double* S2,
            const double* S12, double eps);
// Third corner (x, y >= 0) of the triangle on the base (0,0)-(c,0) with sides a, b.
void xyabc(double* x, double* y, double a, double b, double c);
// Finite-difference checks (print only).
void rot33p_test(const double* U, const double* t);
void rot33q_test(const double* A);

}  // namespace qv
