// The singles vector arithmetic (master only) against direct sums: stacked
// slots, skipped zero weights, the cleared and scaled forms, the closed-shell
// factor 2 of the dot product, both denominator modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

namespace sdr = sd_rec;
// One singles slot holds B = 4 * 3 = 12 doubles, so slot k of a stacked record starts at byte 8 *
// k * 12, for example slot 2 at byte 192.
constexpr int No = 3, Nv = 4, B = No * Nv;

class SinglesOps : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    char path[] = "";
    disk_open(path, -64);
    // One ascending list feeds both records: the first No values are the occupied energies, the
    // rest the virtual ones. The smallest gap is 0.3 - (-0.4) = 0.7, so no denominator comes near
    // zero.
    std::vector<double> e{-1.0, -0.7, -0.4, 0.3, 0.5, 0.8, 1.2};
    rsd_alloc(sdr::kEo, 1, No, 0, 0, 1);
    rsd_alloc(sdr::kEv, 1, Nv, 0, 0, 1);
    disk_write(sdr::kEo, 0, e.data(), 8 * No);
    disk_write(sdr::kEv, 0, e.data() + No, 8 * Nv);
    rsd_alloc(sdr::kT1K, Nv, No, 0, 0, 3);
    // Slot 2 holds NaN as a tripwire: 0 * NaN is still NaN, so multiplying a slot by a zero weight
    // instead of skipping it would spoil the sum.
    for (int k = 0; k < 3; ++k) {
      std::vector<double> x(B);
      for (int f = 0; f < B; ++f) x[f] = k == 2 ? std::numeric_limits<double>::quiet_NaN() : std::sin(1.1 * f + k);
      disk_write(sdr::kT1K, 8 * k * B, x.data(), 8 * B);
    }
    rsd_alloc(sdr::kTvo, Nv, No, 0, 0, 1);
  }
  void TearDown() override { disk_close(); }
  static std::vector<double> slot(const char* name, int k) {
    std::vector<double> x(B);
    disk_read(name, 8 * k * B, x.data(), 8 * B);
    return x;
  }
};

TEST_F(SinglesOps, LinearCombinationsSkipZeroWeights) {
  const double w[3] = {0.5, -2.0, 0.0};  // the NaN slot has weight 0
  rsd_add_vo(sdr::kTvo, sdr::kT1K, w, 0, 0, 3, 0.0, No, Nv);
  const auto y = slot(sdr::kTvo, 0), a = slot(sdr::kT1K, 0), b = slot(sdr::kT1K, 1);
  for (int f = 0; f < B; ++f) EXPECT_DOUBLE_EQ(y[f], 0.5 * a[f] - 2.0 * b[f]);
  // With a null source and a count of 0, what remains is the scaling of the target by the factor
  // after the counts.
  rsd_add_vo(sdr::kTvo, nullptr, nullptr, 0, 0, 0, 1.0 / std::sqrt(2.0), No, Nv);
  const auto z = slot(sdr::kTvo, 0);
  for (int f = 0; f < B; ++f) EXPECT_DOUBLE_EQ(z[f], y[f] * 0.7071067811865476);
  rsd_add_vo(sdr::kT1K, nullptr, nullptr, 2, 0, 0, 0.0, No, Nv);  // clears without reading the NaNs
  for (double x : slot(sdr::kT1K, 2)) EXPECT_EQ(x, 0.0);
}

TEST_F(SinglesOps, DotProductsCarryTheSpinFactor) {
  double out[2] = {};
  // The second operand stays at slot 1 while the first runs over slots 0 and 1, so out[0] is a.b
  // and out[1] is b.b, each doubled.
  rsd_dot_vo(sdr::kT1K, sdr::kT1K, out, 0, 1, 2, No, Nv);
  const auto a = slot(sdr::kT1K, 0), b = slot(sdr::kT1K, 1);
  double ab = 0.0, bb = 0.0;
  for (int f = 0; f < B; ++f) ab += a[f] * b[f], bb += b[f] * b[f];
  EXPECT_NEAR(out[0], 2.0 * ab, 1e-14);
  EXPECT_NEAR(out[1], 2.0 * bb, 1e-14);
}

TEST_F(SinglesOps, DenominatorsDivideAndMultiply) {
  const double eo[No] = {-1.0, -0.7, -0.4}, ev[Nv] = {0.3, 0.5, 0.8, 1.2};
  rsd_alloc(sdr::kGvo, Nv, No, 0, 0, 1);
  const auto x = slot(sdr::kT1K, 0), y = slot(sdr::kT1K, 1);
  disk_write(sdr::kGvo, 0, y.data(), 8 * B);
  // Mode -1 divides the source by ev[a] - eo[i], and mode 0 below multiplies by it. The factor 2.0
  // weights the old target, so its previous content y must survive into the result.
  rsd_evo(sdr::kGvo, sdr::kT1K, sdr::kEo, sdr::kEv, No, Nv, 2.0, -0.5, -1);
  const auto g = slot(sdr::kGvo, 0);
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a)
      EXPECT_NEAR(g[a + Nv * i], 2.0 * y[a + Nv * i] - 0.5 * x[a + Nv * i] / (ev[a] - eo[i]), 1e-14);
  rsd_evo(sdr::kGvo, sdr::kT1K, sdr::kEo, sdr::kEv, No, Nv, 0.0, 1.0, 0);
  const auto h = slot(sdr::kGvo, 0);
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a) EXPECT_NEAR(h[a + Nv * i], (ev[a] - eo[i]) * x[a + Nv * i], 1e-14);
}

}  // namespace
}  // namespace qv
