// Overlap multipoles. Each atom i with Lt_i > 0 sums over its own bond and
// near rows (every partner, so a pair serves both atoms through their two
// rows) the direction functions p of mm_fqmb from x_i towards the partner:
// kind 3 with the "tb" row's a and o and the pair cut-off, or kind 4 (pure
// direction) when its k is 1; degree l scaled by the row's c_l. Derivatives
// are by x_i; those by the partner are their negatives.
// Tests: tests/models/mm/force_field/overlap_multipoles_test.cpp.
#include "models/mm/force_field/overlap_multipoles.hpp"

#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"

namespace qv {

namespace {

constexpr int tb_c1 = 0, tb_a = 3, tb_o = 4, tb_k = 5;

}  // namespace

void mm_Omb(double* M, double* S, double* dM, double* dS, double* g, double* H, const double* gM,
            const double* gS, const int32_t* Lt, const MmSystem& s, int nLt, int sLt) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const int order = H ? 2 : (g || dM) ? 1 : 0;
  const int nd = order == 0 ? 1 : order == 1 ? 4 : 10;
  int mo = 0, so = 0;  // this atom's first slot of M and of S
  for (int i = 0; i < s.N; mo += (Lt[i] + 1) * (Lt[i] + 1) - 1, so += Lt[i], ++i) {
    const int L = Lt[i];
    if (L <= 0) continue;
    const int W = (L + 1) * (L + 1) - 1;
    const int ti = s.atom_type[i];
    auto partner = [&](int j, int v) {
      const int tj = s.atom_type[j];
      const int slot = mm_pair_slot(b, ti, tj, v);
      const int row = b->index[mmb::tb][2 * slot + (ti > tj ? 1 : 0)];
      if (row < 0) return;
      const int k = mm_icol(b, mmb::tb, row, tb_k);
      double p[10 * 15];
      if (k == 1)
        mm_fqmb(p, x + 3 * i, x + 3 * j, nullptr, 4, L, 0, 0, 0, order);
      else
        mm_fqmb(p, x + 3 * i, x + 3 * j, nullptr, 3, L, mm_dcol(b, mmb::tb, row, tb_a),
                mm_dcol(b, mmb::tb, row, tb_o), mm_rc(b, ti, tj), order);
      for (int l = 1; l <= L; ++l) {
        const double c = mm_dcol(b, mmb::tb, row, tb_c1 + l - 1);
        for (int r = 0; r < nd; ++r)
          for (int m = 0; m < 2 * l + 1; ++m) p[r * W + l * l - 1 + m] *= c;
      }
      if (M) {
        for (int q = 0; q < W; ++q) M[mo + q] += p[q];
        for (int l = 1; l <= L; ++l)
          for (int m = 0; m < 2 * l + 1; ++m) S[so + l - 1] += p[l * l - 1 + m] * p[l * l - 1 + m];
      }
      if (order < 1) return;
      double h[3][3] = {};  // h[c][l-1] = sum_m p_lm D_c p_lm
      for (int c = 0; c < 3; ++c)
        for (int l = 1; l <= L; ++l)
          for (int m = 0; m < 2 * l + 1; ++m) h[c][l - 1] += p[l * l - 1 + m] * p[(1 + c) * W + l * l - 1 + m];
      if (dM)
        for (int c = 0; c < 3; ++c) {
          for (int q = 0; q < W; ++q) {
            dM[int64_t{3 * i + c} * nLt + mo + q] += p[(1 + c) * W + q];
            dM[int64_t{3 * j + c} * nLt + mo + q] -= p[(1 + c) * W + q];
          }
          for (int l = 0; l < L; ++l) {
            dS[int64_t{3 * i + c} * sLt + so + l] += 2 * h[c][l];
            dS[int64_t{3 * j + c} * sLt + so + l] -= 2 * h[c][l];
          }
        }
      if (g)
        for (int c = 0; c < 3; ++c) {
          double t = 0;
          for (int q = 0; q < W; ++q) t += gM[mo + q] * p[(1 + c) * W + q];
          for (int l = 0; l < L; ++l) t += 2 * gS[so + l] * h[c][l];
          g[3 * i + c] += t;
          g[3 * j + c] -= t;
        }
      if (!H) return;
      constexpr int kI[6] = {0, 1, 1, 2, 2, 2}, kJ[6] = {0, 0, 1, 0, 1, 2};
      double B[6] = {};
      for (int e = 0; e < 6; ++e) {
        for (int q = 0; q < W; ++q) B[e] += gM[mo + q] * p[(4 + e) * W + q];
        for (int l = 1; l <= L; ++l) {
          double t = 0;
          for (int m = 0; m < 2 * l + 1; ++m) {
            const int q = l * l - 1 + m;
            t += p[(1 + kI[e]) * W + q] * p[(1 + kJ[e]) * W + q] + p[q] * p[(4 + e) * W + q];
          }
          B[e] += 2 * gS[so + l - 1] * t;
        }
      }
      mm_add6c(H, B, i, i, 1);
      mm_add6c(H, B, j, j, 1);
      mm_add6c(H, B, i, j, -1);
    };
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) partner(s.bond_atom[e], s.bond_variant[e]);
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) partner(s.near_atom[e], 0);
  }
}

}  // namespace qv
