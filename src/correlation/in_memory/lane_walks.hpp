// The in-memory CI's same-level walks four particle strings at a time (the
// ovov terms, and those of the hole changes alone), for the doubles of CISD
// (ci_drivers.cpp) and the general levels (general_level_blocks.cpp): each
// element adds its terms in the scalar walk's order, so the lanes keep its
// bits.
// Test: tests/correlation/in_memory/general_level_blocks_test.cpp (the lanes
// against the plain walk, bit for bit).
#pragma once

#include <cstdint>
#include <vector>

#include "correlation/in_memory/string_lists.hpp"
#include "numlib/numerics/vector_lanes.hpp"

namespace qv {

// The particle changes of strings A < A4 (nv / 4 * 4 where every string
// changes in per ways, else 0), entry (A / 4) 4 per + 4 k + l being change k
// of string A + l; value4 the signed element of each for every hole change
// (k out, l in) at (k No + l) A4 per + that entry (products by the signs
// are exact), empty past 2^22 entries (32 MB), where the terms gather the
// elements instead.
struct OvovLanes {
  std::vector<int32_t> at4, rank4;
  std::vector<double> sign4, value4;
  int64_t per = 0, nv = 0, A4 = 0;
  int No = 0, Nv = 0;
};

// parts: the particle strings' changes of one out and one in; e: the
// elements at ((k No + l) Nv + c) Nv + d (holes k, l; particles c out, d in).
OvovLanes ovov_lanes(const StringChanges& parts, const double* e, int No, int Nv);

// Y += the terms on X of the strings A < w.A4 of every string I of holes
// (its changes of one out and one in), the elements e as for ovov_lanes.
void ovov_lanes_add(double* Y, const double* X, const StringChanges& holes, const double* e, const OvovLanes& w);

// Y += v X over the hole changes (string I of holes to the rows of nv
// elements), value[hc] the signed element of change hc.
void holes_walk(double* Y, const double* X, const StringChanges& holes, const double* value, int64_t nv);

// s += sign p e x over the 4 per entries of one hole change: four strings'
// sums side by side, each adding its terms in the change order.
template <class I>
[[gnu::always_inline]] inline void lane_terms(v4& s, double sign, const double* ps, const double* row, const I* at,
                                              const double* x, const int32_t* to, int64_t per) {
  for (int64_t k = 0; k < 4 * per; k += 4) {
    v4 p;
    load(p, ps + k);
    const v4 ev = {row[at[k]], row[at[k + 1]], row[at[k + 2]], row[at[k + 3]]};
    const v4 xv = {x[to[k]], x[to[k + 1]], x[to[k + 2]], x[to[k + 3]]};
    s = s + sign * p * ev * xv;
  }
}

}  // namespace qv
