// C6 model 1: one quantity per point, q = w sqrt(3/4) rho omega0^(-3/2)
// (fc6e), and the pair kernel f(r) = -1/(r^2 + a^2)^3 of the distance alone;
// E = (1/2) sum_ij q_i q_j f(r_ij), u_i = sum_j f(r_ij) q_j.
// Kernel derivatives with d = x_i - x_j, D = r^2 + a^2: df/dx_i = 6 d / D^4,
// d2f/dx_i dx_i = 6 delta / D^4 - 48 d d / D^5 (packed xx, xy, yy, xz, yz, zz).
// Points move with their atoms: a pair on two atoms gives +g and -g to
// them, a pair on one atom nothing.
//
// Tests: tests/dft/c6/c6_models_test.cpp.
#include <cmath>
#include <cstdio>

#include "dft/c6/c6_local_response.hpp"
#include "dft/c6/c6_models.hpp"
#include "dft/c6/c6_pairs.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// Density at or below which a point counts as empty. The point routines below return zeros there,
// because fc6e would divide by powers of rho and by omega0.
constexpr double kTiny = 5.421010862427522e-20;  // 2^-64

}  // namespace

// Calls fc6e at order 0 and leaves the weight w out, so q[0] is the value per unit weight. For rho
// = 1 and zero gradient, omega0 = 2.0467 and q[0] = 0.2958.
void c6_1_di(double* q, const double* pd, const double* par) {
  if (pd[0] <= kTiny) {
    q[0] = 0.0;
    return;
  }
  double f[6];
  fc6e(f, 0, pd[0], c6_sigma(pd), par[0]);
  q[0] = f[0];
}

// First derivatives in (rho, g_x, g_y, g_z), with pd holding rho and then the gradient. As s =
// |g|^2, each gradient slot is f_s times 2 g_k. A null u means factor 1, which gives the bare
// derivatives of q.
void c6_1_vi(double* v, const double* pd, const double* u, const double* par) {
  if (pd[0] <= kTiny) {
    for (int k = 0; k < 4; ++k) v[k] = 0.0;
    return;
  }
  double f[6];
  fc6e(f, 1, pd[0], c6_sigma(pd), par[0]);
  const double c = u != nullptr ? u[0] : 1.0;
  v[0] = c * f[1];
  for (int k = 0; k < 3; ++k) v[1 + k] = c * 2.0 * f[2] * pd[1 + k];
}

// Like c6_1_vi plus second derivatives, but u must not be null here. u is held fixed, so h covers
// only the point's own curvature. Slots of h: rho-rho, the three rho-g_k, then the gradient block
// packed xx, xy, yy, xz, yz, zz.
void c6_1_vvi(double* v, double* h, const double* pd, const double* u, const double* par) {
  if (pd[0] <= kTiny) {
    for (int k = 0; k < 4; ++k) v[k] = 0.0;
    for (int k = 0; k < 10; ++k) h[k] = 0.0;
    return;
  }
  double f[6];
  fc6e(f, 2, pd[0], c6_sigma(pd), par[0]);
  const double c = u[0];
  const double* g = pd + 1;
  v[0] = c * f[1];
  for (int k = 0; k < 3; ++k) v[1 + k] = c * 2.0 * f[2] * g[k];
  h[0] = c * f[3];
  for (int k = 0; k < 3; ++k) h[1 + k] = c * 2.0 * f[4] * g[k];
  int n = 4;
  // Differentiating 2 f_s g_a once more gives 4 f_ss g_a g_b plus 2 f_s on the diagonal. With c =
  // 1, g = (1, 2, 0), f_s = 0.5 and f_ss = 0.25: xx = 2, xy = 2, yy = 5.
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a <= b; ++a) h[n++] = c * (4.0 * f[5] * g[a] * g[b] + (a == b ? 2.0 * f[2] : 0.0));
}

// a2 is the squared damping length. It keeps the kernel finite for a point with itself: at zero
// distance and a2 = 2 the value is -1/8.
void c6_1_fij(double* f, const double* xi, const double* xj, double a2) {
  const double dx = xi[0] - xj[0], dy = xi[1] - xj[1], dz = xi[2] - xj[2];
  const double D = dx * dx + dy * dy + dz * dz + a2;
  *f = -1.0 / (D * D * D);
}

void c6_1_fxij(double* f, double* g, const double* xi, const double* xj, double a2) {
  const double d[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  const double D = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + a2;
  const double i3 = 1.0 / (D * D * D);
  *f = -i3;
  const double c = 6.0 * i3 / D;
  for (int k = 0; k < 3; ++k) g[k] = c * d[k];
}

// The kernel depends on x_i - x_j only, so h is also the second derivative in x_j, and the mixed
// block is -h. For d = (1, 0, 0) and a2 = 1, D = 2: g_x = 0.375, h_xx = 0.375 - 1.5 = -1.125, h_yy
// = 0.375.
void c6_1_fxyij(double* f, double* g, double* h, const double* xi, const double* xj, double a2) {
  const double d[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  const double D = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + a2;
  const double i3 = 1.0 / (D * D * D), i4 = i3 / D, i5 = i4 / D;
  *f = -i3;
  for (int k = 0; k < 3; ++k) g[k] = 6.0 * i4 * d[k];
  int n = 0;
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a <= b; ++a) h[n++] = (a == b ? 6.0 * i4 : 0.0) - 48.0 * i5 * d[a] * d[b];
}

// Adds to u without clearing it, so block pairs can be accumulated one after another. Points with
// q <= 0 neither give nor receive a term.
void c6_1_E_n2(double* u, const double* q, const double* x, int, int i0, int j0, double a, int ni, int nj) {
  const double a2 = a * a;
  for (int j = j0; j < j0 + nj; ++j) {
    if (q[j] <= 0.0) continue;
    // Equal starts mark a diagonal block: i then runs up to j and ni is not used, so each
    // unordered pair comes up once. With i0 = j0 = 0 and nj = 2 the pairs are (0,0), (0,1), (1,1).
    const int iend = i0 == j0 ? j + 1 : i0 + ni;
    for (int i = i0; i < iend; ++i) {
      if (q[i] <= 0.0) continue;
      double f;
      c6_1_fij(&f, x + 3 * i, x + 3 * j, a2);
      u[i] += f * q[j];
      // A point with itself adds its term once; without the test u_i would get it twice.
      if (i != j) u[j] += f * q[i];
    }
  }
}

// Potential and nuclear gradient in one pass. No point is skipped, so u is also filled where q =
// 0. The factor 1/2 of E cancels against the two orders of a pair, so each unordered pair adds the
// full q_i q_j g.
void c6_1_Ex_n2(double* u, double* grad, const double* q, const double* x, const int* atom, int, double a, int i0,
                int j0, int ni, int nj) {
  const double a2 = a * a;
  for (int j = j0; j < j0 + nj; ++j) {
    const int iend = i0 == j0 ? j + 1 : i0 + ni;
    for (int i = i0; i < iend; ++i) {
      double f, g[3];
      c6_1_fxij(&f, g, x + 3 * i, x + 3 * j, a2);
      u[i] += f * q[j];
      if (i == j) continue;
      u[j] += f * q[i];
      const double qq = q[i] * q[j];
      for (int k = 0; k < 3; ++k) {
        grad[3 * atom[i] + k] += qq * g[k];
        grad[3 * atom[j] + k] -= qq * g[k];
      }
    }
  }
}

// Derivatives of the potential at fixed q, one row of 3 natom numbers per point. The self pair is
// left out because its distance never changes.
void c6_1_Eux_n2(double* dudR, const double* q, const double* x, const int* atom, int, int natom, double a, int i0,
                 int j0, int ni, int nj, const double* off) {
  const double a2 = a * a;
  const long row = 3L * natom;
  for (int j = j0; j < j0 + nj; ++j) {
    const int iend = i0 == j0 ? j : i0 + ni;
    for (int i = i0; i < iend; ++i) {
      double f, g[3];
      c6_1_fxij(&f, g, x + 3 * i, x + 3 * j, a2);
      // With off given, the pair goes to c6_add_turned as A = du_i/dx_i and B = du_j/dx_i, and the
      // direct accumulation below is passed over.
      if (off != nullptr) {
        const double A[3] = {q[j] * g[0], q[j] * g[1], q[j] * g[2]}, B[3] = {q[i] * g[0], q[i] * g[1], q[i] * g[2]};
        c6_add_turned<1>(dudR, nullptr, i, j, atom[i], atom[j], natom, A, B, nullptr, off);
        continue;
      }
      double* ri = dudR + row * i;
      double* rj = dudR + row * j;
      for (int k = 0; k < 3; ++k) {
        ri[3 * atom[i] + k] += q[j] * g[k];
        ri[3 * atom[j] + k] -= q[j] * g[k];
        rj[3 * atom[i] + k] += q[i] * g[k];
        rj[3 * atom[j] + k] -= q[i] * g[k];
      }
    }
  }
}

void c6_1_Exy_n2(double* dudR, double* hess, const double* q, const double* x, const int* atom, int, double a,
                 int natom, int i0, int j0, int ni, int nj, const double* off) {
  const double a2 = a * a;
  const long row = 3L * natom;
  for (int j = j0; j < j0 + nj; ++j) {
    const int iend = i0 == j0 ? j : i0 + ni;
    for (int i = i0; i < iend; ++i) {
      double f, g[3], h[6];
      c6_1_fxyij(&f, g, h, x + 3 * i, x + 3 * j, a2);
      if (off != nullptr) {
        const double A[3] = {q[j] * g[0], q[j] * g[1], q[j] * g[2]}, B[3] = {q[i] * g[0], q[i] * g[1], q[i] * g[2]};
        double t[6];
        for (int k = 0; k < 6; ++k) t[k] = q[i] * q[j] * h[k];
        c6_add_turned<1>(dudR, hess, i, j, atom[i], atom[j], natom, A, B, t, off);
        continue;
      }
      double* ri = dudR + row * i;
      double* rj = dudR + row * j;
      for (int k = 0; k < 3; ++k) {
        ri[3 * atom[i] + k] += q[j] * g[k];
        ri[3 * atom[j] + k] -= q[j] * g[k];
        rj[3 * atom[i] + k] += q[i] * g[k];
        rj[3 * atom[j] + k] -= q[i] * g[k];
      }
      // Two points on one atom move together, so their distance and energy have no second
      // derivative. The test comes after the dudR rows, whose two contributions cancel by
      // themselves.
      if (atom[i] == atom[j]) continue;
      double t[6];
      for (int k = 0; k < 6; ++k) t[k] = q[i] * q[j] * h[k];
      c6_add_block(hess, atom[i], atom[i], t, 1.0);
      c6_add_block(hess, atom[j], atom[j], t, 1.0);
      // The mixed block is stored once, with the larger atom index first. t is symmetric, so
      // swapping the atoms needs no transpose.
      c6_add_block(hess, atom[i] > atom[j] ? atom[i] : atom[j], atom[i] > atom[j] ? atom[j] : atom[i], t, -1.0);
    }
  }
}

// Applies the kernel matrix to m columns at once, with the m values of a point lying side by side.
// u is linear in q, so the response needs dq but not q itself.
void c6_1_Eu_n2(double* du, const double* dq, const double* x, int, int m, int i0, double a, int j0, int ni, int nj,
                const int* atom, int dense) {
  const double a2 = a * a;
  for (int j = j0; j < j0 + nj; ++j) {
    const int iend = i0 == j0 ? j + 1 : i0 + ni;
    for (int i = i0; i < iend; ++i) {
      double f;
      c6_1_fij(&f, x + 3 * i, x + 3 * j, a2);
      double* di = du + static_cast<long>(m) * i;
      double* dj = du + static_cast<long>(m) * j;
      const double* qi = dq + static_cast<long>(m) * i;
      const double* qj = dq + static_cast<long>(m) * j;
      // to_i and to_j are compile-time tags, so the column loops carry no test of which end
      // receives the result.
      c6_pair_columns(m, dense, atom, i, j, [&](int c0, int c1, auto to_i, auto to_j) {
        if constexpr (to_i)
          for (int c = c0; c < c1; ++c) di[c] += f * qj[c];
        if constexpr (to_j)
          if (i != j)
            for (int c = c0; c < c1; ++c) dj[c] += f * qi[c];
      });
    }
  }
}

// Checks g against differences of f, and h against differences of g. The displaced values come
// from c6_1_fxij, so the check also ties the two kernel routines to each other.
void c6_1_fxyij_test(const double* xi, const double* xj, double a2) {
  constexpr double h = 1e-4;
  const char axis[3] = {'x', 'y', 'z'};
  double f, g[3], hh[6], max1 = 0.0, max2 = 0.0;
  c6_1_fxyij(&f, g, hh, xi, xj, a2);
  for (int k = 0; k < 3; ++k) {
    double xp[3] = {xi[0], xi[1], xi[2]}, xm[3] = {xi[0], xi[1], xi[2]};
    xp[k] += h;
    xm[k] -= h;
    double fp, fm, gp[3], gm[3];
    c6_1_fxij(&fp, gp, xp, xj, a2);
    c6_1_fxij(&fm, gm, xm, xj, a2);
    const double d1 = g[k] - (fp - fm) / (2 * h);
    max1 = std::fmax(max1, std::fabs(d1));
    std::printf("f%c=%13.10lf (%13.10lf)\n", axis[k], g[k], d1);
    for (int l = 0; l < 3; ++l) {
      const double an = hh[packed_index(k, l)];
      const double d2 = an - (gp[l] - gm[l]) / (2 * h);
      max2 = std::fmax(max2, std::fabs(d2));
      std::printf("f%c%c=%13.10lf (%13.10lf)\n", axis[k], axis[l], an, d2);
    }
  }
  std::printf("max1=%5.0e max2=%5.0e\n", max1, max2);
  std::fflush(stdout);
}

}  // namespace qv
