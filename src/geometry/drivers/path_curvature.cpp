// A space curve of given curvature k + k' sigma and torsion tau: position and
// Frenet frame at arc length s, by Taylor series of the Frenet-Serret
// equations T' = (k + k' sigma) N, N' = -(k + k' sigma) T + tau B, B' = -tau N,
// r' = T from the frame T = (1, 0, 0), N = (0, 1, 0), B = (0, 0, 1) at the
// origin, with the derivatives of both by k, k' and tau. The path curvature
// fits of IRC build on it. Tested by tests/geometry/drivers/path_curvature_test.cpp
// (circle and helix in closed form, derivatives by central differences).
#include "geometry/drivers/drivers.hpp"

namespace qv {

void torsp(double* r, double* F, double* dr, double* dF, double k, double kp, double tau, double s) {
  // Terms h - 2, h - 1 and h of the frame series (rows T, N, B) and of their
  // derivatives by the three parameters.
  double t2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double t1[9] = {0, s * k, 0, -s * k, 0, s * tau, 0, -s * tau, 0};
  double d2[27] = {}, d1[27] = {};
  r[0] = s, r[1] = k * s * s / 2.0, r[2] = 0.0;
  for (int i = 0; i < 9; ++i) F[i] = t2[i] + t1[i];
  const bool derivatives = dr != nullptr;
  if (derivatives) {
    for (int i = 0; i < 9; ++i) dr[i] = 0.0;
    for (int i = 0; i < 27; ++i) dF[i] = 0.0;
    dr[1] = s * s / 2.0;
    d1[1] = s, d1[3] = -s;              // by k
    d1[18 + 5] = s, d1[18 + 7] = -s;    // by tau
    for (int i = 0; i < 27; ++i) dF[i] = d1[i];
  }
  for (int h = 2; h <= 1024; ++h) {
    const double beta = s * k / h, gamma = kp * s * s / h, iota = tau * s / h;
    double t[9];
    for (int c = 0; c < 3; ++c) {
      t[c] = beta * t1[3 + c] + gamma * t2[3 + c];
      t[3 + c] = -beta * t1[c] + iota * t1[6 + c] - gamma * t2[c];
      t[6 + c] = -iota * t1[3 + c];
    }
    double size = 0.0;
    for (int i = 0; i < 9; ++i) {
      F[i] += t[i];
      size += t[i] * t[i];
    }
    for (int c = 0; c < 3; ++c) r[c] += s / (h + 1) * t[c];
    if (derivatives) {
      double d[27];
      for (int p = 0; p < 3; ++p) {
        const double* a1 = d1 + 9 * p;
        const double* a2 = d2 + 9 * p;
        double* o = d + 9 * p;
        for (int c = 0; c < 3; ++c) {
          o[c] = beta * a1[3 + c] + gamma * a2[3 + c];
          o[3 + c] = -beta * a1[c] + iota * a1[6 + c] - gamma * a2[c];
          o[6 + c] = -iota * a1[3 + c];
        }
      }
      for (int c = 0; c < 3; ++c) {
        d[c] += s / h * t1[3 + c];                // k in T
        d[3 + c] -= s / h * t1[c];                // k in N
        d[9 + c] += s * s / h * t2[3 + c];        // k' in T
        d[9 + 3 + c] -= s * s / h * t2[c];        // k' in N
        d[18 + 3 + c] += s / h * t1[6 + c];       // tau in N
        d[18 + 6 + c] -= s / h * t1[3 + c];       // tau in B
      }
      for (int i = 0; i < 27; ++i) dF[i] += d[i];
      for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c) dr[3 * p + c] += s / (h + 1) * d[9 * p + c];
      for (int i = 0; i < 27; ++i) d2[i] = d1[i], d1[i] = d[i];
    }
    for (int i = 0; i < 9; ++i) t2[i] = t1[i], t1[i] = t[i];
    if (h % 4 == 0 && size <= 1e-32) break;
  }
}

}  // namespace qv
