// Test tasks: the message-passing benchmark (task MPITEST) and the
// dispatcher of the task words beginning with TEST.
//
// Group "mpitest": n (default 1) megawords of doubles per message,
// m (default 128) messages per phase.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/arena.hpp"
#include "control/drivers.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "integrals/two_electron/four_component_checks.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr int64_t kMegaword = int64_t{1} << 20;

// One timed phase of m collective operations on the block; prints its rate.
void phase(const char* name, const char* label, double* block, int64_t length, int m, int op, int64_t volume) {
  timer(name, '0');
  timer(name, '-');
  for (int i = 0; i < m; ++i) mpi_message(block, length, kMsgDouble, 0, op);
  timer(name, '+');
  const double t = timer(name, 'T');
  timer(name, 'r');
  if (master) {
    std::printf(" %s: %8.1lf MB/s\n", label, std::floor(static_cast<double>(volume) / kMegaword) / t);
    std::fflush(stdout);
  }
}

}  // namespace

void mpitest() {
  int32_t n = 1;
  int32_t m = 128;
  int64_t sizes[2] = {0, 0};
  if (master) {
    if (namelist(stdin, "mpitest", {{"n", kGroupInt, 1, &n}, {"m", kGroupInt, 1, &m}}) != 0) stop();
    // A message is at most 2^31 - 1 doubles long, the count printed as an int.
    if (n < 1 || n > 2047) stopf("*** error in '$mpitest' : n=%d? (megawords per message, 1 to 2047)\n", n);
    if (m < 0) stopf("*** error in '$mpitest' : m=%d? (number of messages, 0 or more)\n", m);
    sizes[0] = n * kMegaword;
    sizes[1] = m;
    std::printf("\n MPI performance test: N=%d M=%d, %lld bytes\n", static_cast<int>(sizes[0]), m,
                static_cast<long long>(8 * sizes[0] * m));
    std::fflush(stdout);
  }
  mpi_message(sizes, 2, kMsgInt64, 0, 'b');
  const int64_t length = sizes[0];
  m = static_cast<int32_t>(sizes[1]);
  const int64_t volume = 8 * length * m;

  double* block = arena_alloc<double>(length);
  clear(block, length, master ? 1.0 : 0.0);
  phase("distribute", "distribute", block, length, m, 'b', volume);
  phase("reduce", "reduce    ", block, length, m, '+', volume);
  arena_free(block);
}

void Test(const char* task) {
  // Task refuses every other word before the input is read.
  if (std::strcmp(task, "TEST_V44BBA") != 0) stop_together(" $control task=%s names no task\n", task);
  test_V44bba();
  // A test task ends the run here, without the usage report; the exit
  // handlers remove the store files.
  endp();
  std::exit(0);
}

}  // namespace qv
