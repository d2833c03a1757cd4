// Pair exchanges of a vvoo record in place, X_abij with X_baji: the owners
// of slices i and j swap the two Nv x Nv blocks (ab, ij) and (ab, ji).
#pragma once

namespace qv {

// mode 0: X_abij = (X_abij + X_baji) / 2; any other mode: X_abij = X_baji.
void rsd_Xbaji(const char* X, int No, int Nv, int mode);
// Same-spin block: X_abij = (X_abij - X_baij - X_abji + X_baji) / 4.
void usd_Xbaji(const char* X, int No, int Nv);

namespace sd {
// The walk over the pairs i >= j shared by both: `combine` gets the block
// (ab, ji) as P and (ab, ij) as Q and leaves the new (ab, ji) in v and the
// new (ab, ij) in w.
using PairCombine = void (*)(const double* P, const double* Q, double* v, double* w, int Nv, int mode);
void pair_exchange(const char* X, int No, int Nv, int mode, PairCombine combine);
}  // namespace sd

}  // namespace qv
