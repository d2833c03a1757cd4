// One-centre rotation solvers: Newton on the angle condition, and the
// self-consistent block and angle with a secant step on the residual from
// the third iteration on. f is twice the angle derivative of the atomic
// block function of dm_fdda11.hpp at its block, so a solution of dm_qcdd11
// is a stationary point of that function. Tested by
// tests/models/dm/block_function_test.cpp.
#include "models/dm/electronic/dm_qcdd11.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/electronic/dm_m4444.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "models/dm/electronic/dm_qwdd11.hpp"

namespace qv {

namespace {

constexpr double kStepMax = 0.25;
// Bound on the last Newton step, 2^-48 or about 3.6e-15, near rounding level for angles of order
// one.
constexpr double kTight = 0x1p-48;
constexpr int kNewton = 12;

double clamp(double d) { return d > kStepMax ? kStepMax : d < -kStepMax ? -kStepMax : d; }

// The positions are the diagonal of a packed lower triangle, k (k + 3) / 2 for k = 0 to 3.
void add_unit(double* B) {
  for (const int k : {0, 2, 5, 9}) B[k] += 1;
}

// M = S + B B - 2 B + I.
void diagonal_block(double* M, const double* S, const double* B) {
  dm_mm4ss0(M, B);
  for (int k = 0; k < 10; ++k) M[k] += S[k] - 2 * B[k];
  add_unit(M);
}

// The block at the angle pair (c, s).
void block(double* B, const double* S, const double* P, double c, double s, double q, double b) {
  double T[10];
  // The weights are cos^2, sin cos and sin^2 of half the angle: 1, 0, 0 at c = 1, s = 0, and one
  // half three times at c = 0, s = 1.
  dm_m4s(T, P, (1 + c) / 2, s / 2, (1 - c) / 2);
  for (int k = 0; k < 10; ++k) T[k] += S[k];
  // The solve is for B - I, so the trace target drops by the 4 of the unit block; at b = 0 the
  // finished B has trace q.
  dm_qwdd11(B, T, q - 4, b, 0);
  add_unit(B);
}

}  // namespace

void dm_pa4(double* out, const double* M, const double* P) {
  // Sum of squares over the full 3x3 p block; an off-diagonal element is packed once but counts
  // twice.
  const double r = P[2] * P[2] + P[5] * P[5] + P[9] * P[9] + 2 * (P[4] * P[4] + P[7] * P[7] + P[8] * P[8]);
  out[0] = 2 * (M[2] * P[2] + M[5] * P[5] + M[9] * P[9]) + 4 * (M[4] * P[4] + M[7] * P[7] + M[8] * P[8]) -
           2 * M[0] * P[0] - P[0] * P[0] + r;
  out[1] = -4 * (M[1] * P[1] + M[3] * P[3] + M[6] * P[6]);
  out[2] = P[0] * P[0] - 2 * (P[1] * P[1] + P[3] * P[3] + P[6] * P[6]) + r;
}

int dm_as4(double* theta, double A, double B, double C) {
  for (int i = 0; i < kNewton; ++i) {
    const double c = std::cos(*theta), s = std::sin(*theta);
    // g is df/dtheta, so d is the plain Newton step. With A = B = 1 and C = 0, f vanishes at theta
    // = pi/4.
    const double f = A * s - B * c - C * s * c, g = A * c + B * s - C * (c * c - s * s), d = -f / g;
    if (i == kNewton - 1) std::printf("it=%d: x=%17.15lf f=%18.15lf g=%18.15lf d=%18.15lf\n", i, *theta, f, g, d);
    // A cut step skips the convergence test and goes straight to the next iteration.
    if (std::fabs(d) > kStepMax) {
      *theta += d > 0 ? kStepMax : -kStepMax;
      continue;
    }
    *theta += d;
    if (std::fabs(d) <= kTight) return 0;
  }
  return -1;
}

int dm_cs4(double* cs, double A, double B, double C) {
  for (int i = 0; i < kNewton; ++i) {
    const double c = cs[0], s = cs[1];
    const double f = A * s - B * c - C * s * c, g = A * c + B * s - C * (c * c - s * s), d = -f / g;
    if (i == kNewton - 1)
      std::printf("it=%d: x=%18.15lf,%18.15lf f=%18.15lf g=%18.15lf d=%18.15lf\n", i, c, s, f, g, d);
    const double t = clamp(d);
    // Adding t times the perpendicular (-s, c) and normalising turns the pair by arctan t without
    // trigonometric calls and keeps it at unit length; t = 0.25 turns it by about 0.245.
    const double nc = c - t * s, ns = s + t * c, r = 1 / std::sqrt(nc * nc + ns * ns);
    cs[0] = nc * r;
    cs[1] = ns * r;
    if (std::fabs(t) <= kTight) return 0;
  }
  return -1;
}

int dm_acdd11(double* theta, const double* M, const double* P, double phi, double w) {
  double a[3];
  dm_pa4(a, M, P);
  return dm_as4(theta, a[0] + w * std::cos(phi), a[1] + w * std::sin(phi), a[2]);
}

int dm_aqcdd11(double* theta, double* B, const double* S, const double* P, int maxit, double q, double phi, double w,
               double v, double tol) {
  double prev = 0, dprev = 0;
  for (int k = 0; k < maxit; ++k) {
    const double th = *theta;
    double M[10];
    block(B, S, P, std::cos(th), std::sin(th), q, 2 * v);
    diagonal_block(M, S, B);
    double t = th;
    // The solve works on the copy t, so a failure leaves theta at the angle from which B was
    // built.
    if (dm_acdd11(&t, M, P, phi, w) != 0) return -1;
    const double d = t - th;
    // On success theta takes the last move while B stays the block of th, so the two agree to
    // within tol.
    if (std::fabs(d) <= tol) {
      *theta = t;
      return 0;
    }
    // Secant step to the zero of d as a function of the angle. With prev = 0, dprev = 0.1, th =
    // 0.1, d = 0.05 the step is 0.1, giving 0.2. The guard keeps the divisor away from zero.
    if (k >= 2 && std::fabs(d - dprev) > tol * tol)
      *theta = th + clamp((prev - th) * d / (d - dprev));
    else
      *theta = t;
    prev = th;
    dprev = d;
  }
  return -1;
}

int dm_qcdd11(double* cs, double* B, const double* S, const double* P, const double* e, int maxit, double q,
              double tol) {
  double pc = 0, ps = 0, dprev = 0;
  for (int k = 0; k < maxit; ++k) {
    const double c = cs[0], s = cs[1];
    double M[10], a[3];
    block(B, S, P, c, s, q, 0);
    diagonal_block(M, S, B);
    dm_pa4(a, M, P);
    double n[2] = {c, s};
    if (dm_cs4(n, a[0] + e[0], a[1] + e[1], a[2]) != 0) return -1;
    // The s c terms cancel, leaving n[1] c - n[0] s, the sine of the angle from the old pair to
    // the new one.
    const double d = (n[1] - s) * c - (n[0] - c) * s;
    if (std::fabs(d) <= tol) {
      cs[0] = n[0];
      cs[1] = n[1];
      return 0;
    }
    if (k >= 2 && std::fabs(d - dprev) > tol * tol) {
      // The bracket is the sine of the angle from the present pair back to the previous one, in
      // the place of prev - th in the angle form.
      const double t = clamp(((ps - s) * c - (pc - c) * s) * d / (d - dprev));
      const double nc = c - t * s, ns = s + t * c, r = 1 / std::sqrt(nc * nc + ns * ns);
      cs[0] = nc * r;
      cs[1] = ns * r;
    } else {
      cs[0] = n[0];
      cs[1] = n[1];
    }
    pc = c;
    ps = s;
    dprev = d;
  }
  return -1;
}

}  // namespace qv
