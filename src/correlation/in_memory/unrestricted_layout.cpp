// Counts, offsets and integral access of the unrestricted CI.
// Test: tests/correlation/in_memory/unrestricted_blocks_test.cpp.
#include "correlation/in_memory/unrestricted_layout.hpp"

#include "correlation/in_memory/dense_helpers.hpp"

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

double uci_g(const UciIntegrals& v, UciOrbital p, UciOrbital q, UciOrbital r, UciOrbital s) {
  if (p.spin != q.spin || r.spin != s.spin) return 0.0;
  const int64_t pq = im_sym(p.index, q.index), rs = im_sym(r.index, s.index);
  if (p.spin == 0 && r.spin == 0) return v.AA[im_sym(pq, rs)];
  if (p.spin == 1 && r.spin == 1) return v.BB[im_sym(pq, rs)];
  if (p.spin == 0) return v.AB[rs * v.t + pq];
  return v.AB[pq * v.t + rs];
}

double uci_anti(const UciIntegrals& v, UciOrbital p, UciOrbital q, UciOrbital r, UciOrbital s) {
  return uci_g(v, p, r, q, s) - uci_g(v, p, s, q, r);
}

double uci_f(const UciIntegrals& v, UciOrbital p, UciOrbital q) {
  if (p.spin != q.spin) return 0.0;
  return (p.spin == 0 ? v.fA : v.fB)[im_sym(p.index, q.index)];
}

}  // namespace qv
