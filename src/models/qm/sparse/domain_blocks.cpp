// Atom blocks and domain blocks. The domain entry of a pair is found with a
// scratch row (one slot per domain) filled for the atom's domain row. The
// mirror pass walks the stored entries (r, i) themselves: each places its
// mirror (i, r) where the symmetric storage wants it; on the way out the
// pairs of one domain are taken once, by the direct pass.
// Tests: tests/models/qm/sparse/redistribution_test.cpp.
#include "models/qm/sparse/domain_blocks.hpp"

#include <cstring>
#include <vector>

#include "models/qm/sparse/sparse_layout.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

int size_of(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }

}  // namespace

void mi_movmmc(double** D, double** A, const int32_t* aco, const int32_t* aro, const int32_t* acoff,
               const int32_t* aroff, const int32_t* dco, const int32_t* dro, const int32_t* domain,
               const int32_t* acols, const int32_t* ars, const int32_t* dcols, const int32_t* drs, int na, int nd,
               int word, int dir) {
  const bool take = dir > 0;
  if (!take) std::memset(D[0], 0, sizeof(double) * static_cast<size_t>(mi_ann(nullptr, dco, dro, dcols, drs, nd, 0)));
  std::vector<int32_t> slot(nd > 0 ? nd : 1, -1);
  auto fill_row = [&](int g, int v) {
    for (int e = drs[g]; e < drs[g + 1]; ++e) slot[dcols[e]] = v < 0 ? -1 : e;
  };
  const bool general = (word & 1) != 0, pair = word == 8;
  // Direct pass.
  for (int i = 0; i < na; ++i) {
    const int g = domain[i];
    fill_row(g, 0);
    for (int j = ars[i]; j < ars[i + 1]; ++j) {
      const int a = acols[j], h = domain[a];
      if (!(h <= g || general || pair)) continue;
      const int e = slot[h];
      if (e < 0) stopf("ir,jr=%d,%d ic,jc=%d,%d\n", a, i, h, g);
      const int R = size_of(aro, i), C = size_of(aco, a), W = size_of(dco, h);
      double* d = D[e] + int64_t{aroff[i]} * W + acoff[a];
      for (int p = 0; p < R; ++p)
        for (int q = 0; q < C; ++q) {
          if (take)
            A[j][p * C + q] = d[p * W + q];
          else
            d[p * W + q] = A[j][p * C + q];
        }
    }
    fill_row(g, -1);
  }
  if (general) return;
  // Mirror pass: stored (r, i), r != i, gives (i, r).
  for (int r = 0; r < na; ++r)
    for (int j = ars[r]; j < ars[r + 1]; ++j) {
      const int i = acols[j];
      if (i == r) continue;
      const int g = domain[i], h = domain[r];
      if (!pair && h > g) continue;
      if (take && !pair && h == g) continue;
      int e = -1;
      for (int f = drs[g]; f < drs[g + 1]; ++f)
        if (dcols[f] == h) e = f;
      if (e < 0) stopf("jr,ir=%d,%d jc,ic=%d,%d\n", r, i, h, g);
      const int Ri = size_of(aro, i), Cr = size_of(aco, r), W = size_of(dco, h);
      double* d = D[e] + int64_t{aroff[i]} * W + acoff[r];
      if (pair) {  // second block of (r, i): rows(i) x cols(r)
        double* b = A[j] + int64_t{size_of(aro, r)} * size_of(aco, i);
        for (int p = 0; p < Ri; ++p)
          for (int q = 0; q < Cr; ++q) {
            if (take)
              b[p * Cr + q] = d[p * W + q];
            else
              d[p * W + q] = b[p * Cr + q];
          }
        continue;
      }
      const double sign = word == 2 ? -1.0 : 1.0;
      const int Ci = size_of(aco, i);  // stored (r, i) is rows(r) x cols(i)
      for (int p = 0; p < Ri; ++p)
        for (int q = 0; q < Cr; ++q) {
          if (take)
            A[j][q * Ci + p] = sign * d[p * W + q];
          else
            d[p * W + q] = sign * A[j][q * Ci + p];
        }
    }
}

}  // namespace qv
