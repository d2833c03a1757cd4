// The projected one-centre blocks of the DDb1 variables: the one-centre
// block function applied atom by atom to the blocks D(x), with the atom's
// charge q (a four-orbital atom's block minus I from dm_qwdd11 at q - 4, a
// one-orbital atom's minus 1 from dm_qwdd00 at q - 1), weight c_k = 2 w /
// wa_k (0 for w = 0, the wa values then not read). DmBlockVector layouts.
#pragma once
#include <cstdint>

namespace qv {

// B = the block function of T; returns 0 (no caller reads it).
double dm_qwDDb1(double* B, const double* T, const double* q, const double* wa, const int32_t* o, int n, double w);
// B = dm_qwDDb1 of dm_fDDb1(x).
double dm_tcDDb1(double* B, const double* x, const double* q, const double* R, const double* wa, const int32_t* o,
                 double w, int n);
// f = sum_k tr(D_k E_k).
void dm_fdDDb1(double* f, const double* D, const double* E, const int32_t* o, int n);

}  // namespace qv
