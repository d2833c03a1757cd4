// Fixed coordinates: reading definitions and values from a deck (with the
// checks on types and atoms), reaching the constraint surface with every
// scheme, the tangent projection and the Gram solver's edge cases.
#include "geometry/coordinates/fixed_coordinates.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "support/deck_file.hpp"
#include "support/stop_expect.hpp"
#include "test_molecules.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kDeg;
constexpr double kBohrPerA = kCoordBohrPerAngstrom;

class Fixed : public ::testing::Test {
 protected:
  // The lists inpfix hands back are released with arena_free, so the arena must be set up before a
  // test reads a deck or runs a scheme.
  void SetUp() override { memm(nullptr, 16u << 20, 0); }
  // ASSERT_TRUE ends only this helper when it fails; the test that called it goes on to its next
  // line.
  void use_deck(const std::string& text) { ASSERT_TRUE(deck_.use(text)); }
  // inpfix on the confine-style keys of group "g".
  int read(const testmol::Molecule& m, int* M, int32_t** list, double** values, double** fc, double* p) {
    // The keys are, in order, m (number of value sets), k (definitions, five integers each), o
    // (target values, one set after the other), h (force constants) and p (three numbers).
    return inpfix(M, list, values, fc, p, m.xyz.data(), "g", "m", "k", "o", "h", "p", m.natom());
  }
  test::DeckFile deck_{"qv_fixed"};
};

TEST_F(Fixed, DefinitionsWithoutValuesFixTheCurrentGeometry) {
  const testmol::Molecule m = testmol::peroxide();
  use_deck(" $geometry\n fix = 1,1,2,0,0, 3,3,1,2,4\n $end\n");
  int M = -1;
  int32_t* list = nullptr;
  double* values = nullptr;
  const int L =
      inpfix(&M, &list, &values, nullptr, nullptr, m.xyz.data(), "geometry", "", "fix", "value", "", "", m.natom());
  ASSERT_EQ(L, 2);
  EXPECT_EQ(M, 1);
  // The deck counts atoms from 1 and fills unused places with 0; the list counts from 0 and fills
  // them with -1. So 3,3,1,2,4 becomes 3,2,0,1,3, and a single 0 after the last entry closes the
  // list.
  const int32_t want[11] = {1, 0, 1, -1, -1, 3, 2, 0, 1, 3, 0};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(list[k], want[k]);
  double q[2];
  CoordVal(q, nullptr, nullptr, m.xyz.data(), list);
  // Exact equality holds because both sides are computed from the same positions and the same
  // list.
  EXPECT_EQ(values[0], q[0]);
  EXPECT_EQ(values[1], q[1]);
  arena_free(list);
}

TEST_F(Fixed, ValueSetsAreConvertedByType) {
  const testmol::Molecule m = testmol::peroxide();
  // Two coordinates and m = 2 make four values in o, stored set by set: values[0] and [1] are the
  // stretch and bend of set 1, values[2] and [3] those of set 2. Stretches are read in Angstrom
  // and kept in bohr, angles in degrees and kept in radians.
  use_deck(" $g k = 1,1,2,0,0, 2,3,1,2,0 m = 2\n o = 1.5, -1000, -1000, 90\n h = 0.5, 0.25 p = 1, 2, 3 $end\n");
  int M = 0;
  int32_t* list;
  double *values, *fc, p[3] = {0, 1, 0};
  ASSERT_EQ(read(m, &M, &list, &values, &fc, p), 2);
  EXPECT_EQ(M, 2);
  double q[2];
  CoordVal(q, nullptr, nullptr, m.xyz.data(), list);
  EXPECT_DOUBLE_EQ(values[0], 1.5 * kBohrPerA);
  EXPECT_EQ(values[1], q[1]);               // -1000 in set 1: the current value
  EXPECT_DOUBLE_EQ(values[2], -1000 * kBohrPerA);  // set 2 takes -1000 literally
  EXPECT_DOUBLE_EQ(values[3], 90 * kDeg);
  // The force constants follow directly after the 2 x 2 target values.
  EXPECT_EQ(fc, values + 4);
  EXPECT_EQ(fc[0], 0.5);
  EXPECT_EQ(fc[1], 0.25);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[2], 3);
  arena_free(list);
}

TEST_F(Fixed, AbsentOrEmptyDefinitionsConstrainNothing) {
  const testmol::Molecule m = testmol::peroxide();
  // Three ways to constrain nothing: no group at all, a group without definitions, and a
  // definition with zero value sets.
  for (const char* deck : {"", " $g h = 1 $end\n", " $g k = 1,1,2,0,0 m = 0 $end\n"}) {
    use_deck(deck);
    // M and list start at values that are plainly wrong, so the checks below pass only if inpfix
    // writes both even when it finds nothing. The pointer 8 is compared, never followed.
    int M = 7;
    int32_t* list = reinterpret_cast<int32_t*>(8);
    double *values = nullptr, *fc = nullptr;
    EXPECT_EQ(read(m, &M, &list, &values, &fc, nullptr), 0) << deck;
    EXPECT_EQ(M, 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(values, nullptr);
  }
}

TEST_F(Fixed, BadDefinitionsStopWithOneLine) {
  const testmol::Molecule m = testmol::peroxide();
  struct Case {
    const char* deck;
    // Matched as a pattern, hence the escaped dollar signs and parentheses. Coordinates and atoms
    // are counted from 1 as in the deck, and peroxide's four atoms give the upper limit of 4.
    const char* message;
  } cases[] = {
      {" $g k = 7,1,2,0,0 $end\n", " \\$g k: coordinate 1 has type 7 \\(1 to 5 allowed\\)"},
      {" $g k = 1,1,2,0,0, 2,1,9,2,0 $end\n", " \\$g k: coordinate 2 names atom 9 \\(1 to 4 allowed\\)"},
      {" $g k = 1,0,2,0,0 $end\n", " \\$g k: coordinate 1 names atom 0 \\(1 to 4 allowed\\)"},
      {" $g k = 3,1,2,2,4 $end\n", " \\$g k: coordinate 1 names atom 2 twice"},
      {" $g k = -1,1,2,0,0 $end\n", " \\$g k: coordinate 1 has type -1"},
      // A closing entry, or more values than L M, is more than the keys hold.
      {" $g k = 1,1,2,0,0, 0,0,0,0,0 $end\n", "error in '\\$g'"},
      {" $g k = 1,1,2,0,0 o = 1, 2 $end\n", "error in '\\$g'"},
  };
  for (const Case& c : cases) {
    use_deck(c.deck);
    int M;
    int32_t* list;
    double *values, *fc;
    QV_EXPECT_STOP(read(m, &M, &list, &values, &fc, nullptr), c.message);
  }
  // The i = j reference form of the linear bends is accepted.
  use_deck(" $g k = 4,1,1,2,3 $end\n");
  int M;
  int32_t* list;
  double *values, *fc;
  EXPECT_EQ(read(m, &M, &list, &values, &fc, nullptr), 1);
}

// Peroxide with its O-O stretch and torsion held at new values.
struct Surface {
  testmol::Molecule m = testmol::peroxide();
  int32_t list[11] = {1, 0, 1, -1, -1, 3, 2, 0, 1, 3, 0};
  double t[2];
  Surface() {
    // The targets are offsets from the starting geometry, so the first residual is known: 0.1 bohr
    // in the stretch and 10 degrees = 0.1745 rad in the torsion.
    CoordVal(t, nullptr, nullptr, m.xyz.data(), list);
    t[0] += 0.1;
    t[1] += 10 * kDeg;
  }
  double residual(const double* x) const {
    double q[2];
    CoordVal(q, nullptr, nullptr, x, list);
    // The torsion difference is wrapped to at most half a turn: 179 against -179 degrees counts as
    // 2 degrees, not 358. The stretch is a plain difference, and the larger of the two is returned
    // although one is in bohr and the other in radians.
    return std::fmax(std::fabs(q[0] - t[0]), std::fabs(std::remainder(q[1] - t[1], 2 * std::numbers::pi)));
  }
};

TEST_F(Fixed, EverySchemeReachesTheSurface) {
  using Scheme = int (*)(double*, const double*, const int32_t*, int, int, int, double);
  for (Scheme f : {static_cast<Scheme>(fix_opt1), static_cast<Scheme>(fix_opt2), static_cast<Scheme>(fix_opt21)}) {
    // Each scheme moves the positions in place, so each needs a fresh start.
    Surface s;
    testing::internal::CaptureStdout();
    EXPECT_EQ(f(s.m.xyz.data(), s.t, s.list, 12, 2, 50, 1e-9), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(s.residual(s.m.xyz.data()), 1e-8);
  }
  for (int mode : {0, 1}) {
    Surface s;
    testing::internal::CaptureStdout();
    EXPECT_EQ(fix_opt(s.m.xyz.data(), nullptr, s.t, s.list, 12, 2, 1e-9, mode, 50), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(s.residual(s.m.xyz.data()), 1e-8);
  }
}

// The closest point of the surface: mode 1 and the Lagrangian Newton steps agree.
TEST_F(Fixed, ClosestPointOfTheSurface) {
  Surface a, b;
  testing::internal::CaptureStdout();
  fix_opt(a.m.xyz.data(), nullptr, a.t, a.list, 12, 2, 1e-10, 1, 100);
  // Here the iteration limit comes before the tolerance, while fix_opt takes the tolerance first
  // and the limit last. Swapped arguments would still convert, and 1e-10 as an int is a limit of
  // 0.
  fix_opt2(b.m.xyz.data(), b.t, b.list, 12, 2, 100, 1e-10);
  testing::internal::GetCapturedStdout();
  // Positions are compared, not residuals: two constraints on 12 coordinates leave many points
  // with zero residual, and only the closest one is wanted.
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(a.m.xyz[k], b.m.xyz[k], 1e-8);
}

TEST_F(Fixed, ExtraVectorHoldsItsHyperplane) {
  Surface s;
  const std::vector<double> x0 = s.m.xyz;
  double v[12];
  for (int k = 0; k < 12; ++k) v[k] = std::cos(0.8 * k);
  testing::internal::CaptureStdout();
  EXPECT_EQ(fix_opt(s.m.xyz.data(), v, s.t, s.list, 12, 2, 1e-10, 1, 100), 0);
  testing::internal::GetCapturedStdout();
  double d = 0;
  // The hyperplane passes through the start x0, so the whole displacement, not just the last step,
  // must be orthogonal to v.
  for (int k = 0; k < 12; ++k) d += v[k] * (s.m.xyz[k] - x0[k]);
  EXPECT_NEAR(d, 0.0, 1e-9);
  EXPECT_LT(s.residual(s.m.xyz.data()), 1e-9);
}

TEST_F(Fixed, OnTheSurfaceAlready) {
  Surface s;
  // Replacing the targets by the current values makes the residual exactly zero, so one line of
  // zeros is printed and no position changes by even a rounding error.
  CoordVal(s.t, nullptr, nullptr, s.m.xyz.data(), s.list);
  const std::vector<double> x0 = s.m.xyz;
  testing::internal::CaptureStdout();
  EXPECT_EQ(fix_opt(s.m.xyz.data(), nullptr, s.t, s.list, 12, 2, 1e-8, 0, 5), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "iter=0: p=0.0000000000 dr=0.0000000000 dx=0.0000000000\n");
  EXPECT_EQ(s.m.xyz, x0);
  // A limit of 0 moves nothing.
  s.t[0] += 0.5;
  testing::internal::CaptureStdout();
  EXPECT_EQ(fix_opt(s.m.xyz.data(), nullptr, s.t, s.list, 12, 2, 1e-8, 0, 0), 1);
  EXPECT_EQ(fix_opt1(s.m.xyz.data(), s.t, s.list, 12, 2, 0, 1e-8), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(s.m.xyz, x0);
}

// A torsion held at 180 degrees while at -179: the residual is 1 degree.
TEST_F(Fixed, TorsionResidualTakesTheShortArc) {
  Surface s;
  double q[2];
  CoordVal(q, nullptr, nullptr, s.m.xyz.data(), s.list);
  s.t[0] = q[0];
  // This is the current torsion plus 1 degree, written a full turn lower. The plain difference is
  // -359 degrees; wrapped it is 1 degree = 0.0174532925 rad. The stretch target equals its current
  // value, so dr comes from the torsion alone.
  s.t[1] = q[1] + 1 * kDeg - 2 * std::numbers::pi;
  testing::internal::CaptureStdout();
  fix_opt(s.m.xyz.data(), nullptr, s.t, s.list, 12, 2, 1e-10, 0, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" dr=0.0174532925 "), std::string::npos) << out;
}

TEST_F(Fixed, BigStepsAreCut) {
  Surface s;
  s.t[0] += 6.0;
  const std::vector<double> x0 = s.m.xyz;
  testing::internal::CaptureStdout();
  fix_opt1(s.m.xyz.data(), s.t, s.list, 12, 2, 1, 1e-8);
  testing::internal::GetCapturedStdout();
  double most = 0;
  for (int a = 0; a < 4; ++a) {
    double d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += std::pow(s.m.xyz[3 * a + k] - x0[3 * a + k], 2);
    most = std::fmax(most, std::sqrt(d2));
  }
  // To lengthen the bond by 6 bohr at once, one oxygen would have to move at least 3. The cap
  // applies to the distance an atom moves, not to single components, and the equality shows that
  // the step is shortened to 1 bohr rather than dropped.
  EXPECT_NEAR(most, 1.0, 1e-12);
}

TEST_F(Fixed, ProjectionAndSolverEdges) {
  Surface s;
  double B[24], q[2];
  CoordVal(q, B, nullptr, s.m.xyz.data(), s.list);
  // A vector already tangent to the surface comes back unchanged.
  double g[12];
  for (int k = 0; k < 12; ++k) g[k] = std::sin(1.3 * k);
  fix_proj(g, s.m.xyz.data(), s.list, 12, 2, 1e-14);
  double bg[2] = {0, 0};
  // B g is the first-order change of the constrained values along g; zero for both means g is
  // tangent.
  CoordMul(B, g, bg, s.list, 0);
  EXPECT_NEAR(bg[0], 0.0, 1e-13);
  EXPECT_NEAR(bg[1], 0.0, 1e-13);
  const std::vector<double> tangent(g, g + 12);
  fix_proj(g, s.m.xyz.data(), s.list, 12, 2, 1e-14);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(g[k], tangent[k]);
  // Zero right side: h = 0 at once.
  double h[2] = {5, 5}, zero[2] = {0, 0};
  // h starts at 5, so the zeros checked below must have been written by the solver.
  EXPECT_EQ(CoordSolv(h, zero, nullptr, B, s.list, 12, 1e-12, 2, 0), 0);
  EXPECT_EQ(h[0], 0.0);
  EXPECT_EQ(h[1], 0.0);
  // The same stretch twice: a right side against the dependence has no
  // curvature, and the solver gives up with its iterate.
  const int32_t twice[11] = {1, 0, 1, -1, -1, 1, 0, 1, -1, -1, 0};
  double B2[24], q2[2];
  CoordVal(q2, B2, nullptr, s.m.xyz.data(), twice);
  // Both rows of B are the same stretch, whose squared length is 2, so the Gram matrix is {{2, 2},
  // {2, 2}}. It maps (1, -1) to zero, and no h can solve the system; a right side of (1, 1) would
  // have a solution.
  const double b[2] = {1, -1};
  EXPECT_EQ(CoordSolv(h, b, nullptr, B2, twice, 12, 1e-12, 2, 5), 1);
  // Status 1 still leaves an h the caller can read: dividing by the zero curvature would have made
  // it infinite or NaN.
  EXPECT_TRUE(std::isfinite(h[0]) && std::isfinite(h[1]));
  testing::internal::CaptureStdout();
  // CoordSolv1 takes two B matrices; passing the same one twice gives the same singular system.
  EXPECT_EQ(CoordSolv1(h, b, B2, B2, twice, 12, 1e-12, 2, 5), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::isfinite(h[0]) && std::isfinite(h[1]));
}

}  // namespace
}  // namespace qv
