// Exchange-correlation terms of fitted densities on one process: potential
// vectors as derivatives of the energy (central differences in the
// coefficients), the kernel and third-derivative terms as derivatives of the
// potentials, expanded functionals against the Taylor series they truncate,
// closed against open shells, and the kernel matrix against the first-order
// potentials of unit vectors, for the analytic and the fitted-atom partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/fitted_xc_derivatives.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/placement.hpp"

namespace qv {
namespace {

FunctionalDescriptor functional(const char* name) {
  bool known = false;
  const FunctionalDescriptor f = test::named_functional(name, &known);
  EXPECT_TRUE(known) << name;
  return f;
}

// One direction of the nine coordinates of water, each moved by a different amount.
constexpr double kMotion[9] = {0.71, -0.53, 0.92, -0.64, 0.58, 0.83, -0.77, 0.51, -0.96};

class FittedXc : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    test::open_molecule(test::water(), 1e-6, 1e-4, GetParam());
    mol_ = rdmol(1, "Molecule");
    fit_ = rdbas(1, "Basis2", mol_);
    grid_ = rdgrid(1, rec::kGridRecord);
    nfit_ = fit_->nbf;
    atd_ = test::promolecule(fit_, mol_);
    ca_ = atd_;
    cb_ = atd_;
    for (int k = 0; k < nfit_; ++k) {
      ca_[k] *= 0.5 + 0.03 * std::sin(k + 1.0);
      cb_[k] *= 0.5 - 0.02 * std::cos(k + 2.0);
    }
    testing::internal::CaptureStdout();
    gridKa(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), functional("S"), 0, 1);
    testing::internal::GetCapturedStdout();
    W_.resize(grid_->ngrid[0]);
    gridWa(mol_, fit_, grid_, W_.data(), nullptr, atd_.data(), 1);
  }
  void TearDown() override { disk_close(); }
  double energy(const FunctionalDescriptor& f, const std::vector<double>& a, const std::vector<double>& b, int closed,
                std::vector<double>* va = nullptr, std::vector<double>* vb = nullptr) {
    std::vector<double> x(nfit_), y(nfit_);
    double ee[3];
    gridVa(mol_, fit_, grid_, W_.data(), a.data(), b.data(), x.data(), y.data(), ee, f, 1, closed, 1);
    if (va) *va = x;
    if (vb) *vb = y;
    return ee[0] + ee[1] + ee[2];
  }
  std::vector<double> change(double scale, double phase) const {
    std::vector<double> x(nfit_);
    for (int k = 0; k < nfit_; ++k) x[k] = scale * atd_[k] * std::sin(1.7 * k + phase);
    return x;
  }
  // Derivatives of value() (a vector) along kMotion, which moves every
  // coordinate by a different amount: central differences, step 1e-4.
  template <class Value>
  std::vector<double> along(Value value) {
    const int N3 = 3 * mol_->natom;
    const std::vector<double> x0(mol_->xyz, mol_->xyz + N3);
    for (int K = 0; K < N3; ++K) mol_->xyz[K] = x0[K] + 1e-4 * kMotion[K];
    std::vector<double> d = value();
    for (int K = 0; K < N3; ++K) mol_->xyz[K] = x0[K] - 1e-4 * kMotion[K];
    const std::vector<double> m = value();
    for (int K = 0; K < N3; ++K) mol_->xyz[K] = x0[K];
    for (size_t k = 0; k < d.size(); ++k) d[k] = (d[k] - m[k]) / 2e-4;
    return d;
  }
  // kMotion . g over the first 3 natom entries of g.
  double along_direction(const double* g) const {
    double s = 0.0;
    for (int K = 0; K < 3 * mol_->natom; ++K) s += kMotion[K] * g[K];
    return s;
  }
  static std::vector<double> plus(const std::vector<double>& a, const std::vector<double>& x, double t) {
    std::vector<double> r = a;
    for (size_t k = 0; k < r.size(); ++k) r[k] += t * x[k];
    return r;
  }
  MoleculeBlock* mol_;
  BasisBlock* fit_;
  GridBlock* grid_;
  int nfit_ = 0;
  std::vector<double> atd_, ca_, cb_, W_;
};

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

TEST_P(FittedXc, PotentialIsTheDerivativeOfTheEnergy) {
  const std::vector<double> x = change(0.1, 0.3), y = change(0.1, 1.1);
  const double eps = 1e-4;
  for (const char* name : {"S", "VWN", "PBE", "BLYP"}) {
    const FunctionalDescriptor f = functional(name);
    std::vector<double> va, vb;
    energy(f, ca_, cb_, 0, &va, &vb);
    const double da = (energy(f, plus(ca_, x, eps), cb_, 0) - energy(f, plus(ca_, x, -eps), cb_, 0)) / (2 * eps);
    const double db = (energy(f, ca_, plus(cb_, y, eps), 0) - energy(f, ca_, plus(cb_, y, -eps), 0)) / (2 * eps);
    EXPECT_NEAR(da, dot(va, x), 1e-7 * std::fabs(da)) << name;
    EXPECT_NEAR(db, dot(vb, y), 1e-7 * std::fabs(db)) << name;
    // Closed shell: the open call with equal spins, beta copied.
    std::vector<double> ca, cb, oa, ob;
    const double ec = energy(f, ca_, cb_, 1, &ca, &cb), eo = energy(f, ca_, ca_, 0, &oa, &ob);
    EXPECT_NEAR(ec, eo, 1e-13 * std::fabs(ec)) << name;
    for (int k = 0; k < nfit_; ++k) {
      EXPECT_EQ(ca[k], cb[k]);
      EXPECT_NEAR(ca[k], oa[k], 1e-13 * (1.0 + std::fabs(oa[k])));
    }
    // Two identical sets give identical halves.
    std::vector<double> two = ca_, v2(2 * nfit_), w2(2 * nfit_);
    two.insert(two.end(), ca_.begin(), ca_.end());
    double ee[6];
    gridVa(mol_, fit_, grid_, W_.data(), two.data(), two.data(), v2.data(), w2.data(), ee, f, 2, 1, 1);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(ee[t], ee[3 + t]);
    for (int k = 0; k < nfit_; ++k) EXPECT_EQ(v2[k], v2[nfit_ + k]);
    EXPECT_NEAR(ee[0] + ee[1] + ee[2], ec, 1e-13 * std::fabs(ec));
  }
  // Zero density: no energy and no potential for the local exchange, but
  // for the evaluator's density floor (2^-50 per spin).
  std::vector<double> z(nfit_, 0.0), vz;
  EXPECT_NEAR(energy(functional("S"), z, z, 0, &vz), 0.0, 1e-14);
  for (double v : vz) EXPECT_NEAR(v, 0.0, 1e-10);
}

TEST_P(FittedXc, ExpandedFunctionalsTruncateTheTaylorSeries) {
  const std::vector<double> c0 = ca_, zero(nfit_, 0.0);
  for (const char* name : {"PBE_1", "PBE_2"}) {
    const FunctionalDescriptor f = functional(name);
    std::vector<double> va(nfit_), vb(nfit_), ra, rb;
    double e0, e2;
    // Order 1 (and 2) with no deviation: the functional at the reference.
    gridVD2a(mol_, fit_, grid_, W_.data(), zero.data(), zero.data(), c0.data(), va.data(), vb.data(), &e0, &e2, f, 0,
             1);
    const double eref = energy(f, c0, c0, 0, &ra, &rb);
    EXPECT_NEAR(e0, eref, 1e-13 * std::fabs(eref)) << name;
    EXPECT_EQ(e2, 0.0);
    for (int k = 0; k < nfit_; ++k) EXPECT_NEAR(va[k], ra[k], 1e-13 * (1.0 + std::fabs(ra[k])));
    // A deviation t x: the expansion term is the Taylor polynomial of the
    // energy to the order, its error of the next order in t.
    const std::vector<double> x = change(0.05, 0.7), y = change(0.05, 2.1);
    double err[2];
    for (int s = 0; s < 2; ++s) {
      const double t = s == 0 ? 1.0 : 0.5;
      const std::vector<double> dx = plus(zero, x, t), dy = plus(zero, y, t);
      gridVD2a(mol_, fit_, grid_, W_.data(), dx.data(), dy.data(), c0.data(), va.data(), vb.data(), &e0, &e2, f, 0, 1);
      err[s] = energy(f, plus(c0, dx, 1.0), plus(c0, dy, 1.0), 0) - (e0 + e2);
    }
    const double ratio = err[0] / err[1], expect = f.variant == 1 ? 4.0 : 8.0;
    EXPECT_NEAR(ratio, expect, 0.1 * expect) << name;
    // Closed: beta equals alpha.
    gridVD2a(mol_, fit_, grid_, W_.data(), x.data(), x.data(), c0.data(), va.data(), vb.data(), &e0, &e2, f, 1, 1);
    EXPECT_EQ(va, vb);
  }
}

TEST_P(FittedXc, KernelAndThirdDerivativesAgainstDifferences) {
  const int npert = 2;
  std::vector<double> x1a = change(0.1, 0.3), x1b = change(0.1, 0.9);
  const std::vector<double> xa2 = change(0.1, 1.5), xb2 = change(0.1, 2.5);
  x1a.insert(x1a.end(), xa2.begin(), xa2.end());
  x1b.insert(x1b.end(), xb2.begin(), xb2.end());
  const double eps = 1e-4;
  for (const char* name : {"VWN", "PBE"}) {
    const FunctionalDescriptor f = functional(name);
    std::vector<double> A(npert * nfit_), B(npert * nfit_), UA(npert * nfit_), UB(npert * nfit_);
    gridV1a(mol_, fit_, grid_, W_.data(), ca_.data(), cb_.data(), x1a.data(), x1b.data(), A.data(), B.data(), f, 1,
            npert, 0, 1);
    gridU1a(mol_, fit_, grid_, W_.data(), ca_.data(), cb_.data(), x1a.data(), x1b.data(), UA.data(), UB.data(), f, 1,
            npert, 0, 1);
    for (int u = 0; u < npert; ++u) {
      const std::vector<double> xa(x1a.begin() + u * nfit_, x1a.begin() + (u + 1) * nfit_);
      const std::vector<double> xb(x1b.begin() + u * nfit_, x1b.begin() + (u + 1) * nfit_);
      std::vector<double> pa, pb, ma, mb;
      energy(f, plus(ca_, xa, eps), plus(cb_, xb, eps), 0, &pa, &pb);
      energy(f, plus(ca_, xa, -eps), plus(cb_, xb, -eps), 0, &ma, &mb);
      double big = 0.0;
      for (int k = 0; k < nfit_; ++k) big = std::max(big, std::fabs(A[u * nfit_ + k]));
      for (int k = 0; k < nfit_; ++k) {
        EXPECT_NEAR(A[u * nfit_ + k], (pa[k] - ma[k]) / (2 * eps), 1e-6 * big) << name << u << k;
        EXPECT_NEAR(B[u * nfit_ + k], (pb[k] - mb[k]) / (2 * eps), 1e-6 * big) << name << u << k;
      }
      // The third derivatives twice: the change of the first-order potential
      // along the same first-order density.
      std::vector<double> P1a(nfit_), P1b(nfit_), M1a(nfit_), M1b(nfit_);
      const std::vector<double> cpa = plus(ca_, xa, eps), cpb = plus(cb_, xb, eps), cma = plus(ca_, xa, -eps),
                                cmb = plus(cb_, xb, -eps);
      gridV1a(mol_, fit_, grid_, W_.data(), cpa.data(), cpb.data(), xa.data(), xb.data(), P1a.data(), P1b.data(), f,
              1, 1, 0, 1);
      gridV1a(mol_, fit_, grid_, W_.data(), cma.data(), cmb.data(), xa.data(), xb.data(), M1a.data(), M1b.data(), f,
              1, 1, 0, 1);
      big = 0.0;
      for (int k = 0; k < nfit_; ++k) big = std::max(big, std::fabs(UA[u * nfit_ + k]));
      for (int k = 0; k < nfit_; ++k) {
        EXPECT_NEAR(UA[u * nfit_ + k], (P1a[k] - M1a[k]) / (2 * eps), 1e-6 * big) << name << u << k;
        EXPECT_NEAR(UB[u * nfit_ + k], (P1b[k] - M1b[k]) / (2 * eps), 1e-6 * big) << name << u << k;
      }
    }
    // Closed: the open call with equal spins and equal first-order densities.
    std::vector<double> C(npert * nfit_), D(npert * nfit_), O(npert * nfit_), Q(npert * nfit_);
    gridV1a(mol_, fit_, grid_, W_.data(), ca_.data(), nullptr, x1a.data(), nullptr, C.data(), D.data(), f, 1, npert,
            1, 1);
    gridV1a(mol_, fit_, grid_, W_.data(), ca_.data(), ca_.data(), x1a.data(), x1a.data(), O.data(), Q.data(), f, 1,
            npert, 0, 1);
    for (int k = 0; k < npert * nfit_; ++k) {
      EXPECT_EQ(C[k], D[k]);
      EXPECT_NEAR(C[k], O[k], 1e-13 * (1.0 + std::fabs(O[k])));
    }
    // No first-order densities: nothing to return.
    gridV1a(mol_, fit_, grid_, W_.data(), ca_.data(), cb_.data(), x1a.data(), x1b.data(), nullptr, nullptr, f, 1, 0,
            0, 1);
  }
}

TEST_P(FittedXc, KernelMatrixHoldsTheFirstOrderPotentialsOfUnitVectors) {
  const FunctionalDescriptor f = functional("PBE");
  const int P = nfit_ * (nfit_ + 1) / 2;
  std::vector<double> Kc(P), Kaa(P), Kbb(P), Kab(nfit_ * nfit_);
  gridV2a(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), Kc.data(), f, 0, 1);
  gridV2a(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), Kaa.data(), f, -1, 0);
  gridV2a(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), Kbb.data(), f, 1, 0);
  gridV2a(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), Kab.data(), f, 0, 0);
  std::vector<double> E(nfit_ * nfit_, 0.0), Z(nfit_ * nfit_, 0.0);
  for (int v = 0; v < nfit_; ++v) E[v * nfit_ + v] = 1.0;
  std::vector<double> cA(nfit_ * nfit_), cB(nfit_ * nfit_), aA(nfit_ * nfit_), aB(nfit_ * nfit_), bA(nfit_ * nfit_),
      bB(nfit_ * nfit_);
  gridV1a(mol_, fit_, grid_, W_.data(), ca_.data(), nullptr, E.data(), nullptr, cA.data(), cB.data(), f, 1, nfit_, 1,
          1);
  gridV1a(mol_, fit_, grid_, W_.data(), ca_.data(), cb_.data(), E.data(), Z.data(), aA.data(), aB.data(), f, 1, nfit_,
          0, 1);
  gridV1a(mol_, fit_, grid_, W_.data(), ca_.data(), cb_.data(), Z.data(), E.data(), bA.data(), bB.data(), f, 1, nfit_,
          0, 1);
  double big = 0.0;
  for (double x : cA) big = std::max(big, std::fabs(x));
  for (int mu = 0; mu < nfit_; ++mu) {
    for (int nu = 0; nu <= mu; ++nu) {
      const int p = mu * (mu + 1) / 2 + nu;
      EXPECT_NEAR(Kc[p], cA[mu * nfit_ + nu], 1e-12 * big) << mu << " " << nu;
      EXPECT_NEAR(Kaa[p], aA[mu * nfit_ + nu], 1e-12 * big) << mu << " " << nu;
      EXPECT_NEAR(Kbb[p], bB[mu * nfit_ + nu], 1e-12 * big) << mu << " " << nu;
    }
    // alpha-beta: column mu is the alpha potential of a beta unit change.
    for (int nu = 0; nu < nfit_; ++nu) EXPECT_NEAR(Kab[mu * nfit_ + nu], bA[mu * nfit_ + nu], 1e-12 * big);
  }
}

TEST_P(FittedXc, GradientAgainstDifferencesOfTheEnergy) {
  // Cut-offs far below what the differences resolve (a cut-off that moves
  // with the atoms is a step in the energy); the sphere sizes and
  // orientations stay, the weights are rebuilt at every geometry.
  grid_->cutoff[0] = grid_->cutoff[1] = 1e-17;
  const int N3 = 3 * mol_->natom;
  auto weights = [&](const std::vector<double>& partition) {
    gridWa(mol_, fit_, grid_, W_.data(), nullptr, partition.data(), 1);
  };
  for (const char* name : {"VWN", "PBE"}) {
    const FunctionalDescriptor f = functional(name);
    for (int closed : {0, 1}) {
      std::vector<double> g(2 * N3, 0.5);
      std::vector<double> two = ca_, twob = cb_;
      two.insert(two.end(), cb_.begin(), cb_.end());
      twob.insert(twob.end(), ca_.begin(), ca_.end());
      gridEax(mol_, fit_, grid_, two.data(), twob.data(), atd_.data(), g.data(), f, 2, closed, 0);
      for (int v = 0; v < 2; ++v) {
        const std::vector<double> a(two.begin() + v * nfit_, two.begin() + (v + 1) * nfit_);
        const std::vector<double> b(twob.begin() + v * nfit_, twob.begin() + (v + 1) * nfit_);
        const double fd = along([&] {
          weights(atd_);
          return std::vector<double>{energy(f, a, b, closed)};
        })[0];
        std::vector<double> gv(g.begin() + v * N3, g.begin() + (v + 1) * N3);
        for (double& x : gv) x -= 0.5;
        // The difference is good to 2e-9: one component 5e-7 off fails.
        EXPECT_NEAR(along_direction(gv.data()), fd, 2e-7) << name << closed << v;
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(g[v * N3 + c] + g[v * N3 + 3 + c] + g[v * N3 + 6 + c], 1.5, 1e-11);
      }
    }
  }
  // Expanded functionals: the gradient of e0 + e2, the reference also the
  // partition density.
  const std::vector<double> c0 = ca_, x = change(0.05, 0.7), y = change(0.05, 2.1);
  for (const char* name : {"PBE_1", "PBE_2"}) {
    const FunctionalDescriptor f = functional(name);
    std::vector<double> g(N3, 0.0), va(nfit_), vb(nfit_);
    gridED2ax(mol_, fit_, grid_, x.data(), y.data(), c0.data(), g.data(), f, 0, 0);
    const double fd = along([&] {
      weights(c0);
      double e0, e2;
      gridVD2a(mol_, fit_, grid_, W_.data(), x.data(), y.data(), c0.data(), va.data(), vb.data(), &e0, &e2, f, 0, 1);
      return std::vector<double>{e0 + e2};
    })[0];
    EXPECT_NEAR(along_direction(g.data()), fd, 2e-7) << name;
    // No deviation: the gradient of the reference's own energy.
    const std::vector<double> zero(nfit_, 0.0);
    std::vector<double> h(N3, 0.0), r(N3, 0.0);
    gridED2ax(mol_, fit_, grid_, zero.data(), zero.data(), c0.data(), h.data(), f, 1, 0);
    gridEax(mol_, fit_, grid_, c0.data(), c0.data(), c0.data(), r.data(), f, 1, 1, 0);
    for (int K = 0; K < N3; ++K) EXPECT_NEAR(h[K], r[K], 1e-12);
  }
}

TEST_P(FittedXc, SecondDerivativesAndExcitedStateTermsAgainstDifferences) {
  grid_->cutoff[0] = grid_->cutoff[1] = 1e-17;
  const int N3 = 3 * mol_->natom;
  const FunctionalDescriptor f = functional("PBE");
  // Potential derivatives: differences of gridVa's vectors.
  std::vector<double> vax(N3 * nfit_, 7.0), vbx(N3 * nfit_, 7.0);
  gridVax(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), vax.data(), vbx.data(), f, 1, 0, 0);
  const std::vector<double> fv = along([&] {
    gridWa(mol_, fit_, grid_, W_.data(), nullptr, atd_.data(), 1);
    std::vector<double> a, b;
    energy(f, ca_, cb_, 0, &a, &b);
    a.insert(a.end(), b.begin(), b.end());
    return a;
  });
  double big = 0.0;
  for (double t : fv) big = std::max(big, std::fabs(t));
  // The differences are good to 1e-8 of the largest.
  for (int mu = 0; mu < nfit_; ++mu) {
    double a = 0.0, b = 0.0;
    for (int K = 0; K < N3; ++K) a += kMotion[K] * vax[K * nfit_ + mu], b += kMotion[K] * vbx[K * nfit_ + mu];
    EXPECT_NEAR(a, fv[mu], 1e-7 * big) << mu;
    EXPECT_NEAR(b, fv[nfit_ + mu], 1e-7 * big) << mu;
  }
  for (int mu = 0; mu < nfit_; ++mu)
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(vax[d * nfit_ + mu] + vax[(3 + d) * nfit_ + mu] + vax[(6 + d) * nfit_ + mu], 0.0, 1e-10 * big);
  // Explicit Hessian: differences of the gradient with fixed coefficients
  // (good to 1e-8).
  const int P = N3 * (N3 + 1) / 2;
  std::vector<double> H(P, 0.0);
  gridEaxy(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), H.data(), f, 1, 0, 0);
  const std::vector<double> fg = along([&] {
    std::vector<double> g(N3, 0.0);
    gridEax(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), g.data(), f, 1, 0, 0);
    return g;
  });
  for (int R = 0; R < N3; ++R) {
    double x = 0.0;
    for (int S = 0; S < N3; ++S) x += kMotion[S] * (R >= S ? H[R * (R + 1) / 2 + S] : H[S * (S + 1) / 2 + R]);
    EXPECT_NEAR(x, fg[R], 1e-7) << R;
  }
  // Closed equals open with equal spins.
  std::vector<double> Hc(P, 0.0), Ho(P, 0.0);
  gridEaxy(mol_, fit_, grid_, ca_.data(), nullptr, atd_.data(), Hc.data(), f, 1, 1, 0);
  gridEaxy(mol_, fit_, grid_, ca_.data(), ca_.data(), atd_.data(), Ho.data(), f, 1, 0, 0);
  for (int k = 0; k < P; ++k) EXPECT_NEAR(Hc[k], Ho[k], 1e-12);
  // Excited-state terms: the gradient of sum w [f(u) + V1.x + (V2.y).y / 4]
  // on the spheres of the fixed grid (no turn), the energy from gridVa (V1.x = v.x) and gridV1a ((V2.y).y = y.V1(y)).
  const std::vector<double> xa = change(0.1, 0.4), xb = change(0.1, 1.4), ya = change(0.1, 2.4), yb = change(0.1, 0.1);
  std::vector<double> g2(N3, 0.0);
  gridE2ax(mol_, fit_, grid_, ca_.data(), cb_.data(), xa.data(), xb.data(), ya.data(), yb.data(), atd_.data(),
           g2.data(), f, 1, 0, 0);
  const std::vector<double> fe = along([&] {
    gridWa(mol_, fit_, grid_, W_.data(), nullptr, atd_.data(), 1);
    std::vector<double> va, vb, A(nfit_), B(nfit_);
    double e = energy(f, ca_, cb_, 0, &va, &vb);
    gridV1a(mol_, fit_, grid_, W_.data(), ca_.data(), cb_.data(), ya.data(), yb.data(), A.data(), B.data(), f, 1, 1, 0,
            1);
    e += dot(va, xa) + dot(vb, xb) + 0.25 * (dot(A, ya) + dot(B, yb));
    return std::vector<double>{e};
  });
  EXPECT_NEAR(along_direction(g2.data()), fe[0], 1e-7);
  // x = y = 0: the ground-state gradient.
  const std::vector<double> zero(nfit_, 0.0);
  std::vector<double> g0(N3, 0.0), ge(N3, 0.0);
  gridE2ax(mol_, fit_, grid_, ca_.data(), nullptr, zero.data(), nullptr, zero.data(), nullptr, atd_.data(), g0.data(),
           f, 1, 1, 0);
  gridEax(mol_, fit_, grid_, ca_.data(), nullptr, atd_.data(), ge.data(), f, 1, 1, 0);
  for (int K = 0; K < N3; ++K) EXPECT_NEAR(g0[K], ge[K], 1e-13);
}

// The analytic partition and the fitted-atom partition.
TEST_P(FittedXc, TurnOfTheSpheresInTheSecondDerivatives) {
  // gridVax and gridEaxy with the turn against differences whose every
  // atom's axes are rebuilt at the moved structure (grid_axes), the shells
  // kept: the turn's part is 1e-4..1e-3 of them here.
  grid_->cutoff[0] = grid_->cutoff[1] = 1e-17;
  const int N3 = 3 * mol_->natom;
  const FunctionalDescriptor f = functional("PBE");
  auto axes_here = [&] {
    for (int i = 0; i < mol_->natom; ++i) grid_axes(grid_->axes + 9 * i, mol_->xyz, i, mol_->natom, 0.0);
  };
  std::vector<double> vax(N3 * nfit_, 7.0), vbx(N3 * nfit_, 7.0), kept(N3 * nfit_, 7.0), keptb(N3 * nfit_, 7.0);
  gridVax(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), vax.data(), vbx.data(), f, 1, 0, 1);
  gridVax(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), kept.data(), keptb.data(), f, 1, 0, 0);
  const std::vector<double> fv = along([&] {
    axes_here();
    gridWa(mol_, fit_, grid_, W_.data(), nullptr, atd_.data(), 1);
    std::vector<double> a, b;
    energy(f, ca_, cb_, 0, &a, &b);
    a.insert(a.end(), b.begin(), b.end());
    return a;
  });
  axes_here();
  double big = 0.0, off = 0.0;
  for (double t : fv) big = std::max(big, std::fabs(t));
  for (int mu = 0; mu < nfit_; ++mu) {
    double a = 0.0, b = 0.0, k = 0.0;
    for (int K = 0; K < N3; ++K)
      a += kMotion[K] * vax[K * nfit_ + mu], b += kMotion[K] * vbx[K * nfit_ + mu], k += kMotion[K] * kept[K * nfit_ + mu];
    EXPECT_NEAR(a, fv[mu], 1e-7 * big) << mu;
    EXPECT_NEAR(b, fv[nfit_ + mu], 1e-7 * big) << mu;
    off = std::max(off, std::fabs(k - fv[mu]));
  }
  EXPECT_GT(off, 1e-5 * big);  // the kept-axes vectors miss the turn
  const int P = N3 * (N3 + 1) / 2;
  std::vector<double> H(P, 0.0), Hk(P, 0.0);
  gridEaxy(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), H.data(), f, 1, 0, 1);
  gridEaxy(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), Hk.data(), f, 1, 0, 0);
  const std::vector<double> fg = along([&] {
    axes_here();
    std::vector<double> g(N3, 0.0);
    gridEax(mol_, fit_, grid_, ca_.data(), cb_.data(), atd_.data(), g.data(), f, 1, 0, 1);
    return g;
  });
  axes_here();
  double miss = 0.0;
  for (int R = 0; R < N3; ++R) {
    double x = 0.0, xk = 0.0;
    for (int S = 0; S < N3; ++S) {
      const int k = R >= S ? R * (R + 1) / 2 + S : S * (S + 1) / 2 + R;
      x += kMotion[S] * H[k];
      xk += kMotion[S] * Hk[k];
    }
    EXPECT_NEAR(x, fg[R], 1e-7) << R;
    miss = std::max(miss, std::fabs(xk - fg[R]));
  }
  EXPECT_GT(miss, 1e-5);
  std::printf("vectors: turn part %.2e of %.2e; Hessian: kept axes off by %.2e\n", off, big, miss);
}

INSTANTIATE_TEST_SUITE_P(Partitions, FittedXc, testing::Values(-1, 0));

}  // namespace
}  // namespace qv
