// One-centre density blocks Q of a solved dd1 state (dm_fdd1, then
// dm_ddd1), with their derivatives in which the angles follow the per-atom
// solve. Layouts in dm_dd1_vectors.hpp; gradients in the trace convention.
#pragma once
#include <cstdint>

namespace qv {

void dm_dtdd1(double* Q, const double* d, const double* ang, const double* tau, const double* axes, const double* xyz,
              const int32_t* codes, int n);
// dQ (k vectors, overwritten) along dd (k) and dtau (k, may be null).
void dm_dtxdd1(double* dQ, const double* dd, const double* dtau, const double* d, const double* Q, const double* P,
               const double* ang, const double* axes, const double* xyz, const double* W, const int32_t* codes, int n,
               int k);
// gd += and gtau (may be null) += the adjoint for the block gradient gQ.
void dm_dtydd1(double* gd, double* gtau, const double* gQ, const double* d, const double* Q, const double* P,
               const double* ang, const double* axes, const double* xyz, const double* W, const int32_t* codes, int n);
// Qx (3n block vectors, overwritten): the coordinate derivatives at fixed d.
void dm_dtdd1x(double* Qx, const double* d, const double* Q, const double* P, const double* ang, const double* axes,
               const double* xyz, const double* W, const int32_t* codes, int n);
// g (3n) += the coordinate gradient of the contraction of gQ with Q.
void dm_dtdd1g(double* g, const double* gQ, const double* d, const double* Q, const double* P, const double* ang,
               const double* axes, const double* xyz, const double* W, const int32_t* codes, int n);

}  // namespace qv
