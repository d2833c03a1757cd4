// The two checks that no task word reaches. test_reordm: its two maps against
// the neighbour graph of the 5 x 5 x 5 grid built here from the grid
// coordinates (first map exactly; second map a symmetric reordering: same
// totals, full diagonal, same degree multiset). TestSbbb: the report of
// every atom and atom pair in order, on a small library and on water with
// def2-SVP and def2-universal-jkfit (finite residual charges throughout); a
// missing molecule record stops it at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "control/drivers.hpp"
#include "runtime/record_store.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

#ifndef QV_DATA_DIR
#error "QV_DATA_DIR names the folder of basis.lib"
#endif

namespace qv {
namespace {

constexpr int kN = 125;

bool neighbours(int p, int q) {
  const int dx = p % 5 - q % 5, dy = p / 5 % 5 - q / 5 % 5, dz = p / 25 - q / 25;
  return dx * dx + dy * dy + dz * dz <= 1;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CheckTasks : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

TEST_F(CheckTasks, TestReordmPrintsGridMapThenReorderedMap) {
  testing::internal::CaptureStdout();
  test_reordm();
  std::fflush(stdout);
  const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 4u * kN);
  // First map: row p of the packed triangle, then the running counts.
  int above = 0, below = 0;
  for (int p = 0; p < kN; ++p) {
    std::string row = "|";
    for (int q = 0; q <= p; ++q) {
      row += neighbours(p, q) ? '*' : ' ';
      (neighbours(p, q) ? above : below)++;
    }
    EXPECT_EQ(lines[2 * p], row + "|") << p;
    EXPECT_EQ(lines[2 * p + 1], " n=" + std::to_string(above) + "," + std::to_string(below)) << p;
  }
  // 125 diagonal elements and 3 x 5 x 5 x 4 = 300 grid edges.
  EXPECT_EQ(above, 425);
  EXPECT_EQ(below, 7875 - 425);
  // Second map: a symmetric reordering keeps the totals, the unit diagonal
  // and the number of neighbours of every point.
  EXPECT_EQ(lines.back(), " n=425,7450");
  std::vector<int> degree(kN, 0), expected(kN, 0);
  for (int p = 0; p < kN; ++p) {
    const std::string& row = lines[2 * kN + 2 * p];
    ASSERT_EQ(row.size(), static_cast<size_t>(p + 3)) << p;
    EXPECT_EQ(row[p + 1], '*') << p;
    for (int q = 0; q < p; ++q)
      if (row[q + 1] == '*') ++degree[p], ++degree[q];
    for (int q = 0; q < kN; ++q) expected[p] += q != p && neighbours(p, q);
  }
  std::sort(degree.begin(), degree.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(degree, expected);
}

TEST_F(CheckTasks, TestReordmGivesItsBlockBack) {
  uint64_t before = 0, after = 0;
  memm(&before, 0, 'm');
  testing::internal::CaptureStdout();
  test_reordm();
  testing::internal::GetCapturedStdout();
  memm(&after, 0, 'm');
  EXPECT_EQ(after, before);
}

// Water with a one-shell orbital and fit basis per element.
const char* const kLibrary =
    "$basis\n 8 1\n  0 1\n   1.0 1.0\n 1 1\n  0 1\n   0.5 1.0\n$end\n"
    "$basis2\n 8 1\n  0 1\n   2.0 1.0\n 1 1\n  0 1\n   1.0 1.0\n$end\n";

class TestSbbbRecords : public CheckTasks {
 protected:
  void SetUp() override {
    CheckTasks::SetUp();
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }
  // Water; the two basis groups from the library text, or from data/basis.lib
  // under the label set.
  void write_records(const char* set = nullptr) {
    AtomEntry* e = arena_alloc<AtomEntry>(3);
    std::memset(e, 0, 3 * sizeof *e);
    const double xyz[3][3] = {{0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867}};
    const int z[3] = {8, 1, 1};
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < 3; ++c) e[i].xyz[c] = xyz[i][c];
      e[i].z = z[i];
      e[i].fragmult = 1;
      for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
      if (set != nullptr) std::snprintf(e[i].setname, sizeof e[i].setname, "%s", set);
    }
    MoleculeBlock* m = mol_conv(e, 3, 3);
    wrmol("Molecule", m);
    arena_free(m);
    const test::ScratchDir dir("qv_sbbb_lib");
    const std::string name = set == nullptr ? dir.write("basis.lib", kLibrary) : QV_DATA_DIR "/basis.lib";
    const char* library = name.c_str();
    int32_t nucleus = -1;
    testing::internal::CaptureStdout();  // the input summaries
    inpbas(library, "basis", "Basis", "Molecule", "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0, 0, -1);
    inpbas(library, "basis2", "Basis2", "Molecule", "Nfit", nullptr, 0.0, nullptr, 0, 0, 1, -1);
    testing::internal::GetCapturedStdout();
  }
  // The report: every atom after its pairs with the earlier atoms, each
  // ending with the residual charges; returns the headings in order.
  static std::vector<std::string> headings(const std::string& out) {
    std::vector<std::string> h;
    for (const std::string& line : lines_of(out))
      if (line.rfind(" jr=", 0) == 0 || line.rfind(" ir,jr=", 0) == 0) h.push_back(line);
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_EQ(out.find("inf"), std::string::npos);
    return h;
  }
};

const std::vector<std::string> kWaterHeadings = {" jr=0:", " ir,jr=0,1:", " jr=1:", " ir,jr=0,2:", " ir,jr=1,2:", " jr=2:"};

TEST_F(TestSbbbRecords, ReportsEveryAtomAndPair) {
  write_records();
  testing::internal::CaptureStdout();
  TestSbbb();
  EXPECT_EQ(headings(testing::internal::GetCapturedStdout()), kWaterHeadings);
}

TEST_F(TestSbbbRecords, WaterWithTheUniversalFitSet) {
  memm(nullptr, uint64_t{1} << 27, 0);
  char path[] = "";
  disk_close();
  disk_open(path, -64);
  write_records("def2-SVP&def2-universal-jkfit");
  testing::internal::CaptureStdout();
  TestSbbb();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(headings(out), kWaterHeadings);
  // The residual charges of the oxygen products: the last "Q:" block before
  // the first pair, 14 rows of 14 finite numbers.
  const std::vector<std::string> lines = lines_of(out);
  size_t first_pair = 0, last_q = 0;
  while (first_pair < lines.size() && lines[first_pair] != " ir,jr=0,1:") ++first_pair;
  for (size_t k = 0; k < first_pair; ++k)
    if (lines[k] == "Q:") last_q = k;
  ASSERT_LT(last_q, first_pair);
  EXPECT_GE(first_pair - last_q, 15u);
}

TEST_F(TestSbbbRecords, MissingMoleculeStops) { QV_EXPECT_STOP(TestSbbb(), "0: read 'Molecule'"); }

}  // namespace
}  // namespace qv
