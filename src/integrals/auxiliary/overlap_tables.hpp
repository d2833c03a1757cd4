// One-dimensional overlap and kinetic-energy tables of a Gaussian pair, and
// the moments of one Gaussian.
#pragma once

namespace qv {

// Pair table of one Cartesian direction: element (i, j) at i + kPairSide j,
// i the power of (x - A) on centre I, j that of (x - B) on centre J. A stack
// with derivative order nd holds nd + 1 blocks of kPairBlock doubles: the
// values, their first and their second derivatives with respect to A.
constexpr int kPairMaxPower = 22;
constexpr int kPairSide = kPairMaxPower + 1;       // 23
constexpr int kPairBlock = kPairSide * kPairSide;  // 529

// Overlap table S(i, j) = c Q(i, j), Q(i, j) = integral of (x - A)^i (x - B)^j
// exp(-a (x - A)^2 - b (x - B)^2) dx, c = S(0, 0)/Q(0, 0) fixed by the value
// the caller stored in S(0, 0). Fills S(i, j) for i <= la + nd, j <= lb, and
// for nd >= 1 (2) block 1 (2), the A-derivatives, for i <= la + nd - 1
// (la + nd - 2). a, b in bohr^-2, X = A - B in bohr; nd in 0 .. 2,
// la + nd <= 22, lb <= 22.
void sxint(double* S, int la, int lb, int nd, double a, double b, double X);

// Kinetic-energy table T(i, j) = c/2 integral of (d phi_i/dx)(d phi_j/dx)
// from overlap block S, whose first index is read shifted by o (0, or 1 for
// the position-weighted form), with its A-derivative blocks for nd >= 1.
// Fills T(i, j) for i <= la + nd, j <= lb. Needs S for i <= la + nd + 1 + o,
// j <= lb + 1, and la + nd + 1 + o <= 22, lb + 1 <= 22.
void txint(double* T, const double* S, int o, int la, int lb, int nd, double a, double b);

// Moments of exp(-a x^2): m[k] = m[0] (integral x^k exp(-a x^2))/(integral
// exp(-a x^2)) for k = 1 .. n, from the stored m[0]; m[1] is always written.
void s0xint(double* m, int n, double a);

}  // namespace qv
