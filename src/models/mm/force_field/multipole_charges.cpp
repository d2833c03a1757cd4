// Multipole charge terms of the serial energy.
//
// M_i = sum_j b(ij), b_l = (c_l + n_i' ci_l + n_j' cj_l) p_l (p the "pb"
// direction functions of degree l by x_i; n' the overlap sums less w s f,
// the pair's own "sb" share). The transfer of (i, j) moves
// D = (Mo_i - w u) . p to i from j (p the "ql" functions, u the pair's own
// "tb" share of the overlap multipole). Every ordered pair is met once, in
// the row of i; the pair functions depend on x_i - x_j.
// Tests: tests/models/mm/force_field/multipole_charges_test.cpp.
#include "models/mm/force_field/multipole_charges.hpp"

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Builds atomic multipoles from bond directions and overlap sums, then shifts charge between atoms
// by projecting multipoles on direction functions. Both passes walk the bonded and near partners
// of each atom that has slots and add into the caller's arrays, so those must hold valid starting
// values. Without V or v they give values and Jacobians; with it they also pull an energy gradient
// back to the coordinates. Those derivatives hold n or Mo fixed, and the dependence on n or Mo
// comes back separately in gn and Mn, or gMo and XMo.
constexpr int pb_c1 = 0, pb_c1i = 3, pb_c1j = 6, pb_w = 9, pb_a = 10, pb_o = 11, pb_k = 12;
constexpr int ql_q1 = 0, ql_w = 3, ql_a = 4, ql_o = 5, ql_k = 6;
constexpr int tb_c1 = 0, tb_a = 3, tb_o = 4, tb_k = 5;
// Row and column of the six second derivatives, a lower triangle stored after the value (row 0)
// and the three first derivatives (rows 1 to 3). Entry 3 is (2, 0), the zx term, found in row 4 +
// 3 = 7.
constexpr int kI[6] = {0, 1, 1, 2, 2, 2}, kJ[6] = {0, 0, 1, 0, 1, 2};

// Takes the whole row of i, higher- and lower-numbered partners alike, because the parameter rows
// differ with the direction of the pair.
template <class F>
void partners(const MmSystem& s, int i, F&& f) {
  for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) f(s.bond_atom[e], s.bond_variant[e]);
  for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) f(s.near_atom[e], 0);
}

// Direction functions of a row with columns a, o, k, every row scaled by c_l.
void directions(double* out, const MmSystem& s, int i, int j, int blk, int r, int ca, int co, int ck, int cs, int L,
                int order) {
  const MmData* b = s.block;
  const double* row = reinterpret_cast<const double*>(mm_row(b, blk, r));
  // With k = 1 the functions get neither exponent nor cut-off, hence the zeros; any other k uses
  // the row's a and o with the cut-off of the two types.
  if (mm_icol(b, blk, r, ck) == 1)
    mm_fqmb(out, s.coordinates + 3 * i, s.coordinates + 3 * j, row + cs, 4, L, 0, 0, 0, order);
  else
    mm_fqmb(out, s.coordinates + 3 * i, s.coordinates + 3 * j, row + cs, 3, L, row[ca], row[co],
            mm_rc(b, s.atom_type[i], s.atom_type[j]), order);
}

double dotw(const double* a, const double* b, int W) {
  double t = 0;
  for (int q = 0; q < W; ++q) t += a[q] * b[q];
  return t;
}

}  // namespace

void mm_Qmb(double* M, double* dM, double* g, double* H, const double* V, double* gn, double* Mn, const double* n,
            const double* dn, const int32_t* L, const MmSystem& s, int nL) {
  const MmData* b = s.block;
  const int64_t N = s.N, K = 3 * N;
  // H asks for second derivatives, dM or g for first. Mn does not raise the order although it
  // reads first-derivative rows, so it has to be requested together with one of those three.
  const int order = H ? 2 : (dM || g) ? 1 : 0;
  const int nd = order == 0 ? 1 : order == 1 ? 4 : 10;
  int o = 0;
  // The offset advances in the loop header, so skipped atoms keep it in step: orders 1, 0, 2 start
  // at 0, 3, 3 and fill 11 slots.
  for (int i = 0; i < s.N; o += (L[i] + 1) * (L[i] + 1) - 1, ++i) {
    const int Li = L[i];
    if (Li <= 0) continue;
    const int W = (Li + 1) * (Li + 1) - 1;
    const int ti = s.atom_type[i];
    partners(s, i, [&](int j, int v) {
      const int tj = s.atom_type[j];
      const int slot = mm_pair_slot(b, ti, tj, v);
      // Each type-pair slot has two entries, the even one for ti <= tj and the odd one for ti >
      // tj. A negative entry means that i gets no multipole from j, whatever j gets from i.
      const int pb = b->index[mmb::pb][2 * slot + (ti > tj ? 1 : 0)];
      if (pb < 0) return;
      const double* row = reinterpret_cast<const double*>(mm_row(b, mmb::pb, pb));
      // Ten derivative rows of fifteen slots, which limits the order to 3: (3 + 1)^2 - 1 = 15.
      double P[10 * 15], Pi[10 * 15], Pj[10 * 15];
      directions(P, s, i, j, mmb::pb, pb, pb_a, pb_o, pb_k, pb_c1, Li, order);
      directions(Pi, s, i, j, mmb::pb, pb, pb_a, pb_o, pb_k, pb_c1i, Li, order);
      directions(Pj, s, i, j, mmb::pb, pb, pb_a, pb_o, pb_k, pb_c1j, Li, order);
      const double w = row[pb_w];
      double f[10] = {};
      double wi = 0, wj = 0;
      if (w != 0) {
        const int sb = b->index[mmb::sb][slot];
        if (sb < 0) stopf(" mm: atoms %d and %d: a \"pb\" row with w needs an \"sb\" row\n", i + 1, j + 1);
        const int sk = mm_icol(b, mmb::sb, sb, mmc::sb_k);
        // A constant share: the derivative entries of f stay zero from the initialisation.
        if (sk == 0)
          f[0] = 1;
        else if (sk == 1)
          mm_fqb(f, s.coordinates + 3 * j, s.coordinates + 3 * i, order, 1, 0, mm_dcol(b, mmb::sb, sb, mmc::sb_a),
                 mm_dcol(b, mmb::sb, sb, mmc::sb_o), mm_rc(b, ti, tj));
        else
          stopf(" mm: atoms %d and %d: \"sb\" k = %d with a \"pb\" w, only 0 or 1\n", i + 1, j + 1, sk);
        const double si = mm_dcol(b, mmb::sb, sb, mmc::sb_si), sj = mm_dcol(b, mmb::sb, sb, mmc::sb_sj);
        // One "sb" row serves both directions, so the first type of its key decides which atom
        // takes si. For equal types j takes si and i takes sj.
        const int first = b->types[mm_key(b, mmb::sb, sb)[0]].t;
        const bool j_si = ti == tj || tj == first;
        wj = w * (j_si ? si : sj);
        wi = w * (j_si ? sj : si);
      }
      // Takes this pair's own part out of both sums: n[i] = 1.2, wi = 0.5 and f = 0.4 leave ni =
      // 1.0.
      const double ni = n[i] - wi * f[0], nj = n[j] - wj * f[0];
      // b over every row at fixed n', then the first rows completed by f.
      double B[10 * 15];
      for (int r = 0; r < nd; ++r)
        for (int q = 0; q < W; ++q) B[r * W + q] = P[r * W + q] + ni * Pi[r * W + q] + nj * Pj[r * W + q];
      // f was evaluated with x_j as its first point, so its derivative by x_i is -f[c], and the
      // minus in n' = n - w f turns the term positive. The second-derivative rows stay at fixed
      // n'; H adds their missing terms after contraction with V.
      for (int c = 1; c < nd && c < 4; ++c)
        for (int q = 0; q < W; ++q) B[c * W + q] += (wi * Pi[q] + wj * Pj[q]) * f[c];
      if (M)
        for (int q = 0; q < W; ++q) M[o + q] += B[q];
      if (dM) {
        for (int c = 0; c < 3; ++c)
          for (int q = 0; q < W; ++q) {
            dM[int64_t{3 * i + c} * nL + o + q] += B[(1 + c) * W + q];
            dM[int64_t{3 * j + c} * nL + o + q] -= B[(1 + c) * W + q];
          }
        // n also moves with atoms outside the pair, so this chain term runs over all 3N
        // coordinates. It takes dn of the full sums, as the pair's own share is already in B.
        for (int64_t r = 0; r < K; ++r)
          for (int q = 0; q < W; ++q) dM[r * nL + o + q] += dn[r * N + i] * Pi[q] + dn[r * N + j] * Pj[q];
      }
      if (!V) return;
      const double* Vi = V + o;
      if (gn) {
        gn[i] += dotw(Vi, Pi, W);
        gn[j] += dotw(Vi, Pj, W);
      }
      if (g)
        for (int c = 0; c < 3; ++c) {
          const double e = dotw(Vi, B + (1 + c) * W, W);
          g[3 * i + c] += e;
          g[3 * j + c] -= e;
        }
      if (H) {
        double uV[3];
        for (int c = 0; c < 3; ++c) uV[c] = wi * dotw(Vi, Pi + (1 + c) * W, W) + wj * dotw(Vi, Pj + (1 + c) * W, W);
        const double VP = wi * dotw(Vi, Pi, W) + wj * dotw(Vi, Pj, W);
        double h[6];
        // Product rule on V . b: second derivatives at fixed n', two cross terms, and the
        // curvature of f. Changing the point of differentiation flips the sign of first
        // derivatives only, so the last term keeps its minus.
        for (int e = 0; e < 6; ++e)
          h[e] = dotw(Vi, B + (4 + e) * W, W) + uV[kI[e]] * f[1 + kJ[e]] + f[1 + kI[e]] * uV[kJ[e]] - VP * f[4 + e];
        // The pair depends on x_i - x_j alone, so one block serves both atoms and changes sign
        // between them.
        mm_add6c(H, h, i, i, 1);
        mm_add6c(H, h, j, j, 1);
        mm_add6c(H, h, i, j, -1);
      }
      if (Mn)
        for (int c = 0; c < 3; ++c) {
          const double ui = dotw(Vi, Pi + (1 + c) * W, W), uj = dotw(Vi, Pj + (1 + c) * W, W);
          Mn[(3 * i + c) * N + i] += ui;
          Mn[(3 * j + c) * N + i] -= ui;
          Mn[(3 * i + c) * N + j] += uj;
          Mn[(3 * j + c) * N + j] -= uj;
        }
    });
  }
}

void mm_Q0bl(double* q, double* dq, double* g, double* H, const double* v, double* gMo, double* XMo, const double* Mo,
             const double* dMo, const int32_t* Lt, const MmSystem& s, int nLt) {
  const MmData* b = s.block;
  const int64_t N = s.N, K = 3 * N;
  // As with Mn above, XMo reads first-derivative rows but does not raise the order by itself.
  const int order = H ? 2 : (dq || g) ? 1 : 0;
  int o = 0;
  for (int i = 0; i < s.N; o += (Lt[i] + 1) * (Lt[i] + 1) - 1, ++i) {
    const int L = Lt[i];
    if (L <= 0) continue;
    const int W = (L + 1) * (L + 1) - 1;
    const int ti = s.atom_type[i];
    partners(s, i, [&](int j, int v0) {
      const int tj = s.atom_type[j];
      const int dir = 2 * mm_pair_slot(b, ti, tj, v0) + (ti > tj ? 1 : 0);
      const int ql = b->index[mmb::ql][dir];
      if (ql < 0) return;
      // u must start at zero: the derivative formulas read it even when w = 0 and no "tb" row is
      // evaluated.
      double p[10 * 15], u[10 * 15] = {}, Y[15];
      directions(p, s, i, j, mmb::ql, ql, ql_a, ql_o, ql_k, ql_q1, L, order);
      const double w = mm_dcol(b, mmb::ql, ql, ql_w);
      for (int k = 0; k < W; ++k) Y[k] = Mo[o + k];
      if (w != 0) {
        const int tb = b->index[mmb::tb][dir];
        if (tb < 0) stopf(" mm: atoms %d and %d: a \"ql\" row with w needs a \"tb\" row\n", i + 1, j + 1);
        directions(u, s, i, j, mmb::tb, tb, tb_a, tb_o, tb_k, tb_c1, L, order);
        for (int k = 0; k < W; ++k) Y[k] -= w * u[k];
      }
      const double D = dotw(Y, p, W);
      double e[3] = {};
      // Derivative of D by x_i at fixed Mo; the second part comes from the -w u inside Y.
      if (order >= 1)
        for (int c = 0; c < 3; ++c) e[c] = dotw(Y, p + (1 + c) * W, W) - w * dotw(p, u + (1 + c) * W, W);
      if (q) {
        // What i gains j loses, so a transfer leaves the sum of q unchanged.
        q[i] += D;
        q[j] -= D;
      }
      if (dq) {
        for (int c = 0; c < 3; ++c) {
          dq[(3 * i + c) * N + i] += e[c];
          dq[(3 * i + c) * N + j] -= e[c];
          dq[(3 * j + c) * N + i] -= e[c];
          dq[(3 * j + c) * N + j] += e[c];
        }
        // Adds the dependence through Mo of atom i, which can involve any coordinate; the pair's
        // own share u is already in e.
        for (int64_t r = 0; r < K; ++r) {
          const double t = dotw(dMo + r * nLt + o, p, W);
          dq[r * N + i] += t;
          dq[r * N + j] -= t;
        }
      }
      if (!v) return;
      // The transfer changes v . q by v[i] D - v[j] D, so only the difference counts: 0.3 and 0.1
      // give c = 0.2, and a constant added to all of v changes nothing.
      const double c = v[i] - v[j];
      if (gMo)
        for (int k = 0; k < W; ++k) gMo[o + k] += c * p[k];
      if (XMo)
        for (int a = 0; a < 3; ++a)
          for (int k = 0; k < W; ++k) {
            XMo[int64_t{3 * i + a} * nLt + o + k] += c * p[(1 + a) * W + k];
            XMo[int64_t{3 * j + a} * nLt + o + k] -= c * p[(1 + a) * W + k];
          }
      if (g)
        for (int a = 0; a < 3; ++a) {
          g[3 * i + a] += c * e[a];
          g[3 * j + a] -= c * e[a];
        }
      if (H) {
        double h[6];
        for (int x = 0; x < 6; ++x) {
          const int a = kI[x], bb = kJ[x];
          // Second derivative of (Mo_i - w u) . p: the curvature of p, the two cross terms, and
          // the curvature of u. Mo is linear in D and adds none.
          h[x] = c * (dotw(Y, p + (4 + x) * W, W) -
                      w * (dotw(p + (1 + a) * W, u + (1 + bb) * W, W) + dotw(u + (1 + a) * W, p + (1 + bb) * W, W)) -
                      w * dotw(p, u + (4 + x) * W, W));
        }
        mm_add6c(H, h, i, i, 1);
        mm_add6c(H, h, j, j, 1);
        mm_add6c(H, h, i, j, -1);
      }
    });
  }
}

}  // namespace qv
