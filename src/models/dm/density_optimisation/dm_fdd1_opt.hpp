// The dd1 fixed-point and response solvers: d = T(d) of the dd1 map by a
// fixed-point step extended along itself by one Jacobian product, and the
// linear response (1 - J) X = R or (1 - J^T) X = R at the fixed point for m
// right-hand sides (columns of L doubles). The context arrays go to the map
// unchanged (dm_tadd1.hpp). Both return 0 when converged, -1 when not.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// d (start in, solution out), ang and P updated with it; prints each
// iteration when print != 0.
int dm_fdd1_opt(double* d, double* ang, double* P, const double* bond, const double* target, const double* axes,
                double tol, const double* xyz, const double* atomw, const double* pairw, const double* consts,
                const int32_t* codes, int n, int maxit, int print);
// X (m columns) of R; mode >= 0 (1 - J), mode < 0 (1 - J^T). A column whose
// operator is singular along its residual takes no step; when no active
// column can move the solver returns -1.
int dm_fdd1_inv1(double* X, const double* R, const double* d, const double* P, const double* ang, const double* bond,
                 double tol, const double* axes, const double* xyz, const double* atomw, const double* pairw,
                 const double* consts, const int32_t* codes, int n, int m, int mode, int maxit, int print);

// Checks of the fixed point's coordinate response, print only (central
// differences of fixed points re-solved to 2^-36 from copies, the axes
// re-projected). dm_tadd1x_test2 first solves d, P and ang in place, then
// compares dd/dx = (I - J)^-1 dT/dx ("gx:" and "tx:" with the matrices,
// "%3d: max=" per coordinate, step 2^-16; bond values shifted by dbond when
// given). dm_tadd1h2_test: the first and second coordinate derivatives of
// w . d(x) assembled from the map's forms against differences (2^-12) with
// the bond values of dm_b1; d must be the fixed point.
void dm_tadd1x_test2(double* d, double* P, double* ang, const double* target, const double* bond, const double* dbond,
                     const double* axes, const double* xyz, const double* atomw, const double* pairw,
                     const double* consts, const int32_t* codes, int n);
void dm_tadd1h2_test(const double* w, const double* d, const double* ang, const double* P, const double* target,
                     const double* bond, const double* axes, const double* xyz, const double* atomw,
                     const double* pairw, const double* consts, const int32_t* codes, const int32_t* elems,
                     const DmData* params, int n);

}  // namespace qv
