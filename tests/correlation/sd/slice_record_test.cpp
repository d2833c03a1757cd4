// Sizes of the singles-doubles records against the slice dealing counted
// out by hand: process p holds the slices s < Ns with s mod Nproc = p.
#include <gtest/gtest.h>

#include <cstdint>

#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class SliceRecords : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 20, 0);
    char path[] = "";
    disk_open(path, -1);
  }
  void TearDown() override {
    disk_close();
    Nproc = 1;
    Iproc = 0;
    master = 1;
  }
};

// The local count for every (Nproc, Iproc, Ns) against a count of the owners.
TEST_F(SliceRecords, LocalSlicesCountTheOwnedSlices) {
  for (int np = 1; np <= 6; ++np)
    for (int p = 0; p < np; ++p)
      for (int ns = 0; ns <= 13; ++ns) {
        Nproc = np;
        Iproc = p;
        int64_t owned = 0;
        for (int s = 0; s < ns; ++s) owned += s % np == p ? 1 : 0;
        EXPECT_EQ(rsd_local_slices(ns), owned) << np << " " << p << " " << ns;
        for (int s = 0; s < ns; ++s)
          if (rsd_owns(s)) {
            EXPECT_EQ(rsd_slice_owner(s), p);
            EXPECT_LT(rsd_slice_slot(s), owned);
          }
      }
}

struct Shape {
  int rows, cols, m, Ns, K;
  int64_t bytes_p0, bytes_p2;  // on process 0 and 2 of 3
};

TEST_F(SliceRecords, SizesOfTheStandardShapes) {
  // vvoo with Nv 5, No 4 and 2 vectors: process 0 holds j = 0, 3; process 2
  // holds j = 2; packed nnno with N 4 over 2 slices: process 2 holds none;
  // whole records 8 bytes off the master; m or Ns 0 alone gives 0 bytes.
  const Shape shapes[] = {{5, 5, 4, 4, 2, 8 * 25 * 4 * 2 * 2, 8 * 25 * 4 * 1 * 2},
                          {4, -1, 4, 2, 1, 8 * 10 * 4, 0},
                          {5, 4, 0, 0, 3, 8 * 20 * 3, 8},
                          {5, 4, 0, 3, 1, 0, 0},
                          {5, 4, 2, 0, 1, 0, 0}};
  for (const Shape& s : shapes)
    for (int p : {0, 2}) {
      Nproc = 3;
      Iproc = p;
      master = p == 0 ? 1 : 0;
      rsd_alloc(sd_rec::kTvvoo, s.rows, s.cols, s.m, s.Ns, s.K);
      // An earlier record accepts only its own size again (else the store stops).
      disk_alloc(sd_rec::kGvvoo, 8);
      disk_alloc(sd_rec::kTvvoo, p == 0 ? s.bytes_p0 : s.bytes_p2);
      disk_free(sd_rec::kGvvoo);
      disk_free(sd_rec::kTvvoo);
    }
}

TEST_F(SliceRecords, NegativeExtentStops) {
  QV_EXPECT_STOP(rsd_alloc(sd_rec::kTvvoo, 3, 3, -1, 2, 1), "rsd_alloc\\('ci.Tvvoo'\\): negative extent");
}

}  // namespace
}  // namespace qv
