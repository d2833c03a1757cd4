// Counts, offsets and integral access of the unrestricted CI.
// Test: tests/correlation/in_memory/unrestricted_blocks_test.cpp.
#include "correlation/in_memory/unrestricted_layout.hpp"

namespace qv {

int64_t uci_sub_size(const UciDims& d, int ka, int kb) {
  if (ka < 0 || kb < 0) return 0;
  return so_binomial(d.NoA, ka) * so_binomial(d.NvA, ka) * so_binomial(d.NoB, kb) * so_binomial(d.NvB, kb);
}

int64_t uci_level_size(const UciDims& d, int k) {
  int64_t s = 0;
  for (int kb = 0; kb <= k; ++kb) s += uci_sub_size(d, k - kb, kb);
  return s;
}

int64_t uci_sub_offset(const UciDims& d, int ka, int kb) {
  int64_t s = 0;
  for (int j = 0; j < kb; ++j) s += uci_sub_size(d, ka + kb - j, j);
  return s;
}

}  // namespace qv
