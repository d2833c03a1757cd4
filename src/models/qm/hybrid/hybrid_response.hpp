// First-order response terms of the hybrid-orbital SCF (hybrid_scf.hpp):
// the gradient form G(T, S) of perturbation matrices (T total, S spin:
// set matrices T + S and T - S with two sets, T alone with one), in the
// scaling of the SCF gradient; the first-order basis densities of response
// vectors; the derivative of the gradient form along response vectors, for
// given matrices and for the two-electron Fock changes of the densities of
// other vectors; the second derivatives of the gradient form and the
// gradient form of the second-order density change. Vectors: the angles of all atoms, then the VoVector of each
// set; several vectors or packed matrices lie one after another. The
// trailing arguments are those of the SCF; groups2 < 0: one set (U2, map2,
// goff2, occ2 and S not read).
#pragma once

#include <cstdint>

namespace qv {

// out_j += G(T_j, S_j), j < count; project: the same-group angle components
// of out_j zeroed afterwards (earlier contents there too).
void qm_FxBC_1p(double* out, const double* T, const double* S, const double* const* U1, const double* const* U2,
                const double* const* C, const int32_t* offsets, const int32_t* map1, const int32_t* map2,
                const int32_t* goff1, const int32_t* goff2, const int32_t* occ1, const int32_t* occ2, int atoms,
                int groups1, int groups2, int count, int project);

// (P_j, Q_j) = the total and spin first-order density of x_j (Q_j zero
// with one set).
void qm_DxBC_1p(double* P, double* Q, const double* x, const double* const* U1, const double* const* U2,
                const double* const* C, const int32_t* offsets, const int32_t* map1, const int32_t* map2,
                const int32_t* goff1, const int32_t* goff2, const int32_t* occ1, const int32_t* occ2, int atoms,
                int groups1, int groups2, int count);

// out_(i width + j) += the derivative of G(T_i, S_i) along p_j.
void qm_FxxBC_1p(double* out, const double* p, const double* T, const double* S, const double* const* U1,
                 const double* const* U2, const double* const* C, const int32_t* offsets, const int32_t* map1,
                 const int32_t* map2, const int32_t* goff1, const int32_t* goff2, const int32_t* occ1,
                 const int32_t* occ2, int atoms, int groups1, int groups2, int width, int height);

// out_(i count + j) += the derivative along p_j of G of the two-electron
// Fock change of the first-order density of z_i, i < n (J, r^-6 J and the
// exchange the option asks for, as in the SCF).
void qm_RxxzBC_1p(double* out, const double* p, const double* z, const double* R, const double* G6,
                  const double* const* U1, double x, const double* const* U2, const double* const* C,
                  const int32_t* offsets, const int32_t* map1, const int32_t* map2, const int32_t* goff1,
                  const int32_t* goff2, const int32_t* occ1, const int32_t* occ2, int xopt, int option, int atoms,
                  int groups1, int groups2, int count, int n);

// out_j += the second derivative of G(T, S) along q and p_j.
void qm_FxxxBC_1p(double* out, const double* p, const double* q, const double* T, const double* S,
                  const double* const* U1, const double* const* U2, const double* const* C, const int32_t* offsets,
                  const int32_t* map1, const int32_t* map2, const int32_t* goff1, const int32_t* goff2,
                  const int32_t* occ1, const int32_t* occ2, int atoms, int groups1, int groups2, int count);

// out_j += G of the two-electron Fock change of the second-order density
// along p_j and q.
void qm_RxzxBC_1p(double* out, const double* p, const double* q, const double* R, const double* G6,
                  const double* const* U1, double x, const double* const* U2, const double* const* C,
                  const int32_t* offsets, const int32_t* map1, const int32_t* map2, const int32_t* goff1,
                  const int32_t* goff2, const int32_t* occ1, const int32_t* occ2, int xopt, int option, int atoms,
                  int groups1, int groups2, int count);

}  // namespace qv
