// Process group, fatal stop and clocks.
//
// The globals describe one process until beginp runs, so that unit tests and
// tools can use every service without an MPI launcher.
#include "runtime/process.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

int Iproc = 0;
int Nproc = 1;
int master = 1;
int Mhost = 1;

namespace {

bool have_origin = false;
std::chrono::steady_clock::time_point origin;

constexpr int kHostBytes = 256;

}  // namespace

double walltime() {
  const auto now = std::chrono::steady_clock::now();
  if (!have_origin) {
    origin = now;
    have_origin = true;
    return 0.0;
  }
  return std::chrono::duration<double>(now - origin).count();
}

namespace {

// The variables each launcher gives the processes it starts: MPICH's
// (Hydra's PMI) and another MPI's (Open MPI, PMIx).
constexpr const char* kOwnLauncher[] = {"PMI_RANK", "PMI_SIZE", "PMI_FD", "PMI_PORT", "PMI_ID"};
constexpr const char* kForeignLauncher[] = {"OMPI_COMM_WORLD_SIZE", "OMPI_COMM_WORLD_RANK", "OMPI_UNIVERSE_SIZE",
                                            "PMIX_RANK", "PMIX_NAMESPACE"};

// Another MPI's launcher starts N single processes of this MPICH program,
// each doing the whole run and ending with status 0: refused before
// anything, the line printed by its first process only.
void refuse_foreign_launcher() {
  for (const char* v : kOwnLauncher)
    if (std::getenv(v) != nullptr) return;
  for (const char* v : kForeignLauncher) {
    const char* value = std::getenv(v);
    if (value == nullptr) continue;
    const char* rank = std::getenv("OMPI_COMM_WORLD_RANK");
    if (rank == nullptr) rank = std::getenv("PMIX_RANK");
    if (rank == nullptr || std::strcmp(rank, "0") == 0)
      stopf(" started by another MPI's launcher (%s=%s): this program is built with MPICH; start it with"
            " mpiexec.mpich -n N\n",
            v, value);
    stop();
  }
}

}  // namespace

void beginp(int* argc, char*** argv) {
  walltime();  // fixes the origin unless an earlier call did, so start-up counts
  refuse_foreign_launcher();
  mpi_init(argc, argv);
  mpi_comm_size(&Nproc);
  mpi_comm_rank(&Iproc);
  master = Iproc == 0 ? 1 : 0;
  if (Nproc > 1) {
    int sizes[2];
    mpi_bsiz(sizes);
    mpi_message(sizes, 2, kMsgInt32, 0, 0);
  }
  Mhost = mhost();
}

void endp() {
  if (Nproc > 1) mpi_message(nullptr, 0, kMsgInt32, 0, -1);
  mpi_finalize();
}

int mhost() {
  if (Nproc < 2) return 1;
  char name[kHostBytes] = {};
  gethostname(name, kHostBytes);
  name[kHostBytes - 1] = '\0';
  int period = 0;
  if (master) {
    char prev[kHostBytes];
    std::memcpy(prev, name, kHostBytes);
    int start = 0;  // where the present run of equal names began
    for (int i = 1; i < Nproc; ++i) {
      char other[kHostBytes];
      mpi_message(other, kHostBytes, kMsgChar, i, 'r');
      other[kHostBytes - 1] = '\0';
      if (std::strcmp(other, prev) != 0) {
        if (period == 0)
          period = i - start;
        else if (period != i - start)
          period = -1;
        start = i;
        std::memcpy(prev, other, kHostBytes);
      }
    }
    if (period <= 0 || period != Nproc - start) period = 1;
  } else {
    mpi_message(name, kHostBytes, kMsgChar, 0, 's');
  }
  mpi_message(&period, 1, kMsgInt32, 0, 'b');
  return period;
}

namespace {

void (*stop_hook)() = nullptr;

// Bytes of our output the launcher has not yet read from its pipes (a file or
// a terminal holds none; a failed query counts as none).
int unread_output() {
  int total = 0;
  for (int fd = 1; fd <= 2; ++fd) {
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) == 0 && n > 0) total += n;
  }
  return total;
}

constexpr int kEchoPathBytes = 4096;
constexpr int kEchoTailBytes = 4096;  // the reason is the last line of the report
char echo_path[kEchoPathBytes] = "";

// Master: the last non-blank line of the report file on standard error,
// unless standard error is that file already (it would then stand twice) or
// the report could not be written (its last line is then no reason, and
// the failed write has said so on standard error itself). The report is a
// file when named on the command line or when the shell sends standard
// output to one ("quorvel deck.in > out.txt"), which is read back through
// its descriptor; a pipe or a terminal shows the line already.
void echo_reason() {
  if (!master || std::ferror(stdout) != 0) return;
  struct stat out {};
  struct stat err {};
  const bool have_out = fstat(1, &out) == 0;
  if (fstat(2, &err) == 0 && have_out && out.st_dev == err.st_dev && out.st_ino == err.st_ino) return;
  const char* path = echo_path;
  if (path[0] == '\0') {
    if (!have_out || !S_ISREG(out.st_mode)) return;
    path = "/proc/self/fd/1";
  }
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  char tail[kEchoTailBytes + 1];
  struct stat st {};
  ssize_t n = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t from = st.st_size > kEchoTailBytes ? st.st_size - kEchoTailBytes : 0;
    n = pread(fd, tail, kEchoTailBytes, from);
  }
  close(fd);
  if (n <= 0) return;
  ssize_t end = n;
  while (end > 0 && (tail[end - 1] == '\n' || tail[end - 1] == ' ' || tail[end - 1] == '\r')) --end;
  ssize_t begin = end;
  while (begin > 0 && tail[begin - 1] != '\n') --begin;
  if (begin == end) return;
  tail[end] = '\n';
  ssize_t at = begin;
  while (at <= end) {
    const ssize_t w = write(2, tail + at, static_cast<size_t>(end + 1 - at));
    if (w <= 0) break;
    at += w;
  }
}

}  // namespace

void set_stop_hook(void (*hook)()) { stop_hook = hook; }

void set_stop_echo(const char* report_path) {
  echo_path[0] = '\0';
  if (report_path != nullptr && std::strlen(report_path) < sizeof echo_path) std::strcpy(echo_path, report_path);
}

void stop() {
  if (stop_hook != nullptr) {
    void (*hook)() = stop_hook;
    stop_hook = nullptr;
    hook();
  }
  std::fflush(stdout);
  echo_reason();
  std::fflush(stderr);
  disk_remove_files();
  if (Nproc > 1 && mpi_active()) {
    // The launcher forwards our output through a pipe and drops what it has
    // not yet passed on when the group is aborted: wait until it has read the
    // pipe (at most 0.3 s) and a moment more for it to pass that on, so the
    // reason for the stop is never lost. (Aborting at once lost the last line
    // in 3 of 200 stops on two processes; a fixed 0.3 s cost every stop that.)
    for (int ms = 0; ms < 300 && unread_output() > 0; ++ms) usleep(1000);
    usleep(10000);
    mpi_abort();
  }
  _exit(1);
}

namespace {

char partial_name[4096];
volatile std::sig_atomic_t partial_held = 0;

}  // namespace

void hold_partial_file(const char* name) {
  partial_held = 0;
  if (std::strlen(name) >= sizeof partial_name) return;
  std::strcpy(partial_name, name);
  // The name is whole before a handler can see it held.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  partial_held = 1;
}

void drop_partial_file() { partial_held = 0; }

void remove_partial_file() {
  if (partial_held == 0) return;
  partial_held = 0;
  unlink(partial_name);
}

bool first_to_end() {
  static std::atomic<bool> ending{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
  return !ending.exchange(true);
}

void stopf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vprintf(fmt, args);
  va_end(args);
  stop();
}

namespace {

// Every process but the master waits here for the end of the group.
void leave_to_master() {
  if (!master && Nproc > 1 && mpi_active())
    for (;;) pause();
}

}  // namespace

void stop_together(const char* fmt, ...) {
  leave_to_master();
  va_list args;
  va_start(args, fmt);
  std::vprintf(fmt, args);
  va_end(args);
  stop();
}

void not_available(const char* fmt, ...) {
  // Every process reaches a missing driver together.
  leave_to_master();
  std::printf("\n ");
  va_list args;
  va_start(args, fmt);
  std::vprintf(fmt, args);
  va_end(args);
  std::printf(" is not available yet\n");
  stop();
}

double cputime() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec) +
         static_cast<double>(usage.ru_stime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_stime.tv_usec);
}

const char* cdate() {
  static char text[32];
  const std::time_t now = std::time(nullptr);
  char buf[32];
  std::snprintf(text, sizeof text, "%s", ctime_r(&now, buf));
  return text;
}

void barrier() {
  if (Nproc > 1) mpi_barrier();
}

}  // namespace qv
