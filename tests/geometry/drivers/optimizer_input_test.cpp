// The group "optimize" into the "Opt." records: defaults, the rules that
// complete trust radii and tolerances, the task-dependent defaults, the
// fixed coordinates with and without values, the Cartesian modes refusing
// them, the 0-based follow, and the one-line refusals of bad input; the
// Cartesian step refusing a periodic record whose cells do not match its
// ranges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/deck_file.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Runs the optimizer input on a small molecule and lets the tests look at the records it leaves.
// The store that read() opens stays open when it returns, so that i32() and f64() can fetch from
// it. A test that calls read() again for another set of records closes the store first; TearDown
// closes whatever the last call left.
class OptInput : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 16u << 20, 0); }
  void TearDown() override { disk_close(); }
  // Water in bohr (O-H 1.8, 1.7 bohr, 100 degrees) and the group text.
  std::string read(const std::string& group, const char* task = "OPTIMIZE", bool capture = true,
                   const char* molecule = " $molecule units=b\n z-matrix\n 8\n 1 1 1.8\n 1 1 1.7 2 100.0\n $end\n") {
    char path[] = "";
    disk_open(path, -16);
    // The group follows the molecule in one deck. An empty group leaves the deck without any
    // $optimize, which is how the defaults are tested.
    const std::string deck = molecule + group + "\n";
    EXPECT_TRUE(deck_.use(deck));
    MoleculeBlock* m = mol_input(deck_.path().c_str(), "molecule", 1, 0);
    wrmol("Molecule", m);
    arena_free(m);
    // The word is zeroed and at most 63 characters are copied, so the stored 64 bytes end in a
    // zero whatever the length of the task.
    char word[64] = {};
    std::strncpy(word, task, sizeof word - 1);
    disk_write("task", 0, word, sizeof word);
    // Inputs expected to stop are run without capture: a stop inside inpopt() would never reach
    // the call that ends the capture.
    if (!capture) {
      inpopt();
      return "";
    }
    testing::internal::CaptureStdout();
    inpopt();
    return testing::internal::GetCapturedStdout();
  }
  // The offset counts in units of the value read: word 1 starts at byte 4 here and at byte 8 in
  // f64().
  static int32_t i32(const char* r, int word = 0) {
    int32_t v = 0;
    disk_read(r, 4 * word, &v, 4);
    return v;
  }
  static double f64(const char* r, int word = 0) {
    double v = 0;
    disk_read(r, 8 * word, &v, 8);
    return v;
  }
  test::DeckFile deck_{"qv_optinput"};
};

TEST_F(OptInput, Defaults) {
  const std::string out = read("");
  EXPECT_NE(out.find(" Coordinates: internal"), std::string::npos);
  EXPECT_EQ(i32(opt::kCartesian), 0);
  EXPECT_EQ(f64(opt::kTolerance, 0), 1e-4);
  // The second tolerance is derived as 100 times the first, 100 * 1e-4 = 0.01, hence a comparison
  // within rounding instead of an exact one.
  EXPECT_NEAR(f64(opt::kTolerance, 1), 0.01, 1e-17);
  EXPECT_EQ(f64(opt::kTrust, 0), 0.125);
  EXPECT_EQ(f64(opt::kTrust, 1), 0.015625);
  EXPECT_EQ(f64(opt::kTrust, 2), 0.03125);
  EXPECT_EQ(i32(opt::kMaxSteps), 128);
  // With no coordinates given the count is 0 and no list record exists, so the count has to be
  // looked at before the list.
  EXPECT_EQ(i32(opt::kNK), 0);
  EXPECT_EQ(disk_inquire(opt::kK), 0);
  EXPECT_EQ(i32(opt::kStep), -1);
  EXPECT_EQ(i32(opt::kPoints), 7);
  EXPECT_EQ(i32(opt::kSaddle), 0);
}

// A missing smallest radius becomes an eighth of the largest: 0.4 / 8 = 0.05. The radius r is a
// quarter of the largest, 0.4 / 4 = 0.1, except in the second case, where the given smallest
// radius 0.2 lies above that quarter and r is 0.2. A second tolerance given as 0 stays 0; only a
// missing one is filled in with 100 times the first.
TEST_F(OptInput, CompletionRules) {
  struct Case {
    const char* group;
    double tol1, rmax, rmin, r;
  } cases[] = {
      {"$optimize trust=0.4 $end", 0.01, 0.4, 0.05, 0.1},
      {"$optimize trust=0.4 0.2 $end", 0.01, 0.4, 0.2, 0.2},
      {"$optimize tolerance=3e-4 $end", 0.03, 0.125, 0.015625, 0.03125},
      {"$optimize tolerance=3e-4 0 $end", 0.0, 0.125, 0.015625, 0.03125},
  };
  for (const Case& c : cases) {
    read(c.group);
    EXPECT_NEAR(f64(opt::kTolerance, 1), c.tol1, 1e-15) << c.group;
    EXPECT_EQ(f64(opt::kTrust, 0), c.rmax) << c.group;
    EXPECT_EQ(f64(opt::kTrust, 1), c.rmin) << c.group;
    EXPECT_EQ(f64(opt::kTrust, 2), c.r) << c.group;
    disk_close();
  }
}

TEST_F(OptInput, TaskDefaultsAndFollow) {
  read("", "IRC");
  EXPECT_EQ(i32(opt::kCartesian), 1);
  EXPECT_EQ(i32(opt::kSaddle), 1);
  EXPECT_EQ(i32(opt::kPoints), 1000);
  disk_close();
  const std::string out = read("$optimize saddle=1 follow=2 $end");
  EXPECT_NE(out.find(" Saddle point search: follow = 2"), std::string::npos);
  // The input and the printed line count modes from 1, the record from 0: follow=2 is stored as 1.
  EXPECT_EQ(i32(opt::kFollow), 1);
}

TEST_F(OptInput, FixedCoordinates) {
  // Five integers describe a coordinate: its type, then up to four atoms counted from 1, with 0
  // for an unused place. The value -1000 asks for the length the structure already has, here 1.8
  // bohr, while 120.0 replaces the 100 degrees of the molecule.
  const std::string out = read("$optimize fix = 1,1,2,0,0  2,2,1,3,0  value = -1000 120.0 $end");
  EXPECT_EQ(i32(opt::kNfix), 2);
  const double deg = std::numbers::pi / 180;
  // The record holds two sets of kNfix values, one after the other: words 0 and 2 belong to the
  // bond, words 1 and 3 to the angle. Angles are stored in radians, though they are read and
  // printed in degrees.
  EXPECT_NEAR(f64(opt::kRfix, 0), 1.8, 1e-12);
  EXPECT_NEAR(f64(opt::kRfix, 2), 1.8, 1e-12);
  EXPECT_NEAR(f64(opt::kRfix, 1), 120.0 * deg, 1e-15);
  EXPECT_NEAR(f64(opt::kRfix, 3), 120.0 * deg, 1e-15);
  std::vector<int32_t> k(10);
  disk_read(opt::kKfix, 0, k.data(), 40);
  // The type is kept and each atom is lowered by one, so an unused 0 becomes -1: 2,2,1,3,0 is
  // stored as 2,1,0,2,-1.
  EXPECT_EQ(k, (std::vector<int32_t>{1, 0, 1, -1, -1, 2, 1, 0, 2, -1}));
  EXPECT_NE(out.find(" constrained variable: type=2 i=  2 j=  1 k=  3 l=  0, value=  120.000000,   120.000000"),
            std::string::npos);
  disk_close();
}

// Cartesian steps hold no fixed coordinates: given both, the input is refused
// in one line, whichever mode imposed the Cartesian steps.
TEST_F(OptInput, CartesianStepsRefuseFixedCoordinates) {
  QV_EXPECT_STOP(read("$optimize cartesian=1 fix = 1,1,2,0,0 $end", "OPTIMIZE", false),
                 "\\$optimize cartesian=1 with fix: Cartesian steps hold no fixed coordinates");
  QV_EXPECT_STOP(read("$optimize symmetry=1 fix = 1,1,2,0,0 $end", "OPTIMIZE", false),
                 "\\$optimize cartesian=1 \\(symmetry=1\\) with fix: Cartesian steps hold no fixed coordinates");
  // The group does not ask for Cartesian steps here; the task alone turns them on, and the message
  // names it in parentheses.
  QV_EXPECT_STOP(read("$optimize fix = 1,1,2,0,0 $end", "IRC", false),
                 "\\$optimize cartesian=1 \\(task IRC\\) with fix: Cartesian steps hold no fixed coordinates");
}

TEST_F(OptInput, BadInputStops) {
  // The upper limit comes from the molecule, which has three atoms.
  QV_EXPECT_STOP(read("$optimize fix = 1,1,4,0,0 $end", "OPTIMIZE", false),
                 "optimize fix: coordinate 1 names atom 4 \\(1 to 3 allowed\\)");
  QV_EXPECT_STOP(read("$optimize coordinates = 7,1,2,0,0 $end", "OPTIMIZE", false),
                 "coordinate 1 has type 7 \\(1 to 5 allowed\\)");
  QV_EXPECT_STOP(read("$optimize stride=1 $end", "OPTIMIZE", false), "unknown name stride");
  QV_EXPECT_STOP(read("$optimize follow=0 $end", "OPTIMIZE", false), "follow: 0");
  // This task accepts 0, so the refusal needs -1; under OPTIMIZE 0 is already refused.
  QV_EXPECT_STOP(read("$optimize follow=-1 $end", "EXTREMAL2", false), "follow: -1 \\(0 or more allowed");
  QV_EXPECT_STOP(read("$optimize trust=0.2 -0.01 $end", "OPTIMIZE", false), "trust: 0.2 -0.01");
  QV_EXPECT_STOP(read("$optimize tolerance=0 $end", "OPTIMIZE", false), "tolerance: 0 \\(above 0 allowed");
  // The message prints the number as parsed, not as typed: -1e-4 appears as -0.0001.
  QV_EXPECT_STOP(read("$optimize tolerance=-1e-4 $end", "OPTIMIZE", false), "tolerance: -0.0001 \\(above 0");
  QV_EXPECT_STOP(read("$optimize coordinates = 3,1,2,3,1 $end", "OPTIMIZE", false),
                 "coordinates: coordinate 1 names atom 1 twice");
  QV_EXPECT_STOP(read("$optimize fix = 1,2,2,0,0 $end", "OPTIMIZE", false), "fix: coordinate 1 names atom 2 twice");
}

// The switches take 0 or 1: their drivers test non-zero, so that 5 would
// run as 1 unsaid. 0 and 1 are read; any other value is refused by name.
TEST_F(OptInput, SwitchesTakeZeroOrOne) {
  for (const char* key : {"cartesian", "symmetry", "exact", "gradient", "back", "massweight", "maximize", "noise"}) {
    // The values -1 and 2 lie just outside the range on either side.
    for (const char* value : {"5", "-1", "2"})
      QV_EXPECT_STOP(read(std::string("$optimize ") + key + "=" + value + " $end", "OPTIMIZE", false),
                     std::string("'\\$optimize' : ") + key + " = " + value + "; allowed 0 <= " + key + " <= 1\n");
  }
  read("$optimize cartesian=1 exact=0 gradient=0 back=1 massweight=0 noise=0 $end", "OPTIMIZE", false);
  EXPECT_EQ(i32(opt::kCartesian), 1);
  EXPECT_EQ(i32(opt::kBack), 1);
  EXPECT_EQ(i32(opt::kMassWeight), 0);
}

// The gradient-extremal path alone takes "follow" 0: it starts with no mode
// (stored -1); a linear-bend component may name its first atom twice.
TEST_F(OptInput, NoStartingModeAndLinearBendAxis) {
  read("$optimize follow=0 $end", "EXTREMAL2");
  EXPECT_EQ(i32(opt::kFollow), -1);
  disk_close();
  // Type 4 may repeat atom 1, whereas the type 3 coordinate in BadInputStops is refused for doing
  // so.
  read("$optimize coordinates = 4,1,1,2,3 $end");
  EXPECT_EQ(i32(opt::kNK), 1);
}

TEST_F(OptInput, PeriodicCellsMustMatchTheirRanges) {
  read("$optimize cartesian=1 $end", "OPTIMIZE", true,
       " $molecule units=b periodic 4.0 30.0 30.0 90.0 90.0 90.0 3 0 0\n cartesian\n 18 0 0 0\n $end\n");
  MoleculeBlock* m = rdmol(0, "Molecule");
  // The deck yields a record whose ranges and cells agree, so the mismatch is made by editing the
  // record afterwards. The change counts only once wrmol() has stored it. A range of 0 still
  // contributes one cell, so 5 0 0 gives 5 * 1 * 1 = 5 cells against the three held.
  m->ncellrep[0] = 5;  // five cells in the ranges, three in the record
  wrmol("Molecule", m);
  arena_free(m);
  const int32_t zero[3] = {0, 0, 0};
  disk_write("haveE", 0, zero, sizeof zero);
  disk_write("grid", 0, zero, 4);
  QV_EXPECT_STOP(OptimX(), "periodic structure: the ranges 5 0 0 give 5 cells, the molecule holds 3 cells of 1 atoms");
}

}  // namespace
}  // namespace qv
