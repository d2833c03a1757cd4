// Energy of a rigid dimer. References: central differences of the energy and
// of the force measure over the parameters (dimer_energy_test), the numerical
// against the analytic route, closed forms (a uniform gradient w on every atom
// gives F = N |w|^2 / 2; no gradient gives F = 0 and no difference), the contact
// rule (not farther than 1 bohr) and the count of energy evaluations.
#include "geometry/dynamics/dimer_energy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/dynamics/dimer_model.hpp"
#include "geometry/dynamics/rigid_fragments.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace {

using qv::test::calls;
using qv::test::field;
using qv::test::Model;
using qv::test::model;
using qv::test::model_energy;
using Vec = std::vector<double>;

// A bent three-atom fragment 1 and a fragment 2 of each kind, local frames.
const Vec kFrag1 = {0.0, 0.0, 0.3, 1.4, 0.0, -0.4, -1.3, 0.2, -0.5};
// Three numbers make an atom: four atoms here, two on the z axis in kRod and a single one at the
// origin in kAtom.
const Vec kBent = {0.1, 0.2, 1.0, -1.1, 0.5, -0.2, 0.9, -0.8, 0.4, 0.1, 0.1, -1.2};
const Vec kRod = {0.0, 0.0, -1.1, 0.0, 0.0, 1.1};
const Vec kAtom = {0.0, 0.0, 0.0};

// a and b count the translation and rotation parameters, which follow each other in v. Bent has 3
// + 3 = 6; the rod has 3 + 2 = 5, as a turn about its own axis moves no atom; the atom has 1 + 0,
// a distance along z alone.
struct Case {
  const char* name;
  int a, b;
  const Vec* P2;
  Vec S;  // state of fragment 2
};

const Case kCases[] = {
    {"bent", 3, 3, &kBent, {0.4, -0.6, 4.5, 0.2, -0.3, 0.4, 0.84}},
    {"rod", 3, 2, &kRod, {0.5, 0.3, 4.2, 0.3, 0.4, 0.866, 0.0}},
    {"atom", 1, 0, &kAtom, {0.0, 0.0, 3.8, 0.0, 0.0, 0.0, 0.0}},
};

// Each test gets a fresh arena and record store, because model_energy reads the molecule from a
// record and writes its results to records. setup() may run several times in one test; mol points
// into block_, so it goes stale at the next setup() and in TearDown.
class DimerEnergy : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::memm(nullptr, 1 << 24, 0);
    char path[] = "";
    qv::disk_open(path, -16);
    qv::set_energy_method(model_energy);
    // model and calls are globals that outlive a test: without this reset a test that chose kField
    // would pass that choice on.
    model = Model::kPairs;
    calls = 0;
  }
  void TearDown() override {
    std::free(block_);
    block_ = nullptr;
    qv::disk_close();
  }
  // The molecule record and block for N atoms; P, v, U for the case.
  void setup(const Case& c) {
    N1 = 3;
    N2 = static_cast<int>(c.P2->size() / 3);
    const int N = N1 + N2;
    const int64_t size = qv::mol_size(N, 1, qv::kMolMaxBond, qv::kMolLabelBytes);
    // Releases the block of the previous case; on the first call block_ is null, which free
    // accepts.
    std::free(block_);
    block_ = std::calloc(static_cast<size_t>(size + 8), 1);
    mol = static_cast<qv::MoleculeBlock*>(block_);
    // The counts go in before mol_mem; z, orient and fragmult are filled after it.
    mol->natom = mol->nbase = N;
    mol->nfrag = mol->ncell = 1;
    mol->maxbond = qv::kMolMaxBond;
    mol->labellen = qv::kMolLabelBytes;
    mol->size = static_cast<int32_t>(size);
    qv::mol_mem(mol);
    for (int i = 0; i < N; i++) mol->z[i] = 1;
    // Indices 0, 4 and 8 are the diagonal, so this is the unit matrix.
    for (int k = 0; k < 9; k++) mol->orient[k] = k % 4 == 0 ? 1.0 : 0.0;
    mol->fragmult[0] = 1;
    P = kFrag1;
    P.insert(P.end(), c.P2->begin(), c.P2->end());
    Vec S = c.S;
    // Six entries fit the largest case. rigid_coord then sets U and v from S, with null for the
    // outputs not wanted.
    v.assign(6, 0.0);
    U.assign(16, 0.0);
    qv::rigid_coord(nullptr, nullptr, nullptr, nullptr, S.data(), U.data(), v.data(), c.a, c.b, -1);
    // Away from the reference, so that the rotation parameters are not zero.
    for (int k = c.a; k < c.a + c.b; k++) v[k] = 0.05 * (k + 1);
  }
  void* block_ = nullptr;
  qv::MoleculeBlock* mol = nullptr;
  int N1 = 0, N2 = 0;
  Vec P, v, U;
};

// sscanf matches from the start of the line, so a line counts if it begins with "max=" and a
// number; other output is skipped.
std::vector<double> maxima(const std::string& out) {
  std::vector<double> m;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    double d;
    if (std::sscanf(line.c_str(), "max=%lf", &d) == 1) m.push_back(d);
  }
  return m;
}

TEST_F(DimerEnergy, DerivativesMatchCentralDifferences) {
  const double delta[2] = {1e-4, 1e-4};
  for (const Case& c : kCases)
    for (int analytic : {0, 1})
      for (int which : {0, 1}) {
        setup(c);
        testing::internal::CaptureStdout();
        qv::dimer_energy_test(v.data(), U.data(), P.data(), delta, mol, N1, N2, c.a, c.b, analytic, which);
        const std::string out = testing::internal::GetCapturedStdout();
        const auto m = maxima(out);
        // One maximum per parameter: 6, 5 and 1 for the three cases. Without this check, output
        // that has no such line would leave the loop below empty and the test would pass.
        ASSERT_EQ(m.size(), static_cast<size_t>(c.a + c.b)) << out;
        for (double d : m)
          EXPECT_LT(d, 1e-6) << c.name << " analytic=" << analytic << " which=" << which << "\n" << out;
      }
}

TEST_F(DimerEnergy, NumericalAndAnalyticRoutesAgree) {
  const double delta[2] = {1e-4, 1e-4};
  for (const Case& c : kCases) {
    setup(c);
    const int n = c.a + c.b, np = static_cast<int>(qv::packed_size(n));
    // 21 = 6 * 7 / 2 packed entries serve the largest case; the rod with five parameters uses 15.
    double E[2], F[2], g[2][6], H[2][21], dF[2][6], d2F[2][21];
    for (int an : {0, 1})
      EXPECT_EQ(qv::dimer_energy(&E[an], g[an], H[an], &F[an], dF[an], d2F[an], v.data(), U.data(), P.data(), delta,
                                 mol, N1, N2, c.a, c.b, an),
                1);
    // E, F and g must be identical bit for bit, so the choice of route may not affect them. The
    // tolerances below are for the derivatives that one route gets by differences.
    EXPECT_EQ(E[0], E[1]);
    EXPECT_EQ(F[0], F[1]);
    // Keeps the comparison from being one of zeros, since a vanishing force gives zero derivatives
    // on both routes.
    EXPECT_GT(F[0], 1e-3) << c.name;
    for (int k = 0; k < n; k++) {
      EXPECT_EQ(g[0][k], g[1][k]);
      EXPECT_NEAR(dF[0][k], dF[1][k], 1e-7) << c.name;
    }
    for (int k = 0; k < np; k++) {
      EXPECT_NEAR(H[0][k], H[1][k], 1e-7) << c.name;
      EXPECT_NEAR(d2F[0][k], d2F[1][k], 1e-6) << c.name;
    }
  }
}

TEST_F(DimerEnergy, UniformGradientSeesOnlyTranslations) {
  setup(kCases[0]);
  model = Model::kField;
  field[0] = 0.3, field[1] = -0.2, field[2] = 0.5;
  double F, dF[6];
  EXPECT_EQ(
      qv::dimer_energy1(nullptr, nullptr, &F, dF, v.data(), U.data(), 1e-10, 1e-4, 1.0, P.data(), mol, N1, N2, 3, 3),
      1);
  // Seven atoms with |w|^2 = 0.38 give F = 7 * 0.38 / 2 = 1.33.
  EXPECT_NEAR(F, (N1 + N2) * (0.09 + 0.04 + 0.25) / 2, 1e-13);
  // The field has no Hessian and no torque: F does not change.
  for (double d : dF) EXPECT_NEAR(d, 0.0, 1e-10);
}

TEST_F(DimerEnergy, StationaryPointMakesNoDifference) {
  setup(kCases[0]);
  model = Model::kField;
  field[0] = field[1] = field[2] = 0.0;
  // Nonzero starting values prove that the call itself writes the zeros.
  double F = 1.0, dF[6] = {1, 1, 1, 1, 1, 1}, d2F[21];
  const double delta[2] = {1e-4, 1e-4};
  for (int an : {0, 1}) {
    calls = 0;
    EXPECT_EQ(qv::dimer_energy(nullptr, nullptr, nullptr, &F, dF, d2F, v.data(), U.data(), P.data(), delta, mol, N1, N2,
                               3, 3, an),
              0);
    EXPECT_EQ(F, 0.0);
    for (double d : dF) EXPECT_EQ(d, 0.0);
    for (double d : d2F) EXPECT_EQ(d, 0.0);
    // The one evaluation is that of the point itself: with no force, even the numerical route
    // takes no displaced points.
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(DimerEnergy, ContactAtOneBohrIsRejected) {
  setup(kCases[2]);
  // The atom of fragment 2 exactly 1 bohr above the first atom of fragment 1.
  v[0] = 1.3;
  // A marker: on contact E must stay untouched and no energy may be evaluated.
  double E = 7.0;
  EXPECT_EQ(qv::dimer_energy1(&E, nullptr, nullptr, nullptr, v.data(), U.data(), 1e-10, 1e-4, 1.0, P.data(), mol, N1,
                              N2, 1, 0),
            -1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(E, 7.0);
  v[0] = 1.3 + 1e-9;
  EXPECT_EQ(qv::dimer_energy1(&E, nullptr, nullptr, nullptr, v.data(), U.data(), 1e-10, 1e-4, 1.0, P.data(), mol, N1,
                              N2, 1, 0),
            0);
  EXPECT_EQ(calls, 1);
  // A parameter step into contact gives no Hessian either.
  v[0] = 1.3 + 1e-5;
  // The point itself is allowed at a distance of 1.00001, but an inward step of 1e-4 lands at
  // 0.99991.
  double H;
  calls = 0;
  EXPECT_EQ(qv::dimer_energy11(&E, nullptr, &H, nullptr, nullptr, nullptr, 1e-10, 1e-4, 1e-4, 1.0, v.data(), U.data(),
                               P.data(), mol, N1, N2, 1, 0),
            -1);
}

TEST_F(DimerEnergy, AtomAgainstAtomSweepCostsTwoEvaluations) {
  setup(kCases[2]);
  v[0] = 3.1;
  double H[2] = {0.0, 99.0}, g;
  EXPECT_EQ(qv::dimer_energy11(nullptr, &g, H, nullptr, nullptr, nullptr, 1e-10, 1e-4, 1e-4, 1.0, v.data(), U.data(),
                               P.data(), mol, N1, N2, 1, 0),
            1);
  // One evaluation at the point and two for the displaced values of the single parameter. One
  // parameter has one packed entry, so the 99 behind it must survive, and v must come back
  // exactly, not just to rounding.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(H[1], 99.0);
  EXPECT_EQ(v[0], 3.1);
}

// Atoms 1 and 3, counted from 0, differ by 1.5 in z alone. The first three atoms are 3, 4 and 5
// apart, and a single atom has no pair, which gives 0.
TEST(DistCheck, SmallestOfAllPairs) {
  const double X[12] = {0, 0, 0, 3, 0, 0, 0, 4, 0, 3, 0, 1.5};
  EXPECT_DOUBLE_EQ(qv::dist_check(X, 4), 1.5);
  EXPECT_DOUBLE_EQ(qv::dist_check(X, 3), 3.0);
  EXPECT_EQ(qv::dist_check(X, 1), 0.0);
}

}  // namespace
