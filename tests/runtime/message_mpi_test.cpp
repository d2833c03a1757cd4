// Message passing inside a real process group (run under mpiexec with 2, 3
// and 4 processes). Every process runs every test in step: the collective
// calls are unconditional and checks use EXPECT, so that a failure on one
// process never leaves the others waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

MessageStats stats() {
  MessageStats s{};
  mpi_message(&s, 1, kMsgChar, 0, 'i');
  return s;
}

// Operation 0 with the start-up piece sizes: new reduction buffer, statistics zero.
void clear_stats() {
  int sizes[2];
  mpi_bsiz(sizes);
  mpi_message(sizes, 2, kMsgInt32, 0, 0);
}

// Sent on one side, received on the other, in messages and whole kilobytes.
void expect_stats(const MessageStats& s, int sent, int kb_sent, int received, int kb_received) {
  EXPECT_EQ(s.sent, sent) << "process " << Iproc;
  EXPECT_EQ(s.kb_sent, kb_sent) << "process " << Iproc;
  EXPECT_EQ(s.received, received) << "process " << Iproc;
  EXPECT_EQ(s.kb_received, kb_received) << "process " << Iproc;
  EXPECT_GE(s.send_seconds, 0.0);
  EXPECT_GE(s.receive_seconds, 0.0);
}

TEST(MessageMpi, GroupGlobals) {
  int size = 0;
  int rank = -1;
  mpi_comm_size(&size);
  mpi_comm_rank(&rank);
  EXPECT_TRUE(mpi_active());
  EXPECT_EQ(Nproc, size);
  EXPECT_GE(Nproc, 2);
  EXPECT_EQ(Iproc, rank);
  EXPECT_EQ(master, rank == 0 ? 1 : 0);
  // Every process numbered once: 0 .. Nproc-1 add up to Nproc (Nproc-1) / 2.
  int32_t sum = Iproc;
  int32_t low = Iproc;
  int32_t high = Iproc;
  mpi_message(&sum, 1, kMsgInt32, 0, '+');
  mpi_message(&low, 1, kMsgInt32, 0, '<');
  mpi_message(&high, 1, kMsgInt32, 0, '>');
  if (master) {
    EXPECT_EQ(sum, Nproc * (Nproc - 1) / 2);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, Nproc - 1);
  }
  // The test runs on one machine.
  EXPECT_EQ(Mhost, 1);
  EXPECT_EQ(mhost(), 1);
}

TEST(MessageMpi, BroadcastOf40000DoublesIsOneMessage) {
  constexpr int kCount = 40000;  // 320,000 bytes: pieces of 16,384, 16,384, 7,232
  for (int root : {0, Nproc - 1}) {
    std::vector<double> v(kCount, -1.0);
    if (Iproc == root)
      for (int j = 0; j < kCount; ++j) v[j] = 0.5 * j + root;
    clear_stats();
    mpi_message(v.data(), kCount, kMsgDouble, root, 'b');
    const MessageStats s = stats();
    int wrong = 0;
    for (int j = 0; j < kCount; ++j) wrong += v[j] != 0.5 * j + root;
    EXPECT_EQ(wrong, 0) << "process " << Iproc << " root " << root;
    if (Iproc == root)
      expect_stats(s, 1, 312, 0, 0);  // 320,000 / 1024 = 312.5
    else
      expect_stats(s, 0, 0, 1, 312);
  }
}

TEST(MessageMpi, SumOf5000DoublesOnlyOnTheRoot) {
  constexpr int kCount = 5000;  // pieces of 4,096 and 904
  for (int root : {0, Nproc - 1}) {
    std::vector<double> v(kCount);
    for (int j = 0; j < kCount; ++j) v[j] = Iproc + 0.25 * j;
    clear_stats();
    mpi_message(v.data(), kCount, kMsgDouble, root, '+');
    const MessageStats s = stats();
    // Small integers and quarters: every partial sum is exact.
    const double ranks = Nproc * (Nproc - 1) / 2.0;
    int wrong = 0;
    for (int j = 0; j < kCount; ++j) {
      const double expected = Iproc == root ? ranks + Nproc * 0.25 * j : Iproc + 0.25 * j;
      wrong += v[j] != expected;
    }
    EXPECT_EQ(wrong, 0) << "process " << Iproc << " root " << root;
    if (Iproc == root)
      expect_stats(s, 0, 0, 1, 39);  // 40,000 / 1024 = 39.06
    else
      expect_stats(s, 1, 39, 0, 0);
  }
}

// Element j of process p in the 64-bit sum. Element 0 holds 1, 2 and 2^40 on
// processes 0, 1 and 2 (2^40 + 3 over three processes), 2^(39+p) beyond;
// the others lie near +-2^58, where a sum through doubles would lose the
// low bits.
int64_t int64_term(int p, int j) {
  if (j == 0) return p == 0 ? 1 : p == 1 ? 2 : int64_t{1} << (38 + p);
  const int64_t base = (int64_t{1} << 58) + int64_t{p} * j;
  return j % 2 == 1 ? -base : base;
}

TEST(MessageMpi, Int64SumIsExact) {
  constexpr int kCount = 10000;  // pieces of 4,096, 4,096 and 1,808
  for (int root : {0, Nproc - 1}) {
    std::vector<int64_t> v(kCount);
    for (int j = 0; j < kCount; ++j) v[j] = int64_term(Iproc, j);
    clear_stats();
    mpi_message(v.data(), kCount, kMsgInt64, root, '+');
    const MessageStats s = stats();
    if (Iproc == root) {
      // Closed forms: sum of 2^(38+p) for p = 2 .. N-1 is 2^40 (2^(N-2) - 1).
      const int64_t first = 3 + (Nproc > 2 ? (int64_t{1} << 40) * ((int64_t{1} << (Nproc - 2)) - 1) : 0);
      EXPECT_EQ(v[0], first);
      if (Nproc == 3) {
        EXPECT_EQ(v[0], (int64_t{1} << 40) + 3);
      }
      int wrong = 0;
      for (int j = 1; j < kCount; ++j) {
        const int64_t base = int64_t{Nproc} * (int64_t{1} << 58) + int64_t{j} * Nproc * (Nproc - 1) / 2;
        wrong += v[j] != (j % 2 == 1 ? -base : base);
      }
      EXPECT_EQ(wrong, 0) << "root " << root;
      expect_stats(s, 0, 0, 1, 78);  // 80,000 / 1024 = 78.1
    } else {
      int wrong = 0;
      for (int j = 0; j < kCount; ++j) wrong += v[j] != int64_term(Iproc, j);
      EXPECT_EQ(wrong, 0) << "process " << Iproc;
      expect_stats(s, 1, 78, 0, 0);
    }
  }
}

// Process p holds ((p + j) mod N) * 1000 + j - 2500 at element j: over the
// processes the minimum is j - 2500 and the maximum (N - 1) * 1000 + j - 2500.
template <class T>
void check_min_max(int type) {
  constexpr int kCount = 9000;  // several pieces for every type
  auto term = [](int p, int j) { return static_cast<T>(((p + j) % Nproc) * 1000 + j - 2500); };
  for (int op : {'<', '>'}) {
    std::vector<T> v(kCount);
    for (int j = 0; j < kCount; ++j) v[j] = term(Iproc, j);
    mpi_message(v.data(), kCount, type, 0, op);
    int wrong = 0;
    for (int j = 0; j < kCount; ++j) {
      const T expected = !master ? term(Iproc, j)
                         : op == '<' ? static_cast<T>(j - 2500)
                                     : static_cast<T>((Nproc - 1) * 1000 + j - 2500);
      wrong += v[j] != expected;
    }
    EXPECT_EQ(wrong, 0) << "process " << Iproc << " type " << type << " op " << static_cast<char>(op);
  }
}

TEST(MessageMpi, MinimumAndMaximum) {
  check_min_max<double>(kMsgDouble);
  check_min_max<int32_t>(kMsgInt32);
  check_min_max<int64_t>(kMsgInt64);
}

TEST(MessageMpi, CharSumAndBroadcast) {
  // Sum of 40,000 signed chars (pieces of 32,768 and 7,232): process p holds
  // ((j mod 5) - 2) (p + 1), so the root gets ((j mod 5) - 2) N (N + 1) / 2.
  constexpr int kSum = 40000;
  std::vector<signed char> c(kSum);
  auto term = [](int p, int j) { return static_cast<signed char>((j % 5 - 2) * (p + 1)); };
  for (int j = 0; j < kSum; ++j) c[j] = term(Iproc, j);
  mpi_message(c.data(), kSum, kMsgChar, 0, '+');
  int wrong = 0;
  for (int j = 0; j < kSum; ++j)
    wrong += c[j] != (master ? (j % 5 - 2) * Nproc * (Nproc + 1) / 2 : term(Iproc, j));
  EXPECT_EQ(wrong, 0) << "process " << Iproc;

  // Broadcast of 200,000 bytes: pieces of 131,072 and 68,928.
  constexpr int kBcast = 200000;
  std::vector<char> b(kBcast, 0);
  if (master)
    for (int j = 0; j < kBcast; ++j) b[j] = static_cast<char>((j * 31 + 7) % 128);
  clear_stats();
  mpi_message(b.data(), kBcast, kMsgChar, 0, 'b');
  const MessageStats s = stats();
  wrong = 0;
  for (int j = 0; j < kBcast; ++j) wrong += b[j] != static_cast<char>((j * 31 + 7) % 128);
  EXPECT_EQ(wrong, 0) << "process " << Iproc;
  if (master)
    expect_stats(s, 1, 195, 0, 0);  // 200,000 / 1024 = 195.3
  else
    expect_stats(s, 0, 0, 1, 195);
}

TEST(MessageMpi, SendAndReceiveInPieces) {
  // 320,000 bytes from process 0 to 1 and 133,332 bytes back, both longer
  // than one 131,072-byte piece; the others take no part.
  constexpr int kDoubles = 40000;
  constexpr int kInts = 33333;
  std::vector<double> d(kDoubles, 0.0);
  std::vector<int32_t> k(kInts, 0);
  clear_stats();
  if (Iproc == 0) {
    for (int j = 0; j < kDoubles; ++j) d[j] = std::ldexp(j + 1.0, -7);
    mpi_message(d.data(), kDoubles, kMsgDouble, 1, 's');
    mpi_message(k.data(), kInts, kMsgInt32, 1, 'r');
    int wrong = 0;
    for (int j = 0; j < kInts; ++j) wrong += k[j] != 3 * j - 50000;
    EXPECT_EQ(wrong, 0);
    expect_stats(stats(), 1, 312, 1, 130);  // 133,332 / 1024 = 130.2
  } else if (Iproc == 1) {
    mpi_message(d.data(), kDoubles, kMsgDouble, 0, 'r');
    int wrong = 0;
    for (int j = 0; j < kDoubles; ++j) wrong += d[j] != std::ldexp(j + 1.0, -7);
    EXPECT_EQ(wrong, 0);
    for (int j = 0; j < kInts; ++j) k[j] = 3 * j - 50000;
    mpi_message(k.data(), kInts, kMsgInt32, 0, 's');
    expect_stats(stats(), 1, 130, 1, 312);
  } else {
    expect_stats(stats(), 0, 0, 0, 0);
  }
  barrier();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string s;
  while (std::getline(in, s)) lines.push_back(s);
  return lines;
}

TEST(MessageMpi, ThreeMessagesOf2048BytesShowAs6KB) {
  clear_stats();
  std::vector<double> d(256);  // 2,048 bytes
  for (int m = 0; m < 3; ++m) {
    if (Iproc == 1) {
      for (int j = 0; j < 256; ++j) d[j] = 1000.0 * m + j;
      mpi_message(d.data(), 256, kMsgDouble, 0, 's');
    } else if (Iproc == 0) {
      mpi_message(d.data(), 256, kMsgDouble, 1, 'r');
      EXPECT_EQ(d[255], 1000.0 * m + 255);
    }
  }
  const MessageStats s = stats();
  if (Iproc == 1)
    expect_stats(s, 3, 6, 0, 0);
  else if (Iproc == 0)
    expect_stats(s, 0, 0, 3, 6);
  else
    expect_stats(s, 0, 0, 0, 0);

  // The table shows the statistics from before its own messages.
  testing::internal::CaptureStdout();
  parstat();
  const std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());
  if (master) {
    EXPECT_EQ(lines.size(), static_cast<size_t>(2 + Nproc));
    if (lines.size() == static_cast<size_t>(2 + Nproc)) {
      EXPECT_EQ(lines[0], " Message passing statistics:");
      EXPECT_EQ(lines[1], " node     sent KB   # msg    time          received      time");
      // " %4d  %10d %7d %7.1lf  %10d %7d %7.1lf": process, KB and messages
      // sent, seconds, KB and messages received, seconds.
      EXPECT_EQ(lines[3].substr(0, 26), "    1           6       3 ");
      EXPECT_EQ(lines[2].substr(0, 26), "    0           0       0 ");
      EXPECT_EQ(lines[2].substr(33, 20), "           6       3");
      for (int p = 0; p < Nproc; ++p) {
        const std::string& l = lines[2 + p];
        EXPECT_EQ(l.size(), 61u) << l;
        int node = -1, kb_sent = -1, sent = -1, kb_received = -1, received = -1;
        double ts = -1, tr = -1;
        EXPECT_EQ(std::sscanf(l.c_str(), "%d %d %d %lf %d %d %lf", &node, &kb_sent, &sent, &ts,
                              &kb_received, &received, &tr),
                  7)
            << l;
        EXPECT_EQ(node, p);
        EXPECT_EQ(kb_sent, p == 1 ? 6 : 0) << l;
        EXPECT_EQ(sent, p == 1 ? 3 : 0) << l;
        EXPECT_EQ(kb_received, p == 0 ? 6 : 0) << l;
        EXPECT_EQ(received, p == 0 ? 3 : 0) << l;
        EXPECT_GE(ts, 0.0);
        EXPECT_GE(tr, 0.0);
      }
    }
    // The records of the other processes came in after the master's was taken.
    EXPECT_EQ(stats().received, 3 + (Nproc - 1));
  } else {
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(stats().sent, Iproc == 1 ? 4 : 1);
  }
}

TEST(MessageMpi, PiecesSmallerThanAnElementStillMoveWholeElements) {
  // Piece sizes of 4 bytes: one double or 64-bit integer per piece, and a
  // reduction buffer that still holds one of them.
  int tiny[2] = {4, 4};
  mpi_message(tiny, 2, kMsgInt32, 0, 0);
  double d[5];
  int64_t k[5];
  for (int j = 0; j < 5; ++j) {
    d[j] = master ? 1.5 * j : -1.0;
    k[j] = (int64_t{1} << 50) + Iproc;
  }
  mpi_message(d, 5, kMsgDouble, 0, 'b');
  mpi_message(d, 5, kMsgDouble, 0, '+');
  mpi_message(k, 5, kMsgInt64, 0, '+');
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(d[j], master ? 1.5 * j * Nproc : 1.5 * j);
    EXPECT_EQ(k[j], master ? Nproc * (int64_t{1} << 50) + Nproc * (Nproc - 1) / 2
                           : (int64_t{1} << 50) + Iproc);
  }
  const MessageStats s = stats();
  expect_stats(s, master ? 1 : 2, 0, master ? 2 : 1, 0);
  clear_stats();  // the start-up piece sizes again
}

TEST(MessageMpi, EmptyMessagesMoveNothingButCount) {
  // No MPI call for zero elements, so unpaired sends and receives return.
  clear_stats();
  double d = 7.0;
  mpi_message(&d, 0, kMsgDouble, (Iproc + 1) % Nproc, 's');
  mpi_message(&d, 0, kMsgDouble, (Iproc + Nproc - 1) % Nproc, 'r');
  mpi_message(&d, 0, kMsgDouble, 0, '+');
  EXPECT_EQ(d, 7.0);
  expect_stats(stats(), master ? 1 : 2, 0, master ? 2 : 1, 0);
}

TEST(MessageMpi, InvalidTypeAndUnknownOperationDoNothing) {
  clear_stats();
  int64_t v[4] = {Iproc, Iproc, Iproc, Iproc};
  mpi_message(v, 4, 7, 0, 'b');
  mpi_message(v, 4, -1, 0, '+');
  mpi_message(v, 4, kMsgInt64, 0, 'x');
  mpi_message(v, 4, kMsgInt64, 0, 'i' + 1);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(v[j], Iproc);
  const MessageStats a = stats();
  const MessageStats b = stats();  // 'i' itself is not counted
  expect_stats(a, 0, 0, 0, 0);
  expect_stats(b, 0, 0, 0, 0);
}

TEST(MessageMpi, TracedFormPrintsAndPasses) {
  int32_t v[3] = {0, 0, 0};
  if (master) v[0] = 11, v[1] = 22, v[2] = 33;
  char expected[128];
  std::snprintf(expected, sizeof expected, "%04d: here.cpp:7 message(%p,3,1,0,b)\n", Iproc,
                static_cast<void*>(v));
  testing::internal::CaptureStdout();
  mpi_message_print(v, 3, kMsgInt32, 0, 'b', "here.cpp", 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(v[0], 11);
  EXPECT_EQ(v[1], 22);
  EXPECT_EQ(v[2], 33);
}

// The test runs on one host: every process sees what the others wrote
// before the barrier, and an atomic counter in the block hands out each
// number once.
TEST(MessageMpi, SharedBlockIsTheSameMemoryEverywhere) {
  constexpr int64_t kTurns = 1000;
  char* block = static_cast<char*>(mpi_shared_alloc(64 + 8 * int64_t{Nproc} + 4 * kTurns));
  ASSERT_NE(block, nullptr);
  auto* counter = reinterpret_cast<int64_t*>(block);
  auto* slots = reinterpret_cast<int64_t*>(block + 64);
  auto* taken = reinterpret_cast<int32_t*>(block + 64 + 8 * int64_t{Nproc});
  if (master) *counter = 0;
  slots[Iproc] = 100 + Iproc;
  for (int64_t t = Iproc; t < kTurns; t += Nproc) taken[t] = 0;
  barrier();
  for (int q = 0; q < Nproc; ++q) EXPECT_EQ(slots[q], 100 + q) << "process " << Iproc;
  std::atomic_ref<int64_t> next(*counter);
  for (int64_t t = next.fetch_add(1); t < kTurns; t = next.fetch_add(1)) taken[t] += 1 + Iproc;
  barrier();
  if (master) {
    int64_t once = 0;
    for (int64_t t = 0; t < kTurns; ++t) once += taken[t] >= 1 && taken[t] <= Nproc ? 1 : 0;
    EXPECT_EQ(once, kTurns);
  }
  mpi_shared_free(block);
}

// Mapped at one address everywhere: a pointer that one process leaves in
// the block leads every process to the same bytes.
TEST(MessageMpi, SameAddressBlockKeepsPointers) {
  struct Cell {
    const int64_t* to;
    int64_t value;
  };
  auto* cells = static_cast<Cell*>(mpi_shared_alloc(int64_t{Nproc} * static_cast<int64_t>(sizeof(Cell)), true));
  ASSERT_NE(cells, nullptr);
  // Each process points its cell at the next process's value.
  cells[Iproc].value = 7 * Iproc + 1;
  cells[Iproc].to = &cells[(Iproc + 1) % Nproc].value;
  barrier();
  for (int q = 0; q < Nproc; ++q) EXPECT_EQ(*cells[q].to, 7 * ((q + 1) % Nproc) + 1) << "process " << Iproc;
  barrier();
  mpi_shared_free(cells);
}

}  // namespace
}  // namespace qv
