#include "control/startup.hpp"

#include <gtest/gtest.h>

#include "support/stop_expect.hpp"

namespace {

struct PairCase {
  int32_t memory[2];
  int32_t disk[2];
  int32_t memory_fixed[2];
  int32_t disk_fixed[2];
};

TEST(Startup, SystemPairsTakeTheFirstValue) {
  const PairCase cases[] = {
      {{512, -1}, {-100, 0}, {512, 512}, {-100, -100}},  // one value each
      {{256, 0}, {4, -100}, {256, 256}, {4, 4}},         // other sign
      {{256, 128}, {-512, -64}, {256, 128}, {-512, -64}},
      {{256, 128}, {2, 3}, {256, 128}, {2, 3}},
      {{256, 128}, {0, -5}, {256, 128}, {0, 0}},  // exactly one negative: other sign
  };
  for (const PairCase& c : cases) {
    qv::SystemSettings s{};
    s.memory[0] = c.memory[0];
    s.memory[1] = c.memory[1];
    s.disk[0] = c.disk[0];
    s.disk[1] = c.disk[1];
    qv::fix_system_pairs(s);
    EXPECT_EQ(s.memory[0], c.memory_fixed[0]);
    EXPECT_EQ(s.memory[1], c.memory_fixed[1]);
    EXPECT_EQ(s.disk[0], c.disk_fixed[0]);
    EXPECT_EQ(s.disk[1], c.disk_fixed[1]);
  }
}

TEST(Startup, Defaults) {
  int32_t memory[2];
  int32_t disk[2];
  char path[8] = "x";
  qv::defmem(memory, disk, path);
  EXPECT_EQ(memory[0], 256);
  EXPECT_EQ(memory[1], -1);
  EXPECT_EQ(disk[0], -512);
  EXPECT_EQ(disk[1], 0);
  EXPECT_EQ(path[0], '\0');
}

// One process: no failure lets the run go on; a failure prints its reason
// and stops.
TEST(Startup, AgreementOnOneProcess) {
  qv::startup_agree(nullptr);
  QV_EXPECT_STOP(qv::startup_agree("0: path?\n"), "^0: path\\?\n$");
}

}  // namespace
