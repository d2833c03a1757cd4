// The zeroth-order group terms on the orbital groups a process owns
// (own[b] == Iproc); conventions as for the single-process group terms:
// packed group matrices, orbitals U_b by columns (occupied first), energies
// e_b, VoVector blocks u_b (v_b x o_b), D_b(a, o) = e_b[o_b + a] - e_b[o].
// Other groups are left untouched by qm_n1_E0m, qm_n1_E0xm, qm_n1_Dm and
// qm_n1_Dxm (the caller clears before a sum) and zeroed by the rest.
// Energies through a pointer are set to this process's partial sum. A zero
// difference D_b skips its pair; the kernels that divide return the number
// skipped (the caller sums and reports it).
#pragma once

#include <cstdint>

namespace qv {

// U_b, e_b: the eigenpairs of F_b; with occ D_b = U_o U_o' and the occupied
// energies summed into E (E and occ may be null).
void qm_n1_E0m(double* E, double* const* D, const double* const* F, double* const* U, double* const* e,
               const int32_t* offsets, const int32_t* occ, const int32_t* own, int n);
// Dx_b = -(U_v Z U_o' + U_o Z' U_v'), Z = (U_v' Fx_b U_o) / D_b.
int64_t qm_n1_E0xm(double* const* Dx, const double* const* Fx, const double* const* U, const double* const* e,
                   const int32_t* offsets, const int32_t* occ, const int32_t* own, int n);
void qm_n1_Dm(double* const* D, const double* const* U, const int32_t* offsets, const int32_t* occ, const int32_t* own,
              int n);
// g_b = 2 U_v' F_b U_o (written).
void qm_n1_Gm(double* g, const double* const* F, const double* const* U, const int32_t* offsets, const int32_t* occ,
              const int32_t* own, int n);
// y_b += B_v' A_o - A_v' B_o.
void qm_n1_Ym(double* y, const double* const* A, const double* const* B, const int32_t* offsets, const int32_t* occ,
              const int32_t* own, int n);
// Dx_b = W U_o' + U_o W', W = U_v u_b.
void qm_n1_Dxm(double* const* Dx, const double* u, const double* const* U, const int32_t* offsets, const int32_t* occ,
               const int32_t* own, int n);
// Every group (no owner test): mode < 0 out = in / (2 D) (out may be in),
// else out += 2 D in.
int64_t qm_n1_xem(double* out, const double* in, const double* const* e, const int32_t* offsets, const int32_t* occ,
                  int n, int mode);
// U_b = GS(U_b (I + X + X X / 2)), X = X(u_b).
void qm_n1_Cxm(double* const* U, const double* u, const int32_t* offsets, const int32_t* occ, const int32_t* own,
               int n);
// With F: e_b from U_o' F U_o and U_v' F U_v (mode 0: their diagonals; else
// both diagonalised, U turned), the occupied ones summed into E; with F
// null e_b = -1 (occupied) and +1 (virtual).
void qm_n1_em(double* E, const double* const* F, double* const* U, double* const* e, const int32_t* offsets,
              const int32_t* occ, const int32_t* own, int n, int mode);
// Q_b = U_b B_b U_b' (packed; Q may be B).
void qm_n1_Dem(double* const* Q, const double* const* B, const double* const* U, const int32_t* offsets,
               const int32_t* own, int n);
// Q given: T = R' Q, Y = A T' + 2 P R (T B T'); Q null: Y = A + 2 P R B
// (A null: Y += 2 P R B). B and P packed; A, Q, R, Y full.
void qm_n1_Yem(double* const* Y, const double* const* A, const double* const* B, const double* const* P,
               const double* const* Q, const double* const* R, const int32_t* offsets, const int32_t* own, int n);

}  // namespace qv
