// Orbital energies in a set of molecular basis functions and the steps that
// orthonormalise such a set. A set of n functions over the N basis functions
// is stored function after function (N coefficients each); S is the packed
// overlap of the basis; packed matrices are lower triangles by rows. Every
// process calls these together (collective products and eigen-solvers); the
// master alone holds the matrices and prints.
#pragma once
#include <cstdint>

namespace qv {

// The first Nc of the M functions of in symmetrically orthonormalised
// together, the others made orthogonal to their span and, when nPerAtom
// (functions per atom of the non-core part) is given, orthonormalised atom
// by atom (mbf_atco). out may be in.
void mbf_atCnc(double* out, const double* in, const double* S, const int32_t* nPerAtom, int natoms, int N, int M,
               int Nc);
// out = B W (W S_B W)^(-1/2), W = diag(w) (identity without w): symmetric
// orthonormalisation in which heavily weighted functions change least. out
// may be in.
void mbf_atCno(double* out, const double* in, const double* w, const double* S, int N, int n);
// Each of the M functions B replaced by its projection onto the occupied
// orbitals (the first nel of the N orbitals C) and the virtual combinations
// that overlap the set most (with shift > 0: the M combinations of largest
// shift <r|P_B|r> + occ), then orthonormalised per atom with the core
// functions first (ncPerAtom, noPerAtom).
void mbf_atCnm(double shift, double* out, const double* B, const double* C, const double* S, const double* occ,
               const int32_t* ncPerAtom, const int32_t* noPerAtom, int natoms, int N, int M, int nel);
// The Fock matrix H (packed, in the M functions of overlap S_B) diagonalised
// in the orthonormalised functions with the first nfix kept fixed; on entry E
// is the sum of the occupied SCF orbital energies, on return the MBF energy
// difference sum occ_i e_i - E plus the second-order coupling E2 of the fixed
// functions with the empty orbitals. D (packed M x M) the MBF density of the
// nel orbitals with weights occ, SD (M x M) S_B D. print: e, C and Hvc too.
void mbf_En(double* E, double* D, double* SD, const double* H, const double* S_B, const double* occ, int M, int nfix,
            int nel, int print);

}  // namespace qv
