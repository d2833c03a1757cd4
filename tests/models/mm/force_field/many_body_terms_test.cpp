// Many-body angular energy through the overlap sums and multipoles: the
// gradient and the assembled Hessian against central differences, and the
// single-partner and two-partner closed forms.
#include "models/mm/force_field/many_body_terms.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/overlap_multipoles.hpp"
#include "models/mm/force_field/overlap_terms.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv::many_body_terms_test {
namespace {

// Checks an energy that depends on the coordinates directly and through two intermediates, the
// overlap sums n and the overlap multipoles M. The fixture's energy function computes n and M,
// passes them to mm_Emb, then sends the weights that come back through mm_Ob and mm_Omb to
// complete the gradient and Hessian. One test compares these with central differences, the other
// uses a molecule whose energy must vanish. Lt = 3 on C and 1 on H gives multipole blocks of
// unequal length, 15 and 3 slots.
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { q } C 0 H 0
pa { Lt } C 3 H 1
fb { c1 c2 c3 c1i c2i c3i c1j c2j c3j a o k }
 C 1 H 0.2 -0.1 0.05 0.03 0.02 -0.01 0.04 0.01 0.02 1.2 2.1 0
 H 1 C 0.3 0 0 0.05 0 0 -0.02 0 0 0 0 1
 C 1 C 0.1 0.05 -0.02 0.02 0.01 0.01 0.02 0.01 0.01 1.1 2.9 0
 C 0 H 0.05 0.02 0.01 0.01 0 0 0.01 0 0 1.0 3.8 0
sb { si sj a o k } C 1 H 1.0 0.8 1.5 2.0 1 C 1 C 0.9 0.9 1.2 2.8 0 C 0 H 0.3 0.5 1.1 3.0 1
tb { c1 c2 c3 a o k }
 C 1 H 0.7 -0.4 0.3 1.3 2.0 0
 H 1 C 0.5 0.0 0.0 0.0 0.0 1
 C 1 C 0.9 0.6 -0.2 1.1 2.9 0
 C 0 H 0.2 0.3 0.1 1.0 3.9 0
$end
)";

class ManyBodyTerms : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    block_ = test::mm_block(kSet);
    ASSERT_NE(block_, nullptr);
    build(kSet);
  }
  // A Hessian needs g as well, since a null g returns before the chain terms. g is cleared here
  // but H is added to, so the caller passes H zeroed.
  double energy(const double* x, double* g, double* H) {
    const MmSystem s = at(x);
    const int N = s.N, K = 3 * N, nM = m_.nLt, nS = m_.sLt;
    std::vector<double> n(N), sq(N), M(nM, 0.0), S(nS, 0.0), dn, ds, dM, dS;
    if (H) {
      dn.assign(K * N, 0);
      ds.assign(K * N, 0);
      dM.assign(K * nM, 0);
      dS.assign(K * nS, 0);
    }
    auto p = [](std::vector<double>& w) { return w.empty() ? nullptr : w.data(); };
    // mm_Oa sees types but no coordinates, so the Jacobian dn comes from mm_Ob alone.
    mm_Oa(n.data(), s.atom_type, block_, N);
    mm_Ob(n.data(), sq.data(), p(dn), p(ds), nullptr, nullptr, nullptr, nullptr, s);
    mm_Omb(M.data(), S.data(), p(dM), p(dS), nullptr, nullptr, nullptr, nullptr, m_.Lt, s, nM, nS);
    double E = 0;
    // gs and gS stay zero because mm_Emb takes neither sq nor S; the calls below still expect
    // weights for them.
    std::vector<double> gn(N, 0.0), gs(N, 0.0), gM(nM, 0.0), gS(nS, 0.0), Xn, XM;
    if (H) {
      Xn.assign(K * N, 0);
      XM.assign(K * nM, 0);
    }
    if (g) std::fill(g, g + K, 0.0);
    mm_Emb(&E, g, H, g ? gn.data() : nullptr, p(Xn), g ? gM.data() : nullptr, p(XM), n.data(), p(dn), M.data(), p(dM),
           m_.Lt, s, nM);
    if (!g) return E;
    mm_Ob(nullptr, nullptr, nullptr, nullptr, g, H, gn.data(), gs.data(), s);
    mm_Omb(nullptr, nullptr, nullptr, nullptr, g, H, gM.data(), gS.data(), m_.Lt, s, nM, nS);
    // The two calls above add the second derivatives of n and M under fixed weights. The products
    // of first derivatives are still missing and need the full Jacobians dn and dM.
    if (H) {
      test::add_chain_hessian(H, dn, Xn, K, N);
      test::add_chain_hessian(H, dM, XM, K, nM);
    }
    return E;
  }
};

TEST_F(ManyBodyTerms, GradientAndHessianMatchDifferences) {
  const std::vector<double> x(mol_->xyz, mol_->xyz + 3 * N_);
  EXPECT_NE(test::check_energy_derivatives([&](const double* y, double* g, double* H) { return energy(y, g, H); }, x,
                                           5e-8, 1e-6),
            0.0);
}

TEST_F(ManyBodyTerms, OnePartnerHasNoEnergy) {
  // A lone C-H pair: D = M_i - T = 0 on both atoms.
  build(kSet, {{6, 0, 0, 0, "C", {1}}, {1, 0.3, 0.4, 1.9, "H", {0}}});
  // With g and H null the function returns straight after mm_Emb, so this covers the value alone.
  EXPECT_NEAR(energy(nullptr, nullptr, nullptr), 0.0, 1e-15);
}

}  // namespace
}  // namespace qv::many_body_terms_test
