// Projection of Gaussian basis functions onto the harmonics of an ECP centre.
//
// The product S_jp(x - C) S_lm(x - B) exp(-alpha |x - B|^2) is expanded in
// Hermite Gaussians of exponent alpha at B (xxcoef per direction); the sphere
// mean of a Hermite Gaussian is the matching derivative by R = B - C of
//   G(R) = exp(-alpha (R^2 + r^2)) sinh(2 alpha r R)/(2 alpha r R),
// taken from its radial sequence (fecp) with Wint. Dividing by r^j turns
// the solid harmonic S_jp(x - C) into the unit-mean-square Y_jp.
//
// fecp: near the centre (e = sqrt(alpha) |R| small) the closed form divides
// by powers of e and loses every digit (at T = 0.05 nothing is left of the
// ninth derivative, at T = 0.6 eight digits), so below T = 2 and for small s
// G = exp(-T - s^2) phi(T) with phi = sinh(x)/x, x = 2 e s, and
// phi^(j)(T) = (2 s^2)^j i_j(x)/x^j (i_j the modified spherical Bessel
// function, a series of positive terms) is used, which keeps 11 digits of
// the first ten derivatives there (checked against 50-digit values on a grid
// of T and s). The closed form (Hermite polynomials of e -+ s, converted
// from e- to T-derivatives by a fixed table) serves larger T, where the
// alternating Leibniz sum of the series would cancel instead.
//
// Near the ECP centre (s^2 = alpha r^2 < 1/4) that expansion fails: the
// harmonic S_jp(x - C), written about B, has terms of size |R|^j that cancel
// to the r^j of the projection (at r = 1e-5 bohr nothing is left of degree
// 3, and the power-0 terms of an f channel weight those points with a
// finite r^2 U). There the projection is taken in the form
//   P_jp = sum_t E_t d^t/dR^t [Y_jp(R) g_j(R^2)],
// E_t the one-centre Hermite coefficients of the Cartesian primitive at B and
// Y_jp(R) g_j the sphere mean of Y_jp(W) exp(-alpha |r W - R|^2) by
// Hobson's theorem:
//   g_j(y) = exp(-alpha (r^2 + y)) (2 alpha r)^j psi_j(2 alpha^2 r^2 y),
//   psi_j(Y) = sum_m Y^m/(m! (2j+2m+1)!!),  psi_j' = psi_(j+1),
// every term carrying its r^j; the y-derivatives of g_j add terms of ratio
// below 2 s^2/3 to each other, so little cancels.
//
// Tests: tests/integrals/one_electron/ecp_test.cpp.
#include "integrals/one_electron/ecp_projection.hpp"

#include <algorithm>
#include <cmath>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/derivative_tables.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kMaxOrder = 40;
constexpr double kExpCut = 40.0;

// The semi-local rule of a centre (calibrated on HI, I2, CsF, NaH, InH,
// HgH2, AuH, KCl, SnH4 and OsO4 against 800 points: energies within 2e-10
// Eh, gradients within 1e-9 Eh/bohr). The last useful radius
// sqrt(kExpCut / a_min) of the widest channel term lies at r/s = kEcpGridSpan
// (s no less than kEcpGridScale), and the step at kEcpGridWidths widths of
// each term is below kEcpGridStep of its width 1/sqrt(a).
constexpr double kEcpGridScale = 1.5;
constexpr double kEcpGridSpan = 2.0;
constexpr double kEcpGridWidths = 4.0;
constexpr double kEcpGridStep = 0.25;
constexpr int kEcpGridMin = 48;
constexpr int kEcpGridMax = 400;

// A[j][k]: (-2)^j d^j/dT^j = sum_k A[j][k] e^-(2j-k) (-d/de)^k, T = e^2.
struct Conversion {
  double A[kMaxOrder + 1][kMaxOrder + 1] = {};
  Conversion() {
    A[0][0] = 1.0;
    for (int j = 0; j < kMaxOrder; ++j)
      for (int k = 0; k <= j + 1; ++k)
        A[j + 1][k] = (k <= j ? (2 * j - k) * A[j][k] : 0.0) + (k > 0 ? A[j][k - 1] : 0.0);
  }
};

const Conversion& conversion() {
  static const Conversion table;
  return table;
}

// Near the centre or for small s: v[k] = 2^k exp(-T - s^2)
// sum_j binom(k, j) (-1)^j (2 s^2)^j psi_j, psi_j = sum_m y^m/(m! (2j+2m+1)!!),
// y = 2 T s^2.
void fecp_series(double* v, int n, double T, double s) {
  const double y = 2.0 * T * s * s, s2 = 2.0 * s * s;
  double phi[kMaxOrder + 1];
  double odd = 1.0;  // (2j + 1)!!
  double power = 1.0;
  for (int j = 0; j <= n; ++j) {
    odd *= 2 * j + 1;
    double term = 1.0 / odd, sum = term;
    for (int m = 0; m < 400; ++m) {
      term *= y / ((m + 1.0) * (2.0 * j + 2.0 * m + 3.0));
      sum += term;
      if (term < 1e-18 * sum) break;
    }
    phi[j] = power * sum;
    power *= s2;
  }
  const double scale = std::exp(-T - s * s);
  double two = 1.0;
  for (int k = 0; k <= n; ++k) {
    double sum = 0.0, binom = 1.0;
    for (int j = 0; j <= k; ++j) {
      sum += ((j & 1) ? -binom : binom) * phi[j];
      binom = binom * (k - j) / (j + 1.0);
    }
    v[k] = two * scale * sum;
    two *= 2.0;
  }
}

// Away from the centre: f[k] = (-1)^k d^kG/de^k from the closed form, then
// the conversion to T-derivatives.
void fecp_closed(double* v, int n, double T, double s) {
  const double e = std::sqrt(T);
  const double dm = e - s, dp = e + s;
  const double Em = std::exp(-dm * dm), Ep = std::exp(-dp * dp);
  double hm[kMaxOrder + 2], hp[kMaxOrder + 2], f[kMaxOrder + 1];
  hermp(hm, n, dm);
  hermp(hp, n, dp);
  const double q = 1.0 / (4.0 * s * e);
  f[0] = (Em - Ep) * q;
  for (int k = 1; k <= n; ++k) f[k] = k / e * f[k - 1] + (hm[k] * Em - hp[k] * Ep) * q;
  const Conversion& C = conversion();
  double inv[2 * kMaxOrder + 1];
  inv[0] = 1.0;
  for (int k = 1; k <= 2 * n; ++k) inv[k] = inv[k - 1] / e;
  for (int j = 0; j <= n; ++j) {
    double sum = 0.0;
    for (int k = 0; k <= j; ++k) sum += C.A[j][k] * inv[2 * j - k] * f[k];
    v[j] = sum;
  }
}

// psi_n(Y) = sum_m Y^m/(m! (2n+2m+1)!!) for n = 0 .. count - 1.
void psi_series(double* psi, int count, double Y) {
  double odd = 1.0;  // (2n + 1)!!
  for (int n = 0; n < count; ++n) {
    odd *= 2 * n + 1;
    double term = 1.0 / odd, sum = term;
    for (int m = 0; m < 400; ++m) {
      term *= Y / ((m + 1.0) * (2.0 * n + 2.0 * m + 3.0));
      sum += term;
      if (term < 1e-18 * sum) break;
    }
    psi[n] = sum;
  }
}

// Component c of d = 0, 1, 2: derivative orders by x, y, z.
constexpr int kOrders[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                                {1, 1, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}};

int components(int d) { return (d + 1) * (d + 2) * (d + 3) / 6; }

// Below this s^2 = alpha r^2 the projection is taken near the centre.
constexpr double kNearS2 = 0.25;

// The projection block of ecp_vra by Hobson's form (R off the centre,
// alpha r^2 < kNearS2).
void ecp_vra_near(double* out, const double* R, int L, int l, int d, double r, double alpha) {
  const int nc = components(d), nl = 2 * l + 1, np = (L + 1) * (L + 1), u = l + d;
  const double R2 = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
  const double T = alpha * R2, s2 = alpha * r * r;
  const double e = std::sqrt(T), s = std::sqrt(s2);
  if ((e - s) * (e - s) >= kExpCut) return;
  double psi[2 * kEcpMaxDegree + 2];
  psi_series(psi, L + u + 1, 2.0 * s2 * T);
  // One-centre Hermite coefficients of x^a exp(-alpha x^2):
  // x Lambda_t = Lambda_(t+1)/(2 alpha) + t Lambda_(t-1).
  double E1[kEcpMaxDegree + 1][kEcpMaxDegree + 2] = {};
  E1[0][0] = 1.0;
  for (int a = 0; a < u; ++a)
    for (int t = 0; t <= a + 1; ++t)
      E1[a + 1][t] = (t > 0 ? E1[a][t - 1] / (2.0 * alpha) : 0.0) + (t + 1 <= a ? (t + 1) * E1[a][t + 1] : 0.0);
  double* W = arena_alloc<double>(kCubeSize + 2 * ncart(kEcpMaxDegree) * ncart(kEcpMaxDegree));
  double* cart = W + kCubeSize;
  double* sph = cart + ncart(kEcpMaxDegree) * ncart(kEcpMaxDegree);
  const int8_t* la = cartlist(l);
  const double scale = std::exp(-T - s2), beta = 2.0 * alpha * alpha * r * r;
  double rj = 1.0;  // (2 alpha r)^j
  for (int j = 0; j <= L; ++j) {
    // G_n = 2^n d^n g_j/dy^n, then the derivatives of g_j(R^2) by R.
    double G[kEcpMaxDegree + 1];
    for (int n = 0; n <= u; ++n) {
      double sum = 0.0, binom = 1.0, bm = 1.0, am = std::pow(-alpha, n);
      for (int m = 0; m <= n; ++m) {
        sum += binom * am * bm * psi[j + m];
        binom = binom * (n - m) / (m + 1.0);
        bm *= beta;
        am /= -alpha;
      }
      G[n] = std::ldexp(scale * rj * sum, n);
    }
    Wint(W, G, R, u);
    const int8_t* lb = cartlist(j);
    const int na = ncart(l), nb = ncart(j);
    for (int c = 0; c < nc; ++c) {
      const int* o = kOrders[c];
      for (int kb = 0; kb < nb; ++kb) {
        const int b[3] = {lb[3 * kb], lb[3 * kb + 1], lb[3 * kb + 2]};
        // d^tau [R^b g_j] = sum over sigma <= tau, b of binom(tau, sigma)
        // b!/(b - sigma)! R^(b - sigma) d^(tau - sigma) g_j, per direction.
        auto derivative = [&](const int* tau) {
          double sum = 0.0;
          for (int sz = 0; sz <= std::min(tau[2], b[2]); ++sz)
            for (int sy = 0; sy <= std::min(tau[1], b[1]); ++sy)
              for (int sx = 0; sx <= std::min(tau[0], b[0]); ++sx) {
                const int sg[3] = {sx, sy, sz};
                double f = 1.0;
                for (int q = 0; q < 3; ++q) {
                  for (int i = 0; i < sg[q]; ++i) f *= (tau[q] - i) * (b[q] - i) / (i + 1.0);
                  for (int i = 0; i < b[q] - sg[q]; ++i) f *= R[q];
                }
                sum += f * W[(tau[0] - sx) + kCubeStride * (tau[1] - sy) + kCubeStride * kCubeStride * (tau[2] - sz)];
              }
          return sum;
        };
        for (int ka = 0; ka < na; ++ka) {
          const int a[3] = {la[3 * ka], la[3 * ka + 1], la[3 * ka + 2]};
          double sum = 0.0;
          for (int tz = a[2] & 1; tz <= a[2]; tz += 2)
            for (int ty = a[1] & 1; ty <= a[1]; ty += 2)
              for (int tx = a[0] & 1; tx <= a[0]; tx += 2) {
                const int tau[3] = {tx + o[0], ty + o[1], tz + o[2]};
                sum += E1[a[0]][tx] * E1[a[1]][ty] * E1[a[2]][tz] * derivative(tau);
              }
          cart[ka + na * kb] = sum;
        }
      }
      spharm2(cart, sph, l, j, 0);
      double* blk = out + int64_t{c} * nl * np + j * j;
      for (int p = 0; p < 2 * j + 1; ++p)
        for (int m = 0; m < nl; ++m) blk[m * np + p] = sph[m + nl * p];
    }
    rj *= 2.0 * alpha * r;
  }
  arena_free(W);
}

}  // namespace

void ecprw(double* r, double* w, int i, int n) {
  const double x = (i + 1.0) / (n + 1.0), x3 = x * x * x;
  *r = -1.5 * std::log1p(-x3);
  *w = 4.5 * x * x / ((1.0 - x3) * (n + 1.0));
}

EcpGrid ecp_grid(const EcpEntry& e) {
  double amin = 0.0;
  for (int l = 0; l < e.lmax; ++l)
    for (int t = 0; t < e.nsemi[l]; ++t)
      if (e.csemi[l][t] != 0.0 && (amin == 0.0 || e.asemi[l][t] < amin)) amin = e.asemi[l][t];
  EcpGrid g{kEcpGridMin, kEcpGridScale};
  if (amin <= 0.0) return g;
  g.s = std::max(kEcpGridScale, std::sqrt(kExpCut / amin) / kEcpGridSpan);
  // n + 1 >= dr/dx sqrt(a) / kEcpGridStep at r = kEcpGridWidths / sqrt(a),
  // the widest term binding.
  double need = 0.0;
  for (int l = 0; l < e.lmax; ++l)
    for (int t = 0; t < e.nsemi[l]; ++t) {
      const double a = e.asemi[l][t];
      if (e.csemi[l][t] == 0.0 || a <= 0.0) continue;
      const double rc = kEcpGridWidths / std::sqrt(a), x = std::cbrt(-std::expm1(-rc / g.s));
      need = std::max(need, 3.0 * g.s * x * x * std::exp(rc / g.s) * std::sqrt(a) / kEcpGridStep);
    }
  g.n = std::clamp(static_cast<int>(std::ceil(need)) - 1, kEcpGridMin, kEcpGridMax);
  return g;
}

void ecp_grid_points(double* r, double* w, const EcpGrid& g) {
  for (int i = 0; i < g.n; ++i) {
    const double x = (i + 1.0) / (g.n + 1.0), x3 = x * x * x;
    r[i] = -g.s * std::log1p(-x3);
    w[i] = 3.0 * g.s * x * x / ((1.0 - x3) * (g.n + 1.0));
  }
}

void ecpvr(double* v, const double* c, const double* a, const int32_t* n, int count, double r) {
  double sum = 0.0;
  const double r2 = r * r;
  for (int t = 0; t < count; ++t)
    if (a[t] * r2 <= kExpCut) sum += c[t] * std::pow(r, n[t]) * std::exp(-a[t] * r2);
  *v = sum;
}

void hermp(double* h, int n, double x) {
  h[0] = 1.0;
  h[1] = 2.0 * x;
  for (int k = 1; k < n; ++k) h[k + 1] = 2.0 * x * h[k] - 2.0 * k * h[k - 1];
}

void fecp(double* v, int n, double T, double s) {
  const double e = std::sqrt(T);
  for (int k = 0; k <= n; ++k) v[k] = 0.0;
  if ((e - s) * (e - s) >= kExpCut) return;
  if (T < 2.0 || s <= 0.5)
    fecp_series(v, n, T, s);
  else
    fecp_closed(v, n, T, s);
}

void ecp_vra(double* out, const double* R, int L, int l, int d, double r, double alpha) {
  const int nc = components(d), nl = 2 * l + 1, np = (L + 1) * (L + 1);
  clear(out, int64_t{nc} * nl * np, 0.0);
  const double R2 = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
  if (R2 < 1e-6) {
    // On the centre only the own degree survives: P = r^l exp(-alpha r^2).
    if (alpha * r * r >= kExpCut || l > L) return;
    const double g = std::pow(r, l) * std::exp(-alpha * r * r);
    for (int m = 0; m < nl; ++m) out[m * np + l * l + m] = g;
    return;
  }
  if (alpha * r * r < kNearS2) {
    ecp_vra_near(out, R, L, l, d, r, alpha);
    return;
  }
  const int u = L + l + d;
  double w[kMaxOrder + 1];
  fecp(w, u, alpha * R2, std::sqrt(alpha) * r);
  if (w[0] <= 1e-15) return;
  double f = 1.0;
  for (int k = 1; k <= u; ++k) w[k] *= (f *= -alpha);
  double* W = arena_alloc<double>(kCubeSize + 9 * int64_t{kHermTable} + 2 * ncart(kEcpMaxDegree) * ncart(kEcpMaxDegree));
  double* E = W + kCubeSize;  // E, first and second derivative tables of x, y, z
  double* cart = E + 9 * int64_t{kHermTable};
  double* sph = cart + ncart(kEcpMaxDegree) * ncart(kEcpMaxDegree);
  Wint(W, w, R, u);
  const double* table[3][3];
  for (int q = 0; q < 3; ++q) {
    double* e0 = E + 3 * q * int64_t{kHermTable};
    xxcoef(e0, l + d, L, 0.0, -R[q], alpha);
    if (d >= 1) CxxI(e0 + kHermTable, e0, l, L, alpha);
    if (d >= 2) CxxII(e0 + 2 * kHermTable, e0, l, L, alpha);
    for (int o = 0; o < 3; ++o) table[q][o] = e0 + o * int64_t{kHermTable};
  }
  const int8_t* la = cartlist(l);
  for (int c = 0; c < nc; ++c) {
    const int* o = kOrders[c];
    const double *tx = table[0][o[0]], *ty = table[1][o[1]], *tz = table[2][o[2]];
    double rj = 1.0;
    for (int j = 0; j <= L; ++j) {
      const int8_t* lb = cartlist(j);
      const int na = ncart(l), nb = ncart(j);
      for (int kb = 0; kb < nb; ++kb)
        for (int ka = 0; ka < na; ++ka) {
          const int ax = la[3 * ka], ay = la[3 * ka + 1], az = la[3 * ka + 2];
          const int bx = lb[3 * kb], by = lb[3 * kb + 1], bz = lb[3 * kb + 2];
          const double* ex = tx + kHermRow * ax + kHermBlock * bx;
          const double* ey = ty + kHermRow * ay + kHermBlock * by;
          const double* ez = tz + kHermRow * az + kHermBlock * bz;
          double sum = 0.0;
          for (int v = 0; v <= az + bz + o[2]; ++v) {
            if (ez[v] == 0.0) continue;
            double sv = 0.0;
            for (int uu = 0; uu <= ay + by + o[1]; ++uu) {
              if (ey[uu] == 0.0) continue;
              const double* Wr = W + kCubeStride * uu + kCubeStride * kCubeStride * v;
              double st = 0.0;
              for (int t = 0; t <= ax + bx + o[0]; ++t) st += ex[t] * Wr[t];
              sv += ey[uu] * st;
            }
            sum += ez[v] * sv;
          }
          cart[ka + na * kb] = rj * sum;
        }
      spharm2(cart, sph, l, j, 0);
      double* blk = out + int64_t{c} * nl * np + j * j;
      for (int p = 0; p < 2 * j + 1; ++p)
        for (int m = 0; m < nl; ++m) blk[m * np + p] = sph[m + nl * p];
      rj /= r;
    }
  }
  arena_free(W);
}

void ecp_vrb(double* out, const AtomicBasisBlock* b, const double* C, const double* B, int L, int d, double r) {
  const int nc = components(d), np = (L + 1) * (L + 1), nf = b->nf;
  clear(out, int64_t{nc} * nf * np, 0.0);
  const double R[3] = {B[0] - C[0], B[1] - C[1], B[2] - C[2]};
  double* prim = arena_alloc<double>(int64_t{nc} * (2 * b->lmax + 1) * np);
  for (int i = 0; i < b->np; ++i)
    for (int l = 0; l <= b->lmax; ++l) {
      const int first = b->fsl[l], count = b->nsl[l];
      bool used = false;
      for (int s = first; s < first + count; ++s) used = used || b->c1[i * b->ns + s] != 0.0;
      if (!used) continue;
      ecp_vra(prim, R, L, l, d, r, b->exps[i]);
      const int nl = 2 * l + 1;
      for (int s = first; s < first + count; ++s) {
        const double c = b->c1[i * b->ns + s];
        if (c == 0.0) continue;
        for (int k = 0; k < nc; ++k)
          for (int m = 0; m < nl; ++m)
            add(out + (int64_t{k} * nf + b->fshell[s] + m) * np, prim + (int64_t{k} * nl + m) * np, np, c);
      }
    }
  arena_free(prim);
}

void ecp_vpb(double* X, const AtomicBasisBlock* b, const double* C, const double* B, const double* radii, int L,
             int Q, int d) {
  const int nc = components(d), np = (L + 1) * (L + 1), nf = b->nf;
  double* one = arena_alloc<double>(std::max<int64_t>(int64_t{nc} * nf * np, 1));
  const int64_t cols = int64_t{Q} * np;
  for (int k = 0; k < Q; ++k) {
    ecp_vrb(one, b, C, B, L, d, radii[k]);
    for (int c = 0; c < nc; ++c)
      for (int f = 0; f < nf; ++f)
        copy(X + (int64_t{c} * nf + f) * cols + int64_t{k} * np, one + (int64_t{c} * nf + f) * np, np);
  }
  arena_free(one);
}

void ecp_vrf(double* out, const double* C, const double* B, const double* exponents, const double* coefficients,
             int m, double r, int L, int l, int d) {
  const int64_t size = int64_t{components(d)} * (2 * l + 1) * (L + 1) * (L + 1);
  clear(out, size, 0.0);
  const double R[3] = {B[0] - C[0], B[1] - C[1], B[2] - C[2]};
  double* prim = arena_alloc<double>(size);
  for (int i = 0; i < m; ++i) {
    ecp_vra(prim, R, L, l, d, r, exponents[i]);
    add(out, prim, size, coefficients[i]);
  }
  arena_free(prim);
}

void ecpskip(int32_t* flags, const EcpEntry* ecp, const BasisBlock* basis, double threshold) {
  const int N = basis->natom;
  for (int c = 0; c < N; ++c) {
    const EcpEntry& e = ecp[c];
    double gamma = 1e15, cg = 0.0;
    if (e.ncore > 0)
      for (int l = 0; l < e.lmax; ++l)
        for (int t = 0; t < e.nsemi[l]; ++t)
          if (e.asemi[l][t] < gamma) gamma = e.asemi[l][t], cg = e.csemi[l][t];
    for (int b = 0; b < N; ++b) {
      int32_t& flag = flags[int64_t{c} * N + b];
      flag = 1;
      if (e.ncore <= 0) continue;
      const AtomicBasisBlock* A = basis->atoms[b];
      if (A->np <= 0) continue;
      const double alpha = A->exps[0];  // ascending: the smallest
      double cmax = 0.0;
      for (int s = 0; s < A->ns; ++s) cmax = std::max(cmax, std::fabs(A->c1[s]));
      const double* P = basis->xyz + 3 * b;
      const double* Q = basis->xyz + 3 * c;
      const double R2 = (P[0] - Q[0]) * (P[0] - Q[0]) + (P[1] - Q[1]) * (P[1] - Q[1]) + (P[2] - Q[2]) * (P[2] - Q[2]);
      const double x = alpha * gamma / (alpha + gamma) * R2;
      flag = (x > kExpCut || threshold > std::fabs(cmax * cg * std::exp(-x))) ? 1 : 0;
    }
  }
}

void mmax(const double* A, double* v, int m, int rows) {
  for (int c = 0; c < m; ++c) v[c] = rows > 0 ? std::fabs(A[c]) : 0.0;
  for (int r = 1; r < rows; ++r)
    for (int c = 0; c < m; ++c) v[c] = std::max(v[c], std::fabs(A[int64_t{r} * m + c]));
}

}  // namespace qv
