// Basis library reader: element kinds, set patterns with "&" alternatives
// and "|" names, the segmented, general-contraction and Slater layouts, the
// coefficient modes, the settings (c137, nuc, type, default), duplicate and
// missing entries, and every refusal. Stored coefficients are checked
// against the normalisation of r^l exp(-a r^2) worked out here from the
// Gamma function: int r^(2l+2) exp(-2a r^2) 4 pi dr = 2 pi Gamma(l + 3/2)
// (2a)^-(l + 3/2). Library files are written to temporary files.
#include "molecule/molecule_basis/basis_library.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "molecule/molecule_basis/sto_ng_table.hpp"
#include "runtime/arena.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;
// Bytes per label field. Kinds copies at most kWidth - 1 = 31 characters and leaves the last byte
// NUL, so its labels are always terminated.
constexpr int kWidth = 32;
using qv_test::kC;

// 1 / sqrt of the self-overlap of r^l exp(-a r^2) (angular part normalised).
double prim_norm(int l, double a) {
  // For l = 0 the integral reduces to (pi / 2a)^1.5. With a = 0.5 that is pi^1.5 = 5.568, so the
  // function returns 1 / sqrt(5.568) = 0.4238.
  return 1.0 / std::sqrt(2.0 * kPi * std::tgamma(l + 1.5) * std::pow(2.0 * a, -(l + 1.5)));
}

// Overlap of r^l exp(-a r^2) and r^l exp(-b r^2).
using qv_test::overlap;

// A new file holding text in the directory dir.
std::string write_file(const std::string& dir, const std::string& text) {
  // mkstemp replaces the six X in place, so the template has to be a writable string and name
  // holds the real path afterwards. Repeated calls in one directory give different files.
  std::string name = dir + "/lib_XXXXXX";
  const int fd = mkstemp(name.data());
  // A fatal ASSERT cannot be used in a function that returns a value, so a failed mkstemp is
  // recorded here without leaving the function.
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  // Writing by size rather than as a C string keeps NUL bytes, which the test of a NUL inside a
  // group depends on.
  std::fwrite(text.data(), 1, text.size(), f);
  // Closing flushes the buffer and releases the descriptor, so the text is on file before the
  // reader opens the path.
  std::fclose(f);
  return name;
}

// Kinds (Z, label) of width kWidth.
struct Kinds {
  // The two arrays run in parallel: kind k has its atomic number in z[k] and its label in the
  // kWidth bytes from labels[kWidth * k]. This flat layout is what nbset and inpbset are given.
  std::vector<int32_t> z;
  std::vector<char> labels;
  explicit Kinds(std::initializer_list<std::pair<int, const char*>> list) {
    for (const auto& [zk, label] : list) {
      z.push_back(zk);
      // Zero filling pads short labels to the full width, and strncpy never touches the last byte.
      std::vector<char> l(kWidth, '\0');
      std::strncpy(l.data(), label, kWidth - 1);
      labels.insert(labels.end(), l.begin(), l.end());
    }
  }
  int n() const { return static_cast<int>(z.size()); }
};

// Results of one inpbset call. The struct has no destructor and frees nothing, and a copy refers
// to the same shells as the original.
struct Read {
  StagedShell* shells = nullptr;
  std::vector<int32_t> nshells;
  int32_t type = -1;
  // Each kind has a fixed block of kMaxKindShells entries, however few it uses, so kind 1 starts
  // at kMaxKindShells and not after the last shell of kind 0. Only s below nshells[kind] is
  // meaningful.
  const StagedShell& shell(int kind, int s) const { return shells[kMaxKindShells * kind + s]; }
};

// GoogleTest builds a new fixture for each test, so every test gets its own directory and its own
// SetUp call.
class BasisLibrary : public testing::Test {
 protected:
  // Libraries go into a directory of the test's own: a death test writes its
  // library in the child, which stops before it could remove it, and the
  // directory goes with everything in it.
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    ASSERT_FALSE(dir_.path().empty());
  }
  std::string file(const std::string& text) { return write_file(dir_.path(), text); }
  // Runs the reader once on text as a complete library. The defaults are mode 0, the first
  // alternative of each label, no nucleus code and the group "basis".
  Read read(const std::string& text, const Kinds& k, int mode = 0, int alternative = 0, int32_t* nucleus = nullptr,
            double c = kC, const char* group = "basis") {
    const std::string path = file(text);
    Read r;
    // The count -7 cannot come from a library. A test that finds 0 for a kind without data
    // therefore knows that the reader wrote the 0 itself.
    r.nshells.assign(static_cast<size_t>(k.n()), -7);
    inpbset(&r.shells, r.nshells.data(), k.z.data(), k.labels.data(), path.c_str(), group, c, &r.type, nucleus, kWidth,
            alternative, k.n(), mode);
    return r;
  }
  test::ScratchDir dir_{"qv_basis_lib"};
};

TEST(BasisKinds, DistinctPairsInOrderOfFirstAppearance) {
  // The third atom has Z = -6 and is expected to join kind 0 with the first: the sign of Z does
  // not separate kinds, while the label does. "A" and "A&B" on carbon are two kinds because the
  // whole label is compared, not one part of it.
  const Kinds atoms({{6, "A"}, {6, ""}, {-6, "A"}, {1, ""}, {8, "A&B"}, {1, ""}, {6, "A&B"}});
  // Seven entries are enough for any result, since in the worst case every atom is a kind of its
  // own.
  std::vector<int32_t> kz(7), kind(7);
  // Filled with 'x' and not zeros, so the string comparisons below pass only if nbset terminates
  // each label itself.
  std::vector<char> kl(7 * kWidth, 'x');
  const int nk = nbset(kz.data(), kl.data(), kind.data(), atoms.z.data(), atoms.labels.data(), kWidth, 7);
  // Fatal, because a count above five would run the loop past the end of want_z and want_label.
  ASSERT_EQ(nk, 5);
  const int32_t want_z[] = {6, 6, 1, 8, 6};
  const char* want_label[] = {"A", "", "", "A&B", "A&B"};
  for (int k = 0; k < nk; ++k) {
    EXPECT_EQ(kz[static_cast<size_t>(k)], want_z[k]) << k;
    EXPECT_STREQ(kl.data() + kWidth * k, want_label[k]) << k;
  }
  // One kind index per atom: atom 2 returns to kind 0, and atoms 3 and 5 share kind 2.
  EXPECT_EQ(kind, (std::vector<int32_t>{0, 1, 0, 2, 3, 2, 4}));
}

TEST(BasisKinds, PatternMatching) {
  struct Case {
    const char* pattern;
    const char* label;
    int alternative;
    int want;
  };
  // The result is 2 for "*", 1 for a name that matches and 0 otherwise. The alternative counts the
  // "&" parts from 0, and a number past the end takes the last part: 2 on "A&B" gives "B". An
  // empty part counts as a part, so "A&&B" has "" at 1 and "B" at 2. Names must agree in full, and
  // "x|" also offers the empty name.
  const Case cases[] = {
      {"*", "anything", 0, 2}, {"*", "", 2, 2},      {"B", "A&B", 1, 1},  {"X|B", "A&B", 1, 1},
      {"A", "A&B", 1, 0},      {"A", "A&B", 0, 1},   {"B", "A&B", 2, 1},  {"C", "A&B&C", 2, 1},
      {"A|B", "A", 0, 1},      {"AB", "A", 0, 0},    {"A", "AB", 0, 0},   {"", "", 0, 1},
      {"x|", "", 1, 1},        {"A|B|C", "C", 0, 1}, {"B", "A&&B", 1, 0}, {"B", "A&&B", 2, 1},
  };
  for (const Case& c : cases) {
    char label[kWidth] = {};
    std::strncpy(label, c.label, kWidth - 1);
    EXPECT_EQ(bset_str(c.pattern, label, kWidth, c.alternative), c.want)
        << "'" << c.pattern << "' '" << c.label << "' " << c.alternative;
  }
  // A label that fills its width without a terminator is read to the width.
  const char full[4] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(bset_str("ABCD", full, 4, 0), 1);
  // With width 3 the fourth character is outside the label, so "ABC" matches although a 'D'
  // follows in memory.
  EXPECT_EQ(bset_str("ABC", full, 3, 0), 1);
}

TEST_F(BasisLibrary, SegmentedShellsAreStoredForUnnormalisedPrimitives) {
  const Kinds k({{1, ""}, {8, ""}});
  // An entry opens with Z and its number of shells, each shell with l and its number of
  // primitives, followed by one line of exponent and coefficient per primitive. Here "1 2" is
  // hydrogen with two shells, and "0 2" an s shell of two primitives.
  const Read r = read(
      "$basis\n"
      "  1 2\n"
      "  0 2\n"
      "    3.0 0.4\n"
      "    0.5 0.7\n"
      "  1 1 s = 2\n"
      "    0.8 1.0\n"
      "  8 1\n"
      "  2 1\n"
      "    1.2 1.0\n"
      "$end\n",
      k);
  ASSERT_EQ(r.nshells, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(r.type, kBasisSegmented);
  const StagedShell& s = r.shell(0, 0);
  EXPECT_EQ(s.l, 0);
  EXPECT_EQ(s.n, 2);
  EXPECT_EQ(s.exponent[0], 3.0);
  EXPECT_NEAR(s.c[0][0], 0.4 * prim_norm(0, 3.0), 1e-15);
  EXPECT_NEAR(s.c[0][1], 0.7 * prim_norm(0, 0.5), 1e-15);
  // Mode 0 reads one coefficient per primitive, so the second component stays zero.
  EXPECT_EQ(s.c[1][0], 0.0);
  // "s = 2": exponent times 4, normalised with the exponent as written.
  const StagedShell& p = r.shell(0, 1);
  EXPECT_EQ(p.l, 1);
  // The factor 4 is the square of the scale 2. Multiplying by a power of two is exact in binary,
  // so 0.8 * 4 can be compared with 3.2 without a tolerance.
  EXPECT_EQ(p.exponent[0], 3.2);
  EXPECT_NEAR(p.c[0][0], prim_norm(1, 0.8), 1e-15);
  const StagedShell& d = r.shell(1, 0);
  EXPECT_EQ(d.l, 2);
  EXPECT_NEAR(d.c[0][0], prim_norm(2, 1.2), 1e-15);
}

TEST_F(BasisLibrary, CoefficientModes) {
  const Kinds k({{2, ""}});
  // Mode 1: c1 and c2 (c2 / c); Dirac: l = 0 two values copied to c3, c4,
  // l > 0 four values.
  const Read r1 = read("$basis\n 2 2\n 0 1\n 2.0 0.5 3.0\n 1 1\n 1.0 0.25 2.0\n$end\n", k, 1);
  EXPECT_NEAR(r1.shell(0, 0).c[0][0], 0.5 * prim_norm(0, 2.0), 1e-15);
  EXPECT_NEAR(r1.shell(0, 0).c[1][0], 3.0 * prim_norm(0, 2.0) / kC, 1e-15);
  EXPECT_EQ(r1.shell(0, 0).c[2][0], 0.0);
  EXPECT_NEAR(r1.shell(0, 1).c[1][0], 2.0 * prim_norm(1, 1.0) / kC, 1e-15);
  // In mode 4 the width of a line depends on l: the s line has three numbers and the p line five.
  // The four p coefficients are stored in the order written, with the second and fourth divided by
  // c.
  const Read r4 = read("$basis\n 2 2\n 0 1\n 2.0 0.5 3.0\n 1 1\n 1.0 0.25 2.0 0.75 4.0\n$end\n", k, 4);
  const StagedShell& s = r4.shell(0, 0);
  // Compared exactly, since the third and fourth components of an s shell are copies and not
  // separate calculations.
  EXPECT_EQ(s.c[2][0], s.c[0][0]);
  EXPECT_EQ(s.c[3][0], s.c[1][0]);
  EXPECT_NEAR(s.c[1][0], 3.0 * prim_norm(0, 2.0) / kC, 1e-15);
  const StagedShell& p = r4.shell(0, 1);
  EXPECT_NEAR(p.c[0][0], 0.25 * prim_norm(1, 1.0), 1e-15);
  EXPECT_NEAR(p.c[1][0], 2.0 * prim_norm(1, 1.0) / kC, 1e-15);
  EXPECT_NEAR(p.c[2][0], 0.75 * prim_norm(1, 1.0), 1e-15);
  EXPECT_NEAR(p.c[3][0], 4.0 * prim_norm(1, 1.0) / kC, 1e-15);
}

TEST_F(BasisLibrary, LabelsDefaultWordAndAlternatives) {
  // Two carbon kinds, "A" and empty; the empty one takes the default word.
  const Kinds k({{6, "A"}, {6, ""}, {7, "X&B"}});
  const Read r = read(
      "$basis default = D\n"
      " set = A\n 6 1\n 0 1\n 1.0 1.0\n"
      " set = D\n 6 1\n 0 1\n 2.0 1.0\n"
      " set = A\n 7 1\n 0 1\n 3.0 1.0\n"
      " set = Y|B\n 7 1\n 0 1\n 4.0 1.0\n"
      "$end\n",
      k, 0, 1);
  ASSERT_EQ(r.nshells, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(r.shell(0, 0).exponent[0], 1.0);
  EXPECT_EQ(r.shell(1, 0).exponent[0], 2.0);
  EXPECT_EQ(r.shell(2, 0).exponent[0], 4.0);  // alternative 1 of "X&B" is B, not A
}

TEST_F(BasisLibrary, KindsSharingTheAlternativeShareTheEntry) {
  // Two hydrogen kinds whose labels name the same orbital set and differ in
  // the fit set: both take the orbital entry, each its own fit entry.
  const Kinds k({{1, "A"}, {8, "A"}, {1, "A&F"}, {1, "B&F"}});
  const std::string lib =
      "$basis\n set = A\n 1 1\n 0 1\n 1.0 1.0\n 8 1\n 0 1\n 8.0 1.0\n"
      " set = B\n 1 1\n 0 1\n 3.0 1.0\n"
      " set = F\n 1 1\n 0 1\n 2.0 1.0\n$end\n";
  // Alternative 0 turns the labels into A, A, A and B, so kinds 0 and 2 take the same hydrogen
  // entry.
  const Read orbital = read(lib, k, 0, 0);
  ASSERT_EQ(orbital.nshells, (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(orbital.shell(0, 0).exponent[0], 1.0);
  EXPECT_EQ(orbital.shell(2, 0).exponent[0], 1.0);
  EXPECT_EQ(orbital.shell(2, 0).c[0][0], orbital.shell(0, 0).c[0][0]);
  EXPECT_EQ(orbital.shell(3, 0).exponent[0], 3.0);
  // Alternative 1 turns the same labels into A, A, F and F. Kinds 2 and 3, apart in the orbital
  // read, now share one entry.
  const Read fit = read(lib, k, 0, 1);
  ASSERT_EQ(fit.nshells, (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(fit.shell(0, 0).exponent[0], 1.0);  // a label without a second part gives its last
  EXPECT_EQ(fit.shell(2, 0).exponent[0], 2.0);
  EXPECT_EQ(fit.shell(3, 0).exponent[0], 2.0);
}

TEST_F(BasisLibrary, StarGivesEveryKindOfTheElement) {
  // The carbon kinds have different labels and are separated by hydrogen. One "*" entry must still
  // reach both.
  const Kinds k({{6, "A"}, {1, ""}, {6, "B"}});
  const Read r = read("$basis\n set = *\n 6 1\n 0 1\n 5.0 1.0\n 1 1\n 0 1\n 1.5 1.0\n$end\n", k);
  ASSERT_EQ(r.nshells, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(r.shell(0, 0).exponent[0], 5.0);
  EXPECT_EQ(r.shell(2, 0).exponent[0], 5.0);
  EXPECT_EQ(r.shell(2, 0).c[0][0], r.shell(0, 0).c[0][0]);
  EXPECT_EQ(r.shell(1, 0).exponent[0], 1.5);
}

TEST_F(BasisLibrary, UnmatchedEntriesAreReadAndDroppedAndMissingKindsReported) {
  const Kinds k({{1, ""}, {9, "F"}});
  testing::internal::CaptureStdout();
  // The uranium entry has to be parsed shell by shell although no kind wants it, because only its
  // counts tell where the hydrogen entry begins.
  const Read r = read(
      "$basis\n"
      " 92 2\n 0 2\n 1.0 1.0\n 2.0 1.0\n 3 1\n 1.0 1.0\n"  // no such kind
      " 1 1\n 0 1\n 0.3 1.0\n"
      "$end\n",
      k);
  const std::string out = testing::internal::GetCapturedStdout();
  // The missing kind gets a count of 0 and the read goes on. A library without data for a kind is
  // reported, not refused here.
  EXPECT_EQ(r.nshells, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(r.shell(0, 0).exponent[0], 0.3);
  // One line: the kind's element, its set, and the sets the library has for it.
  EXPECT_NE(out.find(": no data for F (Z = 9) in set 'F' of group '$basis'; the library has for F no set\n"),
            std::string::npos)
      << out;
  // Kind 0 finds its data through "sto|STO" and is left out of the report. The other two go into
  // one line: the first missing kind leads, the next is added after "nor for", and only the first
  // has its available sets listed.
  const Kinds two({{1, "sto"}, {9, "F"}, {1, "other"}});
  testing::internal::CaptureStdout();
  read("$basis\nset = sto|STO\n 1 1\n 0 1\n 0.3 1.0\nset = 6-31g\n 1 1\n 0 1\n 0.3 1.0\n 9 1\n 0 1\n 0.3 1.0\n$end\n",
       two);
  const std::string both = testing::internal::GetCapturedStdout();
  EXPECT_NE(both.find(": no data for F (Z = 9) in set 'F' of group '$basis', nor for H 'other'; the library has for F"
                      " the sets 6-31g\n"),
            std::string::npos)
      << both;
}

// A set asked in other letters, or a Pople set with its polarisation in
// parentheses, is named as the library spells it.
TEST_F(BasisLibrary, MissingSetNamesTheSpellingOfTheLibrary) {
  const char* library =
      "$basis\nset = cc-pVDZ|cc-pvdz\n 1 1\n 0 1\n 0.3 1.0\nset = 6-31G*|6-31g*\n 1 1\n 0 1\n 0.4 1.0\n$end\n";
  struct Case {
    const char* label;
    const char* advice;  // what lib_set_case adds to the line
  };
  // Three outcomes: a name that differs only in letter case, a polarisation written as "(d)" where
  // the library writes a star, and a name with no near relative, which gets no advice. The list of
  // sets shows only the first name of each pattern, so "cc-pVDZ|cc-pvdz" appears as cc-pVDZ.
  const Case cases[] = {
      {"CC-PVDZ", " (set names keep their letter case: 'cc-pVDZ', not 'CC-PVDZ')"},
      {"6-31g(d)", " (the library names 6-31g(d) '6-31G*')"},
      {"cc-pVQZ", ""},
  };
  for (const Case& c : cases) {
    const Kinds k({{1, c.label}});
    testing::internal::CaptureStdout();
    read(library, k);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = ": no data for H (Z = 1) in set '" + std::string(c.label) +
                             "' of group '$basis'; the library has for H the sets cc-pVDZ, 6-31G*" + c.advice + "\n";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    // lib_set_case is given only Z and the label, so what it knows of the library comes from the
    // read above. The call has to follow that read.
    EXPECT_EQ(lib_set_case(1, c.label), c.advice) << c.label;
  }
}

TEST_F(BasisLibrary, GeneralContractions) {
  // Highest l 1: for l = 0 three primitives and two contractions, for l = 1
  // two primitives and one contraction: three shells.
  const Kinds k({{3, ""}, {4, ""}});
  // "3 1" is Z = 3 with highest l = 1. One block per l follows: "3 2" announces three primitives
  // and two contractions, and each row is an exponent and one coefficient per contraction. Each
  // coefficient column becomes a shell of its own.
  const std::string body =
      " 3 1\n"
      " 3 2\n"
      " 10.0 0.5 0.0\n"
      " 2.0 0.4 0.1\n"
      " 0.5 0.2 0.9\n"
      " 2 1\n"
      " 1.5 0.6\n"
      " 0.3 0.5\n";
  const Read r = read("$basis type = gc\n" + body + " 4 0\n 1 1\n 1.0 1.0\n$end\n", k);
  EXPECT_EQ(r.type, kBasisGc);
  // Lithium has two s columns and one p column, hence 3 shells. Beryllium, with highest l = 0 and
  // one contraction, has 1.
  ASSERT_EQ(r.nshells, (std::vector<int32_t>{3, 1}));
  const StagedShell& s0 = r.shell(0, 0);
  const StagedShell& s1 = r.shell(0, 1);
  const StagedShell& p = r.shell(0, 2);
  EXPECT_EQ(s0.l, 0);
  EXPECT_EQ(s0.n, 3);
  // A zero coefficient does not remove its primitive: the second s shell keeps all three, the
  // first with coefficient 0, so both s shells share the same primitive indices.
  EXPECT_EQ(s1.n, 3);
  EXPECT_EQ(p.l, 1);
  EXPECT_EQ(p.n, 2);
  EXPECT_EQ(s1.exponent[2], 0.5);
  EXPECT_EQ(s1.c[0][0], 0.0);
  EXPECT_NEAR(s1.c[0][2], 0.9 * prim_norm(0, 0.5), 1e-15);
  EXPECT_NEAR(s0.c[0][1], 0.4 * prim_norm(0, 2.0), 1e-15);
  EXPECT_NEAR(p.c[0][1], 0.5 * prim_norm(1, 0.3), 1e-15);
  EXPECT_EQ(r.shell(1, 0).n, 1);

  // "canonic": nc numbers and "*" after np and nc are skipped.
  const Read c = read(
      "$basis type = canonic\n 3 1\n 3 2 0.1 0.2 *\n 10.0 0.5 0.0\n 2.0 0.4 0.1\n 0.5 0.2 0.9\n"
      " 2 1 7.0 *\n 1.5 0.6\n 0.3 0.5\n$end\n",
      Kinds({{3, ""}}));
  EXPECT_EQ(c.type, kBasisCanonic);
  ASSERT_EQ(c.nshells[0], 3);
  // s1 still refers to the shells of the first read, so that storage has to stay in place through
  // the second one.
  EXPECT_EQ(c.shell(0, 1).c[0][2], s1.c[0][2]);
  EXPECT_EQ(c.shell(0, 2).exponent[1], 0.3);
}

TEST_F(BasisLibrary, TypeWords) {
  const Kinds k({{1, ""}});
  // The type word is accepted with a capital letter, and the entry keeps the segmented form.
  EXPECT_EQ(read("$basis type = General\n 1 1\n 0 1\n 1.0 1.0\n$end\n", k).type, kBasisGeneral);
  // An unknown type word is not refused: the group is read as segmented.
  EXPECT_EQ(read("$basis type = other\n 1 1\n 0 1\n 1.0 1.0\n$end\n", k).type, kBasisSegmented);
}

TEST_F(BasisLibrary, SlaterShellsExpandedInGaussians) {
  const Kinds k({{1, ""}});
  const double zeta = 1.24;
  // A Slater shell is a single line of l, n, number of Gaussians and zeta. "0 1 3 1.24" is a 1s
  // function in three Gaussians.
  const Read r = read("$basis type = sto\n 1 2\n 0 1 3 1.24\n 0 2 3 1.0\n$end\n", k);
  ASSERT_EQ(r.nshells[0], 2);
  const StagedShell& s = r.shell(0, 0);
  EXPECT_EQ(s.n, 3);
  // Table values hold for zeta = 1. Exponents scale with zeta squared: 2.22766 * 1.5376 = 3.42525.
  EXPECT_NEAR(s.exponent[0], 2.2276605842799406 * zeta * zeta, 1e-14);
  // An s coefficient scales with zeta^1.5, about 1.381 for zeta = 1.24. The table value already
  // contains the norm of its Gaussian, so prim_norm does not appear here.
  EXPECT_NEAR(s.c[0][2], 0.0604528786797137 * std::pow(zeta, 1.5), 1e-15);
  // The expansion of a normalised Slater function is normalised for any zeta.
  double norm = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) norm += s.c[0][i] * s.c[0][j] * overlap(0, s.exponent[i], s.exponent[j]);
  EXPECT_NEAR(norm, 1.0, 1e-12);
  const StagedShell& t = r.shell(0, 1);  // 2s in three Gaussians, zeta 1
  EXPECT_EQ(t.n, 3);
  // With zeta 1 all scale factors are 1, so the stored numbers equal the table entries exactly.
  EXPECT_EQ(t.exponent[1], 0.15676221043035693);
  EXPECT_EQ(t.c[0][0], -0.08701121427698655);
}

TEST_F(BasisLibrary, EmptyPathReadsStandardInput) {
  const std::string path = file("$basis\n 1 1\n 0 1\n 0.7 1.0\n$end\n");
  // Redirects standard input of the whole process to the library. It is not restored afterwards.
  ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  // Takes the "$" away, so without a rewind the first word would be "basis" and the group would
  // not be found.
  std::fgetc(stdin);  // the reader rewinds it
  const Kinds k({{1, ""}});
  Read r;
  r.nshells.assign(1, 0);
  inpbset(&r.shells, r.nshells.data(), k.z.data(), k.labels.data(), "", "basis", kC, &r.type, nullptr, kWidth, 0, 1, 0);
  EXPECT_EQ(r.nshells[0], 1);
  EXPECT_EQ(r.shell(0, 0).exponent[0], 0.7);
  // A byte must still be readable, so the reader may neither close the stream nor leave it at its
  // end.
  EXPECT_NE(std::fgetc(stdin), EOF);  // standard input stays open
}

TEST(BasisStoNg, FilledRowsAreNormalisedExpansions) {
  // Every filled row of every table: sum_ij c_i c_j <g_i|g_j> = 1, the
  // convention the given rows fix.
  for (int ng = 2; ng <= 6; ++ng) {
    // Rows are numbered n(n-1)/2 + l: 1s is 0, 2s is 1, 2p is 2 and 3s is 3. The loop goes on
    // while the first row of shell n is still inside the table.
    for (int n = 1; n * (n - 1) / 2 < sto::kRows[ng]; ++n) {
      for (int l = 0; l < n; ++l) {
        const int row = n * (n - 1) / 2 + l;
        // A table may end in the middle of a shell, so the row is checked again for each l before
        // it is used as an index.
        if (row >= sto::kRows[ng]) break;
        const double* t = ng == 2   ? sto::kNg2[row]
                          : ng == 3 ? sto::kNg3[row]
                          : ng == 4 ? sto::kNg4[row]
                          : ng == 5 ? sto::kNg5[row]
                                    : sto::kNg6[row];
        // A first entry of zero marks a row that is not filled. It is skipped before sto_ng is
        // asked for it.
        if (t[0] == 0.0) continue;
        double a[6], c[6];
        // At zeta = 1 the rows are tested unscaled. The arrays hold 6 values, the largest ng of
        // the loop.
        sto_ng(a, c, n, l, ng, 1.0);
        double norm = 0.0;
        for (int i = 0; i < ng; ++i)
          for (int j = 0; j < ng; ++j) norm += c[i] * c[j] * overlap(l, a[i], a[j]);
        EXPECT_NEAR(norm, 1.0, 1e-9) << "ng " << ng << " n " << n << " l " << l;
      }
    }
  }
}

TEST_F(BasisLibrary, SettingsC137AndNucleus) {
  const Kinds k({{1, ""}});
  const std::string body = " 1 1\n 0 1\n 1.0 1.0\n$end\n";
  // Equal c passes; c = 0 (a caller without small components) skips the check.
  read("$basis c137 = 137.0359895\n" + body, k);
  read("$basis c137 = 100.0\n" + body, k, 0, 0, nullptr, 0.0);
  // A negative code means not yet known: the first read sets it to 2 from the file, and the next
  // finds the same 2 and passes. A different code already present is refused, as the death test
  // with 1 against 2 shows.
  int32_t nucleus = -1;
  read("$basis c137 = 137.0359895 nuc = 2\n" + body, k, 0, 0, &nucleus);
  EXPECT_EQ(nucleus, 2);
  read("$basis nuc = 2\n" + body, k, 0, 0, &nucleus);
  EXPECT_EQ(nucleus, 2);
  read("$basis nuc = 5\n" + body, k);  // no nucleus code given: ignored
}

TEST_F(BasisLibrary, RepeatedGroupWordsAndRewinding) {
  // "$basis2" is another group; the reader finds "$basis" after it.
  const Kinds k({{1, ""}});
  // The unwanted group comes first and has an exponent of its own, 9.0. A reader that accepted
  // "$basis2" as a mere prefix match would return 9.0 here.
  const Read r = read("$basis2\n 1 1\n 0 1\n 9.0 1.0\n$end\n$basis\n 1 1\n 0 1\n 1.0 1.0\n$end\n", k);
  EXPECT_EQ(r.shell(0, 0).exponent[0], 1.0);
  const Read r2 =
      read("$basis\n 1 1\n 0 1\n 1.0 1.0\n$end\n$basis2\n 1 1\n 0 1\n 9.0 1.0\n$end\n", k, 0, 0, nullptr, kC, "basis2");
  EXPECT_EQ(r2.shell(0, 0).exponent[0], 9.0);
}

TEST_F(BasisLibrary, ShellAndPrimitiveCapsReachedExactly) {
  // 512 shells of one primitive and one shell of 192 primitives are taken.
  std::string text = "$basis\n 1 512\n";
  // Shell s gets the exponent s + 1, so the last one, index 511, must read back as 512.0.
  for (int s = 0; s < 512; ++s) text += " 0 1\n " + std::to_string(1.0 + s) + " 1.0\n";
  text += " 2 1\n 0 192\n";
  // Starting at 0.1 keeps the first exponent positive, since an exponent of 0 is refused.
  for (int p = 0; p < 192; ++p) text += " " + std::to_string(0.1 + p) + " 1.0\n";
  text += "$end\n";
  const Read r = read(text, Kinds({{1, ""}, {2, ""}}));
  // Kind 0 is filled to its limit while kind 1 follows in the next block, so the counts and both
  // spot checks cover the border between the two.
  EXPECT_EQ(r.nshells, (std::vector<int32_t>{512, 1}));
  EXPECT_EQ(r.shell(0, 511).exponent[0], 512.0);
  EXPECT_EQ(r.shell(1, 0).n, 192);
}

using BasisLibraryDeathTest = BasisLibrary;

// The alias gives the same fixture a suite name ending in DeathTest, which GoogleTest runs before
// the other suites.
TEST_F(BasisLibraryDeathTest, FileAndGroupAndSettings) {
  const Kinds k({{1, ""}});
  const std::string body = " 1 1\n 0 1\n 1.0 1.0\n$end\n";
  QV_EXPECT_STOP(read("$basis\n" + body, k, 0, 0, nullptr, kC, "nosuch"),
                 " basis library '.*': no group '\\$nosuch' \\(an empty file, or none of the groups of a library\\);"
                 " allowed a text file of '\\$nosuch' groups, named by \\$control basis=\n");
  // A NUL byte inside the group: the file and the line.
  QV_EXPECT_STOP(read(std::string("$basis\n 1 1\n 0 1\n 1.0") + '\0' + "5 1.0\n$end\n", k),
                 " basis library '.*': line 4: a NUL byte in group '\\$basis'; allowed text only");
  // Calls inpbset directly, since read() would create a library and pass that path instead.
  QV_EXPECT_STOP(
      {
        Read r;
        r.nshells.assign(1, 0);
        inpbset(&r.shells, r.nshells.data(), k.z.data(), k.labels.data(), "/nonexistent/lib", "basis", kC, &r.type,
                nullptr, kWidth, 0, 1, 0);
      },
      "\nfile '/nonexistent/lib'\\? No such file or directory\n");
  // A directory opens for reading on this system, then reads nothing: it is
  // refused at the open with the reason.
  QV_EXPECT_STOP(
      {
        Read r;
        r.nshells.assign(1, 0);
        inpbset(&r.shells, r.nshells.data(), k.z.data(), k.labels.data(), "/", "basis", kC, &r.type, nullptr, kWidth,
                0, 1, 0);
      },
      "\nfile '/'\\? is a directory\n");
  // The caller's c is printed first and the library's second. A difference in the fourth
  // significant decimal place is already a mismatch, unlike the equal value accepted in
  // SettingsC137AndNucleus.
  QV_EXPECT_STOP(read("$basis c137 = 137.036\n" + body, k), "c137 = 137.035989500000 != 137.036000000000!\n");
  int32_t nucleus = 1;
  QV_EXPECT_STOP(read("$basis nuc = 2\n" + body, k, 0, 0, &nucleus), "nuc = 1 != 2!\n");
  QV_EXPECT_STOP(read("$basis type = sto\n 1 1\n 0 1 3 1.0\n$end\n", k, 1),
                 "'basis': type sto needs the non-relativistic mode");
  QV_EXPECT_STOP(read("$basis c137 = x\n" + body, k), "'basis': 'c137 = ' needs a number");
  QV_EXPECT_STOP(read("$basis nuc = 1.5\n" + body, k), "'basis': 'nuc = ' needs an integer");
  // 256 characters is one more than the limit.
  QV_EXPECT_STOP(read("$basis set = " + std::string(256, 'p') + "\n" + body, k),
                 "'basis': 'set = ' needs a value of at most 255 characters");
  QV_EXPECT_STOP(read("$basis default\n" + body, k), "'basis': 'default = ' needs a value");
}

TEST_F(BasisLibraryDeathTest, EntriesAndDuplicates) {
  const Kinds k({{1, "A"}, {1, "B"}});
  const std::string h = " 1 1\n 0 1\n 1.0 1.0\n";
  // Kind "A" is filled by the first entry, so the second hydrogen entry of the same set is a
  // duplicate. The message names the set pattern of the second entry.
  QV_EXPECT_STOP(read("$basis\n set = A\n" + h + h + "$end\n", k), "^'A'\\?\n");
  // "*" would also supply the still empty kind "A", but it is refused because kind "B" already has
  // data. An explicit set does not take precedence over the star.
  QV_EXPECT_STOP(read("$basis\n set = B\n" + h + " set = *\n" + h + "$end\n", k), "^'\\*'\\?\n");
  QV_EXPECT_STOP(read("$basis\n 1 x\n$end\n", k), "\n 1\\?\n");
  QV_EXPECT_STOP(read("$basis\n 1 -2\n$end\n", k), "\n 1\\?\n");
  QV_EXPECT_STOP(read("$basis\n H 1\n$end\n", k), "'basis': atomic number 'H'\\?");
  QV_EXPECT_STOP(read("$basis\n set = A\n" + h, k), "'basis': no \\$end");
  // A new group word before "$end" counts as a missing end, although an "$end" follows later in
  // the file.
  QV_EXPECT_STOP(read("$basis\n set = A\n" + h + "$ecp\n$end\n", k), "'basis': no \\$end");
}

TEST_F(BasisLibraryDeathTest, MalformedShellsAndPrimitives) {
  const Kinds k({{8, ""}});
  struct Case {
    std::string body;
    int mode;
    const char* message;
  };
  // Messages count shells and primitives from 1, unlike Read::shell. The numbers per line follow
  // the mode: 2 in mode 0, 3 in mode 1, and 5 in mode 4 for l = 1. 1e-320 is below the normal
  // double range and 1e400 above it, so both are refused as numbers. In the last case the scale
  // 1e300 is itself finite, but its square is not.
  const Case cases[] = {
      {" 8 1\n 0 2\n 1.0\n 2.0 1.0\n", 0, "'basis' Z = 8: shell 1: primitive 1 needs a line of 2 finite numbers"},
      {" 8 1\n 0 2\n 1.0 1.0 0.5\n 2.0 1.0\n", 0, "'basis' Z = 8: shell 1: primitive 1 needs a line of 2 finite numbers"},
      {" 8 1\n 0 2\n 1.0 1.0\n 2.0 x\n", 0, "'basis' Z = 8: shell 1: primitive 2 needs a line of 2 finite numbers"},
      {" 8 1\n 1 1\n 1.0 1.0\n", 1, "'basis' Z = 8: shell 1: primitive 1 needs a line of 3 finite numbers"},
      {" 8 1\n 1 1\n 1.0 1.0 0.5\n", 4, "'basis' Z = 8: shell 1: primitive 1 needs a line of 5 finite numbers"},
      // Numbers beyond double precision are no numbers of a library.
      {" 8 1\n 0 2\n 1.0 1.0\n 1e-320 1.0\n", 0, "'basis' Z = 8: shell 1: primitive 2 needs a line of 2 finite numbers"},
      {" 8 1\n 0 2\n 1.0 1.0\n 2.0 1e400\n", 0, "'basis' Z = 8: shell 1: primitive 2 needs a line of 2 finite numbers"},
      {" 8 1\n 0 2\n 1.0 1.0\n nan 1.0\n", 0, "'basis' Z = 8: shell 1: primitive 2 needs a line of 2 finite numbers"},
      {" 8 1\n 0 1\n -1.0 1.0\n", 0, "'basis' Z = 8: shell 1: primitive 1: exponent -1 is not positive"},
      {" 8 1\n 0 1\n 0 1.0\n", 0, "'basis' Z = 8: shell 1: primitive 1: exponent 0 is not positive"},
      {" 8 2\n 0 1\n 1.0 1.0\n 10 1\n 1.0 1.0\n", 0, "'basis' Z = 8: shell 2: l = 10 outside 0..9"},
      {" 8 1\n -1 1\n 1.0 1.0\n", 0, "'basis' Z = 8: shell 1: l = -1 outside 0..9"},
      {" 8 1\n 0 193\n", 0, "'basis' Z = 8: shell 1: 193 primitives, 1..192 allowed"},
      {" 8 1\n 0 0\n", 0, "'basis' Z = 8: shell 1: 0 primitives, 1..192 allowed"},
      {" 8 1\n 0 x\n", 0, "'basis' Z = 8: shell 1: l and the number of primitives\\?"},
      {" 8 513\n", 0, "'basis' Z = 8: 513 shells, at most 512"},
      {" 8 1\n 0 1 s = 0\n 1.0 1.0\n", 0, "'basis' Z = 8: shell 1: 's = scale' or a primitive of 2 numbers"},
      {" 8 1\n 0 1 t = 2\n 1.0 1.0\n", 0, "'basis' Z = 8: shell 1: 's = scale' or a primitive of 2 numbers"},
      {" 8 1\n 0 1 s = 1e300\n 1e100 1.0\n", 0, "'basis' Z = 8: shell 1: scaled exponent overflows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The body is part of the trace, so a failure shows which entry was not refused as expected.
    QV_EXPECT_STOP(read("$basis\n" + c.body + "$end\n", k, c.mode), c.message);
  }
  // The same checks hold for entries that are dropped.
  QV_EXPECT_STOP(read("$basis\n 9 1\n 0 2\n 1.0\n 2.0 1.0\n$end\n", k),
                 "'basis' Z = 9: shell 1: primitive 1 needs a line of 2 finite numbers");
}

TEST_F(BasisLibraryDeathTest, MalformedGeneralContractionsAndSlaterShells) {
  const Kinds k({{8, ""}});
  struct Case {
    std::string text;
    const char* message;
  };
  // Zero primitives lie within 0..192 but are refused together with a contraction. "1 513" stops
  // on the header alone, before any coefficients are read. In the canonic case one number is
  // allowed before "*", so the next number is an error. A Slater shell needs l < n, which rules
  // out n = 1 with l = 1, and whether n = 7 is available depends on the number of Gaussians.
  const Case cases[] = {
      {"type = gc\n 8 10\n", "'basis' Z = 8: highest l 10 outside 0..9"},
      {"type = gc\n 8 0\n 2 x\n", "'basis' Z = 8: l = 0: primitives and contractions\\?"},
      {"type = gc\n 8 0\n 193 1\n", "'basis' Z = 8: l = 0: 193 primitives \\(0..192\\) and 1 contractions\\?"},
      {"type = gc\n 8 0\n 0 1\n", "'basis' Z = 8: l = 0: 0 primitives \\(0..192\\) and 1 contractions\\?"},
      {"type = gc\n 8 0\n 2 1\n 1.0 0.5\n x 0.5\n", "'basis' Z = 8: l = 0: exponent 2\\?"},
      {"type = gc\n 8 0\n 2 2\n 1.0 0.5 0.5\n 2.0 0.5\n$end\n", "'basis' Z = 8: l = 0: primitive 2: 2 coefficients\\?"},
      {"type = gc\n 8 0\n 1 513\n", "'basis' Z = 8: more than 512 shells"},
      {"type = canonic\n 8 0\n 1 1 0.5\n 1.0 1.0\n", "'basis' Z = 8: l = 0: 1 numbers and '\\*'\\?"},
      {"type = sto\n 8 1\n 0 1 3\n", "'basis' Z = 8: Slater shell 1: l, n, ng and zeta\\?"},
      {"type = sto\n 8 1\n 0 1 3 -1.0\n", "'basis' Z = 8: Slater shell 1: l, n, ng and zeta\\?"},
      {"type = sto\n 8 1\n 0 1 7 1.0\n", "sto_ng: no expansion in 7 Gaussians"},
      {"type = sto\n 8 1\n 1 1 3 1.0\n", "sto_ng: no expansion for n = 1, l = 1"},
      {"type = sto\n 8 1\n 0 8 3 1.0\n", "sto_ng: no expansion for n = 8, l = 0"},
      {"type = sto\n 8 1\n 0 7 5 1.0\n", "sto_ng: no expansion for n = 7, l = 0 in 5 Gaussians"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The text follows "$basis" on the same line, because it begins with the type setting of the
    // group.
    QV_EXPECT_STOP(read("$basis " + c.text + "$end\n", k), c.message);
  }
}

}  // namespace
}  // namespace qv
