// The level-block listing: strings walked in rank order (colexicographic,
// rank(x) = sum_r C(x_r, r+1)) by an odometer whose first position turns
// fastest, so the element index of the block simply counts up.
// Test: tests/correlation/in_memory/level_listing_test.cpp.
#include "correlation/in_memory/level_listing.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace qv {

namespace {

// The next string of k ascending entries below n; false after the last.
bool next_string(int* s, int k, int n) {
  for (int r = 0; r < k; ++r) {
    const int limit = r + 1 < k ? s[r + 1] : n;
    if (s[r] + 1 < limit) {
      ++s[r];
      return true;
    }
    s[r] = r;
  }
  return false;
}

}  // namespace

void prToovv(const double* X, int No, int Nv, int k, double threshold) {
  if (k < 0 || k > No || k > Nv) return;
  std::vector<int> h(static_cast<size_t>(k) + 1), p(static_cast<size_t>(k) + 1);
  std::vector<char> hl(static_cast<size_t>(No) + 1), pl(static_cast<size_t>(Nv) + 1);
  for (int r = 0; r < k; ++r) h[r] = r;
  int64_t at = 0;
  do {
    for (int r = 0; r < k; ++r) p[r] = r;
    do {
      const double x = X[at++];
      if (std::fabs(x) > threshold) {
        for (int i = 0; i < No; ++i) hl[i] = '1';
        for (int a = 0; a < Nv; ++a) pl[a] = '0';
        for (int r = 0; r < k; ++r) {
          hl[h[r]] = '0';
          pl[p[r]] = '1';
        }
        hl[No] = pl[Nv] = '\0';
        std::printf(" |%s %s|  %9.6lf\n", hl.data(), pl.data(), x);
      }
    } while (next_string(p.data(), k, Nv));
  } while (next_string(h.data(), k, No));
}

}  // namespace qv
