// Listings of the dd1 state for inspection (print levels above 0): the
// angles and pair variables, and the one-centre blocks. Atoms and pairs
// are printed 1-based, pairs (i, j), j < i, as j + 1, i + 1.
#pragma once
#include <cstdint>

namespace qv {

// The angles (when cs is given and atom 0 has four orbitals), then every
// pair whose |d0| or |d1 + d3| (a pair of two four-orbital atoms) reaches
// thr; returns the last pair value read.
double dm_ptx(const double* d, const double* cs, const int32_t* codes, int n, double thr);
// Per atom the trace of its block and the block (a one-orbital atom: its value).
void dm_p_d(const double* D, const int32_t* codes, int n);

// Per atom the statistics of its squared pair blocks (dm_odd1): for a
// one-orbital atom b, b^2, c, b^2 - c and its square; for a four-orbital atom
// per block pair (B, C) of the three the traces of B, B B, C, M = B B - C,
// M M and the eigenvalues of M.
void dm_p_bb(const double* d, const double* cs, const double* axes, const double* xyz, const int32_t* codes, int n);

// The compact bond data b (one value per pair, two for a pair of two
// four-orbital atoms); x is not read.
void dm_b1_p0(const double* x, const double* b, const int32_t* codes, int n);
// A DDb1 pair vector t (form 0: per-atom angles first; otherwise per-pair
// angles) with the positions X: per pair whose squared amplitude or pi
// norm S = |w|^2 + (w.e)^2 reaches thr, the amplitude squared, S, and the
// pi vector (with the pair's angles in the per-pair form).
void dm_b1_pt(const double* t, const double* X, const int32_t* codes, int n, int form, double thr);

}  // namespace qv
