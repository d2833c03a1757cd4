// The fitting accuracy tests of the density-fitted AO-basis bench
// ("RI_R_TEST"): closed-shell SCF reruns on four-index integrals built four
// ways from the three-index ones: the global fit ("RI:"), the four-centre
// local fit ("4C:"), the pair-local charge-conserving coefficients with the
// robust ("LE2:") and the plain formula ("LE1:"). R holds (pq|m) at
// m nN + pq (nN packed pairs), V the full M x M Coulomb metric, offsets per
// atom (natom + 1, the totals last).
#pragma once

namespace qv {

// Pair-local fit coefficients d[m][pq] (cleared first): for the functions
// of atoms A >= B the fit functions of B and A only, through the inverse of
// their metric block, with the first nconstr (0 .. 4) multipoles Sm[k][pq]
// of the product kept exactly (s[k][m] those of the fit functions).
void ri_Cnnm(double* d, const double* R, const double* V, const double* Sm, const double* s, const int* nfit,
             const int* nbasis, int Natom, int M, int N, int nconstr);
// The four-centre local fit into the packed pair-of-pairs array V4: for
// functions on atoms A, B, C, D the fit functions of those atoms with the
// inverse of their metric block.
void ri_Vijkl_4c(double* V4, const double* R, const double* V, const int* nfit, const int* nbasis, int Natom, int M,
                 int N);
// The four SCF reruns (record names; Vmm: inverse metric in its first,
// the metric in its third triangle); prints each label, the SCF and "eo:"
// with the Nocc occupied orbital energies (a run at its iteration limit
// says so and prints none). Overwrites Rnnm with d.
void ri_test2c(const char* C, const char* S, const char* H, const char* Sxyz, const char* Rnnm, const char* Vmm,
               const char* s, const char* nfit, const char* nbasis, int Natom, int M, int N, int Nocc);

}  // namespace qv
