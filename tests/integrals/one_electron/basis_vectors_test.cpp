// Basis-function integral vectors: the integral over space is zero for
// functions of degree 1 and more and equals the first row of the moments;
// the moments about the origin shift by the translation times the
// integral; the s-Gaussian overlap of a probe without terms is zero and its
// derivatives are difference quotients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "one_electron_fixture.hpp"

namespace qv {
namespace {

class BasisVectors : public OneElectron {};

TEST_F(BasisVectors, IntegralsAndMomentsOverSpace) {
  load(water_b("cc-pVDZ"));
  std::vector<double> s0(n_), br(4 * n_);
  S0bN(b_, s0.data());
  SbrN(b_, br.data());
  for (int a = 0; a < b_->natom; ++a) {
    const AtomicBasisBlock* A = b_->atoms[a];
    for (int s = 0; s < A->ns; ++s)
      for (int m = 0; m < 2 * A->lshell[s] + 1; ++m) {
        const int mu = b_->fatom[a] + A->fshell[s] + m;
        if (A->lshell[s] > 0) {
          EXPECT_EQ(s0[mu], 0.0) << mu;
        }
        EXPECT_NEAR(br[mu], s0[mu], 1e-13 * std::max(1.0, std::fabs(s0[mu]))) << mu;
      }
  }
  // Translation by t: first moments gain t times the integral.
  const double t[3] = {0.7, -1.3, 2.1};
  for (int a = 0; a < b_->natom; ++a)
    for (int d = 0; d < 3; ++d) b_->xyz[3 * a + d] += t[d];
  std::vector<double> moved(4 * n_);
  SbrN(b_, moved.data());
  for (int d = 0; d < 3; ++d)
    for (int mu = 0; mu < n_; ++mu)
      EXPECT_NEAR(moved[(1 + d) * n_ + mu], br[(1 + d) * n_ + mu] + t[d] * br[mu],
                  1e-12 * std::max(1.0, std::fabs(moved[(1 + d) * n_ + mu])));
}

TEST_F(BasisVectors, SGaussianOverlaps) {
  load(water_b("cc-pVDZ"));
  const double C[3] = {0.4, 0.9, -0.3}, e[2] = {1.4, 0.3}, c[2] = {0.5, 0.8};
  std::vector<double> none(n_, 3.0);
  SobN(none.data(), b_, C, e, c, 0, 1e-15);
  for (double x : none) EXPECT_EQ(x, 0.0);
  std::vector<double> g(3 * n_), hxy(6 * n_);
  SobxN(g.data(), b_, C, e, c, 2, 1e-15);
  SobxyN(hxy.data(), b_, C, e, c, 2, 1e-15);
  const double h = 1e-5;
  for (int q = 0; q < 3; ++q) {
    double up[3] = {C[0], C[1], C[2]}, down[3] = {C[0], C[1], C[2]};
    up[q] += h;
    down[q] -= h;
    std::vector<double> vu(n_), vd(n_), gu(3 * n_), gd(3 * n_);
    SobN(vu.data(), b_, up, e, c, 2, 1e-15);
    SobN(vd.data(), b_, down, e, c, 2, 1e-15);
    SobxN(gu.data(), b_, up, e, c, 2, 1e-15);
    SobxN(gd.data(), b_, down, e, c, 2, 1e-15);
    const int diag[3] = {0, 2, 5};
    for (int mu = 0; mu < n_; ++mu) {
      EXPECT_NEAR(g[q * n_ + mu], (vu[mu] - vd[mu]) / (2 * h), 1e-8 * std::max(1.0, std::fabs(g[q * n_ + mu])));
      EXPECT_NEAR(hxy[diag[q] * n_ + mu], (gu[q * n_ + mu] - gd[q * n_ + mu]) / (2 * h),
                  1e-6 * std::max(1.0, std::fabs(hxy[diag[q] * n_ + mu])));
    }
  }
}

}  // namespace
}  // namespace qv
