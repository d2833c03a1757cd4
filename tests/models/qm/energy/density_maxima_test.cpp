// The density block maxima by distance on a few atoms whose off-diagonal
// blocks are constant, so that each block norm is c sqrt(rows cols): bins
// that no pair reaches print zeros, a distance of exactly 3 bohr falls in
// bin 3, a bin of two pairs keeps the larger norm, and the diagonal blocks
// never count.
#include "models/qm/energy/pairs/density_maxima.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

void arena() {
  uint64_t room = 0;
  memm(&room, 0, 'm');
  if (room < (uint64_t{1} << 20)) memm(nullptr, uint64_t{16} << 20, 0);
}

std::string line(int b, double top, int count) {
  char s[64];
  std::snprintf(s, sizeof s, " %3d %12.10lf %9d\n", b, top, count);
  return s;
}

// Packed P over the atoms' functions: c(i, j) in every element of the block
// of atoms i > j, 9 in the diagonal blocks.
std::vector<double> blocks(const std::vector<int32_t>& off, double (*c)(int, int)) {
  const int n = static_cast<int>(off.size()) - 1, N = off[n];
  std::vector<double> P(static_cast<size_t>(N) * (N + 1) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = off[i]; k < off[i + 1]; ++k)
        for (int l = off[j]; l < off[j + 1] && l <= k; ++l) P[k * (k + 1) / 2 + l] = i == j ? 9.0 : c(i, j);
  return P;
}

std::string printed(const std::vector<double>& P, const std::vector<double>& xyz, const std::vector<int32_t>& off) {
  const int n = static_cast<int>(off.size()) - 1;
  const std::vector<int32_t> z(n, 1);
  testing::internal::CaptureStdout();
  qm_Dnnmax(P.data(), xyz.data(), z.data(), off.data(), n);
  return testing::internal::GetCapturedStdout();
}

TEST(QmDensityMaxima, BinsByTruncatedDistance) {
  arena();
  // Sizes 1, 3, 1, 4. r10 = 3.0 (bin 3), r21 = 4.2, r20 = 7.2, r30 = 3.5,
  // r31 = sqrt(21.25) = 4.61, r32 = sqrt(64.09) = 8.006 (bin 8).
  const std::vector<int32_t> off = {0, 1, 4, 5, 9};
  const std::vector<double> xyz = {0, 0, 0, 3.0, 0, 0, 7.2, 0, 0, 0, 3.5, 0};
  // Bin 3 keeps its first pair, bin 4 its second.
  const auto c = [](int i, int j) { return 0.5 / (i + j); };
  const std::vector<double> P = blocks(off, c);
  const double n10 = c(1, 0) * std::sqrt(3.0), n30 = c(3, 0) * 2.0, n21 = c(2, 1) * std::sqrt(3.0),
               n31 = c(3, 1) * std::sqrt(12.0), n20 = c(2, 0), n32 = c(3, 2) * 2.0;
  std::string want = " Dmax(r):\n" + line(0, 0, 0) + line(1, 0, 0) + line(2, 0, 0) + line(3, std::fmax(n10, n30), 2) +
                     line(4, std::fmax(n21, n31), 2) + line(5, 0, 0) + line(6, 0, 0) + line(7, n20, 1) +
                     line(8, n32, 1);
  EXPECT_EQ(printed(P, xyz, off), want);
}

TEST(QmDensityMaxima, TwoAtomsAndOne) {
  arena();
  const std::vector<int32_t> off = {0, 2, 3};
  const std::vector<double> P = {9, 9, 9, 0.3, -0.4, 9};  // block of atom 1 over atom 0: (0.3, -0.4)
  EXPECT_EQ(printed(P, {0, 0, 0, 0, 0, 1.5}, off), " Dmax(r):\n" + line(0, 0, 0) + line(1, 0.5, 1));
  EXPECT_EQ(printed({9}, {0, 0, 0}, {0, 1}), " Dmax(r):\n");
}

}  // namespace
}  // namespace qv
