// Named timers: CPU seconds of every process, their sum and wall seconds.
//
// The master keeps the table; every process contributes its CPU time to a
// reading summed onto the master at every call with a name. A row (and the
// reading) holds Nproc per-process CPU seconds, their sum at [Nproc] and
// wall seconds at [Nproc + 1]. While a timer runs its rows hold
// (accumulated - value at start), so adding the present reading gives the
// running total.
#include "runtime/timer.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kTableRows = kMaxTimers + 1;  // rows per kind in the block
constexpr int kCacheSize = 16;
// Block layout, in rows of Nproc + 2 doubles.
constexpr int kResetRows = 0;                     // since the last reset
constexpr int kCreationRows = kTableRows;         // since creation
constexpr int kReadingRow = 2 * kTableRows;       // the present reading
constexpr int kBlockRows = 2 * kTableRows + 1;    // 257

double* block = nullptr;
int width = 0;  // Nproc + 2 at allocation

char names[kMaxTimers][kTimerNameBytes];
int32_t running[kMaxTimers];
int n_timers = 0;
int cache[kCacheSize];  // timer numbers, most recently used first

void allocate() {
  if (block != nullptr) return;
  width = Nproc + 2;
  const size_t bytes = sizeof(double) * static_cast<size_t>(kBlockRows) * static_cast<size_t>(width);
  block = static_cast<double*>(std::malloc(bytes));
  if (block == nullptr) stopf(" timer table: malloc(%zu) failed\n", bytes);
}

double* reset_row(int t) { return block + static_cast<size_t>(kResetRows + t) * width; }
double* creation_row(int t) { return block + static_cast<size_t>(kCreationRows + t) * width; }
double* reading() { return block + static_cast<size_t>(kReadingRow) * width; }

bool cached_name_is(int t, const char* key) {
  return t < n_timers && std::memcmp(names[t], key, kTimerNameBytes) == 0;
}

// Timer number of a name; creates the timer when the name is new.
int look_up(const char* key) {
  for (int k = 0; k < kCacheSize; ++k) {
    const int t = cache[k];
    if (cached_name_is(t, key)) {
      std::memmove(cache + 1, cache, sizeof(int) * static_cast<size_t>(k));
      cache[0] = t;
      return t;
    }
  }
  for (int t = 0; t < n_timers; ++t) {
    if (std::memcmp(names[t], key, kTimerNameBytes) == 0) {
      cache[kCacheSize - 1] = t;
      return t;
    }
  }
  if (n_timers == kMaxTimers) {
    char shown[kTimerNameBytes + 1] = {};
    std::memcpy(shown, key, kTimerNameBytes);
    stopf(" too many timers: '%s'\n", shown);
  }
  const int t = n_timers++;
  std::memcpy(names[t], key, kTimerNameBytes);
  std::memset(reset_row(t), 0, sizeof(double) * width);
  std::memset(creation_row(t), 0, sizeof(double) * width);
  running[t] = 0;
  return t;
}

// CPU seconds of every process onto the master, their sum and the wall time.
// Returns this process's own CPU seconds.
double take_reading() {
  double* r = reading();
  std::memset(r, 0, sizeof(double) * Nproc);
  const double own = cputime();
  r[Iproc] = own;
  mpi_message(r, Nproc, kMsgDouble, 0, '+');
  double sum = 0.0;
  for (int p = 0; p < Nproc; ++p) sum += r[p];
  r[Nproc] = sum;
  r[Nproc + 1] = walltime();
  return own;
}

void add_row(double* to, const double* from, double sign) {
  for (int i = 0; i < width; ++i) to[i] += sign * from[i];
}

// Final report of every timer since creation. No messages: a timer still
// running is closed at the master's present CPU and wall time and the other
// processes' CPU seconds of the latest reading, so that it never shows the
// negative (accumulated - start) values of its row.
void report_all() {
  if (!master || block == nullptr) return;
  std::vector<double> now(reading(), reading() + width);
  now[Iproc] = cputime();
  double sum = 0.0;
  for (int p = 0; p < Nproc; ++p) sum += now[p];
  now[Nproc] = sum;
  now[Nproc + 1] = walltime();
  std::vector<double> row(width);
  for (int t = 0; t < n_timers; ++t) {
    std::memcpy(row.data(), creation_row(t), sizeof(double) * width);
    if (running[t]) add_row(row.data(), now.data(), 1.0);
    char shown[kTimerNameBytes + 1] = {};
    std::memcpy(shown, names[t], kTimerNameBytes);
    timer_r(shown, row.data());
  }
}

}  // namespace

double timer(const char* name, int op) {
  allocate();
  if (name == nullptr) {
    if (op == 'r') report_all();
    return 0.0;
  }
  int t = 0;
  char shown[kTimerNameBytes + 1] = {};
  if (master) {
    std::strncpy(shown, name, kTimerNameBytes);  // zero-padded, cut after 32
    t = look_up(shown);
  }
  if (op == '-') barrier();
  const double own = take_reading();
  if (!master) return op == 'T' ? walltime() : own;

  const double* r = reading();
  double* since_reset = reset_row(t);
  double* since_creation = creation_row(t);
  switch (op) {
    case '-': {
      // A second start would count the interval twice: the first start holds.
      const double total = since_reset[Nproc] + (running[t] ? r[Nproc] : 0.0);
      if (!running[t]) {
        add_row(since_reset, r, -1.0);
        add_row(since_creation, r, -1.0);
        running[t] = 1;
      }
      return total;
    }
    case '+':
      // Stopping a stopped timer would subtract the interval: nothing to do.
      if (running[t]) {
        add_row(since_reset, r, 1.0);
        add_row(since_creation, r, 1.0);
        running[t] = 0;
      }
      return since_reset[Nproc];
    case '0':
      // A running timer is closed in the creation row first, so that the
      // final report still covers the whole run.
      if (running[t]) add_row(since_creation, r, 1.0);
      std::memset(since_reset, 0, sizeof(double) * width);
      running[t] = 0;
      return 0.0;
    default: {
      std::vector<double> value(since_reset, since_reset + width);
      if (running[t]) add_row(value.data(), r, 1.0);
      if (op == 'T') return value[Nproc + 1];
      if (op == 'r' && value[Nproc] != 0.0) timer_r(shown, value.data());
      return value[Nproc];
    }
  }
}

void timer_r(const char* name, const double* row) {
  const double cpu = row[Nproc];
  const double wall = row[Nproc + 1];
  std::printf(" time: %-32s : %7.1lf", name, cpu);
  if (Nproc > 1) {
    std::printf("  [ ");
    for (int p = 0; p < Nproc; ++p) std::printf("%7.1lf ", row[p]);
    std::printf("]");
  }
  // Share of the processes' wall time spent on the CPU; 1e-6 keeps a zero
  // wall time finite.
  const double q = cpu / (Nproc * wall + 1e-6);
  const double efficiency = q < 1.0 ? 100.0 * q : 100.0;
  std::printf(" %5.1lf%% %7.1lf\n", efficiency, wall);
  std::fflush(stdout);
}

}  // namespace qv
