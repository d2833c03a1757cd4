// Hermite Coulomb values R_tuv (McMurchie-Davidson): the derivatives
// d^t/dX^t d^u/dY^u d^v/dZ^v of g(X^2 + Y^2 + Z^2) from the auxiliary
// sequence G_n = 2^n (d/ds)^n g(s), n = 0..L, of a two-body operator.
#pragma once

namespace qv {

// HermiteCube: 41^3 doubles, R_tuv at t + 41 u + 1681 v (t with x, u with
// y, v with z), for total degrees t + u + v <= 40.
constexpr int kHermiteMaxDegree = 40;
constexpr int kCubeStride = kHermiteMaxDegree + 1;
constexpr int kCubeSize = kCubeStride * kCubeStride * kCubeStride;  // 68921

// R_tuv for t + u + v <= L into the cube W (other elements untouched), from
// G[0..L] and PQ = (X, Y, Z), the first centre minus the second (bohr).
// 0 <= L <= 40; G and W must not overlap.
void Wint(double* W, const double* G, const double* PQ, int L);

// Stages 9..L of Wint, on the cube as Wint leaves it after stage 8; does
// nothing for L < 9.
void Wint9(double* W, const double* G, const double* PQ, int L);

}  // namespace qv
