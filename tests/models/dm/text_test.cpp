// The "$dmdata" text: what the reader stores, the written text read back
// (same bytes), the values the writer leaves out, the refusals of the
// reader and the record written by inpdm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "models/dm/dm.hpp"
#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_text.hpp"
#include "models/dm/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class DmText : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

std::string printed(const DmData* b, const char* title) {
  testing::internal::CaptureStdout();
  dm_print(b, title);
  return testing::internal::GetCapturedStdout();
}

TEST_F(DmText, TheReaderStoresTheLines) {
  using namespace dm_slot;
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->me, 0);
  EXPECT_EQ(b->nelem, 4);
  EXPECT_EQ(b->ntype, 5);
  EXPECT_EQ(b->ndepth, 1);
  EXPECT_EQ(b->nwidth, 2);
  EXPECT_EQ(b->nd, dm_psize(4, 5, 13, 42));
  EXPECT_EQ(b->aw[2], 0.125);
  EXPECT_EQ(b->wv[1], 0.001);
  // A one-orbital ea line: 5 reals, then o0 and oo0; h and the rest 0.
  const double* h = dm_ea(b, 0);
  EXPECT_EQ(h[ea_d2], 0.3);
  EXPECT_EQ(h[ea_w4], 0.05);
  EXPECT_EQ(h[ea_h], 0.0);
  EXPECT_EQ(h[ea_o0], 0.001);
  EXPECT_EQ(h[ea_oo0], 0.002);
  EXPECT_EQ(h[ea_o01], 0.0);
  const double* o = dm_ea(b, 3);
  EXPECT_EQ(dm_ea_code(b, 3), 1);
  EXPECT_EQ(o[ea_h], 0.375);
  EXPECT_EQ(o[ea_oo11], 0.008);
  // Sets of an eb entry: the flag and two for two four-orbital elements.
  EXPECT_EQ(dm_eb_flag(b, 1, 1), 1);
  EXPECT_EQ(dm_eb(b, 1, 1)[2 * eb_o + 1], 3.3);
  EXPECT_EQ(dm_ob(b, 3, 1)[2 * ob_w + 1], 0.5);
  EXPECT_EQ(dm_ob(b, 0, 2)[2 * ob_w + 1], 0.0);
  // Components: qb c2[2] of C-C, va vs[2] of O, zb o[1] of O-Hp.
  EXPECT_EQ(dm_qb(b, 1, 1)[qb_c2 + 0], 0.08);
  EXPECT_EQ(dm_qb(b, 1, 1)[qb_c1 + 1], 0.07);  // c1[2] kept beside c2[2]
  EXPECT_EQ(dm_va(b, 3)[3 * va_vs + 1], 0.9);
  EXPECT_EQ(dm_zb(b, 4, 1)[4 * zb_o + 1], 1.9);
  EXPECT_EQ(dm_vb(b, 0, 1)[3 * vb_o + 0], 2.0);  // ordered pair (H, C)
  EXPECT_EQ(dm_ub(b, 1, 0)[ub_u], -0.01);
  // Types know their elements; bond lengths default to the mean radius.
  EXPECT_EQ(b->t[1].elem, 0);
  EXPECT_EQ(b->t[4].elem, 3);
  EXPECT_DOUBLE_EQ(b->rb[dm_pair(3, 0)], (1.46453764 + 3.11804788) / 2);
  // Patterns: centre first (next-shell count), then the codes in order.
  const TypePattern& p = b->k[10];
  EXPECT_EQ(p.type, 4);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.codes[0], dm_code(8, 0, 0, 0, 2));
  EXPECT_EQ(p.codes[1], dm_code(1, 1, 1, 0, 0));
  EXPECT_EQ(p.codes[3], kDmCodeEnd);
  EXPECT_EQ(b->k[3].count, 1);  // a k line followed by a key: the centre alone
  EXPECT_EQ(b->k[3].codes[1], kDmCodeEnd);
  arena_free(b);
}

TEST_F(DmText, TheWrittenTextGivesBackTheSameBlock) {
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  const std::string text = printed(b, "$dmdata");
  DmData* c = test::dm_read_text(text.c_str());
  ASSERT_NE(c, nullptr) << text;
  EXPECT_EQ(test::dm_bytes(b), test::dm_bytes(c));
  // Written once more, the text is the same.
  EXPECT_EQ(printed(c, "$dmdata"), text);
  // A listing title is no section.
  DmData* d = test::dm_read_text(printed(b, "*dmdata").c_str());
  EXPECT_EQ(d, nullptr);
  arena_free(b);
}

TEST_F(DmText, WhatTheWriterLeavesOut) {
  using namespace dm_slot;
  const char* text =
      "$DMDATA\n m 3 2 1 0 0 0\n n 1 1 0 1 1 -1\n n 6 4 1 4 2 1\n t 6 C\n ra 1 1.5\n ra 6 2.5\n"
      " rb 1 1 0\n rb 1 6 2.0\n rb 6 6 -3\n"
      " zb C C 1 0 0.5 0.7\n zb C C 2 0.25 0.5 0.7\n vb 1 6 1 0 0 0 0 1.5 2.5\n vb 6 1 2 0 0 0 0.25 1.5 2.5\n"
      " va 1 1 1 2 3 4\n qb 1 6 1 0.5\n ob 6 6 1 2 3 4 5 6\n eb 6 6 0 1 2 3\n$END\n";
  std::string echo;
  DmData* b = test::dm_read_text(text, &echo, 1);
  ASSERT_NE(b, nullptr) << echo;
  EXPECT_NE(echo.find("me=3\n"), std::string::npos);
  EXPECT_NE(echo.find("n   6\n"), std::string::npos);
  EXPECT_NE(echo.find("zb 1 1 2 C C\n"), std::string::npos);
  EXPECT_NE(echo.find("nd=" + std::to_string(b->nd) + "\n"), std::string::npos);
  // A stored 0 stays; a negative rb takes the default.
  EXPECT_EQ(b->rb[dm_pair(0, 0)], 0.0);
  EXPECT_EQ(b->rb[dm_pair(1, 1)], 2.5);
  const std::string out = printed(b, "$dmdata");
  EXPECT_EQ(out.find("rb   1   1"), std::string::npos) << out;
  EXPECT_EQ(out.find("rb   1   6"), std::string::npos) << out;  // 2.0 is the mean of the radii: not written
  EXPECT_EQ(out.find("zb C C 1"), std::string::npos) << out;
  EXPECT_NE(out.find("zb C C 2   0.25000000   0.50000000   0.70000000\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("vb   1   6"), std::string::npos) << out;
  EXPECT_NE(out.find("vb   6   1 2"), std::string::npos) << out;
  // The one-orbital ea line has a blank column of 11 where h stands.
  auto line = [&out](const char* start) {
    const size_t at = out.find(start);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  const std::string h = line("ea   1"), c6 = line("ea   6");
  constexpr size_t kBeforeH = 74;  // "ea", z, code and the five leading reals
  ASSERT_GT(h.size(), kBeforeH + 12);
  EXPECT_EQ(h.substr(kBeforeH, 12), std::string(12, ' ')) << h;
  EXPECT_EQ(c6.substr(kBeforeH, 12), "  0.00000000") << c6;
  EXPECT_EQ(h.size(), kBeforeH + 12 + 2 * 12);
  DmData* c = test::dm_read_text(out.c_str());
  ASSERT_NE(c, nullptr) << out;
  EXPECT_EQ(c->rb[dm_pair(0, 0)], 1.5);  // a zero rb is not written: the mean comes back
  EXPECT_EQ(dm_zb(c, 0, 0)[4 * zb_a + 1], 0.0);  // its amplitude was 0: a and o are lost
  EXPECT_EQ(dm_zb(c, 0, 0)[4 * zb_a + 2], 0.5);
  EXPECT_EQ(dm_vb(c, 0, 1)[3 * vb_a], 0.0);
  EXPECT_EQ(dm_vb(c, 1, 0)[3 * vb_a + 1], 1.5);
  EXPECT_EQ(dm_ob(c, 1, 1)[2 * ob_w + 1], 6.0);
  EXPECT_EQ(dm_eb(c, 1, 1)[1], 0.0);  // flag 0: one set even for four orbitals
  arena_free(b);
}

TEST_F(DmText, TheReaderRefusesWithOneLine) {
  const std::string long_name(32, 'a'), long_token(65, '1');
  const std::string head = "$dmdata m 0 2 1 1 1 2 n 1 1 0 1 1 1 n 6 4 1 4 2 2 t 1 H ";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"$dmdata n 1 1 0 1 1 1 $end", "'n' !\n"},
      {"$other m 0 0 0 0 0 0 $end", "'dmdata' ?\n"},
      {"$dmdata m 0 -1 0 0 0 0 $end", "m 0 -1 0 0 0 0: counts must not be negative and ndepth at most 31\n"},
      {"$dmdata m 0 0 0 32 0 0 $end", "ndepth at most 31"},
      {"$dmdata m 0 0 0 0 0 0 m 0 0 0 0 0 0 $end", "'m' !\n"},
      {"$dmdata m 0 0 0 1 0 0 aw 1 2 3", "the file ends before $end"},
      {"$dmdata m 0 1 0 1 0 0 n 1 1 2 1 1 1 $end", "element 1: lorb = 2"},
      {"$dmdata m 0 1 0 1 0 0 n 1 1 1 1 4 1 $end", "element 1: lmul = 4"},
      {"$dmdata m 0 1 0 1 0 0 n 1 1 1 1 1 4 $end", "element 1: lsh = 4"},
      {"$dmdata m 0 1 0 1 0 0 n 1 1 0 1 1 1 n 6 4 1 4 2 2 $end", "'n' !\n"},
      {"$dmdata m 0 0 1 1 0 0 t 1 " + long_name + " $end", "longer than 31 characters"},
      {"$dmdata m 0 0 0 1 0 0 aw " + long_token + " 1 1 $end", "'aw' !\n"},
      {head + "ob 1 6 1 2 3 4 5 6 $end", "'4' !\n"},
      {head + "va 1 4 1 2 3 4 $end", "'va' !\n"},
      {head + "sa 9 1 2 $end", "'sa' !\n"},
      {head + "un X 1 2 $end", "'un' !\n"},
      {head + "ea 6 1 1 2 3 4 5 6 7 8 9 10 11 12 $end", "'ea' !\n"},
      {head + "aw 1 2 x $end", "'aw' !\n"},
      {head + "aw 1 2 nan $end", "'aw' !\n"},
      {head + "xy 1 $end", "'xy' !\n"},
      {head + "k 1 H 1 6 1 1 0 0 6 1 1 0 0 $end", "typing pattern 1 overflows the 2 codes"},
      {head + "k 1 H 0 k 1 H 0 $end", "'k' !\n"},
      {head + "k 1 C 0 $end", "'k' !\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    DmData* b = test::dm_read_text(c.text.c_str(), &out);
    EXPECT_EQ(b, nullptr) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.text << "\n" << out;
    if (b != nullptr) arena_free(b);
  }
  // Nothing is left on the arena by a refused section.
  void* before = memm(nullptr, 8, 1);
  arena_free(before);
  DmData* none = test::dm_read_text((head + "xy $end").c_str());
  EXPECT_EQ(none, nullptr);
  void* after = memm(nullptr, 8, 1);
  EXPECT_EQ(before, after);
  arena_free(after);
}

TEST_F(DmText, LaterLinesOverwriteAndOtherDollarWordsAreSkipped) {
  const char* text =
      "$dmdata\n m 0 1 0 1 0 0\n n 6 4 1 4 2 2\n aw 1 2 3\n aw 4 5 6\n $skip\n"
      " ea 6 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14\n ea 6 2 -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12 -13 -14\n$end\n";
  DmData* b = test::dm_read_text(text);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->aw[0], 4.0);
  EXPECT_EQ(dm_ea_code(b, 0), 2);
  EXPECT_EQ(dm_ea(b, 0)[dm_slot::ea_oo11], -14.0);
  EXPECT_EQ(dm_ea(b, 0)[dm_slot::ea_h], -6.0);
  arena_free(b);
}

TEST_F(DmText, InpdmWritesTheRecord) {
  test::ScratchDir dir("qv_dm");
  char store[] = "";
  disk_open(store, -8);
  testing::internal::CaptureStdout();
  inpdm(test::kDmLib, dm_rec::kDmData, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, ":" + std::string(test::kDmLib) + "\n");
  DmData head;
  disk_read(dm_rec::kDmData, 0, &head, sizeof head);
  EXPECT_EQ(head.nd, dm_psize(4, 5, 13, 42));
  testing::internal::CaptureStdout();
  DmData* b = dm_load(dm_rec::kDmData);
  testing::internal::GetCapturedStdout();
  DmData* f = test::dm_fixture_block();
  EXPECT_EQ(test::dm_bytes(b), test::dm_bytes(f));
  arena_free(b);
  QV_EXPECT_STOP(inpdm("/nonexistent/dm.lib", dm_rec::kDmData, 0), "'/nonexistent/dm.lib' \\?");
  // A header whose size disagrees with its counts is refused before the block is read.
  DmData bad = head;
  bad.nd += 8;
  disk_write(dm_rec::kDmData, 0, &bad, sizeof bad);
  QV_EXPECT_STOP(dm_load(dm_rec::kDmData), "nd=" + std::to_string(bad.nd) + "!=" + std::to_string(head.nd));
  QV_EXPECT_STOP(dmEnergy(0, 1), "DM: mode 1 of the energy entry, only 0");
  disk_close();
}

}  // namespace
}  // namespace qv
