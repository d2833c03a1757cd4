// The group "grid": radial shells by element and type, thresholds, the
// Lebedev levels and the records handed to the grid code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "control/drivers.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/deck_file.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// H, C and Cl: 24 electrons.
constexpr const char* kHCCl = "$molecule cartesian\n 1 0 0 0\n 6 0 0 1.1\n 17 0 0 2.9\n$end\n";
// H, C and Na: 18 electrons.
constexpr const char* kHCNa = "$molecule cartesian\n 1 0 0 0\n 6 0 0 1.1\n 11 0 0 3.2\n$end\n";

// Byte offsets of the "Grid" record.
constexpr int kNatom = 0;
// Sum of the radial shells over all atoms; it follows kNatom directly, so the two can be read as
// one pair.
constexpr int kNshell = 4;
// Two doubles, the fine value and then the coarse one; the cut-offs after them have the same
// order.
constexpr int kAccuracy = 8;
constexpr int kCutoff = 24;
constexpr int kType = 40;
constexpr int kUse43 = 44;
// Two 32-bit point totals, again fine and coarse.
constexpr int kNgrid = 48;
constexpr int kMaxdeg = 56;
constexpr int kNlevel = 64;
// One integer per Lebedev level. The factor 22 in the next two offsets is the number of levels, so
// a change in that number moves everything behind this array.
constexpr int kDegree = 68;
constexpr int kNpoint = 68 + 4 * 22;
// First offset whose array length depends on the molecule: one integer per atom. 68 + 8 * 22 =
// 244.
constexpr int kNr = 68 + 8 * 22;

// Runs the molecule reader and then the grid reader on a deck and looks at the "Grid" record by
// byte offset. Offsets up to the radial counts are constants; those behind them are computed from
// the number of atoms.
class GridInput : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 16u << 20, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  // Closes the store before opening a new one, so that each case in a loop starts without the
  // records of the previous case.
  void fresh() {
    TearDown();
    SetUp();
  }

  // The molecule has to be read first, since the grid reader picks its radial counts by atomic
  // number. ASSERT macros return from the function they stand in and need it to return void, so
  // run(), which returns a string, could not hold them itself.
  void prepare(const std::string& deck) {
    ASSERT_TRUE(deck_.use(deck));
    ASSERT_EQ(inpmol("Molecule", "", "molecule", 1, 0), 0);
  }
  // The capture starts after prepare(), which keeps anything the molecule reader prints out of the
  // report that is compared.
  std::string run(const std::string& deck, const char* theory = "DFT") {
    prepare(deck);
    testing::internal::CaptureStdout();
    inpgrid(theory);
    return testing::internal::GetCapturedStdout();
  }
  // Used for decks that must stop: it captures nothing, so no capture is left open when the reader
  // does not return.
  void read(const std::string& deck) {
    prepare(deck);
    inpgrid("DFT");
  }

  template <class T>
  static std::vector<T> grid(int offset, int n) {
    std::vector<T> v(n);
    disk_read("Grid", offset, v.data(), n * static_cast<int64_t>(sizeof(T)));
    return v;
  }
  // Per-atom arrays follow the radial counts: 9 doubles, a double, two ints.
  static int64_t axes(int natom) { return kNr + 4 * natom; }
  // For three atoms the axes start at 244 + 12 = 256, the scales at 256 + 216 = 472, the point
  // counts at 496 and the shell pairs at 520.
  static int64_t rscale(int natom) { return axes(natom) + 72 * natom; }
  static int64_t natpt(int natom) { return rscale(natom) + 8 * natom; }
  // Two integers per radial shell, counted over the whole molecule and not per atom.
  static int64_t pairs(int natom) { return natpt(natom) + 8 * natom; }

  test::DeckFile deck_{"qv_grid"};
};

// Covers the whole record layout for one molecule, so a field that moves or changes size shows up
// here first.
TEST_F(GridInput, DefaultsAreTheNewTable) {
  const std::string out = run(kHCCl);
  EXPECT_EQ(grid<int32_t>(kNatom, 2), (std::vector<int32_t>{3, 56 + 64 + 72}));
  EXPECT_EQ(grid<double>(kAccuracy, 2), (std::vector<double>{1e-8, 1e-5}));
  // Each default cut-off is its accuracy divided by 100. The values are computed, hence the
  // comparison that allows for rounding.
  const auto cut = grid<double>(kCutoff, 2);
  EXPECT_DOUBLE_EQ(cut[0], 1e-10);
  EXPECT_DOUBLE_EQ(cut[1], 1e-7);
  EXPECT_EQ(grid<int32_t>(kType, 1)[0], -1);
  EXPECT_EQ(grid<int32_t>(kUse43, 1)[0], 1);
  // Storage is counted with the largest Lebedev sphere on every shell, 5810 * 192 = 1115520
  // points, although the shells start with smaller spheres.
  EXPECT_EQ(grid<int32_t>(kNgrid, 2), (std::vector<int32_t>{5810 * 192, 5810 * 192}));
  EXPECT_EQ(grid<int32_t>(kMaxdeg, 2), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(grid<int32_t>(kNlevel, 1)[0], 22);
  // Lebedev orders 7, 11, 17, ..., 131 (step 6 after the first) and their sizes.
  const auto degree = grid<int32_t>(kDegree, 22);
  // Checked apart because the formula in the loop would give 5 for the first level.
  EXPECT_EQ(degree[0], 7);
  for (int l = 1; l < 22; ++l) EXPECT_EQ(degree[l], 5 + 6 * l) << l;
  const auto npoint = grid<int32_t>(kNpoint, 22);
  EXPECT_EQ(npoint[0], 26);
  EXPECT_EQ(npoint[9], 1202);
  EXPECT_EQ(npoint[21], 5810);
  EXPECT_EQ(grid<int32_t>(kNr, 3), (std::vector<int32_t>{56, 64, 72}));
  for (double a : grid<double>(axes(3), 27)) EXPECT_EQ(a, 0.0);
  EXPECT_EQ(grid<double>(rscale(3), 3), (std::vector<double>{5, 5, 5}));
  EXPECT_EQ(grid<int32_t>(natpt(3), 6),
            (std::vector<int32_t>{5810 * 56, 5810 * 56, 5810 * 64, 5810 * 64, 5810 * 72, 5810 * 72}));
  // The pairs give the starting sphere sizes of each shell, fine and coarse; both differ from the
  // 5810 points used for the totals.
  const auto shells = grid<int32_t>(pairs(3), 2 * 192);
  for (int k = 0; k < 192; ++k) {
    EXPECT_EQ(shells[2 * k], 1202) << k;
    EXPECT_EQ(shells[2 * k + 1], 302) << k;
  }

  int32_t ngrid[2] = {};
  disk_read("Ngrid", 0, ngrid, sizeof ngrid);
  EXPECT_EQ(ngrid[0], 5810 * 192);
  EXPECT_EQ(ngrid[1], 5810 * 192);
  int32_t fine = 0;
  disk_read("grid_fine", 0, &fine, 4);
  EXPECT_EQ(fine, 1);
  // The values do not matter: reading the last double shows that both weight records have room for
  // all 5810 * 192 points.
  double last = 0.0;
  disk_read("grid_W", 8 * (5810 * 192 - 1), &last, 8);
  disk_read("grid_W1", 8 * (5810 * 192 - 1), &last, 8);

  EXPECT_EQ(out,
            "\n grid: accuracy=1.0e-08,1.0e-05, cut=1.0e-10,1.0e-07, t=-1\n"
            " atom    nr\n    1    56\n    6    64\n   17    72\n  mol   192\n");
}

// Counts and scales are listed in atom order, here H, C and Na.
struct TypeCase {
  const char* group;
  int32_t type;
  std::vector<int32_t> nr;
  std::vector<double> scale;
};

TEST_F(GridInput, TypesTablesAndGivenCounts) {
  // nadd shifts every table count: the old table has 30, 40 and 60, so nadd=10 gives 40, 50 and
  // 70. nradial(Z) replaces the count of one element, -1 keeps the table, and an entry for an
  // element that is not in the molecule, such as 105, changes nothing.
  const TypeCase cases[] = {
      {"", -1, {56, 64, 72}, {5, 5, 5}},
      {"$grid type=new $end", -1, {56, 64, 72}, {5, 5, 5}},
      {"$grid type=old nadd=10 $end", 0, {40, 50, 70}, {5, 5, 7}},
      {"$grid type=B4 $end", 4, {30, 40, 60}, {5, 5, 5}},
      {"$grid nadd=-6 $end", -1, {50, 58, 66}, {5, 5, 5}},
      {"$grid nradial(6)=90 $end", -1, {56, 90, 72}, {5, 5, 5}},
      {"$grid nradial(6)=-1 $end", -1, {56, 64, 72}, {5, 5, 5}},
      {"$grid type=old nradial(6)=90 $end", 0, {30, 90, 60}, {5, 5, 7}},
      {"$grid nradial=20 nradial(11)=33 nradial(105)=7 $end", -1, {20, 64, 33}, {5, 5, 5}},
  };
  for (const TypeCase& c : cases) {
    fresh();
    run(std::string(c.group) + "\n" + kHCNa);
    EXPECT_EQ(grid<int32_t>(kType, 1)[0], c.type) << c.group;
    EXPECT_EQ(grid<int32_t>(kNr, 3), c.nr) << c.group;
    EXPECT_EQ(grid<double>(rscale(3), 3), c.scale) << c.group;
    const int32_t total = c.nr[0] + c.nr[1] + c.nr[2];
    EXPECT_EQ(grid<int32_t>(kNshell, 1)[0], total) << c.group;
    EXPECT_EQ(grid<int32_t>(kNgrid, 2), (std::vector<int32_t>{5810 * total, 5810 * total})) << c.group;
  }
}

struct ThresholdCase {
  const char* group;
  const char* theory;
  double a0, a1, c0, c1;
};

TEST_F(GridInput, AccuraciesAndCutoffs) {
  // Accuracies below 1e-12 are raised to it and cut-offs below 1e-15 to that. With DFT_N4 the
  // coarse accuracy is 256 times the fine one, but 1e-6 gives 1e-4 and not 2.56e-4, and both
  // cut-offs come from the fine accuracy. With DFT the coarse cut-off follows the coarse accuracy:
  // 2e-6 gives 2e-8, and a given 1e-9 is raised to 1e-7.
  const ThresholdCase cases[] = {
      {"", "DFT_N4", 1e-8, 2.56e-6, 1e-10, 1e-10},
      {"$grid accuracy=1e-6 $end", "DFT_N4", 1e-6, 1e-4, 1e-8, 1e-8},
      {"$grid accuracy=1e-14 cutoff=1e-20 1e-20 $end", "DFT_N4", 1e-12, 2.56e-10, 1e-15, 1e-15},
      {"$grid accuracy=1e-14 cutoff=1e-20 1e-9 $end", "DFT", 1e-12, 1e-5, 1e-15, 1e-7},
      {"$grid accuracy=1e-4 $end", "DFT", 1e-4, 1e-3, 1e-6, 1e-5},
      {"$grid accuracy=1e-8 2e-6 cutoff=1e-9 $end", "DFT", 1e-8, 2e-6, 1e-9, 2e-8},
      {"$grid cutoff=-1 1e-3 $end", "RIDFT", 1e-8, 1e-5, 1e-10, 1e-3},
  };
  for (const ThresholdCase& c : cases) {
    fresh();
    run(std::string(c.group) + "\n" + kHCCl, c.theory);
    const auto a = grid<double>(kAccuracy, 2);
    const auto cut = grid<double>(kCutoff, 2);
    EXPECT_DOUBLE_EQ(a[0], c.a0) << c.group << c.theory;
    EXPECT_DOUBLE_EQ(a[1], c.a1) << c.group << c.theory;
    EXPECT_DOUBLE_EQ(cut[0], c.c0) << c.group << c.theory;
    EXPECT_DOUBLE_EQ(cut[1], c.c1) << c.group << c.theory;
  }
}

// A type given in the deck shows up in the report as its code, t=0 for old.
TEST_F(GridInput, UseFlagAndReport) {
  const std::string out = run(std::string("$grid use43=0 type=old $end\n") + kHCNa);
  EXPECT_EQ(grid<int32_t>(kUse43, 1)[0], 0);
  EXPECT_EQ(out,
            "\n grid: accuracy=1.0e-08,1.0e-05, cut=1.0e-10,1.0e-07, t=0\n"
            " atom    nr\n    1    30\n    6    40\n   11    60\n  mol   130\n");
}

TEST_F(GridInput, FatalInputStops) {
  QV_EXPECT_STOP(read(std::string("$grid type=xyz $end\n") + kHCCl), "typ=XYZ\n");
  // The word must match in full; a longer one that merely starts with NEW is refused.
  QV_EXPECT_STOP(read(std::string("$grid type=newer $end\n") + kHCCl), "typ=NEWER\n");
  // A count below 1 is refused, not replaced by the table's; -1 asks for the
  // table. Accuracies and cut-offs are fractions (the coarse defaults -1).
  const char* const refused[][2] = {
      {"$grid nradial(6)=-3 $end\n", "nradial\\(6\\) = -3; allowed 1 <= nradial <= 10000, or -1 \\(the table\\)\n"},
      {"$grid nradial(6)=0 $end\n", "nradial\\(6\\) = 0; allowed 1 <= nradial <= 10000"},
      {"$grid nradial(1)=10001 $end\n", "nradial\\(1\\) = 10001; allowed"},
      {"$grid cutoff=1e10 $end\n", "cutoff\\(1\\) = 1e10; allowed 0 <= cutoff < 1, or -1 \\(from the accuracy\\)\n"},
      {"$grid cutoff=1e-10 1 $end\n", "cutoff\\(2\\) = 1; allowed"},
      {"$grid accuracy=-1 $end\n", "accuracy\\(1\\) = -1; allowed 0 < accuracy\\(1\\) < 1"},
      {"$grid accuracy=0 $end\n", "accuracy\\(1\\) = 0; allowed 0 < accuracy < 1"},
      {"$grid accuracy=1e-8 -2 $end\n", "accuracy\\(2\\) = -2; allowed"},
      {"$grid nadd=-56 $end\n", "nadd = -56 leaves 0 radial shells for atomic number 1\n"},
  };
  for (const auto& c : refused)
    QV_EXPECT_STOP(read(c[0] + std::string(kHCCl)), std::string("\\*\\*\\* error in '\\$grid' : ") + c[1]);
  // nadd added to the table's counts: beyond 32 bits, or below 0 for an atom.
  QV_EXPECT_STOP(read(std::string("$grid nadd=2147483600 $end\n") + kHCCl),
                 "\\*\\*\\* error in '\\$grid' : nadd = 2147483600 gives 2147483656 radial shells for atomic number 1\n");
  // 56 - 60 = -4 for hydrogen, which has the smallest count in the table used here and is the
  // first atom.
  QV_EXPECT_STOP(read(std::string("$grid nadd=-60 $end\n") + kHCCl),
                 "\\*\\*\\* error in '\\$grid' : nadd = -60 leaves -4 radial shells for atomic number 1\n");
  // The table ends at atomic number 105.
  QV_EXPECT_STOP(read(std::string("$grid nradial(106)=50 $end\n") + kHCCl),
                 "\\*\\*\\* error in '\\$grid' : no '\\$end' found");
  // The first value fills the last entry of the table, so 51 has no place left and is taken for
  // the next key.
  QV_EXPECT_STOP(read(std::string("$grid nradial(105)=50 51 $end\n") + kHCCl), "unknown name 51");
  // The type holds 14 characters.
  QV_EXPECT_STOP(read(std::string("$grid type=abcdefghijklmno $end\n") + kHCCl),
                 "\\*\\*\\* error in '\\$grid' reading variable 'type'");
}

}  // namespace
}  // namespace qv
