// The one-particle fit of the singlet CIS coupling.
#pragma once

namespace qv {

// Least-squares X (occupied) and Y (virtual), symmetric, with
// d_ij Y_ab - d_ab X_ij closest to the two-electron part of the singlet CIS
// matrix, 2 <ba|ji> - <bi|aj>; prints them packed ("Foo:", "Fvv:"), the
// null direction (X and Y the same multiple of the unit) left out. Foo and
// Fvv are read, not used.
void r_HCIS(const char* Foo, const char* Fvv, const char* Rvovo, const char* Rvvoo, int No, int Nv);

// Rotates the blocks of the fit by U1 (order m) and U2 (order o), products
// of plane rotations (rot2x2n; (sin, cos) of angle t1[p(p-1)/2 + q] for the
// pair p > q, likewise t2): P <- U1^T P U1 (m x m), Q <- U2^T Q U2 (o x o),
// A(a,i,b,j) (sizes o, m, o, m) and B(a,b,i,j) (o, o, m, m) with each index
// transformed by its matrix, X'(.., r, ..) = sum_p U(p, r) X(.., p, ..).
void rci_xH11(double* P, double* Q, double* A, double* B, const double* t1, const double* t2, int m, int o);

}  // namespace qv
