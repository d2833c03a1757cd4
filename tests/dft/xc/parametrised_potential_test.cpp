// The parametrised potential: reference values of ten figures, the Slater
// potential as its simplest case, the constant beside the sum of VGGA#1,
// the cut-offs of z, m and rho, and the parameter gradient against central
// differences of the potential.
#include "dft/xc/parametrised_potential.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

const double kPoint[7] = {0.3, 0.05, -0.11, 0.07, 0.2, 0.1, 0.5};

// p(1) = 0.5, p(2) = 1.5, p(k) = 0.1 (k - 2) for k >= 3.
void parameters(double* c) {
  c[0] = 0.5;
  c[1] = 1.5;
  for (int k = 2; k < 32; ++k) c[k] = 0.1 * (k - 1);
}

TEST(VxGGA, ReferenceValues) {
  double c[32], V;
  parameters(c);
  const int n0[5] = {2, 2, 2, 0, 0}, n1[5] = {2, 2, 2, 0, 1};
  vxGGA(&V, kPoint, c, n0);
  EXPECT_NEAR(V, -1.144257502, 6e-10);
  vxGGA(&V, kPoint, c, n1);
  EXPECT_NEAR(V, -1.483856877, 6e-10);
  double d[32] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  const int n2[5] = {2, 3, 0, 0, 2};
  vxGGA(&V, kPoint, d, n2);
  EXPECT_NEAR(V, -1.513711365, 6e-10);
}

TEST(VxGGA, SimplestCasesAndCutOffs) {
  double c[32] = {0.7, 2.0, 1.0}, V;
  const int one[5] = {1, 1, 1, 0, 0};
  vxGGA(&V, kPoint, c, one);
  EXPECT_NEAR(V, -std::cbrt(6 * 0.3 / M_PI), 1e-15);
  // VGGA#1 with N3 = 1: the double sum scaled, plus p(3).
  double p[32];
  parameters(p);
  const int n1[5] = {2, 2, 1, 0, 1}, n0[5] = {2, 2, 1, 0, 0};
  double V1, V0;
  vxGGA(&V1, kPoint, p, n1);
  double shifted[32];
  for (int k = 0; k < 31; ++k) shifted[k] = k < 2 ? p[k] : p[k + 1];
  vxGGA(&V0, kPoint, shifted, n0);
  EXPECT_NEAR(V1, V0 + p[2], 1e-15);
  // tau = 0 gives z = 0 (only k = 0 terms); w = 0 gives m = 0 (only j = 0).
  double pt[7] = {0.3, 0.05, -0.11, 0.07, 0.0, 0.1, 0.5};
  const int n3[5] = {2, 2, 3, 0, 0}, n31[5] = {2, 2, 1, 0, 0};
  vxGGA(&V1, pt, p, n3);
  vxGGA(&V0, pt, p, n31);
  EXPECT_EQ(V1, V0);
  pt[6] = 0.0;
  const int t2[5] = {2, 3, 0, 0, 2}, t21[5] = {2, 1, 0, 0, 2};
  vxGGA(&V1, pt, p, t2);
  vxGGA(&V0, pt, p, t21);
  EXPECT_EQ(V1, V0);
  // Below rho = 1e-10 nothing.
  const double tiny[7] = {5e-11, 1e-12, 0, 0, 1e-11, 0, 0};
  vxGGA(&V, tiny, p, n3);
  EXPECT_EQ(V, 0.0);
  double P = 2.0, g[32] = {};
  vxGGA_g(&P, tiny, g, p, n3);
  EXPECT_EQ(P, 0.0);
  for (double x : g) EXPECT_EQ(x, 0.0);
}

TEST(VxGGA, ParameterGradientIsCentralDifferences) {
  double c[32];
  parameters(c);
  const int sizes[][5] = {{2, 2, 2, 0, 0}, {3, 2, 2, 0, 1}, {2, 3, 1, 0, 0}, {3, 4, 0, 0, 2}, {8, 1, 1, 0, 0}};
  const int counts[] = {10, 18, 8, 12, 10};
  for (int s = 0; s < 5; ++s) {
    const int* n = sizes[s];
    double P = 0.7, g[32] = {};
    vxGGA_g(&P, kPoint, g, c, n);
    for (int k = 0; k < counts[s]; ++k) {
      double cp[32], cm[32], Vp, Vm;
      for (int j = 0; j < 32; ++j) cp[j] = cm[j] = c[j];
      const double h = 1e-6;
      cp[k] += h;
      cm[k] -= h;
      vxGGA(&Vp, kPoint, cp, n);
      vxGGA(&Vm, kPoint, cm, n);
      EXPECT_NEAR(g[k], 0.7 * (Vp - Vm) / (2 * h), 1e-8) << "sizes " << s << " parameter " << k;
    }
  }
}

}  // namespace
}  // namespace qv
