// Many-body angular energy. For the pair (i, j), with d = x_i - x_j:
//   Q = R c + nu_i R bi + nu_j R bj (per degree: the "fb" scales c, ci, cj),
//   nu_X = n_X - w_X f (the "sb" overlap of the pair removed),
//   D = M_i - T (T = j's own share of M_i, the "tb" direction functions),
//   E = Q . D.
// The explicit coordinate derivatives take nu through f; the multipliers are
// dE/dn_X = B_X . D and dE/dM_i = Q. E is linear in n and in M, so the
// Hessian assembly needs only the mixed matrices, the n-M coupling split in
// halves between Xn and XM.
// Tests: tests/models/mm/force_field/many_body_terms_test.cpp.
#include "models/mm/force_field/many_body_terms.hpp"

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int fb_c1 = 0, fb_c1i = 3, fb_c1j = 6, fb_a = 9, fb_o = 10, fb_k = 11;
constexpr int tb_c1 = 0, tb_a = 3, tb_o = 4, tb_k = 5;
constexpr int kI[6] = {0, 1, 1, 2, 2, 2}, kJ[6] = {0, 0, 1, 0, 1, 2};

// Direction functions of degrees 1..L by x_i, kind 4 for k = 1, else kind 3.
void directions(double* out, const MmSystem& s, int i, int j, int k, double a, double o, int L, int order) {
  if (k == 1)
    mm_fqmb(out, s.coordinates + 3 * i, s.coordinates + 3 * j, nullptr, 4, L, 0, 0, 0, order);
  else
    mm_fqmb(out, s.coordinates + 3 * i, s.coordinates + 3 * j, nullptr, 3, L, a, o,
            mm_rc(s.block, s.atom_type[i], s.atom_type[j]), order);
}

// Every slot row of out scaled by c[l - 1] over degree l.
void scale(double* out, const double* from, const double* c, int L, int nd) {
  const int W = (L + 1) * (L + 1) - 1;
  for (int l = 1; l <= L; ++l)
    for (int r = 0; r < nd; ++r)
      for (int m = 0; m < 2 * l + 1; ++m) out[r * W + l * l - 1 + m] = c[l - 1] * from[r * W + l * l - 1 + m];
}

double dotw(const double* a, const double* b, int W) {
  double t = 0;
  for (int q = 0; q < W; ++q) t += a[q] * b[q];
  return t;
}

}  // namespace

void mm_Emb(double* E, double* g, double* H, double* gn, double* Xn, double* gM, double* XM, const double* n,
            const double* dn, const double* M, const double* dM, const int32_t* Lt, const MmSystem& s, int nLt) {
  const MmData* b = s.block;
  const int64_t N = s.N, K = 3 * N;
  const int order = H ? 2 : g ? 1 : 0;
  const int nd = order == 0 ? 1 : order == 1 ? 4 : 10;
  int o = 0;
  for (int i = 0; i < s.N; o += (Lt[i] + 1) * (Lt[i] + 1) - 1, ++i) {
    const int L = Lt[i];
    if (L <= 0) continue;
    const int W = (L + 1) * (L + 1) - 1;
    const int ti = s.atom_type[i];
    auto partner = [&](int j, int v) {
      const int tj = s.atom_type[j];
      const int slot = mm_pair_slot(b, ti, tj, v);
      const int dir = 2 * slot + (ti > tj ? 1 : 0);
      const int fb = b->index[mmb::fb][dir];
      if (fb < 0) return;
      const int tb = b->index[mmb::tb][dir], sb = b->index[mmb::sb][slot];
      if (tb < 0 || sb < 0)
        stopf(" mm: atoms %d and %d: an \"fb\" row needs \"tb\" and \"sb\" rows of the pair\n", i + 1, j + 1);
      const double* fr = reinterpret_cast<const double*>(mm_row(b, mmb::fb, fb));
      const double* tr = reinterpret_cast<const double*>(mm_row(b, mmb::tb, tb));
      double R[10 * 15], Rc[10 * 15], Bi[10 * 15], Bj[10 * 15], T[10 * 15], Tr[10 * 15];
      directions(R, s, i, j, mm_icol(b, mmb::fb, fb, fb_k), fr[fb_a], fr[fb_o], L, order);
      scale(Rc, R, fr + fb_c1, L, nd);
      scale(Bi, R, fr + fb_c1i, L, nd);
      scale(Bj, R, fr + fb_c1j, L, nd);
      directions(Tr, s, i, j, mm_icol(b, mmb::tb, tb, tb_k), tr[tb_a], tr[tb_o], L, order);
      scale(T, Tr, tr + tb_c1, L, nd);
      // The pair's own overlap f(x_j, x_i) and the weights.
      double f[10] = {};
      const int sk = mm_icol(b, mmb::sb, sb, mmc::sb_k);
      if (sk == 0)
        f[0] = 1;
      else if (sk == 1)
        mm_fqb(f, s.coordinates + 3 * j, s.coordinates + 3 * i, order, 1, 0, mm_dcol(b, mmb::sb, sb, mmc::sb_a),
               mm_dcol(b, mmb::sb, sb, mmc::sb_o), mm_rc(b, ti, tj));
      else
        stopf(" mm: atoms %d and %d: \"sb\" k = %d with an \"fb\" row, only 0 or 1\n", i + 1, j + 1, sk);
      const double si = mm_dcol(b, mmb::sb, sb, mmc::sb_si), sj = mm_dcol(b, mmb::sb, sb, mmc::sb_sj);
      const int first = b->types[mm_key(b, mmb::sb, sb)[0]].t;
      const bool j_si = ti == tj || tj == first;
      const double wj = j_si ? si : sj, wi = j_si ? sj : si;
      const double nui = n[i] - wi * f[0], nuj = n[j] - wj * f[0];
      double Q[10 * 15], D[15];
      for (int r = 0; r < nd; ++r)
        for (int q = 0; q < W; ++q) Q[r * W + q] = Rc[r * W + q] + nui * Bi[r * W + q] + nuj * Bj[r * W + q];
      for (int q = 0; q < W; ++q) D[q] = M[o + q] - T[q];
      if (E) *E += dotw(Q, D, W);
      const double BiD = dotw(Bi, D, W), BjD = dotw(Bj, D, W);
      if (gn) {
        gn[i] += BiD;
        gn[j] += BjD;
      }
      if (gM)
        for (int q = 0; q < W; ++q) gM[o + q] += Q[q];
      if (order < 1) return;
      // Second-derivative slots before the first ones are completed.
      double u[3], dQD[3], dTQ[3];
      for (int c = 0; c < 3; ++c) {
        u[c] = wi * dotw(Bi + (1 + c) * W, D, W) + wj * dotw(Bj + (1 + c) * W, D, W);
        for (int q = 0; q < W; ++q) Q[(1 + c) * W + q] += (wi * Bi[q] + wj * Bj[q]) * f[1 + c];
        dQD[c] = dotw(Q + (1 + c) * W, D, W);
        dTQ[c] = dotw(T + (1 + c) * W, Q, W);
      }
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * i + c] += dQD[c] - dTQ[c];
          g[3 * j + c] -= dQD[c] - dTQ[c];
        }
      if (!H) return;
      double h[6];
      for (int e = 0; e < 6; ++e) {
        const int x = kI[e], y = kJ[e];
        h[e] = dotw(Q + (4 + e) * W, D, W) - dotw(Q + (1 + x) * W, T + (1 + y) * W, W) -
               dotw(T + (1 + x) * W, Q + (1 + y) * W, W) - dotw(T + (4 + e) * W, Q, W) +
               (u[x] * f[1 + y] + f[1 + x] * u[y]) - (wi * BiD + wj * BjD) * f[4 + e];
      }
      mm_add6c(H, h, i, i, 1);
      mm_add6c(H, h, j, j, 1);
      mm_add6c(H, h, i, j, -1);
      if (Xn)
        for (int c = 0; c < 3; ++c) {
          const double ui = dotw(Bi + (1 + c) * W, D, W) - dotw(T + (1 + c) * W, Bi, W);
          const double uj = dotw(Bj + (1 + c) * W, D, W) - dotw(T + (1 + c) * W, Bj, W);
          Xn[(3 * i + c) * N + i] += ui;
          Xn[(3 * j + c) * N + i] -= ui;
          Xn[(3 * i + c) * N + j] += uj;
          Xn[(3 * j + c) * N + j] -= uj;
        }
      if (Xn)
        for (int64_t k = 0; k < K; ++k) {
          Xn[k * N + i] += 0.5 * dotw(Bi, dM + k * nLt + o, W);
          Xn[k * N + j] += 0.5 * dotw(Bj, dM + k * nLt + o, W);
        }
      if (XM) {
        for (int c = 0; c < 3; ++c)
          for (int q = 0; q < W; ++q) {
            XM[int64_t{3 * i + c} * nLt + o + q] += Q[(1 + c) * W + q];
            XM[int64_t{3 * j + c} * nLt + o + q] -= Q[(1 + c) * W + q];
          }
        for (int64_t k = 0; k < K; ++k)
          for (int q = 0; q < W; ++q) XM[k * nLt + o + q] += 0.5 * (Bi[q] * dn[k * N + i] + Bj[q] * dn[k * N + j]);
      }
    };
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) partner(s.bond_atom[e], s.bond_variant[e]);
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) partner(s.near_atom[e], 0);
  }
}

}  // namespace qv
