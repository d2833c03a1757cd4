// Becke's cell function s_AB(P) = 1/2 - f(mu)/2 (A. D. Becke, J. Chem. Phys.
// 88 (1988) 2547), mu = (r_A - r_B)/R, without atomic-size adjustment.
// With u_A = (A - P)/r_A, u_B = (B - P)/r_B and e = (A - B)/R:
//   dmu/dA = (u_A - mu e)/R,  dmu/dB = (-u_B + mu e)/R,
//   d2mu/dAdA = (1 - u_A u_A^T)/(r_A R) - (u_A e^T + e u_A^T)/R^2 - mu/R^2 + 3 mu e e^T/R^2,
//   d2mu/dBdB = -(1 - u_B u_B^T)/(r_B R) - (u_B e^T + e u_B^T)/R^2 - mu/R^2 + 3 mu e e^T/R^2,
//   d2mu/dB_i dA_j = (e_i u_A,j + u_B,i e_j)/R^2 + mu d_ij/R^2 - 3 mu e_i e_j/R^2,
// and the chain rule through s(mu). Because f is odd, s_BA = 1 - s_AB.
// Tests: tests/dft/grids/cell_weights_test.cpp (central differences, the
// iterates at mu = 1/2, symmetry).
#include "dft/grids/cell_functions.hpp"

#include <cmath>
#include <cstdio>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

// f, f', f'' of the step of order k at mu (up to the given order).
void step(double* f, double mu, int k, int order) {
  if (k < 0) {
    double out[4];
    f01exp(out, order, mu);
    f[0] = out[0];
    f[1] = order >= 1 ? out[1] : 0.0;
    f[2] = order >= 2 ? out[2] : 0.0;
    return;
  }
  double v = mu, d1 = 1.0, d2 = 0.0;
  for (int i = 0; i < k; ++i) {
    const double q = 1.5 - 1.5 * v * v;
    d2 = q * d2 - 3.0 * v * d1 * d1;
    d1 = q * d1;
    v = v * (1.5 - 0.5 * v * v);
  }
  f[0] = v;
  f[1] = d1;
  f[2] = d2;
}

struct Pair {
  double rA, rB, R, mu;
  double uA[3], uB[3], e[3];
};

Pair geometry(const double* P, const double* A, const double* B) {
  Pair g;
  double a2 = 0.0, b2 = 0.0, r2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    g.uA[i] = A[i] - P[i];
    g.uB[i] = B[i] - P[i];
    g.e[i] = A[i] - B[i];
    a2 += g.uA[i] * g.uA[i];
    b2 += g.uB[i] * g.uB[i];
    r2 += g.e[i] * g.e[i];
  }
  g.rA = std::sqrt(a2);
  g.rB = std::sqrt(b2);
  g.R = std::sqrt(r2);
  g.mu = (g.rA - g.rB) / g.R;
  return g;
}

// Unit vectors and dmu/dA, dmu/dB.
void first(Pair& g, double* mA, double* mB) {
  for (int i = 0; i < 3; ++i) {
    g.uA[i] /= g.rA;
    g.uB[i] /= g.rB;
    g.e[i] /= g.R;
    mA[i] = (g.uA[i] - g.mu * g.e[i]) / g.R;
    mB[i] = (-g.uB[i] + g.mu * g.e[i]) / g.R;
  }
}

}  // namespace

void wpoly(double* s, const double* P, const double* A, const double* B, int k) {
  const Pair g = geometry(P, A, B);
  double f[3];
  step(f, g.mu, k, 0);
  *s = 0.5 - 0.5 * f[0];
}

void wxpoly(double* s, double* gA, double* gB, const double* P, const double* A, const double* B, int k) {
  Pair g = geometry(P, A, B);
  double f[3];
  step(f, g.mu, k, 1);
  *s = 0.5 - 0.5 * f[0];
  double mA[3], mB[3];
  first(g, mA, mB);
  const double s1 = -0.5 * f[1];
  for (int i = 0; i < 3; ++i) {
    gA[i] = s1 * mA[i];
    gB[i] = s1 * mB[i];
  }
}

void wxypoly(double* s, double* gA, double* gB, double* hAA, double* hBA, double* hBB, const double* P,
             const double* A, const double* B, int k) {
  Pair g = geometry(P, A, B);
  double f[3];
  step(f, g.mu, k, 2);
  *s = 0.5 - 0.5 * f[0];
  double mA[3], mB[3];
  first(g, mA, mB);
  const double s1 = -0.5 * f[1], s2 = -0.5 * f[2];
  const double R = g.R, R2 = g.R * g.R, mu = g.mu;
  const double* uA = g.uA;
  const double* uB = g.uB;
  const double* e = g.e;
  for (int i = 0; i < 3; ++i) {
    gA[i] = s1 * mA[i];
    gB[i] = s1 * mB[i];
    for (int j = 0; j < 3; ++j) {
      const double d = i == j ? 1.0 : 0.0;
      const double ee = (3.0 * mu * e[i] * e[j] - mu * d) / R2;
      const double aa = (d - uA[i] * uA[j]) / (g.rA * R) - (uA[i] * e[j] + e[i] * uA[j]) / R2 + ee;
      const double bb = -(d - uB[i] * uB[j]) / (g.rB * R) - (uB[i] * e[j] + e[i] * uB[j]) / R2 + ee;
      const double ba = (e[i] * uA[j] + uB[i] * e[j]) / R2 - ee;
      hBA[3 * i + j] = s2 * mB[i] * mA[j] + s1 * ba;
      if (j <= i) {
        hAA[packed_size(i) + j] = s2 * mA[i] * mA[j] + s1 * aa;
        hBB[packed_size(i) + j] = s2 * mB[i] * mB[j] + s1 * bb;
      }
    }
  }
}

namespace {
constexpr double kStep = 1e-4;
// Coordinate c (0..5) of (A, B) in working copies.
double& coordinate(double* A, double* B, int c) { return c < 3 ? A[c] : B[c - 3]; }
}  // namespace

void wxpoly_test(const double* P, const double* A0, const double* B0, int k) {
  double A[3] = {A0[0], A0[1], A0[2]}, B[3] = {B0[0], B0[1], B0[2]};
  double s, g[6];
  wxpoly(&s, g, g + 3, P, A, B, k);
  std::printf("g:\n");
  prmat(g, 1, -6, 0);
  for (int c = 0; c < 6; ++c) {
    double& x = coordinate(A, B, c);
    const double keep = x;
    double sp, sm;
    x = keep + kStep;
    wpoly(&sp, P, A, B, k);
    x = keep - kStep;
    wpoly(&sm, P, A, B, k);
    x = keep;
    g[c] -= (sp - sm) / (2.0 * kStep);
  }
  std::printf("d:\n");
  prmat(g, 1, -6, 0);
}

void wxypoly_test(const double* P, const double* A0, const double* B0, int k) {
  double A[3] = {A0[0], A0[1], A0[2]}, B[3] = {B0[0], B0[1], B0[2]};
  double s, g[6], hAA[6], hBA[9], hBB[6], H[21];
  wxypoly(&s, g, g + 3, hAA, hBA, hBB, P, A, B, k);
  // The 6 x 6 Hessian over (A, B), packed: rows of A from hAA, rows of B from hBA and hBB.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      H[packed_size(i) + j] = hAA[packed_size(i) + j];
      H[(i + 3) * (i + 4) / 2 + j + 3] = hBB[packed_size(i) + j];
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) H[(i + 3) * (i + 4) / 2 + j] = hBA[3 * i + j];
  std::printf("g:\n");
  prmat(g, 1, -6, 0);
  std::printf("h:\n");
  prmat(H, 6, 0, 0);
  double gmax = 0.0, hmax = 0.0;
  for (int c = 0; c < 6; ++c) {
    double& x = coordinate(A, B, c);
    const double keep = x;
    double sp, sm, gp[6], gm[6];
    x = keep + kStep;
    wxpoly(&sp, gp, gp + 3, P, A, B, k);
    x = keep - kStep;
    wxpoly(&sm, gm, gm + 3, P, A, B, k);
    x = keep;
    for (int j = 0; j <= c; ++j) {
      double& h = H[packed_size(c) + j];
      h -= (gp[j] - gm[j]) * 5000.0;
      hmax = std::fmax(hmax, std::fabs(h));
    }
    g[c] -= (sp - sm) / (2.0 * kStep);
    gmax = std::fmax(gmax, std::fabs(g[c]));
  }
  std::printf("dg: max=%5.0e\n", gmax);
  prmat(g, 1, -6, 0);
  std::printf("dh: max=%5.0e\n", hmax);
  prmat(H, 6, 0, 0);
}

}  // namespace qv
