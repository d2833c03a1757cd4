// Named timers and clocks with one process (Nproc 1, master 1).
//
// CPU phases are busy-waits on cputime, so that a phase has at least the
// CPU seconds asked for; wall phases are sleeps. The machine may be loaded:
// bounds that depend on the scheduler are generous.
#include "runtime/timer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/process.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Spins until this process has used at least the given CPU seconds, however long that takes in
// wall time. The volatile sink keeps the compiler from dropping the inner loop, and the clock is
// read once per 1000 additions, so the overshoot stays small.
void busy_cpu(double seconds) {
  const double t0 = cputime();
  volatile double sink = 0.0;
  while (cputime() - t0 < seconds) {
    for (int i = 0; i < 1000; ++i) sink = sink + 1e-9 * i;
  }
}

// Splits the time into whole seconds and nanoseconds: 0.3 gives tv_sec 0 and tv_nsec about
// 300000000. When a signal interrupts the sleep, nanosleep writes the time left into ts and the
// loop sleeps on. The argument must not be negative, since nanosleep would then fail on every
// turn.
void sleep_wall(double seconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  while (nanosleep(&ts, &ts) != 0) {
  }
}

// One report line taken apart by its fixed columns:
// " time: " name(32) " : " total(7) [ "  [ " nproc x (7 + " ") "]" ]
// " " efficiency(5) "% " wall(7) "\n".
struct Line {
  // All 32 columns, trailing blanks included; compare it with padded(), not with the bare name.
  std::string name;
  double total = 0;
  // Stays empty for a line parsed with nproc 1, which has no bracketed list.
  std::vector<double> cpu;
  double efficiency = 0;
  double wall = 0;
};

// Reads one right-aligned number that must fill its columns to the end. strtod skips the leading
// blanks, so "    3.0" gives 3; a blank field or one with text after the number is refused.
bool field(const std::string& s, size_t at, size_t width, double* value) {
  if (at + width > s.size()) return false;
  const std::string text = s.substr(at, width);
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

// Walks the columns with at as the running position; an accepted line has 65 characters for one
// process and 65 + 4 + 2 x 8 + 1 = 86 for two. On failure, out may be partly filled.
bool parse_line(const std::string& s, int nproc, Line* out) {
  // The size test has to come before the compare, because compare throws when its start lies
  // beyond the end of the string.
  if (s.rfind(" time: ", 0) != 0 || s.size() < 39 || s.compare(39, 3, " : ") != 0) return false;
  out->name = s.substr(7, 32);
  if (!field(s, 42, 7, &out->total)) return false;
  size_t at = 49;
  out->cpu.clear();
  if (nproc > 1) {
    if (s.compare(at, 4, "  [ ") != 0) return false;
    at += 4;
    for (int p = 0; p < nproc; ++p, at += 8) {
      double v = 0;
      if (!field(s, at, 7, &v) || s[at + 7] != ' ') return false;
      out->cpu.push_back(v);
    }
    if (s.compare(at, 1, "]") != 0) return false;
    at += 1;
  }
  if (s.compare(at, 1, " ") != 0 || !field(s, at + 1, 5, &out->efficiency)) return false;
  at += 6;
  if (s.compare(at, 2, "% ") != 0 || !field(s, at + 2, 7, &out->wall)) return false;
  // The exact length rejects a line with anything after the wall time.
  return s.size() == at + 10 && s.back() == '\n';
}

// The size is unsigned, so 32 - size would wrap to a huge count for a longer name. Such a name
// comes back unchanged and matches no line.
std::string padded(const std::string& name) {
  return name + std::string(name.size() < 32 ? 32 - name.size() : 0, ' ');
}

// Lines of the captured text whose name field is the given name.
std::vector<Line> lines_of(const std::string& text, const std::string& name) {
  std::vector<Line> found;
  std::istringstream in(text);
  std::string s;
  while (std::getline(in, s)) {
    Line l;
    // getline drops the newline that parse_line insists on, so it is put back. Lines that do not
    // parse are skipped without a failure; callers notice through the number of lines found.
    if (parse_line(s + "\n", 1, &l) && l.name == padded(name)) found.push_back(l);
  }
  return found;
}

std::string report(const char* name) {
  testing::internal::CaptureStdout();
  timer(name, 'r');
  return testing::internal::GetCapturedStdout();
}

// A null name reports the whole table. The tests in one process share that table, so the text also
// holds timers of earlier tests; callers pick theirs by name, and each test needs names of its
// own.
std::string final_report() {
  testing::internal::CaptureStdout();
  timer(nullptr, 'r');
  return testing::internal::GetCapturedStdout();
}

TEST(TimerLine, FormatOfHandMadeRows) {
  // Efficiency 100 v[1] / (v[2] + 1e-6), worked by hand; >= 100 prints 100.0.
  struct Case {
    const char* name;
    // CPU seconds of the one process, total, wall seconds. With Nproc processes the total is at
    // index Nproc and the wall time follows it.
    double row[3];
    const char* expected;
  };
  // The 1e-6 keeps a zero wall time from dividing by zero: 1 / 1e-6 is capped to 100.0 and 0 /
  // 1e-6 gives 0.0. In the last row 12.25 is exact in binary and the tie rounds to the even digit,
  // 12.2, while 1225 / 123 = 9.96 prints as 10.0.
  const Case cases[] = {
      {"abc", {3.0, 3.0, 4.0},
       " time: abc                              :     3.0  75.0%     4.0\n"},
      {"cpu above wall", {2.5, 2.5, 2.0},
       " time: cpu above wall                   :     2.5 100.0%     2.0\n"},
      {"zero wall", {1.0, 1.0, 0.0},
       " time: zero wall                        :     1.0 100.0%     0.0\n"},
      {"all zero", {0.0, 0.0, 0.0},
       " time: all zero                         :     0.0   0.0%     0.0\n"},
      {"exactly thirty-two characters ok", {12.25, 12.25, 123.0},
       " time: exactly thirty-two characters ok :    12.2  10.0%   123.0\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    timer_r(c.name, c.row);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.name;
  }
}

TEST(TimerLine, BracketedListWithTwoProcesses) {
  // timer_r reads Nproc for the row length; the table itself is not touched.
  const double row[4] = {1.5, 0.5, 2.0, 2.0};  // 100 * 2 / (2 * 2) = 50
  const int saved = Nproc;
  Nproc = 2;
  testing::internal::CaptureStdout();
  timer_r("two", row);
  const std::string out = testing::internal::GetCapturedStdout();
  // Restored at once, since the other tests in this process rely on Nproc being 1.
  Nproc = saved;
  EXPECT_EQ(out, " time: two                              :     2.0  [     1.5     0.5 ]  50.0%     2.0\n");
}

// Efficiency of a phase from the test's own clocks around it: the timer's
// interval lies inside, shorter by the few microseconds of the calls.
struct Phase {
  // The clocks start when the object is made, so make it before the timer's '-' and call
  // efficiency() after the '+'.
  double c0 = cputime();
  double w0 = walltime();
  double efficiency() const {
    const double q = (cputime() - c0) / (walltime() - w0);
    return q < 1.0 ? 100.0 * q : 100.0;
  }
};

TEST(Timer, BusyPhaseShowsFullEfficiencyWithoutList) {
  const Phase phase;
  EXPECT_EQ(timer("busy phase", '-'), 0.0);
  busy_cpu(0.3);
  const double total = timer("busy phase", '+');
  const double expected = phase.efficiency();  // near 100 unless the machine is loaded
  EXPECT_GE(total, 0.3);
  EXPECT_LT(total, 0.5);
  const std::vector<Line> l = lines_of(report("busy phase"), "busy phase");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_TRUE(l[0].cpu.empty());
  // One printed decimal is off by at most 0.05; the extra 0.001 absorbs floating-point error.
  EXPECT_NEAR(l[0].total, total, 0.051);
  EXPECT_GE(l[0].wall, 0.25);
  EXPECT_NEAR(l[0].efficiency, expected, 3.0);
  EXPECT_LE(l[0].efficiency, 100.0);
}

TEST(Timer, IdlePhaseShowsLowEfficiency) {
  const Phase phase;
  timer("idle phase", '-');
  busy_cpu(0.1);
  sleep_wall(0.3);
  timer("idle phase", '+');
  const double expected = phase.efficiency();  // about 0.1 / 0.4
  const std::vector<Line> l = lines_of(report("idle phase"), "idle phase");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_GE(l[0].wall, 0.35);
  // Checks that the phase really was mostly idle; otherwise the agreement below would say nothing
  // about low efficiencies.
  EXPECT_LT(expected, 45.0);
  EXPECT_NEAR(l[0].efficiency, expected, 3.0);
}

TEST(Timer, ReadOfZeroTotalPrintsNothing) {
  EXPECT_EQ(timer("never started", 't'), 0.0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(timer("never started", 'r'), 0.0);
  EXPECT_EQ(timer("never started", 'T'), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Timer, RunningTimerReadsIncludeTheRunningInterval) {
  timer("running reads", '-');
  sleep_wall(0.2);
  EXPECT_GE(timer("running reads", 'T'), 0.2);
  // 'T' reads wall seconds and 't' CPU seconds, so the sleep shows in the first only.
  EXPECT_LT(timer("running reads", 't'), 0.1);  // asleep: little CPU
  busy_cpu(0.2);
  EXPECT_GE(timer("running reads", 't'), 0.2);
  const std::vector<Line> l = lines_of(report("running reads"), "running reads");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_GE(l[0].total, 0.15);
  EXPECT_GE(l[0].wall, 0.35);
  const double total = timer("running reads", '+');
  EXPECT_GE(total, 0.2);
  EXPECT_GE(timer("running reads", 'T'), 0.4);
  // Exact equality is meant: a stopped timer returns its stored total and does not read the clock
  // again.
  EXPECT_EQ(timer("running reads", 't'), total);  // stopped: no longer grows
}

TEST(Timer, NamesEqualInTheirFirst32CharactersAreOneTimer) {
  const std::string stem(32, 'q');
  const std::string a = stem + " first";
  const std::string b = stem + " second";
  timer(a.c_str(), '-');
  busy_cpu(0.1);
  const double total = timer(b.c_str(), '+');  // stops the timer started as a
  EXPECT_GE(total, 0.1);
  EXPECT_EQ(timer(stem.c_str(), 't'), total);
  const std::vector<Line> l = lines_of(report(a.c_str()), stem);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].name, stem);
  // Differing at the 32nd character: another timer.
  const std::string c = std::string(31, 'q') + "x";
  // 31 equal characters and then an x make a new name, whose total is still zero.
  EXPECT_EQ(timer(c.c_str(), 't'), 0.0);
}

TEST(Timer, StartReturnsTheTotalSoFar) {
  timer("start result", '-');
  busy_cpu(0.1);
  const double first = timer("start result", '+');
  EXPECT_EQ(timer("start result", '-'), first);
  busy_cpu(0.1);
  const double second = timer("start result", '+');
  EXPECT_GE(second, first + 0.1);
}

TEST(Timer, ResetClearsOnlyTheRowSinceReset) {
  timer("reset me", '-');
  busy_cpu(0.2);
  timer("reset me", '+');
  EXPECT_EQ(timer("reset me", '0'), 0.0);
  EXPECT_EQ(timer("reset me", 't'), 0.0);
  EXPECT_EQ(report("reset me"), "");
  timer("reset me", '-');
  busy_cpu(0.1);
  const double since_reset = timer("reset me", '+');
  EXPECT_GE(since_reset, 0.1);
  // Below the 0.2 seconds spent before the reset, so a total that still held them would fail here.
  EXPECT_LT(since_reset, 0.18);
  // The final report covers the whole run despite the reset: 0.2 + 0.1 = 0.3 seconds, less the
  // rounding of the printed value.
  const std::vector<Line> l = lines_of(final_report(), "reset me");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_GE(l[0].total, 0.3 - 0.051);
}

TEST(Timer, ResetOfARunningTimerKeepsTheWholeRun) {
  timer("reset while running", '-');
  busy_cpu(0.2);
  EXPECT_EQ(timer("reset while running", '0'), 0.0);
  EXPECT_EQ(timer("reset while running", 't'), 0.0);
  // Work after the reset would show up in the next read if the timer were still running.
  busy_cpu(0.05);
  EXPECT_EQ(timer("reset while running", 't'), 0.0);  // the reset stopped it
  EXPECT_EQ(timer("reset while running", '+'), 0.0);
  const std::vector<Line> l = lines_of(final_report(), "reset while running");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_GE(l[0].total, 0.2 - 0.051);
  EXPECT_LT(l[0].total, 0.3);
  EXPECT_GE(l[0].wall, 0.15);
}

TEST(Timer, SecondStartAndSecondStopCountOnce) {
  timer("started twice", '-');
  busy_cpu(0.1);
  // If the second start moved the starting point, the final total would be about 0.1 instead of
  // 0.2; if it counted the first interval twice, about 0.3. The bounds below exclude both.
  EXPECT_GE(timer("started twice", '-'), 0.1);  // running total, start kept
  busy_cpu(0.1);
  const double total = timer("started twice", '+');
  EXPECT_GE(total, 0.2);
  EXPECT_LT(total, 0.3);
  EXPECT_EQ(timer("started twice", '+'), total);
  EXPECT_EQ(timer("started twice", 't'), total);
  EXPECT_EQ(timer("never running", '+'), 0.0);
}

TEST(Timer, FinalReportClosesARunningTimerAtThePresentTime) {
  timer("still running", '-');
  busy_cpu(0.15);
  const std::vector<Line> l = lines_of(final_report(), "still running");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_GE(l[0].total, 0.1);
  EXPECT_LT(l[0].total, 0.3);
  EXPECT_GE(l[0].wall, 0.1);
  // Leaves no timer running for the tests that follow in this process.
  timer("still running", '+');
}

TEST(Timer, FinalReportListsEveryTimerInOrderOfCreation) {
  timer("order 1", '-');
  // Reading an unknown name is enough to create its timer. The final report lists it even at zero,
  // whereas a report by name prints nothing then.
  timer("order 2", 't');  // never started: listed with zero
  timer("order 3", '-');
  busy_cpu(0.05);
  timer("order 3", '+');
  timer("order 1", '+');
  const std::string out = final_report();
  const size_t p1 = out.find(" time: " + padded("order 1"));
  const size_t p2 = out.find(" time: " + padded("order 2"));
  const size_t p3 = out.find(" time: " + padded("order 3"));
  ASSERT_NE(p1, std::string::npos);
  ASSERT_NE(p2, std::string::npos);
  ASSERT_NE(p3, std::string::npos);
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
  const std::vector<Line> l = lines_of(out, "order 2");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].total, 0.0);
}

TEST(Timer, ManyTimersStayApartThroughTheCache) {
  // Timer k starts after k busy steps and all stop at the end, so the totals
  // fall strictly with k; reads in a scattered order move timers through
  // every cache place and force misses beyond the 16 places.
  constexpr int kCount = 24;
  auto name = [](int k) { return "cached " + std::to_string(k); };
  for (int k = 0; k < kCount; ++k) {
    timer(name(k).c_str(), '-');
    busy_cpu(0.01);
    // The remainder by k + 1 keeps the index among the timers already started. For k = 3, j = 0
    // and 3 read timers 0 and 21 % 4 = 1.
    for (int j = 0; j <= k; j += 3) timer(name((j * 7) % (k + 1)).c_str(), 't');
  }
  std::vector<double> total(kCount);
  // Stopping in reverse order nests the intervals: timer k - 1 starts before timer k and stops
  // after it, so its total is larger by at least one busy step.
  for (int k = kCount - 1; k >= 0; --k) total[k] = timer(name(k).c_str(), '+');
  for (int k = 1; k < kCount; ++k) EXPECT_LT(total[k], total[k - 1]) << k;
  EXPECT_GE(total[kCount - 1], 0.01);
  for (int k = 0; k < kCount; ++k) EXPECT_EQ(timer(name(k).c_str(), 't'), total[k]) << k;
}

TEST(TimerDeathTest, The128thNameStops) {
  // A fresh process: its table holds exactly the timers made here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The loop makes slot 0 to slot kMaxTimers - 1. "slot 127" is a new name only while kMaxTimers
  // is at most 127; a larger limit needs a larger number here and in the expected text.
  QV_EXPECT_STOP(
      {
        for (int k = 0; k < kMaxTimers; ++k) timer(("slot " + std::to_string(k)).c_str(), 't');
        timer("slot 0", 't');  // known names still work at the limit
        std::printf(" table full\n");
        timer("slot 127", 't');
      },
      "table full\n too many timers: 'slot 127'\n");
}

TEST(Clock, DateIs24CharactersAndANewline) {
  const std::time_t before = std::time(nullptr);
  const std::string d = cdate();
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(d.size(), 25u);
  EXPECT_EQ(d[24], '\n');
  std::tm tm{};
  // Lets mktime work out whether daylight saving time applies. It reads the fields as local time,
  // so cdate has to give local time too.
  tm.tm_isdst = -1;
  const char* end = strptime(d.c_str(), "%a %b %d %H:%M:%S %Y", &tm);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end, d.c_str() + 24);
  const std::time_t parsed = std::mktime(&tm);
  EXPECT_GE(parsed, before - 1);
  EXPECT_LE(parsed, after + 1);
}

TEST(Clock, WalltimeNeverGoesBackAndFollowsSleep) {
  double last = walltime();
  for (int i = 0; i < 10000; ++i) {
    const double w = walltime();
    // Equal readings are allowed, as two calls may fall within one clock step. ASSERT ends the
    // test at the first step back instead of reporting thousands.
    ASSERT_GE(w, last);
    last = w;
  }
  sleep_wall(0.1);
  const double later = walltime();
  EXPECT_GE(later - last, 0.1);
  EXPECT_LT(later - last, 5.0);
}

TEST(ClockDeathTest, FirstWalltimeIsZeroAndFixesTheOrigin) {
  // The child starts the test program afresh, so no earlier test has fixed the origin of walltime
  // there. The result comes back as the exit code.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const double first = walltime();
        sleep_wall(0.05);
        const double second = walltime();
        std::_Exit(first == 0.0 && second >= 0.05 && second < 5.0 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Clock, CputimeGrowsWithWorkNotWithSleep) {
  const double c0 = cputime();
  const double w0 = walltime();
  volatile double sink = 0.0;
  // A fixed amount of work, not busy_cpu: that helper waits on cputime itself and could not show
  // independently that the clock advances.
  for (long i = 0; i < 30000000L; ++i) sink = sink + 1e-9;
  const double c1 = cputime();
  const double w1 = walltime();
  EXPECT_GT(c1 - c0, 0.02);
  EXPECT_LE(c1 - c0, (w1 - w0) + 0.02);  // one thread
  sleep_wall(0.2);
  EXPECT_LT(cputime() - c1, 0.05);
}

}  // namespace
}  // namespace qv
