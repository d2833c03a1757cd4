// Equations of one point of a chain in internal coordinates: the gradient
// with its part along the path tangent taken out (a projected point) or the
// whole gradient (a free point), its Jacobians with respect to the point and
// its two neighbours, and the two segment lengths meeting at the point with
// their gradients.
//
// The tangent is built from internal differences tau = q_f - q_p (one-sided
// at an end) and turned Cartesian by t = M^-1 B^T W tau, M = B^T W B + I(x);
// I(x) = sum T T^T + sum R R^T over the weighted translations and rotations
// about the weighted centre makes M regular. Segment lengths are the
// mass-weighted norms of t_p = M^-1 B^T W (q - q_p) and t_f = M^-1 B^T W (q_f - q).
// The residual of a projected point is F = g - (g.t / t.Dt) D t, D = diag(m).
//
// Full n x n matrices inside are stored column by column (entry (r, c) at
// c n + r) like CoordXX; the Jacobians handed out are row-major. Tested by
// tests/geometry/drivers/path_equations_test.cpp (central differences).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/drivers/drivers.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Weighted centre (per atom, weight m[3a]) and the rigid rotations R (3 rows of n) about it.
double rotations(double* R, double* c, const double* x, const double* m, int n) {
  double total = 0.0;
  c[0] = c[1] = c[2] = 0.0;
  for (int i = 0; i < n; ++i) {
    c[i % 3] += m[i] * x[i];
    total += m[i];
  }
  for (int a = 0; a < 3; ++a) c[a] = total > 0.0 ? 3.0 * c[a] / total : 0.0;
  for (int i = 0; 3 * i + 2 < n; ++i) {
    const double w = m[3 * i];
    const double y0 = w * (x[3 * i] - c[0]), y1 = w * (x[3 * i + 1] - c[1]), y2 = w * (x[3 * i + 2] - c[2]);
    double* r0 = R + 3 * i;
    double* r1 = r0 + n;
    double* r2 = r1 + n;
    r0[0] = 0.0, r0[1] = y2, r0[2] = -y1;
    r1[0] = -y2, r1[1] = 0.0, r1[2] = y0;
    r2[0] = y1, r2[1] = -y0, r2[2] = 0.0;
  }
  return total / 3.0;
}

// Levi-Civita symbol of (a, e, d).
double eps3(int a, int e, int d) {
  if (a == e || e == d || a == d) return 0.0;
  return ((e - a + 3) % 3 == 1) ? 1.0 : -1.0;
}

// y = A v, A full column-major n x n.
void full_times(double* y, const double* A, const double* v, int n) {
  clear(y, n, 0.0);
  for (int c = 0; c < n; ++c) add(y, A + static_cast<int64_t>(n) * c, n, v[c]);
}

// C = A B, all full column-major n x n.
void full_product(double* C, const double* A, const double* B, int n) {
  for (int c = 0; c < n; ++c) full_times(C + static_cast<int64_t>(n) * c, A, B + static_cast<int64_t>(n) * c, n);
}

// Scratch of one PathEqR call.
struct Point {
  int n, nk;
  const int32_t* K;
  const double* w;
  const double* m;
  const double* x;
  double *q, *B, *B2, *Minv, *sig, *cart, *E;
};

// Q = d(M u - B^T W sigma)/dx at fixed u and sigma (column-major, overwritten).
void tangent_jacobian(double* Q, const Point& p, const double* u, const double* sigma) {
  const int n = p.n, nk = p.nk;
  clear(Q, static_cast<int64_t>(n) * n, 0.0);
  clear(p.sig, nk, 0.0);
  CoordMul(p.B, const_cast<double*>(u), p.sig, p.K, 0);
  for (int k = 0; k < nk; ++k) p.sig[k] = p.w[k] * (p.sig[k] - sigma[k]);
  CoordXXr(Q, p.B2, p.sig, p.K, n, nk, 1);
  clear(p.E, static_cast<int64_t>(kCoordB) * nk, 0.0);
  CoordMul3(p.B2, u, p.E, p.K);
  CoordXX(Q, p.B, p.E, p.w, p.K, n, nk, 1);
  inertx(Q, p.x, p.m, u, n);
}

// out = M^-1 B^T W sigma.
void to_cartesian(double* out, const Point& p, const double* sigma) {
  for (int k = 0; k < p.nk; ++k) p.sig[k] = p.w[k] * sigma[k];
  clear(p.cart, p.n, 0.0);
  CoordMul(p.B, p.cart, p.sig, p.K, 1);
  full_times(out, p.Minv, p.cart, p.n);
}

}  // namespace

void inert(double* A, const double* x, const double* m, int n) {
  if (n < 3) return;
  double* R = arena_alloc<double>(3 * static_cast<int64_t>(n));
  double c[3];
  rotations(R, c, x, m, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = i % 3 == j % 3 ? m[i] * m[j] : 0.0;
      for (int a = 0; a < 3; ++a) s += R[static_cast<int64_t>(n) * a + i] * R[static_cast<int64_t>(n) * a + j];
      A[packed_index(i, j)] += s;
    }
  arena_free(R);
}

void inertx(double* J, const double* x, const double* m, const double* u, int n) {
  if (n < 3) return;
  const int N = n / 3;
  double* R = arena_alloc<double>(3 * static_cast<int64_t>(n));
  double c[3];
  const double total = rotations(R, c, x, m, n);
  double Ru[3], ubar[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < 3; ++a) Ru[a] = dot(R + static_cast<int64_t>(n) * a, u, n);
  for (int k = 0; k < N; ++k)
    for (int f = 0; f < 3; ++f) ubar[f] += m[3 * k] * u[3 * k + f] / total;
  // dR_a[i, e]/dx[j, b] = eps(a, e, b) m_i (delta_ij - m_j / total).
  for (int j = 0; j < N; ++j) {
    const double mj = m[3 * j];
    for (int b = 0; b < 3; ++b) {
      double* col = J + static_cast<int64_t>(n) * (3 * j + b);
      for (int a = 0; a < 3; ++a) {
        double uR = 0.0;  // u . dR_a/dx[j, b]
        for (int f = 0; f < 3; ++f) uR += eps3(a, f, b) * mj * (u[3 * j + f] - ubar[f]);
        const double* Ra = R + static_cast<int64_t>(n) * a;
        for (int i = 0; i < N; ++i) {
          const double dij = (i == j ? 1.0 : 0.0) - mj / total;
          for (int e = 0; e < 3; ++e)
            col[3 * i + e] += eps3(a, e, b) * m[3 * i] * dij * Ru[a] + Ra[3 * i + e] * uR;
        }
      }
    }
  }
  arena_free(R);
}

void PathEqR(double* F, double* Jx, double* Jp, double* Jf, double* sp, double* sf, double* dsp_x, double* dsf_x,
             double* dsp_p, double* dsf_f, const double* x, const double* g, const double* H, const double* xp,
             const double* xf, const double* m, const double* w, const int32_t* K, int n, int nk, int has_prev,
             int has_next, int projected) {
  const int64_t nn = static_cast<int64_t>(n) * n;
  const int64_t np = packed_size(n);
  const int64_t bsize = static_cast<int64_t>(kCoordB) * nk;
  double* work = arena_alloc<double>(8 * static_cast<int64_t>(nk) + 3 * bsize + static_cast<int64_t>(kCoordB2) * nk +
                                     np + 9 * nn + 12 * static_cast<int64_t>(n) + 1);
  Point p{n, nk, K, w, m, x, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  p.q = work;
  double* qo = p.q + nk;  // neighbour values
  double* L = qo + nk;
  double* Nf = L + nk;
  double* tau = Nf + nk;
  p.sig = tau + nk;
  double* spare = p.sig + nk;  // 2 nk
  p.B = spare + 2 * nk;
  double* Bp = p.B + bsize;
  p.E = Bp + bsize;
  p.B2 = p.E + bsize;
  double* Mp = p.B2 + static_cast<int64_t>(kCoordB2) * nk;
  double* V = Mp + np;
  p.Minv = V + nn;
  double* Q = p.Minv + nn;
  double* Jt = Q + nn;    // tangent derivative
  double* Sp = Jt + nn;   // M^-1 B^T W B_p
  double* Sf = Sp + nn;   // M^-1 B^T W B_f
  double* S = Sf + nn;    // M^-1 B^T W B
  double* Tmp = S + nn;
  double* Jy = Tmp + nn;  // one Jacobian, column-major
  double* ev = Jy + nn;
  double* t = ev + n;
  double* tp = t + n;
  double* tf = tp + n;
  double* Dt = tf + n;
  double* v1 = Dt + n;
  double* v2 = v1 + n;
  p.cart = v2 + n;
  double* Ht = p.cart + n;

  CoordVal(p.q, p.B, p.B2, x, K);
  clear(Mp, np, 0.0);
  CoordXX(Mp, p.B, p.B, w, K, n, nk, 0);
  inert(Mp, x, m, n);
  diagm(Mp, V, ev, n);
  clear(p.Minv, nn, 0.0);
  for (int k = 0; k < n; ++k) {
    const double* v = V + static_cast<int64_t>(n) * k;
    const double f = ev[k] != 0.0 ? 1.0 / std::fabs(ev[k]) : 0.0;
    for (int c = 0; c < n; ++c) add(p.Minv + static_cast<int64_t>(n) * c, v, n, f * v[c]);
  }

  clear(L, nk, 0.0);
  clear(Nf, nk, 0.0);
  if (has_prev) {
    CoordVal(qo, Bp, nullptr, xp, K);
    for (int k = 0; k < nk; ++k) L[k] = p.q[k] - qo[k];
    ang2pi(L, K);
    clear(Sp, nn, 0.0);
    CoordXX(Sp, p.B, Bp, w, K, n, nk, 1);
    copy(Tmp, Sp, nn);
    full_product(Sp, p.Minv, Tmp, n);
  }
  if (has_next) {
    CoordVal(qo, Bp, nullptr, xf, K);
    for (int k = 0; k < nk; ++k) Nf[k] = qo[k] - p.q[k];
    ang2pi(Nf, K);
    clear(Sf, nn, 0.0);
    CoordXX(Sf, p.B, Bp, w, K, n, nk, 1);
    copy(Tmp, Sf, nn);
    full_product(Sf, p.Minv, Tmp, n);
  }
  for (int k = 0; k < nk; ++k) tau[k] = L[k] + Nf[k];
  to_cartesian(t, p, tau);
  to_cartesian(tp, p, L);
  to_cartesian(tf, p, Nf);
  double tpt = 0.0, tft = 0.0, tdt = 0.0;
  for (int i = 0; i < n; ++i) {
    tpt += m[i] * tp[i] * tp[i];
    tft += m[i] * tf[i] * tf[i];
    tdt += m[i] * t[i] * t[i];
    Dt[i] = m[i] * t[i];
  }
  *sp = std::sqrt(tpt);
  *sf = std::sqrt(tft);

  // A point without a tangent (no neighbours, or both on it) has no direction
  // to project out: it keeps its whole gradient.
  const bool project = projected != 0 && tdt > 0.0;
  if (projected != 0 && !project) std::printf(" PathEqR: zero path tangent, the whole gradient is kept\n");
  const double gt = dot(g, t, n);
  copy(F, g, n);
  if (project) add(F, Dt, n, -gt / tdt);

  if (Jx == nullptr) {
    arena_free(work);
    return;
  }
  clear(S, nn, 0.0);
  CoordXX(S, p.B, p.B, w, K, n, nk, 1);
  copy(Tmp, S, nn);
  full_product(S, p.Minv, Tmp, n);

  // Row-major output of a column-major Jacobian.
  auto put = [&](double* out, const double* Jc) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) out[static_cast<int64_t>(n) * r + c] = Jc[static_cast<int64_t>(n) * c + r];
  };
  if (!project) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) Jx[static_cast<int64_t>(n) * r + c] = H[packed_index(r, c)];
    if (has_prev) clear(Jp, nn, 0.0);
    if (has_next) clear(Jf, nn, 0.0);
  } else {
    if (has_prev) clear(Jp, nn, 0.0);
    if (has_next) clear(Jf, nn, 0.0);
    for (int r = 0; r < n; ++r) {
      double s = 0.0;
      for (int c = 0; c < n; ++c) s += H[packed_index(r, c)] * t[c];
      Ht[r] = s;
    }
    // dF/dy from the tangent derivative Jt (column-major) and, for y = x, H.
    auto jacobian = [&](double* out, bool self) {
      for (int c = 0; c < n; ++c) {
        const double* col = Jt + static_cast<int64_t>(n) * c;
        const double a = (dot(col, g, n) + (self ? Ht[c] : 0.0)) / tdt;
        const double b = gt * 2.0 * dot(col, Dt, n) / (tdt * tdt);
        double* jc = Jy + static_cast<int64_t>(n) * c;
        for (int r = 0; r < n; ++r)
          jc[r] = (self ? H[packed_index(r, c)] : 0.0) - gt / tdt * m[r] * col[r] - Dt[r] * a + Dt[r] * b;
      }
      put(out, Jy);
    };
    tangent_jacobian(Q, p, t, tau);
    full_product(Jt, p.Minv, Q, n);
    scale(Jt, nn, -1.0);
    if (!has_prev) add(Jt, S, nn, -1.0);
    if (!has_next) add(Jt, S, nn, 1.0);
    jacobian(Jx, true);
    if (has_prev) {
      copy(Jt, Sp, nn);
      scale(Jt, nn, -1.0);
      jacobian(Jp, false);
    }
    if (has_next) {
      copy(Jt, Sf, nn);
      jacobian(Jf, false);
    }
  }

  // Length gradients: (dt/dy)^T D t / s for each existing neighbour.
  auto length_gradient = [&](double* out, const double* Jc, const double* tv, double s) {
    for (int c = 0; c < n; ++c) {
      double v = 0.0;
      for (int r = 0; r < n; ++r) v += Jc[static_cast<int64_t>(n) * c + r] * m[r] * tv[r];
      out[c] = s > 0.0 ? v / s : 0.0;
    }
  };
  if (has_prev) {
    tangent_jacobian(Q, p, tp, L);
    full_product(Jt, p.Minv, Q, n);
    scale(Jt, nn, -1.0);
    add(Jt, S, nn, 1.0);
    length_gradient(dsp_x, Jt, tp, *sp);
    copy(Jt, Sp, nn);
    scale(Jt, nn, -1.0);
    length_gradient(dsp_p, Jt, tp, *sp);
  }
  if (has_next) {
    tangent_jacobian(Q, p, tf, Nf);
    full_product(Jt, p.Minv, Q, n);
    scale(Jt, nn, -1.0);
    add(Jt, S, nn, -1.0);
    length_gradient(dsf_x, Jt, tf, *sf);
    length_gradient(dsf_f, Sf, tf, *sf);
  }
  (void)v1;
  (void)v2;
  arena_free(work);
}

void PathTestR(const double* x, const double* g, const double* H, const double* xp, const double* xf, const double* m,
               const double* w, const int32_t* K, int n, int nk, int has_prev, int has_next, int projected) {
  std::printf("ka=%d,kb=%d,kp=%d\n", has_prev, has_next, projected);
  const int64_t nn = static_cast<int64_t>(n) * n;
  double* work = arena_alloc<double>(3 * nn + 9 * static_cast<int64_t>(n) + 4 * static_cast<int64_t>(n) + 1);
  double* Jx = work;
  double* Jp = Jx + nn;
  double* Jf = Jp + nn;
  double* F = Jf + nn;
  double* Fa = F + n;
  double* Fb = Fa + n;
  double* y = Fb + n;     // moved x
  double* ya = y + n;     // moved previous point
  double* yb = ya + n;    // moved next point
  double* gm = yb + n;    // moved gradient
  double* dsp_x = gm + n;
  double* dsf_x = dsp_x + n;
  double* dsp_p = dsf_x + n;
  double* dsf_f = dsp_p + n;
  double* col = dsf_f + n;
  double sp = 0.0, sf = 0.0, spa = 0.0, sfa = 0.0, spb = 0.0, sfb = 0.0;
  PathEqR(F, Jx, Jp, Jf, &sp, &sf, dsp_x, dsf_x, dsp_p, dsf_f, x, g, H, xp, xf, m, w, K, n, nk, has_prev, has_next,
          projected);
  constexpr double h = 0.001;
  // which 0: x (g moves with H), 1: previous point, 2: next point.
  auto column = [&](int which, int k) {
    copy(y, x, n);
    copy(gm, g, n);
    if (has_prev) copy(ya, xp, n);
    if (has_next) copy(yb, xf, n);
    double* target = which == 0 ? y : (which == 1 ? ya : yb);
    for (int sgn = 1; sgn >= -1; sgn -= 2) {
      target[k] = (which == 0 ? x : (which == 1 ? xp : xf))[k] + sgn * h;
      if (which == 0)
        for (int r = 0; r < n; ++r) gm[r] = g[r] + sgn * h * H[packed_index(r, k)];
      PathEqR(sgn > 0 ? Fa : Fb, nullptr, nullptr, nullptr, sgn > 0 ? &spa : &spb, sgn > 0 ? &sfa : &sfb, nullptr,
              nullptr, nullptr, nullptr, y, gm, H, ya, yb, m, w, K, n, nk, has_prev, has_next, projected);
    }
    for (int r = 0; r < n; ++r) col[r] = (Fa[r] - Fb[r]) * 500.0;
  };
  auto block = [&](int which, const double* J, const char* tag) {
    double worst = 0.0;
    for (int k = 0; k < n; ++k) {
      column(which, k);
      std::printf("k=%2d:\n", k);
      for (int r = 0; r < n; ++r) std::printf(" %12.8lf", col[r]);
      std::printf("\n");
      for (int r = 0; r < n; ++r) {
        const double a = J[static_cast<int64_t>(n) * r + k];
        std::printf(" %12.8lf", a);
        if (std::fabs(a - col[r]) > worst) worst = std::fabs(a - col[r]);
      }
      std::printf("\n");
    }
    std::printf(" max(%s)=%5.0e\n", tag, worst);
  };
  auto lengths = [&](int which, const double* d, bool previous, const char* tag) {
    for (int k = 0; k < n; ++k) {
      column(which, k);
      const double num = previous ? (spa - spb) / (2 * h) : (sfa - sfb) / (2 * h);
      std::printf(" %s(%2d)=%10.7lf %10.7lf (%6.0e)\n", tag, k, d[k], num, d[k] - num);
    }
  };
  block(0, Jx, "fx");
  if (has_prev) {
    block(1, Jp, "fxa");
    lengths(0, dsp_x, true, "sax");
    lengths(1, dsp_p, true, "sxa");
  }
  if (has_next) {
    block(2, Jf, "fxb");
    lengths(0, dsf_x, false, "sbx");
    lengths(2, dsf_f, false, "sxb");
  }
  arena_free(work);
}

}  // namespace qv
