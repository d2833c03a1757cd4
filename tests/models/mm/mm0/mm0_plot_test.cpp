// MM0 pair-potential plots: one file per plain and extra bond row with the
// names and 250 lines asked for, the potential at a distance against the
// pair functions themselves, nothing beyond the cut without c6, and a
// file that cannot be opened named in one line while the others are written.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"
#include "models/mm/mm0/mm0_plot.hpp"

namespace qv {
namespace {

// Test values, not physical; r0 keeps the cut (3.5 for O-H) inside 5 bohr.
const char* kPlotBlock = R"($mm0data
model eq 2 nv 2
type
O
H
atom { a0 cq c6 r0 }
O 3.0 0.6 0 4.0
H 2.6 0.3 0 3.0
bond { ro ar b0 b1 b2 keb }
O 0 O 2.6 1.1 0.05 -0.02 0.01 0
O 0 H 1.9 1.3 0.1 0.03 -0.02 0
H 0 H 1.5 1.0 0.02 0 0 0
O 1 H 1.8 1.2 -0.2 0.4 0 1
O 3 H 1.7 0.9 0.3 0.1 0.2 0
$end
)";

// Runs in a fresh directory, back to the old one afterwards.
class Mm0Plot : public testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/mm0plotXXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir_ = t;
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(t), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_), 0);
    ASSERT_EQ(std::system(("rm -rf " + dir_).c_str()), 0);
  }
  static std::vector<std::string> lines(const char* name) {
    std::ifstream f(name);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
  std::string dir_;
  char old_[4096];
};

TEST_F(Mm0Plot, FilesLinesAndValues) {
  unsigned char* b = mm0_read(kPlotBlock);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mm0_plot(b), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (const char* name : {"bond01:0:01", "bond01:0:02", "bond02:0:02", "bond01:1:02", "bond01:3:02"}) {
    const std::vector<std::string> l = lines(name);
    ASSERT_EQ(l.size(), 250u) << name;
    EXPECT_EQ(l.front().substr(0, 11), " 0.02000000");
    EXPECT_EQ(l.back().substr(0, 11), " 5.00000000");
  }
  for (const char* name : {"bond01:2:02", "bond02:1:01"}) EXPECT_FALSE(std::ifstream(name).good()) << name;
  // The O-H row of kind 3 at r = 1.5 and at r = 4.0 (beyond the cut 3.5).
  const std::vector<std::string> l = lines("bond01:3:02");
  const double A[3] = {0, 0, 1.5}, O[3] = {0, 0, 0}, b3[3] = {0.3, 0.1, 0.2}, a = 2 * 3.0 * 2.6 / 5.6;
  double v, F;
  mm0_vij(&v, nullptr, nullptr, A, O, 2, a, 3.5, 0);
  mm0_fij(&F, nullptr, nullptr, A, O, b3, 0.9, 1.7, 3.5);
  double r, U;
  ASSERT_EQ(std::sscanf(l[74].c_str(), "%lf %lf", &r, &U), 2);
  EXPECT_NEAR(r, 1.5, 1e-12);
  EXPECT_NEAR(U, -0.18 * v + F, 1e-8);
  EXPECT_GT(std::fabs(U), 1e-3);
  ASSERT_EQ(std::sscanf(l[199].c_str(), "%lf %lf", &r, &U), 2);
  EXPECT_EQ(U, 0.0);
  arena_free(b);
}

TEST_F(Mm0Plot, FileThatCannotBeOpened) {
  unsigned char* b = mm0_read(kPlotBlock);
  ASSERT_EQ(mkdir("bond01:0:02", 0700), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mm0_plot(b), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " mm0_plot: cannot open plot file bond01:0:02\n");
  for (const char* name : {"bond01:0:01", "bond02:0:02", "bond01:3:02"}) EXPECT_EQ(lines(name).size(), 250u) << name;
  arena_free(b);
}

}  // namespace
}  // namespace qv
