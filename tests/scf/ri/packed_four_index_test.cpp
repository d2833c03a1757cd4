// The packed four-index array: its size against the count of unique
// quartets, the eight-fold expansion of a model record (restored and plain
// values), reading in small windows, and the refusal of an array larger
// than the memory before anything is allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "integrals/two_electron/integral_block_record.hpp"
#include "quartet_record.hpp"
#include "scf/ri/packed_four_index.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Shells of 1, 3, 1 and 5 functions.
const std::vector<int32_t> kFirst = {0, 1, 4, 5, 10};
constexpr int kN = 10;

int shell_of(int p) {
  int s = 0;
  while (kFirst[s + 1] <= p) ++s;
  return s;
}

TEST(PackedFourIndex, SizeIsTheNumberOfUniqueQuartets) {
  // (N^4 + 2 N^3 + 3 N^2 + 2 N) / 8 unique (pq|rs); past 2^31 from N = 362
  // and 2^32 from N = 431.
  for (int64_t N : {1, 2, 7, 361, 362, 430, 431, 2000}) {
    const int64_t unique = (N * N * N * N + 2 * N * N * N + 3 * N * N + 2 * N) / 8;
    EXPECT_EQ(packed_four_index_size(N), unique) << N;
  }
  EXPECT_LT(packed_four_index_size(361), int64_t{1} << 31);
  EXPECT_GT(packed_four_index_size(362), int64_t{1} << 31);
  EXPECT_LT(packed_four_index_size(430), int64_t{1} << 32);
  EXPECT_GT(packed_four_index_size(431), int64_t{1} << 32);
  EXPECT_EQ(packed_four_index(3, 1, 0, 2), packed_four_index(2, 0, 1, 3));
  EXPECT_EQ(packed_four_index(kN - 1, kN - 1, kN - 1, kN - 1), packed_four_index_size(kN) - 1);
}

TEST_F(FittedKernel, RestoredArrayHoldsEveryPermutation) {
  write_quartets("V_tmp", kFirst);
  RnnnnI("Vnnnn", "V_tmp", 1);
  const auto A = get("Vnnnn", packed_four_index_size(kN));
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q < kN; ++q)
      for (int r = 0; r < kN; ++r)
        for (int s = 0; s < kN; ++s)
          ASSERT_NEAR(A[packed_four_index(p, q, r, s)], model_integral(p, q, r, s), 1e-15) << p << q << r << s;
  // Without the restore flag the writer's halvings stay: (00|00) of shell 0
  // is stored once with all three coincidences.
  RnnnnI("Vplain", "V_tmp", 0);
  const auto B = get("Vplain", packed_four_index_size(kN));
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q <= p; ++q)
      for (int r = 0; r < kN; ++r)
        for (int s = 0; s <= r; ++s) {
          int i = shell_of(p), j = shell_of(q), k = shell_of(r), l = shell_of(s);
          if (pk(i, j) < pk(k, l)) {
            std::swap(i, k);
            std::swap(j, l);
          }
          EXPECT_NEAR(B[packed_four_index(p, q, r, s)], model_integral(p, q, r, s) * coincidence(i, j, k, l), 1e-15);
        }
}

TEST_F(FittedKernel, SmallReadWindowsGiveTheSameArray) {
  write_quartets("V_tmp", kFirst);
  RnnnnI("Vnnnn", "V_tmp", 1);
  const auto whole = get("Vnnnn", packed_four_index_size(kN));
  block_record::set_chunk_words(1);  // windows of E + 2 words: many blocks cut
  RnnnnI("Vsmall", "V_tmp", 1);
  block_record::set_chunk_words(0);
  EXPECT_EQ(get("Vsmall", packed_four_index_size(kN)), whole);
}

TEST_F(FittedKernel, RefusesAnArrayLargerThanTheMemory) {
  // A record of one shell of 600 functions and no blocks: 1.6e10 doubles.
  const int64_t counts[2] = {0, 0};
  const int32_t header[4] = {1, 1, 0, 600};  // largest, shells, first[0..1]
  std::vector<unsigned char> bytes(32);
  std::memcpy(bytes.data(), counts, 16);
  std::memcpy(bytes.data() + 16, header, 16);
  disk_write("V_big", 0, bytes.data(), 32);
  QV_EXPECT_STOP(RnnnnI("Vbig", "V_big", 1),
                 "packed four-index array of 600 functions needs 124010 MB, the memory has [0-9]+ MB free");
}

}  // namespace
}  // namespace qv
