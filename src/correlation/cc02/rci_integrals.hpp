// Restricted integrals <pq|rs> = (pr|qs) over orbitals numbered core, active
// occupied, virtual, each read from the passed block of an equivalent index
// order (internal to the folder).
#pragma once

#include <cassert>

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv::cc02 {

// Integrals <pq|rs> over orbitals numbered core, active occupied, virtual,
// each read from the stored block of an equivalent index order.
class Integrals {
 public:
  Integrals(Index c, Index o, Index v) : first_{0, c, c + o}, count_{c, o, v} {
    for (auto& r : route_) r = Route{nullptr, 0};
  }
  void store(const char* classes, const double* block) {
    int k[4];
    for (int x = 0; x < 4; ++x) k[x] = classes[x] == 'c' ? 0 : classes[x] == 'o' ? 1 : 2;
    // The eight index orders that give the same <pq|rs>.
    static const int kOrders[8][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {0, 3, 2, 1}, {2, 3, 0, 1},
                                      {1, 0, 3, 2}, {3, 0, 1, 2}, {1, 2, 3, 0}, {3, 2, 1, 0}};
    for (int perm = 0; perm < 8; ++perm) {
      // The block read with order perm serves the pattern whose position
      // kOrders[perm][x] holds the block's class x.
      int pattern[4];
      for (int x = 0; x < 4; ++x) pattern[kOrders[perm][x]] = k[x];
      Route& r = route_[code(pattern)];
      if (!r.block) r = Route{block, perm};
    }
  }
  double operator()(Index p, Index q, Index r, Index s) const {
    const Index g[4] = {p, q, r, s};
    int k[4];
    Index l[4];
    for (int x = 0; x < 4; ++x) {
      k[x] = g[x] < first_[1] ? 0 : g[x] < first_[2] ? 1 : 2;
      l[x] = g[x] - first_[k[x]];
    }
    const Route& route = route_[code(k)];
    assert(route.block);
    static const int kOrders[8][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {0, 3, 2, 1}, {2, 3, 0, 1},
                                      {1, 0, 3, 2}, {3, 0, 1, 2}, {1, 2, 3, 0}, {3, 2, 1, 0}};
    const int* order = kOrders[route.perm];
    Index at = 0;
    for (int x = 3; x >= 0; --x) at = at * count_[k[order[x]]] + l[order[x]];
    return route.block[at];
  }

 private:
  struct Route {
    const double* block;
    int perm;
  };
  static int code(const int* k) { return k[0] + 3 * (k[1] + 3 * (k[2] + 3 * k[3])); }
  Index first_[3], count_[3];
  Route route_[81];
};

}  // namespace qv::cc02
