// Cartesian and solid-harmonic multipole kernels: the component order and
// offset table, closed forms of low degrees, the cube against central
// differences of lower degrees, Laplace traces, swapped centres, the two
// sign forms of the potential, and the solid-harmonic normalisation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "geometry/model_hessian/multipole_moments.hpp"
#include "geometry/model_hessian/multipole_tensors.hpp"
#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

const double kR[3] = {1.3, -0.7, 2.1};

// The order rule written out: patterns j >= k >= m, j then k descending;
// permutations (j,k,m), (j,m,k), (k,j,m), (m,j,k), (k,m,j), (m,k,j), repeats skipped.
std::vector<std::array<int, 3>> rule(int n) {
  std::vector<std::array<int, 3>> out;
  for (int l = 0; l <= n; ++l)
    for (int j = l; j >= 0; --j)
      for (int k = std::min(l - j, j); k >= 0; --k) {
        const int m = l - j - k;
        if (m > k) continue;
        const std::array<int, 3> perms[6] = {{j, k, m}, {j, m, k}, {k, j, m}, {m, j, k}, {k, m, j}, {m, k, j}};
        const size_t start = out.size();
        for (const auto& p : perms) {
          bool seen = false;
          for (size_t q = start; q < out.size(); ++q) seen = seen || out[q] == p;
          if (!seen) out.push_back(p);
        }
      }
  return out;
}

TEST(MultipoleTensors, ComponentOrderAndOffsets) {
  const int n = 8;
  std::vector<int32_t> T(3 * mm_ncomp(n)), K(mm_ncomp(n));
  nlxyz(T.data(), n);
  const auto want = rule(n);
  ASSERT_EQ(want.size(), static_cast<size_t>(mm_ncomp(n)));
  for (int c = 0; c < mm_ncomp(n); ++c)
    for (int s = 0; s < 3; ++s) EXPECT_EQ(T[3 * c + s], want[c][s]) << c;
  klxyz(K.data(), T.data(), 9, 4);
  for (int c = 0; c < 35; ++c) EXPECT_EQ(K[c], mm_K[c]) << c;
  std::vector<int32_t> I(125);
  ilxyz(I.data(), T.data(), 5, 2);
  EXPECT_EQ(I[0], 0);
  EXPECT_EQ(I[1 + 5], 7);     // xy
  EXPECT_EQ(I[1 + 5 + 25], -1);  // xyz is degree 3
}

TEST(MultipoleTensors, LowDegreesInClosedForm) {
  const double r2 = kR[0] * kR[0] + kR[1] * kR[1] + kR[2] * kR[2], r = std::sqrt(r2);
  double f[4];
  mm_f0(f, 3, r2);
  EXPECT_NEAR(f[0], 1 / r, 1e-16);
  EXPECT_NEAR(f[1], -1 / (r * r2), 1e-16);
  EXPECT_NEAR(f[2], 3 / (r * r2 * r2), 1e-16);
  EXPECT_NEAR(f[3], -15 / (r * r2 * r2 * r2), 1e-16);
  double V[10];
  mm_v0nn(V, kR, 0, 0, 1);
  EXPECT_NEAR(V[0], 1 / r, 1e-16);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(V[1 + k], -kR[k] / (r * r2), 1e-16);
  // (1, 0): the first centre's dipole against a charge: +d(1/R)/dR; (0, 1): minus.
  double a[4], b[4];
  mm_v0nn(a, kR, 1, 0, 0);
  mm_v0nn(b, kR, 0, 1, 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(a[1 + k], -kR[k] / (r * r2), 1e-16);
    EXPECT_NEAR(b[1 + k], kR[k] / (r * r2), 1e-16);
  }
}

// Degree n + 1 entries are central differences of degree n entries; degree 2 traces vanish.
TEST(MultipoleTensors, CubeAgainstDifferencesAndLaplace) {
  const int n = 7;
  double f[9], W[729], Wp[729], Wm[729];
  auto cube = [&](const double* R, double* out, int deg) {
    mm_f0(f, deg, R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
    mm_wxyz(out, f, R, deg);
  };
  cube(kR, W, n + 1);
  const double h = 1e-5;
  for (int dir = 0; dir < 3; ++dir) {
    double Rp[3] = {kR[0], kR[1], kR[2]}, Rm[3] = {kR[0], kR[1], kR[2]};
    Rp[dir] += h;
    Rm[dir] -= h;
    cube(Rp, Wp, n);
    cube(Rm, Wm, n);
    const int step = dir == 0 ? 1 : (dir == 1 ? 9 : 81);
    for (int v = 0; v <= n; ++v)
      for (int u = 0; u + v <= n; ++u)
        for (int t = 0; t + u + v <= n; ++t) {
          const int at = t + 9 * u + 81 * v;
          const double fd = (Wp[at] - Wm[at]) / (2 * h);
          EXPECT_NEAR(W[at + step], fd, 1e-6 * std::fmax(1.0, std::fabs(fd))) << t << u << v << dir;
        }
  }
  for (int v = 0; v <= n - 1; ++v)
    for (int u = 0; u + v <= n - 1; ++u)
      for (int t = 0; t + u + v <= n - 1; ++t) {
        const int at = t + 9 * u + 81 * v;
        const double s = W[at + 2] + W[at + 18] + W[at + 162];
        EXPECT_NEAR(s, 0.0, 1e-12 * std::fabs(W[at + 2]) + 1e-14);
      }
  // Entries above the degree asked for are left alone; the loop form agrees bit for bit.
  double S[729], L1[729], L2[729];
  for (double& v : S) v = 42;
  for (int k = 0; k < 729; ++k) L1[k] = L2[k] = 42;
  mm_f0(f, 3, kR[0] * kR[0] + kR[1] * kR[1] + kR[2] * kR[2]);
  mm_wxyz(S, f, kR, 3);
  mm_wnxyz(L1, f, kR, 9, 3);
  mm_wnxyz1(L2, f, kR, 9, 3);
  EXPECT_EQ(S[4], 42);
  EXPECT_EQ(S[2 + 9 + 81], 42);
  for (int k = 0; k < 729; ++k) {
    EXPECT_EQ(S[k], L1[k]);
    EXPECT_EQ(S[k], L2[k]);
  }
  double one[1] = {7};
  mm_f0(f, 0, 4.0);
  mm_wnxyz(one, f, kR, 1, 0);
  EXPECT_EQ(one[0], 0.5);
}

TEST(MultipoleTensors, SwappedCentresTranspose) {
  const double mR[3] = {-kR[0], -kR[1], -kR[2]};
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b) {
      std::vector<double> ab(mm_ncomp(a) * mm_ncomp(b)), ba(ab.size());
      mm_v0nn(ab.data(), kR, a, b, 0);
      mm_v0nn(ba.data(), mR, b, a, 0);
      for (int i = 0; i < mm_ncomp(a); ++i)
        for (int j = 0; j < mm_ncomp(b); ++j)
          EXPECT_NEAR(ab[j * mm_ncomp(a) + i], ba[i * mm_ncomp(b) + j], 1e-13) << a << b;
      std::vector<double> sab((2 * a + 1) * (2 * b + 1)), sba(sab.size());
      mm_v0ll(sab.data(), kR, a, b, 0);
      mm_v0ll(sba.data(), mR, b, a, 0);
      for (int i = 0; i < 2 * a + 1; ++i)
        for (int j = 0; j < 2 * b + 1; ++j) EXPECT_NEAR(sab[i + (2 * a + 1) * j], sba[j + (2 * b + 1) * i], 1e-13);
    }
}

// The potential of moments M at C at the point P, from the cube of P - C
// (mode +1) and of C - P (mode -1), and from its definition as a sum over the
// charges that make the moments.
TEST(MultipoleTensors, PotentialSignForms) {
  memm(nullptr, 1u << 20, 0);
  const double C[3] = {0.2, 0.1, -0.3}, P[3] = {2.5, -1.2, 1.9};
  const double q[2] = {0.7, -0.4}, X[6] = {0.3, 0.0, -0.1, 0.0, 0.35, -0.4};
  std::vector<int32_t> T(3 * 20);
  nlxyz(T.data(), 3);
  double M[20];
  mm_qnxyz(M, T.data(), q, X, C, 3, 2);
  double f[9], W1[729], W2[729];
  const double pc[3] = {P[0] - C[0], P[1] - C[1], P[2] - C[2]}, cp[3] = {-pc[0], -pc[1], -pc[2]};
  mm_f0(f, 7, pc[0] * pc[0] + pc[1] * pc[1] + pc[2] * pc[2]);
  mm_wxyz(W1, f, pc, 7);
  mm_wxyz(W2, f, cp, 7);
  double V1[35] = {}, V2[35] = {}, V3[35] = {}, V4[35] = {};
  mm_wnnd(V1, W1, M, 4, 3, 1);
  mm_wnnd(V2, W2, M, 4, 3, -1);
  mm_wnnd_n(V3, W1, M, 4, 3, 1, 0);
  mm_wnnd_n(V4, W2, M, 4, 3, -1, 0);
  for (int i = 0; i < 35; ++i) {
    EXPECT_NEAR(V1[i], V2[i], 1e-13 * std::fmax(1.0, std::fabs(V1[i])));
    EXPECT_NEAR(V1[i], V3[i], 1e-13 * std::fmax(1.0, std::fabs(V1[i])));
    EXPECT_NEAR(V1[i], V4[i], 1e-13 * std::fmax(1.0, std::fabs(V1[i])));
  }
  // V_0 is the potential at P of the two charges, to the order of the expansion.
  double direct = 0;
  for (int k = 0; k < 2; ++k)
    direct += q[k] / std::sqrt(std::pow(P[0] - X[3 * k], 2) + std::pow(P[1] - X[3 * k + 1], 2) +
                               std::pow(P[2] - X[3 * k + 2], 2));
  EXPECT_NEAR(V1[0], direct, 2e-4);
}

// Solid harmonics: l = 0 and 1 closed forms, R along z diagonal in m, the
// combinations of unit mean square over the sphere, the DM copies.
TEST(MultipoleTensors, SolidHarmonicBlocks) {
  const double r2 = kR[0] * kR[0] + kR[1] * kR[1] + kR[2] * kR[2], r = std::sqrt(r2);
  double V[10 * 49];
  mm_v0ll(V, kR, 0, 0, 0);
  EXPECT_NEAR(V[0], 1 / r, 1e-16);
  mm_v0ll(V, kR, 1, 0, 0);
  const double s3 = std::sqrt(3.0), c3 = -s3 / (r * r2);
  EXPECT_NEAR(V[0], c3 * kR[2], 1e-15);
  EXPECT_NEAR(V[1], c3 * kR[0], 1e-15);
  EXPECT_NEAR(V[2], c3 * kR[1], 1e-15);
  mm_v0ll(V, kR, 0, 1, 0);
  EXPECT_NEAR(V[0], -c3 * kR[2], 1e-15);
  const double z[3] = {0, 0, 2.3};
  for (int la = 0; la <= 3; ++la)
    for (int lb = 0; lb <= 3; ++lb) {
      mm_v0ll(V, z, la, lb, 0);
      for (int a = 0; a < 2 * la + 1; ++a)
        for (int b = 0; b < 2 * lb + 1; ++b)
          if (a != b) {
            EXPECT_NEAR(V[a + (2 * la + 1) * b], 0.0, 1e-14) << la << lb << a << b;
          }
      double W[10 * 49];
      dm_v0ll(W, kR, la, lb, 2);
      mm_v0ll(V, kR, la, lb, 2);
      for (int k = 0; k < 10 * (2 * la + 1) * (2 * lb + 1); ++k) EXPECT_EQ(V[k], W[k]);
    }
  // Mean of S_lm^2 over the unit sphere is 1 (midpoint rule in theta and phi).
  for (int l = 1; l <= 3; ++l) {
    std::vector<double> sum(2 * l + 1, 0.0);
    const int nt = 200, np = 400;
    double weight = 0;
    for (int i = 0; i < nt; ++i) {
      const double th = (i + 0.5) * std::numbers::pi / nt;
      for (int j = 0; j < np; ++j) {
        const double ph = (j + 0.5) * 2 * std::numbers::pi / np;
        const double x = std::sin(th) * std::cos(ph), y = std::sin(th) * std::sin(ph), zz = std::cos(th);
        std::vector<double> c;
        std::vector<int32_t> T(3 * mm_ncomp(l));
        nlxyz(T.data(), l);
        for (int k = mm_ncomp(l - 1); k < mm_ncomp(l); ++k)
          c.push_back(std::pow(x, T[3 * k]) * std::pow(y, T[3 * k + 1]) * std::pow(zz, T[3 * k + 2]));
        double S[7];
        cnsh[l](S, c.data(), 1);
        for (int m = 0; m < 2 * l + 1; ++m) sum[m] += S[m] * S[m] * std::sin(th);
        weight += std::sin(th);
      }
    }
    for (int m = 0; m < 2 * l + 1; ++m) EXPECT_NEAR(sum[m] / weight, 1.0, 1e-4) << l << " " << m;
  }
}

}  // namespace
}  // namespace qv
