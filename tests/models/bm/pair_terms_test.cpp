// E0 and V: gradient and Hessian against central differences, dJq against
// differences of J q, closed forms of the parts and the edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/bm/bm_harness.hpp"
#include "models/bm/bm_pair_terms.hpp"

namespace qv {
namespace {

constexpr double kQ[6] = {0.31, -0.42, 0.05, 0.12, -0.2, 0.14};

test::BmTermForms e0_forms() {
  test::BmTermForms t;
  t.energy = [](test::BmState& st, const double* R, const int32_t* el, const BmData* B) {
    double E;
    bm_E0(&E, R, el, B, st.n);
    return E;
  };
  t.gradient = [](double* g, test::BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_E0x(g, R, el, B, st.n);
  };
  t.hessian = [](double* H, test::BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_E0xx(H, R, el, B, st.n);
  };
  return t;
}

// The charge energy 1/2 q^T J q + chi^T q at fixed charges.
double charge_energy(const double* R, const int32_t* el, const BmData* B, int n, std::vector<double>* Jq = nullptr) {
  std::vector<double> J(n * (n + 1) / 2), chi(n);
  bm_V(J.data(), chi.data(), R, el, B, n);
  double E = 0;
  if (Jq) Jq->assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    E += chi[i] * kQ[i];
    for (int j = 0; j < n; ++j) {
      const double Jij = J[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i];
      E += kQ[i] * Jij * kQ[j] / 2;
      if (Jq) (*Jq)[i] += Jij * kQ[j];
    }
  }
  return E;
}

test::BmTermForms v_forms() {
  test::BmTermForms t;
  t.energy = [](test::BmState& st, const double* R, const int32_t* el, const BmData* B) {
    return charge_energy(R, el, B, st.n);
  };
  t.gradient = [](double* g, test::BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Vx(g, kQ, R, el, B, st.n);
  };
  t.hessian = [](double* H, test::BmState& st, const double* R, const int32_t* el, const BmData* B) {
    std::vector<double> dJq(3 * st.n * st.n);
    bm_Vxx(H, dJq.data(), kQ, R, el, B, st.n);
  };
  return t;
}

class PairTerms : public test::BmBlockTest {};

TEST_F(PairTerms, DerivativesMatchDifferences) {
  const test::BmMolecule m = test::bm_small_molecule();
  const std::vector<int32_t> el = test::bm_elements(B, m.Z);
  const int n = static_cast<int>(m.Z.size());
  for (const auto& [name, forms] : {std::pair{"E0", e0_forms()}, std::pair{"V", v_forms()}}) {
    double gmax, hmax;
    test::bm_differences(forms, m.R, el.data(), B, n, 1e-4, &gmax, &hmax);
    EXPECT_LT(gmax, 1e-9) << name;
    EXPECT_LT(hmax, 1e-8) << name;
  }
  // dJq is the coordinate derivative of J q at fixed charges.
  std::vector<double> dJq(3 * n * n, 0.0), H(3 * n * (3 * n + 1) / 2), up, down, R = m.R;
  bm_Vxx(H.data(), dJq.data(), kQ, R.data(), el.data(), B, n);
  double worst = 0;
  const double h = 1e-4;
  for (int a = 0; a < 3 * n; ++a) {
    R[a] += h;
    charge_energy(R.data(), el.data(), B, n, &up);
    R[a] -= 2 * h;
    charge_energy(R.data(), el.data(), B, n, &down);
    R[a] += h;
    for (int k = 0; k < n; ++k) worst = std::max(worst, std::fabs(dJq[a * n + k] - (up[k] - down[k]) / (2 * h)));
  }
  EXPECT_LT(worst, 1e-8);
}

TEST_F(PairTerms, ClosedFormsAndEdges) {
  const int H = bm_iq(B, 1), C = bm_iq(B, 6);
  const double* ua = bm_ua(B, C);
  // One atom: E0 is its reference energy; J and chi its hardness and
  // electronegativity.
  const double R1[3] = {0.1, 0.2, 0.3};
  const int32_t one[1] = {C};
  double E, J[1], chi[1];
  bm_E0(&E, R1, one, B, 1);
  EXPECT_EQ(E, bm_ea(B, C)[0]);
  bm_V(J, chi, R1, one, B, 1);
  EXPECT_EQ(J[0], ua[1]);
  EXPECT_EQ(chi[0], ua[0]);
  // Two atoms beyond the cut-off: reference energies only, J_10 = 0, and no slope.
  const double far[6] = {0, 0, 0, 0, 0, 9.6};
  const int32_t CC[2] = {C, C};
  bm_E0(&E, far, CC, B, 2);
  EXPECT_EQ(E, 2 * bm_ea(B, C)[0]);
  double J2[3], chi2[2];
  bm_V(J2, chi2, far, CC, B, 2);
  EXPECT_EQ(J2[1], 0.0);
  double S[3];
  bm_we0(S, 2, 9.6, 9.5);
  EXPECT_EQ(S[0] + S[1] + S[2], 0.0);
  // At Rs = 2 rho the Morse factor is at its minimum -D: the pair is -D S.
  const double rho = ua[4], r0 = std::sqrt(ua[6] * ua[6]), p = ua[7];
  const double r = std::pow(std::pow(2 * rho, p) - std::pow(r0, p), 1 / p);
  const double at[6] = {0, 0, 0, r, 0, 0};
  bm_E0(&E, at, CC, B, 2);
  bm_we0(S, 0, r, ua[8]);
  EXPECT_NEAR(E - 2 * bm_ea(B, C)[0], -ua[3] * S[0], 1e-15);
  // The C-H pair row replaces D and h and keeps rho of the elements.
  double P[1];
  const double* ub = bm_ub(B, C, H);
  bm_fe0ij(P, at, at + 3, ub, bm_ua(B, C), bm_ua(B, H), 0);
  double F[1];
  bm_fe0(F, 0, r, ub[0], ub[2], 2 * std::sqrt(ua[4] * bm_ua(B, H)[4]), std::sqrt(ua[6] * bm_ua(B, H)[6]),
         (ua[7] + bm_ua(B, H)[7]) / 2);
  bm_we0(S, 0, r, (ua[8] + bm_ua(B, H)[8]) / 2);
  EXPECT_NEAR(P[0], S[0] * F[0], 1e-16);
  // Coincident points: J_ij = 1/a.
  double v[1];
  bm_vij(v, R1, R1, ua, ua, 0);
  EXPECT_NEAR(v[0], 1 / ua[2], 1e-14);
  // The switch falls from 1 to 0 with three vanishing derivatives at both ends.
  bm_we0(S, 2, 0, 9.5);
  EXPECT_EQ(S[0], 1.0);
  EXPECT_EQ(S[1], 0.0);
  bm_we0(S, 2, 9.5 * (1 - 1e-6), 9.5);
  EXPECT_LT(std::fabs(S[0]) + std::fabs(S[1]) + std::fabs(S[2]), 1e-9);
}

}  // namespace
}  // namespace qv
