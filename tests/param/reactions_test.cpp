// Reactions: the grammar's members, coefficients and weights, the
// atomisation reactions against their element counts, the printed form, and
// the misplaced words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "param/reactions.hpp"
#include "support/stop_expect.hpp"

namespace qv::reactions_test {
namespace {

// The stream reads the string's own buffer without a copy, so text is declared before f to be
// initialised first, and it has to stay unchanged while f is open.
struct Stream {
  std::string text;
  FILE* f;
  explicit Stream(std::string t) : text(std::move(t)), f(fmemopen(text.data(), text.size(), "r")) {}
  ~Stream() { std::fclose(f); }
};

// "Ar" begins with the letter of the word A, so the reader has to match whole words to tell the
// name from the atomisation line.
const char* const kNames[] = {"a", "b", "Ar", "h", "o", "water"};

struct Read {
  int R = 0, M = 0;
  double wa = 0;
  std::vector<double> coef, weight;
  std::vector<int32_t> member, offset;
};

// Reads the group twice from one stream, with no rewind here: null arrays first, for the counts R
// and M, then the filling call, which has to return the same count. The arrays have one element to
// spare; offset needs it for the end of the last reaction.
Read read(const std::string& group) {
  Stream in("$title t $end\n" + group);
  Read r;
  r.R = inp_react(in.f, nullptr, nullptr, &r.wa, nullptr, &r.M, kNames, 0, 6, 0);
  r.coef.resize(r.M + 1);
  r.member.resize(r.M + 1);
  r.weight.resize(r.R + 1);
  r.offset.resize(r.R + 1);
  EXPECT_EQ(inp_react(in.f, r.coef.data(), r.weight.data(), &r.wa, r.member.data(), r.offset.data(), kNames, 0, 6, r.R),
            r.R);
  return r;
}

TEST(Reactions, MembersCoefficientsAndWeights) {
  // The A lines add no reaction; they set wa, and the last one counts, so A * 100 followed by a
  // plain A leaves 1. In the third reaction "- -2 Ar" gives +2, and the second a stays a member of
  // its own.
  const Read r = read("$reaction\n( + a - 2 b ) * 0.5\n( a - b )\nA * 100\n( 2 a - -2 Ar + a )\nA\n$end\n");
  ASSERT_EQ(r.R, 3);
  EXPECT_EQ(r.M, 7);
  EXPECT_EQ(r.wa, 1);
  EXPECT_EQ(r.offset, (std::vector<int32_t>{0, 2, 4, 7}));
  // Seven members are read; the eighth element is the spare one, still zero.
  EXPECT_EQ(r.member, (std::vector<int32_t>{0, 1, 0, 1, 0, 2, 0, 0}));
  const std::vector<double> coef = {1, -2, 1, -1, 2, 2, 1, 0};
  for (int m = 0; m < 7; ++m) EXPECT_EQ(r.coef[m], coef[m]) << m;
  EXPECT_EQ(r.weight[0], 0.5);
  EXPECT_EQ(r.weight[1], 1);
  EXPECT_EQ(r.weight[2], 1);
  Stream none("$file $end\n");
  double wa = 0;
  int32_t next = -5;
  // Without a $reaction group the result is 0, wa is -1 to tell this from a given weight, and next
  // returns the 3 passed after the names.
  EXPECT_EQ(inp_react(none.f, nullptr, nullptr, &wa, nullptr, &next, kNames, 3, 6, 0), 0);
  EXPECT_EQ(wa, -1);
  EXPECT_EQ(next, 3);
}

TEST(Reactions, MisplacedWords) {
  const struct {
    const char *group, *message;
  } cases[] = {{"( a ( b ) $end", "\\(!"},   {"( a - ) $end", "\\)!"},      {") $end", "\\)!"},
               {"( a A ) $end", "A!"},       {"a $end", "'a'!"},            {"( a b ) $end", "'b'!"},
               {"( - - a ) $end", "'-'!"},     {"( 2 3 a ) $end", "'3'!"},    {"( A ) $end", "A!"},
               {"( 2x a ) $end", "'2x'!"},   {"( a ) * $end", "'\\*"}};
  // The messages are patterns naming the word at which reading stops: "( 2 3 a )" fails at 3,
  // since a second number follows the first.
  for (const auto& c : cases) {
    Stream in(std::string("$reaction ") + c.group + "\n");
    double wa;
    int32_t next;
    QV_EXPECT_STOP(inp_react(in.f, nullptr, nullptr, &wa, nullptr, &next, kNames, 0, 6, 0), c.message);
  }
}

// The block points into z and xyz, so a copied Mol would still refer to the arrays of its source.
struct Mol {
  std::vector<int32_t> z;
  std::vector<double> xyz;
  MoleculeBlock block{};
  explicit Mol(std::vector<int32_t> Z) : z(std::move(Z)), xyz(3 * z.size(), 0.0) {
    block.natom = static_cast<int32_t>(z.size());
    block.z = z.data();
    block.xyz = xyz.data();
  }
};

TEST(Reactions, Atomisation) {
  // water, an H reference, methanol-like CH3OH, an O reference, a C reference.
  const Mol water({8, 1, 1}), h({1}), meoh({6, 1, 1, 1, 8, 1}), o({8}), c({6});
  const MoleculeBlock* mols[] = {&water.block, &h.block, &meoh.block, &o.block, &c.block};
  const char* const names[] = {"water", "h", "meoh", "o", "c"};
  std::vector<TrainingSetEntry> e(5, training_defaults());
  // Molecules 1, 3 and 4 are the atomic references; only water and meoh get a reaction.
  for (int j : {1, 3, 4}) e[j].atom = 1;
  e[0].w[kWea] = 2;
  e[2].w[kWea] = 0.5;
  int32_t MA = 0;
  testing::internal::CaptureStdout();
  const int A = at_react(nullptr, nullptr, nullptr, &MA, mols, e.data(), 100, names, 5);
  const std::string table = testing::internal::GetCapturedStdout();
  // Atoms summed over the two molecules, references left out: H 2 + 4 = 6, C 1, O 1 + 1 = 2.
  EXPECT_EQ(table, "   1      6 h\n   6      1 c\n   8      2 o\n");
  ASSERT_EQ(A, 2);
  ASSERT_EQ(MA, 7);
  std::vector<double> coef(MA), weight(A);
  std::vector<int32_t> member(MA), offset(A + 1);
  EXPECT_EQ(at_react(coef.data(), weight.data(), member.data(), offset.data(), mols, e.data(), 100, nullptr, 5), 2);
  EXPECT_EQ(offset, (std::vector<int32_t>{0, 3, 7}));
  // Each reaction lists its molecule, then the references by rising atomic number: meoh (2) is
  // followed by h (1), c (4) and o (3) with coefficients -4, -1 and -1.
  EXPECT_EQ(member, (std::vector<int32_t>{0, 1, 3, 2, 1, 4, 3}));
  EXPECT_EQ(coef, (std::vector<double>{1, -2, -1, 1, -4, -1, -1}));
  // The common weight 100 times the molecule's own kWea weight: 100 * 2 and 100 * 0.5.
  EXPECT_EQ(weight, (std::vector<double>{200, 50}));
  testing::internal::CaptureStdout();
  print_react(names, coef.data(), member.data(), 3);
  // Names fill 24 columns, and a coefficient of size 1 is printed as blanks after its sign.
  auto pad = [](std::string n) { return n + std::string(24 - n.size(), ' '); };
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "( +      " + pad("water") + " -  2.0 " + pad("h") + " -      " + pad("o") + " )");
  // Without an O reference the table says so and the run stops.
  e[3].atom = 0;
  // The count rises from 2 to 3 because molecule 3, no longer a reference, is itself to be
  // atomised.
  QV_EXPECT_STOP(at_react(nullptr, nullptr, nullptr, &MA, mols, e.data(), 1, names, 5), "   8      3 \\?!");
  e[3].atom = 1;
  const Mol two({1, 1});
  const MoleculeBlock* bad[] = {&two.block};
  // The entry passed is e[1], marked as an atomic reference, which a molecule of two atoms cannot
  // be.
  QV_EXPECT_STOP(at_react(nullptr, nullptr, nullptr, &MA, bad, e.data() + 1, 1, names, 1), "has 2 atoms");
}

}  // namespace
}  // namespace qv::reactions_test
