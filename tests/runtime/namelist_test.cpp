// Input-group reader: decks written out here, expected values and messages
// written out by hand.
#include "runtime/namelist.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using qv::GroupEntry;
using qv::kGroupInt;
using qv::kGroupReal;
using qv::kGroupText;

// A seekable stream holding the deck text.
class Deck {
 public:
  explicit Deck(const std::string& text) : f_(std::tmpfile()) {
    std::fwrite(text.data(), 1, text.size(), f_);
    std::rewind(f_);
  }
  ~Deck() { std::fclose(f_); }
  Deck(const Deck&) = delete;
  Deck& operator=(const Deck&) = delete;
  FILE* get() const { return f_; }

 private:
  FILE* f_;
};

struct Result {
  int rc;
  std::string out;  // what the reader printed
};

Result read(const std::string& text, const char* group, std::span<const GroupEntry> entries) {
  Deck deck(text);
  testing::internal::CaptureStdout();
  const int rc = qv::namelist(deck.get(), group, entries);
  return {rc, testing::internal::GetCapturedStdout()};
}

// The targets of one small reader table, filled with their defaults.
struct Vars {
  std::int32_t maxit = -7;
  std::int32_t iv[4] = {-1, -1, -1, -1};
  double conv = -1.0;
  double x[4] = {-1.0, -1.0, -1.0, -1.0};
  double tri[10] = {};  // packed lower triangle of order 4
  char title[16] = "default";
  std::int32_t guard = 12345;  // sits behind iv: must never change

  std::vector<GroupEntry> table() {
    return {{"maxit", kGroupInt, 1, &maxit}, {"iv", kGroupInt, 4, iv},     {"conv", kGroupReal, 1, &conv},
            {"x", kGroupReal, 4, x},         {"tri", kGroupReal, 10, tri}, {"title", kGroupText, 16, title}};
  }
};

TEST(Namelist, AbsentGroupKeepsDefaults) {
  Vars v;
  const Result r = read("$other maxit=3 $end\n", "scf", v.table());
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(v.maxit, -7);
  EXPECT_EQ(v.conv, -1.0);
  EXPECT_STREQ(v.title, "default");
}

TEST(Namelist, NumericItemSpellings) {
  const char* decks[] = {
      "$scf maxit = 30 conv = 1e-6 $end", "$scf maxit=30 conv=1e-6 $end",
      "$SCF MAXIT=30 Conv= 1.0E-6 $END",  "$scf\n  maxit  =\n 30\n conv =0.000001\n$end\n",
      "$scf max=30 c=1e-6 $end",  // abbreviations
      "$scf maxit=+30 conv=1/1e6 $end",
  };
  for (const char* d : decks) {
    Vars v;
    const Result r = read(d, "scf", v.table());
    EXPECT_EQ(r.rc, 0) << d;
    EXPECT_EQ(r.out, "") << d;
    EXPECT_EQ(v.maxit, 30) << d;
    EXPECT_DOUBLE_EQ(v.conv, 1e-6) << d;
    EXPECT_EQ(v.iv[0], -1) << d;
  }
}

TEST(Namelist, NumericWithoutEqualsIsUnreadable) {
  Vars v;
  const Result r = read("$scf maxit 30 $end", "scf", v.table());
  EXPECT_EQ(r.rc, -2);
  EXPECT_EQ(r.out, "*** error in '$scf' reading variable 'maxit' : no '=' behind it\n");
  EXPECT_EQ(v.maxit, -7);
}

TEST(Namelist, UnreadableValues) {
  const char* decks[] = {
      "$scf maxit = abc $end",        "$scf maxit = $end",
      "$scf maxit = 3000000000 $end",  // beyond 32 bits
      "$scf maxit = 2*y $end",        "$scf conv = 1/x $end", "$scf conv = 1e999 $end",
      "$scf conv = 1/0 $end",         "$scf conv = . $end",   "$scf conv =",
  };
  for (const char* d : decks) {
    Vars v;
    const Result r = read(d, "scf", v.table());
    EXPECT_EQ(r.rc, -2) << d;
    EXPECT_EQ(r.out.substr(0, 27), "*** error in '$scf' reading") << d;
    EXPECT_EQ(v.maxit, -7) << d;
    EXPECT_EQ(v.conv, -1.0) << d;
  }
}

// Every value given is checked against its entry's allowed values as it is
// read; a refused value names the group, the element, the value as written
// and what is allowed, and leaves the target as it was.
TEST(Namelist, ValuesOutsideTheirRangeAreRefused) {
  struct Case {
    const char* deck;
    int rc;
    const char* out;
  };
  const Case cases[] = {
      {"$g n=0 $end", -4, "*** error in '$g' : n = 0; allowed 1 <= n <= 100, or -1 (the table)\n"},
      {"$g n=-2 $end", -4, "*** error in '$g' : n = -2; allowed 1 <= n <= 100, or -1 (the table)\n"},
      {"$g n=101 $end", -4, "*** error in '$g' : n = 101; allowed 1 <= n <= 100, or -1 (the table)\n"},
      {"$g w=0.5,1e10 $end", -4, "*** error in '$g' : w(2) = 1e10; allowed 0 < w < 1\n"},
      {"$g w(2)=-0. $end", -4, "*** error in '$g' : w(2) = -0.; allowed 0 < w < 1\n"},
      {"$g w=2*3 $end", -4, "*** error in '$g' : w(1) = 2; allowed 0 < w < 1\n"},
      {"$g w=1/2, 3/2 $end", -4, "*** error in '$g' : w(2) = 3/2; allowed 0 < w < 1\n"},
      {"$g e=-1e-300 $end", -4, "*** error in '$g' : e = -1e-300; allowed e >= 0\n"},
      {"$g e=1e400 $end", -2, "*** error in '$g' reading variable 'e' : 1e400 is beyond the range of double precision\n"},
      {"$g e=1e-320 $end", -2, "*** error in '$g' reading variable 'e' : 1e-320 is beyond the range of double precision\n"},
      {"$g w=0.5 1e400 $end", -2,
       "*** error in '$g' reading variable 'w(2)' : 1e400 is beyond the range of double precision\n"},
      {"$g e=1/1e-320 $end", -2, "*** error in '$g' reading variable 'e' : 1/1e-320 is beyond the range of double precision\n"},
      {"$g e=nan $end", -2, "*** error in '$g' reading variable 'e' : nan; allowed a number\n"},
      {"$g n=3000000000 $end", -2, "*** error in '$g' reading variable 'n' : 3000000000 is beyond the range of 32-bit integers\n"},
      {"$g n=-2147483649 $end", -2,
       "*** error in '$g' reading variable 'n' : -2147483649 is beyond the range of 32-bit integers\n"},
  };
  for (const Case& c : cases) {
    std::int32_t n = 7;
    double w[2] = {0.25, 0.25};
    double e = 2.0;
    const GroupEntry table[] = {
        {"n", kGroupInt, 1, &n, qv::or_value(qv::from_to(1, 100), -1, "the table")},
        {"w", kGroupReal, 2, w, qv::above_below(0.0, 1.0)},
        {"e", kGroupReal, 1, &e, qv::at_least(0.0)},
    };
    const Result r = read(c.deck, "g", table);
    EXPECT_EQ(r.rc, c.rc) << c.deck;
    EXPECT_EQ(r.out, c.out) << c.deck;
    EXPECT_EQ(n, 7) << c.deck;
    EXPECT_EQ(w[1], 0.25) << c.deck;
    EXPECT_EQ(e, 2.0) << c.deck;
  }
  // The ends themselves, the alternative and the smallest normal number pass.
  std::int32_t n = 7;
  double w[2] = {};
  double e = 2.0;
  const GroupEntry table[] = {
      {"n", kGroupInt, 1, &n, qv::or_value(qv::from_to(1, 100), -1, "the table")},
      {"w", kGroupReal, 2, w, qv::above_below(0.0, 1.0)},
      {"e", kGroupReal, 1, &e, qv::at_least(0.0)},
  };
  for (const char* d : {"$g n=1 w=1e-300, 0.999 e=0 $end", "$g n=100 e=2.2250738585072014e-308 $end", "$g n=-1 $end"}) {
    const Result r = read(d, "g", table);
    EXPECT_EQ(r.rc, 0) << d;
    EXPECT_EQ(r.out, "") << d;
  }
  EXPECT_EQ(n, -1);
  EXPECT_EQ(w[1], 0.999);
  EXPECT_EQ(e, 2.2250738585072014e-308);
}

// Numbers of parameter files: what strtod reads and a number of a file is not.
TEST(ParseReal, OnlyFiniteDecimalNumbers) {
  for (const char* t : {"1.5", " -2e-3 x", ".5", "+7", "2.2250738585072014e-308"}) {
    double v = 0.0;
    EXPECT_TRUE(qv::parse_real(t, &v)) << t;
  }
  for (const char* t : {"nan", "NaN", "inf", "-Infinity", "1e400", "-1e400", "1e-320", "0x10", "", " ", "e5", "."}) {
    double v = 9.0;
    EXPECT_FALSE(qv::parse_real(t, &v)) << t;
    EXPECT_EQ(v, 9.0) << t;
  }
  const char* text = " 12.5e1 rest";
  const char* end = nullptr;
  double v = 0.0;
  ASSERT_TRUE(qv::parse_real(text, &v, &end));
  EXPECT_EQ(v, 125.0);
  EXPECT_STREQ(end, " rest");
}

// The short numbers of data files are read without strtod: the value and
// the end must be strtod's to the bit, short or not.
TEST(ParseReal, EqualsStrtodBitForBit) {
  auto same = [](const std::string& t) {
    double v = 0.0;
    const char* end = nullptr;
    char* behind = nullptr;
    const double x = std::strtod(t.c_str(), &behind);
    if (!qv::parse_real(t.c_str(), &v, &end)) return true;  // refusals are the other test's
    return std::memcmp(&v, &x, sizeof x) == 0 && end == behind;
  };
  for (const char* t : {"0.1", "-0.0", "0", "1e22", "1e23", "9007199254740992", "9007199254740993",
                        "123456789012345678", "1234567890123456789", "0.000000000000000000000001", "5.e3",
                        "1e", "1e+", "1.5d3", "000123.4500e-2", "4.9406564584124654e-300", "1e-22",
                        "17976931348623157e292", " 7.25E+1x"})
    EXPECT_TRUE(same(t)) << t;
  std::mt19937_64 random(20261230);
  int wrong = 0;
  for (int n = 0; n < 100000; ++n) {
    std::string t = random() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 20);
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2 == 0) t += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    if (!same(t)) {
      if (++wrong <= 5) ADD_FAILURE() << t;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Namelist, AbbreviationTakesFirstEntryInTableOrder) {
  std::int32_t direct = 0;
  std::int32_t dir = 0;
  std::int32_t alpha = 0;
  std::int32_t alp2 = 0;
  const GroupEntry table[] = {{"direct", kGroupInt, 1, &direct},
                              {"dir", kGroupInt, 1, &dir},
                              {"alpha", kGroupInt, 1, &alpha},
                              {"alp2", kGroupInt, 1, &alp2}};
  // "dir" is a full name but also begins the earlier "direct".
  Result r = read("$g dir=1 $end", "g", table);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(direct, 1);
  EXPECT_EQ(dir, 0);
  r = read("$g al=2 alp2=3 d=4 $end", "g", table);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(alpha, 2);
  EXPECT_EQ(alp2, 3);
  EXPECT_EQ(direct, 4);
  // A longer word than any entry matches none.
  r = read("$g directx=5 $end", "g", table);
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.out, "*** error in '$g' : unknown name directx; the nearest key of $g is direct\n");
}

TEST(Namelist, TextValues) {
  struct Case {
    const char* deck;
    const char* want;
  };
  const Case cases[] = {
      {"$g title=Water $end", "Water"},                   // case kept
      {"$g title Water $end", "Water"},                   // without "="
      {"$g title =\n  Water\n$end", "Water"},             // across line ends
      {"$g title = \"a b  c\" $end", "a b  c"},           // quoted, blanks kept
      {"$g title=\"x$y\nz\" $end", "x$y\nz"},             // quoted "$" and line end
      {"$g title=\"\" $end", ""},                         // empty text
      {"$g title=\"\"$end $end", ""},                     // a word opening with a quote
      {"$g title=a=b$c $end", "a=b$c"},                   // a word takes "=" and "$"
      {"$g ti=123456789012345 $end", "123456789012345"},  // 15 characters fill 16 bytes
  };
  for (const Case& c : cases) {
    Vars v;
    const Result r = read(c.deck, "g", v.table());
    EXPECT_EQ(r.rc, 0) << c.deck;
    EXPECT_EQ(r.out, "") << c.deck;
    EXPECT_STREQ(v.title, c.want) << c.deck;
  }
}

TEST(Namelist, TextLongerThanTargetIsRefused) {
  // Each with what the line shows of the value.
  const std::pair<const char*, const char*> decks[] = {
      {"$g title=1234567890123456 $end", "1234567890123456"},            // 16 characters need 17 bytes
      {"$g title=\"1234567890 1234567\" $end", "\"1234567890 1234567\""},  // quoted, 18 characters
      {"$g title=", "nothing behind '='"},                               // no value at all
      {"$g title=\"never closed $end", "\"never closed $end"},
  };
  for (const auto& [d, shown] : decks) {
    // Bytes behind the 16-byte target must stay as they are.
    char buf[40];
    std::memset(buf, '#', sizeof buf);
    std::strcpy(buf, "default");
    const GroupEntry table[] = {{"title", kGroupText, 16, buf}};
    const Result r = read(d, "g", table);
    EXPECT_EQ(r.rc, -2) << d;
    EXPECT_EQ(r.out, std::string("*** error in '$g' reading variable 'title' : ") + shown +
                         "; allowed a text of at most 15 characters\n")
        << d;
    EXPECT_STREQ(buf, "default") << d;
    for (int k = 16; k < 40; ++k) EXPECT_EQ(buf[k], '#') << d << " byte " << k;
  }
}

TEST(Namelist, PackedAndSingleIndices) {
  for (const char* d : {"$g tri(2,3)=7 $end", "$g tri(3,2)=7 $end", "$g tri ( 3 , 2 ) = 7 $end"}) {
    Vars v;
    const Result r = read(d, "g", v.table());
    EXPECT_EQ(r.rc, 0) << d;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(v.tri[k], k == 4 ? 7.0 : 0.0) << d << " element " << k;
  }
  Vars v;
  Result r = read("$g x(3)=5 6 tri(1,1)=2 tri(4,4)=3 tri(4)=1 $end", "g", v.table());
  EXPECT_EQ(r.rc, 0);
  const double x[4] = {-1.0, -1.0, 5.0, 6.0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(v.x[k], x[k]) << k;
  EXPECT_EQ(v.tri[0], 2.0);
  EXPECT_EQ(v.tri[3], 1.0);
  EXPECT_EQ(v.tri[9], 3.0);  // row 4, column 4: 4*3/2 + 4 - 1
}

TEST(Namelist, IndexAtOrBeyondCountEndsGroup) {
  struct Case {
    const char* deck;
    const char* out;
  };
  const Case cases[] = {
      {"$g x(5)=1 $end", "*** error in '$g' : no '$end' found, 'x'\n"},
      {"$g maxit=1 iv(4,4)=1 $end", "*** error in '$g' : no '$end' found, 'iv'\n"},  // element 9 of 4
      {"$g tri(5,1)=1 $end", "*** error in '$g' : no '$end' found, 'tri'\n"},        // element 10 of 10
  };
  for (const Case& c : cases) {
    Vars v;
    const Result r = read(c.deck, "g", v.table());
    EXPECT_EQ(r.rc, -3) << c.deck;
    EXPECT_EQ(r.out, c.out) << c.deck;
    for (double e : v.x) EXPECT_EQ(e, -1.0) << c.deck;
    for (double e : v.tri) EXPECT_EQ(e, 0.0) << c.deck;
    EXPECT_EQ(v.guard, 12345);
  }
}

TEST(Namelist, IndexBelowOneIsRefused) {
  // Each with the index the line names.
  const std::pair<const char*, const char*> decks[] = {
      {"$g x(0)=1 $end", "(0)"},         {"$g x(-1)=1 $end", "(-1)"},   {"$g tri(0,3)=1 $end", "(0,3)"},
      {"$g tri(3,0)=1 $end", "(3,0)"},   {"$g tri(2,-5)=1 $end", "(2,-5)"}, {"$g x(1=1 $end", "(1="},
      {"$g x()=1 $end", "()"},           {"$g x(1,)=1 $end", "(1,)"},   {"$g x(99999999999)=1 $end", "(99999999999)"},
  };
  for (const auto& [d, index] : decks) {
    Vars v;
    const Result r = read(d, "g", v.table());
    EXPECT_EQ(r.rc, -2) << d;
    EXPECT_EQ(r.out, "*** error in '$g' reading variable '" + std::string(d[3] == 'x' ? "x" : "tri") + "' : index '" +
                         index + "'; allowed (i) or (i,j), whole numbers from 1\n")
        << d;
    for (double e : v.x) EXPECT_EQ(e, -1.0) << d;
    for (double e : v.tri) EXPECT_EQ(e, 0.0) << d;
  }
}

TEST(Namelist, RepeatCountsAndFractions) {
  struct Case {
    const char* deck;
    double want[4];
  };
  const double third = 1.0 / 3.0;
  const Case cases[] = {
      {"$g x=0.5*3 1 $end", {0.5, 0.5, 0.5, 1.0}},
      {"$g x=1/3 $end", {third, -1.0, -1.0, -1.0}},
      {"$g x = 1 / 3 * 2, 2 $end", {third, third, 2.0, -1.0}},
      {"$g x=9*0 8 $end", {8.0, -1.0, -1.0, -1.0}},  // repeat 0 stores nothing
      {"$g x=9*-2 8 $end", {8.0, -1.0, -1.0, -1.0}},
      {"$g x=2*100 $end", {2.0, 2.0, 2.0, 2.0}},  // repeats beyond the count dropped
      {"$g x(3)=2*2147483647 $end", {-1.0, -1.0, 2.0, 2.0}},
      {"$g x=-1.5e2,.25 ,, 3. 4E-1 $end", {-150.0, 0.25, 3.0, 0.4}},
      {"$g x=1\n 2\n\n 3 $end", {1.0, 2.0, 3.0, -1.0}},  // across line ends
  };
  for (const Case& c : cases) {
    Vars v;
    const Result r = read(c.deck, "g", v.table());
    EXPECT_EQ(r.rc, 0) << c.deck;
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(v.x[k], c.want[k]) << c.deck << " element " << k;
    EXPECT_EQ(v.tri[0], 0.0) << c.deck;  // the array behind x in the table is untouched
  }
}

TEST(Namelist, IntegerArraysStopAtTheirCount) {
  Vars v;
  Result r = read("$g iv = 7*3, -2 maxit=1 $end", "g", v.table());
  EXPECT_EQ(r.rc, 0);
  const std::int32_t want[4] = {7, 7, 7, -2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(v.iv[k], want[k]) << k;
  EXPECT_EQ(v.maxit, 1);
  // Surplus values of a full array are read as names.
  r = read("$g iv=5*1000000000 6 $end", "g", v.table());
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.out,
            "*** error in '$g' : unknown name 6; a number where a key is due: more values than the key before it"
            " takes\n");
  for (std::int32_t e : v.iv) EXPECT_EQ(e, 5);
  EXPECT_EQ(v.guard, 12345);
}

TEST(Namelist, SecondValueForScalarIsUnknownName) {
  Vars v;
  const Result r = read("$g maxit = 1 2 $end", "g", v.table());
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.out,
            "*** error in '$g' : unknown name 2; a number where a key is due: more values than the key before it"
            " takes\n");
  EXPECT_EQ(v.maxit, 1);
}

// A comma with no blank behind it joins what follows to the key's values:
// a word there is a bad value, and a value past the count is one too many.
TEST(Namelist, CommaJoinsTheValuesOfOneKey) {
  struct Case {
    const char* deck;
    int rc;
    const char* out;
  };
  const Case cases[] = {
      {"$g iv=1,x,2 $end", -2, "*** error in '$g' reading variable 'iv' : 1,x,2; allowed a whole number\n"},
      {"$g iv=1,2,3,4,5 $end", -2, "*** error in '$g' : iv = 1,2,3,4,5; allowed 4 values at most\n"},
      {"$g iv=1, maxit=2 $end", 0, ""},
      {"$g iv=1,2,3,4, maxit=2 $end", 0, ""},
  };
  for (const Case& c : cases) {
    Vars v;
    const Result r = read(c.deck, "g", v.table());
    EXPECT_EQ(r.rc, c.rc) << c.deck;
    EXPECT_EQ(r.out, c.out) << c.deck;
    if (c.rc == 0) {
      EXPECT_EQ(v.maxit, 2) << c.deck;
    }
  }
}

// A text key whose "=" is followed by "$end" or by the next key is given no
// value: the line names it (the word behind would otherwise be its value and
// the group's end or next key lost). A word that is no key of the group, or
// a key's name without "=" behind it, is a value as before.
TEST(Namelist, TextKeyGivenNoValue) {
  struct Case {
    const char* deck;
    int rc;
    const char* out;
    const char* title;
  };
  const Case cases[] = {
      {"$g title= $end", -2, "*** error in '$g' : title is given no value ('$end' follows it)\n", "default"},
      {"$g title = maxit=3 $end", -2,
       "*** error in '$g' : title is given no value ('maxit=3' follows it, a key of this group)\n", "default"},
      {"$g title= Conv =1 $end", -2,
       "*** error in '$g' : title is given no value ('Conv' follows it, a key of this group)\n", "default"},
      {"$g title $end", -2, "*** error in '$g' : title is given no value ('$end' follows it)\n", "default"},
      {"$g title= water maxit=3 $end", 0, "", "water"},
      {"$g title=a=b $end", 0, "", "a=b"},
      {"$g title= maxit $end", 0, "", "maxit"},
      {"$g title=\"\" $end", 0, "", ""},
  };
  for (const Case& c : cases) {
    Vars v;
    const Result r = read(c.deck, "g", v.table());
    EXPECT_EQ(r.rc, c.rc) << c.deck;
    EXPECT_EQ(r.out, c.out) << c.deck;
    EXPECT_STREQ(v.title, c.title) << c.deck;
  }
}

// A tab is a blank everywhere in a deck: between a key and its "=", and
// around the value.
TEST(Namelist, TabIsABlank) {
  for (const char* d : {"$g maxit\t= 5 $end", "$g\tmaxit\t=\t5\t$end", "$g maxit =\t5 $end"}) {
    Vars v;
    const Result r = read(d, "g", v.table());
    EXPECT_EQ(r.rc, 0) << d;
    EXPECT_EQ(r.out, "") << d;
    EXPECT_EQ(v.maxit, 5) << d;
  }
}

// An unknown key is named with what to write instead: the nearest keys of
// the group (a swapped pair of letters is one edit), a group of its own, a
// key of another group as other programs write it, else every key.
TEST(Namelist, UnknownNameNamesWhatToWrite) {
  struct Case {
    const char* deck;
    const char* out;
  };
  const Case cases[] = {
      {"$g mxait=1 $end", "*** error in '$g' : unknown name mxait; the nearest key of $g is maxit\n"},
      {"$g titel=a $end", "*** error in '$g' : unknown name titel; the nearest key of $g is title\n"},
      {"$g grid=1 $end", "*** error in '$g' : unknown name grid; $grid is a group of its own: $grid ... $end\n"},
      {"$g charge=1 $end", "*** error in '$g' : unknown name charge; the key is $molecule charge\n"},
      {"$g maxiter=50 $end", "*** error in '$g' : unknown name maxiter; the nearest key of $g is maxit\n"},
      {"$g memory=50 $end", "*** error in '$g' : unknown name memory; the key is $system memory (MB)\n"},
      {"$g colour=1 $end", "*** error in '$g' : unknown name colour; the keys of $g are maxit, iv, conv, x, tri, title\n"},
  };
  for (const Case& c : cases) {
    Vars v;
    const Result r = read(c.deck, "g", v.table());
    EXPECT_EQ(r.rc, -1) << c.deck;
    EXPECT_EQ(r.out, c.out) << c.deck;
  }
}

// A number with letters behind it ("2gb") names the key, the value and the
// unit the key is counted in.
TEST(Namelist, LettersBehindANumberAreRefused) {
  std::int32_t memory[2] = {0, 0};
  double x = 0.0;
  const GroupEntry table[] = {{"memory", kGroupInt, 2, memory, {}, "MB"}, {"x", kGroupReal, 1, &x}};
  Result r = read("$system memory = 2gb $end", "system", table);
  EXPECT_EQ(r.rc, -2);
  EXPECT_EQ(r.out, "*** error in '$system' : memory(1) = 2gb; allowed a whole number of MB, without letters behind it\n");
  EXPECT_EQ(memory[0], 0);
  r = read("$system x = 1.5d-3 $end", "system", table);
  EXPECT_EQ(r.rc, -2);
  EXPECT_EQ(r.out, "*** error in '$system' : x = 1.5d; allowed a number, without letters behind it\n");
  r = read("$system memory = 2048 512 x=2 $end", "system", table);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(memory[1], 512);
  // The unit apart from the number reads as a key of its own: named as the
  // unit of the key before it.
  r = read("$system memory = 2 GB $end", "system", table);
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.out, "*** error in '$system' : unknown name gb; a unit where a key is due: memory is a whole number of"
                   " MB, written without a unit\n");
  r = read("$system x = 2 mb $end", "system", table);
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.out, "*** error in '$system' : unknown name mb; a unit where a key is due: x is written without a unit\n");
}

// Another program's key for one of the group's own: the group's key by name.
TEST(Namelist, OtherProgramsKeyOfTheSameGroup) {
  std::int32_t iterations = 0;
  double convergence = 0.0;
  const GroupEntry scf[] = {{"iterations", kGroupInt, 1, &iterations}, {"convergence", kGroupReal, 1, &convergence}};
  Result r = read("$scf maxiter=100 $end", "scf", scf);
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.out, "*** error in '$scf' : unknown name maxiter; the key of $scf is iterations\n");
  r = read("$scf reference=uhf $end", "scf", scf);
  EXPECT_EQ(r.out, "*** error in '$scf' : unknown name reference; the key of $scf is restrict (0 unrestricted, 1"
                   " restricted)\n");
  // A group whose name only begins another's ("$sc") takes the advice of a key elsewhere.
  r = read("$sc maxiter=100 $end", "sc", scf);
  EXPECT_EQ(r.out, "*** error in '$sc' : unknown name maxiter; the key is $scf iterations\n");
}

TEST(Namelist, UnknownNameIsPrintedLowerCase) {
  Vars v;
  const Result r = read("$g maxit=2 Bogus=1 $end", "g", v.table());
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.out, "*** error in '$g' : unknown name bogus; the keys of $g are maxit, iv, conv, x, tri, title\n");
  EXPECT_EQ(v.maxit, 2);  // values read before the error stay
}

TEST(Namelist, LongNamesAreRejectedSafely) {
  const std::string name71(71, 'n');
  std::int32_t long_target = 0;
  const GroupEntry table[] = {{name71.c_str(), kGroupInt, 1, &long_target}};
  // 71 characters are a name; they select the entry.
  Result r = read("$g " + name71 + "=4 $end", "g", table);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(long_target, 4);
  // 72 characters or more: unknown, and the message shows the first 71.
  for (int len : {72, 300}) {
    r = read("$g " + std::string(len, 'n') + "=5 $end", "g", table);
    EXPECT_EQ(r.rc, -1) << len;
    EXPECT_EQ(r.out, "*** error in '$g' : unknown name " + name71 + "...: longer than any key (71 characters at most)\n")
        << len;
    EXPECT_EQ(long_target, 4) << len;
  }
}

TEST(Namelist, LaterOccurrenceWins) {
  Vars v;
  const Result r = read(
      "$g maxit=1 conv=0.5 $end\n"
      "$h maxit=99 $end\n"
      "$g maxit=2 $end\n",
      "g", v.table());
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(v.maxit, 2);
  EXPECT_EQ(v.conv, 0.5);  // set only by the first occurrence
}

TEST(Namelist, CommentsBetweenGroupsAreIgnored) {
  Vars v;
  const Result r = read(
      "a first comment line with maxit=5\n"
      "$g maxit=3 $end  trailing words = 8\n"
      "more comment\n"
      "$h conv=2 $end\n",
      "g", v.table());
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(v.maxit, 3);
  EXPECT_EQ(v.conv, -1.0);
}

TEST(Namelist, MissingEndNamesLastItem) {
  struct Case {
    const char* deck;
    const char* out;
  };
  const Case cases[] = {
      {"$g maxit=3\n", "*** error in '$g' : no '$end' found, 'maxit'\n"},
      {"$g maxit=3 $h conv=1 $end", "*** error in '$g' : no '$end' found, 'maxit'\n"},
      {"$g = 3 $end", "*** error in '$g' : no '$end' found, ''\n"},  // no name read
      {"$g", "*** error in '$g' : no '$end' found, ''\n"},
      {"$g $end $g conv=1 ) $end", "*** error in '$g' : no '$end' found, 'conv'\n"},
  };
  for (const Case& c : cases) {
    Vars v;
    const Result r = read(c.deck, "g", v.table());
    EXPECT_EQ(r.rc, -3) << c.deck;
    EXPECT_EQ(r.out, c.out) << c.deck;
  }
}

TEST(Namelist, EntriesWithoutTargetDropTheirValues) {
  std::int32_t n = 0;
  const GroupEntry table[] = {
      {"old", kGroupReal, 0, nullptr}, {"label", kGroupText, 0, nullptr}, {"n", kGroupInt, 1, &n}};
  const Result r = read("$g old=1 2 3/4 5*1000000000 label=\"a b\" label xyz n=6 $end", "g", table);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(n, 6);
}

TEST(Namelist, ExponentMarkWithoutDigitsEndsNumber) {
  Vars v;
  const Result r = read("$g x = 1e $end", "g", v.table());
  EXPECT_EQ(r.rc, -2);
  EXPECT_EQ(r.out, "*** error in '$g' : x(1) = 1e; allowed a number, without letters behind it\n");
  EXPECT_EQ(v.x[0], -1.0);
}

TEST(Namelist, InitializerListTable) {
  std::int32_t a = 0;
  double b = 0.0;
  Deck deck("$grid a=3 b=2.5 $end");
  EXPECT_EQ(qv::namelist(deck.get(), "grid", {{"a", kGroupInt, 1, &a}, {"b", kGroupReal, 1, &b}}), 0);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 2.5);
}

TEST(Keyword, SearchModeFindsWordCaseInsensitive) {
  Deck deck("text $basisx $BASIS rest $basis2\n");
  FILE* f = deck.get();
  ASSERT_EQ(qv::keyword(f, "basis", 1), 1);
  char rest[16];
  ASSERT_EQ(std::fscanf(f, "%15s", rest), 1);  // the stream stands behind the word
  EXPECT_STREQ(rest, "rest");
  EXPECT_EQ(qv::keyword(f, "basis", 1), 0);  // "$basis2" differs; end of stream
}

TEST(Keyword, SearchSkipsOverLongWords) {
  Deck deck("$" + std::string(300, 'a') + " $" + std::string(255, 'b') + " $scf");
  EXPECT_EQ(qv::keyword(deck.get(), "scf", 1), 1);
  EXPECT_EQ(std::fgetc(deck.get()), EOF);
  Deck mixed("$" + std::string(255, 'a') + "$scf x");
  EXPECT_EQ(qv::keyword(mixed.get(), "scf", 1), 1);  // 255 characters end just before "$scf"
}

TEST(Keyword, TestMode) {
  Deck deck("  \n\t$End  x $foo y $ end");
  FILE* f = deck.get();
  EXPECT_EQ(qv::keyword(f, "end", 0), 1);
  EXPECT_EQ(qv::keyword(f, "end", 0), 0);  // "x" is left unread
  EXPECT_EQ(std::fgetc(f), 'x');
  EXPECT_EQ(qv::keyword(f, "end", 0), 0);  // "$foo" is consumed
  EXPECT_EQ(std::fgetc(f), ' ');
  EXPECT_EQ(std::fgetc(f), 'y');
  EXPECT_EQ(qv::keyword(f, "end", 0), 0);  // the word must follow "$" directly
}

}  // namespace
