// The largest-amplitude lists inside a process group (ctest runs 1, 2 and 3
// processes): the same lines on any number of processes, largest magnitude
// first with signs kept, an entry equal to the threshold printed, ties in
// the order of the slices, the singles numbering past the occupied orbitals,
// the one-hole lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::amplitude_print_test {
namespace {

namespace r = sd_rec;

class AmplitudePrint : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(AmplitudePrint, DoublesInDecreasingMagnitudeWithSlicesInOrder) {
  constexpr int No = 3, Nv = 2;
  test::Dense T{{Nv, Nv, No, No}, std::vector<double>(Nv * Nv * No * No, 0.01)};
  T.at(1, 0, 2, 1) = -0.5;  // slice 1
  T.at(0, 1, 0, 2) = 0.3;   // slice 2
  T.at(1, 1, 1, 0) = -0.3;  // slice 0: ties with the entry above, printed first
  T.at(0, 0, 1, 2) = 0.1;   // equals the threshold
  test::put(r::kTvvoo, T);
  testing::internal::CaptureStdout();
  rsd_print_vvoo(r::kTvvoo, 0, No, Nv, 8, 0.1);
  const std::string out = testing::internal::GetCapturedStdout();
  if (master)
    EXPECT_EQ(out,
              "  3, 2 ->   5,  4 : -0.5000000\n"
              "  2, 1 ->   5,  5 : -0.3000000\n"
              "  1, 3 ->   4,  5 :  0.3000000\n"
              "  2, 3 ->   4,  4 :  0.1000000\n");
  else
    EXPECT_EQ(out, "");
}

TEST_F(AmplitudePrint, SinglesNumberedPastTheOccupiedOrbitals) {
  constexpr int No = 5, Nv = 4;
  std::vector<double> t(No * Nv, 0.0);
  t[2 + Nv * 3] = -0.25;
  t[0 + Nv * 0] = 0.05;
  rsd_alloc(r::kTvo, Nv, No, 0, 0, 1);
  if (master) disk_write(r::kTvo, 0, t.data(), 8 * No * Nv);
  testing::internal::CaptureStdout();
  rsd_print_vo(r::kTvo, 0, No, Nv, 16, 0.1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, master ? "  4    ->   8     : -0.2500000\n" : "");
}

TEST_F(AmplitudePrint, OneHoleAmplitudesWithAStar) {
  constexpr int No = 4;
  const std::vector<double> x = {0.05, -0.4, 0.1, 0.4};
  rsd_alloc(r::kUvo, No, 1, 0, 0, 1);
  if (master) disk_write(r::kUvo, 0, x.data(), 8 * No);
  testing::internal::CaptureStdout();
  rsd_print_o(r::kUvo, 1, No, 3, 0.1);
  const std::string out = testing::internal::GetCapturedStdout();
  // Equal magnitudes keep the lower orbital first; 0.1 equals the threshold
  // and is printed, nmax leaves out the fourth.
  EXPECT_EQ(out, master ? "  3    -> *     : -0.4000000\n  5    -> *     :  0.4000000\n  4    -> *     :  0.1000000\n" : "");
}

}  // namespace
}  // namespace qv::amplitude_print_test
