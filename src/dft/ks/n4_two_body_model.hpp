// The two-body valence model of the Kohn-Sham energy in n orthonormal
// orbitals: reference energy E0, one-body matrix Fo and pair kernels R
// (total density), V (exchange, Coulomb form) and Z (spin density). Packed
// layouts: an n x n matrix element (i, j), i >= j, at i(i+1)/2 + j; a pair
// kernel element (P, Q), P >= Q, at P(P+1)/2 + Q over pairs P = (i, j)
// standing for (ij|kl). Master only; arrays in memory, no records.
#pragma once

namespace qv {

// out_ij += sum over ordered k, l of K_(ij),(kl) D_kl. Returns 0.
double n4_FJ(double* out, const double* D, const double* K, int n);
// out_ij -= sum over ordered k, l of K_(ik),(jl) D_kl. Returns 0.
double n4_FK(double* out, const double* D, const double* K, int n);
// dst_(ij),(kl) = src_(ij),(kl) - src_(ik),(jl) - src_(il),(jk) for every
// pair of pairs (dst distinct from src): an exchange kernel
// -[(ik|jl) + (il|jk)]/2 becomes the Coulomb-form kernel (ij|kl).
void n4_VJ_VK(double* dst, const double* src, int n);
// Unrestricted SCF of the model with na alpha and nb beta electrons:
// canonical orbitals per block and preconditioned conjugate-gradient
// rotations (at most maxit outer, maxinner inner steps) to the largest
// occupied-virtual gradient tol. Ua, Ub (n x n, orbital after orbital) and
// ea, eb out; occ the per-spin reference occupations; V or Z null for a
// zero kernel. *E the model energy of the last evaluation (hartree).
void n4_EFR(double* E, double* Ua, double* Ub, double* ea, double* eb, const double* Fo, double E0, double tol,
            const double* R, const double* V, const double* Z, const double* occ, int n, int na, int nb, int maxit,
            int maxinner);

}  // namespace qv
