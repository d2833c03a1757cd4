// Nuclear derivatives against central finite differences (h = 1e-4 bohr) of
// the quantities they differentiate, contracted with a fixed random
// symmetric density: one table of (driver, reference, tolerance) rows on
// water in cc-pVDZ (s, p and d shells) at a geometry without symmetry.
// Gradients and Hessian rows also sum to zero over the atoms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "one_electron_fixture.hpp"

namespace qv {
namespace {

constexpr double kH = 1e-4;
constexpr double kThrFiniteDifference = 1e-15;

class Derivatives : public OneElectron {
 protected:
  void SetUp() override {
    OneElectron::SetUp();
    load({{8, 0.05, -0.02, 0.01, "cc-pVDZ"},
          {1, 0.1, 1.45, 1.08, "cc-pVDZ"},
          {1, -0.2, -1.38, 1.15, "cc-pVDZ"}});
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int k = 0; k < 3; ++k) {
      P_[k].resize(npk());
      for (double& v : P_[k]) v = u(rng);
    }
    // The nuclei on their own copy of the coordinates, so that they can move
    // without the basis functions.
    nuclei_ = static_cast<MoleculeBlock*>(memm(nullptr, m_->size, 1));
    std::memcpy(nuclei_, m_, m_->size);
    mol_mem(nuclei_);
  }
  double trace(const std::vector<double>& P, const double* M) const {
    double s = 0.0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j <= i; ++j) s += (i == j ? 1.0 : 2.0) * P[int64_t{i} * (i + 1) / 2 + j] * M[int64_t{i} * (i + 1) / 2 + j];
    return s;
  }
  // tr(P M(R)) for a matrix driver.
  double traced(const std::function<void(double*)>& matrix, const std::vector<double>& P) const {
    std::vector<double> M(npk(), 0.0);
    matrix(M.data());
    return trace(P, M.data());
  }
  // Central difference of f along coordinate k of the coordinates x (3N).
  static std::vector<double> gradient_fd(double* x, int n3, const std::function<double()>& f, double h = kH) {
    std::vector<double> g(n3);
    for (int k = 0; k < n3; ++k) {
      const double x0 = x[k];
      x[k] = x0 + h;
      const double fp = f();
      x[k] = x0 - h;
      const double fm = f();
      x[k] = x0;
      g[k] = (fp - fm) / (2.0 * h);
    }
    return g;
  }
  // Central difference of a gradient function: packed Hessian.
  static std::vector<double> hessian_fd(double* x, int n3, const std::function<std::vector<double>()>& g) {
    std::vector<double> H(n3 * (n3 + 1) / 2);
    for (int k = 0; k < n3; ++k) {
      const double x0 = x[k];
      x[k] = x0 + kH;
      const std::vector<double> gp = g();
      x[k] = x0 - kH;
      const std::vector<double> gm = g();
      x[k] = x0;
      for (int j = 0; j <= k; ++j) H[k * (k + 1) / 2 + j] = (gp[j] - gm[j]) / (2.0 * kH);
    }
    return H;
  }
  static void expect_close(const std::vector<double>& a, const std::vector<double>& b, double tol,
                           const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], tol * (1.0 + std::fabs(b[k]))) << what << " " << k;
  }
  std::vector<double> P_[3];
  MoleculeBlock* nuclei_ = nullptr;
};

TEST_F(Derivatives, GradientsAgainstMatrices) {
  const int n3 = 9;
  const std::vector<double>& P = P_[0];
  struct Row {
    const char* name;
    std::function<void(double*)> gradient;  // adds into a zeroed 3N vector
    std::function<void(double*)> matrix;    // the matrix it differentiates
  };
  const Row rows[] = {
      {"SbbxDNN", [&](double* g) { SbbxDNN(g, P.data(), b_, kThrFiniteDifference); }, [&](double* M) { SbbNN(M, b_, kThrFiniteDifference); }},
      {"TbbxDNN", [&](double* g) { TbbxDNN(g, P.data(), b_, kThrFiniteDifference); }, [&](double* M) { TbbNN(M, b_, kThrFiniteDifference); }},
      {"VbbqxDNN",
       [&](double* g) {
         std::vector<double> gn(n3, 0.0);
         VbbqxDNN(g, gn.data(), P.data(), b_, m_, kThrFiniteDifference);
       },
       [&](double* M) { VbbqNN(M, b_, m_, kThrFiniteDifference); }},
  };
  for (const Row& r : rows) {
    std::vector<double> g(n3, 0.0);
    r.gradient(g.data());
    const std::vector<double> fd = gradient_fd(m_->xyz, n3, [&] { return traced(r.matrix, P); });
    expect_close(g, fd, 1e-7, r.name);
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(g[d] + g[3 + d] + g[6 + d], 0.0, 1e-10) << r.name;
  }
}

// A nucleus moving alone against the oxygen core (exponent 11720, width
// 0.01 bohr) needs a finer step than the rigid pairs.
TEST_F(Derivatives, NuclearGradientMovesOnlyTheNuclei) {
  std::vector<double> g(9, 0.0), gn(9, 0.0);
  VbbqxDNN(g.data(), gn.data(), P_[0].data(), b_, nuclei_, kThrFiniteDifference);
  const std::vector<double> fd = gradient_fd(
      nuclei_->xyz, 9, [&] { return traced([&](double* M) { VbbqNN(M, b_, nuclei_, kThrFiniteDifference); }, P_[0]); }, 1e-5);
  expect_close(gn, fd, 1e-7, "nuclear gradient");
}

TEST_F(Derivatives, HessiansAgainstGradients) {
  const int n3 = 9;
  const std::vector<double>& P = P_[0];
  struct Row {
    const char* name;
    std::function<void(double*)> hessian;
    std::function<void(double*)> gradient;
  };
  const Row rows[] = {
      {"SbbxyDNN", [&](double* H) { SbbxyDNN(H, P.data(), b_, kThrFiniteDifference); },
       [&](double* g) { SbbxDNN(g, P.data(), b_, kThrFiniteDifference); }},
      {"TbbxyDNN", [&](double* H) { TbbxyDNN(H, P.data(), b_, kThrFiniteDifference); },
       [&](double* g) { TbbxDNN(g, P.data(), b_, kThrFiniteDifference); }},
      {"VbbqxyDNN", [&](double* H) { VbbqxyDNN(H, P.data(), b_, m_, kThrFiniteDifference); },
       [&](double* g) {
         std::vector<double> gn(n3, 0.0);
         VbbqxDNN(g, gn.data(), P.data(), b_, m_, kThrFiniteDifference);
       }},
      {"Enn", [&](double* H) { Enn(nullptr, H, m_->xyz, m_->charge, 3); },
       [&](double* g) { Enn(g, nullptr, m_->xyz, m_->charge, 3); }},
  };
  for (const Row& r : rows) {
    std::vector<double> H(n3 * (n3 + 1) / 2, 0.0);
    r.hessian(H.data());
    const std::vector<double> fd = hessian_fd(m_->xyz, n3, [&] {
      std::vector<double> g(n3, 0.0);
      r.gradient(g.data());
      return g;
    });
    expect_close(H, fd, 1e-6, r.name);
    for (int i = 0; i < n3; ++i)
      for (int d = 0; d < 3; ++d) {
        double s = 0.0;
        for (int a = 0; a < 3; ++a) {
          const int j = 3 * a + d;
          s += i >= j ? H[i * (i + 1) / 2 + j] : H[j * (j + 1) / 2 + i];
        }
        EXPECT_NEAR(s, 0.0, 1e-9) << r.name << " row " << i;
      }
  }
}

// Derivative matrices for windows of no atom, one atom and all atoms:
// tr(P dM/dR) against the differences of tr(P M).
TEST_F(Derivatives, DerivativeMatrixWindows) {
  struct Row {
    const char* name;
    std::function<void(double*, int, int)> derivative;
    std::function<void(double*)> matrix;
    bool adds;
  };
  const Row rows[] = {
      {"SbbxNN", [&](double* o, int f, int c) { SbbxNN(o, b_, f, c, kThrFiniteDifference); }, [&](double* M) { SbbNN(M, b_, kThrFiniteDifference); },
       false},
      {"TbbxNN", [&](double* o, int f, int c) { TbbxNN(o, b_, f, c, kThrFiniteDifference); }, [&](double* M) { TbbNN(M, b_, kThrFiniteDifference); },
       false},
      {"VbbqxNN", [&](double* o, int f, int c) { VbbqxNN(o, b_, m_, f, c, kThrFiniteDifference); },
       [&](double* M) { VbbqNN(M, b_, m_, kThrFiniteDifference); }, true},
  };
  for (const Row& r : rows) {
    const std::vector<double> fd = gradient_fd(m_->xyz, 9, [&] { return traced(r.matrix, P_[0]); });
    const int windows[][2] = {{0, 0}, {1, 1}, {0, 3}};
    for (const auto& w : windows) {
      const int first = w[0], count = w[1];
      std::vector<double> out(3 * int64_t{std::max(count, 1)} * npk(), 0.25);
      if (!r.adds || count == 0) {
        r.derivative(out.data(), first, count);
        if (count == 0) {
          for (double v : out) EXPECT_EQ(v, 0.25) << r.name;  // nothing written
          continue;
        }
      } else {
        std::fill(out.begin(), out.end(), 0.0);
        r.derivative(out.data(), first, count);
      }
      for (int k = 0; k < count; ++k)
        for (int d = 0; d < 3; ++d)
          EXPECT_NEAR(trace(P_[0], out.data() + (3 * k + d) * npk()), fd[3 * (first + k) + d],
                      1e-7 * (1.0 + std::fabs(fd[3 * (first + k) + d])))
              << r.name << " window " << first << "," << count << " " << k << d;
    }
  }
}

TEST_F(Derivatives, DipoleDerivatives) {
  const int n3 = 9;
  const int64_t np = npk();
  std::vector<double> out(27);
  SbbxrDNN(out.data(), P_[0].data(), b_, kThrFiniteDifference);
  std::vector<double> sum3(n3, 0.0);
  std::vector<double> Pall(3 * np);
  for (int c = 0; c < 3; ++c) std::copy(P_[c].begin(), P_[c].end(), Pall.begin() + c * np);
  SbbxrDNN3(sum3.data(), Pall.data(), b_, kThrFiniteDifference);
  std::vector<double> ref3(n3, 0.0);
  std::vector<double> S(np);
  SbbNN(S.data(), b_, kThrFiniteDifference);
  for (int c = 0; c < 3; ++c) {
    const auto fd = gradient_fd(m_->xyz, n3, [&] {
      std::vector<double> D(3 * np);
      SbbrNN(D.data(), b_, kThrFiniteDifference);
      return trace(P_[0], D.data() + c * np);
    });
    const std::vector<double> got(out.begin() + c * n3, out.begin() + (c + 1) * n3);
    expect_close(got, fd, 1e-7, "SbbxrDNN component " + std::to_string(c));
    // Moving the whole molecule moves the dipole by the electron count.
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(got[d] + got[3 + d] + got[6 + d], c == d ? trace(P_[0], S.data()) : 0.0, 1e-9);
    const auto fdc = gradient_fd(m_->xyz, n3, [&] {
      std::vector<double> D(3 * np);
      SbbrNN(D.data(), b_, kThrFiniteDifference);
      return trace(P_[c], D.data() + c * np);
    });
    for (int k = 0; k < n3; ++k) ref3[k] += fdc[k];
  }
  expect_close(sum3, ref3, 1e-7, "SbbxrDNN3");
}

// At the run's default threshold (1e-10) the kinetic and attraction
// derivatives differentiate the matrices as the energy forms them (pairs and
// lists kept down to 1e-4 of it): gradients and derivative matrices against
// Richardson central differences (h = 1e-3 and 2e-3 bohr, good to 3e-10
// here) of the matrices at the same threshold, on Au2 in LANL2DZ (charge 19
// each, what the core potential leaves) as in the gold dimer's gradient run,
// water in cc-pVDZ and HNO in 6-31G. Screened at the threshold itself they
// were off by up to 6e-7 (Au2 kinetic, 3e-8 attraction) and 3e-7 (HNO
// attraction), which 5e-9 tells apart; water's held even then. Differences
// of screened gradients jump by some 1e-12 / h where a pair crosses the cut,
// too coarse for the Hessians, which the rows at 1e-15 above check.
class DefaultThresholdDerivatives : public OneElectron {
 protected:
  static constexpr double kThr = 1e-10;
  static constexpr double kStep = 1e-3;
  double trace(const std::vector<double>& P, const double* M) const {
    double s = 0.0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j <= i; ++j) {
        const int64_t ij = int64_t{i} * (i + 1) / 2 + j;
        s += (i == j ? 1.0 : 2.0) * P[ij] * M[ij];
      }
    return s;
  }
  // Richardson central difference of f(x) (n values) along coordinate k.
  std::vector<double> slope(int k, const std::function<std::vector<double>()>& f) {
    double* x = m_->xyz;
    const double x0 = x[k];
    auto at = [&](double t) {
      x[k] = x0 + t;
      return f();
    };
    const std::vector<double> p1 = at(kStep), m1 = at(-kStep), p2 = at(2 * kStep), m2 = at(-2 * kStep);
    x[k] = x0;
    std::vector<double> d(p1.size());
    for (size_t c = 0; c < d.size(); ++c) d[c] = (8.0 * (p1[c] - m1[c]) - (p2[c] - m2[c])) / (12.0 * kStep);
    return d;
  }
};

TEST_F(DefaultThresholdDerivatives, KineticAndAttractionAgainstTheirMatrices) {
  const struct {
    const char* name;
    std::vector<TestAtom> atoms;
    double charge;  // 0: the atomic numbers
  } cases[] = {
      {"Au2", {{79, 0.1, -0.2, 0.05, "LANL2DZ"}, {79, 0.3, 0.4, 4.8, "LANL2DZ"}}, 19.0},
      {"water",
       {{8, 0.05, -0.02, 0.01, "cc-pVDZ"}, {1, 0.1, 1.45, 1.08, "cc-pVDZ"}, {1, -0.2, -1.38, 1.15, "cc-pVDZ"}},
       0.0},
      {"HNO",
       {{7, 0.0, 0.0, 0.0, "6-31G"},
        {8, 2.290348064055, 0.0, 0.0, "6-31G"},
        {1, -0.640718721342, 1.903857156971, 0.0, "6-31G"}},
       0.0},
  };
  for (const auto& c : cases) {
    // A fresh store for each molecule: its records have other sizes.
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    load(c.atoms);
    if (c.charge != 0.0)
      for (int a = 0; a < m_->natom; ++a) m_->charge[a] = c.charge;
    const int n3 = 3 * m_->natom;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> P(npk());
    for (double& v : P) v = u(rng);
    std::vector<double> gT(n3, 0.0), gV(n3, 0.0), gn(n3, 0.0);
    TbbxDNN(gT.data(), P.data(), b_, kThr);
    VbbqxDNN(gV.data(), gn.data(), P.data(), b_, m_, kThr);
    std::vector<double> dT(n3 * npk()), dV(n3 * npk(), 0.0);
    TbbxNN(dT.data(), b_, 0, m_->natom, kThr);
    VbbqxNN(dV.data(), b_, m_, 0, m_->natom, kThr);
    for (int k = 0; k < n3; ++k) {
      const std::vector<double> fd = slope(k, [&] {
        std::vector<double> T(npk()), V(npk(), 0.0);
        TbbNN(T.data(), b_, kThr);
        VbbqNN(V.data(), b_, m_, kThr);
        return std::vector<double>{trace(P, T.data()), trace(P, V.data())};
      });
      EXPECT_NEAR(gT[k], fd[0], 5e-9) << c.name << " TbbxDNN " << k;
      EXPECT_NEAR(gV[k], fd[1], 5e-9) << c.name << " VbbqxDNN " << k;
      EXPECT_NEAR(trace(P, dT.data() + k * npk()), fd[0], 5e-9) << c.name << " TbbxNN " << k;
      EXPECT_NEAR(trace(P, dV.data() + k * npk()), fd[1], 5e-9) << c.name << " VbbqxNN " << k;
    }
  }
}

}  // namespace
}  // namespace qv
