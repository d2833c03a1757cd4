// The MoBF analysis after an SCF run (print key MOBF): the occupied valence
// orbitals and the best virtual combinations, rotated to be as atomic as
// one radial function per occupied valence shell allows, and their
// optimiser. Every process calls both; the master reads, prints and steps.
#pragma once
#include <cstdint>

namespace qv {

// Minimises the MoBF functional (mobf_Es) over U (in/out) by restricted
// Newton steps from Hessians of 16 directions per evaluation; X the
// covariant orbitals after the core (N x (N - Nc)); at most maxit
// evaluations, the step's largest component at most trust, converged
// when it is at most tolerance.
void mobf_opt2(const double* X, double* U, double** const* S, double** const* Q, const int32_t* const* n,
               const int32_t* const* c, double ws, double trust, double tolerance, const int32_t* const* o,
               const int32_t* L, int q, int r, int natoms, int maxit);
// The analysis over the records S_rec (overlap), Ca_rec, ea_rec (and, in an
// unrestricted run, Cb_rec, eb_rec for the reference energy), mol_rec,
// basis_rec and ecp_rec (null without effective core potentials); prints
// the MoBF orbitals' coefficients "Cnm:" (N x No). Fa_out, Fb_out (when
// named, master) receive the packed Fock matrices of each spin in the Nc
// core orbitals and the No MoBF orbitals (restricted: both alpha). Nc_out,
// No_out (may be null) receive the counts on every process.
void mobf_project(const char* Fa_out, const char* Fb_out, const char* S_rec, const char* Ca_rec, const char* Cb_rec, const char* ea_rec, const char* eb_rec,
                  const char* mol_rec, const char* basis_rec, const char* ecp_rec, int* Nc_out, int* No_out, int Na,
                  int Nb, int restricted);

}  // namespace qv
