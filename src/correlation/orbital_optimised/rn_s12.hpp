// The restricted bench's option "S12": how the closed-shell HF energy and
// orbital energies move when the integrals of the symmetrically
// orthogonalised basis (AO functions times S^-1/2) are simplified by the
// atoms their functions sit on. Every variant is a whole in-memory SCF.
//
// Packed forms: one-electron matrices as lower triangles (p >= q at
// p (p + 1) / 2 + q); two-electron lists over pair indices P >= Q
// (P = p (p + 1) / 2 + q, p >= q) at P (P + 1) / 2 + Q. Full four-index
// arrays N^4, (pq|rs) at ((p N + q) N + r) N + s. Atom offsets: Nat + 1
// values, the functions of atom A are offsets[A] .. offsets[A + 1] - 1.
#pragma once

namespace qv {

// The analysis: S, H, V the bench's full arrays; "T", "Vq" (Nat packed
// attraction triangles, one nucleus each) and "D0" (packed free-atom
// density) the driver's; Nd doubly occupied orbitals. Reads only; prints 29
// SCF runs; *E takes each variant's total energy in turn.
void rn_S12(const char* Snn, const char* Hnn, const char* Vnnnn, const char* kinetic, const char* attraction,
            const char* reference_density, double enn, const char* offsets, const char* orbitals,
            const char* orbital_energies, double* E, int Nat, int N, int Nd);

// Levels 0 .. 4: A (packed) = the summed attraction Vo_A (Nat full N x N
// arrays) and L the list of Vo (N^4), both less the atom classes the level
// drops (cumulative: four-centre; three-centre with two two-centre pairs;
// two-centre with two two-centre pairs; three-centre with one one-centre
// pair, and the three-centre attraction terms).
void s12_approx(double* A, double* L, const double* Vq, const double* Vo, const int* offsets, int Nat, int level);
// One-centre AO values plus, for every atom pair, the change the pairwise
// orthogonalisation of the two atoms' functions makes to their attraction
// and integrals; the rest zero.
void s12_approx2c(double* A, double* L, const double* Vq, const double* V, const double* S, const int* offsets,
                  int Nat);
// The list of type -2 .. 2: -2, -1, 0 the orthogonal integrals Vo with both,
// at least one or any pair one-centre; 1 the AO ones V with both pairs
// one-centre; 2 the half-transformed Vh ((pq|r~s~)) on the one-centre pairs.
void s12_approx_v(double* L, const double* V, const double* Vh, const double* Vo, const int* offsets, int Nat,
                  int typ);
// Zero the elements of the packed matrix between functions of two atoms.
void clear_v_rr(double* A, const int* offsets, int Nat);
// Zero the list but where both pairs are one-centre.
void clear_v_rrrr(double* L, const int* offsets, int Nat);
// " l k j i max" for every atom quadruple (i, j <= i, k, l <= k): the
// largest |value| of the list in that block.
void print_vmax_rrrr(const double* L, const int* offsets, int Nat);

}  // namespace qv
