// Zeroth-order hybrid-orbital terms on two levels. Atom level: hybrid blocks
// C_i (n_i x n_i by columns over AtomOffsets, hybrid k of atom i global
// offsets[i] + k) and a packed matrix H over all basis functions. Group
// level: an OrbitalGroupMap (pos, group) per hybrid; per group b of a block
// list (offsets, occupied counts o_b, v_b = n_b - o_b): packed group
// matrices F_b, D_b, B_b; orbitals U_b (n_b x n_b by columns, occupied
// first); energies e_b; VoVector blocks u_b (v_b x o_b by columns, blocks
// concatenated). X(u_b): X(o_b + a, o) = u(a, o), X(o, o_b + a) = -u(a, o).
// Outputs accumulate where a line says "adds", else they are overwritten;
// the group products always accumulate.
#pragma once

#include <cstdint>

namespace qv {

// Group products (offsets: AtomOffsets; map: the OrbitalGroupMap).
// F_g += C_g' H C_g.
void qm_HBm_1p(double* const* F, const double* H, const double* const* C, const int32_t* offsets, const int32_t* map,
               int atoms);
// F_g += Cx_g' H C_g + C_g' H Cx_g.
void qm_HBxm_1p(double* const* F, const double* H, const double* const* Cx, const double* const* C,
                const int32_t* offsets, const int32_t* map, int atoms);
// G += dE/dC of E = sum_g tr(D_g F_g) at fixed D: G_i[:, k] += 2 sum_l D_g(k, l) (H c_l) on atom i.
void qm_HBgm_1p(const double* const* D, const double* H, double* const* G, const double* const* C,
                const int32_t* offsets, const int32_t* map, int atoms);
// P += sum_g C_g B_g C_g'.
void qm_DBm_1p(double* P, const double* const* B, const double* const* C, const int32_t* offsets, const int32_t* map,
               int atoms);
// P += sum_g (A4_g B_g A3_g' + A3_g B_g A4_g').
void qm_DBxm_1p(double* P, const double* const* B, const double* const* A3, const double* const* A4,
                const int32_t* offsets, const int32_t* map, int atoms);

// Group terms (offsets: the group offsets; occ: the occupied counts).
// U, e: eigenpairs of F (ascending); with occ D = U_o U_o' and E the sum of
// the occupied energies, else D untouched and E = 0 (E may be null).
void qm_E0m_1p(double* E, double* const* D, const double* const* F, double* const* U, double* const* e,
               const int32_t* offsets, const int32_t* occ, int n);
// Dx: the first-order density change under Fx (virtual-occupied mixing).
void qm_E0xm_1p(double* const* Dx, const double* const* Fx, const double* const* U, const double* const* e,
                const int32_t* offsets, const int32_t* occ, int n);
void qm_Dm_1p(double* const* D, const double* const* U, const int32_t* offsets, const int32_t* occ, int n);
// Dx = W U_o' + U_o W', W = U_v u.
void qm_Dxm_1p(double* const* Dx, const double* u, const double* const* U, const int32_t* offsets, const int32_t* occ,
               int n);
// Adds A_o B_o' + B_o A_o' (packed).
void qm_DCxm_1p(double* const* D, const double* const* A, const double* const* B, const int32_t* offsets,
                const int32_t* occ, int n);
// Adds 2 U_v' F U_o to g.
void qm_Gm_1p(double* g, const double* const* F, const double* const* U, const int32_t* offsets, const int32_t* occ,
              int n);
// Adds B_v' A_o - A_v' B_o to y.
void qm_Ym_1p(double* y, const double* const* A, const double* const* B, const int32_t* offsets, const int32_t* occ,
              int n);
// Adds 2 F U_o to the first o columns of Y.
void qm_FCm_1p(double* const* Y, const double* const* F, const double* const* U, const int32_t* offsets,
               const int32_t* occ, int n);
// mode 0: e from the diagonals of U_o'FU_o and U_v'FU_v; else the two blocks
// diagonalised (U_o, U_v turned; V, when given, receives the two rotations).
void qm_em_1p(double* const* U, double* const* e, const double* const* F, double* const* V, const int32_t* offsets,
              const int32_t* occ, int n, int mode);
// mode < 0: out = in / (e_v - e_o) (out may be in); else adds (e_v - e_o) in.
void qm_xem_1p(double* out, const double* in, const double* const* e, const int32_t* offsets, const int32_t* occ, int n,
               int mode);
// Adds 2 S3 M S2 (S2, S3 packed, M and Y full).
void qm_Yem_1p(double* const* Y, const double* const* S2, const double* const* S3, const double* const* M,
               const int32_t* offsets, int n);
// Q = U B U' (packed).
void qm_CDm_1p(double* const* Q, const double* const* B, const double* const* U, const int32_t* offsets, int n);
// Adds Ux B U' + U B Ux' (packed).
void qm_CDxm_1p(double* const* Q, const double* const* B, const double* const* Ux, const double* const* U,
                const int32_t* offsets, int n);
// Y = M U (sign >= 0) or M U' (sign < 0).
void qm_YBm_1p(double* const* Y, const double* const* M, const double* const* U, const int32_t* offsets, int n,
               int sign);
// Ux = U X(u).
void qm_Cxm_1p(double* const* Ux, const double* const* U, const double* u, const int32_t* offsets, const int32_t* occ,
               int n);
// Uxx = U (X(u) X(w) + X(w) X(u)) / 2.
void qm_Cxxm_1p(double* const* Uxx, const double* const* U, const double* u, const double* w, const int32_t* offsets,
                const int32_t* occ, int n);
// U = GS(U (I + X + X^2/2)), in place.
void qm_Ctm_1p(double* const* U, const double* u, const int32_t* offsets, const int32_t* occ, int n);
// U = U0 (I + X + X^2/2 + X^3/6).
void qm_Ct3m_1p(double* const* U, const double* const* U0, const double* u, const int32_t* offsets, const int32_t* occ,
                int n);
void qm_Cx3m_1p(double* const* Ux, const double* const* U0, const double* y, const double* t, const int32_t* offsets,
                const int32_t* occ, int n);
void qm_Cxx3m_1p(double* const* Uxx, const double* const* U0, const double* x, const double* y, const double* t,
                 const int32_t* offsets, const int32_t* occ, int n);
// g(a, o) = M(o + a, o) - M(o, o + a), M of P = U0' G at T = X(t) (overwritten).
void qm_Gt3m_1p(double* g, const double* const* G, const double* const* U0, const double* t, const int32_t* offsets,
                const int32_t* occ, int n);
// The same of M(T; U0' Gx) + dM(T; U0' G)[Y] (overwritten).
void qm_Gx3m_1p(double* g, const double* const* Gx, const double* const* G, const double* const* U0, const double* y,
                const double* t, const int32_t* offsets, const int32_t* occ, int n);

}  // namespace qv
