// One internal coordinate of a few atoms: its value, first derivatives (one
// Wilson B row) and second derivatives. Positions are three doubles (x, y, z)
// in bohr (or any one length unit); values in bohr and radians; first
// derivatives per bohr, second per bohr squared.
//
// Every family has three members: the value (coordN), value and first
// derivatives (coordNx) and value, first and second derivatives (coordNxx).
// In the third member a null gi means the value only and a null hii the value
// and first derivatives only (the test is on gi even where gi itself is not
// written). Outputs are overwritten, never accumulated.
//
// g*: 3 doubles per atom, the derivative with respect to x, y, z of that atom.
// h**: one block per atom pair (a, b), a at or after b in the order i, j, k,
// l: a diagonal block is 6 doubles (xx, yx, yy, zx, zy, zz), an off-diagonal
// block 9 doubles row by row, element 3p + q the derivative with respect to
// component p of atom a and component q of atom b. These are the pieces of a
// CoordB row (12 doubles) and a CoordB2 row (78 doubles, blocks (i,i) at 0,
// (j,i) 6, (j,j) 15, (k,i) 21, (k,j) 30, (k,k) 39, (l,i) 45, (l,j) 54,
// (l,k) 63, (l,l) 72).
#pragma once

namespace qv {

// Stretch |ri - rj|.
double coord1(const double* ri, const double* rj);
double coord1x(const double* ri, const double* rj, double* gi, double* gj);
double coord1xx(const double* ri, const double* rj, double* gi, double* gj, double* hii, double* hji, double* hjj);

// Bend: the angle i-j-k at j, 0 .. pi (exactly pi or 0 when straight).
double coord2(const double* ri, const double* rj, const double* rk);
double coord2x(const double* ri, const double* rj, const double* rk, double* gi, double* gj, double* gk);
double coord2xx(const double* ri, const double* rj, const double* rk, double* gi, double* gj, double* gk,
                double* hii, double* hji, double* hjj, double* hki, double* hkj, double* hkk);

// Torsion i-j-k-l about the bond j-k, -pi .. pi: the negative of the IUPAC
// dihedral (cis 0, trans pi). It is the angle phi with which the Z-matrix
// placement zmrab(a, b, c, d, r, theta, phi) puts a, so printing a Z-matrix
// with it and reading it back gives the same geometry.
double coord3(const double* ri, const double* rj, const double* rk, const double* rl);
double coord3x(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
               double* gk, double* gl);
double coord3xx(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
                double* gk, double* gl, double* hii, double* hji, double* hjj, double* hki, double* hkj, double* hkk,
                double* hli, double* hlj, double* hlk, double* hll);

// Linear bend of the chain j-k-l at k, with i a reference atom bonded to j:
// bend-1 (type 4) is the angle between the normal (ri - rj) x (rj - rk) and
// rl - rk, bend-2 (type 5) the angle between rl - rk and the part of ri - rj
// perpendicular to j-k; both pi/2 when j-k-l is straight. Passing the same
// position object as ri and rj takes a coordinate axis t as the reference
// direction: x, or y when rj - rk lies within 53 degrees of x (|cos| > 0.6),
// or z when it lies as close to y as well; the value is that of a point
// rj + t standing for i, and the derivatives those of such a point moving with
// j (the direction t is fixed): gi is not written and the blocks (i,i),
// (j,i), (k,i), (l,i) are 0.
double coord4(const double* ri, const double* rj, const double* rk, const double* rl);
double coord4x(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
               double* gk, double* gl);
double coord4xx(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
                double* gk, double* gl, double* hii, double* hji, double* hjj, double* hki, double* hkj, double* hkk,
                double* hli, double* hlj, double* hlk, double* hll);
double coord5(const double* ri, const double* rj, const double* rk, const double* rl);
double coord5x(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
               double* gk, double* gl);
double coord5xx(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
                double* gk, double* gl, double* hii, double* hji, double* hjj, double* hki, double* hkj, double* hkk,
                double* hli, double* hlj, double* hlk, double* hll);

}  // namespace qv
