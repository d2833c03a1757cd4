// Line models of the DDb1 functional along x_pairs + t h_pairs, angles th
// (the first n1 values of x) and the block part y held: the exact quartic
// (c5 = F and its first four t-derivatives at t = 0; without the angle and
// block-variable terms, constant along the line) and a Gauss-Newton
// quadratic (c3) of the squared distance between each pair's block
// contributions and those its pair transform would give it. Context arrays
// of dm_tddb1.hpp; par the pair-update parameters (p0, p1, p2 > 0).
#pragma once
#include <cstdint>

namespace qv {

void dm_ff4DDb1(double* c5, const double* xp, const double* hp, const double* x, const double* y, const double* bd,
                const double* R, const double* wa, const double* wb, const int32_t* o, int n, int flags);
// c5 += the t-derivatives of sum_k wa_k tr(D_k(t)^2) from the line blocks E
// (per atom the block, its first and second t-derivative).
void dm_ff4DD(double* c5, const double* E, const double* wa, const int32_t* o, int n);
void dm_ffo2DDb1(double* c3, const double* xp, const double* hp, const double* x, const double* y, const double* bd,
                 const double* R, const double* wa, const double* wb, const double* par, const int32_t* o, int n);
void dm_ffo2tDDb1(double* c3, const double* E, const double* xp, const double* hp, const double* th, const double* bd,
                  const double* R, const double* wa, const double* wb, const double* par, const int32_t* o, int n);
// Prints the quartic beside central differences of its coefficients (step
// 2^-16 along h) and the model's stationary points.
void dm_ff4DDb1_test(const double* x, const double* h, const double* bd, const double* R, const double* wa,
                     const double* wb, const int32_t* o, int n, int flags);

}  // namespace qv
