// The orbital-energy functional over the coefficient blocks and the Newton
// optimisation of the core and occupied rows of the blocks against SCF Fock
// matrices. AO matrices packed over the basis; blocks of square kind. Every
// process calls them together; results on the master. Energies in Eh.
#pragma once
#include <cstdint>

namespace qv {

// E (master) of the first (core) and second (occupied) sets of the blocks
// C: mbf_Eco with core set, else mbf_Eo, of C^T F C and C^T S C (two_fock:
// one spin each of F1 with w1, na and F2 with w2, nb). G (when given) +=
// dE/dC; H[k] (k < count) += the change of dE/dC along dC[k].
void mbf_E(double* E, double** const* G, double** const* const* H, double** const* C, double** const* const* dC,
           const double* F1, const double* F2, const double* S, const double* w1, const double* w2, const int32_t* rows,
           const int32_t* L, const int32_t* const* n, const int32_t* const* first, const int32_t* const* second,
           int natoms, int na, int nb, int count, int two_fock, int core);
// Newton optimisation of C (in/out) over the mixing parameters of the core
// flag's mode, plus weight times the atomic term of the model blocks A
// (Ea, required when weight > 0); eps (vector blocks) the reference
// energies of the last canonicalisation; E in: the reference energy of the
// prints, out: the last energy. One line per iteration; " conv!" when the
// last step was below tol, " ?" at maxit.
void mbf_c1opt(double** const* C, double** const* eps, double* E, double* Ea, const double* F1, const double* F2,
               double weight, double tol, const double* S, const double* w1, const double* w2, double** const* A,
               const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms,
               int na, int nb, int two_fock, int core, int maxit);

}  // namespace qv
