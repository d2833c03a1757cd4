// The memory error of the AO pair contractions: with less free arena than
// one pair or one orbital of the batch needs, they stop with one line naming the need and
// the key to raise, instead of looping without advancing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "correlation/sd/ao/pair_exchange.hpp"
#include "correlation/sd/ao/three_index_density.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv::pair_exchange_stop_test {
namespace {

namespace br = block_record;

// An integral record of one shell of n functions and no block.
void empty_record(const char* name, int n) {
  std::vector<unsigned char> h(br::header_bytes(1), 0);
  const int32_t w[4] = {1, 1, 0, n};  // largest, shells, table
  std::memcpy(h.data() + br::kLargestAt, w, sizeof w);
  disk_write(name, 0, h.data(), static_cast<int64_t>(h.size()));
}

TEST(PairExchangeStops, TooLittleMemoryForOnePairStops) {
  memm(nullptr, uint64_t{1} << 20, 0);
  char path[] = "";
  disk_open(path, -16);
  constexpr int n = 200;  // a pair matrix of 320 kB against a 1 MB arena
  empty_record("VNNNN", n);
  rsd_alloc(sd_rec::kTvvoo, n, n, 1, 1, 1);
  rsd_alloc(sd_rec::kGvvoo, n, n, 1, 1, 1);
  QV_EXPECT_STOP(FKnnooI(sd_rec::kGvvoo, sd_rec::kTvvoo, "VNNNN", 1, 1, 1),
                 "FKnnooI: one pair needs 960000 bytes of free memory, [0-9]+ free\\. Raise \"memory\" in \\$system\\.");
  QV_EXPECT_STOP(DKnnooI(sd_rec::kTvvoo, sd_rec::kGvvoo, "VNNNN", 1, 1, 2, 1.0),
                 "DKnnooI: one pair needs 960000 bytes of free memory");
  // One slot of the blocked density, 200 (200^2 + 200^2) / 2 doubles, and the
  // results and scratch, 200 + 200 201 / 2.
  QV_EXPECT_STOP(YnnnoI(sd_rec::kTvvoo, "VNNNN", sd_rec::kCa, n, 0, 1),
                 "YnnnoI: one orbital needs 64162400 bytes of free memory, [0-9]+ free\\. Raise \"memory\" in \\$system\\.");
  disk_close();
}

}  // namespace
}  // namespace qv::pair_exchange_stop_test
