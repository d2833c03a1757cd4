// Frame of a vector r: the proper rotation A with rows e0, e1, e2, e2 = r/|r|,
// e1 = (u_k x r)/|u_k x r| for the axis k of the smallest |r_k| (the first on
// ties), e0 = e1 x e2, so A r = (0, 0, |r|); with the exact first and second
// derivatives with respect to x, y, z (k held fixed).
//
// A: nb = 1, 4, 10 blocks of 9 doubles for nd <= 0, 1, >= 2, element (i, j)
// of block b at 9b + 3i + j: value, d/dx, d/dy, d/dz, then d2/dx2, d2/dxdy,
// d2/dy2, d2/dxdz, d2/dydz, d2/dz2.
#pragma once

namespace qv {

// Writes exactly 9 nb doubles of A; r = 0 stops with a message.
void Axyz2c(double* A, const double* r, int nd);
// Prints the derivative blocks of Axyz2c beside central differences (step
// 1e-4); r is changed during the check and restored.
void test_Axyz2c(double* r);

}  // namespace qv
