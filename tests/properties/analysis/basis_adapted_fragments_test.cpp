// Fragments over basis functions: the Laguerre recurrence against the closed
// forms of L_0 .. L_2 and the functions' orthonormality by radial quadrature;
// the sparse kernels against dense sums; the fit objective's gradient and
// Hessian and the fragment dipoles' derivatives against central differences;
// a model density the fit basis holds exactly is recovered; with the
// constraint the fragment dipoles vanish; the basis-adapted grid integrates
// a density to its electron count.
#include "properties/analysis/basis_adapted_fragments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/radial.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "properties/analysis/atomic_fragments.hpp"
#include "properties/analysis/fragment_basis_fit.hpp"
#include "property_fixture.hpp"

namespace qv {
namespace {

TEST(Laguerre, RecurrenceMatchesClosedForms) {
  for (double a : {2.0, 4.0, 6.0})
    for (double x : {0.0, 0.3, 2.5, 11.0}) {
      double out[3];
      fepoly(out, a, 2, x);
      const double e = std::exp(-0.5 * x);
      EXPECT_NEAR(out[0], e, 1e-15);
      EXPECT_NEAR(out[1], (1.0 + a - x) * e, 1e-14 * (1 + std::fabs(out[1])));
      EXPECT_NEAR(out[2], (x * x - 2.0 * (a + 2.0) * x + (a + 1.0) * (a + 2.0)) / 2.0 * e,
                  1e-13 * (1 + std::fabs(out[2])));
      double one[2] = {7.0, 7.0};
      fepoly(one, a, 0, x);  // nmax 0 writes one value
      EXPECT_EQ(one[1], 7.0);
    }
}

TEST(Laguerre, FunctionsAreOrthonormal) {
  // Along the z axis the degree-l component m = 0 is R(r) sqrt(2l + 1) r^l
  // times the Legendre value 1, and the angular mean square of the harmonic
  // is 1, so the overlap is 4 pi int R_n R_n' r^(2l + 2) dr.
  const int nf = 12;
  const double zeta = 1.3, h = 1e-3;  // trapezoid rule: the integrands vanish at both ends
  for (int l = 0; l <= 2; ++l) {
    std::vector<double> S(nf * nf, 0.0), v((l + 1) * (l + 1) * nf);
    for (int i = 1; i * h < 60.0; ++i) {
      const double r = i * h;
      const double P[3] = {0.0, 0.0, r}, O[3] = {0.0, 0.0, 0.0};
      atpart_pval(v.data(), P, O, l, nf, zeta);
      const double* comp = v.data() + l * l * nf;  // m = 0 of degree l: sqrt(2l+1) r^l R_n(r) on the axis
      for (int a = 0; a < nf; ++a)
        for (int b = 0; b < nf; ++b) S[a * nf + b] += 4.0 * M_PI * r * r * h * comp[a] * comp[b] / (2 * l + 1);
    }
    for (int a = 0; a < nf; ++a)
      for (int b = 0; b < nf; ++b) EXPECT_NEAR(S[a * nf + b], a == b ? 1.0 : 0.0, 1e-9) << "l " << l;
  }
  // The published normalisation of the exponent-17 s function.
  double v[1];
  const double P[3] = {0.0, 0.0, 0.0};
  atpart_pval(v, P, P, 0, 1, 17.0);
  EXPECT_NEAR(v[0], 55.9259594610761 / std::sqrt(2.0), 1e-12);
}

TEST(SparseKernels, AgreeWithDenseSums) {
  const std::vector<double> v{0.5, -1.5, 2.0};
  const std::vector<int32_t> idx{1, 3, 4};
  std::vector<double> acc(5, 0.0), a(5, 0.0), H(15, 0.0), c{1, 2, 3, 4, 5};
  add_bibi(acc.data(), v.data(), idx.data(), 3, 2.0);
  add_bic(a.data(), v.data(), idx.data(), 3, 2.0);
  add_bibjc(H.data(), v.data(), idx.data(), 3, 2.0);
  double dot = 0.0;
  dot_cnbi(&dot, c.data(), v.data(), idx.data(), 3);
  EXPECT_DOUBLE_EQ(dot, 2 * 0.5 - 4 * 1.5 + 5 * 2.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(acc[idx[i]], 2.0 * v[i] * v[i]);
    EXPECT_DOUBLE_EQ(a[idx[i]], 2.0 * v[i]);
    for (int j = 0; j <= i; ++j) EXPECT_DOUBLE_EQ(H[idx[i] * (idx[i] + 1) / 2 + idx[j]], 2.0 * v[i] * v[j]);
  }
  EXPECT_EQ(acc[0] + acc[2] + a[0] + a[2], 0.0);
}

class BasisFragments : public PropertyRecords {
 protected:
  // H2 with its s functions of cc-pVDZ as the fit basis (positive models),
  // on a grid refined for them.
  void SetUp() override {
    PropertyRecords::SetUp();
    fit = load({{1, 0.0, 0.0, -0.7, "cc-pVDZ"}, {1, 0.0, 0.0, 0.7, "cc-pVDZ"}});
    testing::internal::CaptureStdout();
    baslmax(fit, 0);
    bfsiz(fit, 1e-20);
    for (int i = 0; i < kRad; ++i) {
      radquad(&r[i], &w[i], 3, i, kRad, 7.0);
      w[i] *= 4.0 * M_PI * r[i] * r[i];
    }
    table.resize(2 * kRad);
    atpart_nbgrid(table.data(), m_->xyz, fit, r, w, kRad, 1e-8, 2);
    testing::internal::GetCapturedStdout();
    int64_t n = 0;
    for (int32_t t : table) n += t;
    npts = n;
    xyz.resize(3 * n);
    weight.resize(n);
    rho.resize(n);
    atpart_wgrid(xyz.data(), weight.data(), m_->xyz, r, w, table.data(), 0, 2 * kRad, kRad, 2);
  }
  // rho = the model density of coefficients p0 at the points.
  void model(const std::vector<double>& p0) {
    std::vector<double> v(fit->nbf);
    std::vector<int32_t> list{0, 1, -1}, off(3), idx(fit->nbf);
    for (int64_t j = 0; j < npts; ++j) {
      const int m = bfval0(fit, &xyz[3 * j], list.data(), v.data(), idx.data(), off.data());
      double F = 0.0;
      dot_cnbi(&F, p0.data(), v.data(), idx.data(), m);
      rho[j] = F;
    }
  }
  static constexpr int kRad = 60;
  BasisBlock* fit = nullptr;
  double r[kRad], w[kRad];
  std::vector<int32_t> table;
  std::vector<double> xyz, weight, rho;
  int64_t npts = 0;
};

TEST_F(BasisFragments, GridIntegratesTheDensity) {
  // Two normalised s Gaussians (exponent 1 per bohr^2) hold one electron each.
  for (int64_t j = 0; j < npts; ++j) {
    double v = 0.0;
    for (double z : {-0.7, 0.7}) {
      const double d2 = xyz[3 * j] * xyz[3 * j] + xyz[3 * j + 1] * xyz[3 * j + 1] + std::pow(xyz[3 * j + 2] - z, 2);
      v += std::pow(M_PI, -1.5) * std::exp(-d2);
    }
    rho[j] = v;
  }
  double q = 0.0;
  for (int64_t j = 0; j < npts; ++j) q += weight[j] * rho[j];
  // The s-only basis leaves the shells at 50 angular points: 1e-5 is their accuracy here.
  EXPECT_NEAR(q, 2.0, 1e-5);
}

TEST_F(BasisFragments, DerivativesAgreeWithDifferences) {
  const int n = fit->nbf;
  std::vector<double> p0(n);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, 0.3);
  for (double& v : p0) v = u(rng);
  model(p0);
  for (double& v : rho) v *= 1.2;  // a density the model does not hold
  std::vector<double> p = p0, g(n), H(n * (n + 1) / 2), gp(n), gm(n), Hs(H.size());
  for (int kl : {0, 1}) {
    double E = 0.0, Ep = 0.0, Em = 0.0;
    atpart_intfb(&E, g.data(), H.data(), p.data(), fit, rho.data(), xyz.data(), weight.data(), kl, npts);
    for (int i = 0; i < n; i += 3) {
      const double h = 1e-5;
      p[i] = p0[i] + h;
      atpart_intfb(&Ep, gp.data(), Hs.data(), p.data(), fit, rho.data(), xyz.data(), weight.data(), kl, npts);
      p[i] = p0[i] - h;
      atpart_intfb(&Em, gm.data(), Hs.data(), p.data(), fit, rho.data(), xyz.data(), weight.data(), kl, npts);
      p[i] = p0[i];
      EXPECT_NEAR(g[i], (Ep - Em) / (2 * h), 1e-6 * (1 + std::fabs(g[i]))) << "kl " << kl << " p " << i;
      for (int k = 0; k < n; ++k) {
        const double Hki = k >= i ? H[k * (k + 1) / 2 + i] : H[i * (i + 1) / 2 + k];
        EXPECT_NEAR(Hki, (gp[k] - gm[k]) / (2 * h), 1e-6 * (1 + std::fabs(Hki))) << "kl " << kl;
      }
    }
  }
  // Fragment dipoles: J against differences.
  std::vector<double> q(6), J(6 * n), qp(6), qm(6);
  atpart_intfqrb(q.data(), J.data(), p0.data(), m_->xyz, fit, rho.data(), xyz.data(), weight.data(), npts);
  for (int i = 0; i < n; i += 2) {
    const double h = 1e-6;
    p = p0;
    p[i] += h;
    atpart_intfqrb(qp.data(), nullptr, p.data(), m_->xyz, fit, rho.data(), xyz.data(), weight.data(), npts);
    p[i] -= 2 * h;
    atpart_intfqrb(qm.data(), nullptr, p.data(), m_->xyz, fit, rho.data(), xyz.data(), weight.data(), npts);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(J[k * n + i], (qp[k] - qm[k]) / (2 * h), 1e-7) << "q " << k << " p " << i;
  }
}

TEST_F(BasisFragments, FitsRecoverTheModelAndHoldTheDipoles) {
  const int n = fit->nbf;
  std::vector<double> p0(n, 0.0);
  for (int i = 0; i < n; ++i) p0[i] = 0.1 + 0.05 * (i % 4);
  model(p0);
  std::vector<double> p(n), Q(8);
  testing::internal::CaptureStdout();
  atpart_optfb(p.data(), m_->xyz, fit, xyz.data(), weight.data(), rho.data(), 1e-10, 2, npts, 0, 4);
  testing::internal::GetCapturedStdout();
  // The fitted model reproduces the density on the grid (the Hessian's dropped
  // directions are those the grid cannot see).
  std::vector<double> fitted = rho;
  model(p);
  double worst = 0.0;
  for (int64_t j = 0; j < npts; ++j) worst = std::fmax(worst, std::fabs(rho[j] - fitted[j]) * std::sqrt(weight[j]));
  EXPECT_LT(worst, 1e-7);
  // Electron counts of the fragments sum to the integrated density.
  atpart_intqlb(Q.data(), p.data(), m_->xyz, fit, rho.data(), xyz.data(), weight.data(), 1, npts);
  double q = 0.0;
  for (int64_t j = 0; j < npts; ++j) q += weight[j] * rho[j];
  EXPECT_NEAR(Q[0] + Q[4], q, 1e-10);
  // A density that is not the model's, fitted with zero fragment dipoles.
  for (int64_t j = 0; j < npts; ++j) rho[j] = fitted[j] * (1.0 + 0.3 * std::tanh(xyz[3 * j + 2]));
  testing::internal::CaptureStdout();
  atpart_optfb(p.data(), m_->xyz, fit, xyz.data(), weight.data(), rho.data(), 1e-10, 2, npts, 1, 10);
  testing::internal::GetCapturedStdout();
  std::vector<double> d(6);
  atpart_intfqrb(d.data(), nullptr, p.data(), m_->xyz, fit, rho.data(), xyz.data(), weight.data(), npts);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(d[k], 0.0, 1e-7) << "dipole component " << k;
}

}  // namespace
}  // namespace qv
