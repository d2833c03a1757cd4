// The two checks that no task word reaches. test_reordm: its two maps against
// the neighbour graph of the 5 x 5 x 5 grid built here from the grid
// coordinates (first map exactly; second map a symmetric reordering: same
// totals, full diagonal, same degree multiset). TestSbbb: reads its records
// and reaches the pair fit kernel of the first atom, which stops the run
// while the kernels are missing; a missing molecule record stops it at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/drivers.hpp"
#include "control/runtime/record_store.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "support/stop_expect.hpp"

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
  void write_records() {
    AtomEntry* e = arena_alloc<AtomEntry>(3);
    std::memset(e, 0, 3 * sizeof *e);
    const double xyz[3][3] = {{0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867}};
    const int z[3] = {8, 1, 1};
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < 3; ++c) e[i].xyz[c] = xyz[i][c];
      e[i].z = z[i];
      e[i].fragmult = 1;
      for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    }
    MoleculeBlock* m = mol_conv(e, 3, 3);
    wrmol("Molecule", m);
    arena_free(m);
    char name[] = "/tmp/qv_sbbb_lib_XXXXXX";
    const int fd = mkstemp(name);
    FILE* f = fdopen(fd, "w");
    std::fputs(kLibrary, f);
    std::fclose(f);
    int32_t nucleus = -1;
    testing::internal::CaptureStdout();  // the input summaries
    inpbas(name, "basis", "Basis", "Molecule", "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0, 0, -1);
    inpbas(name, "basis2", "Basis2", "Molecule", "Nfit", nullptr, 0.0, nullptr, 0, 0, 1, -1);
    testing::internal::GetCapturedStdout();
    std::remove(name);
  }
};

TEST_F(TestSbbbRecords, ReachesTheFirstAtomsKernel) {
  write_records();
  QV_EXPECT_STOP(TestSbbb(), "^ jr=0:\n+ the pair fit kernels \\(Cabbii\\) is not available yet");
}

TEST_F(TestSbbbRecords, MissingMoleculeStops) { QV_EXPECT_STOP(TestSbbb(), "0: read 'Molecule'"); }

}  // namespace
}  // namespace qv
