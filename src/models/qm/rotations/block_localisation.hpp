// Localisation of N vectors (the rows of V, length L, row-major) by Jacobi
// sweeps of plane rotations that maximise M = sum over rows r and groups m
// of w_rm^2, w_rm the weight sum of V[r][e]^2 over the components of group
// m (group offsets, g + 1 entries from 0; null: every component a group).
#pragma once

#include <cstdint>

namespace qv {

// Sweeps in place (T, N x N or null, receives every rotation): returns the
// index of the first sweep that rotated nothing, or -maxsweeps when every
// sweep rotated; 0 at once for maxsweeps <= 0 or N <= 1. A pair turns when
// |sin theta| >= x.
int loc4(double* V, double* T, const int32_t* groups, int g, int N, int maxsweeps, double x);
// The pair coefficients of rows u (first) and v: rotating by theta changes
// the pair's measure by (B cos 4 theta + A sin 4 theta) / 4 + const.
void loc41(double* A, double* B, const double* u, const double* v, int L);
void loc4n(double* A, double* B, const double* u, const double* v, const int32_t* groups, int g);

}  // namespace qv
