// Record store: creation by write and by allocation, range checks, sequential
// positions, stack-order release, name rules, the record limit, the file
// backing across the 1 GiB boundary (checked by reading the files directly),
// the safety of the store files, and every fatal report. Expected offsets and
// sizes are worked out by hand from the layout: records lie one after another
// in creation order from store byte 0.
#include "runtime/record_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Usage {
  int64_t high, written, read;
};

Usage usage() {
  int64_t u[3] = {-1, -1, -1};
  DiskIO(nullptr, 0, u, 0, 'u');
  return {u[0], u[1], u[2]};
}

std::vector<char> pattern(int64_t n, int seed) {
  std::vector<char> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<char>((seed * 37 + i * 11) & 0xff);
  return v;
}

void open_memory(int64_t megabytes) {
  char path[] = "";
  disk_open(path, -megabytes);
}

template <class F>
std::string printed_by(F&& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

class Store : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 1 << 20, 0);
    open_memory(1);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(Store, WriteCreatesARecordOfExactlyItsSize) {
  const std::vector<char> data = pattern(100, 1);
  disk_write("a", 0, data.data(), 100);
  EXPECT_EQ(disk_inquire("a"), 1);
  std::vector<char> back(100);
  disk_read("a", 0, back.data(), 100);
  EXPECT_EQ(back, data);
  const Usage u = usage();
  EXPECT_EQ(u.high, 100);
  EXPECT_EQ(u.written, 100);
  EXPECT_EQ(u.read, 100);
  char byte = 0;
  QV_EXPECT_STOP(disk_write("a", 100, &byte, 1), "\n0: write a\\(100:101\\)\\?\n");
  QV_EXPECT_STOP(disk_read("a", 100, &byte, 1), "\n0: read  a\\(100:101\\)\n");
  QV_EXPECT_STOP(disk_read("a", 0, &byte, -1), "\n0: read  a\\(0:-1\\)\n");
  QV_EXPECT_STOP(disk_write("a", 99, &byte, 2), "\n0: write a\\(99:101\\)\\?\n");
  // The next record begins at 100: a record of (1 MiB - 100 + 1) ends 1 byte
  // past the store.
  QV_EXPECT_STOP(disk_alloc("b", (1 << 20) - 99),
                 "\n0: out of disk space \\(b\\), 1048577\n0: the record store needs 2 MB for 'b' and has 1 MB: raise \"disk\" in \\$system "
                 "\\(disk=-2 keeps 2 MB in memory; disk=N takes N files of 1 GiB\\)\n");
}

TEST_F(Store, UnknownNamesAndNegativeSizes) {
  char buffer[8] = {};
  QV_EXPECT_STOP(disk_write("new", 8, buffer, 8), "0: write 'new'\\?\n");
  QV_EXPECT_STOP(disk_write("new", -1, buffer, 8), "0: write 'new'\\?\n");
  QV_EXPECT_STOP(disk_write("new", 0, buffer, -8), "\n0: write new\\(0:-8\\)\\?\n");
  QV_EXPECT_STOP(disk_read("new", 0, buffer, 8), "\n0: read 'new'\n");
  QV_EXPECT_STOP(disk_alloc("new", -1), "\n0: size\\('new'\\)=-1 \\(0\\)\n");
  QV_EXPECT_STOP(disk_seek("new", 0, 0), "\n0: seek 'new'\\?\n");
  QV_EXPECT_STOP(disk_seek(nullptr, 0, 0), "\n0: seek ''\\?\n");
  EXPECT_EQ(disk_inquire("new"), 0);
  EXPECT_EQ(disk_inquire(nullptr), 1);
  EXPECT_EQ(usage().high, 0);
}

TEST_F(Store, OnlyTheNewestRecordIsLast) {
  char buffer[8] = {};
  EXPECT_FALSE(disk_last("a"));
  EXPECT_FALSE(disk_last(nullptr));
  disk_write("a", 0, buffer, 8);
  EXPECT_TRUE(disk_last("a"));
  disk_write("b", 0, buffer, 8);
  EXPECT_FALSE(disk_last("a"));
  EXPECT_TRUE(disk_last("b"));
  disk_free("b");
  EXPECT_TRUE(disk_last("a"));
}

TEST_F(Store, PositionsContinueWithNegativeOffsets) {
  int64_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = 100 + i;
  disk_write("v", 0, v, 4 * 8);
  disk_write("v", -1, v + 4, 0);  // empty access: position stays at 32
  disk_alloc("v", 64);
  disk_write("v", -1, v + 4, 4 * 8);
  int64_t x[2];
  disk_read("v", 0, x, 16);
  EXPECT_EQ(x[0], 100);
  EXPECT_EQ(x[1], 101);
  disk_read("v", -1, x, 16);
  EXPECT_EQ(x[0], 102);
  EXPECT_EQ(x[1], 103);
  disk_read("v", -1, x, 16);
  EXPECT_EQ(x[0], 104);
  disk_seek("v", 8, 16);  // 8 + 16 = element 3
  disk_read("v", -1, x, 8);
  EXPECT_EQ(x[0], 103);
  disk_seek("v", -1, -16);  // 32 - 16 = element 2
  disk_read("v", -1, x, 8);
  EXPECT_EQ(x[0], 102);
  disk_seek(nullptr, 56, 0);  // null name: record 0
  disk_read("v", -1, x, 8);
  EXPECT_EQ(x[0], 107);
  QV_EXPECT_STOP(disk_read("v", -1, x, 8), "\n0: read  v\\(64:72\\)\n");
  disk_seek("v", 0, -8);
  QV_EXPECT_STOP(disk_read("v", -1, x, 8), "\n0: read  v\\(-8:0\\)\n");
}

// A view is a read without the copy: the record's own bytes (a later write
// shows through), counted and positioned as a read, with a read's reports.
TEST_F(Store, ViewReadsTheRecordInPlace) {
  const std::vector<char> data = pattern(100, 4);
  disk_write("pad", 0, data.data(), 4);  // the next record starts at byte 4
  disk_write("a", 0, data.data(), 100);
  const Usage before = usage();
  const char* v = static_cast<const char*>(disk_view("a", 10, 20, 1));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::vector<char>(v, v + 20), std::vector<char>(data.begin() + 10, data.begin() + 30));
  EXPECT_EQ(usage().read, before.read + 20);
  char byte = 0;
  disk_read("a", -1, &byte, 1);  // continues after the view
  EXPECT_EQ(byte, data[30]);
  const char* w = static_cast<const char*>(disk_view("a", -1, 2, 1));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w, v + 21);
  const char changed = static_cast<char>(data[31] + 1);
  disk_write("a", 31, &changed, 1);
  EXPECT_EQ(w[0], changed);
  EXPECT_NE(disk_view("a", 100, 0, 1), nullptr);  // the empty end
  // Store byte 4 + 2 = 6 lies on no multiple of 4: nothing is viewed or counted.
  const Usage held = usage();
  EXPECT_EQ(disk_view("a", 2, 8, 4), nullptr);
  EXPECT_NE(disk_view("a", 4, 8, 8), nullptr);
  EXPECT_EQ(usage().read, held.read + 8);
  QV_EXPECT_STOP(disk_view("a", 90, 11, 1), "\n0: read  a\\(90:101\\)\n");
  QV_EXPECT_STOP(disk_view("a", 0, -1, 1), "\n0: read  a\\(0:-1\\)\n");
  QV_EXPECT_STOP(disk_view("new", 0, 8, 1), "\n0: read 'new'\n");
}

TEST_F(Store, AllocationGrowsTheLastRecordOnly) {
  disk_alloc("a", 64);
  disk_alloc("a", 128);  // the last record grows
  const std::vector<char> data = pattern(28, 2);
  disk_write("a", 100, data.data(), 28);
  EXPECT_EQ(usage().high, 128);
  disk_alloc("b", 32);
  disk_alloc("a", 128);  // same size: nothing changes
  EXPECT_EQ(usage().high, 160);
  QV_EXPECT_STOP(disk_alloc("a", 64), "\n0: size\\('a'\\)=64 \\(128\\)\n");
  disk_alloc("b", 16);  // the last record shrinks; b starts at 128
  EXPECT_EQ(usage().high, 160);
  QV_EXPECT_STOP(disk_alloc("b", (1 << 20) - 127),
                 "\n0: out of disk space \\(b\\), 1048577\n0: the record store needs 2 MB for 'b' and has 1 MB: raise \"disk\" in \\$system "
                 "\\(disk=-2 keeps 2 MB in memory; disk=N takes N files of 1 GiB\\)\n");
  QV_EXPECT_STOP(disk_alloc("c", (1 << 20) - 143),
                 "\n0: out of disk space \\(c\\), 1048577\n0: the record store needs 2 MB for 'c' and has 1 MB: raise \"disk\" in \\$system "
                 "\\(disk=-2 keeps 2 MB in memory; disk=N takes N files of 1 GiB\\)\n");
  std::vector<char> back(28);
  disk_read("a", 100, back.data(), 28);
  EXPECT_EQ(back, data);
}

TEST_F(Store, FreeFollowsStackOrder) {
  disk_alloc("a", 8);
  disk_alloc("b", 8);
  disk_alloc("c", 8);
  QV_EXPECT_STOP(disk_free("a"), "\n0: free 'a' \\?\n 0 {16}a\n 1 {16}b\n 2 {16}c\n$");
  QV_EXPECT_STOP(disk_free("zz"), "\n0: free 'zz' \\?\n$");
  disk_free("c");
  disk_free("b");
  EXPECT_EQ(disk_inquire("c"), 0);
  EXPECT_EQ(disk_inquire("b"), 0);
  disk_alloc("b", 24);  // a freed name may come back with another size
  EXPECT_EQ(usage().high, 32);
  disk_free("b");
  disk_free("a");
  QV_EXPECT_STOP(disk_free("a"), "\n0: free 'a' \\?\n$");
}

TEST_F(Store, NamesAreCutAfterSixteenCharacters) {
  const std::vector<char> data = pattern(40, 3);
  disk_write("abcdefghijklmnopQ", 0, data.data(), 40);
  EXPECT_EQ(disk_inquire("abcdefghijklmnopR"), 1);
  EXPECT_EQ(disk_inquire("abcdefghijklmnop"), 1);
  EXPECT_EQ(disk_inquire("abcdefghijklmno"), 0);
  std::vector<char> back(40);
  disk_read("abcdefghijklmnopXYZ", 0, back.data(), 40);
  EXPECT_EQ(back, data);
  QV_EXPECT_STOP(disk_free("ab"), "free 'ab' \\?\n$");
  QV_EXPECT_STOP(disk_free("abcdefghijklmno"), "free 'abcdefghijklmno' \\?\n$");
}

TEST_F(Store, AtMost4095Records) {
  char name[16];
  for (int i = 0; i < kMaxRecords - 1; ++i) {
    std::snprintf(name, sizeof name, "r%d", i);
    disk_alloc(name, 0);
  }
  disk_write("last", 0, name, 0);  // the 4,095th record
  EXPECT_EQ(disk_inquire("last"), 1);
  QV_EXPECT_STOP(disk_alloc("r0", 0), "\n0: max rec\\?\n");
  QV_EXPECT_STOP(disk_alloc("last", 0), "\n0: max rec\\?\n");
  QV_EXPECT_STOP(disk_alloc("other", 0), "\n0: max rec\\?\n");
  QV_EXPECT_STOP(disk_write("other", 0, name, 1), "\n max rec\\?\n");
  disk_write("r7", 0, name, 0);  // known records stay usable
  disk_free("last");
  disk_alloc("other", 0);
  EXPECT_EQ(disk_inquire("other"), 1);
}

// More records than cache entries, accessed out of order, then freed and
// replaced: stale cache entries must not find released records.
TEST_F(Store, LookupsStayRightPastTheCache) {
  char name[16];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(name, sizeof name, "rec%d", i);
    const std::vector<char> data = pattern(16 + i, i);
    disk_write(name, 0, data.data(), 16 + i);
  }
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 40; ++k) {
      const int i = (k * 17 + round * 5) % 40;
      std::snprintf(name, sizeof name, "rec%d", i);
      std::vector<char> back(static_cast<size_t>(16 + i));
      disk_read(name, 0, back.data(), 16 + i);
      EXPECT_EQ(back, pattern(16 + i, i)) << name;
    }
  }
  for (int i = 39; i >= 20; --i) {
    std::snprintf(name, sizeof name, "rec%d", i);
    disk_free(name);
  }
  disk_alloc("other", 8);
  EXPECT_EQ(disk_inquire("rec20"), 0);
  EXPECT_EQ(disk_inquire("rec39"), 0);
  EXPECT_EQ(disk_inquire("rec19"), 1);
  EXPECT_EQ(disk_inquire("other"), 1);
}

TEST_F(Store, CopyGoesThroughAnArenaBlock) {
  const std::vector<char> data = pattern(300, 4);
  disk_write("src", 0, data.data(), 300);
  uint64_t free_before = 0;
  memm(&free_before, 0, 'm');
  disk_copy("dst", "src", 0, 0, 300);  // creates dst
  disk_copy("dst", "src", 100, 0, 50);
  uint64_t free_after = 0;
  memm(&free_after, 0, 'm');
  EXPECT_EQ(free_after, free_before);
  std::vector<char> back(300);
  disk_read("dst", 0, back.data(), 300);
  std::vector<char> expected = data;
  std::memcpy(expected.data() + 100, data.data(), 50);
  EXPECT_EQ(back, expected);
  QV_EXPECT_STOP(disk_copy("dst", "src", 0, 290, 20), "\n0: read  src\\(290:310\\)\n");
  QV_EXPECT_STOP(disk_copy("new", "src", 5, 0, 20), "0: write 'new'\\?\n");
  QV_EXPECT_STOP(disk_copy("dst", "src", 0, 0, -1), "\n0: read  src\\(0:-1\\)\n");
}

TEST_F(Store, GeneralEntryDispatches) {
  const std::vector<char> data = pattern(64, 5);
  DiskIO("g", 0, const_cast<char*>(data.data()), 64, 'w');
  int32_t found = -1;
  DiskIO("g", 0, &found, 0, 'i');
  EXPECT_EQ(found, 1);
  DiskIO("h", 0, &found, 0, 'i');
  EXPECT_EQ(found, 0);
  DiskIO("g", 16, nullptr, 8, 's');  // position 24
  char back[8];
  DiskIO("g", -1, back, 8, 'r');
  EXPECT_EQ(std::memcmp(back, data.data() + 24, 8), 0);
  DiskIO("h", 0, nullptr, 40, 'a');
  EXPECT_EQ(usage().high, 104);
  DiskIO("h", 0, nullptr, 0, 'f');
  DiskIO("g", 0, nullptr, 0, 'f');
  DiskIO(nullptr, 0, nullptr, 0, 'c');
  EXPECT_EQ(disk_inquire("g"), 0);
  char path[] = "";
  DiskIO(nullptr, 0, path, -2, 'o');
  disk_alloc("big", 2 << 20);
  QV_EXPECT_STOP(DiskIO("g", 0, nullptr, 0, 'x'), "0: op=120\\?\n");
}

TEST_F(Store, ReopeningReplacesTheStore) {
  disk_write("a", 0, "abc", 3);
  open_memory(2);
  EXPECT_EQ(disk_inquire("a"), 0);
  const Usage u = usage();
  EXPECT_EQ(u.high, 0);
  EXPECT_EQ(u.written, 0);
  disk_alloc("a", 2 << 20);
}

TEST_F(Store, EmptyStoreHoldsNoBytes) {
  open_memory(0);
  disk_alloc("empty", 0);
  disk_write("none", 0, nullptr, 0);
  QV_EXPECT_STOP(disk_alloc("a", 1), "\n0: out of disk space \\(a\\), 1\n0: the record store needs 1 MB for 'a' and has 0 MB: raise \"disk\" in \\$system "
                 "\\(disk=-1 keeps 1 MB in memory; disk=N takes N files of 1 GiB\\)\n");
  QV_EXPECT_STOP(disk_write("b", 0, "x", 1), "\n0: out of disk space \\(b\\), 0MB\n0: the record store needs 1 MB for 'b' and has 0 MB: raise \"disk\" in \\$system "
                 "\\(disk=-1 keeps 1 MB in memory; disk=N takes N files of 1 GiB\\)\n");
}

TEST_F(Store, OutOfSpaceByWriteIsInMegabytes) {
  const std::vector<char> data = pattern(3 << 19, 6);  // 1.5 MiB
  QV_EXPECT_STOP(disk_write("a", 0, data.data(), 3 << 19),
                 "\n0: out of disk space \\(a\\), 1MB\n0: the record store needs 2 MB for 'a' and has 1 MB: raise \"disk\" in \\$system "
                 "\\(disk=-2 keeps 2 MB in memory; disk=N takes N files of 1 GiB\\)\n");
}

TEST_F(Store, UsageLineInKilobytes) {
  const std::vector<char> data = pattern(3 << 10, 7);
  disk_write("a", 0, data.data(), 3 << 10);
  std::vector<char> back(1500);
  disk_read("a", 0, back.data(), 1500);
  disk_alloc("b", 2000);
  // High 3072 + 2000 = 5072 bytes = 4 KB; 3 KB written; 1500 bytes = 1 KB read.
  EXPECT_EQ(printed_by([] { diskused(); }),
            "  Disk  used =        4 KB,             3 KB written,            1 KB read\n");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(Store, MemoryThatCannotBeHadStops) {
  QV_EXPECT_STOP(open_memory(int64_t{1} << 40),
                 "0: malloc\\(1152921504606846976\\) failed: lower \"disk\" in \\$system\n");
}
#endif

TEST_F(Store, AbsurdMemorySizeStops) {
  QV_EXPECT_STOP(open_memory(INT64_MAX), "0: malloc\\([0-9]+\\) failed: lower \"disk\" in \\$system\n");
}

// Stores on files, each test in a directory of its own.
class StoreFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    dir = scratch_.path();
    memm(nullptr, 1 << 20, 0);
  }
  void TearDown() override { disk_close(); }
  std::string file(int i, long pid = static_cast<long>(getpid())) const {
    char text[64];
    std::snprintf(text, sizeof text, "/tmp%ld.%04d", pid, i);
    return dir + text;
  }
  void open(const std::string& path, int64_t count) {
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    disk_open(text.data(), count);
  }
  test::ScratchDir scratch_{"qv_store"};
  std::string dir;
};

// The store unlinks its files as soon as it has made them; this process still
// reaches them through its descriptors, as /proc/self/fd/N. Empty when the
// store holds no descriptor of that name.
std::string live_file(const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    char target[512];
    const ssize_t n = readlink(entry.path().c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::string(target) == name + " (deleted)") return entry.path().string();
  }
  return "";
}

std::vector<char> pread_file(const std::string& name, int64_t position, int64_t n) {
  std::vector<char> v(static_cast<size_t>(n));
  const int fd = ::open(name.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0) << name;
  EXPECT_EQ(pread(fd, v.data(), v.size(), position), n);
  close(fd);
  return v;
}

// A 100-byte write starting 40 bytes before the boundary: 40 bytes at the end
// of file 0, 60 bytes at the start of file 1.
TEST_F(StoreFiles, WriteAcrossTheFileBoundarySplits) {
  open(dir, 2);
  disk_alloc("pad", kStoreFileBytes - 40);
  const std::vector<char> data = pattern(100, 8);
  disk_write("x", 0, data.data(), 100);
  EXPECT_EQ(pread_file(live_file(file(0)), kStoreFileBytes - 40, 40),
            std::vector<char>(data.begin(), data.begin() + 40));
  EXPECT_EQ(pread_file(live_file(file(1)), 0, 60), std::vector<char>(data.begin() + 40, data.end()));
  std::vector<char> back(100);
  disk_read("x", 0, back.data(), 100);
  EXPECT_EQ(back, data);
  // Allocated bytes never written read as zeros, as in memory.
  std::vector<char> zeros(64, 1);
  disk_read("pad", 1000, zeros.data(), 64);
  EXPECT_EQ(zeros, std::vector<char>(64, 0));
  QV_EXPECT_STOP(disk_alloc("y", kStoreFileBytes - 59),
                 "\n0: out of disk space \\(y\\), 2147483649\n0: the record store needs 2049 MB for 'y' and has 2048 MB: raise \"disk\" in \\$system "
                 "\\(disk=-2049 keeps 2049 MB in memory; disk=N takes N files of 1 GiB\\)\n");
}

// Records in files have no address: the view declines and leaves the
// position and the count as they were.
TEST_F(StoreFiles, ViewDeclinesAFileStore) {
  open(dir, 1);
  const std::vector<char> data = pattern(64, 9);
  disk_write("x", 0, data.data(), 64);
  disk_seek("x", 8, 0);
  const Usage before = usage();
  EXPECT_EQ(disk_view("x", -1, 16, 1), nullptr);
  EXPECT_EQ(usage().read, before.read);
  char byte = 0;
  disk_read("x", -1, &byte, 1);
  EXPECT_EQ(byte, data[8]);
}

TEST_F(StoreFiles, FilesAreOwnerOnlyAndNeverLeftBehind) {
  open(dir, 2);
  EXPECT_TRUE(fs::is_empty(dir));  // unlinked as soon as made
  for (int i = 0; i < 2; ++i) {
    const std::string live = live_file(file(i));
    ASSERT_FALSE(live.empty()) << file(i);
    struct stat st {};
    ASSERT_EQ(stat(live.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, kStoreFileBytes);
    EXPECT_EQ(st.st_nlink, 0u);
  }
  disk_write("a", 0, "abc", 3);
  disk_close();
  EXPECT_EQ(disk_inquire("a"), 0);
  EXPECT_TRUE(live_file(file(0)).empty());
  EXPECT_TRUE(live_file(file(1)).empty());
  EXPECT_TRUE(fs::is_empty(dir));
}

// Whatever the order, the files are unlinked once: a file that appears later
// under the same name is someone else's and stays.
TEST_F(StoreFiles, CloseAndRemovalInEitherOrderAreHarmless) {
  for (bool close_first : {true, false}) {
    open(dir, 1);
    if (close_first)
      disk_close();
    else
      disk_remove_files();
    EXPECT_FALSE(fs::exists(file(0)));
    const int fd = ::open(file(0).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    if (close_first)
      disk_remove_files();
    else
      disk_close();
    disk_close();
    disk_remove_files();
    EXPECT_TRUE(fs::exists(file(0)));
    fs::remove(file(0));
  }
}

// A link planted under the predictable name is refused, neither followed nor
// truncated, and the stop leaves it alone while removing the file it made.
TEST_F(StoreFiles, PlantedLinkIsRefused) {
  const std::string victim = dir + "/victim";
  FILE* f = std::fopen(victim.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("keep me", f);
  std::fclose(f);
  const std::string d = dir;
  QV_EXPECT_STOP(
      {
        char text[64];
        std::snprintf(text, sizeof text, "/tmp%ld.0001", static_cast<long>(getpid()));
        if (symlink(victim.c_str(), (d + text).c_str()) != 0) std::_Exit(3);
        open(d, 2);
      },
      "\n0: opening file .*/tmp[0-9]+\\.0001: File exists\n");
  int links = 0;
  int others = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() == "victim") continue;
    if (fs::is_symlink(entry.symlink_status()) && entry.path().filename().string().ends_with(".0001"))
      ++links;
    else
      ++others;
  }
  EXPECT_EQ(links, 1);
  EXPECT_EQ(others, 0);  // file 0 was created, then removed by the stop
  EXPECT_EQ(fs::file_size(victim), 7u);
}

TEST_F(StoreFiles, ExistingFileIsRefused) {
  const std::string d = dir;
  QV_EXPECT_STOP(
      {
        char text[64];
        std::snprintf(text, sizeof text, "/tmp%ld.0000", static_cast<long>(getpid()));
        const int fd = ::open((d + text).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) std::_Exit(3);
        close(fd);
        open(d, 1);
      },
      "\n0: opening file .*/tmp[0-9]+\\.0000: File exists\n");
  QV_EXPECT_STOP(open(d + "/missing", 1),
                 "\n0: opening file .*/missing/tmp[0-9]+\\.0000: No such file or directory\n");
}

TEST_F(StoreFiles, FileNamesMustFitTheirSlots) {
  // Name length = directory + "/tmp<pid>.0000": exactly 127 characters fit.
  const std::string tail = file(0).substr(dir.size());
  const size_t room = 127 - tail.size() - dir.size() - 1;
  ASSERT_GT(room, 0u);
  const std::string fits = dir + "/" + std::string(room, 'd');
  fs::create_directory(fits);
  open(fits, 1);
  EXPECT_EQ((fits + tail).size(), 127u);
  EXPECT_FALSE(live_file(fits + tail).empty());
  disk_close();
  const std::string long_dir = dir + "/" + std::string(140, 'd');
  QV_EXPECT_STOP(open(long_dir, 1), "\n0: store directory too long for 128-byte file names: '.*/d+'\n");
}

TEST_F(StoreFiles, PathListGivesEachProcessItsElement) {
  const std::string a = dir + "/a";
  const std::string b = dir + "/b";
  fs::create_directory(a);
  fs::create_directory(b);
  std::string list = a + ":" + b + ":" + dir + "/c";
  std::vector<char> text(list.begin(), list.end());
  text.push_back('\0');
  Iproc = 1;
  disk_open(text.data(), 1);
  Iproc = 0;
  EXPECT_EQ(std::string(text.data()), a + ":" + b);  // the ':' ending b is cut
  char name[64];
  std::snprintf(name, sizeof name, "/tmp%ld.0000", static_cast<long>(getpid()));
  EXPECT_FALSE(live_file(b + name).empty());
  EXPECT_TRUE(fs::is_empty(a));
  disk_close();
  QV_EXPECT_STOP(
      {
        Iproc = 3;
        open(a + ":" + b, 1);
      },
      "3: path\\?\n");
  QV_EXPECT_STOP(open(":" + b, 1), "0: path\\?\n");
  QV_EXPECT_STOP(open("", 1), "0: path\\?\n");
}

// Start-up opens the store without stopping, so that the group can agree
// first: a failure comes back as the reason, with every file made so far
// closed and gone and the store empty.
TEST_F(StoreFiles, TryOpenReportsAndLeavesNothing) {
  const std::string blocker = file(1);
  const int fd = ::open(blocker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  std::vector<char> text(dir.begin(), dir.end());
  text.push_back('\0');
  const char* why = disk_try_open(text.data(), 2);
  ASSERT_NE(why, nullptr);
  EXPECT_EQ(std::string(why), "\n0: opening file " + blocker + ": File exists\n");
  EXPECT_TRUE(live_file(file(0)).empty());
  EXPECT_FALSE(fs::exists(file(0)));
  EXPECT_TRUE(fs::exists(blocker));  // not ours: left alone
  QV_EXPECT_STOP(disk_write("a", 0, "x", 1), "out of disk space \\(a\\), 0MB");
  Iproc = 3;
  const std::string list = dir + ":" + dir;
  std::vector<char> two(list.begin(), list.end());
  two.push_back('\0');
  why = disk_try_open(two.data(), 1);
  Iproc = 0;
  ASSERT_NE(why, nullptr);
  EXPECT_EQ(std::string(why), "3: path?\n");
  EXPECT_EQ(disk_try_open(text.data(), 1), nullptr);
}

TEST_F(StoreFiles, TooManyFilesStop) {
  QV_EXPECT_STOP(open(dir, 1025), "\n0: disk 1025\\? at most 1024 store files\n");
}

// The descriptor that the store holds for a file, found through /proc (an
// earlier death test's stop may have unlinked the file already).
int store_descriptor(const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (target == name || target == name + " (deleted)") return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// Replaces the store's descriptor by one opened with flags on the same file.
void reopen_descriptor(const std::string& name, int flags) {
  const int fd = store_descriptor(name);
  if (fd < 0) std::_Exit(3);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int other = ::open(self.c_str(), flags);
  if (other < 0 || dup2(other, fd) < 0) std::_Exit(3);
}

// A failing system read or write: the descriptor is swapped for one opened
// the other way only, so the call returns -1.
TEST_F(StoreFiles, FailedTransfersStop) {
  open(dir, 1);
  disk_write("r", 0, "12345678", 8);
  const std::string name = file(0);
  QV_EXPECT_STOP(
      {
        reopen_descriptor(name, O_WRONLY);
        char back[8];
        disk_read("r", 0, back, 8);
      },
      "\n0: read file .*/tmp[0-9]+\\.0000 \\(r\\): Bad file descriptor\n");
  QV_EXPECT_STOP(
      {
        reopen_descriptor(name, O_RDONLY);
        disk_write("r", 4, "abcd", 4);
      },
      "\n0: write file .*/tmp[0-9]+\\.0000 \\(r\\): Bad file descriptor\n");
  // A full device: the system's reason, not the store's internal state.
  QV_EXPECT_STOP(
      {
        const int fd = store_descriptor(name);
        const int full = ::open("/dev/full", O_WRONLY);
        if (fd < 0 || full < 0 || dup2(full, fd) < 0) std::_Exit(3);
        disk_write("r", 0, "abcd", 4);
      },
      "\n0: write file .*/tmp[0-9]+\\.0000 \\(r\\): No space left on device\n");
}

// A store directory where no file may be made: the system's reason.
TEST_F(StoreFiles, ReadOnlyDirectorySaysWhy) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into any directory";
  const std::string d = dir + "/ro";
  fs::create_directory(d);
  fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
  QV_EXPECT_STOP(open(d, 1), "\n0: opening file .*/ro/tmp[0-9]+\\.0000: Permission denied\n");
  fs::permissions(d, fs::perms::owner_all);
}

}  // namespace
}  // namespace qv
