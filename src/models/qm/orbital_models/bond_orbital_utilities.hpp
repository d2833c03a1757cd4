// Orbital-set utilities of the bond-orbital and Cz tests: ordering by
// energy, the report of a set, and 0/1 tables of the atoms an orbital may
// extend over.
#pragma once

#include <cstdint>

namespace qv {

// Collective. e_k = c_k^T F c_k of the first m orbitals of C (N each), then
// those orbitals made largest-component positive and sorted by ascending e.
void qm_t_F_ord(const double* F, double* C, double* e, int N, int m);
// Collective. Prints "C:", the atomic populations "p:", the overlap "S:",
// "F:" over the m orbitals and the bond indices of D = 2 C C^T ("bond:");
// flag != 0 takes D = 2 C S^-1 C^T for non-orthogonal orbitals.
void qm_t_ECb_print(const double* F, const double* C, const int32_t* offsets, int natoms, int m, int flag);
// Master. M[mu natoms + B] = 1 when B is the atom of function mu or the
// squared norm of F between mu's atom and B exceeds x^2, else 0.
void qm_t_iF(int32_t* M, const double* F, const int32_t* offsets, int natoms, double x);
// Master. The N x N mask: T[mu N + nu] = 1 when the atoms of mu and nu are
// the same or coupled as in qm_t_iF.
void qm_t_sF(double* T, const double* F, const int32_t* offsets, int natoms, double x);
// Master. The mask of the orbital layout: block (k, A) = 1 when the squared
// norm of orbital k on atom A exceeds x^2, else 0.
void qm_t_sC(double* T, const double* C, const int32_t* offsets, int natoms, int m, double x);

}  // namespace qv
