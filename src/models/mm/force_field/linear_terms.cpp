// Charge- and multipole-linear terms of the serial energy. Every ordered
// pair (i, j) is met once, in the row of i, and adds to atom i's coefficient
// only; the pair functions depend on x_i - x_j, so by x_j they change sign.
// Tests: tests/models/mm/force_field/linear_terms_test.cpp.
#include "models/mm/force_field/linear_terms.hpp"

#include <initializer_list>

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "models/mm/force_field/three_body_terms.hpp"

namespace qv {

namespace {

// Adds up the coefficient vectors of the energy terms linear in charges, multipoles and overlap
// sums, with the gradient, Hessian and Jacobians when their arrays are given. mm_U0b and mm_Umb
// walk the partners of an atom, look up a parameter row for that direction of the pair and
// contract the pair function with q or M; mm_U0c does the like over the angles round a centre.
// Results are added to what the arrays hold, and the highest derivative asked for sets the order
// for the whole call.
constexpr int ub_c = 0, ub_a = 2, ub_o = 3;
constexpr int vb_a = 3, vb_o = 4, vb_k = 5;

// Bonded partners pass on the variant of their bond, near ones variant 0.
template <class F>
void partners(const MmSystem& s, int i, F&& f) {
  for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) f(s.bond_atom[e], s.bond_variant[e]);
  for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) f(s.near_atom[e], 0);
}

// A pair slot holds two rows, one per direction: slot 4 gives index 9 for ti > tj and 8 otherwise,
// equal types included. A negative result means that direction has no row.
int directional(const MmData* b, int blk, int ti, int tj, int v) {
  return b->index[blk][2 * mm_pair_slot(b, ti, tj, v) + (ti > tj ? 1 : 0)];
}

}  // namespace

void mm_U0b(double* v, double* g, double* H, double* Dv, const double* q, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const int64_t N = s.N;
  const int order = H ? 2 : (g || Dv) ? 1 : 0;
  for (int i = 0; i < s.N; ++i) {
    const int ti = s.atom_type[i];
    if (v) v[i] += mm_dcol(b, mmb::qa, mm_row1(b, mmb::qa, ti), mmc::qa_u1);
    partners(s, i, [&](int j, int var) {
      const int tj = s.atom_type[j];
      const int r = directional(b, mmb::ub, ti, tj, var);
      if (r < 0) return;
      double f[10];
      // f[0] is the value, f[1..3] the first and f[4..9] the second derivatives by x_i, packed as
      // mm_add6c expects.
      mm_fqb(f, x + 3 * i, x + 3 * j, order, mm_dcol(b, mmb::ub, r, ub_c), 0, mm_dcol(b, mmb::ub, r, ub_a),
             mm_dcol(b, mmb::ub, r, ub_o), mm_rc(b, ti, tj));
      if (v) v[i] += f[0];
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * i + c] += q[i] * f[1 + c];
          g[3 * j + c] -= q[i] * f[1 + c];
        }
      if (H) {
        // Differentiating x_i - x_j twice gives + on both diagonal blocks and - on the mixed one.
        // The reverse pair (j, i) adds its own share, weighted by q[j].
        mm_add6c(H, f + 4, i, i, q[i]);
        mm_add6c(H, f + 4, j, j, q[i]);
        mm_add6c(H, f + 4, i, j, -q[i]);
      }
      if (Dv)
        for (int c = 0; c < 3; ++c) {
          Dv[(3 * i + c) * N + i] += f[1 + c];
          Dv[(3 * j + c) * N + i] -= f[1 + c];
        }
    });
  }
}

void mm_Umb(double* V, double* g, double* H, double* DV, const double* M, const int32_t* L, const MmSystem& s,
            int nL) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const int order = H ? 2 : (g || DV) ? 1 : 0;
  const int nd = order == 0 ? 1 : order == 1 ? 4 : 10;
  int o = 0;
  // The slot offset moves on with the atom, also across the continue: L = 2 takes 9 - 1 = 8 slots,
  // L = 0 none.
  for (int i = 0; i < s.N; o += (L[i] + 1) * (L[i] + 1) - 1, ++i) {
    if (L[i] <= 0) continue;
    const int W = (L[i] + 1) * (L[i] + 1) - 1;
    const int ti = s.atom_type[i];
    partners(s, i, [&](int j, int var) {
      const int tj = s.atom_type[j];
      const int r = directional(b, mmb::vb, ti, tj, var);
      if (r < 0) return;
      const double* row = reinterpret_cast<const double*>(mm_row(b, mmb::vb, r));
      // Room for ten derivative rows of 15 slots, the width at L = 3, which is the highest order
      // mm_setup lets through. Rows lie at stride W, not 15.
      double B[10 * 15];
      if (mm_icol(b, mmb::vb, r, vb_k) == 1)
        mm_fqmb(B, x + 3 * i, x + 3 * j, row, 4, L[i], 0, 0, 0, order);
      else
        mm_fqmb(B, x + 3 * i, x + 3 * j, row, 3, L[i], row[vb_a], row[vb_o], mm_rc(b, ti, tj), order);
      if (V)
        for (int q = 0; q < W; ++q) V[o + q] += B[q];
      // M is read only for g or H, so it does not matter when just V or DV is wanted.
      double e[10] = {};
      if (g || H)
        for (int k = 1; k < nd; ++k)
          for (int q = 0; q < W; ++q) e[k] += M[o + q] * B[k * W + q];
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * i + c] += e[1 + c];
          g[3 * j + c] -= e[1 + c];
        }
      if (H) {
        mm_add6c(H, e + 4, i, i, 1);
        mm_add6c(H, e + 4, j, j, 1);
        mm_add6c(H, e + 4, i, j, -1);
      }
      if (DV)
        for (int c = 0; c < 3; ++c)
          for (int q = 0; q < W; ++q) {
            DV[int64_t{3 * i + c} * nL + o + q] += B[(1 + c) * W + q];
            DV[int64_t{3 * j + c} * nL + o + q] -= B[(1 + c) * W + q];
          }
    });
  }
}

void mm_U0c(double* gn, double* v, double* g, double* H, double* Dn, double* Dv, const double* n, const double* q,
            const MmSystem& s) {
  const MmData* b = s.block;
  if (b->nV <= 0) return;
  const int64_t N = s.N;
  const int order = H ? 2 : (g || Dn || Dv) ? 1 : 0;
  for (int C = 0; C < s.N; ++C)
    mm_angles(s, C, [&](const MmAngle& a) {
      if (a.slot < 0) return;
      for (const int blk : {mmb::usc, mmb::uc}) {
        double* G = blk == mmb::usc ? gn : v;
        double* DG = blk == mmb::usc ? Dn : Dv;
        const double* u = blk == mmb::usc ? n : q;
        if (!G && !DG && !u) continue;
        const int r = b->index[blk][a.slot];
        if (r < 0) continue;
        // One value, six first derivatives (Y, then X) and the packed 6 x 6 triangle: 1 + 6 + 21 =
        // 28.
        double F[28];
        mm_angle_series(F, blk, r, a, s, order);
        double w[3];  // Y, X, C
        mm_angle_weights(&w[2], &w[0], &w[1], blk, r, a, s);
        const int at[3] = {a.Y, a.X, a.C};
        if (G)
          for (int k = 0; k < 3; ++k) G[at[k]] += w[k] * F[0];
        if (DG)
          for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) {
              DG[(3 * a.Y + c) * N + at[k]] += w[k] * F[1 + c];
              DG[(3 * a.X + c) * N + at[k]] += w[k] * F[4 + c];
              // Shifting all three atoms together leaves the angle function unchanged, so the
              // derivative by C is minus the sum of those by Y and X.
              DG[(3 * a.C + c) * N + at[k]] -= w[k] * (F[1 + c] + F[4 + c]);
            }
        // At fixed u the weighted coefficients collapse to one factor on F, so a single call
        // covers all three atoms.
        if (u && (g || H)) mm_add_triple(g, H, F, a.Y, a.X, a.C, w[0] * u[a.Y] + w[1] * u[a.X] + w[2] * u[a.C]);
      }
    });
}

}  // namespace qv
