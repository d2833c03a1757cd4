// Multipole electrostatics: the serial matrices' derivatives against central
// differences, and the distributed corrections plus the bare sums against
// the serial matrices.
#include "models/mm/force_field/multipole_electrostatics.hpp"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv::multipole_electrostatics_test {
namespace {

// Exponents large enough that a rc clears the Tang-Toennies orders of the
// damped tensors (test values, not physical).
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { a } C 2.5 H 2.3
pa { a1 a2 a3 a10 a1l v1 v2 v3 L L1 } C 2.4 2.6 2.8 2.5 2.6 0.7 0.9 1.1 2 1 H 2.2 2.4 2.6 2.3 2.4 0.5 0.6 0.7 1 1
eb { mv } C 1 H 1 C 1 C 0
$end
)";

// Fixture with one fixed set of charges q_, multipoles M_ and a second multipole vector D_ for the
// mode 1 matrix. The sines and cosines give uneven values of both signs, so a swapped index or a
// wrong sign shows up instead of cancelling.
class MultipoleElectrostatics : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    // The set must be built before the vectors are sized, because nL and nL1 follow from the L and
    // L1 columns of its "pa" rows.
    build(kSet);
    q_.resize(N_);
    for (int i = 0; i < N_; ++i) q_[i] = 0.3 * std::sin(1.1 * i + 0.4);
    M_.resize(m_.nL);
    for (int a = 0; a < m_.nL; ++a) M_[a] = 0.2 * std::cos(0.9 * a + 0.2);
    D_.resize(m_.nL1);
    for (int a = 0; a < m_.nL1; ++a) D_[a] = 0.15 * std::sin(0.6 * a + 1.0);
  }
  // f(x, g, H) returns the energy and adds its derivatives: both against differences.
  void check(const std::function<double(const double*, double*, double*)>& f) {
    test::check_energy_derivatives(f, std::vector<double>(mol_->xyz, mol_->xyz + 3 * N_), 1e-8, 1e-6);
  }
  std::vector<double> q_, M_, D_;
};

TEST_F(MultipoleElectrostatics, SerialChargeMultipoleTerms) {
  const int m = m_.nL;
  // q^T A^T M, and the Jacobians of A q and A^T M.
  auto energy = [&](const double* x, double* g, double* H) {
    // A holds m entries for the charge on atom 0, then m for atom 1 and so on, so A[j * m + k]
    // couples charge j to multipole slot k. The energy is summed from A itself, which ties g and H
    // to the matrix as well as to each other.
    std::vector<double> A(m * N_);
    mm_Vm0(A.data(), g, H, nullptr, nullptr, M_.data(), q_.data(), m_.L, 0, at(x));
    double E = 0;
    for (int j = 0; j < N_; ++j)
      for (int k = 0; k < m; ++k) E += q_[j] * A[j * m + k] * M_[k];
    return E;
  };
  check(energy);
  const int K = 3 * N_;
  // Both Jacobians have one row per coordinate: Dm rows hold the m entries of d(A q), Dq rows the
  // N_ entries of d(A^T M).
  std::vector<double> Dm(K * m, 0.0), Dq(K * N_, 0.0);
  mm_Vm0(nullptr, nullptr, nullptr, Dm.data(), Dq.data(), M_.data(), q_.data(), m_.L, 0, m_.system);
  // Rebuilds both products from the plain matrix at displaced coordinates. No charges or
  // multipoles are passed in, so the reference does not depend on the contraction code under test.
  auto vectors = [&](const double* x, std::vector<double>& Aq, std::vector<double>& AM) {
    std::vector<double> A(m * N_);
    mm_Vm0(A.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m_.L, 0, at(x));
    Aq.assign(m, 0);
    AM.assign(N_, 0);
    for (int j = 0; j < N_; ++j)
      for (int k = 0; k < m; ++k) {
        Aq[k] += A[j * m + k] * q_[j];
        AM[j] += A[j * m + k] * M_[k];
      }
  };
  std::vector<double> x(mol_->xyz, mol_->xyz + K);
  const double h = 2e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, mm = x, aqp, amp, aqm, amm;
    p[k] += h;
    mm[k] -= h;
    vectors(p.data(), aqp, amp);
    vectors(mm.data(), aqm, amm);
    for (int a = 0; a < m; ++a) EXPECT_NEAR(Dm[k * m + a], (aqp[a] - aqm[a]) / (2 * h), 1e-8);
    for (int a = 0; a < N_; ++a) EXPECT_NEAR(Dq[k * N_ + a], (amp[a] - amm[a]) / (2 * h), 1e-8);
  }
}

TEST_F(MultipoleElectrostatics, SerialMultipoleMultipoleTerms) {
  const int m = m_.nL, md = m_.nL1;
  check([&](const double* x, double* g, double* H) {
    // The same multipoles stand on both sides, so B is a packed lower triangle: row r starts at r
    // * (r + 1) / 2. The strict c < r below takes each pair once, hence no factor of one half.
    std::vector<double> B(m * (m + 1) / 2);
    mm_Vmm(B.data(), g, H, nullptr, nullptr, M_.data(), M_.data(), m_.L, m_.L, 0, at(x));
    double E = 0;
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < r; ++c) E += M_[r] * B[r * (r + 1) / 2 + c] * M_[c];
    return E;  // the pair part; the diagonal is the self stiffness
  });
  check([&](const double* x, double* g, double* H) {
    // Two different multipole vectors make B a full rectangle with md entries per slot b of M_, so
    // here the sum runs over all a and b.
    std::vector<double> B(md * m);
    mm_Vmm(B.data(), g, H, nullptr, nullptr, D_.data(), M_.data(), m_.L1, m_.L, 1, at(x));
    double E = 0;
    for (int b = 0; b < m; ++b)
      for (int a = 0; a < md; ++a) E += D_[a] * B[b * md + a] * M_[b];
    return E;
  });
  // The self stiffness: v1 on the three dipole slots of atom 0, v2 on its five quadrupole slots.
  std::vector<double> B(m * (m + 1) / 2);
  mm_Vmm(B.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m_.L, m_.L, 0, m_.system);
  EXPECT_EQ(B[0], 0.7);
  // The diagonal of row r sits at r * (r + 1) / 2 + r. Row 3 is the first quadrupole slot, since
  // slots 0 to 2 are the dipole, and gives 6 + 3 = 9.
  EXPECT_EQ(B[3 * 4 / 2 + 3], 0.9);
}

TEST_F(MultipoleElectrostatics, DistributedCorrectionsPlusBareSumsAreTheSerialForms) {
  const int m = m_.nL, K = 3 * N_;
  // Charge-multipole: Vm01 plus the bare blocks of every pair.
  std::vector<double> Vm(m, 0.0), V(N_, 0.0), g(K, 0.0);
  mm_Vm01(Vm.data(), V.data(), g.data(), M_.data(), q_.data(), m_.L, 0, m_.system);
  std::vector<int> o(N_ + 1, 0);
  // o[i] is the first slot of atom i. Degrees 1 to L take (L + 1)^2 - 1 slots, the charge being
  // left out: 9 - 1 = 8 for carbon with L = 2, 4 - 1 = 3 for hydrogen with L = 1.
  for (int i = 0; i < N_; ++i) o[i + 1] = o[i] + (m_.L[i] + 1) * (m_.L[i] + 1) - 1;
  const double* x = mol_->xyz;
  for (int i = 0; i < N_; ++i) {
    const int W = o[i + 1] - o[i];
    if (W == 0) continue;
    // Ordered pairs are needed: the multipoles of i with the charge of j and those of j with the
    // charge of i are separate interactions.
    for (int j = 0; j < N_; ++j) {
      if (j == i) continue;
      // One block of values followed by three of x, y and z derivatives, each W long. The 15
      // leaves room for degree 3, since 16 - 1 = 15.
      double T[4 * 15];
      mm_fvm0(T, x + 3 * i, x + 3 * j, nullptr, 0, m_.L[i], 0, 5.0, 1);
      for (int k = 0; k < W; ++k) {
        Vm[o[i] + k] += q_[j] * T[k];
        V[j] += M_[o[i] + k] * T[k];
        for (int c = 0; c < 3; ++c) {
          // The kernel depends only on the difference of the two positions, so atom j gets the
          // opposite of what atom i gets.
          g[3 * i + c] += q_[j] * T[(1 + c) * W + k] * M_[o[i] + k];
          g[3 * j + c] -= q_[j] * T[(1 + c) * W + k] * M_[o[i] + k];
        }
      }
    }
  }
  std::vector<double> A(m * N_), gs(K, 0.0);
  mm_Vm0(A.data(), gs.data(), nullptr, nullptr, nullptr, M_.data(), q_.data(), m_.L, 0, m_.system);
  for (int k = 0; k < m; ++k) {
    double t = 0;
    for (int j = 0; j < N_; ++j) t += A[j * m + k] * q_[j];
    EXPECT_NEAR(Vm[k], t, 1e-13) << k;
  }
  for (int j = 0; j < N_; ++j) {
    double t = 0;
    for (int k = 0; k < m; ++k) t += A[j * m + k] * M_[k];
    EXPECT_NEAR(V[j], t, 1e-13) << j;
  }
  for (int k = 0; k < K; ++k) EXPECT_NEAR(g[k], gs[k], 1e-12) << k;
  // Multipole-multipole, mode 0: Vmm1 plus the bare pairs equals B M with the self term.
  std::vector<double> Vp(m, 0.0), g1(K, 0.0);
  // Vp is passed for both outputs because both sides are the same multipoles, and the two halves
  // of each pair must add up in one vector.
  mm_Vmm1(Vp.data(), Vp.data(), g1.data(), M_.data(), M_.data(), m_.L, m_.L, 0, m_.system);
  for (int i = 0; i < N_; ++i)
    for (int j = 0; j < i; ++j) {
      const int R = o[j + 1] - o[j], C = o[i + 1] - o[i];
      double T[4 * 225];
      // The block has R entries per slot b of atom i, and its derivatives are those for moving
      // atom j, which is why j gets the plus sign below. For two carbons R * C = 64, so the x
      // derivatives start at T[64].
      mm_fvmm(T, x + 3 * j, x + 3 * i, nullptr, nullptr, 0, 5.0, m_.L[j], m_.L[i], 1);
      for (int b = 0; b < C; ++b)
        for (int a = 0; a < R; ++a) {
          Vp[o[j] + a] += T[b * R + a] * M_[o[i] + b];
          Vp[o[i] + b] += T[b * R + a] * M_[o[j] + a];
          for (int c = 0; c < 3; ++c) {
            g1[3 * j + c] += T[(1 + c) * R * C + b * R + a] * M_[o[j] + a] * M_[o[i] + b];
            g1[3 * i + c] -= T[(1 + c) * R * C + b * R + a] * M_[o[j] + a] * M_[o[i] + b];
          }
        }
    }
  std::vector<double> B(m * (m + 1) / 2), gb(K, 0.0);
  mm_Vmm(B.data(), gb.data(), nullptr, nullptr, nullptr, M_.data(), M_.data(), m_.L, m_.L, 0, m_.system);
  for (int r = 0; r < m; ++r) {
    double t = 0;
    // Only the lower triangle is stored, so for c > r the indices are swapped. The diagonal takes
    // part here, which puts the self stiffness into the reference.
    for (int c = 0; c < m; ++c) t += B[r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r] * M_[c];
    EXPECT_NEAR(Vp[r], t, 1e-13) << r;
  }
  for (int k = 0; k < K; ++k) EXPECT_NEAR(g1[k], gb[k], 1e-12) << k;
  double S[8 * 8];
  const double v[3] = {0.7, 0.9, 1.1};
  // Degree 2 gives an 8 by 8 matrix whose diagonal steps by 9: entries 0, 9 and 18 carry v1,
  // entries 27 to 63 carry v2. The third value of v belongs to degree 3 and is not reached.
  mm_vmmi(S, v, 2);
  EXPECT_EQ(S[0], 0.7);
  EXPECT_EQ(S[2 * 9], 0.7);
  EXPECT_EQ(S[3 * 9], 0.9);
  EXPECT_EQ(S[7 * 9], 0.9);
  EXPECT_EQ(S[1], 0.0);
}

}  // namespace
}  // namespace qv::multipole_electrostatics_test
