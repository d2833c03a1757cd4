// The large blocks of the run: zero, page-aligned, writable to their last
// byte, a fault on the byte before and the byte after, refused when absurd.
#include "runtime/mapped_block.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace qv {
namespace {

TEST(MappedBlock, ZeroAlignedAndWritableToTheLastByte) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  for (const uint64_t bytes : {uint64_t{0}, uint64_t{1}, page - 1, page, page + 1, 5 * page + 17, uint64_t{1} << 24}) {
    auto* b = static_cast<unsigned char*>(map_block(bytes));
    ASSERT_NE(b, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % page, 0u) << bytes;
    const uint64_t n = bytes == 0 ? 1 : bytes;
    bool zero = true;
    for (uint64_t i = 0; i < n; i += 997) zero = zero && b[i] == 0;
    EXPECT_TRUE(zero && b[n - 1] == 0) << bytes;
    std::memset(b, 0x5a, n);
    EXPECT_EQ(b[n - 1], 0x5a) << bytes;
    unmap_block(b, bytes);
  }
  unmap_block(nullptr, 64);  // ignored
}

TEST(MappedBlockDeathTest, TheBytesBeforeAndAfterFault) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  auto* b = static_cast<volatile unsigned char*>(map_block(3 * page));
  ASSERT_NE(b, nullptr);
  EXPECT_DEATH(b[-1] = 1, "");
  EXPECT_DEATH(b[3 * page] = 1, "");
  unmap_block(const_cast<unsigned char*>(b), 3 * page);
}

TEST(MappedBlock, AnAbsurdSizeIsRefused) {
  EXPECT_EQ(map_block(UINT64_MAX), nullptr);
  EXPECT_EQ(map_block(uint64_t{1} << 62), nullptr);
}

}  // namespace
}  // namespace qv
