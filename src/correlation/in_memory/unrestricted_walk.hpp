// The walk of uci_couple (a template: the element of each block is inlined).
// The sign is that of the spin-orbital determinant whose holes and particles
// are the alpha ones followed by the beta ones: the per-spin signs of the
// string changes, the alpha strings' lengths for every beta orbital out or
// in, and 1 for a mixed pair put into one string.
#pragma once
#include <cstdint>

#include "runtime/arena.hpp"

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
  for (int c = 0; c < 4; ++c) ch[c] = so_changes_kept(range[c], len[c], mv.out[c], mv.in[c]);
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
  // The changed orbitals of every change of every class, as orbitals of
  // their spin, once per call rather than per coupled pair.
  const int shift[4] = {0, d.NoA, 0, d.NoB};
  int64_t total = 0;
  for (int c = 0; c < 4; ++c) total += ch[c].first[ch[c].strings];
  UciOrbital* orb =
      static_cast<UciOrbital*>(memm(nullptr, static_cast<uint64_t>(4 * total + 4) * sizeof(UciOrbital), 1));
  UciOrbital* po[4];
  {
    int64_t at = 0;
    for (int c = 0; c < 4; ++c) {
      po[c] = orb + at;
      const int64_t m = ch[c].first[ch[c].strings];
      for (int64_t k = 0; k < m; ++k) {
        const StringChange& x = ch[c].change[k];
        for (int r = 0; r < 2; ++r) {
          po[c][4 * k + r] = {c >= 2 ? 1 : 0, x.out[r] + shift[c]};
          po[c][4 * k + 2 + r] = {c >= 2 ? 1 : 0, x.in[r] + shift[c]};
        }
      }
      at += 4 * m;
    }
  }
  const int oa_h = mv.out[0], ia_h = mv.in[0], oa_p = mv.out[1], ia_p = mv.in[1];
  const int ob_h = mv.out[2], ib_h = mv.in[2], ob_p = mv.out[3], ib_p = mv.in[3];
  UciChange u{};
  for (int k = 0; k < 2; ++k) u.hole_out[k] = u.hole_in[k] = u.part_out[k] = u.part_in[k] = {-1, -1};
  for (int64_t hB = 0; hB < nw[2]; ++hB)
    for (int64_t cHB = ch[2].first[hB]; cHB < ch[2].first[hB + 1]; ++cHB) {
      const StringChange& xHB = ch[2].change[cHB];
      const UciOrbital* oHB = po[2] + 4 * cHB;
      for (int r = 0; r < ob_h; ++r) u.hole_out[oa_h + r] = oHB[r];
      for (int r = 0; r < ib_h; ++r) u.hole_in[ia_h + r] = oHB[2 + r];
      for (int64_t hA = 0; hA < nw[0]; ++hA)
        for (int64_t cHA = ch[0].first[hA]; cHA < ch[0].first[hA + 1]; ++cHA) {
          const StringChange& xHA = ch[0].change[cHA];
          const UciOrbital* oHA = po[0] + 4 * cHA;
          for (int r = 0; r < oa_h; ++r) u.hole_out[r] = oHA[r];
          for (int r = 0; r < ia_h; ++r) u.hole_in[r] = oHA[2 + r];
          const int64_t wh = hB * nw[0] + hA, oh = xHB.rank * no[0] + xHA.rank;
          const double sh = base * xHA.sign * xHB.sign;
          for (int64_t pB = 0; pB < nw[3]; ++pB)
            for (int64_t cPB = ch[3].first[pB]; cPB < ch[3].first[pB + 1]; ++cPB) {
              const StringChange& xPB = ch[3].change[cPB];
              const UciOrbital* oPB = po[3] + 4 * cPB;
              for (int r = 0; r < ob_p; ++r) u.part_out[oa_p + r] = oPB[r];
              for (int r = 0; r < ib_p; ++r) u.part_in[ia_p + r] = oPB[2 + r];
              const double sp = sh * xPB.sign;
              const int64_t wp = (wh * nw[3] + pB) * nw[1], op = (oh * no[3] + xPB.rank) * no[1];
              for (int64_t pA = 0; pA < nw[1]; ++pA) {
                const int64_t w = wp + pA;
                for (int64_t cPA = ch[1].first[pA]; cPA < ch[1].first[pA + 1]; ++cPA) {
                  const StringChange& xPA = ch[1].change[cPA];
                  const UciOrbital* oPA = po[1] + 4 * cPA;
                  for (int r = 0; r < oa_p; ++r) u.part_out[r] = oPA[r];
                  for (int r = 0; r < ia_p; ++r) u.part_in[r] = oPA[2 + r];
                  const double v = sp * xPA.sign * value(u);
                  const int64_t o = op + xPA.rank;
                  if (gather)
                    Y[w] += v * X[o];
                  else
                    Y[o] += v * X[w];
                }
              }
            }
        }
    }
  // Any list made here in the arena lies below the orbitals.
  arena_free(so_first_made({&ch[0], &ch[1], &ch[2], &ch[3]}, orb));
}

}  // namespace qv
