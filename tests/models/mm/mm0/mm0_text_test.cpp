// The "$mm0data" text: rows reach the places worked out by hand for a small
// fixture, orientation flips and the snapping of qb, a print and read round
// trip, the H0 table lines, and one line for every fault of a text.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fixture.hpp"
#include "support/stop_expect.hpp"

namespace qv::mm0_text_test {
namespace {

using namespace mm0b;

// Types O = 0, H = 1, C = 2 (test values, not physical).
const char* kTextFixture = R"($mm0data
# test values, not physical
model eq 8 nv 2 vmm 1
r0 1.5 2.5 3.5
type
O = Ow
H
C
atom { e cq r0 h11 }
O 0.1 0.2 3.0 0.5
H 0.3 0.4 2.0 0
C 0.5 0.6 2.5 0
bond { bn qb q0r kvb }
H 0 O 1.0 0.33333 0.25 3
O 0 C 2.0 0.3334 0.5 0
O 1 H 1.5 0 0.75 4
pair { aru ur }
H 0 O 1.0 2.0
O 2 H 3.0 4.0
bo { rbo0 }
O 0 H 1.1
uc { u0s dus }
H 0 O 0 C 1.0 0.5
qc { q0s dqs }
C 0 O 0 H 2.0 0.7
et { h0t }
H 0 H 0 C 0 O 1.0
uz { u0z cuz duz }
C 0 O 0 H 0 H 1.0 2.0 3.0
$end
)";

int slot_of(const unsigned char* b, int c, int x, int k) {
  const int T = mm0_header(b)->ntypes;
  return mm0_int(b, kSlotTable + 4 * ((int64_t{T} * c + x) * kVariants + k));
}

TEST(Mm0Text, RowsReachTheirPlaces) {
  unsigned char* b = mm0_read(kTextFixture);
  const Mm0Header* h = mm0_header(b);
  EXPECT_EQ(sizeof(Mm0Header) + kHeader, 7596616u);
  EXPECT_EQ(h->eq, 8);
  EXPECT_EQ(h->nv, 2);
  EXPECT_EQ(h->vmm, 1);
  EXPECT_EQ(h->ntypes, 3);
  EXPECT_EQ(h->names, 5);
  EXPECT_EQ(h->slots, 32);
  EXPECT_EQ(h->variants, 64);
  EXPECT_EQ(mm0_real(b, kR0, 2), 3.5);
  EXPECT_STREQ(mm0_type_name(b, 0, 1), "Ow");
  EXPECT_EQ(mm0_real(b, kAtom + 192 * 1, mm0col::kCq), 0.4);
  EXPECT_EQ(mm0_real(b, kAtom + 192 * 0, mm0col::kH11), 0.5);
  // Plain bonds at hi(hi+1)/2 + lo: H-O row 1 named higher type first, so
  // q0r (real 11) is negated; qb 0.33333 snaps to 1/3, 0.3334 stays.
  EXPECT_EQ(mm0_real(b, kBond + kBondRow * 1, 11), -0.25);
  EXPECT_EQ(mm0_real(b, kBond + kBondRow * 1, 8), 1.0 / 3.0);
  EXPECT_EQ(mm0_int(b, kBond + kBondRow * 1 + 120), 3);
  EXPECT_EQ(mm0_real(b, kBond + kBondRow * 3, 8), 0.3334);
  EXPECT_EQ(mm0_real(b, kBond + kBondRow * 3, 11), 0.5);
  // The variant bond O 1 H: slot 0 in both lists, the first variant row (6).
  EXPECT_EQ(slot_of(b, 1, 0, 1), 0);
  EXPECT_EQ(slot_of(b, 0, 1, 1), 0);
  EXPECT_EQ(mm0_int(b, kBondVariant + 4 * (32 * 1 + 0)), 0);
  EXPECT_EQ(mm0_int(b, kBondVariant + 4 * (32 * 0 + 0)), 0);
  EXPECT_EQ(mm0_real(b, kBond + kBondRow * 6, 11), 0.75);
  EXPECT_EQ(mm0_int(b, kBond + kBondRow * 6 + 120), 4);
  EXPECT_EQ(h->bond_variants, 1);
  // Pairs: H 0 O at T b + a = 1; O 2 H a second slot each, pair row 9.
  EXPECT_EQ(mm0_real(b, kPair + kPairRow * 1, 0), 1.0);
  EXPECT_EQ(slot_of(b, 1, 0, 2), 1);
  EXPECT_EQ(mm0_real(b, kPair + kPairRow * 9, 2), 4.0);
  EXPECT_EQ(h->pair_variants, 1);
  EXPECT_EQ(mm0_real(b, kBo + kBoRow * 1, 0), 1.1);
  // The triple H-O-C and its reverse C-O-H share number 0; the reverse
  // negates dqs.
  EXPECT_EQ(h->triples, 1);
  EXPECT_EQ(mm0_real(b, kTriple[1], 8), 0.5);
  EXPECT_EQ(mm0_real(b, kTriple[3], 8), -0.7);
  EXPECT_EQ(mm0_int(b, kTriple[3] + kTripleFlag), 1);
  EXPECT_EQ(mm0_int(b, kTriple[0] + kTripleFlag), 0);
  EXPECT_EQ(h->stars, 1);
  EXPECT_EQ(h->star_zero, 3);
  EXPECT_EQ(h->given[0], 1);
  EXPECT_EQ(h->torsions, 1);
  EXPECT_EQ(h->given[3], 1);
  EXPECT_EQ(mm0_real(b, kTorsion[1] + 0, 10), 3.0);
  // Partner lists: O and H four slots each (a self-partner H-H takes one).
  EXPECT_EQ(mm0_int(b, kPartnerCount + 0), 4);
  EXPECT_EQ(mm0_int(b, kPartnerCount + 4), 4);
  EXPECT_EQ(mm0_int(b, kPartnerCount + 8), 1);
  // The landed view over the block.
  Mm0View v;
  mm0_view(&v, b);
  EXPECT_EQ(v.data.ntypes, 3);
  EXPECT_EQ(v.radius[2], 2.5);
  EXPECT_EQ(v.data.pair[(3 * 1 + 0) * 64 + 1], 0);
  arena_free(b);
}

TEST(Mm0Text, PrintReadsBackToTheSameParameters) {
  unsigned char* b = mm0_read(kTextFixture);
  const std::string once = mm0_text(b);
  unsigned char* c = mm0_read(once);
  EXPECT_EQ(mm0_text(c), once);
  // Values, not only text: signs and snapped thirds survive the round trip.
  EXPECT_EQ(std::memcmp(b, c, kBond), 0);
  EXPECT_EQ(mm0_real(c, kBond + kBondRow * 1, 11), -0.25);
  EXPECT_EQ(mm0_real(c, kBond + kBondRow * 1, 8), 1.0 / 3.0);
  EXPECT_EQ(mm0_real(c, kTriple[3], 8), -0.7);
  EXPECT_EQ(std::memcmp(mm0_header(b), mm0_header(c), sizeof(Mm0Header)), 0);
  EXPECT_NE(once.find("r0 1.5000000000 2.5000000000 3.5000000000\n"), std::string::npos);
  EXPECT_NE(once.find("O    = Ow  \n"), std::string::npos);
  arena_free(c);
  arena_free(b);
  // Without r0 and without pair rows: no r0 line, the pair header alone.
  b = mm0_read("$mm0data\ntype\nA\natom { e }\nA 1\n$end\n");
  const std::string bare = mm0_text(b);
  EXPECT_EQ(bare.find("\nr0 "), std::string::npos);
  const size_t pair = bare.find("pair ");
  ASSERT_NE(pair, std::string::npos);
  EXPECT_EQ(bare.compare(bare.find('\n', pair) + 1, 2, "bo"), 0);
  arena_free(b);
}

TEST(Mm0Text, H0TableReusesTheLastElementType) {
  unsigned char* b = mm0_read(
      "$mm0data\nr0 8 4 3\ntype\n@6\n@8\natom { a0 ra cq h11 h22 h33 }\n@6 1 2 3 4 5 6\n@8 2 2 2 2 2 2\n$end\n");
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  mm0_print_h0(f, b);
  std::fclose(f);
  const std::string s(data, size);
  std::free(data);
  int lines = 0;
  for (char ch : s) lines += ch == '\n';
  EXPECT_EQ(lines, 2 + (102 - 5) + 1);  // open, elements 6..102, close, r0
  EXPECT_NE(s.find("{ 1.000000, 2.000000, 3.000000, 4.000000, 5.000000, 6.000000 }, /*   7 @6 */"),
            std::string::npos);
  EXPECT_NE(s.find("}  /* 102 @8 */"), std::string::npos);
  EXPECT_NE(s.find("r0[] = { 8.000000, 4.000000, 3.000000 };"), std::string::npos);
  arena_free(b);
}

struct Fault {
  const char* text;
  const char* line;
};

TEST(Mm0Text, FaultsStopWithOneLine) {
  const Fault kFaults[] = {
      {"$other\n$end\n", "'mm0data'\\?"},
      {"$mm0data\ntype\nA\natom { e xx }\n$end\n", "'xx'\\?"},
      {"$mm0data\ntype\nA\natom { e }\nB 1\n$end\n", "'B'\\?"},
      {"$mm0data\natom { e }\ntype\nA\n$end\n", "type list comes before every section, here after 'atom'"},
      {"$mm0data\ntype\nA\natom { e cq }\nA 1.0\n$end\n", "atom row A: column cq takes a finite number, not '\\$end'"},
      {"$mm0data\ntype\nA\nbond { bn }\nA 64 A 1\n$end\n", "bond row A: variant 64 is not in 0..63"},
      {"$mm0data\ntype\nA\nbo { rbo0 }\nA 1 A 1\n$end\n", "bo row A 1 A: bo rows take variant 0"},
      {"$mm0data\nA 1\n$end\n", "the row 'A' comes before any section"},
      {"$mm0data\nmodel eq x\n$end\n", "model: eq takes an integer, not 'x'"},
      {"$mm0data\ntype\nA = a1 = a2 = a3 = a4 = a5\n$end\n", "type A: more than 4 further names at 'a5'"},
      {"$mm0data\ntype\nabcdefghijabcdefghijabcdefghijab\n$end\n", "32 characters or more"},
      {"$mm0data\ntype\nA\natom { e }\nA 1\n", "the text ends before its \\$end"},
  };
  for (const Fault& f : kFaults) QV_EXPECT_STOP(mm0_read(f.text), f.line) << f.text;
}

TEST(Mm0Text, TablesAreNotOverrun) {
  // 129 types.
  std::string t = "$mm0data\ntype\n";
  for (int i = 0; i < 129; ++i) t += "T" + std::to_string(i) + "\n";
  QV_EXPECT_STOP(mm0_read(t + "$end\n"), "N=129");
  // 25 types with a bonded row.
  t = "$mm0data\ntype\n";
  for (int i = 0; i < 25; ++i) t += "T" + std::to_string(i) + "\n";
  QV_EXPECT_STOP(mm0_read(t + "bond { bn }\nT0 0 T1 1\n$end\n"), "bonded rows take at most 24 types, 'type' lists 25");
  // 65 column names.
  t = "$mm0data\ntype\nA\natom {";
  for (int i = 0; i < 65; ++i) t += " e";
  QV_EXPECT_STOP(mm0_read(t + " }\n$end\n"), "atom: more than 64 column names");
  // A 33rd slot in one list.
  t = "$mm0data\ntype\nA\nB\npair { ur }\n";
  for (int k = 1; k <= 33; ++k) t += "A " + std::to_string(k) + " B 1\n";
  QV_EXPECT_STOP(mm0_read(t + "$end\n"), "M=32");
  // A 257th variant bond row: 23 partners of each of 24 types.
  t = "$mm0data\ntype\n";
  for (int i = 0; i < 24; ++i) t += "T" + std::to_string(i) + "\n";
  t += "bond { bn }\n";
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < i; ++j) t += "T" + std::to_string(i) + " 1 T" + std::to_string(j) + " 1\n";
  QV_EXPECT_STOP(mm0_read(t + "$end\n"), "Nij=257");
  // A 1,025th triple: two centres, 32 variant slots each.
  t = "$mm0data\ntype\nA\nB\nuc { u0s }\n";
  for (int c = 0; c < 2; ++c)
    for (int k1 = 1; k1 <= 32; ++k1)
      for (int k2 = k1; k2 <= 32; ++k2) {
        const char* e = c == 0 ? "B" : "A";
        const char* m = c == 0 ? "A" : "B";
        t += std::string(e) + " " + std::to_string(k1) + " " + m + " " + std::to_string(k2) + " " + e + " 1\n";
      }
  QV_EXPECT_STOP(mm0_read(t + "$end\n"), "uc row A [0-9]+ B [0-9]+ A: more than 1024 records of this kind");
}

}  // namespace
}  // namespace qv::mm0_text_test
