// Confinement and anchor restraints in their least form: absent groups give
// zero counts, a deck that asks for either stops with the not-available
// line, and counts below 1 leave every result record as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "geometry/coordinates/coordinates.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Gives each test an open record store and a temporary deck file. inpcon reads the deck through
// stdin and leaves its counts in the store, where Econfine and Eanchor look them up; tests can
// also write the counts directly with put_count and skip the deck.
class Restraints : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 16u << 20, 0);
    char path[] = "";
    disk_open(path, -16);
    // mkstemp replaces the X's in place, so the name must be a writable array. The descriptor is
    // closed at once because use_deck reopens the file by name.
    char name[] = "/tmp/qv_restraints_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    deck_path_ = name;
  }
  void TearDown() override {
    disk_close();
    std::remove(deck_path_.c_str());
  }

  // Makes the deck the standard input, as the start-up does.
  void use_deck(const std::string& text) {
    std::FILE* f = std::fopen(deck_path_.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    // Reopening also puts stdin back at the start, so one test can run several decks in turn.
    ASSERT_NE(std::freopen(deck_path_.c_str(), "r", stdin), nullptr);
  }

  static int32_t count(const char* record) {
    // No test expects -99, so a read that left n alone would show up as a mismatch.
    int32_t n = -99;
    disk_read(record, 0, &n, sizeof n);
    return n;
  }
  static void put_count(const char* record, int32_t n) { disk_write(record, 0, &n, sizeof n); }

  // Result records of two atoms with recognisable values.
  static void put_results() {
    // Two atoms have 6 Cartesian components, and a packed symmetric 6 x 6 matrix has 6 * 7 / 2 =
    // 21 elements.
    for (int k = 0; k < 21; k++) hessian_[k] = 0.5 + k;
    for (int k = 0; k < 6; k++) gradient_[k] = -1.25 * k;
    disk_write("Energy", 0, &energy_, sizeof energy_);
    disk_write("Gradient", 0, gradient_, sizeof gradient_);
    disk_write("Hessian", 0, hessian_, sizeof hessian_);
  }
  // Compares exactly, since the values should come back as the same bits. The count records are
  // left out of the list because the tests write those themselves.
  static void expect_results_untouched() {
    double e = 0, g[6] = {}, h[21] = {};
    disk_read("Energy", 0, &e, sizeof e);
    disk_read("Gradient", 0, g, sizeof g);
    disk_read("Hessian", 0, h, sizeof h);
    EXPECT_EQ(e, energy_);
    for (int k = 0; k < 6; k++) EXPECT_EQ(g[k], gradient_[k]);
    for (int k = 0; k < 21; k++) EXPECT_EQ(h[k], hessian_[k]);
    for (const char* r : {"confine.r", "confine.g", "confine.k", "confine.o", "confine.h", "confine.p", "anchor.k",
                          "anchor.o", "anchor.h"})
      EXPECT_EQ(disk_inquire(r), 0) << r;
  }

  static void call_confine(int level, int print) {
    Econfine("Molecule", "Energy", "Gradient", "Hessian", "confine.k", "confine.o", "confine.h", "confine.r",
             "confine.g", "confine.p", "confine.L", "confine.M", level, print);
  }
  static void call_anchor(int level, int print) {
    Eanchor("Molecule", "Energy", "Gradient", "Hessian", "anchor.k", "anchor.o", "anchor.h", "anchor.N", level, print);
  }

  std::string deck_path_;
  static constexpr double energy_ = -76.0265;
  // Static because put_results and expect_results_untouched are static; inline lets the arrays be
  // defined inside the class.
  static inline double gradient_[6];
  static inline double hessian_[21];
};

TEST_F(Restraints, AbsentGroupsWriteZeroCounts) {
  const char* decks[] = {
      "",
      " $control\n task=energy theory=dft\n $end\n $molecule\n cartesian\n 8 0 0 0\n $end\n",
      // Longer and shorter words are other groups.
      " $confinement\n $end\n $anchors\n $end\n $anch\n $end\n",
      // Mentioned, but not as a group.
      " $comment confine anchor $end\n",
  };
  for (const char* deck : decks) {
    use_deck(deck);
    inpcon();
    EXPECT_EQ(count("confine.L"), 0) << deck;
    EXPECT_EQ(count("confine.M"), 0) << deck;
    EXPECT_EQ(count("anchor.N"), 0) << deck;
    for (const char* r : {"confine.k", "confine.o", "confine.h", "confine.p", "confine.r", "confine.g", "anchor.k",
                          "anchor.o", "anchor.h"})
      EXPECT_EQ(disk_inquire(r), 0) << r;
  }
}

TEST_F(Restraints, InputKeepsTheDeckPosition) {
  use_deck(" $molecule\n cartesian\n 8 0 0 0\n $end\n $control\n task=energy\n $end\n");
  char line[64];
  // Moves the position off the start, to 11 after " $molecule\n", so an inpcon that merely rewound
  // the deck would fail the comparison.
  ASSERT_NE(std::fgets(line, sizeof line, stdin), nullptr);
  const long before = std::ftell(stdin);
  inpcon();
  EXPECT_EQ(std::ftell(stdin), before);
}

TEST_F(Restraints, PresentGroupsAreNotAvailable) {
  const char* decks[] = {
      " $confine\n k = 1, 1, 2, 0, 0\n h = 0.5\n $end\n",
      " $anchor\n h = 1, 1\n $end\n",
      " $control\n $end\n $CONFINE\n $end\n",  // the group word in either case
      " $anchor\n $end\n $confine\n $end\n",
  };
  for (const char* deck : decks) {
    use_deck(deck);
    // One message covers both groups, whichever is present or comes first.
    QV_EXPECT_STOP(inpcon(), "\n the confinement and anchor restraints is not available yet\n");
  }
}

TEST_F(Restraints, InputRunsOnTheMasterOnly) {
  use_deck(" $confine\n $end\n");
  // The same kind of deck stops the master, so returning from inpcon already shows that the group
  // was not acted on. master is global and must go back to 1 before later code relies on it.
  master = 0;
  inpcon();
  master = 1;
  // Off the master not even the zero counts are written.
  EXPECT_EQ(disk_inquire("confine.L"), 0);
  EXPECT_EQ(disk_inquire("anchor.N"), 0);
}

TEST_F(Restraints, ConfineCountsBelowOneChangeNothing) {
  struct Counts {
    // Both counts must reach 1 for a restraint to exist: {0, 1} and {1, 0} have one count high
    // enough and still have to do nothing.
    int32_t L, M;
  } cases[] = {{0, 0}, {0, 1}, {1, 0}, {3, -1}, {-2, 2}};
  put_results();
  for (const Counts& c : cases) {
    put_count("confine.L", c.L);
    put_count("confine.M", c.M);
    for (int level : {-1, 0, 1, 2}) {
      // Printing is requested, so the empty capture shows that the routine returns before any
      // output, not that output was switched off.
      testing::internal::CaptureStdout();
      call_confine(level, 1);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      expect_results_untouched();
    }
  }
}

TEST_F(Restraints, AnchorCountsBelowOneChangeNothing) {
  put_results();
  for (int32_t n : {0, -1}) {
    put_count("anchor.N", n);
    for (int level : {0, 1, 2}) {
      testing::internal::CaptureStdout();
      call_anchor(level, 1);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      expect_results_untouched();
    }
  }
}

// Joins the two halves: the zero counts here come from inpcon, not put_count, so record names and
// integer size must agree between the writer and the readers.
TEST_F(Restraints, CountsFromTheInputGiveNoRestraint) {
  use_deck(" $molecule\n $end\n");
  inpcon();
  put_results();
  call_confine(2, 1);
  call_anchor(2, 1);
  expect_results_untouched();
}

TEST_F(Restraints, PositiveCountsAreNotAvailable) {
  put_results();
  put_count("confine.L", 1);
  put_count("confine.M", 1);
  put_count("anchor.N", 2);
  QV_EXPECT_STOP(call_confine(1, 0), "\n the confinement restraints is not available yet\n");
  QV_EXPECT_STOP(call_anchor(1, 0), "\n the anchor restraints is not available yet\n");
}

TEST_F(Restraints, MissingCountRecordStopsInTheStore) {
  // Neither inpcon nor put_count has run, so the count records do not exist. A missing count is an
  // error raised by the read and is not taken as zero; inpcon therefore has to run before the
  // energy steps.
  QV_EXPECT_STOP(call_confine(0, 0), "read 'confine.L'");
  QV_EXPECT_STOP(call_anchor(0, 0), "read 'anchor.N'");
}

TEST_F(Restraints, EnergyStepsRunOnTheMasterOnly) {
  // Positive counts, which stop the master in the test above, so coming back from both calls shows
  // that they left before acting on the counts.
  put_count("confine.L", 4);
  put_count("confine.M", 2);
  put_count("anchor.N", 3);
  put_results();
  master = 0;
  call_confine(2, 1);
  call_anchor(2, 1);
  // Restored before the records are read back, so that the check itself runs as the master.
  master = 1;
  expect_results_untouched();
}

}  // namespace
}  // namespace qv
