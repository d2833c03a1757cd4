// The walk of uci_couple (a template: the element of each block is inlined).
// The sign is that of the spin-orbital determinant whose holes and particles
// are the alpha ones followed by the beta ones: the per-spin signs of the
// string changes, the alpha strings' lengths for every beta orbital out or
// in, and 1 for a mixed pair put into one string.
#pragma once
#include <cstdint>

#include "control/runtime/arena.hpp"

namespace qv {

template <class V>
void uci_couple(double* Y, const double* X, const UciDims& d, int ka, int kb, const UciMove& mv, bool gather, V value) {
  const int len[4] = {ka, ka, kb, kb};
  const int range[4] = {d.NoA, d.NvA, d.NoB, d.NvB};
  int other[4];
  for (int c = 0; c < 4; ++c) {
    other[c] = len[c] - mv.out[c] + mv.in[c];
    if (len[c] < 0 || len[c] > range[c] || other[c] < 0 || other[c] > range[c] || mv.out[c] > len[c]) return;
  }
  if (other[0] != other[1] || other[2] != other[3]) return;
  StringChanges ch[4];
  for (int c = 0; c < 4; ++c) ch[c] = so_changes(range[c], len[c], mv.out[c], mv.in[c]);
  const int64_t nw[4] = {so_binomial(range[0], len[0]), so_binomial(range[1], len[1]), so_binomial(range[2], len[2]),
                         so_binomial(range[3], len[3])};
  const int64_t no[4] = {so_binomial(range[0], other[0]), so_binomial(range[1], other[1]),
                         so_binomial(range[2], other[2]), so_binomial(range[3], other[3])};
  // Combined-order signs: beta orbitals stand behind the alpha ones.
  int extra = 0;
  for (int h = 0; h < 2; ++h) {  // 0 holes, 1 particles
    const int a = h, b = 2 + h;
    extra += mv.out[b] * len[a] + mv.in[b] * (len[a] - mv.out[a]);
    if (mv.in[a] == 1 && mv.in[b] == 1) extra += 1;
  }
  const double base = (extra & 1) ? -1.0 : 1.0;
  auto fill = [&](UciOrbital* o, const int32_t* x, int spin, int shift) {
    for (int k = 0; k < 2; ++k)
      if (x[k] >= 0) o[k] = {spin, x[k] + shift};
  };
  for (int64_t hB = 0; hB < nw[2]; ++hB)
    for (int64_t cHB = ch[2].first[hB]; cHB < ch[2].first[hB + 1]; ++cHB) {
      const StringChange& xHB = ch[2].change[cHB];
      for (int64_t hA = 0; hA < nw[0]; ++hA)
        for (int64_t cHA = ch[0].first[hA]; cHA < ch[0].first[hA + 1]; ++cHA) {
          const StringChange& xHA = ch[0].change[cHA];
          const int64_t wh = hB * nw[0] + hA, oh = xHB.rank * no[0] + xHA.rank;
          UciChange u{};
          for (int k = 0; k < 2; ++k) u.hole_out[k] = u.hole_in[k] = u.part_out[k] = u.part_in[k] = {-1, -1};
          // Combined order: the alpha members first.
          UciOrbital ho[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}, hi[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
          fill(ho, xHA.out, 0, 0);
          fill(ho + mv.out[0], xHB.out, 1, 0);
          fill(hi, xHA.in, 0, 0);
          fill(hi + mv.in[0], xHB.in, 1, 0);
          u.hole_out[0] = ho[0];
          u.hole_out[1] = ho[1];
          u.hole_in[0] = hi[0];
          u.hole_in[1] = hi[1];
          const double sh = base * xHA.sign * xHB.sign;
          for (int64_t pB = 0; pB < nw[3]; ++pB)
            for (int64_t cPB = ch[3].first[pB]; cPB < ch[3].first[pB + 1]; ++cPB) {
              const StringChange& xPB = ch[3].change[cPB];
              for (int64_t pA = 0; pA < nw[1]; ++pA) {
                const int64_t w = ((wh * nw[3] + pB) * nw[1]) + pA;
                for (int64_t cPA = ch[1].first[pA]; cPA < ch[1].first[pA + 1]; ++cPA) {
                  const StringChange& xPA = ch[1].change[cPA];
                  UciOrbital po[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
                             pi[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
                  fill(po, xPA.out, 0, d.NoA);
                  fill(po + mv.out[1], xPB.out, 1, d.NoB);
                  fill(pi, xPA.in, 0, d.NoA);
                  fill(pi + mv.in[1], xPB.in, 1, d.NoB);
                  u.part_out[0] = po[0];
                  u.part_out[1] = po[1];
                  u.part_in[0] = pi[0];
                  u.part_in[1] = pi[1];
                  const double v = sh * xPB.sign * xPA.sign * value(u);
                  const int64_t o = ((oh * no[3] + xPB.rank) * no[1]) + xPA.rank;
                  if (gather)
                    Y[w] += v * X[o];
                  else
                    Y[o] += v * X[w];
                }
              }
            }
        }
    }
  arena_free(ch[0].block);
}

}  // namespace qv
