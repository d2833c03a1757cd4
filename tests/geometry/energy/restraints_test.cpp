// Confinement and anchor restraints on records: the input records, the
// harmonic closed form, gradients and Hessians against central differences
// of the restraint's own energy and gradient, the limits at zero deviation,
// the input checks, the short arc of torsions, the anchor's invariance under
// rigid motion, and which records each level touches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/energy/restraints.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinates.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "support/deck_file.hpp"
#include "support/stop_expect.hpp"
#include "geometry/coordinates/test_molecules.hpp"
#include "support/test_numbers.hpp"

namespace qv::restraints_test {
namespace {

using qv_test::kPi;
using qv_test::kDeg;
constexpr double kBohrPerAngstrom = kCoordBohrPerAngstrom;

// Result of one evaluation of both restraints on zeroed result records.
struct Result {
  double e = 0;
  // h is the lower triangle packed by rows, n(n+1)/2 numbers for n coordinates: 45 for water with
  // n = 9.
  std::vector<double> g, h;
};

// The calls build on each other: use() stores the molecule and the deck, input() turns the deck's
// groups into records, and evaluate() reads those records. Nothing but the record store and mol_
// links the steps, so evaluate() without a preceding use() and input() has no restraint counts to
// read.
class Restraints : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 32u << 20, 0);
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }

  // The deck as standard input; its molecule (any atoms) as "Molecule", with
  // the coordinates of mol.
  void use(const testmol::Molecule& mol, const std::string& groups) {
    // A test may call use() several times, so the store that SetUp() or the last use() opened is
    // closed before a new one is opened. TearDown() then closes the one that is left.
    disk_close();
    char path[] = "";
    disk_open(path, -16);
    mol_ = mol;
    // The deck puts atom a at 0 0 a only to keep the atoms apart. place() then overwrites these
    // positions, so the coordinates of mol arrive as exact doubles and not through printed text.
    std::string deck = " $molecule\n cartesian\n";
    for (int a = 0; a < mol.natom(); ++a) deck += " " + std::to_string(mol.z[a]) + " 0 0 " + std::to_string(a) + "\n";
    deck += " $end\n" + groups;
    // A failed ASSERT leaves only this helper. The calling test goes on with its next statement.
    ASSERT_TRUE(deck_.use(deck));
    MoleculeBlock* m = mol_input(deck_.path().c_str(), "molecule", 1, 0);
    ASSERT_NE(m, nullptr);
    wrmol("Molecule", m);
    arena_free(m);
    place(mol.xyz);
  }
  // Reads the stored molecule back, replaces only its coordinates and writes it again, so the rest
  // of the record is kept. xyz is in the record's own unit and must not be longer than the stored
  // molecule's coordinates.
  void place(const std::vector<double>& xyz) {
    MoleculeBlock* m = rdmol(0, "Molecule");
    for (size_t k = 0; k < xyz.size(); ++k) m->xyz[k] = xyz[k];
    wrmol("Molecule", m);
    arena_free(m);
  }
  // Runs inpcon() on the current deck. Its results go to the records and its printout to
  // input_print_, where a test can search it.
  void input() {
    testing::internal::CaptureStdout();
    inpcon();
    input_print_ = testing::internal::GetCapturedStdout();
  }
  // The energy routines add to the result records, so these are zeroed first and the returned
  // values are the sum of both restraints. Level 0 serves the energy, 1 also the gradient, 2 also
  // the Hessian; what a level does not reach comes back as zeros.
  Result evaluate(const std::vector<double>& xyz, int level, int print = 0) {
    place(xyz);
    const int n = mol_.ncart();
    Result r;
    r.g.assign(n, 0.0);
    r.h.assign(static_cast<size_t>(n) * (n + 1) / 2, 0.0);
    disk_write("Energy", 0, &r.e, sizeof r.e);
    disk_write("Gradient", 0, r.g.data(), n * sizeof(double));
    disk_write("Hessian", 0, r.h.data(), static_cast<int64_t>(r.h.size()) * sizeof(double));
    // With print = 0 the output is captured and dropped. GoogleTest allows one capture of stdout
    // at a time, so a test that wants the text passes print = 1 and captures around this call.
    if (print == 0) testing::internal::CaptureStdout();
    Econfine("Molecule", "Energy", "Gradient", "Hessian", "confine.k", "confine.o", "confine.h", "confine.r",
             "confine.g", "confine.p", "confine.L", "confine.M", level, print);
    Eanchor("Molecule", "Energy", "Gradient", "Hessian", "anchor.k", "anchor.o", "anchor.h", "anchor.N", level, print);
    if (print == 0) testing::internal::GetCapturedStdout();
    disk_read("Energy", 0, &r.e, sizeof r.e);
    disk_read("Gradient", 0, r.g.data(), n * sizeof(double));
    disk_read("Hessian", 0, r.h.data(), static_cast<int64_t>(r.h.size()) * sizeof(double));
    return r;
  }
  // Gradient against central differences of the energy, Hessian (level 2)
  // against central differences of the gradient; relative to their size.
  void check_derivatives(const std::vector<double>& x0, bool hessian) {
    const int n = mol_.ncart();
    // Level 2 even when the Hessian is not compared. The displaced points need only level 1,
    // because their gradients are what the Hessian is differenced from.
    const Result r0 = evaluate(x0, 2);
    const double step = 1e-4;
    // The scales start at 1, so the tolerance is 1e-7 absolute for small derivatives and relative
    // to the largest element once that exceeds 1.
    double gs = 1, hs = 1;
    for (double v : r0.g) gs = std::fmax(gs, std::fabs(v));
    for (double v : r0.h) hs = std::fmax(hs, std::fabs(v));
    for (int k = 0; k < n; ++k) {
      std::vector<Result> at;
      // The order of the displacements fixes the indices below: at[0] to at[3] are -2, -1, +1 and
      // +2 steps.
      for (double s : {-2.0, -1.0, 1.0, 2.0}) {
        std::vector<double> x = x0;
        x[k] += s * step;
        at.push_back(evaluate(x, 1));
      }
      // Four-point central difference with an error of order step^4. For a function equal to x it
      // gives (8 * 2 - 4) * step / (12 * step) = 1.
      const double fd = (8 * (at[2].e - at[1].e) - (at[3].e - at[0].e)) / (12 * step);
      EXPECT_NEAR(r0.g[k], fd, 1e-7 * gs) << "gradient " << k;
      if (!hessian) continue;
      for (int l = 0; l < n; ++l) {
        const double fd2 = (8 * (at[2].g[l] - at[1].g[l]) - (at[3].g[l] - at[0].g[l])) / (12 * step);
        // Row k, column l of the packed triangle is at k(k+1)/2 + l for k >= l, so (2,1) is
        // element 4. For k < l the indices swap, and each off-diagonal element is thus checked
        // against differences taken along both of its coordinates.
        EXPECT_NEAR(r0.h[k >= l ? k * (k + 1) / 2 + l : l * (l + 1) / 2 + k], fd2, 1e-7 * hs) << k << "," << l;
      }
    }
  }
  // The start value -99 is no possible count, so it cannot pass for a 0 that was read.
  static int32_t count(const char* record) {
    int32_t n = -99;
    disk_read(record, 0, &n, sizeof n);
    return n;
  }
  test::DeckFile deck_{"qv_restraints"};
  std::string input_print_;
  testmol::Molecule mol_;
};

// The third deck names a coordinate but asks for m = 0 value sets, and this too must give zero
// counts and no data records.
TEST_F(Restraints, AbsentGroupsWriteZeroCountsOnly) {
  for (const char* groups : {"", " $confine\n $end\n $anchor\n $end\n", " $confine k = 1,1,2,0,0 m = 0 $end\n"}) {
    use(testmol::water(), groups);
    input();
    EXPECT_EQ(count("confine.L"), 0);
    EXPECT_EQ(count("confine.M"), 0);
    EXPECT_EQ(count("anchor.N"), 0);
    for (const char* r : {"confine.k", "confine.o", "confine.h", "confine.p", "confine.r", "confine.g", "anchor.k",
                          "anchor.o", "anchor.h"})
      EXPECT_EQ(disk_inquire(r), 0) << r;
    // Nothing to add: no record is touched, not even confine.r.
    const Result r = evaluate(testmol::water().xyz, 2);
    EXPECT_EQ(r.e, 0.0);
    EXPECT_EQ(disk_inquire("confine.r"), 0);
  }
}

TEST_F(Restraints, InputRecordsAndTable) {
  use(testmol::water(),
      " $confine\n k = 1,1,2,0,0, 2,2,1,3,0\n m = 2\n o = 1.0, -1000, 0.5, 1\n h = 0.5, 0.2\n"
      " p = 0, 1, 0.25\n $end\n");
  input();
  ASSERT_EQ(count("confine.L"), 2);
  EXPECT_EQ(count("confine.M"), 2);
  int32_t k[15];
  disk_read("confine.k", 0, k, sizeof k);
  // Five integers per coordinate: the type, then the atoms counted from 0, with -1 for an unused
  // place. The input 1,1,2,0,0 becomes 1,0,1,-1,-1.
  const int32_t want[15] = {1, 0, 1, -1, -1, 2, 1, 0, 2, -1, 0, 0, 0, 0, 0};
  // Stops after the type of the third group of five, the 0 that follows the two coordinates. The
  // four numbers behind it are not compared.
  for (int s = 0; s < 11; ++s) EXPECT_EQ(k[s], want[s]) << s;
  double o[4], h[2], p[3];
  disk_read("confine.o", 0, o, sizeof o);
  disk_read("confine.h", 0, h, sizeof h);
  disk_read("confine.p", 0, p, sizeof p);
  double q[2];
  CoordVal(q, nullptr, nullptr, testmol::water().xyz.data(), k);
  // The values are stored set by set, two coordinates each: lengths go from Angstrom to bohr,
  // angles from degrees to radians, and -1000 is replaced by the coordinate's current value, here
  // the angle q[1].
  EXPECT_DOUBLE_EQ(o[0], kBohrPerAngstrom);
  EXPECT_EQ(o[1], q[1]);
  EXPECT_DOUBLE_EQ(o[2], 0.5 * kBohrPerAngstrom);
  EXPECT_DOUBLE_EQ(o[3], kDeg);
  EXPECT_EQ(h[1], 0.2);
  EXPECT_EQ(p[2], 0.25);
  EXPECT_EQ(disk_inquire("confine.r"), 1);
  EXPECT_EQ(disk_inquire("confine.g"), 1);
  // rfind() with position 0 can match only at the start, so this tests that the printout begins
  // with the text.
  EXPECT_EQ(input_print_.rfind("\n p=  0.00000000,  1.00000000,  0.25000000\n\n INTERNAL COORDINATES", 0), 0u)
      << input_print_;
  EXPECT_NE(input_print_.find("   h           o           t"), std::string::npos) << input_print_;
  // The table shows input units and atoms counted from 1, unlike the records: the target reads
  // 1.000000 here and about 1.89 in confine.o.
  EXPECT_NE(input_print_.find("    1 stretch    1   2   0   0     0.500000    1.000000    0.500000"), std::string::npos)
      << input_print_;
}

// One stretch of water held at 1 Angstrom with h = 0.5: e = h d^2 / 2.
TEST_F(Restraints, HarmonicStretchClosedForm) {
  use(testmol::water(), " $confine k = 1,1,2,0,0 o = 1.0 h = 0.5 $end\n");
  input();
  const std::vector<double>& x = testmol::water().xyz;
  const double r = coord1(x.data(), x.data() + 3);
  // The number is 1 Angstrom in bohr, written out so that the expected energy does not depend on
  // kBohrPerAngstrom.
  const double d = r - 1.8897259885789233;
  testing::internal::CaptureStdout();
  const Result res = evaluate(x, 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(res.e, 0.5 * d * d / 2, 1e-15);
  char line[96];
  // z is the weighted deviation sqrt(h) |d|, so e is z^2 / 2. With a single value set there is no
  // direction, and t is 0.
  std::snprintf(line, sizeof line, "\nz=%12.8lf t=%12.8lf e=%12.8lf\n", std::sqrt(0.5) * std::fabs(d), 0.0,
                0.5 * d * d / 2);
  EXPECT_EQ(out.rfind(line, 0), 0u) << out;
  EXPECT_NE(out.find("           r           s"), std::string::npos);
  double stored = 0;
  disk_read("confine.r", 0, &stored, sizeof stored);
  EXPECT_EQ(stored, r);
  check_derivatives(x, true);
}

// Four coordinates with m = 3 take twelve values: four targets, four direction components and a
// third set of 9s. Two stretches, an angle and a torsion are mixed so that the derivatives couple
// different kinds of coordinate.
TEST_F(Restraints, ShellAndDirectionDerivatives) {
  use(testmol::peroxide(),
      " $confine k = 1,1,2,0,0, 2,3,1,2,0, 3,3,1,2,4, 1,1,3,0,0\n m = 3\n"
      " o = 1.3, 95, -100, 1.1, 0.4, -0.7, 0.2, 0.1, 9, 9, 9, 9\n h = 0.5, 0.3, 0.2, 0.8\n p = 0.4, 1.5, 0.7 $end\n");
  input();
  check_derivatives(testmol::peroxide().xyz, true);
  // A third value set does not change the energy.
  const Result three = evaluate(testmol::peroxide().xyz, 0);
  // Only the count changes from 3 to 2; the 9s stay in confine.o. The energies must be equal to
  // the last bit, since the third set may not enter the arithmetic at all.
  const int32_t two = 2;
  disk_write("confine.M", 0, &two, sizeof two);
  EXPECT_EQ(evaluate(testmol::peroxide().xyz, 0).e, three.e);
}

// Targets at the current values: the direction term and its derivatives take
// their limit 0; nothing is NaN.
TEST_F(Restraints, DirectionTermAtZeroDeviation) {
  use(testmol::peroxide(),
      " $confine k = 1,1,2,0,0, 2,3,1,2,0 m = 2 o = -1000, -1000, 1, 1 h = 0.5, 0.3\n"
      " p = 0, 1, 0.7 $end\n");
  input();
  const Result r = evaluate(testmol::peroxide().xyz, 2);
  EXPECT_EQ(r.e, 0.0);
  for (double v : r.g) EXPECT_EQ(v, 0.0);
  // The Hessian need not vanish here: h d^2 / 2 has the curvature h even at d = 0. Only its being
  // finite is required.
  for (double v : r.h) EXPECT_TRUE(std::isfinite(v));
}

// The messages are patterns, hence the escaped parentheses and dollar signs. In the case with h =
// 1, -1 the direction is 1, 0, so its weighted norm is 1 and the sign of the second constant is
// what stops the run, not a zero norm.
TEST_F(Restraints, UndefinedShapesStopAtInput) {
  struct Case {
    const char* groups;
    const char* message;
  } cases[] = {
      {" $confine k = 1,1,2,0,0 h = 1 p = 0.5 $end\n", "the shell p\\(1\\) = 0.5 needs targets apart"},
      {" $confine k = 1,1,2,0,0 m = 2 h = 1 $end\n", "direction \\(value set 2\\) has zero weighted norm"},
      {" $confine k = 1,1,2,0,0, 1,1,3,0,0 m = 2 o = 1, 1, 1, 0 h = 1, -1 $end\n",
       "force constant 2 is -1; the shell and the direction need h >= 0"},
      {" $confine k = 6,1,2,0,0 $end\n", " \\$confine k: coordinate 1 has type 6"},
      {" $anchor k = 1, 5 h = 1, 1 $end\n", " \\$anchor k: entry 2 names atom 5 \\(1 to 3 allowed\\)"},
      {" $anchor h = 1 u = angstroms $end\n", " \\$anchor u: unit word 'angstroms' is longer than 7 characters"},
  };
  for (const Case& c : cases) {
    use(testmol::water(), c.groups);
    QV_EXPECT_STOP(inpcon(), c.message);
  }
}

// A torsion at -179 degrees held at +179 contributes its 2-degree deviation.
TEST_F(Restraints, TorsionTakesTheShortArc) {
  const double r = 0.95 * kBohrPerAngstrom, roo = 1.475 * kBohrPerAngstrom, t = 100 * kDeg, phi = 179 * kDeg;
  testmol::Molecule m;
  m.z = {1, 8, 8, 1};
  m.xyz = {r * std::sin(t),
           0,
           -r * std::cos(t),
           0,
           0,
           0,
           0,
           0,
           roo,
           r * std::sin(t) * std::cos(phi),
           r * std::sin(t) * std::sin(phi),
           roo + r * std::cos(t)};
  use(m, " $confine k = 3,1,2,3,4 o = 179 h = 2 $end\n");
  input();
  // The dihedral built with phi = +179 degrees measures as -179 degrees, which puts the target of
  // +179 on the other side of the cut at 180.
  EXPECT_NEAR(coord3(m.xyz.data(), m.xyz.data() + 3, m.xyz.data() + 6, m.xyz.data() + 9), -179 * kDeg, 1e-12);
  // With h = 2 the energy is the squared deviation: 0.0349^2, about 0.0012. The long way round,
  // 358 degrees, would give about 39.
  EXPECT_NEAR(evaluate(m.xyz, 0).e, 2 * std::pow(2 * kDeg, 2) / 2, 1e-13);
  check_derivatives(m.xyz, false);
}

TEST_F(Restraints, LevelsTouchOnlyTheirRecords) {
  for (int level : {-1, 0, 1}) {
    use(testmol::water(), " $confine k = 1,1,2,0,0 o = 1.0 h = 0.5 $end\n $anchor h = 1, 1, 1 u = bohr $end\n");
    input();
    double e = 0, g[9] = {};
    disk_write("Energy", 0, &e, sizeof e);
    // Each level gets only the records it may use, so the calls below also show that levels -1 and
    // 0 manage without a gradient and level 1 without a Hessian.
    if (level >= 1) disk_write("Gradient", 0, g, sizeof g);
    // Absent records would stop the run if they were read.
    Econfine("Molecule", "Energy", "Gradient", "Hessian", "confine.k", "confine.o", "confine.h", "confine.r",
             "confine.g", "confine.p", "confine.L", "confine.M", level, 0);
    Eanchor("Molecule", "Energy", "Gradient", "Hessian", "anchor.k", "anchor.o", "anchor.h", "anchor.N", level, 0);
    EXPECT_EQ(disk_inquire("Hessian"), 0);
    EXPECT_EQ(disk_inquire("Gradient"), level >= 1 ? 1 : 0);
  }
  // The anchor never changes the Hessian.
  use(testmol::water(), " $anchor h = 1, 1, 1 u = bohr o = 0,0,0, 1,0,0, 0,1,0 $end\n");
  input();
  const Result r = evaluate(testmol::water().xyz, 2);
  // The reference is a right angle with unit legs in bohr, unlike water, so the anchor does act
  // and the zero Hessian is not the result of a zero energy.
  EXPECT_GT(r.e, 0.0);
  for (double v : r.h) EXPECT_EQ(v, 0.0);
}

// Returns a copy of the atoms in x, rotated by angle in radians and then moved by the three
// numbers of shift. All distances are kept.
std::vector<double> turned(const std::vector<double>& x, double angle, const double* shift) {
  std::vector<double> y(x.size());
  const double c = std::cos(angle), s = std::sin(angle);
  for (size_t a = 0; a < x.size() / 3; ++a) {
    // About the axis (1, 1, 1)/sqrt(3), by Rodrigues' formula, then shifted.
    const double k[3] = {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
    const double* v = x.data() + 3 * a;
    const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const double kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    // The three terms are the turned part across the axis and the kept part along it. A point on
    // the axis such as (1, 1, 1) has kxv = 0 and k * kv = (1, 1, 1), so it stays in place before
    // the shift.
    for (int i = 0; i < 3; ++i) y[3 * a + i] = v[i] * c + kxv[i] * s + k[i] * kv * (1 - c) + shift[i];
  }
  return y;
}

TEST_F(Restraints, AnchorIgnoresRigidMotion) {
  use(testmol::peroxide(), " $anchor k = 1, 2, 4 h = 1.5, 0.5, 2\n o = 0,0.7,0, 0,-0.8,0.1, -0.9,-0.8,0.5\n $end\n");
  input();
  EXPECT_EQ(count("anchor.N"), 3);
  EXPECT_NE(input_print_.find("\n anchor: n=3\n"), std::string::npos);
  const double shift[3] = {0.3, -1.2, 2.0};
  const Result a = evaluate(testmol::peroxide().xyz, 1);
  const Result b = evaluate(turned(testmol::peroxide().xyz, 0.8, shift), 1);
  EXPECT_GT(a.e, 0.0);
  EXPECT_NEAR(a.e, b.e, 1e-12);
  for (int p = 0; p < 3; ++p) {
    double s = 0;
    // An energy that ignores translation has a gradient that sums to zero over the atoms,
    // separately in x, y and z.
    for (int at = 0; at < 4; ++at) s += a.g[3 * at + p];
    EXPECT_NEAR(s, 0.0, 1e-12);
  }
  for (int p = 0; p < 3; ++p) EXPECT_EQ(a.g[6 + p], 0.0);  // atom 3 is not anchored
  // No Hessian comparison, because the anchor adds nothing to that record.
  check_derivatives(testmol::peroxide().xyz, false);
  testing::internal::CaptureStdout();
  evaluate(testmol::peroxide().xyz, 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("\n anchor: e=", 0), 0u) << out;
  EXPECT_NE(out.find(" g:\n"), std::string::npos);
}

TEST_F(Restraints, AnchorSelections) {
  // One anchored atom: nothing to restrain.
  use(testmol::peroxide(), " $anchor h = 1 o = 5, 5, 5 $end\n");
  input();
  // A single atom can be shifted onto any reference point, so neither the distant target 5, 5, 5
  // nor h matters.
  EXPECT_EQ(count("anchor.N"), 1);
  Result r = evaluate(testmol::peroxide().xyz, 1);
  EXPECT_NEAR(r.e, 0.0, 1e-15);
  for (double v : r.g) EXPECT_NEAR(v, 0.0, 1e-15);
  // Force constants 1 1 0 1 anchor the first two atoms: only their distance counts.
  use(testmol::peroxide(), " $anchor h = 1, 1, 0, 1 o = 0,0,0, 0,0,1.0 $end\n");
  input();
  // The count is 2 although the fourth constant is 1: the atom behind the zero is not picked up.
  // The reference accordingly lists two points.
  EXPECT_EQ(count("anchor.N"), 2);
  const std::vector<double>& x = testmol::peroxide().xyz;
  const double d = coord1(x.data(), x.data() + 3) - kBohrPerAngstrom;
  r = evaluate(x, 0);
  EXPECT_NEAR(r.e, d * d / 4, 1e-12);  // two springs h/2 each, each end moving d/2
  // The unit word: Angstrom by default, bohr otherwise.
  use(testmol::peroxide(), " $anchor h = 1, 1 o = 0,0,0, 0,0,1.0 u = bohr $end\n");
  input();
  // The same 1.0 in the deck now means 1 bohr, so the deviation differs from the one above while
  // the formula stays d^2 / 4.
  const double db = coord1(x.data(), x.data() + 3) - 1.0;
  EXPECT_NEAR(evaluate(x, 0).e, db * db / 4, 1e-12);
}

TEST_F(Restraints, OtherProcessesDoNothing) {
  use(testmol::water(), " $confine k = 1,1,2,0,0 o = 1.0 h = 0.5 $end\n");
  input();
  // master is global. It is cleared only after input() has written the restraint records, and it
  // is set back before the energy is read so that later tests run as the master again.
  master = 0;
  double e = 0;
  disk_write("Energy", 0, &e, sizeof e);
  // Level 2 is asked for, yet no gradient or Hessian record exists: the calls must return before
  // they reach for them.
  Econfine("Molecule", "Energy", "Gradient", "Hessian", "confine.k", "confine.o", "confine.h", "confine.r", "confine.g",
           "confine.p", "confine.L", "confine.M", 2, 1);
  Eanchor("Molecule", "Energy", "Gradient", "Hessian", "anchor.k", "anchor.o", "anchor.h", "anchor.N", 2, 1);
  master = 1;
  disk_read("Energy", 0, &e, sizeof e);
  EXPECT_EQ(e, 0.0);
}

}  // namespace
}  // namespace qv::restraints_test
