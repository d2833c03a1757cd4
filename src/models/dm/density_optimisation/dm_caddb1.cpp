// Per-atom sums of the DDb1 pair contributions. The entry of an atom in the
// pair-sum vector starts at twice its DmBlockVector offset (1 value for a
// one-orbital atom, 10 for a four-orbital one), as for the dd1 map, so the
// atomic stage reads both alike. Tested by
// tests/models/dm/ddb1_pair_block_test.cpp against the dd1 pair sums at the
// squared amplitudes and the pair blocks themselves.
#include "models/dm/density_optimisation/dm_caddb1.hpp"

#include "models/dm/dd1/dm_cdd.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"

namespace qv {

namespace {

void add10(double* y, const double* x) {
  for (int k = 0; k < 10; ++k) y[k] += x[k];
}

}  // namespace

void dm_caDDb1(double* S, const double* pairs, const double* xyz, const int32_t* codes, int n) {
  int p = 0;
  for (int i = 1, oi = n > 0 && codes[0] ? 10 : 1; i < n; oi += codes[i] ? 10 : 1, ++i)
    for (int j = 0, oj = 0; j < i; oj += codes[j] ? 10 : 1, ++j) {
      const double* Ri = xyz + 3 * i;
      const double* Rj = xyz + 3 * j;
      double* Si = S + 2 * oi;
      double* Sj = S + 2 * oj;
      const double* h = pairs + p;
      const bool fi = codes[i] != 0, fj = codes[j] != 0;
      double V[10], Va[10], Vb[10];
      if (fi && fj) {
        dm_cddb11(V, Va, Vb, h, Rj, Ri);
        add10(Sj, V);
        add10(Si, V);
        add10(Sj + 10, Va);
        add10(Si + 10, Vb);
        p += 4;
        continue;
      }
      if (fj) {
        dm_cddb01(V, h, Ri, Rj);
        add10(Sj + 10, V);
        Si[0] += h[0] * h[0];
      } else if (fi) {
        dm_cddb01(V, h, Rj, Ri);
        add10(Si + 10, V);
        Sj[0] += h[0] * h[0];
      } else {
        Si[0] += h[0] * h[0];
        Sj[0] += h[0] * h[0];
      }
      ++p;
    }
}

}  // namespace qv
