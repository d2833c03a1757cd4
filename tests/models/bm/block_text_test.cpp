// The "$bmdata" block: layout against the closed-form size, the printed form
// read in again (same bytes), the omission rules, the reader's refusals and
// the record written by inpbm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "models/bm/bm.hpp"
#include "models/bm/bm_data.hpp"
#include "models/bm/bm_fixture.hpp"
#include "models/bm/bm_text.hpp"
#include "models/bm/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

BmData* read_text(const char* text, std::string* out = nullptr, int echo = 0) {
  FILE* f = test::bm_stream(text);
  testing::internal::CaptureStdout();
  BmData* b = bm_input(f, "bmdata", echo);
  const std::string printed = testing::internal::GetCapturedStdout();
  if (out) *out = printed;
  std::fclose(f);
  return b;
}

std::string printed(const BmData* b, const char* title) {
  testing::internal::CaptureStdout();
  bm_print(b, title);
  return testing::internal::GetCapturedStdout();
}

// The bytes after the addresses (which differ between copies).
bool same_block(const BmData* a, const BmData* b) {
  return a->size == b->size && std::memcmp(&a->c0, &b->c0, a->size - 96) == 0;
}

class BlockText : public ::testing::Test {
 protected:
  void SetUp() override { test::bm_arena(); }
};

TEST_F(BlockText, SizeIsTheSumOfItsSections) {
  for (int K : {0, 1, 2, 3, 10}) {
    const int64_t np = K * (K + 1) / 2;
    const int64_t sections = 120 + K * (96 + 112 + 40 + 72 + 80 + 16) + np * (80 + 96 + 24) + K * np * 56 +
                             int64_t{K} * K * K * 32 + int64_t{K} * K * np * 48;
    EXPECT_EQ(bm_size(K), sections) << K;
    BmData* b = bm_pset(K);
    // The n section closes the block.
    EXPECT_EQ(reinterpret_cast<char*>(b->n + 4 * K) - reinterpret_cast<char*>(b), sections);
    arena_free(b);
  }
  // The quadruple section dominates: 264,000 bytes for ten elements.
  BmData* b = bm_pset(10);
  EXPECT_EQ(reinterpret_cast<char*>(b->n) - reinterpret_cast<char*>(b->ez), 264000);
  arena_free(b);
}

TEST_F(BlockText, NoElementsGiveTheBareHeader) {
  BmData* b = read_text("$bmdata m 3 0 c0 0.1 $end\n");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->size, 120);
  EXPECT_EQ(printed(b, "bmdata"), "bmdata\nm 3 0\nc0 0x1.999999999999ap-4\n$end\n");
  arena_free(b);
}

TEST_F(BlockText, PrintedFormReadsInAgain) {
  BmData* a = read_text(test::kBmSmall);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->K, 3);
  EXPECT_EQ(a->me, 7);
  EXPECT_EQ(a->size, bm_size(3));
  const std::string text = printed(a, "$bmdata");
  BmData* b = read_text(text.c_str());
  ASSERT_NE(b, nullptr) << text;
  EXPECT_TRUE(same_block(a, b)) << text;
  EXPECT_EQ(b->c0, 0.0625);
  EXPECT_EQ(printed(b, "$bmdata"), text);
  arena_free(a);
}

TEST_F(BlockText, ValuesLandInTheirSlots) {
  BmData* b = read_text(test::kBmSmall);
  ASSERT_NE(b, nullptr);
  const int H = bm_iq(b, 1), C = bm_iq(b, 6), O = bm_iq(b, 8);
  EXPECT_EQ(H, 0);
  EXPECT_EQ(O, 2);
  EXPECT_EQ(bm_iq(b, 7), -1);
  // oa: seven values to oa[3..9], then the radii.
  EXPECT_EQ(bm_oa(b, H)[3], 0.9);
  EXPECT_EQ(bm_oa(b, H)[0], 1.4);
  EXPECT_EQ(bm_oa(b, C)[2], 2.3);
  // ea[7] is never read.
  EXPECT_EQ(bm_ea(b, C)[6], 0.006);
  EXPECT_EQ(bm_ea(b, C)[7], 0.0);
  EXPECT_EQ(bm_ea(b, C)[8], 0.3);
  // ob triples: radius, prefactor, exponent of each component.
  EXPECT_EQ(bm_ob(b, C, C)[1], 2.6);
  EXPECT_EQ(bm_ob(b, C, C)[4], 0.9);
  EXPECT_EQ(bm_ob(b, C, C)[8], 2.4);
  EXPECT_EQ(bm_ob_k(b, C, C), 1);
  EXPECT_EQ(bm_ob(b, H, C)[6], 1.8);
  // eb: three leading values, then the components; eb[6..11] only when given.
  EXPECT_EQ(bm_eb(b, H, C)[3], -0.16);
  EXPECT_EQ(bm_eb(b, H, C)[0], 0.9);
  EXPECT_EQ(bm_eb(b, C, C)[2], 0.2);
  EXPECT_EQ(bm_eb(b, O, O)[6], 0.4);
  EXPECT_EQ(bm_eb(b, O, O)[11], 0.06);
  EXPECT_EQ(bm_ub(b, H, C)[1], 0.0);
  EXPECT_EQ(bm_ub(b, C, H)[2], 3.2);
  // Folding: ec outer pair, ez central pair; ey keeps its order.
  EXPECT_EQ(bm_ec(b, O, C, H)[0], 0.6);
  EXPECT_EQ(bm_ey(b, H, C, O)[0], 0.004);
  EXPECT_EQ(bm_ey(b, O, C, H)[0], 0.005);
  EXPECT_EQ(bm_ez(b, H, C, C, H)[0], 0.01);
  EXPECT_EQ(bm_ez(b, H, O, C, C)[1], 0.021);
  EXPECT_EQ(bm_ez(b, C, C, C, H), bm_ez(b, H, C, C, C));
  EXPECT_EQ(bm_ez_present(b, C, C, C, H), 1);
  EXPECT_EQ(bm_ez_present(b, C, C, C, C), 0);
  arena_free(b);
}

TEST_F(BlockText, OmissionRulesAndOrders) {
  const char* text = R"($bmdata
m 0 2
n 1 0 0 1
n 6 1 4 4
# later pair line wins and prints with the first element first
ob 6 1 0 2.0 1.0 1.5
ob 1 6 0 2.5 1.0 1.5
eb 6 6 -0.1 0.2 0.3 0.4 0.5 0.6 0
ec 1 6 1 0 0 0 0.5 0.5 0.5 0.5
ey 1 6 1 0 0.1 0.1 0.1
ez 1 6 6 1 0 0 0 0.3 0
$END
)";
  BmData* b = read_text(text);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(bm_ob(b, 0, 1)[0], 2.5);
  EXPECT_EQ(bm_ec(b, 0, 1, 0)[3], 0.5);
  EXPECT_EQ(bm_ez_present(b, 0, 1, 1, 0), 1);
  const std::string out = printed(b, "$bmdata");
  EXPECT_NE(out.find("ob  1  6 0 2.50000000  1.00000000  1.50000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("eb  6  6 -0.10000000  0.20000000  0.30000000 0.40000000 0.50000000 0.60000000\n"),
            std::string::npos)
      << out;
  for (const char* absent : {"\nec", "\ney", "\nez", "\nub"}) EXPECT_EQ(out.find(absent), std::string::npos) << absent;
  arena_free(b);
}

TEST_F(BlockText, EchoNamesElementsByIndex) {
  std::string out;
  BmData* b = read_text("$bmdata m 2 2 n 6 1 4 4 n 1 0 0 1 oa 1 1 1 1 1 1 1 1 1 ec 1 6 6 1 1 1 1 1 1 1 $end", &out, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(out, "me=2\nn   6\nn   1\noa 2\nec 2 1\nnd=" + std::to_string(bm_size(2)) + "\n");
  arena_free(b);
}

// Each bad text fails at the word it names and leaves no block.
TEST_F(BlockText, RefusesBadLines) {
  const std::string overlong(70, '7');
  const struct {
    std::string text;
    const char* said;
  } cases[] = {
      {"$bmdata n 1 0 0 1 $end", "'n' !"},                                  // keyword before m
      {"$bmdata m 0 1 m 0 1 $end", "'m' !"},                                // second m
      {"$bmdata m 0 1 n 1 0 0 1 n 6 0 0 4 $end", "'n' !"},                  // n beyond K
      {"$bmdata m 0 1 n 1 0 0 1 ua 6 1 1 1 1 1 1 1 1 1 $end", "'6' !"},     // element without entry
      {"$bmdata m 0 1 n 1 0 0 1 oa 1 1 1 1 1 1 1 1 1 1 $end", "'1' !"},     // ninth oa value
      {"$bmdata m 0 1 n 1 0 0 1 az 1 1 1 1 1 $end", "'\\$end' !"},          // too few values
      {"$bmdata m 0 1 n 1 0 0 1 zz 1 $end", "'zz' !"},                      // unknown keyword
      {"$bmdata m 0 1 n 1 0 0 1 1 $end", "'1' !"},                          // number for keyword
      {"$bmdata m 0 1 n 1 0 0 1 c0 nan $end", "'nan' !"},                   // non-finite value
      {"$bmdata m 0 1 n 1 0 0 1 c0 " + overlong + " $end", "'7777777777"},  // overlong word
      {"$bmdata m 0 -1 $end", "'-1' !"},                                    // negative count
      {"$bmdata m 0 1 n 1 0 0 1", "'' !"},                                  // end of file
      {"$other m 0 1 $end", "'bmdata' \\?"},                                // no group
  };
  for (const auto& c : cases) {
    std::string out;
    BmData* b = read_text(c.text.c_str(), &out);
    EXPECT_EQ(b, nullptr) << c.text;
    EXPECT_TRUE(testing::internal::RE::PartialMatch(out, c.said)) << c.text << " -> " << out;
    EXPECT_LE(out.size(), 70u) << c.text;
  }
  // "$end" before any "m" line: no block and nothing said.
  EXPECT_EQ(read_text("$bmdata $end"), nullptr);
}

TEST_F(BlockText, InputStepStoresTheRecord) {
  test::ScratchDir dir("qv_bm");
  const std::string path = dir.write("library", test::kBmSmall);
  char store[] = "";
  disk_open(store, -8);
  testing::internal::CaptureStdout();
  inpbm(path.c_str(), bm_rec::kBmData, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind(":" + path + "\nbmdata\nm 7 3\n", 0), 0u) << out;
  BmData head;
  disk_read(bm_rec::kBmData, 0, &head, sizeof head);
  ASSERT_EQ(head.size, bm_size(3));
  auto* b = static_cast<BmData*>(memm(nullptr, head.size, 1));
  disk_read(bm_rec::kBmData, 0, b, head.size);
  bm_pmem(b);
  BmData* a = read_text(test::kBmSmall);
  EXPECT_TRUE(same_block(a, b));
  arena_free(b);
  QV_EXPECT_STOP(inpbm((path + "x").c_str(), bm_rec::kBmData, 0), "'.*libraryx' \\?");
  const std::string bad = dir.write("bad", "$bmdata m 0 1 q $end\n");
  QV_EXPECT_STOP(inpbm(bad.c_str(), bm_rec::kBmData, 0), "'q' !");
  disk_close();
}

TEST_F(BlockText, SizeMismatchStops) {
  BmData* b = bm_pset(2);
  b->size += 8;
  QV_EXPECT_STOP(bm_pmem(b), "nd=2728!=2720");
  arena_free(b);
}

}  // namespace
}  // namespace qv
