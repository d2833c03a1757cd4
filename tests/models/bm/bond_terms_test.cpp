// Eb, Ebs, Ep and Es through the sums' three phases against central
// differences, and the closed forms of their parts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/bm/bm_atom_terms.hpp"
#include "models/bm/bm_bond_terms.hpp"
#include "models/bm/bm_harness.hpp"

namespace qv {
namespace {

using test::BmState;
// Null unless bm_run was asked for a Hessian: only then does it size dX and hX, and dX[0] stands
// for all of them. Energy and gradient runs thus hand the atomic terms null matrices.
double* hX(BmState& st, int x) { return st.dX[0].empty() ? nullptr : st.hX[x].data(); }
const double* dX(BmState& st, int x) { return st.dX[0].empty() ? nullptr : st.dX[x].data(); }

// Both bond terms work on one E, which is unset until bm_Eb has run, so bm_Ebs has to follow it.
// The gradient and Hessian forms add what depends on R directly; the part through s and so goes by
// gX and hX, which bm_run carries back to the coordinates.
test::BmTermForms eb_forms() {
  test::BmTermForms t;
  t.energy = [](BmState& st, const double* R, const int32_t* el, const BmData* B) {
    double E;
    bm_Eb(&E, st.gX[0].data(), st.X[0].data(), R, el, B, st.n);
    bm_Ebs(&E, st.gX[1].data(), st.gX[0].data(), st.X[1].data(), st.X[0].data(), R, el, B, st.n);
    return E;
  };
  t.gradient = [](double* g, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Ebx(g, st.X[0].data(), R, el, B, st.n);
    bm_Ebsx(g, st.X[1].data(), st.X[0].data(), R, el, B, st.n);
  };
  t.hessian = [](double* H, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Ebxx(H, st.hX[0].data(), st.X[0].data(), st.dX[0].data(), R, el, B, st.n);
    bm_Ebsxx(H, st.hX[1].data(), st.hX[0].data(), st.X[1].data(), st.X[0].data(), st.dX[1].data(), st.dX[0].data(), R,
             el, B, st.n);
  };
  return t;
}

// These terms take no R, so they reach the coordinates only through so, sb and sc. The gradient
// and hessian members stay empty, which bm_run skips; second derivatives are gathered in the
// energy call through hX.
test::BmTermForms atom_forms() {
  test::BmTermForms t;
  t.energy = [](BmState& st, const double*, const int32_t* el, const BmData* B) {
    double Ep, Es;
    bm_Ep(&Ep, st.gX[1].data(), hX(st, 1), st.X[1].data(), dX(st, 1), el, B, st.n);
    bm_Es(&Es, st.gX[3].data(), st.gX[4].data(), st.gX[1].data(), hX(st, 3), hX(st, 4), hX(st, 1), st.X[3].data(),
          st.X[4].data(), st.X[1].data(), dX(st, 3), dX(st, 4), dX(st, 1), el, B, st.n);
    return Ep + Es;
  };
  return t;
}

class BondTerms : public test::BmBlockTest {};

TEST_F(BondTerms, DerivativesMatchDifferences) {
  const test::BmMolecule m = test::bm_small_molecule();
  const std::vector<int32_t> el = test::bm_elements(B, m.Z);
  const int n = static_cast<int>(m.Z.size());
  for (const auto& [name, forms] : {std::pair{"Eb", eb_forms()}, std::pair{"Ep+Es", atom_forms()}}) {
    double gmax, hmax;
    test::bm_differences(forms, m.R, el.data(), B, n, 1e-5, &gmax, &hmax);
    EXPECT_LT(gmax, 1e-7) << name;
    EXPECT_LT(hmax, 1e-6) << name;
  }
}

TEST_F(BondTerms, PartsInClosedForm) {
  const int C = bm_iq(B, 6), H = bm_iq(B, 1);
  const double* eb = bm_eb(B, H, C);
  double f[5];
  // sigma(1) = -eb[0]; a one-component pair takes no linear terms.
  bm_febij(f, eb, 2, 1.0, 0, 0);
  EXPECT_NEAR(f[0], -eb[0], 1e-15);
  // At or below 2^-64 only the linear terms remain.
  const double* ebc = bm_eb(B, C, C);
  bm_febij(f, ebc, 2, 0x1p-64, 0.3, 0.2);
  // With the fixture's 0.3 and 0.2 this is -0.3 * 0.3 - 0.2 * 0.2 = -0.13.
  EXPECT_EQ(f[0], -ebc[1] * 0.3 - ebc[2] * 0.2);
  EXPECT_EQ(f[1], 0.0);
  EXPECT_EQ(f[4], 0.0);
  // Ebs: G(w) (U_j + U_i)/(1 + L).
  double g[10];
  bm_febsij(g, ebc, bm_nrow(B, C), bm_nrow(B, C), 0, 0.6, 3.1, 3.7);
  const double G = -ebc[6] * std::exp(-ebc[8] * (0.6 - ebc[7]) * (0.6 - ebc[7]));
  const double U = std::exp(ebc[9] * (0.6 - 3.1)) + std::exp(ebc[9] * (0.6 - 3.7));
  // Here 6.8 is 3.1 + 3.7 and 8 is twice carbon's 4, giving about -0.0196 * 0.4987 / 1.0309 =
  // -0.0095.
  EXPECT_NEAR(g[0], G * U / (1 + ebc[10] * std::exp(ebc[11] * (6.8 - 8))), 1e-16);
  // One-variable functions of the atomic terms.
  const double* ea = bm_ea(B, C);
  double v[3];
  bm_fe2si(v, ea, 0, -0.7);
  // The exponent is only -0.0042, so expm1 keeps digits that exp(x) - 1 would cancel, as the 1e-17
  // tolerance needs.
  EXPECT_NEAR(v[0], ea[4] * std::expm1(-0.7 * ea[6]) / (1 + std::exp(-0.7 * ea[5])), 1e-17);
  bm_fe1si(v, ea, bm_nrow(B, C), 0, 0.9);
  // The 4.9 is carbon's 4 plus the argument 0.9.
  EXPECT_NEAR(v[0], 0.9 / 4.9 / (1 + std::exp(-0.9 * ea[5])), 1e-16);
  // so above k2: the staircase is flat and Ep adds nothing to gso.
  const double so[1] = {4.5};
  const int32_t one[1] = {C};
  // gso starts at zero because bm_Ep adds to it, so an exact zero afterwards shows a zero slope at
  // 4.5, above carbon's 4.
  double gso[1] = {0}, Ep;
  bm_Ep(&Ep, gso, nullptr, so, nullptr, one, B, 1);
  EXPECT_EQ(gso[0], 0.0);
  double P[1];
  bm_fepi(P, ea, 0, 0.0);
  EXPECT_EQ(Ep, P[0]);
}

}  // namespace
}  // namespace qv
