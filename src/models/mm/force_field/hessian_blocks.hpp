// Adders of 3 x 3 atom blocks into a packed lower-triangle Hessian of 3N
// coordinates (element (r, c), c <= r, at r (r + 1)/2 + c).
#pragma once

namespace qv {

// x times the symmetric block S (xx, xy, yy, xz, yz, zz) at atoms a, b: the
// full block for a != b, the lower triangle once for a = b.
void mm_add6c(double* H, const double* S, int a, int b, double x);
// x times the general block B, m[3k + l] = B_kl with k a coordinate of atom
// b and l one of atom a; for a = b the lower triangle receives x (B + B^T).
void mm_add9c(double* H, const double* m, int a, int b, double x);

}  // namespace qv
