// Charge- and multipole-linear terms: coefficient Jacobians, gradients and
// Hessians of the weighted sums against central differences, and the
// directional rows.
#include "models/mm/force_field/linear_terms.hpp"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv::linear_terms_test {
namespace {

constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { q u1 } C -0.1 0.2 H 0.05 -0.1
pa { L } C 3 H 1
ub { c a o } C 1 H 0.05 1.3 2.0 H 1 C -0.04 1.1 2.1 C 0 H 0.02 1.0 3.0
vb { c1 c2 c3 a o k } C 1 H 0.3 -0.2 0.1 1.2 2.0 0 H 1 C 0.4 0 0 0 0 1 C 1 C 0.2 0.1 0.05 1.1 2.9 0 C 0 H 0.1 0.2 0.1 1.0 3.5 0
cb { a o m } C 1 H 1.3 2.0 2 C 1 C 1.1 2.9 0 C 0 H 1.0 3.9 2
uc { c0 c1 c2 c3 da db m } H 1 C 1 C 0.03 0.01 0.02 -0.01 0.7 0.4 0 H 0 C 1 H 0.01 0.01 0 0 1 1 0
usc { c0 c1 c2 c3 da db m } H 1 C 1 H 0.02 -0.01 0.01 0.01 0.5 -0.3 0
$end
)";

class LinearTerms : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    build(kSet);
  }
  // A coefficient vector c(x) of m items with weights w: its Jacobian and the
  // gradient and Hessian of w . c against differences. run(x, c, g, H, D).
  void check(const std::function<void(const double*, double*, double*, double*, double*)>& run,
             const std::vector<double>& w, int m) {
    const int K = 3 * N_;
    std::vector<double> x(mol_->xyz, mol_->xyz + K), c(m, 0.0), g(K, 0.0), H(K * (K + 1) / 2, 0.0), D(K * m, 0.0);
    run(x.data(), c.data(), g.data(), H.data(), D.data());
    const double h = 2e-5;
    for (int k = 0; k < K; ++k) {
      std::vector<double> p = x, q = x, cp(m, 0.0), cm(m, 0.0), gp(K, 0.0), gm(K, 0.0);
      p[k] += h;
      q[k] -= h;
      run(p.data(), cp.data(), gp.data(), nullptr, nullptr);
      run(q.data(), cm.data(), gm.data(), nullptr, nullptr);
      double e = 0;
      for (int a = 0; a < m; ++a) {
        const double fd = (cp[a] - cm[a]) / (2 * h);
        EXPECT_NEAR(D[k * m + a], fd, 1e-8) << k << " " << a;
        e += w[a] * fd;
      }
      EXPECT_NEAR(g[k], e, 1e-8) << k;
      test::expect_hessian_row(H.data(), k, gp.data(), gm.data(), K, h, 1e-6);
    }
  }
};

TEST_F(LinearTerms, ChargeLinearPairTerms) {
  std::vector<double> q(N_);
  for (int i = 0; i < N_; ++i) q[i] = 0.3 * std::sin(i + 1.0);
  check([&](const double* x, double* v, double* g, double* H, double* D) { mm_U0b(v, g, H, D, q.data(), at(x)); }, q,
        N_);
  // The rows are directional: C gains the (C, H) row's function, H the (H, C) one.
  std::vector<double> v(N_, 0.0);
  const std::vector<test::MmAtom> ch = {{6, 0, 0, 0, "C", {1}}, {1, 2.0, 0, 0, "H", {0}}};
  mol_ = test::mm_molecule(ch);
  mm_setup(&m_, mol_, block_, 0);
  mm_U0b(v.data(), nullptr, nullptr, nullptr, nullptr, m_.system);
  // At r = o the peaked factor is 1 (a (rc - o) = 3.25 lies beyond the bridge).
  EXPECT_NEAR(v[0], 0.2 + 0.05, 1e-15);
  EXPECT_LT(v[1], -0.13);  // u1 of H and its own (H, C) row, negative
  EXPECT_GT(v[1], -0.14);
}

TEST_F(LinearTerms, MultipoleLinearPairTerms) {
  std::vector<double> M(m_.nL);
  for (int a = 0; a < m_.nL; ++a) M[a] = 0.2 * std::cos(0.7 * a);
  check([&](const double* x, double* V, double* g, double* H, double* D) { mm_Umb(V, g, H, D, M.data(), m_.L, at(x), m_.nL); },
        M, m_.nL);
}

TEST_F(LinearTerms, ThreeBodyLinearTerms) {
  std::vector<double> w(2 * N_);
  for (int i = 0; i < 2 * N_; ++i) w[i] = 0.3 * std::sin(0.9 * i + 0.2);
  // The two blocks as one vector (gn, then v) with weights (n, then q).
  check([&](const double* x, double* c, double* g, double* H, double* D) {
    std::vector<double> Dn, Dv;
    if (D) {
      Dn.assign(3 * N_ * N_, 0.0);
      Dv.assign(3 * N_ * N_, 0.0);
    }
    mm_U0c(c, c + N_, g, H, D ? Dn.data() : nullptr, D ? Dv.data() : nullptr, w.data(), w.data() + N_, at(x));
    if (D)
      for (int k = 0; k < 3 * N_; ++k)
        for (int a = 0; a < N_; ++a) {
          D[k * 2 * N_ + a] = Dn[k * N_ + a];
          D[k * 2 * N_ + N_ + a] = Dv[k * N_ + a];
        }
  }, w, 2 * N_);
}

}  // namespace
}  // namespace qv::linear_terms_test
