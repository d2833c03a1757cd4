// Serial charges through the whole chain: overlap sums and channels, pair
// transfers, triple transfers, charge-dependent transfers. The gradient of
// v . q1 from the backward passes and its Hessian from the second-derivative
// passes and the contracted matrices, against central differences.
#include "models/mm/force_field/pair_charges.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/coordination_terms.hpp"
#include "models/mm/force_field/distributed_charges.hpp"
#include "models/mm/force_field/overlap_multipoles.hpp"
#include "models/mm/force_field/overlap_terms.hpp"
#include "models/mm/force_field/system_fixture.hpp"
#include "models/mm/force_field/triple_charges.hpp"

namespace qv::pair_charges_test {
namespace {

// The rows switch on each stage of the chain at once: "sb" feeds the overlap sums, "tb" the
// channels, "qb" the pair transfers and "qc" the H-C-H triples. There is no row for H..H pairs.
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { q } C -0.1 H 0.05
pa { Lt } C 2 H 1
qb { qb q qi qj qii qjj qij q1i q2i q3i q1j q2j q3j w a o hi hj g k }
 C 1 H 0.01 0.12 0.03 -0.02 0.01 0.02 -0.015 0.004 -0.003 0 0.002 0 0 0.6 1.5 2.0 0.05 0.07 0.02 1
 C 1 C 0 0.05 0.02 0.02 0 0 0.01 0.003 0.002 0 0.003 0.002 0 1.0 1.2 2.8 0.04 0.04 0.01 2
 C 0 H 0 0.03 -0.01 0.02 0.005 0 0 0 0 0 0.001 0 0 0.5 1.1 3.0 0.02 0.03 0 3
sb { si sj a o k } C 1 H 1.0 0.8 1.5 2.0 1 C 1 C 0.9 0.9 1.2 2.8 0 C 0 H 0.3 0.5 1.1 3.0 1
tb { c1 c2 c3 a o k }
 C 1 H 0.7 -0.4 0.3 1.3 2.0 0
 H 1 C 0.5 0.0 0.0 0.0 0.0 1
 C 1 C 0.9 0.6 -0.2 1.1 2.9 0
 C 0 H 0.2 0.3 0.1 1.0 3.9 0
qcb { a o } C 1 H 1.2 2.0 C 1 C 1.1 2.9
qc { c0 c1 c2 c3 db c0r c1r c2r c3r ar m }
 H 1 C 1 H 0.02 0.01 -0.03 0.01 0.3 0.7 0.1 -0.2 0.3 0.9 1
$end
)";

// Fixture that runs the charge chain forward and then backward. The weights v_ turn the vector of
// charges into one number, so one backward sweep gives its whole gradient.
class PairCharges : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    build(kSet);
    v_.resize(N_);
    for (int i = 0; i < N_; ++i) v_[i] = std::sin(1.3 * i + 0.4);
  }
  // v . q1 at x; with g (H) its gradient (Hessian); q1 and dq1 when asked.
  double value(const double* x, double* g, double* H, std::vector<double>* q1out = nullptr,
               std::vector<double>* dq1out = nullptr) {
    const MmSystem s = at(x);
    const int N = N_, K = 3 * N, nM = m_.nLt, nS = m_.sLt;
    // The Hessian needs the Jacobians of the intermediates for its chain-rule products, so they
    // are built for H even when the caller does not ask for dq1.
    const bool jac = H || dq1out;
    std::vector<double> n(N), sq(N), M(nM, 0.0), S(nS, 0.0), T(nS);
    std::vector<double> dn, ds, dM, dS, dT, dq, dq1;
    if (jac) {
      dn.assign(K * N, 0);
      ds.assign(K * N, 0);
      dM.assign(K * nM, 0);
      dS.assign(K * nS, 0);
      dT.assign(K * nS, 0);
      dq.assign(K * N, 0);
    }
    // An empty vector becomes a null pointer, which leaves that output out. The same calls thus
    // serve for values alone and for values with Jacobians.
    auto p = [](std::vector<double>& w) { return w.empty() ? nullptr : w.data(); };
    // The forward order follows the data: n and sq, then M and S, then T from M and S, then the
    // charges from n and T.
    mm_Oa(n.data(), s.atom_type, block_, N);
    mm_Ob(n.data(), sq.data(), p(dn), p(ds), nullptr, nullptr, nullptr, nullptr, s);
    mm_Omb(M.data(), S.data(), p(dM), p(dS), nullptr, nullptr, nullptr, nullptr, m_.Lt, s, nM, nS);
    mm_tt(T.data(), p(dT), nullptr, nullptr, M.data(), S.data(), p(dM), p(dS), nullptr, nullptr, nullptr, nullptr,
          m_.Lt, N, nM, nS);
    std::vector<double> q(N, 0.0);
    mm_Q0b(q.data(), p(dq), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n.data(), T.data(), p(dn),
           p(dT), m_.Lt, s);
    mm_Q0c(q.data(), p(dq), nullptr, nullptr, nullptr, s);
    // The last step adds transfers that depend on q, so q1 starts as a copy. q itself must stay
    // unchanged, as input here and again in the backward pass.
    std::vector<double> q1 = q;
    dq1 = dq;
    mm_QQb(q1.data(), p(dq1), nullptr, nullptr, nullptr, nullptr, nullptr, q.data(), p(dq), s);
    if (q1out) *q1out = q1;
    if (dq1out) *dq1out = dq1;
    double E = 0;
    for (int i = 0; i < N; ++i) E += v_[i] * q1[i];
    if (!g) return E;
    // q1 is q plus transfers, so the derivative with respect to q starts at v_ and mm_QQb adds the
    // part that comes through the transfers. The other weights start at zero and are filled on the
    // way back.
    std::vector<double> vq = v_, gn(N, 0.0), gs(N, 0.0), gT(nS, 0.0), gM(nM, 0.0), gS(nS, 0.0);
    std::vector<double> Mq, Mn, MT, XM, XS;
    if (H) {
      Mq.assign(K * N, 0);
      Mn.assign(K * N, 0);
      MT.assign(K * nS, 0);
      XM.assign(K * nM, 0);
      XS.assign(K * nS, 0);
    }
    // g is cleared here but H is only added to, so the caller must pass H zeroed.
    std::fill(g, g + K, 0.0);
    // The backward pass runs in reverse order, since a weight must be complete before it is used:
    // vq before mm_Q0c and mm_Q0b, gT before mm_tt, gn, gs, gM and gS before the two overlap
    // passes.
    mm_QQb(nullptr, nullptr, g, H, v_.data(), vq.data(), p(Mq), q.data(), nullptr, s);
    mm_Q0c(nullptr, nullptr, g, H, vq.data(), s);
    mm_Q0b(nullptr, nullptr, g, H, vq.data(), gn.data(), gT.data(), p(Mn), p(MT), n.data(), T.data(), p(dn), p(dT),
           m_.Lt, s);
    mm_tt(nullptr, nullptr, gT.data(), p(MT), M.data(), S.data(), p(dM), p(dS), gM.data(), gS.data(), p(XM), p(XS),
          m_.Lt, N, nM, nS);
    mm_Ob(nullptr, nullptr, nullptr, nullptr, g, H, gn.data(), gs.data(), s);
    mm_Omb(nullptr, nullptr, nullptr, nullptr, g, H, gM.data(), gS.data(), m_.Lt, s, nM, nS);
    if (H) {
      // Adds the products of each intermediate's Jacobian with its contracted matrix, which the
      // passes above leave out of H. T has no line of its own because mm_tt has already carried MT
      // over into XM and XS.
      test::add_chain_hessian(H, dq, Mq, K, N);
      test::add_chain_hessian(H, dn, Mn, K, N);
      test::add_chain_hessian(H, dM, XM, K, nM);
      test::add_chain_hessian(H, dS, XS, K, nS);
    }
    return E;
  }
  std::vector<double> v_;
};

TEST_F(PairCharges, ChainMatchesDifferences) {
  const int K = 3 * N_;
  // H is the packed lower triangle of a K by K matrix and starts at zero because value() adds to
  // it.
  std::vector<double> x(mol_->xyz, mol_->xyz + K), g(K), H(K * (K + 1) / 2, 0.0), q1, dq1;
  value(x.data(), g.data(), H.data(), &q1, &dq1);
  double total = 0;
  for (double c : q1) total += c;
  // Transfers conserve charge (the starting charges are 0 here); the bond
  // increments add 2 qb per pair: six C-H bonds at 0.01.
  EXPECT_NEAR(total, 2 * 6 * 0.01, 1e-13);
  const double h = 2e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x, gp(K), gm(K), qp, qm;
    p[k] += h;
    m[k] -= h;
    // At the displaced points H is null, so the Hessian is tested against differences of gradients
    // that were computed without any Jacobians.
    const double ep = value(p.data(), gp.data(), nullptr, &qp), em = value(m.data(), gm.data(), nullptr, &qm);
    for (int i = 0; i < N_; ++i) EXPECT_NEAR(dq1[k * N_ + i], (qp[i] - qm[i]) / (2 * h), 1e-8) << k << " " << i;
    EXPECT_NEAR(g[k], (ep - em) / (2 * h), 1e-8) << k;
    test::expect_hessian_row(H.data(), k, gp.data(), gm.data(), K, h, 1e-6);
  }
}

TEST_F(PairCharges, DistanceOnlyRowsAgreeWithTheDistributedForm) {
  // Only q, a, o, k in the "qb" rows: the same charges as the distributed form.
  block_ = test::mm_block(R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { q } C -0.1 H 0.05
qb { q a o k } C 1 H 0.12 1.5 2.0 1 C 1 C 0.05 1.2 2.8 2 C 0 H 0.03 1.1 3.0 3 H 0 H 0.02 0 0 0
$end
)");
  // The set-up is made directly from the new block and the molecule of SetUp, so kSet no longer
  // plays a part. The weights v_ are not used here.
  mm_setup(&m_, mol_, block_, 0);
  std::vector<double> q(N_), qd(N_), cq(N_), n(N_, 0.0);
  // mm_Q0b only adds transfers, while mm_Q0 also includes the atomic charges. The "qa" values are
  // therefore put in by hand: 0.05 for hydrogen, -0.1 for carbon.
  for (int i = 0; i < N_; ++i) q[i] = 0.05 * (mol_->z[i] == 1) - 0.1 * (mol_->z[i] == 6);
  // The zero n and the null T are enough, because these "qb" rows have no coefficients that
  // multiply overlap sums or channels.
  mm_Q0b(q.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n.data(), nullptr, nullptr,
         nullptr, m_.Lt, m_.system);
  mm_Q0(qd.data(), nullptr, nullptr, m_.formal_charge, m_.system);
  for (int i = 0; i < N_; ++i) EXPECT_NEAR(q[i], qd[i], 1e-15) << i;
}

}  // namespace
}  // namespace qv::pair_charges_test
