// The MPBF analysis after an SCF run (print key MPBF) and its services:
// per-l functions optimised, then polarised per atom, then projected onto
// the SCF orbital spaces, orthonormalised, localised and aligned, with the
// energy losses, populations and bond orders of each stage.
#pragma once
#include <cstdint>

namespace qv {

// Polarised blocks Cp (m_a x m_a per atom) from the per-l functions C:
// function j of l with each component into the next core column (j < c),
// occupied column (from Nc_a; j < c + o) or complement column (from h_a).
void mbf_cnl(double* const* Cp, double** const* C, const int32_t* const* n, const int32_t* const* c,
             const int32_t* const* o, const int32_t* L, int natoms);
// Per atom with h_a > 0: "\n atom %3d:" (from 1), eps's first h_a as a row
// and a blank line (when given), the first h_a vectors of the block.
void mbf_print_cnm(double* const* Cp, double* const* eps, const int32_t* m, const int32_t* Nc, const int32_t* No,
                   int natoms);
// One atom (X its m x m block, C, S its lmax + 1 per-l blocks, n, c, o
// its counts): the overlaps of the expanded counted per-l functions
// (covariant, S_l C) with the first h = sum (2l+1)(c_l + o_l) vectors of X,
// printed as an h x h matrix.
void mbf_print_snl1(const double* X, double* const* C, double* const* S, const int32_t* n, const int32_t* c,
                    const int32_t* o, int lmax);
// Per atom "s %2d:" and the overlaps of its expanded counted per-l
// functions (covariant, S_l C) with its first h_a polarised vectors.
void mbf_print_snl(double* const* Cp, double** const* C, double** const* Sl, const int32_t* const* n,
                   const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms);
// One atom: the core vectors of X, then the occupied ones (flag != 0; one
// group of the first h otherwise) turned to their largest overlap with the
// expanded per-l functions; E the diagonal overlaps after the turn.
void mbf_snl1(double* X, double* E, double* const* C, double* const* S, const int32_t* n, const int32_t* c,
              const int32_t* o, int lmax, int flag);
// Per atom the core vectors, then the occupied ones (split; one group of
// the first h_a otherwise) turned to their largest overlap with the
// expanded per-l functions; eps the diagonal overlaps after the turn.
void mbf_snl(double* const* Cp, double* const* eps, double** const* C, double** const* Sl, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms, int split);
// B (N x sum count, cleared): vectors first_a .. first_a + count_a - 1 of
// each atom's block at the atom's rows (first absent: 0).
void mpbf_Cno(double* B, double* const* Cp, const int32_t* m, const int32_t* first, const int32_t* count, int natoms);
// One atom: the first m vectors of X (n x n, vector-major) turned to
// diagonalise -X_m^T P P^T X_m, P n x k (column-major, leading dimension
// n): ordered by decreasing P-space population, kept in E (m values).
void mpbf_Snc1(double* X, double* E, const double* P, int n, int m, int k);
// Per atom the first h_a vectors turned to diagonalise -Cp^T Y Y^T Cp, Y
// the atom's rows of Xa and Xb (N x k each): ordered by decreasing SCF
// population, kept in eps.
void mpbf_Snc(double* const* Cp, double* const* eps, const double* Xa, const double* Xb, const int32_t* m,
              const int32_t* Nc, const int32_t* No, int natoms, int k);
// out (N x k) = the k functions B projected onto the first n orbitals of C
// and, when k > n, the k - n combinations of the next nv that overlap B
// most; then orthonormalised per atom (counts per atom). Collective.
void mbf_atBnm(double* out, const double* B, const double* C, const double* S, const int32_t* counts, int natoms,
               int N, int k, int n, int nv);
// The analysis over the records (S_rec overlap, X_rec the x, y, z dipole
// blocks, orbitals and energies, molecule, basis, ECP or null); Fa_out,
// Fb_out (when named) receive the packed M x M Fock matrices of the final
// set (restricted: both alpha). Nc_out, No_out (may be null) the counts.
void mpbf_project(const char* Fa_out, const char* Fb_out, const char* S_rec, const char* X_rec, const char* Ca_rec,
                  const char* Cb_rec, const char* ea_rec, const char* eb_rec, const char* mol_rec,
                  const char* basis_rec, const char* ecp_rec, int* Nc_out, int* No_out, int Na, int Nb,
                  int restricted);

}  // namespace qv
