// Message passing and the process group with one process, without MPI:
// every operation returns at once and leaves its buffer as it was.
#include "runtime/message.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/process.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

TEST(Message, OneProcessGlobals) {
  EXPECT_EQ(Iproc, 0);
  EXPECT_EQ(Nproc, 1);
  EXPECT_EQ(master, 1);
  EXPECT_EQ(Mhost, 1);
  EXPECT_EQ(mhost(), 1);
  EXPECT_FALSE(mpi_active());
  barrier();  // nothing to wait for
}

// Started without a launcher, the process group is one process and never
// starts MPI: the start, the clock, the shared blocks and the end all work
// without it.
TEST(Message, WithoutALauncherTheGroupIsOneProcessWithoutMpi) {
  for (const char* name : {"PMI_RANK", "PMI_SIZE", "PMI_FD", "PMI_PORT", "PMIX_RANK", "PMIX_NAMESPACE"})
    unsetenv(name);
  int argc = 1;
  char name[] = "test";
  char* args[] = {name, nullptr};
  char** argv = args;
  int level = -1;
  mpi_init_thread(&argc, &argv, &level);
  mpi_init(&argc, &argv);
  EXPECT_FALSE(mpi_active());
  EXPECT_EQ(level, 1);
  int size = 0;
  int rank = -1;
  mpi_comm_size(&size);
  mpi_comm_rank(&rank);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(rank, 0);
  const double t0 = mpi_wtime();
  EXPECT_GE(mpi_wtime(), t0);
  void* block = mpi_shared_alloc(64);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, 64);
  mpi_shared_free(block);
  mpi_finalize();
  EXPECT_FALSE(mpi_active());
}

TEST(Message, TypeSizes) {
  const struct {
    int type;
    int size;
  } cases[] = {{kMsgChar, 1}, {kMsgInt32, 4}, {kMsgDouble, 8}, {kMsgInt64, 8}, {-1, 0}, {4, 0}, {'b', 0}};
  for (const auto& c : cases) EXPECT_EQ(mpi_type_size(c.type), c.size) << c.type;
}

TEST(Message, PieceSizes) {
  int sizes[2] = {0, 0};
  mpi_bsiz(sizes);
  EXPECT_EQ(sizes[0], 131072);
  EXPECT_EQ(sizes[1], 32768);
}

TEST(Message, EveryOperationReturnsAtOnceAndLeavesTheBuffer) {
  // Process 1 does not exist: a send or receive that went to MPI would fail
  // or wait for ever.
  const int ops[] = {'s', 'r', 'b', '+', '<', '>', 0, -1, 'x'};
  const int types[] = {kMsgChar, kMsgInt32, kMsgDouble, kMsgInt64};
  constexpr int kBytes = 64;
  unsigned char guard[kBytes];
  for (int i = 0; i < kBytes; ++i) guard[i] = static_cast<unsigned char>(0xA5 ^ i);
  for (int op : ops) {
    for (int type : types) {
      for (int proc : {0, 1}) {
        unsigned char buffer[kBytes];
        std::memcpy(buffer, guard, kBytes);
        mpi_message(buffer, kBytes / 8, type, proc, op);
        EXPECT_EQ(std::memcmp(buffer, guard, kBytes), 0) << "op " << op << " type " << type;
      }
    }
  }
}

TEST(Message, SumOfOneProcessIsTheBufferItself) {
  double a[5] = {1.5, -2.0, 0.0, 1e300, -1e-300};
  const double b[5] = {1.5, -2.0, 0.0, 1e300, -1e-300};
  mpi_message(a, 5, kMsgDouble, 0, '+');
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]);
  int64_t big[2] = {INT64_MAX, INT64_MIN};
  mpi_message(big, 2, kMsgInt64, 0, '+');
  EXPECT_EQ(big[0], INT64_MAX);
  EXPECT_EQ(big[1], INT64_MIN);
}

TEST(Message, StatisticsStoreNothing) {
  MessageStats s{-7, -8, -9, -10, 3.5, 4.5};
  double d = 2.0;
  mpi_message(&d, 1, kMsgDouble, 0, 'b');  // would be counted with more processes
  mpi_message(&s, 1, kMsgChar, 0, 'i');
  EXPECT_EQ(s.sent, -7);
  EXPECT_EQ(s.received, -8);
  EXPECT_EQ(s.kb_sent, -9);
  EXPECT_EQ(s.kb_received, -10);
  EXPECT_EQ(s.send_seconds, 3.5);
  EXPECT_EQ(s.receive_seconds, 4.5);
  EXPECT_EQ(sizeof(MessageStats), 32u);
}

TEST(Message, TracedFormPrintsTheCallAndDoesNothingElse) {
  int32_t v[3] = {4, 5, 6};
  char where[32];
  std::snprintf(where, sizeof where, "%p", static_cast<void*>(v));
  testing::internal::CaptureStdout();
  mpi_message_print(v, 3, kMsgInt32, 0, 'b', "scf.cpp", 42);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string("0000: scf.cpp:42 message(") + where + ",3,1,0,b)\n");
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[2], 6);
}

TEST(Message, StatisticsTableIsEmptyWithOneProcess) {
  testing::internal::CaptureStdout();
  parstat();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Message, SharedBlockOfOneProcessIsOrdinaryMemory) {
  for (int64_t bytes : {int64_t{0}, int64_t{24}, int64_t{1} << 20}) {
    auto* block = static_cast<char*>(mpi_shared_alloc(bytes, bytes == 24));
    ASSERT_NE(block, nullptr);
    for (int64_t k = 0; k < bytes; ++k) block[k] = static_cast<char>(k);
    mpi_shared_free(block);
  }
  mpi_shared_free(nullptr);  // not handed out: nothing happens
}

TEST(ProcessDeathTest, StopFlushesStandardOutputAndEndsWithCode1) {
  QV_EXPECT_STOP(
      {
        std::printf(" reason without newline");
        stop();
      },
      "^ reason without newline$");
}

TEST(ProcessDeathTest, StopfPrintsItsReason) {
  QV_EXPECT_STOP(stopf(" bad value %d in '%s'\n", 42, "scf"), "^ bad value 42 in 'scf'\n$");
}

// With one process there is nobody to wait for: the reason, then code 1.
TEST(ProcessDeathTest, StopTogetherAloneIsStopf) {
  QV_EXPECT_STOP(stop_together(" theory %s refused\n", "XYZ"), "^ theory XYZ refused\n$");
}

TEST(ProcessDeathTest, MissingDriverNamesItself) {
  QV_EXPECT_STOP(not_available("task %s", "XYZ"), "^\n task XYZ is not available yet\n$");
}

}  // namespace
}  // namespace qv
