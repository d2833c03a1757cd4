#include "control/startup.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "runtime/process.hpp"
#include "support/scratch_dir.hpp"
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

// A caught signal: both lines on standard error, status 1, the part-written
// file removed; an outside signal "was interrupted", a fault "failed" (SIGILL
// and SIGABRT, which the sanitizers leave to the program).
TEST(Startup, SignalSaysWhyTheRunEnded) {
  struct Case {
    int signal_number;
    const char* why;
  };
  const Case cases[] = {{SIGINT, "was interrupted by"}, {SIGTERM, "was interrupted by"},
                        {SIGHUP, "was interrupted by"}, {SIGILL, "failed on"},
                        {SIGABRT, "failed on"}};
  qv::test::ScratchDir dir("qv_sigh");
  ASSERT_FALSE(dir.path().empty());
  for (const Case& c : cases) {
    const std::string n = std::to_string(c.signal_number);
    const std::string partial = dir.write("orbitals.partial", "x");
    ASSERT_FALSE(partial.empty());
    EXPECT_EXIT(
        {
          qv::setsig();
          qv::hold_partial_file(partial.c_str());
          std::raise(c.signal_number);
        },
        testing::ExitedWithCode(1),
        "^\n  process 0 got signal " + n + "\n the run " + c.why + " signal " + n + ": no result\n$")
        << n;
    EXPECT_FALSE(std::filesystem::exists(partial)) << n;
  }
}

}  // namespace
