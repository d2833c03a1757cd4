// Pair-function plots over two small molecules with the fixture set: the
// pair counts on standard output, the 250-point grid, the sorted distances
// of the set with repeats kept, the values against the pair kernels with
// the scale factors the plots define, and no "g6" file for a zero product.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/energy/pairs/pair_plots.hpp"
#include "models/qm/parameters/fit_binding.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"

namespace qv {
namespace {

struct Point {
  double r, v;
};
std::vector<Point> lines(const std::string& path) {
  std::vector<Point> out;
  std::ifstream f(path);
  Point p;
  while (f >> p.r >> p.v) out.push_back(p);
  return out;
}

const char* rowp(const char* b, int byte, int t) {
  const char* table;
  std::memcpy(&table, b + byte, 8);
  const char* r;
  std::memcpy(&r, table + 8 * t, 8);
  return r;
}
double d(const char* p, int at) {
  double v;
  std::memcpy(&v, p + at, 8);
  return v;
}

class QmPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{64} << 20, 0);
    made = true;
    char store[] = "";
    disk_open(store, -16);
    FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    qm_input(&qd_, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // Three hydrogens with two equal sides; two hydrogens and an oxygen.
    for (MoleculeBlock& m : mol_) std::memset(static_cast<void*>(&m), 0, sizeof m);
    mol_[0].natom = 3, mol_[0].z = za_, mol_[0].xyz = xa_;
    mol_[1].natom = 3, mol_[1].z = zb_, mol_[1].xyz = xb_;
    set_[0] = &mol_[0], set_[1] = &mol_[1];
  }
  void TearDown() override {
    ASSERT_EQ(chdir(cwd_), 0);
    arena_free(qd_);
    disk_close();
  }
  std::string plot() {
    testing::internal::CaptureStdout();
    qm_plot(qd_, set_, 2);
    return testing::internal::GetCapturedStdout();
  }
  std::string file(const char* name) { return dir_.path() + "/" + name; }

  char* qd_ = nullptr;
  char cwd_[4096];
  test::ScratchDir dir_{"qv_qmplot"};
  MoleculeBlock mol_[2];
  MoleculeBlock* set_[2];
  int32_t za_[3] = {1, 1, 1}, zb_[3] = {1, 8, 1};
  double xa_[9] = {0, 0, 0, 0, 0, 1.5, 0, 1.5, 0};       // 1.5, 1.5, 1.5 sqrt 2
  double xb_[9] = {0, 0, 0, 0, 0, 1.8, 0, 1.2, 0};       // H-O 1.8, H-H 1.2, H-O sqrt(1.44 + 3.24)
};

TEST_F(QmPlot, CountsGridAndSortedDistances) {
  const std::string out = plot();
  EXPECT_EQ(out, "\n Nrr=6\n atoms  1, 1 Nrr=4\n atoms  1, 8 Nrr=2\n");
  const std::vector<Point> n = lines(file("fb_0101_000_n.dat"));
  ASSERT_EQ(n.size(), 250u);
  EXPECT_EQ(n.front().r, 0.01);
  EXPECT_EQ(n[125].r, 2.52);
  EXPECT_EQ(n.back().r, 625.0);
  const std::vector<Point> m = lines(file("fb_0101_000_m.dat"));
  ASSERT_EQ(m.size(), 4u);
  const double want[4] = {1.2, 1.5, 1.5, 2.12132034};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[k].r, want[k], 5e-9) << k;
  EXPECT_EQ(lines(file("g6_0101_00_m.dat")).size(), 4u);
  EXPECT_EQ(lines(file("g6_0108_01_n.dat")).size(), 250u);
  EXPECT_EQ(lines(file("gb_0101_0000000_m.dat")).size(), 4u);
  // A second run overwrites.
  plot();
  EXPECT_EQ(lines(file("fb_0101_000_n.dat")).size(), 250u);
}

TEST_F(QmPlot, ValuesAreThoseOfThePairKernels) {
  plot();
  // Types: H 0, C 1, N 2, O 3, each its own class; H and O have L0 0 and 1.
  const int tH = 0, tO = 3;
  double r0[4];
  std::memcpy(r0, *reinterpret_cast<char* const*>(qd_ + 176), sizeof r0);
  const double R = r0[tH] + r0[tO];
  // fb of (H, O), label (0, 0, 0): the first record of class pair tri(0, 3) = 6.
  const char* p = rowp(qd_, 440, 6);
  int stars;
  std::memcpy(&stars, p + 44, 4);
  const double a1 = d(rowp(qd_, 208, tH), 0), c1 = d(rowp(qd_, 208, tH), 8);
  const double a2 = d(rowp(qd_, 208, tO), 0), c2 = d(rowp(qd_, 208, tO), 8);
  const double K = stars == 0 ? 1.0 : stars == 2 ? std::sqrt(a1 * a2) : 2 * a1 * a2 / (a1 + a2);
  const double L = stars == 0 ? 1.0 : c1 * c2;
  const std::vector<Point> fb = lines(file("fb_0108_000_m.dat"));
  ASSERT_EQ(fb.size(), 2u);
  EXPECT_GT(std::fabs(fb[0].v), 1e-4);
  for (const Point& q : fb) {
    double f = 0;
    qm_fbij(&f, nullptr, nullptr, p, K, L, q.r, R);
    EXPECT_NEAR(q.v, f, 5e-9) << q.r;
  }
  // g6 of (H, O) at m = 0, s = 1.
  const double g1 = d(rowp(qd_, 400, tH), 0), e1 = d(rowp(qd_, 400, tH), 8);
  const double g2 = d(rowp(qd_, 400, tO), 16), e2 = d(rowp(qd_, 400, tO), 24);
  // The damped dispersion is small everywhere: compare the whole grid.
  const std::vector<Point> g6 = lines(file("g6_0108_01_n.dat"));
  ASSERT_EQ(g6.size(), 250u);
  double top = 0;
  for (const Point& q : g6) {
    double f = 0;
    qm_f6ij(&f, nullptr, nullptr, 1, 0, 2 * g1 * g2 / (g1 + g2), e1 * e2, q.r, R);
    EXPECT_NEAR(q.v, f, 5e-9) << q.r;
    top = std::max(top, std::fabs(q.v));
  }
  EXPECT_GT(top, 1e-5);
}

TEST_F(QmPlot, AZeroDispersionProductWritesNoFile) {
  FitParameter c{};
  std::strncpy(c.name, "ag6:8:1:c", sizeof c.name - 1);
  ASSERT_EQ(qm_ppar(&c, qd_, 1), 1);
  *c.value = 0.0;
  plot();
  EXPECT_EQ(access(file("g6_0108_01_n.dat").c_str(), F_OK), -1);
  EXPECT_EQ(access(file("g6_0108_00_n.dat").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace qv
