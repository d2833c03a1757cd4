// The orbital-centre (Cn) functional of orbitals C (n x norb) with centres r
// (3 per orbital): each orbital cut by the window O(r_k, R_j) of its atoms,
// y_k = W_k o C_k, normalised c~_k = y_k / |y_k|, c^_k = C_k / |y_k|, and
//   E = w_e sum F~_kk + wf sum_{k>l} F~_kl^2 + ws sum_{k>l} S_kl^2
//       + wc sum |c^_k - c~_k|^2 + wr sum |z_k - r_k|^2 - wq sum q_kj^2,
// S = C~^T C~, F~ = C~^T F C~, q_kj the population of atom j in c~_k and
// z_k = sum_j q_kj R_j. Collective where it multiplies by F; data on the master.
#pragma once

#include <cstdint>

namespace qv {

// Value, coefficient gradient G and (unless null) centre gradient gr.
void qm_t_fCn(double* E, double* G, double* gr, const double* F, const double* C, const double* r, double a, double b,
              double we, double wf, double ws, double wc, double wr, double wq, const double* R,
              const int32_t* offsets, int natoms, int norb);
// The exact derivative of (G, gr) along (D, dr) (dr null: centres fixed;
// Hr null: no centre part).
void qm_t_fxCn(double* HC, double* Hr, const double* F, const double* C, const double* D, const double* r, double a,
               double b, double we, double wf, double ws, double wc, double wr, double wq, const double* dr,
               const double* R, const int32_t* offsets, int natoms, int norb);
// Orbitals and centres sorted by the energies of the cut orbitals (into e).
void qm_t_oCn(const double* F, double* C, double* e, double* r, const double* R, const int32_t* offsets, int natoms,
              int norb, double a, double b);
// The analysis of a set: coordinates with the centres, the sets, overlaps,
// energies against E0, the eigenvector form and the bond indices.
void qm_t_fCn_print(const double* F, const double* C, const double* r, const double* R, const int32_t* Z,
                    const int32_t* offsets, int natoms, int norb, double a, double b);
// Every coefficient index k n + mu but the largest of each orbital.
void qm_t_iCn(int32_t* list, const double* C, int n, int norb);
// Window kernels: W, the centre gradient through the window, its change
// along dr, and the derivative of that gradient along dr.
void qm_t_Oi(double* W, const double* r, const double* R, const int32_t* offsets, int natoms, int norb, double a,
             double b);
void qm_t_Ogi(const double* V, double* gr, const double* r, const double* R, const int32_t* offsets, int natoms,
              double a, double b, int norb);
void qm_t_Oxi(double* K, const double* r, const double* dr, const double* R, const int32_t* offsets, int natoms,
              double a, double b, int norb);
void qm_t_Ogxi(const double* V, double* gr, const double* r, const double* dr, const double* R,
               const int32_t* offsets, double a, double b, int natoms, int norb);
// Z_k += x sum_j (A_k|j . B_k|j) R_j; G_k|j += x (Y_k . R_j) C_k|j.
void qm_t_zCn(double* Z, const double* A, const double* B, const double* R, const int32_t* offsets, int natoms,
              int norb, double x);
void qm_t_yCn(const double* Y, double* G, const double* C, const double* R, const int32_t* offsets, int natoms,
              int norb, double x);
// The population term -x sum q^2 of one orbital / all, with its gradient
// and (fx) the gradient's derivative along d.
void qm_fC4n(double* E, double* G, const double* c, const int32_t* offsets, int natoms, double x);
void qm_t_fC4nN(double* E, double* G, const double* C, const int32_t* offsets, int natoms, int norb, double x);
void qm_fxC4n(double* G, double* H, const double* c, const double* d, const int32_t* offsets, int natoms, double x);
void qm_t_fxC4nN(double* G, double* H, const double* C, const double* D, const int32_t* offsets, int natoms, double x,
                 int norb);

}  // namespace qv
