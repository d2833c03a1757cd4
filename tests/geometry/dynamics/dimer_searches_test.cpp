// Searches on the rigid dimer, on two atoms with the pair u(r) = A exp(-r) -
// c / r of the test model. References: the roots of u'(r) = -f, u(r) = Et and
// u'(r) = 0 found here by bisection; the limit on the distance change; the
// force measure F = u'^2 vanishing at the same minimum.
#include "geometry/dynamics/dimer_searches.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/dynamics/dimer_energy.hpp"
#include "geometry/dynamics/dimer_model.hpp"
#include "geometry/dynamics/rigid_fragments.hpp"
#include "geometry/energy/energy.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace {

const double kA = qv::test::pair_A(1, 0), kC = qv::test::pair_c(1, 0);
double u(double r) { return kA * std::exp(-r) - kC / r; }
double u1(double r) { return -kA * std::exp(-r) + kC / (r * r); }

// Needs f to differ in sign at lo and hi. lo keeps the sign f had at the starting lo, so the root
// stays enclosed, and 200 halvings go past the resolution of a double. If f has one sign
// throughout, lo runs up to hi and the result means nothing.
double root(const std::function<double(double)>& f, double lo, double hi) {
  for (int i = 0; i < 200; i++) {
    const double m = 0.5 * (lo + hi);
    if ((f(m) > 0) == (f(lo) > 0)) {
      lo = m;
    } else {
      hi = m;
    }
  }
  return 0.5 * (lo + hi);
}

// Two single atoms as the fragments, with one parameter, their distance. The arena, the record
// store and the energy method have to be in place before a search runs, since the model works
// through records.
class DimerSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::memm(nullptr, 1 << 22, 0);
    char path[] = "";
    qv::disk_open(path, -16);
    qv::set_energy_method(qv::test::model_energy);
    // VanishingForceEndsExtremAndTangent switches this global to kField, so the pair model is
    // chosen anew for each test.
    qv::test::model = qv::test::Model::kPairs;
    mol = qv::test::model_molecule(2);
  }
  void TearDown() override {
    std::free(mol);
    qv::disk_close();
  }
  qv::MoleculeBlock* mol = nullptr;
  // Both atoms sit at the origin of their own frames, so the distance is the length of the first
  // three entries of S; with the first two zero it is S[2].
  const double P[6] = {0, 0, 0, 0, 0, 0};
};

TEST_F(DimerSearch, PressFindsTheRadialForceFromEitherSide) {
  const double f = 0.05;
  // u1 + f is about -0.33 at 2 and 0.045 at 5, so the bracket holds a root, near r = 3.77. The
  // starts 2.5 and 5.0 lie on either side of it.
  const double target = root([&](double r) { return u1(r) + f; }, 2.0, 5.0);
  for (double start : {2.5, 5.0}) {
    double S[7] = {0, 0, start, 0, 0, 0, 0}, E = 0;
    testing::internal::CaptureStdout();
    const int r = qv::dimer_press(&E, S, P, mol, 1, 1, f, 0.2, 1e-9, 1, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0) << out;
    EXPECT_NEAR(S[2], target, 1e-8) << out;
    // The energy handed back must belong to the final distance, not to an earlier trial point.
    EXPECT_NEAR(E, u(S[2]), 1e-12);
    // The walk: steps of h outward from inside, inward from outside.
    double rlo, rhi, glo, ghi;
    // The format must match from the beginning of the output. The start stays one end of the
    // printed bracket: the lower end from inside, the upper from outside.
    ASSERT_EQ(std::sscanf(out.c_str(), " r0=%lf,%lf g0=%lf,%lf", &rlo, &rhi, &glo, &ghi), 4) << out;
    if (start < target) {
      EXPECT_EQ(rlo, start);
    } else {
      EXPECT_EQ(rhi, start);
    }
    EXPECT_NE(out.find("*r="), std::string::npos) << out;
  }
}

TEST_F(DimerSearch, EconstReachesTheEnergyInLimitedSteps) {
  // The target is about -0.0054, while u(4.5) is about -0.070 with slope -0.016. A linear step
  // would be about -3.9, far past the root at 3.2, so the limit of 0.3 has to act from the start.
  const double Et = u(3.2), hmax = 0.3;
  double S[7] = {0, 0, 4.5, 0, 0, 0, 0}, E = 0;
  testing::internal::CaptureStdout();
  const int r = qv::dimer_econst(&E, S, P, mol, 1, 1, Et, hmax, 1e-10, 1, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 0) << out;
  EXPECT_NEAR(S[2], 3.2, 1e-9);
  std::istringstream in(out);
  std::string line;
  std::vector<double> rs;
  while (std::getline(in, line)) {
    int it;
    char mark;
    double x, e;
    // A line matches one of the two formats at most. In " it=2 *r=" the mark takes the star; in "
    // it=2 r=" it takes the r itself, the next r is then missing, and the second format applies.
    if (std::sscanf(line.c_str(), " it=%d %cr=%lf E=%lf", &it, &mark, &x, &e) == 4) rs.push_back(x);
    if (std::sscanf(line.c_str(), " it=%d r=%lf E=%lf", &it, &x, &e) == 3) rs.push_back(x);
  }
  ASSERT_GE(rs.size(), 4u) << out;
  // rs[0] is the starting distance, so the first step is a full hmax inwards.
  EXPECT_NEAR(rs[0] - rs[1], hmax, 1e-12);
  for (size_t i = 1; i < rs.size(); i++) EXPECT_LE(std::fabs(rs[i] - rs[i - 1]), hmax + 1e-12);
}

TEST_F(DimerSearch, OptimFindsTheMinimumOfEAndOfF) {
  // u1 is negative at 3 and positive at 8, so this root is the minimum and not a maximum.
  const double rmin = root(u1, 3.0, 8.0);
  const double delta[2] = {1e-4, 1e-4};
  struct Row {
    int analytic, onF, squared;
  };
  // The energy and the force measure are each minimised on both routes.
  for (const Row& row : {Row{0, 0, 0}, Row{1, 0, 0}, Row{1, 1, 1}, Row{0, 1, 1}}) {
    double S[7] = {0, 0, 4.0, 0, 0, 0, 0}, E = 0;
    testing::internal::CaptureStdout();
    const int r = qv::dimer_optim(&E, S, P, delta, mol, 1, 0.3, 1e-8, 1, 1, 0, row.analytic, row.onF, row.squared, 40);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0) << out;
    EXPECT_NEAR(S[2], rmin, 1e-6) << row.analytic << row.onF << "\n" << out;
  }
}

// A turning fragment: the minimum has no parameter gradient, no net force
// and torque (F = 0) and a Hessian without negative eigenvalues ("m=0").
TEST(DimerSearchFragments, OptimOfATurningFragmentEndsAtRest) {
  // Five atoms do not fit the fixture, so the test does the same set-up itself, including the
  // model, which an earlier test may have changed.
  qv::memm(nullptr, 1 << 22, 0);
  char path[] = "";
  qv::disk_open(path, -16);
  qv::set_energy_method(qv::test::model_energy);
  qv::test::model = qv::test::Model::kPairs;
  qv::MoleculeBlock* mol = qv::test::model_molecule(5);
  // A bent three-atom fragment 1, then a rod.
  const double P[15] = {0.0, 0.0, 0.3, 1.4, 0.0, -0.4, -1.3, 0.2, -0.5, 0.0, 0.0, -1.1, 0.0, 0.0, 1.1};
  const double delta[2] = {1e-4, 1e-4};
  double S[7] = {0.6, -0.4, 4.8, 0.3, 0.4, 0.866, 0.0}, E = 0;
  testing::internal::CaptureStdout();
  const int r = qv::dimer_optim(&E, S, P, delta, mol, 3, 0.3, 1e-7, 2, 3, 2, 1, 0, 0, 400);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 0) << out;
  EXPECT_NE(out.find("d=0.00000000"), std::string::npos) << out;
  double v[6] = {}, U[16], g[6], F;
  // Rebuilds U and v from the final S and evaluates there afresh, so the checks do not rest on
  // what the search printed.
  qv::rigid_coord(nullptr, nullptr, nullptr, nullptr, S, U, v, 3, 2, -1);
  qv::dimer_energy(&E, g, nullptr, &F, nullptr, nullptr, v, U, P, delta, mol, 3, 2, 3, 2, 1);
  // Three translations and two rotations of the rod; g[5] belongs to no parameter.
  for (int k = 0; k < 5; k++) EXPECT_NEAR(g[k], 0.0, 1e-7) << out;
  EXPECT_NE(out.find("m=0\n"), std::string::npos);
  EXPECT_NEAR(F, 0.0, 1e-12);
  std::free(mol);
  qv::disk_close();
}

// The extremal point keeps the starting energy and ends where dF is parallel
// to g; the tangent there points along the curve of extremal points.
TEST(DimerSearchFragments, ExtremalPointAndTangent) {
  qv::memm(nullptr, 1 << 22, 0);
  char path[] = "";
  qv::disk_open(path, -16);
  qv::set_energy_method(qv::test::model_energy);
  qv::test::model = qv::test::Model::kPairs;
  qv::MoleculeBlock* mol = qv::test::model_molecule(5);
  const double P[15] = {0.0, 0.0, 0.3, 1.4, 0.0, -0.4, -1.3, 0.2, -0.5, 0.0, 0.0, -1.1, 0.0, 0.0, 1.1};
  const double delta[2] = {1e-4, 1e-4};
  // From the minimum, pulled out along the line of the centroids.
  double S0[7] = {0.6, -0.4, 4.8, 0.3, 0.4, 0.866, 0.0}, Emin;
  testing::internal::CaptureStdout();
  ASSERT_EQ(qv::dimer_optim(&Emin, S0, P, delta, mol, 3, 0.3, 1e-9, 2, 3, 2, 1, 0, 0, 400), 0);
  testing::internal::GetCapturedStdout();
  // Moves the centroid of the rod and leaves its orientation, from entry 3 on, as it was. At the
  // minimum itself g and dF vanish, and there would be no directions to compare.
  for (int k = 0; k < 3; k++) S0[k] *= 1.08;
  for (int analytic : {1, 0}) {
    double S[7], E = 0.0, F = 0.0;
    // Both routes start from the same point; the search overwrites S, so S0 has to stay intact.
    std::copy(S0, S0 + 7, S);
    double v[6] = {}, U[16], g[6], dF[6], E0;
    qv::rigid_coord(nullptr, nullptr, nullptr, nullptr, S, U, v, 3, 2, -1);
    qv::dimer_energy(&E0, nullptr, nullptr, nullptr, nullptr, nullptr, v, U, P, delta, mol, 3, 2, 3, 2, 1);
    testing::internal::CaptureStdout();
    const int r = qv::dimer_extrem(&E, &F, S, P, delta, mol, 0.1, 1e-8, 3, 2, 3, 2, analytic, 60);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0) << out;
    EXPECT_NEAR(E, E0, 1e-9) << out;
    qv::rigid_coord(nullptr, nullptr, nullptr, nullptr, S, U, v, 3, 2, -1);
    qv::dimer_energy(&E, g, nullptr, &F, dF, nullptr, v, U, P, delta, mol, 3, 2, 3, 2, 1);
    double gg = 0, gd = 0, dd = 0;
    for (int k = 0; k < 5; k++) gg += g[k] * g[k], gd += g[k] * dF[k], dd += dF[k] * dF[k];
    // This is the squared cosine of the angle between g and dF: 1 means parallel or opposite. A
    // vanishing vector would give 0/0, a NaN, and fail.
    EXPECT_NEAR(gd * gd / (gg * dd), 1.0, 1e-10) << out;
    testing::internal::CaptureStdout();
    qv::dimer_tangent_test(S, P, delta, mol, 3, 2, 3, 2, analytic);
    out = testing::internal::GetCapturedStdout();
    // Takes the last "a=" in the output, in case there are several.
    const size_t at = out.rfind("a=");
    ASSERT_NE(at, std::string::npos) << out;
    double cosine = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "a=%lf", &cosine), 1);
    // The sign is dropped because a tangent may point either way along the curve. A cosine within
    // 1e-6 of one allows an angle of about 0.0014 rad.
    EXPECT_GT(std::fabs(cosine), 1.0 - 1e-6) << out;
  }
  std::free(mol);
  qv::disk_close();
}

// No force at all: the extremal search accepts the point, the tangent has none.
TEST_F(DimerSearch, VanishingForceEndsExtremAndTangent) {
  qv::test::model = qv::test::Model::kField;
  qv::test::field[0] = qv::test::field[1] = qv::test::field[2] = 0.0;
  const double delta[2] = {1e-4, 1e-4};
  double S[7] = {0, 0, 3.0, 0, 0, 0, 0}, E = 0, F = 1, T[7] = {};
  // The result is 1 here, against 0 for the search that has to walk to its point. F starts at 1,
  // so the zero below must come from the call.
  EXPECT_EQ(qv::dimer_extrem(&E, &F, S, P, delta, mol, 0.1, 1e-8, 1, 1, 1, 0, 1, 10), 1);
  EXPECT_EQ(F, 0.0);
  EXPECT_EQ(qv::dimer_tangent(nullptr, T, S, P, delta, mol, 1, 1, 1, 0, 1), 0);
  EXPECT_EQ(S[2], 3.0);
}

TEST_F(DimerSearch, ContactEndsTheSearch) {
  // 0.9 lies within the contact limit of 1 bohr. The searches report this as -2, whereas
  // dimer_energy1 returns -1.
  double S[7] = {0, 0, 0.9, 0, 0, 0, 0}, E = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(qv::dimer_econst(&E, S, P, mol, 1, 1, 0.0, 0.3, 1e-10, 1, 0), -2);
  EXPECT_EQ(qv::dimer_press(&E, S, P, mol, 1, 1, 0.05, 0.2, 1e-9, 1, 0), -2);
  testing::internal::GetCapturedStdout();
}

}  // namespace
