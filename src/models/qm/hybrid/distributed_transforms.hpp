// The per-atom hybrid transforms optimised on the process group: the
// coupling functional f(C) = -sum over stored neighbour pairs of sum b^4,
// B = C_k' H_ki C_i, minimised by a Newton line search along the angles of
// every owned atom's Jacobi rotation. H is a sparse atom-pair matrix (one
// pointer per stored entry, column atoms cols, row offsets rows; entry
// (i, k) the n_i x n_k block row by row = H_ki by columns); the row of an
// owned atom lists every neighbour; entries k = i are ignored. C: the
// n_i x n_i blocks by columns, complete on every process. Process 0 takes
// every decision and prints; all processes call collectively.
#pragma once

#include <cstdint>

namespace qv {

// Optimises C in place (threshold: on the largest Jacobi angle). Returns 0
// when the angles fell to the threshold, -1 when the iterations ran out
// (C then holds the last accepted blocks).
int qm_cHaa(double* const* C, const double* const* H, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
            const int32_t* owner, double threshold, int N, int iterations);
// Start blocks of the owned atoms (loc4 on their stacked neighbour blocks);
// other blocks cleared.
void qm_c0Haa(double* const* C, const double* const* H, const int32_t* offsets, const int32_t* cols,
              const int32_t* rows, const int32_t* owner, double threshold, int N, int sweeps);
// U_i: the Jacobi rotation of each owned atom against C (others cleared);
// *f = this process's share of f(C). Returns the sum of the loc4 results.
int qm_c1Haa(double* f, double* const* U, const double* const* C, const double* const* H, const int32_t* offsets,
             const int32_t* cols, double threshold, const int32_t* rows, const int32_t* owner, int N, int sweeps);
// *f = this process's share of the bound fm (sum of sigma^4 over pairs).
void qm_fmHaa(double* f, const double* const* H, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
              const int32_t* owner, int N);
// This process's share of f, G = df/dC and (Gd, dC given) the change of G
// along dC; G and Gd cleared first.
void qm_fHaa(double* f, double* const* G, double* const* Gd, const double* const* C, const double* const* dC,
             const double* const* H, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
             const int32_t* owner, int N);
// *f -= sum x^4; x <- -4 x^3; y <- -12 x^2 y (y may be null); returns *f.
double qm_f4n(double* f, double* x, double* y, int n);
// At C0 R(t): f (on process 0), the angle gradient g and, with d, its
// change h along d (on every process). Collective.
void qm_ftHaa(double* f, double* g, double* h, const double* t, const double* d, const double* const* C0,
              const double* const* H, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
              const int32_t* owner, int N);
// Central-difference check of qm_ftHaa at t, printed.
void qm_ftHaa_test(const double* t, const double* const* C0, const double* const* H, const int32_t* offsets,
                   const int32_t* cols, const int32_t* rows, const int32_t* owner, int N);

}  // namespace qv
