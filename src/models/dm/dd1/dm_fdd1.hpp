// One-centre density blocks of the dd1 state: the derived blocks C summed
// pair by pair from the pair density blocks (dm_dd01, dm_dd11) with the
// atoms' angles, with their forward, adjoint, second-order and coordinate
// forms, and the blocks Q = I + the block function of C at the target
// tau - 4 (tau for a one-orbital atom) with their forward and adjoint forms.
// Layouts in dm_dd1_vectors.hpp; gradients on blocks in the trace convention.
#pragma once
#include <cstdint>

namespace qv {

// C (overwritten).
void dm_fdd1(double* C, const double* d, const double* ang, const double* axes, const double* xyz, const int32_t* codes,
             int n);
// dC along (dd, dang) (dd may be null: the pair values held), overwritten.
void dm_fdx1(double* dC, const double* dd, const double* dang, const double* d, const double* ang, const double* axes,
             const double* xyz, const int32_t* codes, int n);
// gd (may be null) += and gang += the adjoint for the block gradient G.
void dm_fdy1(double* gd, double* gang, const double* G, const double* d, const double* ang, const double* axes,
             const double* xyz, const int32_t* codes, int n);
// The derivative of dm_fdy1 along (dd, dang) at fixed G, added.
void dm_fdyx1(double* od, double* oang, const double* G, const double* dd, const double* dang, const double* d,
              const double* ang, const double* axes, const double* xyz, const int32_t* codes, int n);
// Cx (3n block vectors): the coordinate derivatives of C (overwritten).
void dm_fdd1x(double* Cx, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n);
// gdx (3n pair vectors, may be null) += and gangx (3n angle vectors) += the
// coordinate derivatives of dm_fdy1 at fixed G.
void dm_fdy1x(double* gdx, double* gangx, const double* G, const double* d, const double* ang, const double* axes,
              const double* xyz, const int32_t* codes, int n);
// g (3n) += the coordinate gradient of the contraction of G with C.
void dm_fdd1g(double* g, const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n);
// H (packed 3n x 3n) += its second coordinate derivatives.
void dm_fdd1h(double* H, const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n);
// Q of C and the targets; an eigenvalue of C below -2^-16 stops the run.
void dm_ddd1(double* Q, const double* C, const double* tau, const int32_t* codes, int n);
// dQ (k vectors) += the change of Q along dC (k) and dtau (k, may be null).
void dm_dxdd1(double* dQ, const double* dC, const double* dtau, const double* Q, const double* C, const int32_t* codes,
              int n, int k);
// gC += and gtau (may be null) += the adjoint of dm_ddd1 for the block gradient gQ.
void dm_dydd1(double* gC, double* gtau, const double* gQ, const double* Q, const double* C, const int32_t* codes,
              int n);
// oC (k) += and otau (k, may be null) += the derivatives of dm_dydd1 along
// the k directions dC and dtau (may be null: the targets held).
void dm_dyxdd1(double* oC, double* otau, const double* dC, const double* dtau, const double* gQ, const double* Q,
               const double* C, const int32_t* codes, int n, int k);
// Angle pairs (cos, sin) of count angles.
void dm_csa(double* cs, const double* phi, int count);

}  // namespace qv
