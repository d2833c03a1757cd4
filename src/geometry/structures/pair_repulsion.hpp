// The exponential pair-repulsion model (theory FREP): atoms of different
// fragments repel with exp(-2 (r - (p(Z_A) + p(Z_B))/2)), hartree, r in bohr;
// p(Z) is the element table of 103 doubles (entry Z, entry 0 unused), the
// record "frep" of 824 bytes. The summed one-atom field
// f(x) = sum_A exp(-2 (|x - R_A| - p(Z_A)/2)) has level surfaces on which the
// ISOGRID task spreads its points. Packed Hessians are lower triangles row by
// row (for a 3-vector: xx, yx, yy, zx, zy, zz).
#pragma once
#include <cstdint>
#include <cstdio>

namespace qv {

constexpr int kFrepTable = 103;  // doubles of the element table

// Clears n doubles of table, reads the key "p" (atomic numbers 1 ..) of the
// group; -1 when no value read is above 0 in magnitude (table all zero),
// else fills every value not above 0 with the largest of its row of the
// periodic table (echoing each row on one line) and returns 0.
int frep_in(double* table, FILE* file, const char* group, int n);
// The table from the group of the file named by path (standard input when
// empty) into the record (824 bytes). Master.
void frep_inp(const char* path, const char* group, const char* record);
// Energy of the structure; level 1 also the gradient G (3N), level 2 also
// the packed Hessian H (3N(3N+1)/2). Z may be negative (no charge).
void frep(double* E, double* G, double* H, const double* xyz, const int32_t* Z, const int32_t* frag,
          const double* table, int N, int level);
// The one-atom field at x; level 1 also its gradient g (3), level 2 also
// its packed Hessian h (6).
void frep1(double* E, double* g, double* h, const double* x, const double* xyz, const int32_t* Z, const double* table,
           int N, int level);
// One pair term E = exp(-b (r - c)), r = |A - B|; level 1 adds g = dE/dA,
// level 2 adds the packed d2E/dA2 to h.
void frepp(double* E, double* g, double* h, const double* A, const double* B, int level, double b, double c);
// Moves x onto f(x) = f0: mode 0 (or dir null) along the outward gradient,
// mode > 0 along dir, mode < 0 within the plane perpendicular to dir.
// 1 when converged (|step| <= tol), 0 when maxit steps were taken (maxit < 1:
// x unchanged); print != 0 prints one summary line.
int frepv(double* x, const double* dir, const double* xyz, const int32_t* Z, const double* table, int N, int mode,
          int maxit, int print, double f0, double tol);
// At a point x of a level surface: T (3 x 3 by rows: the two principal
// directions, the outward unit normal) and the principal curvatures kappa
// (ascending, 1/bohr; a sphere of radius r gives -1/r).
void frepc(double* T, double* kappa, const double* x, const double* xyz, const int32_t* Z, const double* table, int N);

}  // namespace qv
