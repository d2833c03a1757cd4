// The model SCF with DIIS on a random parameter set (O, H, C, H; the
// Coulomb-type and three-body terms): with aufbau occupations and with
// smeared ones it converges to a point where the energy of its orbitals
// turned by a small rotation of an occupied with a virtual orbital changes
// to second order only (central differences of single evaluations), the
// smeared occupations holding the electrons; the iteration limit without
// convergence sets the flag after maxit + 1 evaluations, a negative limit
// does nothing; through the driver, mode -4 with aufbau occupations gives
// the energy of kind 1's SCF over both sets (no exchange-type terms).
#include "models/qm/single_process/model_diis_scf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
constexpr int kN = 4;

class QmModelDiisScf : public test::RandomSet {
 protected:
  void SetUp() override {
    test::RandomSet::SetUp();
    blk = make("m 1 0 0 0", false);
    qmp::seti(blk, qmp::kSixLabel, 1);
    off.resize(2 * kN + 1);
    qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, test::kZ4, blk, kN);
    n = off[2 * kN];
    tflags = qmp::geti(blk, qmp::kTwoCentre);
    int32_t n0 = 0, n1 = 0, n3 = 0;
    qm_numR(&n0, &n1, off.data(), kN, tflags, 4);
    R.assign(n0 + n1 + 1, 0.0);
    qm_Rn_1p(R.data(), test::kR4, test::kZ4, blk, kN, 4, 0);
    qm_numR3(&n3, off.data(), kN);
    R3.assign(n3 + 1, 0.0);
    qm_R3n_1p(R3.data(), test::kR4, test::kZ4, blk, kN);
    H.assign(packed_size(n), 0.0);
    qm_Hn_1p(H.data(), test::kR4, test::kZ4, blk, kN, 0);
    pop0.assign(n, 0.0);
    qm_d0(pop0.data(), test::kZ4, blk, kN);
    nel = qm_Ne0(test::kZ4, blk, kN);
  }
  void TearDown() override {
    arena_free(blk);
    test::RandomSet::TearDown();
  }
  int run(double* E, Vec& C, Vec& occ, int mode, int maxit, std::string* out = nullptr) {
    Vec e(n), W(packed_size(n)), F(W.size());
    int notconv = -1;
    *E = 1.5;
    testing::internal::CaptureStdout();
    qm_EaHF_1p(E, C.data(), e.data(), occ.data(), W.data(), F.data(), 0.05, 0.0, 1e-10, H.data(), R.data(),
               R3.data(), pop0.data(), off.data(), &notconv, nel, n, kN, tflags, mode, 5, maxit, 1);
    const std::string o = testing::internal::GetCapturedStdout();
    if (out) *out = o;
    return notconv;
  }
  char* blk = nullptr;
  int n = 0, tflags = 0, nel = 0;
  std::vector<int32_t> off;
  Vec R, R3, H, pop0;
};

TEST_F(QmModelDiisScf, ConvergedPointIsStationary) {
  ASSERT_GT(nel, 1);
  ASSERT_GT(R3.size(), 1u);  // the three-body term takes part
  {
    Vec W(packed_size(n), 0.0), J3(W.size(), 0.0);
    for (int i = 0; i < n; ++i) W[packed_size(i) + i] = 0.3 + 0.1 * i;
    qm_FJ3_1p(J3.data(), W.data(), nullptr, R3.data(), off.data(), kN);
    double big = 0.0;
    for (double x : J3) big = std::max(big, std::fabs(x));
    EXPECT_GT(big, 1e-3);
  }
  for (int mode : {0, 2}) {
    Vec C(n * n), occ(n, 0.0);
    for (int p = 0; p < nel / 2; ++p) occ[p] = 1.0;
    double E = 0.0;
    ASSERT_EQ(run(&E, C, occ, mode, 64), 0) << mode;
    double sum = 0.0;
    for (double o : occ) sum += o;
    EXPECT_NEAR(sum, 0.5 * nel, 1e-10) << mode;
    // Turn the highest (mostly) occupied orbital with the lowest empty one.
    const int p = nel / 2 - 1, a = nel / 2;
    auto at = [&](double t) {
      Vec Ct(C), o(occ);
      for (int i = 0; i < n; ++i) {
        const double x = C[p * n + i], y = C[a * n + i];
        Ct[p * n + i] = std::cos(t) * x + std::sin(t) * y, Ct[a * n + i] = -std::sin(t) * x + std::cos(t) * y;
      }
      double Et = 0.0;
      run(&Et, Ct, o, 0, 0);
      return Et;
    };
    const double h = 1e-4;
    EXPECT_NEAR(at(0.0), E, 1e-12) << mode;
    const double slope = (at(h) - at(-h)) / (2 * h), curve = (at(h) - 2 * at(0.0) + at(-h)) / (h * h);
    EXPECT_NEAR(slope, 0.0, 1e-7) << mode;
    EXPECT_GT(std::fabs(curve), 1e-3) << mode;
  }
}

TEST_F(QmModelDiisScf, LimitAndFlag) {
  Vec C(n * n), occ(n, 0.0);
  for (int p = 0; p < nel / 2; ++p) occ[p] = 1.0;
  double E = 0.0;
  std::string out;
  EXPECT_EQ(run(&E, C, occ, 0, 1, &out), 1);
  int lines = 0, stars = 0;
  for (size_t at = out.find(" it="); at != std::string::npos; at = out.find(" it=", at + 1)) ++lines;
  stars = out.find('*') != std::string::npos;
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(stars, 0);
  EXPECT_EQ(run(&E, C, occ, 0, -1, &out), 1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(E, 1.5);
}

TEST_F(QmModelDiisScf, GivenAufbauOccupationsGiveTheKindOneEnergy) {
  // The fixture's kind 1 without exchange-type terms: the SCF over both
  // sets has the energy of the model SCF with the aufbau occupations.
  ASSERT_EQ(nel % 2, 0);
  auto energy = [&](int pmode, const double* occ0) {
    double E = 0.0;
    int notconv = -1;
    Qm1pCall q;
    q.Eout = &E, q.notconv = &notconv, q.xyz = test::kR4, q.Zat = test::kZ4, q.qd = blk, q.natm = kN;
    q.pmode = pmode, q.occ0 = occ0, q.smear = 0.0, q.qshift = 0.0;
    testing::internal::CaptureStdout();
    qm_energy_1p(q);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(notconv, 0) << pmode;
    return E;
  };
  Vec occ0(n, 0.0);
  for (int p = 0; p < nel / 2; ++p) occ0[p] = 1.0;
  const double E1 = energy(0, nullptr), E4 = energy(-4, occ0.data());
  EXPECT_GT(std::fabs(E1), 1e-2);
  EXPECT_NEAR(E4, E1, 1e-8);
}

}  // namespace
}  // namespace qv
