// Memory arena: block layout, stack-order release, inner resizes, the free
// space query, the chain print and every fatal report. Expected sizes and
// addresses are worked out by hand from the layout: every block is a 64-byte
// header plus its data rounded up to 64 bytes, and the top header needs 64
// bytes of its own.
#include "runtime/arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/stop_expect.hpp"

namespace qv {
namespace {

char* alloc(uint64_t bytes) { return static_cast<char*>(memm(nullptr, bytes, 1)); }

uint64_t query(int op) {
  uint64_t value = 0;
  memm(&value, 0, op);
  return value;
}

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

std::string pointer_text(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

void fill(char* p, uint64_t n, int seed) {
  for (uint64_t i = 0; i < n; ++i) p[i] = static_cast<char>((seed * 31 + static_cast<int>(i)) & 0x7f);
}

bool holds(const char* p, uint64_t n, int seed) {
  for (uint64_t i = 0; i < n; ++i)
    if (p[i] != static_cast<char>((seed * 31 + static_cast<int>(i)) & 0x7f)) return false;
  return true;
}

template <class F>
std::string printed(F&& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

constexpr uint64_t kArenaBytes = 1 << 20;

class Arena : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, kArenaBytes, 0); }
};

TEST(ArenaPointer, MemmIsMemfunc) { EXPECT_EQ(memm, &memfunc); }

// Distance from one block's data to the next block's data: 64 + rounded size.
TEST_F(Arena, BlockSizesRoundUpToSixtyFourBytes) {
  struct Case {
    uint64_t bytes;
    uintptr_t step;
  };
  const Case cases[] = {{0, 64}, {1, 128}, {63, 128}, {64, 128}, {65, 192}, {1000, 1088}};
  for (const Case& c : cases) {
    char* p = alloc(c.bytes);
    char* q = alloc(0);
    EXPECT_EQ(addr(q) - addr(p), c.step) << c.bytes << " bytes";
    EXPECT_EQ(addr(p) % 64, 0u);
  }
}

TEST_F(Arena, OneByteTakesBlockAndHeader) {
  char* p = alloc(1);
  // First header + 64 data + the new top header.
  EXPECT_EQ(query('u'), 192u);
  EXPECT_EQ(addr(memm(p, 0, 3)), addr(p) + 64 + 64);
}

TEST_F(Arena, ZeroBytesGiveDataAtTheNextTop) {
  char* p = alloc(0);
  // Op 3 on the last block returns the top's data address, top header + 64.
  EXPECT_EQ(addr(memm(p, 0, 3)), addr(p) + 64);
  EXPECT_EQ(addr(alloc(8)), addr(p) + 64);
}

TEST_F(Arena, HeaderWordsHoldLinksAndCheckValues) {
  char* a = alloc(64);
  char* b = alloc(0);
  uint64_t w[8];
  std::memcpy(w, b - 64, sizeof w);
  EXPECT_EQ(w[0], addr(a) - 64);
  EXPECT_EQ(w[1], addr(b));  // a zero-size block's next header sits at its data
  EXPECT_EQ(w[2], ~w[0]);
  EXPECT_EQ(w[3], ~w[1]);
  EXPECT_EQ(w[4] | w[5] | w[6] | w[7], 0u);
  std::memcpy(w, b, sizeof w);  // the top
  EXPECT_EQ(w[0], addr(b) - 64);
  EXPECT_EQ(w[1], 0u);
  EXPECT_EQ(w[3], ~uint64_t{0});
}

TEST_F(Arena, RecreatingStartsAFreshArena) {
  alloc(5000);
  memm(nullptr, 4096, 0);
  EXPECT_EQ(query('u'), 0u);
  EXPECT_EQ(query('m'), 4096u - 128u);
  EXPECT_EQ(query('v'), 64u);
}

// 'm': 1,024 bytes left (an arena of 1,024 bytes) give 896, and exactly 896
// then fit with the top header ending at the arena's end.
TEST_F(Arena, FreeSpaceFitsExactly) {
  memm(nullptr, 1024, 0);
  EXPECT_EQ(query('m'), 896u);
  alloc(896);
  EXPECT_EQ(query('m'), 0u);
  EXPECT_EQ(query('u'), 1024u);
  QV_EXPECT_STOP(alloc(0), "need 960 \\+ 128 = 1088 bytes\\. Raise \"memory\" in \\$system\\.");
}

TEST_F(Arena, FreeSpaceOneByteMoreDoesNotFit) {
  memm(nullptr, 1024, 0);
  QV_EXPECT_STOP(alloc(897), "need 0 \\+ 1088 = 1088 bytes\\. Raise \"memory\" in \\$system\\.");
}

// The reported free space is a multiple of 64 that one more allocation takes,
// at every fill level and for arena sizes that are not multiples of 64.
TEST_F(Arena, FreeSpaceIsAlwaysAllocatable) {
  struct Case {
    uint64_t arena;
    uint64_t free;  // by hand: rounded arena - 128, at least 0
  };
  const Case cases[] = {{1, 0}, {64, 0}, {128, 0}, {129, 64}, {192, 64}, {1000, 896}, {1024, 896}, {5000, 4928}};
  for (const Case& c : cases) {
    memm(nullptr, c.arena, 0);
    EXPECT_EQ(query('m'), c.free) << c.arena;
    for (uint64_t used : {uint64_t{1}, uint64_t{100}}) {
      if (query('m') < used) break;
      alloc(used);
      const uint64_t m = query('m');
      EXPECT_EQ(m % 64, 0u);
      if (m > 0) alloc(m);
      EXPECT_EQ(query('m'), 0u);
      memm(nullptr, c.arena, 0);
    }
  }
}

TEST_F(Arena, ReleaseFreesEveryLaterBlock) {
  char* a = alloc(64);
  char* b = alloc(64);
  alloc(64);
  EXPECT_EQ(query('u'), 3 * 128u + 64u);
  memm(b, 0, -1);
  // The next block takes b's place: c went with it.
  EXPECT_EQ(alloc(0), b);
  memm(b, 0, -1);
  EXPECT_EQ(query('u'), 3 * 128u + 64u);
  EXPECT_EQ(query('v'), 128u + 64u);
  EXPECT_EQ(query('u'), 128u + 64u);
  memm(a, 0, -1);
  EXPECT_EQ(query('v'), 64u);
}

TEST_F(Arena, ResizingTheLastBlockKeepsItsContents) {
  char* a = alloc(64);
  char* b = alloc(100);
  fill(b, 100, 7);
  EXPECT_EQ(memm(b, 1000, 1), b);
  EXPECT_TRUE(holds(b, 100, 7));
  EXPECT_EQ(addr(memm(b, 0, 3)), addr(b) + 1024 + 64);
  EXPECT_EQ(memm(b, 10, 1), b);
  EXPECT_TRUE(holds(b, 10, 7));
  EXPECT_EQ(addr(memm(b, 0, 3)), addr(b) + 64 + 64);
  QV_EXPECT_STOP(memm(a, 10, 1), "\n new mem " + pointer_text(a) + "\n");
}

TEST_F(Arena, DroppingTheFirstOfThreeMovesTheOthersDown) {
  char* a = alloc(64);
  char* b = alloc(128);
  char* c = alloc(64);
  fill(a, 64, 1);
  fill(b, 128, 2);
  fill(c, 64, 3);
  const uint64_t free_before = query('m');
  EXPECT_EQ(memm(a, 0, 2), a);
  EXPECT_TRUE(holds(a, 128, 2));
  char* moved_c = static_cast<char*>(memm(a, 0, 3));
  EXPECT_EQ(moved_c, c - 128);
  EXPECT_TRUE(holds(moved_c, 64, 3));
  EXPECT_EQ(query('m'), free_before + 128);
  EXPECT_EQ(addr(memm(moved_c, 0, 3)), addr(moved_c) + 128);
}

// Dropping a block of size 0 removes its header too, so that its address
// holds the following block as for any other drop.
TEST_F(Arena, DroppingAnEmptyBlockRemovesItsHeader) {
  char* a = alloc(0);
  char* b = alloc(64);
  fill(b, 64, 4);
  EXPECT_EQ(memm(a, 0, 2), a);
  EXPECT_TRUE(holds(a, 64, 4));
  EXPECT_EQ(addr(memm(a, 0, 3)), addr(a) + 128);
}

TEST_F(Arena, DroppingTheLastBlockLeavesTheFreeSpace) {
  char* a = alloc(64);
  char* b = alloc(192);
  EXPECT_EQ(memm(b, 0, 2), b);
  EXPECT_EQ(alloc(0), b);
  EXPECT_EQ(addr(memm(a, 0, 3)), addr(b));
}

TEST_F(Arena, ResizingAnInnerBlockMovesTheLaterOnes) {
  char* a = alloc(64);
  char* b = alloc(128);
  char* c = alloc(192);
  fill(a, 64, 1);
  fill(b, 128, 2);
  fill(c, 192, 3);
  struct Case {
    uint64_t bytes;
    uint64_t size;  // rounded
  };
  const Case cases[] = {{200, 256}, {256, 256}, {1, 64}, {64, 64}, {4000, 4032}, {65, 128}};
  for (const Case& k : cases) {
    EXPECT_EQ(memm(a, k.bytes, 2), a);
    char* nb = static_cast<char*>(memm(a, 0, 3));
    char* nc = static_cast<char*>(memm(nb, 0, 3));
    EXPECT_EQ(addr(nb), addr(a) + k.size + 64) << k.bytes;
    EXPECT_EQ(addr(nc), addr(nb) + 128 + 64);
    EXPECT_TRUE(holds(a, 64, 1));
    EXPECT_TRUE(holds(nb, 128, 2)) << k.bytes;
    EXPECT_TRUE(holds(nc, 192, 3)) << k.bytes;
    EXPECT_EQ(addr(memm(nc, 0, 3)), addr(nc) + 192 + 64);
  }
  // The high-water mark saw the largest figure: 4032 + 128 + 192 + 4 headers.
  EXPECT_EQ(query('u'), 4032u + 128u + 192u + 4 * 64u);
}

// Growing an inner block is checked against the arena's end like an
// allocation: exactly filling the arena works, 64 bytes more is refused.
TEST_F(Arena, GrowingAnInnerBlockIsBoundedByTheArena) {
  memm(nullptr, 1024, 0);
  char* a = alloc(64);
  alloc(64);
  // Top at 256 bytes: 768 bytes left, of which the top header needs 64.
  EXPECT_EQ(memm(a, 64 + 704, 2), a);
  EXPECT_EQ(query('m'), 0u);
  EXPECT_EQ(query('u'), 1024u);
  memm(a, 64, 2);
  QV_EXPECT_STOP(memm(a, 64 + 768, 2), "need 256 \\+ 832 = 1088 bytes\\. Raise \"memory\" in \\$system\\.");
}

TEST_F(Arena, ExhaustionReportsTheSizes) {
  memm(nullptr, 1024, 0);
  alloc(512);
  QV_EXPECT_STOP(alloc(512), "\n need 576 \\+ 640 = 1216 bytes\\. Raise \"memory\" in \\$system\\.\n");
  QV_EXPECT_STOP(alloc(~uint64_t{0}), "\n need 576 \\+ [0-9]+ = [0-9]+ bytes\\. Raise \"memory\" in \\$system\\.\n");
}

TEST_F(Arena, PointersOutsideTheChainStop) {
  char* a = alloc(64);
  char* b = alloc(64);
  char stray[128];
  const std::string s = pointer_text(stray);
  QV_EXPECT_STOP(memm(stray, 0, -1), "\n free mem " + s + "\n");
  QV_EXPECT_STOP(memm(stray, 100, 2), "\n move mem " + s + " \\(100\\)\n");
  QV_EXPECT_STOP(memm(stray, 0, 3), "\n next mem " + s + "\n");
  QV_EXPECT_STOP(memm(stray, 0, 1), "\n new mem " + s + "\n");
  // The top is not a block to resize or walk from.
  char* top_data = static_cast<char*>(memm(b, 0, 3));
  QV_EXPECT_STOP(memm(top_data, 64, 2), "move mem " + pointer_text(top_data));
  QV_EXPECT_STOP(memm(top_data, 0, 3), "next mem " + pointer_text(top_data));
  QV_EXPECT_STOP(memm(a, 0, 7), "mem\\?");
}

TEST(ArenaEmpty, OperationsWithoutAnArena) {
  // A fresh process has no arena: the chain print is bare and nothing fits.
  // The child is a new process image, so earlier tests left no arena in it.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QV_EXPECT_STOP(alloc(8), "\n need 0 \\+ 192 = 192 bytes\\. Raise \"memory\" in \\$system\\.\n");
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        memm(nullptr, 0, 'z');
        memm(nullptr, 0, 'Z');
        std::printf("end\n");
        std::fflush(stdout);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "^---------------------------\n---------------------------\n\nend\n$");
  GTEST_FLAG_SET(death_test_style, style);
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(Arena, SystemAllocatorFailureStops) {
  QV_EXPECT_STOP(memm(nullptr, uint64_t{1} << 62, 0),
                 "\n malloc\\(4611686018427387904\\) failed\\. Lower \"memory\" in \\$system\\.\n");
  // At start-up the same failure comes back as the reason.
  const char* why = arena_open(uint64_t{1} << 62);
  ASSERT_NE(why, nullptr);
  EXPECT_STREQ(why, "\n malloc(4611686018427387904) failed. Lower \"memory\" in $system.\n");
  EXPECT_EQ(arena_open(1 << 20), nullptr);
}
#endif

TEST_F(Arena, ChainPrintListsEveryBlock) {
  char* a = alloc(64);
  char* b = alloc(128);
  char* c = alloc(0);
  char line[96];
  std::string expected = "---------------------------\n";
  const struct {
    const char* header;
    int size;
  } rows[] = {{a - 64, 64}, {b - 64, 128}, {c - 64, 0}, {c, 0}};
  int n = 0;
  for (const auto& r : rows) {
    std::snprintf(line, sizeof line, "%5d %s %12d\n", n++, pointer_text(r.header).c_str(), r.size);
    expected += line;
  }
  EXPECT_EQ(printed([] { memm(nullptr, 0, 'z'); }), expected);
}

TEST_F(Arena, ChainPrintStopsAfterEntry1024) {
  char* p = nullptr;
  for (int i = 0; i < 2000; ++i) p = alloc(0);
  const std::string out = printed([] { memm(nullptr, 0, 'z'); });
  int lines = 0;
  for (char ch : out) lines += ch == '\n';
  EXPECT_EQ(lines, 1 + 1025 + 1);
  EXPECT_NE(out.find("\n 1024 "), std::string::npos);
  EXPECT_EQ(out.find("\n 1025 "), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 3), "\n!\n");
  (void)p;
}

TEST_F(Arena, ChainPrintEndsWithBangWhenEntry1024IsTheTop) {
  for (int i = 0; i < 1024; ++i) alloc(0);
  const std::string out = printed([] { memm(nullptr, 0, 'z'); });
  EXPECT_NE(out.find("\n 1024 "), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 3), "\n!\n");
  memm(nullptr, kArenaBytes, 0);
  for (int i = 0; i < 1023; ++i) alloc(0);
  const std::string shorter = printed([] { memm(nullptr, 0, 'z'); });
  EXPECT_EQ(shorter.find("!"), std::string::npos);
}

TEST_F(Arena, ChainPrintFlagsBrokenHeaders) {
  char* a = alloc(64);
  char* b = alloc(64);
  alloc(0);
  const std::string head = "---------------------------\n";
  char row[96];
  std::snprintf(row, sizeof row, "%5d %s %12d\n", 0, pointer_text(a - 64).c_str(), 64);
  // An overrun of a's data into b's header: first its back link, then a
  // check word.
  uint64_t saved[8];
  std::memcpy(saved, b - 64, sizeof saved);
  const uint64_t junk = 12345;
  std::memcpy(b - 64, &junk, sizeof junk);
  EXPECT_EQ(printed([] { memm(nullptr, 0, 'z'); }), head + row + pointer_text(b - 64) + " ?\n");
  std::memcpy(b - 64, saved, sizeof saved);
  std::memcpy(b - 64 + 5 * 8, &junk, sizeof junk);
  EXPECT_EQ(printed([] { memm(nullptr, 0, 'z'); }), head + row + pointer_text(b - 64) + " !\n");
  std::memcpy(b - 64, saved, sizeof saved);
  std::memcpy(b - 64 + 2 * 8, &junk, sizeof junk);
  EXPECT_EQ(printed([] { memm(nullptr, 0, 'z'); }), head + row + pointer_text(b - 64) + " !\n");
  std::memcpy(b - 64, saved, sizeof saved);
}

// One 32-byte line of a 32-aligned address, written out by the format rules.
std::string dump_line(const unsigned char* p) {
  char text[32];
  std::snprintf(text, sizeof text, "  %12lX", static_cast<unsigned long>(addr(p)));
  std::string s = text;
  for (int i = 0; i < 32; ++i) {
    std::snprintf(text, sizeof text, i % 8 == 0 ? "  %02X" : " %02X", p[i]);
    s += text;
  }
  return s;
}

TEST_F(Arena, MemdumpAlignsToTheAddress) {
  auto* p = reinterpret_cast<unsigned char*>(alloc(64));
  // Byte k of the dumped range holds k.
  for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i - 24);
  char head[32];
  std::snprintf(head, sizeof head, "  %12lX", static_cast<unsigned long>(addr(p)));
  std::string expected = head;
  // Positions 0..23 before the first byte: 0, 8, 16 take four blanks.
  expected += std::string(3 * 4 + 21 * 3, ' ');
  expected += "  00 01 02 03 04 05 06 07\n";
  std::snprintf(head, sizeof head, "  %12lX", static_cast<unsigned long>(addr(p + 32)));
  expected += head;
  expected += "  08 09 0A 0B 0C 0D 0E 0F  10 11 12 13 14 15 16 17  18 19 1A 1B 1C 1D 1E 1F  20 21 22 23 24 25 26 27\n";
  EXPECT_EQ(printed([p] { memdump(p + 24, 40); }), expected);
  EXPECT_EQ(printed([p] { memdump(p, 0); }), "");
  EXPECT_EQ(printed([p] { memdump(p, 32); }), dump_line(p) + "\n");
}

TEST_F(Arena, DumpingChainPrintShowsHeadersAndLimitedData) {
  auto* b = reinterpret_cast<unsigned char*>(alloc(128));
  for (int i = 0; i < 128; ++i) b[i] = static_cast<unsigned char>(255 - i);
  unsigned char* top = b + 128;
  auto entry = [](int n, const unsigned char* header, int size) {
    char text[64];
    std::snprintf(text, sizeof text, "\n%5d\n%s %12d\n\n", n, pointer_text(header).c_str(), size);
    return std::string(text) + dump_line(header) + "\n" + dump_line(header + 32) + "\n";
  };
  const std::string head = "---------------------------\n";
  const std::string limited =
      head + entry(0, b - 64, 128) + "\n" + dump_line(b) + "\n" + " *\n" + entry(1, top, 0) + "\n";
  EXPECT_EQ(printed([] { memm(nullptr, 32, 'Z'); }), limited);
  const std::string whole = head + entry(0, b - 64, 128) + "\n" + dump_line(b) + "\n" + dump_line(b + 32) + "\n" +
                            dump_line(b + 64) + "\n" + dump_line(b + 96) + "\n" + entry(1, top, 0) + "\n";
  EXPECT_EQ(printed([] { memm(nullptr, 0, 'Z'); }), whole);
  EXPECT_EQ(printed([] { memm(nullptr, 128, 'Z'); }), whole);
}

TEST_F(Arena, TypedShorthands) {
  double* x = arena_alloc<double>(3);
  EXPECT_EQ(addr(x) % 64, 0u);
  EXPECT_EQ(query('m'), kArenaBytes - 128u - 128u);
  arena_free(x);
  EXPECT_EQ(query('m'), kArenaBytes - 128u);
}

}  // namespace
}  // namespace qv
