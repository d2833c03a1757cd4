// Rotation-invariant distances of fitted atoms: an atom against a rotated
// copy of itself gives 0 (with and without the inversion, and when the copy
// also differs in its s coefficients, which never enter), two unrelated
// atoms give a positive distance; the gradient and Hessian of the objective
// equal central differences; the one-molecule fit holds s.c = N and
// A c - b parallel to s (the bordered solve, checked densely); the order
// and grouping of records follow element, population (within 2^-16),
// molecule, atom.
#include "molbf/atom_fit_rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geometry/structures/rotation_kernels.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// The rotation tables of the harmonics come from the arena.
class AtomFitRotation : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

constexpr int kL = 2;
const int32_t kCounts[10] = {2, 2, 1};
constexpr int kNf = 2 + 2 * 3 + 1 * 5;

std::vector<double> random_vector(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(gen);
  return v;
}

// A packed metric that a rotation leaves alone: per l a positive definite
// radial block times the identity over the 2l+1 components.
std::vector<double> invariant_metric(const int32_t* counts, int L, int nf) {
  std::vector<double> full(static_cast<size_t>(nf) * nf, 0.0);
  int o = 0;
  for (int l = 0; l <= L; ++l) {
    const int n = counts[l], w = 2 * l + 1;
    for (int r = 0; r < n; ++r)
      for (int q = 0; q < n; ++q) {
        const double a = (r == q ? 2.0 + r : 0.3 / (1.0 + r + q));
        for (int m = 0; m < w; ++m) full[static_cast<size_t>(o + r * w + m) * nf + o + q * w + m] = a;
      }
    o += n * w;
  }
  std::vector<double> P;
  for (int i = 0; i < nf; ++i)
    for (int j = 0; j <= i; ++j) P.push_back(full[static_cast<size_t>(i) * nf + j]);
  return P;
}

// y = R0 x for the rotation by theta about the unit axis.
std::vector<double> rotated(const std::vector<double>& x, const double* axis, double theta, bool invert) {
  double R[9];
  rot33a(R, axis, theta);
  if (invert)
    for (double& r : R) r = -r;
  std::vector<double> y(x.size());
  atdf_xrot(y.data(), x.data(), R, kCounts, kL, 0);
  return y;
}

double search(const std::vector<double>& y, const std::vector<double>& x, const std::vector<double>& M, int invert) {
  double best = -2.0;
  testing::internal::CaptureStdout();
  atdf_foptn(&best, y.data(), x.data(), M.data(), kCounts, 0, invert, kL);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("L=2 Ls= 7 Ns= 26\n", 0), 0u) << out.substr(0, 80);
  return best;
}

TEST_F(AtomFitRotation, RotatedCopyHasDistanceZero) {
  const std::vector<double> x = random_vector(kNf, 7);
  const std::vector<double> M = invariant_metric(kCounts, kL, kNf);
  const double axis[3] = {0.48, -0.6, 0.64};
  struct Case {
    double theta;
    int invert;
    bool other_s;
  };
  for (const Case& k : {Case{1.1, 0, false}, Case{2.9, 0, true}, Case{0.7, 1, false}}) {
    std::vector<double> y = rotated(x, axis, k.theta, k.invert != 0);
    if (k.other_s) y[0] += 3.0, y[1] -= 1.0;
    const double best = search(y, x, M, k.invert);
    EXPECT_GE(best, 0.0);
    EXPECT_LT(best, 1e-12) << "theta " << k.theta;
  }
  // the nearest wrong answer: an unrelated atom
  const std::vector<double> z = random_vector(kNf, 11);
  EXPECT_GT(search(z, x, M, 0), 1e-2);
}

TEST_F(AtomFitRotation, DerivativesMatchDifferences) {
  const std::vector<double> x = random_vector(kNf, 3), y = random_vector(kNf, 5);
  const std::vector<double> M = invariant_metric(kCounts, kL, kNf);
  const double u[4] = {0.1, -0.5, 0.3, 0.8};
  double U[16];
  umat1n(U, u, 4);
  const double d0[3] = {0.05, -0.02, 0.07};
  const double h = 1e-4;
  for (int keep_s : {0, 1})
    for (const double* yp : {y.data(), static_cast<const double*>(nullptr)}) {
      double fgh[10];
      atdf_frot(fgh, yp, x.data(), M.data(), U, d0, kCounts, keep_s, 0, kL, 2);
      for (int k = 0; k < 3; ++k) {
        double dp[3] = {d0[0], d0[1], d0[2]}, dm[3] = {d0[0], d0[1], d0[2]};
        dp[k] += h;
        dm[k] -= h;
        double gp[4], gm[4];
        atdf_frot(gp, yp, x.data(), M.data(), U, dp, kCounts, keep_s, 0, kL, 1);
        atdf_frot(gm, yp, x.data(), M.data(), U, dm, kCounts, keep_s, 0, kL, 1);
        EXPECT_NEAR(fgh[1 + k], (gp[0] - gm[0]) / (2 * h), 1e-6 * (1.0 + std::fabs(fgh[1 + k]))) << keep_s << (yp != nullptr);
        for (int i = 0; i < 3; ++i) {
          const int a = std::max(i, k), b = std::min(i, k);
          EXPECT_NEAR(fgh[4 + a * (a + 1) / 2 + b], (gp[1 + i] - gm[1 + i]) / (2 * h), 1e-6 * (1.0 + std::fabs(fgh[4 + a * (a + 1) / 2 + b])))
              << keep_s << (yp != nullptr) << " " << k << " " << i;
        }
      }
    }
}

TEST_F(AtomFitRotation, MoleculeFitHoldsTheElectronCount) {
  // two atoms of 3 and 2 functions; A positive definite, dense check of the
  // bordered solution: s.c = N and A c - b = mu s.
  AtomFitRecord rec[2];
  std::vector<double> data(3 + 6 + 2 + 3);
  rec[0].nf = 3;
  rec[0].coefficients = data.data();
  rec[0].metric = data.data() + 3;
  rec[1].nf = 2;
  rec[1].coefficients = data.data() + 9;
  rec[1].metric = data.data() + 11;
  const int p = 5;
  std::vector<double> Af(p * p), a;
  const std::vector<double> r = random_vector(p * p, 13);
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j) {
      double s = 0.0;
      for (int k = 0; k < p; ++k) s += r[i * p + k] * r[j * p + k];
      Af[i * p + j] = s + (i == j ? 1.0 : 0.0);
    }
  for (int i = 0; i < p; ++i)
    for (int j = 0; j <= i; ++j) a.push_back(Af[i * p + j]);
  const std::vector<double> b = random_vector(p, 17), s = {1.0, 0.5, 0.0, 0.8, 0.2};
  double pop[2];
  atdf_c_1p(rec, pop, a.data(), b.data(), s.data(), 2, 6.0);
  std::vector<double> c(data.begin(), data.begin() + 3);
  c.insert(c.end(), data.begin() + 9, data.begin() + 11);
  double sc = 0.0;
  for (int i = 0; i < p; ++i) sc += s[i] * c[i];
  EXPECT_NEAR(sc, 6.0, 1e-12);
  EXPECT_NEAR(pop[0] + pop[1], 6.0, 1e-12);
  EXPECT_NEAR(pop[0], s[0] * c[0] + s[1] * c[1] + s[2] * c[2], 1e-13);
  const double mu = [&] {
    double v = 0.0;
    for (int k = 0; k < p; ++k) v += Af[0 * p + k] * c[k];
    return (v - b[0]) / s[0];
  }();
  for (int i = 0; i < p; ++i) {
    double v = 0.0;
    for (int k = 0; k < p; ++k) v += Af[i * p + k] * c[k];
    EXPECT_NEAR(v - b[i], mu * s[i], 1e-10) << i;
  }
  // the second atom's metric block is A's diagonal block at (3, 3)
  EXPECT_EQ(rec[1].metric[0], Af[3 * p + 3]);
  EXPECT_EQ(rec[1].metric[1], Af[4 * p + 3]);
  EXPECT_EQ(rec[1].metric[2], Af[4 * p + 4]);
}

TEST_F(AtomFitRotation, RecordsSortAndGroupByElementPopulationMoleculeAtom) {
  auto rec = [](int Z, double q, int mol, int atom) {
    AtomFitRecord r;
    r.element = Z;
    r.population = q;
    r.molecule = mol;
    r.atom = atom;
    return r;
  };
  const AtomFitRecord a = rec(6, 5.9, 2, 0), b = rec(6, 5.9 + 1e-5, 1, 3), c = rec(6, 6.1, 0, 0), d = rec(1, 7.0, 3, 1);
  EXPECT_EQ(atdf_cmp(&d, &a), -1);   // element first
  EXPECT_EQ(atdf_cmp(&b, &a), -1);   // populations within 2^-16: molecule
  EXPECT_EQ(atdf_cmp(&a, &c), -1);   // population
  EXPECT_EQ(atdf_cmp(&c, &a), 1);
  const AtomFitRecord e = rec(6, 5.9, 2, 1);
  EXPECT_EQ(atdf_cmp(&a, &e), -1);   // atom last
  EXPECT_EQ(atdf_cmp(&a, &a), 0);
  const AtomFitRecord sorted[4] = {d, b, a, c};
  int32_t starts[5] = {-1, -1, -1, -1, -1};
  EXPECT_EQ(atdf_na(sorted, starts, 4), 2);
  EXPECT_EQ(starts[0], 0);
  EXPECT_EQ(starts[1], 1);
  EXPECT_EQ(starts[2], 4);
  EXPECT_EQ(atdf_na(sorted, starts, 1), 1);
  EXPECT_EQ(starts[1], 1);
}

TEST_F(AtomFitRotation, PairDistancesOfOneElement) {
  const std::vector<double> x = random_vector(kNf, 19), z = random_vector(kNf, 23);
  const double axis[3] = {0.0, 0.6, 0.8};
  std::vector<double> y = rotated(x, axis, 2.2, false);
  std::vector<double> M = invariant_metric(kCounts, kL, kNf);
  std::vector<double> vx = x, vz = z;
  AtomFitRecord r[3];
  double* vec[3] = {vx.data(), y.data(), vz.data()};
  for (int i = 0; i < 3; ++i) {
    r[i].coefficients = vec[i];
    r[i].metric = M.data();
    r[i].counts = kCounts;
    r[i].L = kL;
    r[i].nf = kNf;
  }
  double D[6];
  testing::internal::CaptureStdout();
  atdf_daa(D, r, 3);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(D[0], 0.0);
  EXPECT_LT(D[1], 1e-12);  // (1, 0): the rotated copy
  EXPECT_GE(D[1], 0.0);
  EXPECT_GT(D[3], 1e-2);  // (2, 0)
  EXPECT_GT(D[4], 1e-2);  // (2, 1)
  EXPECT_NEAR(D[3], D[4], 1e-8);  // x and its copy lie equally far from z
}

}  // namespace
}  // namespace qv
