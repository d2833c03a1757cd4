// Cell index of atom spheres: the cells of one atom (a single cell for a
// point at a cell centre, floor for negative coordinates), the sorted union
// without duplicates, the listing and the diagnostic on water.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dft/grids/density_analysis.hpp"
#include "dft/grids/grid_support.hpp"

namespace qv {
namespace {

class CellIndex : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(CellIndex, CellsOfOneAtom) {
  const double h = 1.6;
  const double centre[3] = {0.8, 0.8, 0.8};
  int32_t cells[3 * 27];
  EXPECT_EQ(gr2_ixat(cells, centre, 0.0, h), 1);
  EXPECT_EQ(cells[0], 0);
  EXPECT_EQ(cells[1], 0);
  EXPECT_EQ(cells[2], 0);
  // x = -0.1 lies in cell -1; with ra = 0 the cells whose centre is within
  // (sqrt 3/2) h of the atom.
  const double x[3] = {-0.1, 0.8, 0.8};
  const int n = gr2_ixat(cells, x, 0.0, h);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(cells[0], -1);
  EXPECT_EQ(cells[3], 0);
  EXPECT_EQ(gr2_ixat(nullptr, x, 0.0, h), n);
  // A radius of one cell: the 3 x 3 x 3 block (corner centres at sqrt 3 h <
  // (1 + sqrt 3/2) h), not the cells two steps away along an axis (2 h).
  EXPECT_EQ(gr2_ixat(nullptr, centre, h, h), 27);
}

TEST_F(CellIndex, SortedUnion) {
  const double pos[6] = {0.8, 0.8, 0.8, 0.9, 0.7, 0.85};
  const double ra[2] = {0.5, 0.5};
  int32_t* cells = nullptr;
  testing::internal::CaptureStdout();
  const int m = gr2_ixn(&cells, pos, ra, 2, 1.6);
  const std::string text = testing::internal::GetCapturedStdout();
  const int one = gr2_ixat(nullptr, pos, 0.5, 1.6);
  EXPECT_EQ(text, " L=" + std::to_string(2 * one) + " M=" + std::to_string(m) + "\n");
  EXPECT_LT(m, 2 * one);
  for (int k = 1; k < m; ++k) {
    const int32_t* a = cells + 3 * (k - 1);
    const int32_t* b = cells + 3 * k;
    const bool ascending = a[2] < b[2] || (a[2] == b[2] && (a[1] < b[1] || (a[1] == b[1] && a[0] < b[0])));
    EXPECT_TRUE(ascending) << k;
  }
  arena_free(cells);
  testing::internal::CaptureStdout();
  EXPECT_EQ(gr2_ixn(&cells, pos, ra, 0, 1.6), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " L=0 M=0\n");
  arena_free(cells);
}

TEST_F(CellIndex, ListingAndDiagnostic) {
  const int32_t z[1] = {8};
  const double pos[3] = {1.0, 0.0, -1.0};
  const int32_t cells[3] = {0, -1, 2};
  testing::internal::CaptureStdout();
  gr2_print_xi(z, pos, cells, 1, 1, 1.6);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n Atomic Coordinates:\n  8   0.52917725   0.00000000  -0.52917725\n"
            "0   0.42334180  -0.42334180   2.11670900\n #\n");
  test::write_molecule("Molecule", test::water());
  test::write_bases();
  testing::internal::CaptureStdout();
  gr2_test("Molecule", "Basis", nullptr, nullptr);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.rfind("ra:\n", 0), 0u);
  EXPECT_NE(text.find(" L="), std::string::npos);
  EXPECT_NE(text.find("\n Atomic Coordinates:\n  8 "), std::string::npos);
}

}  // namespace
}  // namespace qv
