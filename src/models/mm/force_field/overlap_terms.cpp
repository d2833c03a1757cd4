// Overlap sums and their backward passes.
//
// Pair (j < i) with an "sb" row: k = 0 counts its weight as a constant; any
// other k takes f = mm_fkb(k) of r_ij with the row's a and o and the pair
// cut-off, evaluated with xa = x_j, so the gradient by x_i is the negative.
// Weights: si to the atom of the key's first type, sj to the other; equal
// types give si to the lower-numbered atom. The backward pass of
// sum gn n + gs s has per pair the factor c = w_j gn_j + w_i gn_i + 2 f P,
// P = w_j^2 gs_j + w_i^2 gs_i, and the Hessian block c Hf + 2P grad f grad f^T.
// Tests: tests/models/mm/force_field/overlap_terms_test.cpp.
#include "models/mm/force_field/overlap_terms.hpp"

#include <algorithm>

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// The "sb" row of a pair, -1 when none.
int sb_row(const MmData* b, int ti, int tj, int v) { return b->index[mmb::sb][mm_pair_slot(b, ti, tj, v)]; }

}  // namespace

void mm_Oa(double* n, const int32_t* atom_type, const MmData* b, int N) {
  for (int i = 0; i < N; ++i) {
    const int r = mm_row1(b, mmb::fa, atom_type[i]);
    n[i] = r >= 0 ? -mm_dcol(b, mmb::fa, r, mmc::fa_s) : 0.0;
  }
}

void mm_O(double* n, const double* gn, double* g, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  if (!g) std::fill(n, n + s.N, 0.0);
  for (int i = 0; i < s.N; ++i) {
    if (static_cast<unsigned>(i) % static_cast<unsigned>(Nproc) != static_cast<unsigned>(Iproc)) continue;
    const int ti = s.atom_type[i];
    if (!g) {
      const int r = mm_row1(b, mmb::fa, ti);
      if (r >= 0) n[i] -= mm_dcol(b, mmb::fa, r, mmc::fa_s);
    }
    mm_pairs(s, i, [&](int j, int v) {
      const int tj = s.atom_type[j];
      const int row = sb_row(b, ti, tj, v);
      if (row < 0) return;
      const int k = mm_icol(b, mmb::sb, row, mmc::sb_k);
      if (k == 0) {
        if (!g) {
          n[j] += 1;
          n[i] += 1;
        }
        return;
      }
      double f[10];
      mm_fkb(f, x + 3 * j, x + 3 * i, g ? 1 : 0, k, mm_dcol(b, mmb::sb, row, mmc::sb_a),
             mm_dcol(b, mmb::sb, row, mmc::sb_o), mm_rc(b, ti, tj));
      if (!g) {
        n[j] += f[0];
        n[i] += f[0];
        return;
      }
      const double c = gn[j] + gn[i];
      for (int q = 0; q < 3; ++q) {
        g[3 * j + q] += c * f[1 + q];
        g[3 * i + q] -= c * f[1 + q];
      }
    });
  }
}

void mm_Ob(double* n, double* sq, double* dn, double* ds, double* g, double* H, const double* gn,
           const double* gs, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const int64_t N = s.N;
  const int order = H ? 2 : (g || dn) ? 1 : 0;
  for (int i = 0; i < s.N; ++i) {
    const int ti = s.atom_type[i];
    mm_pairs(s, i, [&](int j, int v) {
      const int tj = s.atom_type[j];
      const int row = sb_row(b, ti, tj, v);
      if (row < 0) return;
      const double si = mm_dcol(b, mmb::sb, row, mmc::sb_si), sj = mm_dcol(b, mmb::sb, row, mmc::sb_sj);
      const int first = b->types[mm_key(b, mmb::sb, row)[0]].t;
      // The lower-numbered atom j takes si when the types are equal.
      const bool j_first = ti == tj || tj == first;
      const double wj = j_first ? si : sj, wi = j_first ? sj : si;
      const int k = mm_icol(b, mmb::sb, row, mmc::sb_k);
      if (k == 0) {
        if (n) {
          n[j] += wj;
          n[i] += wi;
        }
        return;
      }
      double f[10];
      mm_fkb(f, x + 3 * j, x + 3 * i, order, k, mm_dcol(b, mmb::sb, row, mmc::sb_a),
             mm_dcol(b, mmb::sb, row, mmc::sb_o), mm_rc(b, ti, tj));
      if (n) {
        n[j] += wj * f[0];
        n[i] += wi * f[0];
        sq[j] += wj * wj * f[0] * f[0];
        sq[i] += wi * wi * f[0] * f[0];
      }
      if (dn) {
        for (int c = 0; c < 3; ++c) {
          const double d = f[1 + c];
          dn[(3 * j + c) * N + j] += wj * d;
          dn[(3 * j + c) * N + i] += wi * d;
          dn[(3 * i + c) * N + j] -= wj * d;
          dn[(3 * i + c) * N + i] -= wi * d;
          const double e = 2 * f[0] * d;
          ds[(3 * j + c) * N + j] += wj * wj * e;
          ds[(3 * j + c) * N + i] += wi * wi * e;
          ds[(3 * i + c) * N + j] -= wj * wj * e;
          ds[(3 * i + c) * N + i] -= wi * wi * e;
        }
      }
      if (!g && !H) return;
      const double P = wj * wj * gs[j] + wi * wi * gs[i];
      const double c = wj * gn[j] + wi * gn[i] + 2 * f[0] * P;
      if (g)
        for (int q = 0; q < 3; ++q) {
          g[3 * j + q] += c * f[1 + q];
          g[3 * i + q] -= c * f[1 + q];
        }
      if (H) {
        double B[6];
        int at = 0;
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q <= p; ++q, ++at) B[at] = c * f[4 + at] + 2 * P * f[1 + p] * f[1 + q];
        mm_add6c(H, B, j, j, 1);
        mm_add6c(H, B, i, i, 1);
        mm_add6c(H, B, i, j, -1);
      }
    });
  }
}

}  // namespace qv
