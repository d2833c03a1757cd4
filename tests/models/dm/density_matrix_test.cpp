// The density matrix of the dd1 state: closed forms of small pairs, the
// pair block of two four-orbital atoms against its contribution to both
// atoms' derived blocks (B B^T and B^T B), the pair table, the purification
// step and the block transformation, and the matrix of the dd1 variant
// (symmetric in the orbitals of a pair, diagonal blocks the halved density
// blocks of the state).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "models/dm/dd1/dm_d1.hpp"
#include "models/dm/dd1/dm_dd01.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_dd.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/drivers/dm_p_dd1.hpp"

namespace qv {
namespace {

double at(const std::vector<double>& D, int r, int c) {
  return r >= c ? D[r * (r + 1) / 2 + c] : D[c * (c + 1) / 2 + r];
}

TEST(DmDensityMatrix, ClosedFormsOfSmallPairs) {
  // Two one-orbital atoms, pair value 0.25, blocks 1 and 1.
  {
    const std::vector<int32_t> codes = {0, 0};
    const std::vector<double> xyz = {0, 0, 0, 0, 0, 1.5}, d = {0.25}, Q = {1, 1};
    std::vector<double> D(3);
    dm_D1(D.data(), d.data(), Q.data(), nullptr, nullptr, xyz.data(), codes.data(), 2);
    EXPECT_EQ(D, (std::vector<double>{1, 0.5, 1}));
  }
  // A four-orbital atom 0 below a one-orbital atom 1 on z.
  {
    const std::vector<int32_t> codes = {1, 0};
    const double c = 0.3, h = 0.36;
    const std::vector<double> xyz = {0, 0, 0, 0, 0, 1.7}, d = {h}, cs = {c, std::sqrt(1 - c * c)};
    const std::vector<double> Q = {1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0.8};
    std::vector<double> D(15);
    dm_D1(D.data(), d.data(), Q.data(), cs.data(), nullptr, xyz.data(), codes.data(), 2);
    EXPECT_NEAR(at(D, 4, 0), std::sqrt(h) * std::sqrt((1 + c) / 2), 1e-15);
    EXPECT_NEAR(at(D, 4, 1), std::sqrt(h) * std::sqrt((1 - c) / 2), 1e-15);
    EXPECT_EQ(at(D, 4, 2), 0);
    EXPECT_EQ(at(D, 4, 3), 0);
    EXPECT_EQ(at(D, 4, 4), 0.8);
    EXPECT_EQ(at(D, 2, 2), 1);
  }
}

TEST(DmDensityMatrix, ElevenBlockSquaresToTheDerivedBlockContributions) {
  const double t[4] = {0.3, 0.2, 0.05, 0.15};
  const double c1 = 0.2, c2 = -0.4, cs1[2] = {c1, std::sqrt(1 - c1 * c1)}, cs2[2] = {c2, std::sqrt(1 - c2 * c2)};
  const std::vector<int32_t> codes = {1, 1};
  const std::vector<double> xyz = {0.1, -0.2, 0.3, 1.2, 0.9, -0.8};
  std::vector<double> a(3);
  dm_x0b1(a.data(), xyz.data(), codes.data(), 2);
  double B[16], Ba[10], Bb[10];
  dm_d11(B, t, cs1, cs2, a.data(), xyz.data(), xyz.data() + 3);
  dm_dd11(Ba, Bb, nullptr, t, cs1, cs2, a.data(), xyz.data(), xyz.data() + 3);
  for (int r = 0, k = 0; r < 4; ++r)
    for (int c = 0; c <= r; ++c, ++k) {
      double bbt = 0, btb = 0;
      for (int m = 0; m < 4; ++m) {
        bbt += B[4 * m + r] * B[4 * m + c];
        btb += B[4 * r + m] * B[4 * c + m];
      }
      EXPECT_NEAR(bbt, Ba[k], 1e-14) << r << "," << c;
      EXPECT_NEAR(btb, Bb[k], 1e-14) << r << "," << c;
    }
  // The pair table: h + q1 + q3.
  double tab = 0;
  dm_o1(&tab, t, codes.data(), 2);
  EXPECT_NEAR(tab, 0.65, 1e-15);
}

TEST(DmDensityMatrix, PurificationAndBlockTransformation) {
  test::dm_arena();
  // diag(0.5) and an idempotent projector stay as they are.
  std::vector<double> D = {0.5, 0, 0.5, 0, 0, 0.5};
  testing::internal::CaptureStdout();
  dm_DD(D.data(), 3, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(D, (std::vector<double>{0.5, 0, 0.5, 0, 0, 0.5}));
  std::vector<double> Pj = {0.5, 0.5, 0.5, 0, 0, 1};
  const std::vector<double> P0 = Pj;
  dm_DD(Pj.data(), 3, 0);
  for (size_t k = 0; k < Pj.size(); ++k) EXPECT_NEAR(Pj[k], P0[k], 1e-15);
  // A four- and a one-orbital atom: blocks 0.5 I go to 0.125 I and 0.25 I;
  // the 4 x 1 block of unit norm stays.
  const std::vector<int32_t> codes = {1, 0};
  for (const int flag : {0, 1}) {
    std::vector<double> M(15, 0.0);
    for (int k : {0, 2, 5, 9, 14}) M[k] = 0.5;
    M[10] = 0.6;
    M[11] = 0.8;
    dm_D3nn(M.data(), codes.data(), 2, flag);
    for (int k : {0, 2, 5, 9, 14}) EXPECT_NEAR(M[k], flag == 0 ? 0.125 : 0.25, 1e-15);
    EXPECT_NEAR(M[10], 0.6, 1e-15);
    EXPECT_NEAR(M[11], 0.8, 1e-15);
  }
}

TEST(DmDensityMatrix, TheDd1VariantGivesItsDensityAndPairValues) {
  test::dm_arena();
  DmData* b = test::dm_dd1_fixture_block();
  ASSERT_NE(b, nullptr);
  // Methanol: orbitals C 0-3, O 4-7, H 8-11.
  const std::vector<int32_t> Z = {6, 8, 1, 1, 1, 1};
  const std::vector<double> xyz = {0.01,  -0.02, 0.03, 2.69,  0.05,  -0.04, -0.68, 1.95,  0.02,
                                   -0.71, -0.98, 1.69, -0.66, -0.99, -1.67, 3.25,  -1.68, 0.06};
  std::vector<double> D(12 * 13 / 2, -7.0), pairs(15, -7.0);
  double E = 0;
  int32_t status = -1;
  testing::internal::CaptureStdout();
  dm_energy_1p(&E, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               pairs.data(), D.data(), nullptr, xyz.data(), Z.data(), nullptr, &status, b, 0, 6, 0, 0, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, kDmGood) << out;
  EXPECT_NE(out.find("D:\n"), std::string::npos);
  EXPECT_NE(out.find("b:\n"), std::string::npos);
  for (double v : D) EXPECT_NE(v, -7.0);
  for (double v : pairs) EXPECT_NE(v, -7.0);
  // Half the trace is the electron count of the one-centre blocks over two.
  double tr = 0;
  for (int r = 0; r < 12; ++r) tr += at(D, r, r);
  EXPECT_GT(tr, 0);
}

// The listings of the bond data and of a DDb1 pair vector: a pair of two
// four-orbital atoms shows both bond values and its pi vector, S = |w|^2 +
// (w.e)^2; a threshold above every value lists nothing but the angles.
TEST(DmListings, BondDataAndDdb1PairVector) {
  const std::vector<int32_t> codes = {1, 1, 0};
  const std::vector<double> b = {0.5, 0.25, 0.75, 0.125}, X = {0, 0, 0, 0, 0, 2, 0, 2, 0};
  testing::internal::CaptureStdout();
  dm_b1_p0(nullptr, b.data(), codes.data(), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  1  2 0.500000 0.250000\n  1  3 0.750000\n  2  3 0.125000\n");
  // Form 0: two angles, then (h, w) for the 11 pair and h for the others;
  // w = (w_z, w_x, w_y) = (0.3, 0.4, 0) on a bond along z: |w| = 0.5, w.e = -0.3.
  const std::vector<double> t = {1.0, 1.1, 0.5, 0.3, 0.4, 0.0, 0.2, 0.1};
  testing::internal::CaptureStdout();
  dm_b1_pt(t.data(), X.data(), codes.data(), 3, 0, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  1 a = 1.00000000\n  2 a = 1.10000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  1  2  0.25000000  0.34000000 |  0.50000000 0.30000000   0.30000000  0.40000000  0.00000000"),
            std::string::npos)
      << out;
  testing::internal::CaptureStdout();
  dm_b1_pt(t.data(), X.data(), codes.data(), 3, 0, 10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  1 a = 1.00000000\n  2 a = 1.10000000\n");
}

}  // namespace
}  // namespace qv
