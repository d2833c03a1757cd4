// The active-space blocks inside a process group (1, 2, 3 and 5 processes;
// with n = 1 or 4 some own no slice). A distributed block filled from an
// eightfold-symmetric integral function, (xz|ys) = f(P(x, z), P(y, s)) with
// f symmetric, gathers into exactly f at every canonical position; the
// packed array spread back gives the block again bit for bit; the one-
// electron triangle and square convert into each other.
#include "correlation/sd/transform/active_blocks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::active_blocks_test {
namespace {

constexpr char kBlock[] = "ci.Rmmmm";
constexpr char kPacked[] = "ci.Rmmmm_packed";
constexpr char kSquare[] = "ci.Hmm";
constexpr char kTriangle[] = "ci.Hmm_packed";

int64_t pidx(int64_t x, int64_t y) { return x >= y ? x * (x + 1) / 2 + y : y * (y + 1) / 2 + x; }
// Symmetric to the bit: evaluated with the larger index first.
double f(int64_t I, int64_t K) {
  if (I < K) std::swap(I, K);
  return std::sin(0.3 * (I + K) + 0.1) + 0.2 * std::cos(0.7 * I * K + 0.05 * I);
}

class ActiveBlocks : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(ActiveBlocks, GatherAndSpreadAreInverse) {
  for (const int n : {1, 4}) {
    SCOPED_TRACE(n);
    const int64_t n3 = int64_t{n} * n * n, A = n * (n + 1) / 2;
    rsd_alloc(kBlock, n, n, n, n, 1);
    std::vector<double> slice(n3);
    auto fill = [&](int64_t s) {
      for (int64_t z = 0; z < n; ++z)
        for (int64_t y = 0; y < n; ++y)
          for (int64_t x = 0; x < n; ++x) slice[x + n * (y + n * z)] = f(pidx(x, z), pidx(y, s));
    };
    for (int64_t s = 0; s < n; ++s)
      if (rsd_owns(s)) {
        fill(s);
        disk_write(kBlock, 8 * rsd_slice_slot(s) * n3, slice.data(), 8 * n3);
      }
    rsd_Rikjl(kPacked, kBlock, n);
    if (master) {
      std::vector<double> p(A * (A + 1) / 2);
      disk_read(kPacked, 0, p.data(), 8 * static_cast<int64_t>(p.size()));
      for (int64_t I = 0; I < A; ++I)
        for (int64_t K = 0; K <= I; ++K) ASSERT_EQ(p[I * (I + 1) / 2 + K], f(I, K)) << I << ", " << K;
    }
    // Spread over a block cleared first, then compare every owned slice.
    std::vector<double> zero(n3, 0.0), got(n3);
    for (int64_t s = 0; s < n; ++s)
      if (rsd_owns(s)) disk_write(kBlock, 8 * rsd_slice_slot(s) * n3, zero.data(), 8 * n3);
    rsd_Pikjl(kPacked, kBlock, n);
    for (int64_t s = 0; s < n; ++s)
      if (rsd_owns(s)) {
        fill(s);
        disk_read(kBlock, 8 * rsd_slice_slot(s) * n3, got.data(), 8 * n3);
        ASSERT_EQ(got, slice) << "slice " << s;
      }
    if (master) disk_free(kPacked);
    disk_free(kBlock);
  }
}

TEST_F(ActiveBlocks, OneElectronTriangles) {
  const int n = 5;
  std::vector<double> sq(n * n), tr(n * (n + 1) / 2), back(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) sq[x + n * y] = f(pidx(x, y), 3);
  if (!master) return;
  disk_write(kSquare, 0, sq.data(), 8 * n * n);
  rsd_Fij(kTriangle, kSquare, n);
  disk_read(kTriangle, 0, tr.data(), 8 * static_cast<int64_t>(tr.size()));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x <= y; ++x) EXPECT_EQ(tr[y * (y + 1) / 2 + x], sq[x + n * y]);
  std::vector<double> junk(n * n, 7.0);
  disk_write(kSquare, 0, junk.data(), 8 * n * n);
  rsd_Dij(kTriangle, kSquare, n);
  disk_read(kSquare, 0, back.data(), 8 * n * n);
  EXPECT_EQ(back, sq);
}

}  // namespace
}  // namespace qv::active_blocks_test
