// Multipoles from bond directions and the charge they move, through the
// overlap sums and multipoles they read: Jacobians, gradients and assembled
// Hessians against central differences; conservation and the lone-partner
// closed form.
#include "models/mm/force_field/multipole_charges.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/overlap_multipoles.hpp"
#include "models/mm/force_field/overlap_terms.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv::multipole_charges_test {
namespace {

// Tests two steps that build on the overlap quantities: mm_Qmb turns the overlap sums n into
// multipoles, and mm_Q0bl turns the overlap multipoles Mo into charge transfers. Each is run first
// for values and Jacobian, then with weights, where it returns a gradient plus the sensitivity to
// its intermediate, which mm_Ob or mm_Omb carries on to the coordinates. Central differences of
// the values check the Jacobian and the gradient, and differences of the gradient check the
// Hessian. The last test sets up a pair whose transfer must cancel.
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { q } C 0 H 0
pa { L Lt } C 3 2 H 1 1
ql { q1 q2 q3 w a o k }
 C 1 H 0.05 -0.03 0 1.0 1.3 2.0 0
 H 1 C 0.04 0 0 0.5 0 0 1
 C 1 C 0.02 0.01 0 0.0 1.1 2.9 0
 C 0 H 0.01 0.02 0 0.0 1.0 3.9 0
sb { si sj a o k } C 1 H 1.0 0.8 1.5 2.0 1 C 1 C 0.9 0.9 1.2 2.8 0 C 0 H 0.3 0.5 1.1 3.0 1
tb { c1 c2 c3 a o k }
 C 1 H 0.7 -0.4 0.3 1.3 2.0 0
 H 1 C 0.5 0.0 0.0 0.0 0.0 1
 C 1 C 0.9 0.6 -0.2 1.1 2.9 0
 C 0 H 0.2 0.3 0.1 1.0 3.9 0
pb { c1 c2 c3 c1i c2i c3i c1j c2j c3j w a o k }
 C 1 H 0.2 -0.1 0.05 0.03 0.02 -0.01 0.04 0.01 0.02 0.7 1.2 2.1 0
 H 1 C 0.3 0 0 0.05 0 0 -0.02 0 0 0 0 0 1
 C 1 C 0.1 0.05 -0.02 0.02 0.01 0.01 0.02 0.01 0.01 1.0 1.1 2.9 0
 C 0 H 0.05 0.02 0.01 0.01 0 0 0.01 0 0 0 1.0 3.8 0
$end
)";

// GoogleTest makes a new fixture object for each test, so the last test can replace block_, mol_,
// m_ and N_ without affecting the others.
class MultipoleCharges : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    build(kSet);
  }
  // The overlap sums and multipoles at x with their Jacobians (when jac).
  void overlaps(const MmSystem& s, bool jac, std::vector<double>& n, std::vector<double>& dn, std::vector<double>& Mo,
                std::vector<double>& dMo) {
    const int N = N_, K = 3 * N, nM = m_.nLt, nS = m_.sLt;
    std::vector<double> sq(N), S(nS, 0.0), ds, dS;
    n.assign(N, 0);
    Mo.assign(nM, 0);
    // Without jac, dn and dMo are left as the caller passed them, so they must not be read
    // afterwards.
    if (jac) {
      dn.assign(K * N, 0);
      ds.assign(K * N, 0);
      dMo.assign(K * nM, 0);
      dS.assign(K * nS, 0);
    }
    mm_Oa(n.data(), s.atom_type, block_, N);
    mm_Ob(n.data(), sq.data(), jac ? dn.data() : nullptr, jac ? ds.data() : nullptr, nullptr, nullptr, nullptr, nullptr, s);
    mm_Omb(Mo.data(), S.data(), jac ? dMo.data() : nullptr, jac ? dS.data() : nullptr, nullptr, nullptr, nullptr, nullptr,
           m_.Lt, s, nM, nS);
  }
};

TEST_F(MultipoleCharges, MultipolesThroughTheOverlapSums) {
  const int N = N_, K = 3 * N, nL = m_.nL;
  // The weights vary with the slot, 0.030 at a = 0 and 0.235 at a = 1, so swapped components would
  // change the weighted sum.
  std::vector<double> V(nL);
  for (int a = 0; a < nL; ++a) V[a] = 0.3 * std::sin(0.8 * a + 0.1);
  // V . M(x) and its derivatives through n(x).
  auto run = [&](const double* x, std::vector<double>& M, std::vector<double>* dM, double* g, double* H) {
    const MmSystem s = at(x);
    std::vector<double> n, dn, Mo, dMo;
    // The Jacobian of n is needed for dM and also for the chain product in H. The displaced runs
    // ask for neither and skip it.
    overlaps(s, dM || H, n, dn, Mo, dMo);
    M.assign(nL, 0);
    if (dM) dM->assign(K * nL, 0);
    mm_Qmb(M.data(), dM ? dM->data() : nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n.data(),
           dM ? dn.data() : nullptr, m_.L, s, nL);
    if (!g) return;
    std::fill(g, g + K, 0.0);
    std::vector<double> gn(N, 0.0), gs(N, 0.0), Mn(H ? K * N : 0, 0.0);
    // This adds the direct part of the gradient and leaves the derivative of V . M by n in gn.
    // mm_Ob then has to follow, or the path through n would be missing from g.
    mm_Qmb(nullptr, nullptr, g, H, V.data(), gn.data(), H ? Mn.data() : nullptr, n.data(), nullptr, m_.L, s, nL);
    mm_Ob(nullptr, nullptr, nullptr, nullptr, g, H, gn.data(), gs.data(), s);
    if (H) test::add_chain_hessian(H, dn, Mn, K, N);
  };
  std::vector<double> x(mol_->xyz, mol_->xyz + K), M, dM, g(K), H(K * (K + 1) / 2, 0.0);
  run(x.data(), M, &dM, g.data(), H.data());
  // The error of a central difference grows with h squared, here 4e-10, which leaves room under
  // the 1e-8 tolerance.
  const double h = 2e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x, Mp, Mm, gp(K), gm(K);
    p[k] += h;
    m[k] -= h;
    run(p.data(), Mp, nullptr, gp.data(), nullptr);
    run(m.data(), Mm, nullptr, gm.data(), nullptr);
    double e = 0;
    for (int a = 0; a < nL; ++a) {
      const double fd = (Mp[a] - Mm[a]) / (2 * h);
      EXPECT_NEAR(dM[k * nL + a], fd, 1e-8) << k << " " << a;
      // Summing the differences with the weights checks g against the values themselves, so a
      // wrong Jacobian cannot hide a wrong gradient.
      e += V[a] * fd;
    }
    EXPECT_NEAR(g[k], e, 1e-8) << k;
    test::expect_hessian_row(H.data(), k, gp.data(), gm.data(), K, h, 1e-6);
  }
}

TEST_F(MultipoleCharges, TransfersThroughTheOverlapMultipoles) {
  const int N = N_, K = 3 * N, nM = m_.nLt, nS = m_.sLt;
  std::vector<double> v(N);
  // The weights must differ between atoms: the charges sum to zero, so equal weights would make v
  // . q and its gradient vanish whatever the code did. Here they start at 0.382 and 0.068.
  for (int i = 0; i < N; ++i) v[i] = 0.4 * std::cos(1.1 * i + 0.3);
  auto run = [&](const double* x, std::vector<double>& q, std::vector<double>* dq, double* g, double* H) {
    const MmSystem s = at(x);
    std::vector<double> n, dn, Mo, dMo;
    overlaps(s, dq || H, n, dn, Mo, dMo);
    q.assign(N, 0);
    if (dq) dq->assign(K * N, 0);
    mm_Q0bl(q.data(), dq ? dq->data() : nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Mo.data(),
            dq ? dMo.data() : nullptr, m_.Lt, s, nM);
    if (!g) return;
    std::fill(g, g + K, 0.0);
    std::vector<double> gMo(nM, 0.0), gS(nS, 0.0), XMo(H ? K * nM : 0, 0.0);
    mm_Q0bl(nullptr, nullptr, g, H, v.data(), gMo.data(), H ? XMo.data() : nullptr, Mo.data(), nullptr, m_.Lt, s, nM);
    // The intermediate is now Mo, so its weights go back through mm_Omb, and the chain product
    // below pairs XMo with dMo. gS stays zero since mm_Q0bl does not take S.
    mm_Omb(nullptr, nullptr, nullptr, nullptr, g, H, gMo.data(), gS.data(), m_.Lt, s, nM, nS);
    if (H) test::add_chain_hessian(H, dMo, XMo, K, nM);
  };
  std::vector<double> x(mol_->xyz, mol_->xyz + K), q, dq, g(K), H(K * (K + 1) / 2, 0.0);
  run(x.data(), q, &dq, g.data(), H.data());
  double total = 0;
  for (double c : q) total += c;
  // What one atom gains its partner loses, so the total stays at zero up to rounding.
  EXPECT_NEAR(total, 0.0, 1e-15);
  const double h = 2e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x, qp, qm, gp(K), gm(K);
    p[k] += h;
    m[k] -= h;
    run(p.data(), qp, nullptr, gp.data(), nullptr);
    run(m.data(), qm, nullptr, gm.data(), nullptr);
    double e = 0;
    for (int a = 0; a < N; ++a) {
      const double fd = (qp[a] - qm[a]) / (2 * h);
      EXPECT_NEAR(dq[k * N + a], fd, 1e-8) << k << " " << a;
      e += v[a] * fd;
    }
    EXPECT_NEAR(g[k], e, 1e-8) << k;
    test::expect_hessian_row(H.data(), k, gp.data(), gm.data(), K, h, 1e-6);
  }
}

TEST_F(MultipoleCharges, LonePartnerWithItsShareRemovedMovesNothing) {
  // A lone C-H pair with w = 1 on both "ql" rows: Y = Mo - u = 0 in both visits.
  std::string text = kSet;
  text.replace(text.find(" C 1 H 0.05 -0.03 0 1.0"), 23, " C 1 H 0.05 -0.03 0 1.0");
  // Raises w of the H 1 C row from 0.5 to 1.0. The count 19 is the length of the matched text; if
  // kSet changes and the search fails, replace throws instead of testing the wrong row.
  text.replace(text.find(" H 1 C 0.04 0 0 0.5"), 19, " H 1 C 0.04 0 0 1.0");
  block_ = test::mm_block(text);
  mol_ = test::mm_molecule({{6, 0, 0, 0, "C", {1}}, {1, 0.3, 0.4, 1.9, "H", {0}}});
  mm_setup(&m_, mol_, block_, 0);
  std::vector<double> n, dn, Mo, dMo, q(2, 0.0);
  // overlaps sizes its arrays from N_, so N_ must match the two-atom molecule before the call;
  // mm_setup has already refreshed the counts in m_.
  N_ = 2;
  overlaps(m_.system, false, n, dn, Mo, dMo);
  // C comes first with Lt = 2, so these are three of its 8 slots. They must be clearly nonzero,
  // otherwise the zero charges below would only show that there was nothing to move.
  EXPECT_GT(std::fabs(Mo[0]) + std::fabs(Mo[1]) + std::fabs(Mo[2]), 0.1);
  mm_Q0bl(q.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Mo.data(), nullptr, m_.Lt, m_.system, m_.nLt);
  EXPECT_NEAR(q[0], 0.0, 1e-16);
  EXPECT_NEAR(q[1], 0.0, 1e-16);
}

}  // namespace
}  // namespace qv::multipole_charges_test
