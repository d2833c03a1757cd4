// The direct solver of the dd1 response equations, for checks on small
// molecules: (I - J) X = Q with the whole Jacobian J = dT/dd built column by
// column (mode >= 0) or its transpose (mode < 0), solved through the
// eigen-decomposition of (J - I)^T (J - I). P and ang must be the atomic
// blocks solved at d; the context arrays as in dm_tadd1.hpp.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// X (k pair vectors) of the k right-hand sides Q; print != 0 prints the
// smallest and largest eigenvalue of (J - I)^T (J - I).
void dm_fdd1_inv2(double* X, const double* Q, const double* d, const double* P, const double* ang, const double* bond,
                  const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
                  const int32_t* codes, int n, int k, int mode, int print);

// Checks of the map's forms, print only; central differences of step h
// (2^-16 unless said), an angle pair turned by c ds - s dc, the axes
// re-projected after every move of a coordinate, the atomic stage re-solved
// from copies of P and ang where the form lets it follow.
//   dm_atxdd1_test  the forward chain of dm_taxdd1 along each unit vector of
//                   d (dphi, dP and Jv) against dm_atdd1 + dm_tbdd1
//   dm_atdd1x_test  dm_atdd1x against dm_atdd1 + dm_fdd1 over the coordinates
//   dm_atdd1g_test  dm_atdd1g against f = yP . P + yphi . phi ("g(%2d) = ...")
//   dm_atdd1h_test  dm_atdd1h against second differences (2^-10) of f
//   dm_tadd1g_test  dm_tadd1g with each unit weight against the row of dm_tadd1x
//   dm_tayxdd1_test dm_tayxdd1 along each unit vector of d against dm_taydd1
//                   at the re-solved stage
//   dm_txbdd1_test  dm_txbdd1 along (v, dP, dphi) against dm_tbdd1
//   dm_tadd1x_test  mode 0: dm_tbdd1x against dm_tbdd1; otherwise dm_tadd1x
//                   against dm_atdd1 + dm_tbdd1, the bond values shifted by
//                   dbond when given
//   dm_tadd1h_test  the total first and second coordinate derivatives (2^-12)
//                   of y . T at fixed d; mode != 0 with the bond values of
//                   dm_b1 and their chain
//   dm_taydd1x_test dm_taydd1x against dm_taydd1 after dm_tadd1 (2^-10);
//                   mode != 0 with the bond values of dm_b1 and dm_b1x
//   dm_tadd1px_test dm_tadd1px against dm_tadd1p after dm_tadd1; mode as above
void dm_tadd1x_test(const double* d, const double* ang, const double* P, const double* bond, const double* dbond,
                    const double* target, const double* axes, const double* xyz, const double* atomw,
                    const double* pairw, const double* consts, const int32_t* codes, int n, int mode);
void dm_tadd1h_test(const double* y, const double* d, const double* ang, const double* P, const double* target,
                    const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, const int32_t* elems, const DmData* params, int n,
                    int mode);
void dm_taydd1x_test(const double* y, const double* d, const double* P, const double* ang, const double* target,
                     const double* bond, const double* axes, const double* xyz, const double* atomw,
                     const double* pairw, const double* consts, const int32_t* codes, const int32_t* elems,
                     const DmData* params, int n, int mode);
void dm_tadd1px_test(const double* y, const double* d, const double* P, const double* ang, const double* target,
                     const double* bond, const double* axes, const double* xyz, const double* atomw,
                     const double* pairw, const double* consts, const int32_t* codes, const int32_t* elems,
                     const DmData* params, int n, int mode);
void dm_atxdd1_test(const double* ang, const double* P, const double* d, const double* bond, const double* target,
                    const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, int n);
void dm_atdd1x_test(const double* ang, const double* P, const double* d, const double* target, const double* axes,
                    const double* xyz, const double* atomw, const int32_t* codes, int n);
void dm_atdd1g_test(const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
                    const double* target, const double* axes, const double* xyz, const double* atomw,
                    const int32_t* codes, int n);
void dm_atdd1h_test(const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
                    const double* target, const double* axes, const double* xyz, const double* atomw,
                    const int32_t* codes, int n);
void dm_tadd1g_test(const double* d, const double* ang, const double* P, const double* target, const double* bond,
                    const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, int n);
void dm_tayxdd1_test(const double* y, const double* d, const double* P, const double* ang, const double* target,
                     const double* bond, const double* axes, const double* xyz, const double* atomw,
                     const double* pairw, const double* consts, const int32_t* codes, int n);
void dm_txbdd1_test(const double* d, const double* v, const double* dP, const double* dphi, const double* P,
                    const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
                    const double* pairw, const double* consts, const int32_t* codes, int n);

}  // namespace qv
