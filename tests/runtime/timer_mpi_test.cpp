// Named timers inside a real process group (2, 3 and 4 processes).
//
// A process waiting inside MPI polls and so uses CPU time; to measure idle
// processes as idle, the processes of a phase wait for each other by sleeping
// on small flag files (all processes run on one machine), and enter the
// timer's collective calls only when every one is done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

void busy_cpu(double seconds) {
  const double t0 = cputime();
  volatile double sink = 0.0;
  while (cputime() - t0 < seconds) {
    for (int i = 0; i < 1000; ++i) sink = sink + 1e-9 * i;
  }
}

// 10 ms: each wake-up costs some CPU time, shorter naps add up visibly.
void nap() {
  timespec ts{0, 10000000};
  nanosleep(&ts, nullptr);
}

// Flag files named after the master's process id, the same on every process.
int32_t flag_id = -1;

// Collective on first use: every test calls it before its first timer, so
// that no process waits in this broadcast while another one is busy.
void share_flag_id() {
  if (flag_id >= 0) return;
  int32_t id = static_cast<int32_t>(getpid());
  mpi_message(&id, 1, kMsgInt32, 0, 'b');
  flag_id = id;
}

std::string flag(const std::string& tag, int p) {
  return (std::filesystem::temp_directory_path() /
          ("qv_timer_mpi_" + std::to_string(flag_id) + "_" + tag + "_" + std::to_string(p)))
      .string();
}

class TimerMpi : public testing::Test {
 protected:
  void SetUp() override { share_flag_id(); }
};

// Marks this process done and sleeps until every process is; no MPI calls.
void wait_all_done(const std::string& tag) {
  std::FILE* f = std::fopen(flag(tag, Iproc).c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) std::fclose(f);
  const double give_up = walltime() + 120.0;
  for (int p = 0; p < Nproc; ++p) {
    while (!std::filesystem::exists(flag(tag, p)) && walltime() < give_up) nap();
    EXPECT_TRUE(std::filesystem::exists(flag(tag, p))) << "process " << p << " never finished";
  }
}

void remove_flags(const std::string& tag) {
  barrier();  // nobody still looks for the files
  std::remove(flag(tag, Iproc).c_str());
}

// " time: " name(32) " : " total(7) "  [ " Nproc x (value(7) " ") "]"
// " " efficiency(5) "% " wall(7) "\n".
struct Line {
  std::string name;
  double total = 0;
  std::vector<double> cpu;
  double efficiency = 0;
  double wall = 0;
};

bool field(const std::string& s, size_t at, size_t width, double* value) {
  if (at + width > s.size()) return false;
  const std::string text = s.substr(at, width);
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

bool parse_line(const std::string& s, Line* out) {
  if (s.rfind(" time: ", 0) != 0 || s.size() < 53 || s.compare(39, 3, " : ") != 0) return false;
  out->name = s.substr(7, 32);
  if (!field(s, 42, 7, &out->total) || s.compare(49, 4, "  [ ") != 0) return false;
  size_t at = 53;
  out->cpu.clear();
  for (int p = 0; p < Nproc; ++p, at += 8) {
    double v = 0;
    if (!field(s, at, 7, &v) || s.compare(at + 7, 1, " ") != 0) return false;
    out->cpu.push_back(v);
  }
  if (s.compare(at, 2, "] ") != 0 || !field(s, at + 2, 5, &out->efficiency)) return false;
  at += 7;
  if (s.compare(at, 2, "% ") != 0 || !field(s, at + 2, 7, &out->wall)) return false;
  return s.size() == at + 10 && s.back() == '\n';
}

// The lines of the captured text, and whether every one parsed.
std::vector<Line> parse_all(const std::string& text, const std::string& name, bool* all_parsed) {
  std::vector<Line> found;
  std::istringstream in(text);
  std::string s;
  *all_parsed = true;
  const std::string padded = name + std::string(32 - name.size(), ' ');
  while (std::getline(in, s)) {
    Line l;
    if (!parse_line(s + "\n", &l))
      *all_parsed = false;
    else if (l.name == padded)
      found.push_back(l);
  }
  return found;
}

// The printed efficiency agrees with 100 x total / (N x wall) from the
// printed values, within what their rounding to 0.05 allows.
void expect_efficiency_of(const Line& l, const std::string& out) {
  const double q = l.total / (Nproc * l.wall);
  const double slack = q * (0.05 / l.total + 0.05 / l.wall);
  EXPECT_NEAR(l.efficiency, 100.0 * std::min(q, 1.0), 100.0 * slack + 0.1) << out;
}

std::string report(const char* name) {
  testing::internal::CaptureStdout();
  timer(name, 'r');
  return testing::internal::GetCapturedStdout();
}

TEST_F(TimerMpi, EveryProcessHasItsOwnEntry) {
  // Process p busy for 0.15 (p + 1) CPU seconds.
  const char* name = "staircase";
  timer(name, '-');
  const double c0 = cputime();
  busy_cpu(0.15 * (Iproc + 1));
  wait_all_done("staircase");
  const double total = timer(name, '+');
  const double mine = cputime() - c0;
  const double before = cputime();
  const double read = timer(name, 't');
  const double after = cputime();
  const std::string out = report(name);
  remove_flags("staircase");

  if (!master) {
    // Elsewhere the result is this process's own CPU seconds since its start.
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
    EXPECT_EQ(out, "");
    return;
  }
  EXPECT_EQ(read, total);
  bool parsed = false;
  const std::vector<Line> l = parse_all(out, name, &parsed);
  EXPECT_TRUE(parsed) << out;
  ASSERT_EQ(l.size(), 1u) << out;
  ASSERT_EQ(l[0].cpu.size(), static_cast<size_t>(Nproc));
  double sum = 0;
  for (int p = 0; p < Nproc; ++p) {
    EXPECT_GE(l[0].cpu[p], 0.15 * (p + 1) - 0.051) << "process " << p << "\n" << out;
    EXPECT_LE(l[0].cpu[p], 0.15 * (p + 1) + 0.15) << "process " << p << "\n" << out;
    sum += l[0].cpu[p];
  }
  EXPECT_GE(l[0].cpu[0], mine - 0.06);
  // The total is the sum of the entries, each rounded to 0.05.
  EXPECT_NEAR(l[0].total, sum, 0.05 * (Nproc + 1)) << out;
  EXPECT_NEAR(l[0].total, total, 0.051) << out;
  // The slowest process sets the wall time: 0.15 N seconds at least.
  EXPECT_GE(l[0].wall, 0.15 * Nproc - 0.051) << out;
  // 0.15 N (N + 1) / 2 CPU seconds in N x 0.15 N: 100 (N + 1) / (2 N), less
  // when the machine is loaded.
  const double staircase = 100.0 * (Nproc + 1) / (2.0 * Nproc);
  EXPECT_LE(l[0].efficiency, staircase + 5.0) << out;
  expect_efficiency_of(l[0], out);
}

TEST_F(TimerMpi, OneBusyProcessAmongIdleOnes) {
  // Efficiency 100 x CPU / (N x wall): one busy process gives about 100 / N.
  for (int busy : {0, Nproc - 1}) {
    const std::string name = "one busy " + std::to_string(busy);
    const std::string tag = "busy" + std::to_string(busy);
    timer(name.c_str(), '-');
    if (Iproc == busy) busy_cpu(0.6);
    wait_all_done(tag);
    timer(name.c_str(), '+');
    const std::string out = report(name.c_str());
    remove_flags(tag);
    if (!master) continue;
    bool parsed = false;
    const std::vector<Line> l = parse_all(out, name, &parsed);
    EXPECT_TRUE(parsed) << out;
    // No ASSERT here: the next round's collective calls must still be made.
    EXPECT_EQ(l.size(), 1u) << out;
    if (l.size() != 1u || l[0].cpu.size() != static_cast<size_t>(Nproc)) continue;
    double sum = 0;
    for (int p = 0; p < Nproc; ++p) {
      if (p == busy)
        EXPECT_GE(l[0].cpu[p], 0.55) << out;
      else
        EXPECT_LE(l[0].cpu[p], 0.1) << out;
      sum += l[0].cpu[p];
    }
    EXPECT_NEAR(l[0].total, sum, 0.05 * (Nproc + 1)) << out;
    EXPECT_GE(l[0].wall, 0.55) << out;
    // About 100 / N, less when the machine is loaded.
    const double ideal = 100.0 / Nproc;
    EXPECT_LE(l[0].efficiency, ideal + 3.0) << out;
    EXPECT_GE(l[0].efficiency, 0.25 * ideal) << out;
    expect_efficiency_of(l[0], out);
  }
}

TEST_F(TimerMpi, WallAndResetOnEveryProcess) {
  const char* name = "wall and reset";
  timer(name, '-');
  busy_cpu(0.05);
  wait_all_done("wall");
  const double w0 = walltime();
  const double wall = timer(name, 'T');
  const double w1 = walltime();
  timer(name, '+');
  const double reset = timer(name, '0');
  const double after_reset = timer(name, 't');
  const std::string empty = report(name);
  remove_flags("wall");
  if (master) {
    EXPECT_GE(wall, 0.05);
    EXPECT_EQ(reset, 0.0);
    EXPECT_EQ(after_reset, 0.0);
    EXPECT_EQ(empty, "");
  } else {
    // Elsewhere: wall seconds since the start of the run.
    EXPECT_GE(wall, w0);
    EXPECT_LE(wall, w1);
    EXPECT_GT(after_reset, 0.0);
  }
}

TEST_F(TimerMpi, FinalReportOnTheMasterWithoutMessages) {
  const char* name = "final report";
  timer(name, '-');
  busy_cpu(0.1);
  wait_all_done("final");
  timer(name, '+');
  remove_flags("final");
  MessageStats before{};
  MessageStats after{};
  mpi_message(&before, 1, kMsgChar, 0, 'i');
  testing::internal::CaptureStdout();
  timer(nullptr, 'r');
  const std::string out = testing::internal::GetCapturedStdout();
  mpi_message(&after, 1, kMsgChar, 0, 'i');
  EXPECT_EQ(after.sent, before.sent);
  EXPECT_EQ(after.received, before.received);
  if (master) {
    bool parsed = false;
    const std::vector<Line> l = parse_all(out, name, &parsed);
    EXPECT_TRUE(parsed) << out;
    ASSERT_EQ(l.size(), 1u) << out;
    for (int p = 0; p < Nproc; ++p) EXPECT_GE(l[0].cpu[p], 0.05) << out;
  } else {
    EXPECT_EQ(out, "");
  }
}

TEST_F(TimerMpi, EachCallWithANameIsOneSum) {
  MessageStats before{};
  MessageStats after{};
  mpi_message(&before, 1, kMsgChar, 0, 'i');
  timer("counted", 't');
  timer("counted", '-');
  timer("counted", '+');
  mpi_message(&after, 1, kMsgChar, 0, 'i');
  // Every reading is one sum of Nproc doubles onto the master.
  if (master) {
    EXPECT_EQ(after.received - before.received, 3);
    EXPECT_EQ(after.sent, before.sent);
  } else {
    EXPECT_EQ(after.sent - before.sent, 3);
    EXPECT_EQ(after.received, before.received);
  }
}

}  // namespace
}  // namespace qv
