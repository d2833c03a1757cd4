// The dd1 fixed-point and response solvers: d = T(d) of the dd1 map by a
// fixed-point step extended along itself by one Jacobian product, and the
// linear response (1 - J) X = R or (1 - J^T) X = R at the fixed point for m
// right-hand sides (columns of L doubles). The context arrays go to the map
// unchanged (dm_tadd1.hpp). Both return 0 when converged, -1 when not.
#pragma once
#include <cstdint>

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

}  // namespace qv
