/*
 * Feeds short $control decks through the input reader and checks what it leaves in the record
 * store. A deck is written to a temporary file, input0_from reads it, and the assertions then
 * fetch records by name as raw bytes, so the type and count asked for must match what the reader
 * stored. The arena and the store have to be open before a deck is read, because the results go
 * there. The last test feeds values that must be refused and matches the stop messages against
 * regular expressions.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/arena.hpp"
#include "control/drivers.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "support/stop_expect.hpp"

namespace {

// Each test reads its deck into a fresh arena and in-memory store.
class ControlGroup : public ::testing::Test {
 protected:
  // Tests with several decks call this again before each further one, so that the records checked
  // belong to that deck and not to the one before it.
  void SetUp() override {
    qv::memm(nullptr, 64u << 20, 0);
    char path[] = "";
    qv::disk_open(path, -16);
  }
  void TearDown() override { qv::disk_close(); }

  // The rewind is needed because fputs leaves the position at the end of the file, where the
  // reader would find no text. The file is closed before any assertion runs, so the checks depend
  // on the stored records alone.
  static void read(const std::string& deck) {
    std::FILE* f = std::tmpfile();
    std::fputs(deck.c_str(), f);
    std::rewind(f);
    qv::input0_from(f);
    std::fclose(f);
  }
  // The buffer has one zero byte more than the record width, so the string ends even when the text
  // fills the whole record. Building the string from the pointer stops at the first zero and drops
  // the padding.
  static std::string text(const char* record, int width) {
    std::vector<char> buf(width + 1, '\0');
    qv::disk_read(record, 0, buf.data(), width);
    return std::string(buf.data());
  }
  // T must be the type the record was written with, since the bytes are copied without conversion:
  // values<int32_t>("state", 3) takes the first 12 bytes.
  template <class T>
  static std::vector<T> values(const char* record, int n) {
    std::vector<T> v(n);
    qv::disk_read(record, 0, v.data(), n * static_cast<int64_t>(sizeof(T)));
    return v;
  }
};

// The deck has text but no group, so each record must be written from defaults alone; a reader
// that skipped the records of an absent group would fail here.
TEST_F(ControlGroup, EmptyDeckGivesTheDefaults) {
  read("no groups here\n");
  EXPECT_EQ(text("task", 64), "GRADIENT");
  EXPECT_EQ(text("theory", 64), "DFT");
  EXPECT_EQ(values<double>("a137", 1)[0], 137.0359895);
  // The third entry is the number of states: one state, with index 0.
  EXPECT_EQ(values<int32_t>("state", 3), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(values<double>("weight", 1)[0], 1.0);
  EXPECT_EQ(values<int32_t>("nuc", 1)[0], -1);
  // The fit record holds a character code as an integer, or 0 for no fit.
  EXPECT_EQ(values<int32_t>("fit", 1)[0], 'V');
  EXPECT_EQ(values<int32_t>("dual", 1)[0], 0);
  EXPECT_EQ(values<int32_t>("num_nd", 1)[0], 0);
  EXPECT_EQ(values<double>("num_dx", 1)[0], 0.001);
  // The first two entries are the pair given by steps in $d2edr2: steps=1,3 stores {1, 3, 0}.
  EXPECT_EQ(values<int32_t>("num_kd", 3), (std::vector<int32_t>{0, -1, 0}));
  EXPECT_EQ(values<int32_t>("nwave", 1)[0], 0);
  EXPECT_EQ(values<double>("wave", 1)[0], 0.0);
  EXPECT_EQ(values<int32_t>("polariz", 2), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(values<double>("field", 3), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(text("PRINT", 128), "");
  EXPECT_EQ(values<int32_t>("NEval", 1)[0], 0);
  EXPECT_EQ(values<int32_t>("grid", 1)[0], 0);
  EXPECT_EQ(values<int32_t>("magnetic", 1)[0], 0);
  EXPECT_EQ(text("scfsave", 128), "");
  EXPECT_EQ(text("nosave", 128), "");
  EXPECT_EQ(text("bfname", 128), "");
}

// Mixed case in every word shows which ones are folded: task, theory and print are, while the file
// names after save and basis must stay as typed because file systems may tell case apart.
TEST_F(ControlGroup, WordsAreUpperCasedNamesKeepTheirCase) {
  read("$control task=Energy theory=hf print=energy+vectors+molden save=My.sav basis=./Lib.txt nucleus=finite $end");
  EXPECT_EQ(text("task", 64), "ENERGY");
  EXPECT_EQ(text("theory", 64), "HF");
  EXPECT_EQ(text("PRINT", 128), "ENERGY+VECTORS+MOLDEN");
  EXPECT_EQ(text("scfsave", 128), "My.sav");
  EXPECT_EQ(text("bfname", 128), "./Lib.txt");
  // The nucleus words are stored as codes: point 0, finite 1, new 2, and -1 when the key is
  // absent.
  EXPECT_EQ(values<int32_t>("nuc", 1)[0], 1);
  EXPECT_EQ(values<int32_t>("fit", 1)[0], 0);
  // HF has no analytic second derivatives: numeric by default.
  EXPECT_EQ(values<int32_t>("num_nd", 1)[0], 2);
}

// The weights list has one entry per state, indexed from state 0, and its length also decides how
// many doubles are read back.
struct StateCase {
  const char* group;
  std::vector<int32_t> state;
  std::vector<double> weights;
};

TEST_F(ControlGroup, StatesAndWeights) {
  // For CIS and TDDFT the stored count includes the ground state: state=2,2 asks for two excited
  // states and gives 3. Without a count CIS takes 5, hence 6, and raises it for a larger index, so
  // state=7 gives 8. HF keeps its count of 2. Without weights, the chosen state gets 1 and the
  // others 0; given weights are divided by their sum, so 1 and 3 become 0.25 and 0.75.
  const StateCase cases[] = {
      {"$control theory=cis $end", {1, 1, 6}, {0, 1, 0, 0, 0, 0}},
      {"$control theory=cis state=3 $end", {3, 3, 6}, {0, 0, 0, 1, 0, 0}},
      {"$control theory=cis state=7 $end", {7, 7, 8}, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"$control theory=tddft state=0,1 $end", {0, 0, 2}, {1, 0}},
      {"$control theory=cis state=2,2 $end", {2, 2, 3}, {0, 0, 1}},
      {"$control theory=tddft state=3,3 $end", {3, 3, 4}, {0, 0, 0, 1}},
      {"$control theory=hf state=0,2 weight=1 3 $end", {0, 0, 2}, {0.25, 0.75}},
  };
  for (const StateCase& c : cases) {
    SetUp();
    read(c.group);
    EXPECT_EQ(values<int32_t>("state", 3), c.state) << c.group;
    EXPECT_EQ(values<double>("weight", static_cast<int>(c.weights.size())), c.weights) << c.group;
  }
}

// "state=k" and "state=k 1" settle on the same "state" {k, k, 1}, and weights given at the one-state
// default on the same "weight": "state_given" keeps the count as given (-1 left out) and the last weight
// given, as the deck wrote them.
TEST_F(ControlGroup, StateGivenKeepsTheCountAndWeightsAsWritten) {
  // count is -1 when the deck names no count or writes -1 itself; weights is how many weights were
  // given, and weight the last of them before scaling, 0.0 if there were none.
  struct Case {
    const char* group;
    int32_t count, weights;
    double weight;
  };
  const Case cases[] = {
      {"$control theory=cisd state=3 $end", -1, 0, 0.0},
      {"$control theory=cisd state=3 1 $end", 1, 0, 0.0},
      {"$control theory=cisd state=0,-1 $end", -1, 0, 0.0},
      {"$control theory=casscf state=0,1 weight=1 $end", 1, 1, 1.0},
      {"$control theory=casscf state=0,2 weight=1 3 $end", 2, 2, 3.0},
  };
  for (const Case& c : cases) {
    SetUp();
    read(c.group);
    // The resolved count must be 1 wherever the deck gave 1 or left it out, which is why this
    // record cannot tell those decks apart.
    EXPECT_EQ(values<int32_t>("state", 3)[2], c.count == 2 ? 2 : 1) << c.group;
    qv::rec::StateGiven given{};
    // The record is read as a whole struct, so its layout is part of what the reader and this test
    // share.
    qv::disk_read(qv::rec::kStateGiven, 0, &given, sizeof given);
    EXPECT_EQ(given.count, c.count) << c.group;
    EXPECT_EQ(given.weights, c.weights) << c.group;
    EXPECT_EQ(given.weight, c.weight) << c.group;
  }
}

TEST_F(ControlGroup, WavelengthsBecomePhotonEnergies) {
  // The capture has to start before the deck is read, because the energy line is printed during
  // reading.
  testing::internal::CaptureStdout();
  read("$control theory=dft wavelength=0 500 $end");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(values<int32_t>("nwave", 1)[0], 2);
  const auto wave = values<double>("wave", 2);
  EXPECT_EQ(wave[0], 0.0);
  // 10000000 / (500 * 219474.6) = 10000000 / 109737300 = 0.0911267. The first check pins the
  // formula, the next one a number that does not depend on it.
  EXPECT_NEAR(wave[1], 10000000.0 / (500 * 219474.6), 1e-15);
  EXPECT_NEAR(wave[1], 0.091126718, 1e-9);
  // Only the 500 nm entry is reported; the wavelength 0 is counted and stored with energy 0 but
  // prints no line.
  EXPECT_EQ(out, "\n wavelength= 500.00000 nm : energy=0.09112672 au\n");
  EXPECT_EQ(values<int32_t>("polariz", 2), (std::vector<int32_t>{0, 1}));
}

// A negative wavelength ends the list, so the 500 behind it is not counted either.
TEST_F(ControlGroup, NegativeFirstWavelengthMeansNone) {
  read("$control theory=dft wavelength=-1 500 $end");
  EXPECT_EQ(values<int32_t>("nwave", 1)[0], 0);
  EXPECT_EQ(values<int32_t>("polariz", 2), (std::vector<int32_t>{0, 0}));
}

// NEW picks a different constant from the default 137.0359895, while a number is stored as given.
// Exact comparison works because the literal and the parsed text round to the same double.
TEST_F(ControlGroup, SpeedOfLight) {
  read("$control a137=new $end");
  EXPECT_EQ(values<double>("a137", 1)[0], 137.035999173);
  SetUp();
  read("$control a137=137.036 $end");
  EXPECT_EQ(values<double>("a137", 1)[0], 137.036);
}

// What fit=0 means depends on the theory: RIMP2 still stores 'V', whereas DFT switches the fit off
// and stores 0.
TEST_F(ControlGroup, FitCodes) {
  read("$control theory=rimp2 fit=0 $end");
  EXPECT_EQ(values<int32_t>("fit", 1)[0], 'V');
  SetUp();
  read("$control theory=hf fit=s $end");
  EXPECT_EQ(values<int32_t>("fit", 1)[0], 'S');
  SetUp();
  read("$control theory=dft fit=0 $end");
  EXPECT_EQ(values<int32_t>("fit", 1)[0], 0);
  SetUp();
  read("$control theory=hf fit=vwide $end");  // only the first character counts
  EXPECT_EQ(values<int32_t>("fit", 1)[0], 'V');
}

TEST_F(ControlGroup, DualBasisAndNucleus) {
  read("$control theory=ccd&mp2 nucleus=new $end");
  EXPECT_EQ(values<int32_t>("dual", 1)[0], 1);
  EXPECT_EQ(values<int32_t>("nuc", 1)[0], 2);
  SetUp();
  read("$control nucleus=point $end");
  EXPECT_EQ(values<int32_t>("nuc", 1)[0], 0);
}

// num_nd is the displace value when second derivatives are numeric, 2 if none is given, and 0 when
// they are analytic. In the analytic case $d2edr2 is not applied: length=0.01 is in the deck, yet
// num_dx stays at 0.001.
TEST_F(ControlGroup, NumericSecondDerivativesReadTheirGroup) {
  read("$control theory=dft derivative=numeric $end $d2edr2 length=0.01 displace=4 steps=1,3 $end");
  EXPECT_EQ(values<int32_t>("num_nd", 1)[0], 4);
  EXPECT_EQ(values<double>("num_dx", 1)[0], 0.01);
  EXPECT_EQ(values<int32_t>("num_kd", 3), (std::vector<int32_t>{1, 3, 0}));
  SetUp();
  read("$control theory=hf derivative=analytic $end $d2edr2 length=0.01 $end");
  EXPECT_EQ(values<int32_t>("num_nd", 1)[0], 0);
  EXPECT_EQ(values<double>("num_dx", 1)[0], 0.001);
  SetUp();
  read("$control theory=dft four=2 $end");  // four-component DFT: numeric
  EXPECT_EQ(values<int32_t>("num_nd", 1)[0], 2);
}

// Only the first colon separates the two names; a later one belongs to the second name.
TEST_F(ControlGroup, SaveNamesSplitAtTheFirstColon) {
  read("$control save=first.sav:second:x $end");
  EXPECT_EQ(text("scfsave", 128), "first.sav");
  EXPECT_EQ(text("nosave", 128), "second:x");
}

// A leading tilde becomes the home directory with or without a slash after it, a bare name is
// looked up in the directory held by the environment variable basis, and a name starting with ./
// is left alone.
TEST_F(ControlGroup, LibraryPath) {
  setenv("HOME", "chem-home", 1);
  setenv("basis", "/opt/lib", 1);
  read("$control basis=~/sets.txt $end");
  EXPECT_EQ(text("bfname", 128), "chem-home/sets.txt");
  SetUp();
  read("$control basis=~sets.txt $end");
  EXPECT_EQ(text("bfname", 128), "chem-home/sets.txt");
  SetUp();
  read("$control basis=sets.txt $end");
  EXPECT_EQ(text("bfname", 128), "/opt/lib/sets.txt");
  SetUp();
  read("$control basis=./sets.txt $end");
  EXPECT_EQ(text("bfname", 128), "./sets.txt");
  // With the variable gone a bare name must pass through unchanged, and later tests do not inherit
  // the directory.
  unsetenv("basis");
  SetUp();
  read("$control basis=sets.txt $end");
  EXPECT_EQ(text("bfname", 128), "sets.txt");
}

using ControlGroupDeath = ControlGroup;

// The expected texts are regular expressions, so dollar signs, brackets, stars and plus signs that
// are meant literally carry a double backslash.
TEST_F(ControlGroupDeath, RefusesBadInput) {
  // A speed of light is OLD, NEW or a number from 1 to 1e10 (a137 is read
  // in upper case).
  for (const char* c : {"fast", "nan", "inf", "0", "-137", "1e-320", "0.5", "1e11", "137x", "0x89"})
    QV_EXPECT_STOP(read(std::string("$control a137=") + c + " $end"),
                   "\\*\\*\\* error in '\\$control' : a137 = [^;]*; allowed 1 <= a137 <= 1e\\+10, OLD or NEW\n");
  QV_EXPECT_STOP(read("$control derivative=guess $end"), " GUESS\\?");
  QV_EXPECT_STOP(read("$control colour=blue $end"), "unknown name colour");
  // Without a CIS or TDDFT theory the count stays at 1 for any index; under CIS it grows to 1024 +
  // 1 = 1025, and the index is still refused.
  QV_EXPECT_STOP(read("$control state=1024 $end"), "state 1024 of 1 states is out of range");
  QV_EXPECT_STOP(read("$control theory=cis state=1024 $end"), "state 1024 of 1025 states");
  // A count of no states, or below the default -1, would be raised to what the word takes.
  for (const char* c : {"theory=hf state=0,0", "theory=cis state=1,0", "theory=tddft state=0,-2"})
    QV_EXPECT_STOP(read(std::string("$control ") + c + " $end"),
                   "\\*\\*\\* error in '\\$control' : state = -?[0-9]+ -?[0-9]+; allowed a count of 1 or more"
                   " states, or -1 \\(as many as the theory takes\\)\n");
  // CIS and TDDFT count their excited states from 1: state k of n is one of the n (k = n raises the count by
  // one), a larger k would run roots that were not asked for.
  for (const char* c : {"theory=cis state=5,3", "theory=tddft state=4,3", "theory=cis state=2,1"})
    QV_EXPECT_STOP(read(std::string("$control ") + c + " $end"),
                   "\\*\\*\\* error in '\\$control' : state = [0-9]+ [0-9]+: theory [A-Z]+ takes state k of"
                   " its n excited states; allowed k 0 to [0-9]+\n");
  // The count after the largest index is taken in 64 bits.
  QV_EXPECT_STOP(read("$control theory=cis state=2147483647 $end"), "state 2147483647 of 2147483648 states");
  QV_EXPECT_STOP(read("$control theory=cis state=2147483647,2147483647 $end"), "state 2147483647 of 2147483648 states");
  // Each weight is finite, but 1e308 + 1e308 exceeds the largest double, so the sum has to be
  // checked as well as the single values.
  QV_EXPECT_STOP(read("$control state=0,2 weight=1e308,1e308 $end"), "the weights of 2 states add up to inf");
  // Weights: none negative, one per state at most, a positive sum when given;
  // wavelengths: 0, at least 0.001 nm, or a negative one ending the list.
  const char* const refused[][2] = {
      {"state=0,2 weight=1,-1", "weight\\(2\\) = -1; allowed weight >= 0\n"},
      {"theory=casscf state=0,2 weight=-0.5,1", "weight\\(1\\) = -0.5; allowed weight >= 0\n"},
      {"state=0,2 weight=0.5,0.3,0.2",
       "weight\\(3\\) = 0.2, but state=0,2 gives 2 states; allowed one weight per state\n"},
      {"state=0,2 weight=0,0", "the 2 weights given add up to 0; allowed weights >= 0 with a positive sum\n"},
      {"wavelength=500,1e-300", "wavelength\\(2\\) = 1e-300; allowed 0 \\(static\\), 0.001 nm or more"},
      {"wavelength=1e-320", "reading variable 'wavelength\\(1\\)' : 1e-320 is beyond the range of double precision"},
  };
  // Messages that begin with "reading" follow the group name after a space, the others after a
  // colon; the first letter of the expected text selects the separator.
  for (const auto& c : refused)
    QV_EXPECT_STOP(read(std::string("$control ") + c[0] + " $end"),
                   std::string("\\*\\*\\* error in '\\$control'") + (c[1][0] == 'r' ? " " : " : ") + c[1])
        << c[0];
  QV_EXPECT_STOP(read("$control theory=hf derivative=numeric $end $d2edr2 length=0 $end"),
                 "'\\$d2edr2' : length must be positive, not 0");
  QV_EXPECT_STOP(read("$control theory=hf derivative=numeric $end $d2edr2 displace=0 $end"),
                 "'\\$d2edr2' : displace must be 1 or more, not 0");
  // 120 characters of directory, a slash and the 11 of library.txt make 132, over the limit of
  // 127.
  setenv("basis", std::string(120, 'd').c_str(), 1);
  QV_EXPECT_STOP(read("$control basis=library.txt $end"), "library path longer than 127 characters");
  unsetenv("basis");
}

}  // namespace
