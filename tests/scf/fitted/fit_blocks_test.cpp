// Reads of a record in place against the copies of disk_read.
#include <gtest/gtest.h>

#include <vector>

#include "kernel_fixture.hpp"
#include "scf/fitted/fit_blocks.hpp"

namespace qv {
namespace {

TEST_F(FittedKernel, RecordDoublesInPlaceOrCopied) {
  const std::vector<double> v = waves(0.5, 40);
  put("pad", std::vector<double>(3, 1.0));
  put("r", v);
  std::vector<double> buffer(10, -1.0);
  const double* x = fit::read_doubles("r", 8 * 5, buffer.data(), 10);
  EXPECT_NE(x, buffer.data()) << "a memory store shows the record in place";
  for (int t = 0; t < 10; ++t) EXPECT_EQ(x[t], v[5 + t]);
  EXPECT_EQ(buffer, std::vector<double>(10, -1.0));
  std::vector<double> spare;
  EXPECT_EQ(fit::read_doubles("r", 8 * 5, spare, 10), x);
  EXPECT_TRUE(spare.empty()) << "nothing to copy, nothing held";
  // A record starting off the alignment of a double is copied.
  disk_free("r");
  disk_write("odd", 0, "abc", 3);
  put("r", v);
  const double* y = fit::read_doubles("r", 0, buffer.data(), 10);
  EXPECT_EQ(y, buffer.data());
  for (int t = 0; t < 10; ++t) EXPECT_EQ(y[t], v[t]);
  const double* z = fit::read_doubles("r", 8 * 30, spare, 10);
  ASSERT_GE(spare.size(), 10u);
  EXPECT_EQ(z, spare.data());
  for (int t = 0; t < 10; ++t) EXPECT_EQ(z[t], v[30 + t]);
}

}  // namespace
}  // namespace qv
