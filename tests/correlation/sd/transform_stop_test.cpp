// The one error path of the transformation kernels: an antisymmetrised last
// quarter needs as many new orbitals as the block has rows.
#include <gtest/gtest.h>

#include <cstdint>

#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/transform.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv::transform_stop_test {
namespace {

TEST(TransformStops, AntisymmetrisedBlockNeedsASquarePair) {
  memm(nullptr, uint64_t{1} << 20, 0);
  char path[] = "";
  disk_open(path, -1);
  QV_EXPECT_STOP(usd_RmjklCmi(sd_rec::kRoooo, sd_rec::kRnooo, sd_rec::kCa, 4, 0, 2, 3, 2, 2, -1),
                 "usd_RmjklCmi\\('ci.Roooo'\\): antisymmetrised block needs count = m1 \\(count 2, m1 3\\)");
  disk_close();
}

}  // namespace
}  // namespace qv::transform_stop_test
