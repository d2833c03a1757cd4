// Column assembly of blocks. The target entry of a block column is found
// through a scratch row over the columns, filled for the row and cleared
// after it.
// Tests: tests/models/qm/sparse/patterns_test.cpp.
#include "models/qm/sparse/column_assembly.hpp"

#include <cstring>
#include <vector>

#include "runtime/process.hpp"

namespace qv {

namespace {

int size_of(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }

}  // namespace

void mi_amcr(double** T, double** S, const int32_t* co, const int32_t* mrs, const int32_t* ro, const int32_t* cmap,
             const int32_t* tcols, const int32_t* trs, const int32_t* srows, const int32_t* srs, const int32_t*,
             int ncols, int n) {
  std::vector<int32_t> slot(ncols > 0 ? ncols : 1, -1);
  for (int i = 0; i < n; ++i) {
    const int R = size_of(ro, i);
    for (int e = trs[i]; e < trs[i + 1]; ++e) {
      const int c = tcols[e];
      if (c < 0 || c >= ncols) stopf("mi_amcr: block (%d,%d) beyond %d columns\n", i, c, ncols);
      slot[c] = e;
      std::memset(T[e], 0, sizeof(double) * static_cast<size_t>(R) * size_of(co, c));
    }
    for (int k = srs[i]; k < srs[i + 1]; ++k) {
      const int m = srows[k], w = mrs[m + 1] - mrs[m];
      for (int l = 0; l < w; ++l) {
        const int g = cmap[2 * (mrs[m] + l)], c = cmap[2 * (mrs[m] + l) + 1];
        const int e = c >= 0 && c < ncols ? slot[c] : -1;
        if (e < 0) stopf("mi_amcr: block (%d,%d) not in the target row\n", i, c);
        const int W = size_of(co, c);
        for (int r = 0; r < R; ++r) T[e][r * W + g] = S[k][r * w + l];
      }
    }
    for (int e = trs[i]; e < trs[i + 1]; ++e) slot[tcols[e]] = -1;
  }
}

}  // namespace qv
