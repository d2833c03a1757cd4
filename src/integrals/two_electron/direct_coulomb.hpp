// Coulomb matrices J_s = sum (mu nu|la si) D_s(la si) of n packed symmetric
// densities, built directly from Hermite pair densities of atom pairs (no
// integral is formed or stored). Collective; D needed on the master only,
// where J (n packed matrices, added to, not cleared) receives the result.
// thr screens primitive pairs and interacting record pairs (a record pair's
// bound: its size times the larger density of the two). Return: the timer
// reading.
//   FJbbNN  keeps every pair list of one outer atom alive
//   JbbNN   keeps batches of outer pair lists of about 256 primitive pairs
//   JbbsNN  JbbNN with the record pairs screened at density_thr (>= 0)
// JbbxDNN adds to G (3 per atom, on the master) the gradient of
// E_J = 1/2 sum D(mu nu) (mu nu|la si) D(la si) for one packed D held fixed
// (timer "Coulomb-type Gradient").
// JbbxNN adds to F (3A packed matrices, coordinate 3a + x) the derivative
// Coulomb matrices sum d(mu nu|la si)/dR_c D(la si) for one D held fixed.
// JbbxyDNN adds to H (packed lower triangle over the 3A coordinates) the
// second derivatives of E_J for one D held fixed.
// Packed Hessians over the 3A coordinates (lower triangle, row by row):
//   addHii adds h6 (xx, yx, yy, zx, zy, zz) into atom a's diagonal block
//   addHij adds h9 (h9[3q + p] = d2E/dR_(a,p) dR_(b,q)) for the atom pair
//          (a, b); for a = b the block and its transpose
//   addHquartet adds a quartet's 78 second derivatives (QuartetHessian order)
//          of the centres a, b, c, d (the kernel's A, B, C, D)
#pragma once

namespace qv {

struct BasisBlock;

double FJbbNN(double* J, const double* D, const BasisBlock* basis, int n, double thr);
double JbbNN(double* J, const double* D, const BasisBlock* basis, int n, double thr);
double JbbsNN(double* J, const double* D, const BasisBlock* basis, int n, double thr, double density_thr);
double JbbxDNN(double* G, const double* D, const BasisBlock* basis, double thr);
double JbbxNN(double* F, const double* D, const BasisBlock* basis, double thr);
double JbbxyDNN(double* H, const double* D, const BasisBlock* basis, double thr);
void addHii(double* H, const double* h6, int a);
void addHij(double* H, const double* h9, int a, int b);

inline void addHquartet(double* H, const double* h78, int a, int b, int c, int d) {
  addHii(H, h78, a);
  addHii(H, h78 + 6, b);
  addHii(H, h78 + 12, c);
  addHii(H, h78 + 18, d);
  addHij(H, h78 + 24, a, b);
  addHij(H, h78 + 33, a, c);
  addHij(H, h78 + 42, b, c);
  addHij(H, h78 + 51, a, d);
  addHij(H, h78 + 60, b, d);
  addHij(H, h78 + 69, c, d);
}

}  // namespace qv
