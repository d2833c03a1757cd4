// Fourth-power localisation: for a pair of rows u, v and each group,
// D = sum (u^2 - v^2), X = sum u v; A = 4 sum D X, B = sum D^2 - 4 sum X^2,
// and the best turn u' = c u + s v, v' = c v - s u has 4 theta = atan2(A, B),
// its sine and cosine from two half-angle steps (no inverse trigonometry).
//
// Tests: tests/models/qm/rotations/block_localisation_test.cpp (the measure
// never falls, a stationary input stops at once, the pair coefficients
// against central differences of the measure, the edge cases).
#include "models/qm/rotations/block_localisation.hpp"

#include <cmath>

#include "numlib/numerics/rotations.hpp"

namespace qv {

namespace {

constexpr double kNegligible = 0x1p-96;  // A^2 + B^2 below: the pair is skipped

}  // namespace

void loc41(double* A, double* B, const double* u, const double* v, int L) {
  double a = 0.0, b = 0.0;
  for (int e = 0; e < L; ++e) {
    const double D = u[e] * u[e] - v[e] * v[e], X = u[e] * v[e];
    a += D * X, b += D * D - 4.0 * X * X;
  }
  *A = 4.0 * a, *B = b;
}

void loc4n(double* A, double* B, const double* u, const double* v, const int32_t* groups, int g) {
  double a = 0.0, b = 0.0;
  for (int m = 0; m < g; ++m) {
    double D = 0.0, X = 0.0;
    for (int e = groups[m]; e < groups[m + 1]; ++e) D += u[e] * u[e] - v[e] * v[e], X += u[e] * v[e];
    a += D * X, b += D * D - 4.0 * X * X;
  }
  *A = 4.0 * a, *B = b;
}

int loc4(double* V, double* T, const int32_t* groups, int g, int N, int maxsweeps, double x) {
  if (maxsweeps <= 0 || N <= 1) return 0;
  const int L = groups ? groups[g] : g;
  for (int sweep = 0; sweep < maxsweeps; ++sweep) {
    int turned = 0;
    for (int p = 1; p < N; ++p)
      for (int q = 0; q < p; ++q) {
        double* u = V + int64_t{q} * L;
        double* v = V + int64_t{p} * L;
        double A = 0.0, B = 0.0;
        if (groups)
          loc4n(&A, &B, u, v, groups, g);
        else
          loc41(&A, &B, u, v, L);
        if (A * A + B * B < kNegligible) continue;
        double s2 = 0.0, c2 = 0.0, s = 0.0, c = 0.0;
        sincos12(&s2, &c2, A, B);
        sincos12(&s, &c, s2, c2);
        if (std::fabs(s) < x) continue;
        rot2x2(u, v, L, s, c);
        if (T) rot2x2(T + int64_t{q} * N, T + int64_t{p} * N, N, s, c);
        ++turned;
      }
    if (turned == 0) return sweep;
  }
  return -maxsweeps;
}

}  // namespace qv
