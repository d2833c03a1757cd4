// Three-index fit vectors, Coulomb matrices from fit coefficients and the
// nuclear attraction of fit functions. References: the Obara-Saika
// integrals of the shell-pair tests ((a s0|mu nu) with an exponent-0 s
// function s0; a Gaussian nucleus as a normalised s charge), the adjoint
// identity c . v(D) = tr D J(c), central differences at displaced atoms
// (both bases follow the molecule's coordinates), translational invariance,
// and point nuclei through two independent kernel routes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_nuclear.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "support/atomic_support.hpp"
#include "two_electron_fixture.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kNaN;

class FitVectors : public TwoElectron {
 protected:
  void SetUp() override {
    TwoElectron::SetUp();
    m_ = test_molecule({{8, 0.1, -0.2, 0.3, "STO-3G"}, {1, 1.9, 0.4, -0.5, "STO-3G"}, {6, -0.6, 1.7, 1.2, "STO-3G"}});
    b_ = staged_basis({{staged_shell(0, {5.0, 1.1}, {0.4, 0.7}), staged_shell(1, {0.9}, {1.0}), staged_shell(2, {0.7}, {1.0})},
                       {staged_shell(0, {1.3, 0.4}, {0.6, 0.5})},
                       {staged_shell(0, {0.8}, {1.0}), staged_shell(1, {1.2, 0.5}, {0.5, 0.6})}},
                      m_->xyz);
    f_ = staged_basis({{staged_shell(0, {4.0}, {1.0}), staged_shell(1, {1.5}, {1.0}), staged_shell(2, {1.0}, {1.0})},
                       {staged_shell(0, {0.9}, {1.0}), staged_shell(1, {0.6}, {1.0})},
                       {staged_shell(0, {2.2}, {1.0}), staged_shell(0, {0.5}, {1.0}), staged_shell(3, {0.8}, {1.0})}},
                      m_->xyz);
    N_ = b_->nbf;
    Nf_ = f_->nbf;
  }
  // Packed test density (phase picks one).
  std::vector<double> density(double phase) const {
    std::vector<double> D(tri(N_));
    for (int64_t k = 0; k < tri(N_); ++k) D[k] = std::cos(0.37 * k + phase);
    return D;
  }
  std::vector<double> coefficients(double phase) const {
    std::vector<double> c(Nf_);
    for (int64_t a = 0; a < Nf_; ++a) c[a] = std::sin(0.53 * a + phase);
    return c;
  }
  double packed(const std::vector<double>& D, int64_t m, int64_t n) const { return D[m >= n ? tri(m) + n : tri(n) + m]; }
  // (a s0|mu nu) of the reference over all fit functions and function pairs.
  std::vector<double> three_index() const {
    std::vector<double> T(Nf_ * N_ * N_);
    for (int k = 0; k < f_->nshell; ++k)
      for (int s = 0; s < b_->nshell; ++s)
        for (int t = 0; t < b_->nshell; ++t) {
          const ref::Shell a = ref_shell(f_, k), p = ref_shell(b_, s), q = ref_shell(b_, t);
          const ref::Shell one{a.A, 0, {0.0}, {1.0}};
          const std::vector<double> v = ref::eri(a, one, p, q);
          const int na = 2 * a.l + 1, np = 2 * p.l + 1, nq = 2 * q.l + 1;
          for (int x = 0; x < na; ++x)
            for (int y = 0; y < np; ++y)
              for (int z = 0; z < nq; ++z)
                T[((f_->fshell[k] + x) * N_ + b_->fshell[s] + y) * N_ + b_->fshell[t] + z] = v[x + na * (y + np * z)];
        }
    return T;
  }
  std::vector<double> vectors(const std::vector<double>& D, int n, double thr = 0.0) const {
    std::vector<double> v(n * Nf_, kNaN);
    VabbNN(D.data(), v.data(), b_, f_, n, 0.0, thr);
    return v;
  }
  double energy(const std::vector<double>& D, const std::vector<double>& c) const {
    const std::vector<double> v = vectors(D, 1);
    double e = 0.0;
    for (int64_t a = 0; a < Nf_; ++a) e += c[a] * v[a];
    return e;
  }
  std::vector<double> coulomb(const std::vector<double>& c, int n) const {
    std::vector<double> J(n * tri(N_), 0.0);
    VbbaNN(J.data(), c.data(), b_, f_, n, 0.0, 0.0);
    return J;
  }
  // f evaluated with coordinate q moved by +h and -h.
  template <class F>
  auto difference(int q, double h, F f) {
    m_->xyz[q] += h;
    auto up = f();
    m_->xyz[q] -= 2 * h;
    auto down = f();
    m_->xyz[q] += h;
    for (size_t k = 0; k < up.size(); ++k) up[k] = (up[k] - down[k]) / (2 * h);
    return up;
  }
  BasisBlock* f_ = nullptr;
  int64_t N_ = 0, Nf_ = 0;
};

TEST_F(FitVectors, VectorsAndMatricesAgainstReference) {
  const std::vector<double> T = three_index(), D = density(0.2), c = coefficients(0.7);
  const std::vector<double> v = vectors(D, 1);
  for (int64_t a = 0; a < Nf_; ++a) {
    double want = 0.0;
    for (int64_t m = 0; m < N_; ++m)
      for (int64_t n = 0; n < N_; ++n) want += T[(a * N_ + m) * N_ + n] * packed(D, m, n);
    EXPECT_NEAR(v[a], want, 1e-11) << a;
  }
  // J is added to: two calls give twice the matrix.
  std::vector<double> J(tri(N_), 0.0);
  VbbaNN(J.data(), c.data(), b_, f_, 1, 0.0, 0.0);
  VbbaNN(J.data(), c.data(), b_, f_, 1, 0.0, 0.0);
  double tr = 0.0, cv = 0.0;
  for (int64_t m = 0; m < N_; ++m)
    for (int64_t n = 0; n <= m; ++n) {
      double want = 0.0;
      for (int64_t a = 0; a < Nf_; ++a) want += T[(a * N_ + m) * N_ + n] * c[a];
      EXPECT_NEAR(J[tri(m) + n], 2 * want, 1e-11) << m << " " << n;
      tr += (m == n ? 1.0 : 2.0) * D[tri(m) + n] * J[tri(m) + n] / 2;
    }
  for (int64_t a = 0; a < Nf_; ++a) cv += c[a] * v[a];
  EXPECT_NEAR(cv, tr, 1e-11 * std::fabs(cv));
  // Screened as callers run it: within the threshold's reach.
  const std::vector<double> vs = vectors(D, 1, 1e-16);
  for (int64_t a = 0; a < Nf_; ++a) EXPECT_NEAR(vs[a], v[a], 1e-10);
}

TEST_F(FitVectors, TwoDensitiesAtOnce) {
  std::vector<double> D = density(0.2), D2 = density(1.4), c = coefficients(0.7), c2 = coefficients(2.0);
  const std::vector<double> v1 = vectors(D, 1), v2 = vectors(D2, 1);
  std::vector<double> both = D;
  both.insert(both.end(), D2.begin(), D2.end());
  const std::vector<double> v = vectors(both, 2);
  for (int64_t a = 0; a < Nf_; ++a) {
    EXPECT_NEAR(v[a], v1[a], 1e-13);
    EXPECT_NEAR(v[Nf_ + a], v2[a], 1e-13);
  }
  std::vector<double> cc = c;
  cc.insert(cc.end(), c2.begin(), c2.end());
  const std::vector<double> J = coulomb(cc, 2), J1 = coulomb(c, 1), J2 = coulomb(c2, 1);
  for (int64_t k = 0; k < tri(N_); ++k) {
    EXPECT_NEAR(J[k], J1[k], 1e-13);
    EXPECT_NEAR(J[tri(N_) + k], J2[k], 1e-13);
  }
}

TEST_F(FitVectors, GradientsMatchDifferences) {
  const std::vector<double> D = density(0.2), c = coefficients(0.7);
  std::vector<double> g(9, 1.0), O(9 * Nf_, kNaN), H(tri(9), 0.5);
  VabbxDDNN(g.data(), D.data(), c.data(), b_, f_, 1, 0.0, 0.0);
  VabbxDNN(O.data(), D.data(), b_, f_, 1, 0.0);
  VabbxyDDNN(H.data(), D.data(), c.data(), b_, f_, 1, 0.0);
  const double h = 1e-4;
  for (int q = 0; q < 9; ++q) {
    const std::vector<double> dv = difference(q, h, [&] { return vectors(D, 1); });
    double de = 0.0;
    for (int64_t a = 0; a < Nf_; ++a) {
      EXPECT_NEAR(O[q * Nf_ + a], dv[a], 1e-7) << q << " " << a;
      de += c[a] * dv[a];
    }
    EXPECT_NEAR(g[q] - 1.0, de, 1e-7) << q;
    const std::vector<double> dg = difference(q, h, [&] {
      std::vector<double> x(9, 0.0);
      VabbxDDNN(x.data(), D.data(), c.data(), b_, f_, 1, 0.0, 0.0);
      return x;
    });
    for (int p = 0; p < 9; ++p) EXPECT_NEAR(H[p >= q ? tri(p) + q : tri(q) + p] - 0.5, dg[p], 1e-6) << p << " " << q;
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g[k] + g[3 + k] + g[6 + k] - 3.0, 0.0, 1e-11);
}

TEST_F(FitVectors, MatrixDerivativesMatchDifferences) {
  const std::vector<double> c = coefficients(0.7);
  const int64_t P = tri(N_);
  std::vector<double> Jx(9 * P, 0.25);
  VbbaxNN(Jx.data(), c.data(), b_, f_, 0, 3, 0.0, 1);
  const double h = 1e-4;
  for (int q = 0; q < 9; ++q) {
    const std::vector<double> dJ = difference(q, h, [&] { return coulomb(c, 1); });
    for (int64_t k = 0; k < P; ++k) EXPECT_NEAR(Jx[q * P + k] - 0.25, dJ[k], 1e-7) << q << " " << k;
  }
  for (int64_t k = 0; k < P; ++k)
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(Jx[x * P + k] + Jx[(3 + x) * P + k] + Jx[(6 + x) * P + k] - 0.75, 0.0, 1e-11);
  // A range of one atom is that atom's slice; an empty range adds nothing.
  std::vector<double> one(3 * P, 0.25);
  VbbaxNN(one.data(), c.data(), b_, f_, 1, 1, 0.0, 1);
  for (int64_t k = 0; k < 3 * P; ++k) EXPECT_NEAR(one[k], Jx[3 * P + k], 1e-12);
  std::vector<double> none(3, 0.5);
  VbbaxNN(none.data(), c.data(), b_, f_, 1, 0, 0.0, 1);
  EXPECT_EQ(none, std::vector<double>(3, 0.5));
}

// London blocks carry 1/2 ((R_i - R_j) x r)_k: zero inside an atom, and a
// common shift t of every atom adds 1/2 ((R_i - R_j) x t)_k J.
TEST_F(FitVectors, FieldDerivativeMatrices) {
  const std::vector<double> c = coefficients(0.7);
  const int64_t P = tri(N_);
  auto field = [&] {
    std::vector<double> Jh(3 * P, 0.5);
    VbbahNN(Jh.data(), c.data(), b_, f_, 1, 0.0);
    return Jh;
  };
  const std::vector<double> Jh = field();
  const double t[3] = {0.3, -0.7, 0.4};
  for (int a = 0; a < 3; ++a)
    for (int x = 0; x < 3; ++x) m_->xyz[3 * a + x] += t[x];
  const std::vector<double> moved = field(), J = coulomb(c, 1);
  const int32_t* off = b_->fatom;
  auto atom_of = [&](int64_t m) { return m < off[1] ? 0 : m < off[2] ? 1 : 2; };
  for (int64_t m = 0; m < N_; ++m)
    for (int64_t n = 0; n <= m; ++n) {
      const int i = atom_of(m), j = atom_of(n);
      const double* Ri = m_->xyz + 3 * i;
      const double* Rj = m_->xyz + 3 * j;
      const double d[3] = {Ri[0] - Rj[0], Ri[1] - Rj[1], Ri[2] - Rj[2]};
      const double cross[3] = {d[1] * t[2] - d[2] * t[1], d[2] * t[0] - d[0] * t[2], d[0] * t[1] - d[1] * t[0]};
      for (int k = 0; k < 3; ++k) {
        const int64_t at = k * P + tri(m) + n;
        if (m == n) {
          EXPECT_EQ(Jh[at], 0.0);
        } else if (i == j) {
          EXPECT_NEAR(Jh[at], 0.5, 1e-14) << m << " " << n;
        }
        EXPECT_NEAR(moved[at] - Jh[at], 0.5 * cross[k] * J[tri(m) + n], 1e-11) << k << " " << m << " " << n;
      }
    }
}

TEST_F(FitVectors, NuclearAttraction) {
  // A Gaussian nucleus on the carbon; against the reference with that charge.
  const double zeta = 3.5;
  m_->nucexp[2] = zeta;
  std::vector<double> v(Nf_, kNaN);
  VbqN(m_, f_, v.data());
  for (int k = 0; k < f_->nshell; ++k) {
    const ref::Shell a = ref_shell(f_, k), one{a.A, 0, {0.0}, {1.0}};
    const int na = 2 * a.l + 1;
    std::vector<double> want(na, 0.0);
    for (int C = 0; C < 3; ++C) {
      const std::array<double, 3> R = {m_->xyz[3 * C], m_->xyz[3 * C + 1], m_->xyz[3 * C + 2]};
      // A point as a very compact normalised Gaussian, the finite nucleus as itself.
      const double e = m_->nucexp[C] > 0.0 ? m_->nucexp[C] : 1e12;
      const ref::Shell g{R, 0, {e}, {std::pow(e / M_PI, 1.5)}}, s0{R, 0, {0.0}, {1.0}};
      const std::vector<double> x = ref::eri(a, one, g, s0);
      for (int p = 0; p < na; ++p) want[p] -= m_->charge[C] * x[p];
    }
    for (int p = 0; p < na; ++p) EXPECT_NEAR(v[f_->fshell[k] + p], want[p], 1e-9) << k << " " << p;
  }
  // Gradient against differences, with the finite nucleus.
  const std::vector<double> c = coefficients(0.7);
  std::vector<double> g(9, 1.0);
  VbqxDN(m_, f_, c.data(), g.data());
  for (int q = 0; q < 9; ++q) {
    const std::vector<double> dv = difference(q, 1e-4, [&] {
      std::vector<double> x(Nf_);
      VbqN(m_, f_, x.data());
      return x;
    });
    double de = 0.0;
    for (int64_t a = 0; a < Nf_; ++a) de += c[a] * dv[a];
    EXPECT_NEAR(g[q] - 1.0, de, 1e-7) << q;
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g[k] + g[3 + k] + g[6 + k] - 3.0, 0.0, 1e-11);
  // Point nuclei: both routes agree; a nucleus of charge 0 adds nothing.
  m_->nucexp[2] = 0.0;
  m_->charge[1] = 0.0;
  std::vector<double> v0(Nf_), v1(Nf_), g0(9, 0.0), g1(9, 0.0);
  VbqN(m_, f_, v0.data());
  VbqN_1(m_, f_, v1.data());
  VbqxDN(m_, f_, c.data(), g0.data());
  VbqxDN_1(m_, f_, c.data(), g1.data());
  for (int64_t a = 0; a < Nf_; ++a) EXPECT_NEAR(v0[a], v1[a], 1e-11) << a;
  for (int q = 0; q < 9; ++q) EXPECT_NEAR(g0[q], g1[q], 1e-11) << q;
}

}  // namespace
}  // namespace qv
