// MM0 pair functions. Each forms V(r), V'(r), V''(r) of r = |R|, R = Ri - Rj,
// as far as its outputs ask, and then G = (V'/r) R and
// H = (V'/r) I + ((V'' - V'/r)/r^2) R R^T. Cuts replace exp(-x) by the
// switched exponential expz (strong flag), exactly exp(-x) well inside.
//
// Tests: tests/models/mm/mm0/mm0_pairs_test.cpp (closed forms, central
// differences, the cut edges).
#include "models/mm/mm0/mm0_pairs.hpp"

#include <cmath>

#include "models/mm/mm0_data/mm0_data.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

// Distance and difference vector.
double dist(double* R, const double* Ri, const double* Rj) {
  R[0] = Ri[0] - Rj[0];
  R[1] = Ri[1] - Rj[1];
  R[2] = Ri[2] - Rj[2];
  return std::sqrt(R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
}

// H counts only together with G; a null G gives order 0 even when H is set.
int order(const double* G, const double* H) { return G == nullptr ? 0 : H == nullptr ? 1 : 2; }

// Turns the radial derivatives into Cartesian ones; r must be nonzero. For V = 1/r and R = (0, 0,
// 2), v1 = -0.25 and v2 = 0.25 give a = -0.125 and b = 0.09375, so H[5] = -0.125 + 0.375 = 0.25,
// the radial curvature, while H[0] = H[2] = -0.125 is the transverse one.
void finish(double* G, double* H, const double* R, double r, double v1, double v2) {
  if (G == nullptr) return;
  const double a = v1 / r;
  G[0] = a * R[0];
  G[1] = a * R[1];
  G[2] = a * R[2];
  if (H == nullptr) return;
  const double b = (v2 - a) / (r * r);
  H[0] = a + b * R[0] * R[0];
  H[1] = b * R[1] * R[0];
  H[2] = a + b * R[1] * R[1];
  H[3] = b * R[2] * R[0];
  H[4] = b * R[2] * R[1];
  H[5] = a + b * R[2] * R[2];
}

// exp(-x) or, with a cut xc, its switched form, with d/dx and d2/dx2.
void expo(double* z, int k, double x, bool cut, double xc) {
  if (cut) {
    expz(z, k, 1, x, xc);
    return;
  }
  // All three entries are filled whatever k is. They are derivatives in x, so each caller still
  // has to apply the chain rule for its own x(r).
  z[0] = std::exp(-x);
  z[1] = -z[0];
  z[2] = z[0];
}

}  // namespace

void mm0_vij(double* E, double* G, double* H, const double* Ri, const double* Rj, int n, double b, double rc,
             int full) {
  double R[3];
  const double r = dist(R, Ri, Rj);
  const int k = order(G, H);
  // P(r) of the cloud's order and q = P - 1/r: V = z q + full/r.
  double P, P1 = 0, P2 = 0;
  // P is the polynomial multiplying the exponential besides -1/r, and its degree in r is n - 1.
  // For n = 1 and no cut, V = 1/r - exp(-b r)(1/r + b/2), which tends to b/2 as r goes to 0.
  if (n <= 1) {
    P = -0.5 * b;
  } else if (n == 2) {
    P = -(2.0 / 3.0) * b - (1.0 / 6.0) * b * b * r;
    P1 = -(1.0 / 6.0) * b * b;
  } else {
    P = -0.75 * b - 0.25 * b * b * r - (1.0 / 24.0) * b * b * b * r * r;
    P1 = -0.25 * b * b - (1.0 / 12.0) * b * b * b * r;
    P2 = -(1.0 / 12.0) * b * b * b;
  }
  // These zeros are the result beyond the cut: for rc > 0 and r > rc neither branch below runs,
  // which leaves 1/r with full set and 0 without it.
  double z[4] = {0, 0, 0, 0};
  if (rc <= 0) {
    expo(z, k, b * r, false, 0);
  } else if (r <= rc) {
    expo(z, k, b * r, true, b * rc);
  }
  // Converts derivatives in x = b r to derivatives in r, which the product rule below expects.
  z[1] *= b;
  z[2] *= b * b;
  const double s = full != 0 ? 1.0 : 0.0, ir = 1.0 / r;
  const double q = P - ir, q1 = P1 + ir * ir, q2 = P2 - 2 * ir * ir * ir;
  *E = z[0] * q + s * ir;
  if (k == 0) return;
  const double v1 = z[1] * q + z[0] * q1 - s * ir * ir;
  const double v2 = k == 2 ? z[2] * q + 2 * z[1] * q1 + z[0] * q2 + 2 * s * ir * ir * ir : 0;
  finish(G, H, R, r, v1, v2);
}

void mm0_v0ij(double* E, double* G, double* H, const double* Ri, const double* Rj) {
  double R[3];
  const double r = dist(R, Ri, Rj), ir = 1.0 / r;
  *E = ir;
  finish(G, H, R, r, -ir * ir, 2 * ir * ir * ir);
}

void mm0_v6ij(double* E, double* G, double* H, const double* Ri, const double* Rj, double a, double rc) {
  double R[3];
  const double r = dist(R, Ri, Rj);
  const int k = order(G, H);
  // Holds the damping function and its derivatives in x = a r; the factors a and a^2 enter with v1
  // and v2.
  double f[4] = {0, 0, 0, 0};
  if (rc > 0)
    exppnz(f, nullptr, 9, k, 1, a * r, a * rc);
  else
    exppn(f, nullptr, 9, k, a * r);
  const double r2 = r * r, r6 = r2 * r2 * r2, r7 = r6 * r, r8 = r7 * r;
  *E = f[0] / r6;
  if (k == 0) return;
  const double v1 = a * f[1] / r6 - 6 * f[0] / r7;
  const double v2 = k == 2 ? a * a * f[2] / r6 - 12 * a * f[1] / r7 + 42 * f[0] / r8 : 0;
  finish(G, H, R, r, v1, v2);
}

void mm0_fbr(double* E, double* G, double* H, const double* Ri, const double* Rj, double a, double r0, double rc,
             double c0, double c1) {
  double R[3];
  const double r = dist(R, Ri, Rj);
  double F, F1 = 0, F2 = 0;
  // Derivatives that are not asked for stay at their zero initial values, so the products passed
  // to finish are still defined.
  mm0_fpe0(&F, G != nullptr ? &F1 : nullptr, H != nullptr ? &F2 : nullptr, r, a, r0, rc);
  // The prefactor is linear in r, so its second derivative drops out and only the cross term 2 c1
  // F' joins g F''.
  const double g = c0 + c1 * (r - r0);
  *E = g * F;
  finish(G, H, R, r, g * F1 + c1 * F, g * F2 + 2 * c1 * F1);
}

void mm0_fij(double* E, double* G, double* H, const double* Ri, const double* Rj, const double* p, double a, double r0,
             double rc) {
  double R[3];
  const double r = dist(R, Ri, Rj);
  const int k = order(G, H);
  // The exponential's argument is measured from r0, so it is negative for r < r0, and the cut must
  // be shifted and scaled the same way.
  const double y = a * (r - r0);
  double z[4] = {0, 0, 0, 0};
  expo(z, k, y, rc > 0, a * (rc - r0));
  // With z = exp(-y), z/(1 + z^2) equals 1/(2 cosh y). At r = r0, y = 0 and z = 1 give S = 1/2, so
  // the value there is p0/2 when the switch leaves z unchanged.
  const double z2 = z[0] * z[0], d = 1.0 / (1.0 + z2);
  const double S = z[0] * d;
  const double W = p[0] + p[1] * y + p[2] * y * y;
  *E = W * S;
  if (k == 0) return;
  const double W1 = p[1] + 2 * p[2] * y;
  // Uses dS/dz = (1 - z^2)/(1 + z^2)^2 and the chain rule through z[1], not the tanh form, so it
  // stays the derivative of S when z is the switched exponential.
  const double S1 = a * z[1] * (1 - z2) * d * d;
  const double v1 = a * W1 * S + W * S1;
  double v2 = 0;
  if (k == 2) {
    // Here d2S/dz2 = -2z(3 - z^2)/(1 + z^2)^3 multiplies z[1]^2, and dS/dz multiplies z[2].
    const double S2 = a * a * (z[2] * (1 - z2) - 2 * z[1] * z[1] * z[0] * (3 - z2) * d) * d * d;
    v2 = 2 * a * W1 * S1 + 2 * a * a * p[2] * S + W * S2;
  }
  finish(G, H, R, r, v1, v2);
}

void mm0_f1ij(double* E, double* G, double* H, const double* Ri, const double* Rj, double a, double b, double c) {
  double R[3];
  // As 1 - t = c/r, the derivatives reduce to V' = b(1 - c^2/r^2) and V'' = 2b c^2/r^3. For r = 2
  // and c = 1, t = 0.5 gives V' = 0.75 b and V'' = 0.25 b.
  const double r = dist(R, Ri, Rj), d = r - c, t = d / r;
  *E = a + b * d * t;
  finish(G, H, R, r, b * t * (2 - t), b * (2 / r) * (1 - t) * (1 - t));
}

void mm_f0ij(double* E, double* G, double* H, const double* Ri, const double* Rj, double r0, double d, double c2,
             double c3, double f, double g) {
  double R[3];
  const double r = dist(R, Ri, Rj), x = r - r0;
  // b0 and b1 are fixed by the conditions at r0. The tail there is s/r0, so b0 + s/r0 = d; b1
  // cancels both -g b0 and the tail's slope, making V'(r0) = 0 whatever c2 and c3 are.
  const double s = f * std::exp(-g * r0), b1 = d * g + s / (r0 * r0), b0 = d - s / r0;
  const double Q = b0 + x * (b1 + x * (c2 + x * c3)), Q1 = b1 + x * (2 * c2 + 3 * x * c3), Q2 = 2 * c2 + 6 * x * c3;
  const double ex = std::exp(-g * x), t = f * std::exp(-g * r) / r;
  *E = Q * ex + t;
  finish(G, H, R, r, (Q1 - g * Q) * ex - t * (g + 1 / r),
         (Q2 - 2 * g * Q1 + g * g * Q) * ex + t * (g * g + 2 * g / r + 2 / (r * r)));
}

}  // namespace qv
