// Charges, populations, bond indices and the orbital print of the QM model
// on atom-blocked matrices. Atom A owns the basis functions off[A] ..
// off[A + 1] - 1 (s, p, d, f order, at most 16); packed matrices are lower
// triangles by rows; atom-pair arrays are packed over atoms, (I, J), J < I,
// at I(I - 1)/2 + J (strict) or J <= I at I(I + 1)/2 + J (full).
#pragma once

#include <cstdint>

namespace qv {

// Charges minimising sum(chi q + eta q^2 / 2) under sum q = Q (eta > 0).
void qm_qu(double* q, const double* chi, const double* eta, int natm, int Q);
// Charges from filling integer levels (j - Z_i) b_i - a_i, j < k_i, of the
// atoms with sum Z - Q electrons, lowest first (a count outside 0 .. sum k
// is held to that range).
void qm_qn(double* q, const double* a, const double* b, const int32_t* Z, const int32_t* k, int natm, int Q);
// The Fock matrix F (packed n x n) in a Lowdin-orthonormal set of m
// orbitals spanning the no occupied orbitals of C (n x n, occupied first)
// and the best virtual combinations for the first m functions: Fm packed
// m x m (no <= m <= n).
void qm_mab(double* Fm, const double* F, const double* C, int no, int m, int n);
// Bond indices b(I, J) = sum over the block of P^2 (+ Ps^2 when Ps given).
void qm_bond(double* b, const double* P, const double* Ps, const int32_t* off, int natm);
// Atomic populations: the sums of the diagonal of P over each atom.
void qm_dpop(double* p, const double* P, const int32_t* off, int natm);
// Adds the occupied populations and the atom-atom polarisabilities
// Pi(A, B) -= 2 x_A x_B / (e_a - e_i), x_A the atom-A part of c_a c_i.
void qm_qq(double* pop, double* Pi, const double* C, const double* e, const int32_t* off, int no, int natm);
// Per atom-pair block B of P: B (B'B), or B (B'B)^(1/2) when root != 0.
// Out may be P.
void qm_D3nn(double* Out, const double* P, const int32_t* off, int natm, int root);
// Adds the populations of norb orbitals stored atom block by atom block,
// (lmax[type[A]] + 1)^2 coefficients each.
void qm_d0Cno(double* pop, const double* C, const int32_t* type, const int32_t* lmax, int norb, int natm);
// Clears the atom-diagonal blocks of the packed P.
void qm_D0o(double* P, const int32_t* off, int natm);
// Orbital energies and coefficients with the function labels; nc closed and
// ns open orbitals mark the frontier ('o', 's', 'v').
void qm_ceprint(const double* C, const double* e, const int32_t* off, int ld, int norb, int nc, int ns, int natm);

}  // namespace qv
