// Coordination energies through the overlap sums and multipoles: the
// gradient from the backward passes and the Hessian assembled from the
// second derivatives of the quantities and the X matrices, both against
// central differences of the energy.
#include "models/mm/force_field/coordination_terms.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/overlap_multipoles.hpp"
#include "models/mm/force_field/overlap_terms.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv {
namespace {

// The tests build the coordination energy in stages and check its derivatives. Pair sums give n,
// sq, M and S, mm_tt combines M and S into T, and mm_Es and mm_Et turn these into an energy. The
// gradient runs the chain backward: derivatives by T become derivatives by M and S, and those by
// the pair sums become derivatives by position. The Hessian adds products of first derivatives to
// what the backward passes supply.
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { us us2 uss } C 0.3 -0.2 0.15 H -0.1 0.4 0.05
pa { Lt u1 u2 u3 u1s u2s u3s } C 3 0.2 -0.1 0.05 0.3 0.1 -0.2 H 1 0.4 0 0 -0.3 0 0
sb { si sj a o k } C 1 H 1.0 0.8 1.5 2.0 1 C 1 C 0.9 0.9 1.2 2.8 2 C 0 H 0.3 0.5 1.1 3.0 3
tb { c1 c2 c3 a o k }
 C 1 H 0.7 -0.4 0.3 1.3 2.0 0
 H 1 C 0.5 0.0 0.0 0.0 0.0 1
 C 1 C 0.9 0.6 -0.2 1.1 2.9 0
 C 0 H 0.2 0.3 0.1 1.0 3.9 0
$end
)";

class CoordinationTerms : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    build(kSet);
  }
  // Energy, and with g (and H) its gradient (and Hessian), at x.
  double energy(const double* x, double* g, double* H) {
    const MmSystem s = at(x);
    // K counts coordinates; nM and nS are the lengths of M and of S and T over all atoms.
    const int N = s.N, K = 3 * N, nM = m_.nLt, nS = m_.sLt;
    std::vector<double> n(N), sq(N), M(nM, 0.0), S(nS, 0.0), T(nS);
    std::vector<double> dn, ds, dM, dS, dT;
    if (H) {
      dn.assign(K * N, 0);
      ds.assign(K * N, 0);
      dM.assign(K * nM, 0);
      dS.assign(K * nS, 0);
      dT.assign(K * nS, 0);
    }
    // An empty vector becomes a null pointer, so derivative arrays are passed on only when a
    // Hessian is wanted.
    auto p = [](std::vector<double>& v) { return v.empty() ? nullptr : v.data(); };
    mm_Oa(n.data(), s.atom_type, block_, N);
    mm_Ob(n.data(), sq.data(), p(dn), p(ds), nullptr, nullptr, nullptr, nullptr, s);
    mm_Omb(M.data(), S.data(), p(dM), p(dS), nullptr, nullptr, nullptr, nullptr, m_.Lt, s, nM, nS);
    mm_tt(T.data(), p(dT), nullptr, nullptr, M.data(), S.data(), p(dM), p(dS), nullptr, nullptr, nullptr, nullptr,
          m_.Lt, N, nM, nS);
    double E = 0;
    // gn collects from both mm_Es and mm_Et, so it must be complete before mm_Ob uses it.
    std::vector<double> gn(N, 0.0), gs(N, 0.0), gT(nS, 0.0), gM(nM, 0.0), gS(nS, 0.0);
    std::vector<double> Mn, MT, XM, XS;
    if (H) {
      Mn.assign(K * N, 0);
      MT.assign(K * nS, 0);
      XM.assign(K * nM, 0);
      XS.assign(K * nS, 0);
    }
    mm_Es(&E, g ? gn.data() : nullptr, gs.data(), p(Mn), n.data(), sq.data(), p(dn), s.atom_type, block_, N);
    mm_Et(&E, g ? gT.data() : nullptr, gn.data(), p(MT), p(Mn), T.data(), n.data(), p(dT), p(dn), s.atom_type, m_.Lt,
          block_, N, nS);
    // Without g the function ends here and leaves H untouched, so a Hessian can be had only
    // together with a gradient.
    if (!g) return E;
    // This has to come before mm_Omb, which takes gM and gS as its weights; it also turns MT into
    // XM and XS.
    mm_tt(nullptr, nullptr, gT.data(), p(MT), M.data(), S.data(), p(dM), p(dS), gM.data(), gS.data(), p(XM), p(XS),
          m_.Lt, N, nM, nS);
    // g is cleared once because both passes below contribute to it. H is not cleared here.
    std::fill(g, g + K, 0.0);
    mm_Ob(nullptr, nullptr, nullptr, nullptr, g, H, gn.data(), gs.data(), s);
    mm_Omb(nullptr, nullptr, nullptr, nullptr, g, H, gM.data(), gS.data(), m_.Lt, s, nM, nS);
    if (H) {
      // Joins the first derivatives of each quantity with its X matrix; T needs no call of its
      // own, since its part has passed into XM and XS.
      test::add_chain_hessian(H, dn, Mn, K, N);
      test::add_chain_hessian(H, dM, XM, K, nM);
      test::add_chain_hessian(H, dS, XS, K, nS);
    }
    return E;
  }
};

TEST_F(CoordinationTerms, GradientAndHessianMatchDifferences) {
  const std::vector<double> x(mol_->xyz, mol_->xyz + 3 * N_);
  EXPECT_NE(test::check_energy_derivatives([&](const double* y, double* g, double* H) { return energy(y, g, H); }, x,
                                           1e-7, 1e-6),
            0.0);
}

TEST_F(CoordinationTerms, OnePartnerGivesNoMultipoleProduct) {
  // A lone C-H pair: |M_l|^2 = S_l, so T = 0 in every degree.
  mol_ = test::mm_molecule({{6, 0, 0, 0, "C", {1}}, {1, 0.3, 0.4, 1.9, "H", {0}}});
  // The molecule was replaced, so the system must be set up again before its sizes are used below.
  mm_setup(&m_, mol_, block_, 0);
  // T starts at 7 so that an entry left unwritten would fail the check.
  std::vector<double> M(m_.nLt, 0.0), S(m_.sLt, 0.0), T(m_.sLt, 7.0);
  mm_Omb(M.data(), S.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m_.Lt, m_.system, m_.nLt, m_.sLt);
  mm_tt(T.data(), nullptr, nullptr, nullptr, M.data(), S.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        m_.Lt, 2, m_.nLt, m_.sLt);
  // T is a difference of two equal numbers, so its rounding error scales with S and the tolerance
  // does too.
  for (int q = 0; q < m_.sLt; ++q) EXPECT_NEAR(T[q], 0.0, 1e-14 * S[q]);
}

}  // namespace
}  // namespace qv
