// The soft spherical container of the sampling tasks and the harmonic box
// of the dynamics (see container_walls.hpp for the wall function).
//
// With R = (3V / 4 pi)^(1/3) and S = 4 pi R^2 (dR/dV = 1/S, dS/dV = 2/R),
// E = k sum f, F1 = k sum f', F2 = k sum f'':
//   P = -dE/dV = F1 / S,   d2E/dV2 = (F2 + 2 F1 / R) / S^2,
//   dP/dR = -(F2 + 2 F1 / R) / S.
// The soft wall grows without bound as h approaches b, so an atom that is
// already deeper than b is held by the harmonic form instead.
// Tests: tests/geometry/dynamics/container_walls_test.cpp (closed forms,
// central differences, the pressure root).
#include "geometry/dynamics/container_walls.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kFourPi = 4.0 * std::numbers::pi;
constexpr double kRadiusTol = 1e-8;   // radius steps of Epres, centre steps of Evol1 (bohr)
constexpr int kMaxPressureSteps = 33;
constexpr int kMaxCentreSteps = 16;
constexpr double kFdStep = 1e-4;      // fvol_test displacement (bohr)
constexpr double kFdVolume = 1e-5;    // Evol_test displacement relative to V

// Wall sums at radius R: (E, F1, F2), F1 = k sum f' (the sign turned back).
void wall_sums(double* E, double* F1, double* F2, const double* x, const double* c, int n, double R, double b,
               double k) {
  double out[3];
  fxvoln(out, nullptr, x, c, n, R, b, k);
  *E = out[0];
  *F1 = -out[1];
  *F2 = out[2];
}

double wall_pressure(const double* x, const double* c, int n, double R, double b, double k) {
  double E, F1, F2;
  wall_sums(&E, &F1, &F2, x, c, n, R, b, k);
  return F1 / (kFourPi * R * R);
}

}  // namespace

int fvol(double* val3, double* grad3, double* hess6, const double* x, const double* c, double R, double b) {
  const double d[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
  const double r = std::sqrt(r3dot(d, d));
  const double h = r - R;
  if (h <= 0.0) return -1;
  double f, fp, fpp;
  if (b > 0.0 && h < b) {
    const double w = b - h;
    f = b * h * h / (2.0 * w);
    fp = b * h * (b - 0.5 * h) / (w * w);
    const double q = b / w;
    fpp = q * q * q;
  } else {
    f = 0.5 * h * h;
    fp = h;
    fpp = 1.0;
  }
  val3[0] = f;
  val3[1] = -fp;
  val3[2] = fpp;
  if (grad3 == nullptr) return 0;
  const double fr = fp / r;
  for (int i = 0; i < 3; ++i) grad3[i] = fr * d[i];
  if (hess6 == nullptr) return 0;
  const double t = (fpp - fr) / (r * r);
  int ij = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) hess6[ij++] = t * d[i] * d[j] + (i == j ? fr : 0.0);
  return 0;
}

void fvol_test(const double* x, const double* c, double R, double b) {
  // Inside the sphere the value, gradient and Hessian are all zero.
  auto eval = [&](double* v, double* g, double* H, const double* p) {
    for (int i = 0; i < 3; ++i) v[i] = g[i] = 0.0;
    for (int i = 0; i < 6; ++i) H[i] = 0.0;
    fvol(v, g, H, p, c, R, b);
  };
  double v[3], g[3], H[6];
  eval(v, g, H, x);
  for (int i = 0; i < 3; ++i) {
    double xp[3] = {x[0], x[1], x[2]}, xm[3] = {x[0], x[1], x[2]};
    xp[i] += kFdStep;
    xm[i] -= kFdStep;
    double vp[3], gp[3], Hp[6], vm[3], gm[3], Hm[6];
    eval(vp, gp, Hp, xp);
    eval(vm, gm, Hm, xm);
    std::printf("g%c=%11.8lf (%11.8lf)\n", 'x' + i, g[i], g[i] - (vp[0] - vm[0]) * 0.5 / kFdStep);
    for (int j = 0; j < 3; ++j) {
      const double hij = H[packed_index(i, j)];
      std::printf("g%c%c=%11.8lf (%11.8lf)\n", 'x' + j, 'x' + i, hij, hij - (gp[j] - gm[j]) * 0.5 / kFdStep);
    }
  }
}

void fxvoln(double* out3, double* grad, const double* x, const double* c, int n, double R, double b, double k) {
  double sum[3] = {0.0, 0.0, 0.0};
  if (grad != nullptr)
    for (int i = 0; i < 3 * n; ++i) grad[i] = 0.0;
  for (int a = 0; a < n; ++a) {
    double v[3], g[3];
    if (fvol(v, grad != nullptr ? g : nullptr, nullptr, x + 3 * a, c, R, b) != 0) continue;
    for (int i = 0; i < 3; ++i) sum[i] += v[i];
    if (grad != nullptr)
      for (int i = 0; i < 3; ++i) grad[3 * a + i] = k * g[i];
  }
  for (int i = 0; i < 3; ++i) out3[i] = k * sum[i];
}

int fvoln(double* E, double* gc3, double* Hc6, const double* x, const double* c, int n, double R, double b, double k) {
  double e = 0.0, g[3] = {0.0, 0.0, 0.0}, H[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int outside = 0;
  for (int a = 0; a < n; ++a) {
    double v[3], ga[3], Ha[6];
    if (fvol(v, ga, Ha, x + 3 * a, c, R, b) != 0) continue;
    ++outside;
    e += v[0];
    for (int i = 0; i < 3; ++i) g[i] -= ga[i];
    for (int i = 0; i < 6; ++i) H[i] += Ha[i];
  }
  *E = k * e;
  for (int i = 0; i < 3; ++i) gc3[i] = k * g[i];
  for (int i = 0; i < 6; ++i) Hc6[i] = k * H[i];
  return outside;
}

void Evol(double* out3, double* grad, const double* x, const double* c, int n, double V, double b, double k) {
  const double R = std::cbrt(3.0 * V / kFourPi);
  const double S = kFourPi * R * R;
  double sums[3];
  fxvoln(sums, grad, x, c, n, R, b, k);
  const double F1 = 0.0 - sums[1];  // +0 with no atom outside, not -0
  out3[0] = sums[0];
  out3[1] = F1 / S;
  out3[2] = (sums[2] + 2.0 * F1 / R) / (S * S);
}

void Evol_test(const double* x, const double* c, int n, double V, double b, double k) {
  const double dV = kFdVolume * V;
  double e0[3], ep[3], em[3];
  Evol(e0, nullptr, x, c, n, V, b, k);
  Evol(em, nullptr, x, c, n, V - dV, b, k);
  Evol(ep, nullptr, x, c, n, V + dV, b, k);
  std::printf("E1=%18.12lf (%15.12lf)\n", e0[1], e0[1] - (em[0] - ep[0]) / (2.0 * dV));
  std::printf("E2=%18.12lf (%15.12lf)\n", e0[2], e0[2] - (em[1] - ep[1]) / (2.0 * dV));
}

void Epres(double* out2, double* grad, const double* x, const double* c, int n, double P0, double b, double k) {
  double rmax = 0.0;
  r3dmax(&rmax, c, x, n);
  // Lower bracket: the radius at which the farthest atom alone, on the
  // harmonic wall, exerts P0 (beta R^2 + R = rmax); rmax itself as P0 -> 0.
  const double beta = kFourPi * P0 / k;
  const double harmonic = beta > 0.0 ? (std::sqrt(1.0 + 4.0 * beta * rmax) - 1.0) / (2.0 * beta) : rmax;
  double Rlo = std::min(harmonic, rmax - b), Rhi = rmax;
  double Plo = wall_pressure(x, c, n, Rlo, b, k), Phi = wall_pressure(x, c, n, Rhi, b, k);
  double R = Plo - P0 < P0 - Phi ? Rlo : rmax;
  // Regula falsi from the brackets, or their midpoint when the secant point
  // is close to R; Newton steps inside the brackets once P falls with R.
  auto bracket_step = [&] {
    if (Plo == Phi) return 0.0;
    const double d = Rlo + (P0 - Plo) * (Rhi - Rlo) / (Phi - Plo) - R;
    return std::fabs(d) < 0.25 * (Rhi - Rlo) ? 0.5 * (Rlo + Rhi) - R : d;
  };
  double d = bracket_step();
  for (int evaluations = 0;; ++evaluations) {
    R += d;
    double E, F1, F2;
    wall_sums(&E, &F1, &F2, x, c, n, R, b, k);
    const double S = kFourPi * R * R;
    const double P = F1 / S;
    const double dPdR = -(F2 + 2.0 * F1 / R) / S;
    if (P > P0) {
      Rlo = R;
      Plo = P;
    } else {
      Rhi = R;
      Phi = P;
    }
    if (std::fabs(d) <= kRadiusTol) break;
    if (evaluations + 1 >= kMaxPressureSteps) stopf("itp=%2d\n", kMaxPressureSteps);
    d = bracket_step();
    if (dPdR < 0.0) {
      const double newton = (P0 - P) / dPdR;
      if (R + newton >= Rlo && R + newton <= Rhi) d = newton;
    }
  }
  double sums[3];
  fxvoln(sums, grad, x, c, n, R, b, k);
  out2[0] = sums[0];
  out2[1] = kFourPi * R * R * R / 3.0;
}

void Evol1(double* out3, double* grad, const double* x, const double* par3, int n) {
  const double R = par3[0], b = par3[1], k = par3[2];
  for (int i = 0; i < 3; ++i) out3[i] = 0.0;
  if (grad != nullptr)
    for (int i = 0; i < 3 * n; ++i) grad[i] = 0.0;
  if (R <= 0.0 || k <= 0.0) return;
  double c[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < n; ++a)
    for (int i = 0; i < 3; ++i) c[i] += x[3 * a + i];
  for (int i = 0; i < 3 && n > 0; ++i) c[i] /= n;
  for (int it = 1; it <= kMaxCentreSteps; ++it) {
    double E, g[3], H[6], V[9], e[3], gt[3], s[3];
    if (fvoln(&E, g, H, x, c, n, R, b, k) == 0) return;
    jacdiag(H, V, e, 3, 0);
    for (int i = 0; i < 3; ++i) gt[i] = r3dot(V + 3 * i, g);
    rstep(s, gt, e, nullptr, nullptr, 3, 1.0);
    double len = 0.0;
    for (int j = 0; j < 3; ++j) {
      const double step = s[0] * V[j] + s[1] * V[3 + j] + s[2] * V[6 + j];
      c[j] += step;
      len += step * step;
    }
    len = std::sqrt(len);
    std::printf("%02d: f=%12.10lf d=%12.10lf\n", it, E, len);
    if (len <= kRadiusTol) break;
  }
  fxvoln(out3, grad, x, c, n, R, b, k);
}

void Ebox(double* E, double* grad, double* fsum, const double* x, const double* box5, int n) {
  *fsum = 0.0;
  const double k = box5[4];
  if (k <= 0.0) return;
  for (int a = 0; a < n; ++a) {
    double s = 0.0;
    if (vbox(E, grad + 3 * a, &s, x + 3 * a, box5, box5[3], k) != 0) *fsum += s;
  }
}

int vbox(double* E, double* grad3, double* fsum, const double* x, const double* c, double R, double k) {
  *fsum = 0.0;
  if (k <= 0.0) return 0;
  const double d[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
  const double r = std::sqrt(r3dot(d, d));
  const double h = r - R;
  if (h <= 0.0) return 0;
  *E += 0.5 * k * h * h;
  for (int i = 0; i < 3; ++i) grad3[i] += k * (h / r) * d[i];
  *fsum = -k * h;
  return 1;
}

}  // namespace qv
