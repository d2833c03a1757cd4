// Site coefficients of the charge model and the bond-site multipoles.
#include <cmath>

#include "models/dm/drivers/dm_multipole_terms.hpp"
#include "models/dm/drivers/dm_pair_kernels.hpp"
#include "models/dm/drivers/dm_sites.hpp"
#include "models/dm/electronic/dm_multipole_vectors.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using namespace dm_slot;
// Evaluates per-atom coefficients and pair sums for charges and multipoles, with matching value,
// gradient and Hessian routines. The pair routines visit (i, j) and (j, i) separately, since the
// ub and vb entries depend on the order of the elements. A pair function arrives as its value,
// then three first and six second derivatives with respect to R_i, and atom j takes the negative
// of the first ones. The strengths must be formed alike in all routines of a set, or gradients
// stop matching energies. Multipole vectors are packed in atom order, and buffers of kMaxComp
// components limit lmul to 3.
constexpr int kMaxComp = 15;

// Counts the orders 1 to L, without l = 0: L = 3 gives 16 - 1 = 15 and L = 0 gives none.
int ncomp(int L) { return (L + 1) * (L + 1) - 1; }

void switch_ij(double* s, const double* R, const int32_t* e, const DmData* b, int i, int j, int order) {
  dm_uij(s, R + 3 * i, R + 3 * j, dm_ua(b, e[i]), dm_ua(b, e[j]), order);
}
void peak_ij(double* s, const double* R, const int32_t* e, const DmData* b, int i, int j, int order) {
  dm_u0ij(s, R + 3 * i, R + 3 * j, dm_ua(b, e[i]), dm_ua(b, e[j]), order);
}

// Strengths c_l = u + ui x_i + uj x_j of the ordered pair, l = 1..L.
void strengths(double* c, const double* vb, const double* x, int i, int j, int L) {
  // vb keeps three slots per quantity, one per order, so order l is found at l - 1 and L must not
  // exceed 3.
  for (int l = 1; l <= L; ++l)
    c[l - 1] = vb[3 * vb_u + l - 1] + vb[3 * vb_ui + l - 1] * x[i] + vb[3 * vb_uj + l - 1] * x[j];
}

}  // namespace

void dm_u0a(double* u, double* w, const int32_t* e, const DmData* b, int n) {
  for (int i = 0; i < n; ++i) {
    u[i] = dm_ua(b, e[i])[ua_u];
    w[i] = dm_ua(b, e[i])[ua_v];
  }
}

void dm_v0a(double* u, double* w, const int32_t* e, const DmData* b, int n) {
  for (int i = 0; i < n; ++i) {
    u[i] = dm_ea(b, e[i])[ea_eu];
    w[i] = dm_ea(b, e[i])[ea_ev];
  }
}

void dm_e0a(double* E, const int32_t* e, const DmData* b, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) {
    // With code k = 2 the two charge terms add 2 u - 2 v to the site energy.
    const double k = dm_ea_code(b, e[i]);
    s += dm_ea(b, e[i])[ea_e] + dm_ua(b, e[i])[ua_u] * k - 0.5 * dm_ua(b, e[i])[ua_v] * k * k;
  }
  *E = s;
}

void dm_una(double* u, const double* q, const int32_t* e, const DmData* b, int n) {
  for (int i = 0; i < n; ++i) u[i] += (dm_ua(b, e[i])[ua_vn2] * q[i] + dm_ua(b, e[i])[ua_vn1]) * q[i];
}

void dm_u0b(double* u, const double* R, const int32_t* e, const DmData* b, int n, int which) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double s[1];
      switch_ij(s, R, e, b, i, j, 0);
      // Only the centre i is shifted here; atom j gets its own shift, with the strength of the
      // reversed element pair, when it is the centre.
      u[i] += dm_ub(b, e[i], e[j])[which == 0 ? ub_u0 : ub_u] * s[0];
    }
}

void dm_u0bx(double* g, const double* x, const double* R, const int32_t* e, const DmData* b, int n, int which) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double s[4];
      switch_ij(s, R, e, b, i, j, 1);
      // The weight of the centre alone enters, because s_ij feeds only u_i, yet the gradient falls
      // on both atoms.
      const double f = x[i] * dm_ub(b, e[i], e[j])[which == 0 ? ub_u0 : ub_u];
      for (int k = 0; k < 3; ++k) {
        g[3 * i + k] += f * s[1 + k];
        g[3 * j + k] -= f * s[1 + k];
      }
    }
}

void dm_u0bxx(double* H, double* X, const double* x, const double* R, const int32_t* e, const DmData* b, int n,
              int which) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double s[10];
      switch_ij(s, R, e, b, i, j, 2);
      const double bij = dm_ub(b, e[i], e[j])[which == 0 ? ub_u0 : ub_u];
      // The switch depends on R_i - R_j alone, so both diagonal blocks take the second derivatives
      // with plus and the cross block with minus.
      r3adds6ij(H, s + 4, i, i, x[i] * bij);
      r3adds6ij(H, s + 4, j, j, x[i] * bij);
      r3adds6ij(H, s + 4, i, j, -x[i] * bij);
      if (X == nullptr) continue;
      // Column i of X receives the gradient of u_i, plus in the rows of atom i and minus in those
      // of atom j. The weight x_i is absent because X is the derivative with respect to it.
      dm_addu0x(X, s + 1, n, i, i, bij);
      dm_addu0x(X, s + 1, n, i, j, -bij);
    }
}

void dm_u0bs(double* u, double* w, const double* x, const double* R, const int32_t* e, const DmData* b, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double* ub = dm_ub(b, e[i], e[j]);
      double s[1];
      peak_ij(s, R, e, b, i, j, 0);
      u[i] += (ub[ub_u] + ub[ub_ui] * x[i] + ub[ub_uj] * x[j]) * s[0];
      w[i] += ub[ub_v] * s[0];
    }
}

void dm_u0bsx(double* g, double* y, const double* q, const double* p, const double* x, const double* R, const int32_t* e,
              const DmData* b, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double* ub = dm_ub(b, e[i], e[j]);
      double s[4];
      peak_ij(s, R, e, b, i, j, 1);
      const double beta = ub[ub_u] + ub[ub_ui] * x[i] + ub[ub_uj] * x[j];
      // gamma gathers everything that multiplies sigma_ij in E, so the position gradient at fixed
      // x needs only this one factor.
      const double gamma = beta * q[i] + ub[ub_v] * p[i];
      for (int k = 0; k < 3; ++k) {
        g[3 * i + k] += gamma * s[1 + k];
        g[3 * j + k] -= gamma * s[1 + k];
      }
      if (y == nullptr) continue;
      // sigma_ij enters through u_i, hence q_i appears in both lines, even in the slope over x_j.
      y[i] += ub[ub_ui] * s[0] * q[i];
      y[j] += ub[ub_uj] * s[0] * q[i];
    }
}

void dm_u0bsxx(double* H, double* Xq, double* Xp, double* Xx, const double* q, const double* p, const double* x,
               const double* DX, const double* R, const int32_t* e, const DmData* b, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double* ub = dm_ub(b, e[i], e[j]);
      double s[10];
      peak_ij(s, R, e, b, i, j, 2);
      const double beta = ub[ub_u] + ub[ub_ui] * x[i] + ub[ub_uj] * x[j];
      const double gamma = beta * q[i] + ub[ub_v] * p[i];
      r3adds6ij(H, s + 4, i, i, gamma);
      r3adds6ij(H, s + 4, j, j, gamma);
      r3adds6ij(H, s + 4, i, j, -gamma);
      const double* gs = s + 1;
      if (Xq != nullptr) {
        dm_addu0x(Xq, gs, n, i, i, beta);
        dm_addu0x(Xq, gs, n, i, j, -beta);
        // If x moves with the atoms, the strength changes too and d2E/dR dq_i gains sigma_ij (ui
        // dx_i/dR + uj dx_j/dR). Without DX, x counts as fixed.
        if (DX != nullptr) {
          dm_addu0n(Xq, DX, n, i, i, s[0] * ub[ub_ui]);
          dm_addu0n(Xq, DX, n, i, j, s[0] * ub[ub_uj]);
        }
      }
      if (Xx != nullptr) {
        // These are the position derivatives of the y of dm_u0bsx: the first two calls fill column
        // i with the ui part, the last two column j with the uj part.
        dm_addu0x(Xx, gs, n, i, i, ub[ub_ui] * q[i]);
        dm_addu0x(Xx, gs, n, i, j, -ub[ub_ui] * q[i]);
        dm_addu0x(Xx, gs, n, j, i, ub[ub_uj] * q[i]);
        dm_addu0x(Xx, gs, n, j, j, -ub[ub_uj] * q[i]);
      }
      if (Xp != nullptr) {
        // p is multiplied by ub v, which holds no x, so no DX term arises here.
        dm_addu0x(Xp, gs, n, i, i, ub[ub_v]);
        dm_addu0x(Xp, gs, n, i, j, -ub[ub_v]);
      }
    }
}

void dm_umbs(double* mu0, const double* x, const double* R, const int32_t* e, const DmData* b, int n) {
  int c = 0;
  for (int i = 0; i < n; ++i) {
    const int L = b->n[e[i]].lmul, nL = ncomp(L);
    double* m = mu0 + c;
    c += nL;
    // Cleared before any neighbour is added, so a lone atom ends with zeros and repeated calls do
    // not accumulate.
    for (int k = 0; k < nL; ++k) m[k] = 0;
    for (int j = 0; j < n; ++j) {
      if (j == i || L <= 0) continue;
      const double* vb = dm_vb(b, e[i], e[j]);
      double U[kMaxComp], cl[3];
      dm_umij(U, R + 3 * i, R + 3 * j, vb, L, 0);
      strengths(cl, vb, x, i, j, L);
      dm_ladd(m, U, cl, 1, L, 1);
    }
  }
}

void dm_umbsx(double* g, double* y, const double* mu, const double* x, const double* R, const int32_t* e,
              const DmData* b, int n) {
  int c = 0;
  for (int i = 0; i < n; ++i) {
    const int L = b->n[e[i]].lmul, nL = ncomp(L);
    const double* mi = mu + c;
    c += nL;
    if (L <= 0) continue;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double* vb = dm_vb(b, e[i], e[j]);
      double U[4 * kMaxComp], cl[3], p[3];
      dm_umij(U, R + 3 * i, R + 3 * j, vb, L, 1);
      strengths(cl, vb, x, i, j, L);
      // The projections use U without strengths, since a derivative over x_i or x_j replaces the
      // strength by ui or uj.
      dm_ldot(p, mi, U, 1, L);
      if (y != nullptr)
        for (int l = 1; l <= L; ++l) {
          y[i] += vb[3 * vb_ui + l - 1] * p[l - 1];
          y[j] += vb[3 * vb_uj + l - 1] * p[l - 1];
        }
      // Scaling starts at U + nL because only the three derivative blocks are read from here on.
      dm_lmuln(U + nL, cl, 1, L, 3);
      for (int a = 0; a < 3; ++a) {
        double t = 0;
        for (int k = 0; k < nL; ++k) t += mi[k] * U[(1 + a) * nL + k];
        g[3 * i + a] += t;
        g[3 * j + a] -= t;
      }
    }
  }
}

void dm_umbsxx(double* H, double* Xmu, double* Xx, const double* mu, const double* x, const double* DX, const double* R,
               const int32_t* e, const DmData* b, int n) {
  int M = 0;
  for (int i = 0; i < n; ++i) M += ncomp(b->n[e[i]].lmul);
  int c = 0;
  for (int i = 0; i < n; ++i) {
    const int L = b->n[e[i]].lmul, nL = ncomp(L);
    const int ci = c;
    const double* mi = mu + c;
    c += nL;
    if (L <= 0) continue;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double* vb = dm_vb(b, e[i], e[j]);
      double U[10 * kMaxComp], cl[3];
      dm_umij(U, R + 3 * i, R + 3 * j, vb, L, 2);
      strengths(cl, vb, x, i, j, L);
      // Must stay ahead of the dm_lmuln call below: the derivative over x needs the
      // first-derivative blocks while they are still free of strengths.
      if (Xx != nullptr) {
        double p[3 * 3];
        dm_ldotn(p, mi, U + nL, 1, L, 3);
        double t1[3] = {}, t2[3] = {};
        for (int a = 0; a < 3; ++a)
          for (int l = 1; l <= L; ++l) {
            t1[a] += vb[3 * vb_ui + l - 1] * p[a * L + l - 1];
            t2[a] += vb[3 * vb_uj + l - 1] * p[a * L + l - 1];
          }
        dm_addu0x(Xx, t1, n, i, i, 1);
        dm_addu0x(Xx, t1, n, i, j, -1);
        dm_addu0x(Xx, t2, n, j, i, 1);
        dm_addu0x(Xx, t2, n, j, j, -1);
      }
      // Only the part of mu0 that follows x(R) is added here, as value blocks times ui or uj times
      // the rows of DX; the direct part comes at the end of the loop body.
      if (Xmu != nullptr && DX != nullptr) {
        double v1[kMaxComp], v2[kMaxComp];
        for (int k = 0; k < nL; ++k) v1[k] = v2[k] = U[k];
        dm_lmul(v1, vb + 3 * vb_ui, 1, L);
        dm_lmul(v2, vb + 3 * vb_uj, 1, L);
        dm_addumn(Xmu, v1, DX, M, nL, ci, i, n);
        dm_addumn(Xmu, v2, DX, M, nL, ci, j, n);
      }
      // Nine blocks, three first and six second derivatives, take the strengths in place. The
      // Hessian contraction and the direct Xmu term below both rely on them being scaled.
      dm_lmuln(U + nL, cl, 1, L, 9);
      double s[6];
      for (int k = 0; k < 6; ++k) {
        double t = 0;
        for (int m = 0; m < nL; ++m) t += mi[m] * U[(4 + k) * nL + m];
        s[k] = t;
      }
      r3adds6ij(H, s, i, i, 1);
      r3adds6ij(H, s, j, j, 1);
      r3adds6ij(H, s, i, j, -1);
      if (Xmu != nullptr) {
        // E is linear in mu, so the mixed derivative is the scaled first-derivative block itself,
        // not contracted with mu.
        dm_addumx(Xmu, U + nL, M, nL, ci, i, 1);
        dm_addumx(Xmu, U + nL, M, nL, ci, j, -1);
      }
    }
  }
}

void dm_u1(double* Dq, const double* R, int n) {
  // R is stored atom by atom but Dq direction by direction: with n = 4, atom 1 and c = 2, Dq[9] =
  // -R[5].
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < n; ++i) Dq[c * n + i] = -R[3 * i + c];
}

void dm_u1x(double* DX, const double* q, int n) {
  // Each atom touches just three entries, the ones where the coordinate and the dipole direction
  // agree: atom 1 changes DX[9], DX[13] and DX[17] by -q[1].
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) DX[(3 * i + c) * 3 + c] -= q[i];
}

void dm_um1(double* Dmu, const int32_t* L, int n) {
  if (n <= 0) return;
  // M is the row length, so it must be complete before any entry is placed. L = {1, 2} gives M = 3
  // + 8 = 11, and atom 1 (c = 3) is set at 4 for x, 11 + 5 = 16 for y and 22 + 3 = 25 for z.
  int M = 0;
  for (int i = 0; i < n; ++i) M += ncomp(L[i]);
  for (int k = 0; k < 3 * M; ++k) Dmu[k] = 0;
  constexpr double kSqrt3 = 1.7320508075688772;
  for (int i = 0, c = 0; i < n; c += ncomp(L[i]), ++i) {
    if (L[i] <= 0) continue;
    Dmu[0 * M + c + 1] = -kSqrt3;  // x: the 1c component
    Dmu[1 * M + c + 2] = -kSqrt3;  // y: 1s
    Dmu[2 * M + c] = -kSqrt3;      // z: m = 0
  }
}

}  // namespace qv
