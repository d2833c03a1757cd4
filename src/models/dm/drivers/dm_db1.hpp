// The density of a DDb1 state: the packed symmetric matrix over all orbitals
// (per atom s, then p in the order z, x, y, or one orbital) with the pair
// factor blocks (dm_db11.hpp) between the atoms and, when blocks != 0, the
// one-centre blocks B on the diagonal (else zeros there); and the pair
// values, one per pair j < i in row order. t: the pair vector, per-atom
// angle layout (form 0) or per-pair-angle layout (form != 0).
#pragma once
#include <cstdint>

namespace qv {

void dm_Db1(double* D, const double* t, const double* B, const double* X, const int32_t* o, int n, int form,
            int blocks);
// b = amplitude^2, plus S(w) = |w|^2 + (w.e)^2 for two four-orbital atoms.
void dm_ob1(double* b, const double* t, const double* X, const int32_t* o, int n, int form);
// Prints the density of t (its block part after the pair vector), D D (less
// 2 D when flags != 0) and the one-centre blocks of the functional (block
// part weights w) for comparison.
void dm_Db1_test(const double* w, const double* t, const double* X, const int32_t* o, int norb, int n, int form,
                 int flags);

}  // namespace qv
