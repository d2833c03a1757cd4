// The printer against the reader: a set with every shape of line (values,
// rows, label kinds, pair-function records of both forms with stars, every
// pair kind group, triples of each form, "k" entries) printed, read back and
// printed again gives the same text, and the values read back equal the
// first block's to the printed decimals. Left-out values, the "m" line
// factors and the "~" mark by hand.
#include <gtest/gtest.h>

#include <string>

#include "models/qm/parameters/parameter_print.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv::parameter_print_test {
namespace {

using test::f64;
using test::i32;
using test::ptr;

class QmPrint : public test::QmParameters {
 protected:
  char* read(const std::string& text) {
    const std::string path = write("p.qm", text);
    FILE* f = std::fopen(path.c_str(), "r");
    char* b = nullptr;
    testing::internal::CaptureStdout();
    qm_input(&b, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    return b;
  }
  static std::string print(const char* b) {
    testing::internal::CaptureStdout();
    qm_print(b, "$qmdata");
    return testing::internal::GetCapturedStdout();
  }
};

constexpr const char* kSet = R"($qmdata
m 3 Ks*0.5,0.25 a ec fc uc
n 1 0 0 1
n 6 1 1 2 2
n ~7 1 0 2 3
n 8 1 1 2 4
l 2 2 5
rx 0.125
r0 1 0.7
r0 6 1.4
ra 6 1.2
ra 8 1.1
rb 6 8 1.5
una 1 0.1 0.2
aunb 6 0.3 0.4
unb 6 1 a 0.1 0.2 0.3 0.9
unb 1 6 b* 0.2 0.3 0.4 0.8 0.05
sd 0.5
sdb 1 6 a 1 2 3 4
fda 6 1 0.5
afdb 8 0 0.25 0.75
fdb 6 8 1 1 1 a 0.1 0.1 0.1 0.2
ea 1 -0.5
f0 0.2
fa 6 0 -1.1
fa 6 1 -0.6
f2a 6 1 0.3
f1a 8 1 0.4
aeb 7 0.6
bub 1 0.7 0.8
aub 6 1 0.9 1.0
afb 1 0 1.1 1.2
bu1b 8 1.3 1.4
au1b 8 1 1.5 1.6
au2b 6 0 1.7 1.8
af0b 6 0 0.1 0.2
af1b 6 1 0.3 0.4
af2b 8 1 0.5 0.6
avb 1 0 0.1 0.2
bvb 1 0.3 0.4
ayb 6 1 0.5 0.6
byb 6 0 0.7 0.8
ag6 8 1 0.9 1.0
agb 6 1 0.15
ag1b 8 1 0.25
aff 1 0 0.35
ga 6 1 1 1 1 2 0.45
g20a 6 0 1 0 1 1 0.55
g11a 8 1 0 1 0 1 0.65
ya 1 0 0 0 0 0 0.75
z10a 6 1 1 0 0 0 0.85
ha 6 1 1 1 1 1 1 2 2 2 0.95
qa 6 1 1 2 0.5
q1a 8 1 0 1 0.25
eb 1 6 b** 0.1 0.2 0.3 0.4 0.5
fb 1 6 0 1 0 0.1 0.2 0.3 0.4
ub 6 1 1 1 2 0.5 0.6 0.7 0.8
ub 1 6 0 0 0 0.9 1.0 1.1 1.2
f1b 8 1 1 0 0 0.1 0.1 0.1 0.3
u1b 6 8 1 0 1 0.2 0.2 0.2 0.4
gb 6 8 1 1 1 1 2 2 1 b 0.1 0.2 0.3 0.4 0.5
g10b 8 6 1 0 0 0 1 0 0 0.3 0.2 0.1 0.6
g11b 1 8 0 0 0 0 0 0 0 0.1 0.2 0.3 0.7
vb 1 6 0 0 0 0 0 0 0 0.2 0.2 0.2 0.2
yb 6 1 1 0 0 0 0 0 0 0.3 0.3 0.3 0.3
wb 6 6 1 1 1 1 2 0 0 0.4 0.4 0.4 0.4
ec 1 6 8 a 1 2 3 4 5 6 7
ec 6 6 1 c 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 0.1 0.2 0.3
fc 1 6 8 0 1 0 1 b 1 2 3 4 5 0.1 0.2 0.3 0.4 0.5 0.6 7
fc 6 8 1 1 1 -1 1 B 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 0.1 0.2 0.3 0.4 0.5 0.6
uc 6 1 1 1 1 2 1 o 1 2 3 4 5 0.1 0.2 0.3 0.4 0.5 0.6
k 1 0.5 3 1 0 2 3 4
k 6 0.25 1 5 0 6 7 8 9 1 2 3 4
$end
)";

TEST_F(QmPrint, PrintReadPrintGivesTheSameText) {
  char* a = read(kSet);
  const std::string first = print(a);
  char* b = read(first);
  const std::string second = print(b);
  EXPECT_EQ(first, second);
  // Every byte of the tables: the values of kSet carry at most 7 decimals.
  const int n = i32(a, 812);
  ASSERT_EQ(i32(b, 812), n);
  const std::ptrdiff_t shift = b - a;
  int differ = 0;
  for (int at = 0; at + 8 <= n; at += 8) {
    if (std::memcmp(a + at, b + at, 8) == 0) continue;
    if (ptr(b, at) - ptr(a, at) == shift) continue;  // a pointer of the block
    ++differ;
    ADD_FAILURE() << "byte " << at << ": " << f64(a, at) << " vs " << f64(b, at);
    if (differ > 5) break;
  }
  arena_free(a);
}

TEST_F(QmPrint, HeaderLinesAndLeftOutValues) {
  char* a = read(kSet);
  const std::string text = print(a);
  EXPECT_EQ(text.rfind("$qmdata\nm 3 Ks*0.50000000, 0.25000000 a ec fc uc\nn     1  0 0  1\nn     6  1 1  2 2\n"
                       "n ~   7  1 0  2 3\nn     8  1 1  2 4\nl 2 2 5\nrx  0.1250000\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\nrb  6  8  1.5000000\n"), std::string::npos);
  EXPECT_EQ(text.find("\nrb  6  6"), std::string::npos);  // the default mean: left out
  EXPECT_EQ(text.find("\nra  1"), std::string::npos);     // zero: left out
  EXPECT_NE(text.find("\nr0  8  0.0000000\n"), std::string::npos);  // "r0" always
  EXPECT_NE(text.find("\naf2b  8 1  0.5000000  0.6000000\n"), std::string::npos);
  EXPECT_NE(text.find("\nk   6  0.250000000 1  5 0 6 7 8  9 1 2 3 4\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("qa  6  0 0 0"), std::string::npos);  // totals L = 0 keep their defaults
  arena_free(a);
}

TEST_F(QmPrint, KFactorsOfTheMLine) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"m 1 K 0 0 0", "m 1 K 0 0 0\n"},
      {"m 1 K*0.5 0 0 0", "m 1 K*0.50000000 0 0 0\n"},
      {"m 1 K*0.5,0 0 0 0", "m 1 K*0.50000000,0 0 0 0\n"},
      {"m 1 K*1,0.25 0 0 0", "m 1 K*1, 0.25000000 0 0 0\n"},
      {"m 1 Ks a d es fs uo", "m 1 Ks a d es fs uo\n"},
  };
  for (const auto& c : cases) {
    char* a = read(std::string("$qmdata ") + c.in + " $end");
    const std::string text = print(a);
    EXPECT_EQ(text, std::string("$qmdata\n") + c.out + "$end\n");
    arena_free(a);
  }
}

}  // namespace
}  // namespace qv::parameter_print_test
