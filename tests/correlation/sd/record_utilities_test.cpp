// The record utilities inside a process group (ctest runs 1, 2 and 3
// processes) against direct sums: the voo linear combination over stacked
// vectors, the pair-domain mask of the doubles, the magnitude histogram
// with values on both sides of its bin edges, and the record dump, whose
// slices reach the master in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "kernel_reference.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::record_utilities_test {
namespace {

namespace r = sd_rec;
using test::Dense;

constexpr char kMask[] = "ci.Kvoo";  // the name the local doubles pass

class RecordUtilities : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// Vector k of a stacked record of slices of S doubles, this process's part.
void put_vector(const char* name, const Dense& t, int k, int64_t Ns) {
  const int64_t S = t.slice(), L = rsd_local_slices(Ns);
  for (int64_t s = 0; s < Ns; ++s)
    if (rsd_owns(s)) disk_write(name, 8 * (k * L + rsd_slice_slot(s)) * S, t.v.data() + s * S, 8 * S);
}

TEST_F(RecordUtilities, VooCombinationOfStackedVectors) {
  constexpr int No = 4, Nv = 3;
  const Dense x0 = test::dense(1, Nv, No, 1, No), x1 = test::dense(2, Nv, No, 1, No),
              x2 = test::dense(3, Nv, No, 1, No);
  rsd_alloc(r::kUvvoo, Nv, No, 1, No, 3);
  put_vector(r::kUvvoo, x0, 0, No);
  put_vector(r::kUvvoo, x1, 1, No);
  put_vector(r::kUvvoo, x2, 2, No);
  const Dense y = test::dense(4, Nv, No, 1, No);
  test::put(r::kVvvoo, y);
  // Vectors 1 and 2 with weights 0.7 and -1.5 onto 0.25 y.
  const double w[2] = {0.7, -1.5};
  rsd_add_voo(r::kVvvoo, r::kUvvoo, w, 0, 1, 2, 0.25, No, Nv);
  const Dense got = test::gather(r::kVvvoo, Nv, No, 1, No);
  Dense want = y;
  for (size_t n = 0; n < want.v.size(); ++n) want.v[n] = 0.25 * y.v[n] + 0.7 * x1.v[n] - 1.5 * x2.v[n];
  EXPECT_LT(test::relative_error(got, want), 1e-15);
  // e = 0 does not read Y (NaN there stays out) and a zero weight skips its
  // source (NaN there stays out too).
  Dense bad = y;
  for (double& v : bad.v) v = std::numeric_limits<double>::quiet_NaN();
  test::overwrite(r::kVvvoo, bad);
  put_vector(r::kUvvoo, bad, 2, No);
  const double w2[3] = {2.0, 0.0, 0.0};
  rsd_add_voo(r::kVvvoo, r::kUvvoo, w2, 0, 0, 3, 0.0, No, Nv);
  const Dense twice = test::gather(r::kVvvoo, Nv, No, 1, No);
  for (size_t n = 0; n < want.v.size(); ++n) want.v[n] = 2.0 * x0.v[n];
  EXPECT_LT(test::relative_error(twice, want), 1e-15);
}

TEST_F(RecordUtilities, DoublesKeptInsideThePairDomains) {
  constexpr int No = 3, Nv = 4;
  const Dense t = test::dense(5, Nv, Nv, No, No);
  test::put(r::kTvvoo, t);
  // Pair (i, j) keeps virtuals: (0,0) none, (1,0) all, (2,1) {3, 1}, the
  // others {0, 2} (a list out of order is fine).
  std::vector<int32_t> mask(No * No * (1 + Nv), 0);
  std::vector<std::vector<int>> domain(No * No, std::vector<int>{2, 0});
  domain[0] = {};
  domain[1] = {0, 1, 2, 3};
  domain[2 + No * 1] = {3, 1};
  for (int ij = 0; ij < No * No; ++ij) {
    mask[ij] = static_cast<int32_t>(domain[ij].size());
    for (size_t p = 0; p < domain[ij].size(); ++p) mask[No * No + ij * Nv + p] = domain[ij][p];
  }
  rsd_alloc(kMask, No * No * (1 + Nv), 1, 0, 0, 1);
  if (master) disk_write(kMask, 0, mask.data(), 4 * static_cast<int64_t>(mask.size()));
  rsd_zero_vvoo(r::kTvvoo, kMask, No, Nv);
  const Dense got = test::gather(r::kTvvoo, Nv, Nv, No, No);
  Dense want = t;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i) {
      const auto& d = domain[i + No * j];
      auto in = [&](int a) {
        for (int x : d)
          if (x == a) return true;
        return false;
      };
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a)
          if (!in(a) || !in(b)) want.at(a, b, i, j) = 0.0;
    }
  EXPECT_EQ(got.v, want.v);
}

TEST_F(RecordUtilities, MagnitudeHistogramAtItsBinEdges) {
  constexpr int No = 2, Nv = 3;
  Dense t{{Nv, Nv, No, No}, std::vector<double>(Nv * Nv * No * No, 0.0)};
  // 10^-(i+1) < |x| <= 10^-i in bin i; 1 and above in bin 0; 10^-9 and
  // below, and zero, in bin 9. Spread over both slices.
  const double values[] = {2.5, 1.0, -0.5, 0.05, -0.0099, 3e-3, 2e-7, -2e-9, 5e-10, 1e-12};
  for (int n = 0; n < 10; ++n) t.v[3 * n] = values[n];
  test::put(r::kTvvoo, t);
  // The histogram of vector 1 of a stacked record: vector 0 all zero.
  rsd_alloc(r::kUvvoo, Nv, Nv, No, No, 2);
  put_vector(r::kUvvoo, Dense{t.d, std::vector<double>(t.v.size(), 0.0)}, 0, No);
  put_vector(r::kUvvoo, t, 1, No);
  testing::internal::CaptureStdout();
  rsd_n10_vvoo(r::kUvvoo, 1, No, Nv);
  rsd_n10_vvoo(r::kUvvoo, 0, No, Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string want =
      " 1.000000000          3\n"
      " 0.100000000          1\n"
      " 0.010000000          2\n"
      " 0.001000000          0\n"
      " 0.000100000          0\n"
      " 0.000010000          0\n"
      " 0.000001000          1\n"
      " 0.000000100          0\n"
      " 0.000000010          1\n"
      " 0.000000001         28\n"
      " 1.000000000          0\n"
      " 0.100000000          0\n"
      " 0.010000000          0\n"
      " 0.001000000          0\n"
      " 0.000100000          0\n"
      " 0.000010000          0\n"
      " 0.000001000          0\n"
      " 0.000000100          0\n"
      " 0.000000010          0\n"
      " 0.000000001         36\n";
  EXPECT_EQ(out, master ? want : "");
}

TEST_F(RecordUtilities, DumpOfEverySliceInOrder) {
  constexpr int rows = 2, cols = 3, m = 2, Ns = 3;
  const Dense t = test::dense(6, rows, cols, m, Ns);
  test::put(r::kUvvoo, t);
  const Dense tri = test::dense(7, 3, 2, 1, 1);  // packed order 3: 6 values
  rsd_alloc(r::kVvvoo, 6, 1, 0, 0, 1);
  if (master) disk_write(r::kVvvoo, 0, tri.v.data(), 8 * 6);
  testing::internal::CaptureStdout();
  rsd_print(r::kUvvoo, rows, cols, m, Ns);
  rsd_print(r::kVvvoo, 3, 0, 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  std::string want;
  if (master) {
    testing::internal::CaptureStdout();
    for (int s = 0; s < Ns; ++s)
      for (int j = 0; j < m; ++j) {
        std::printf("%s(%d,%d):\n", r::kUvvoo, j, s);
        prmat(t.v.data() + rows * cols * (j + m * s), rows, cols, 0);
      }
    std::printf("%s(0,0):\n", r::kVvvoo);
    prmat(tri.v.data(), 3, 0, 0);
    want = testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(out, want);
}

}  // namespace
}  // namespace qv::record_utilities_test
