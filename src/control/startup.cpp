// Start-up and shutdown: binding of the deck and the report, heading, host
// list, the "system" group, arena and record store, and the usage report.
#include "control/startup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "control/version.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/input_text.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kHostBytes = 256;
constexpr int kOutputNameBytes = 1032;
constexpr uint64_t kMegabyte = uint64_t{1} << 20;
bool report_bound = false;  // the report is a file named on the command line

// Decimal digits of a non-negative int into buf; returns the length.
int put_int(char* buf, int value) {
  char digits[12];
  int n = 0;
  unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int len = 0;
  if (value < 0) buf[len++] = '-';
  while (n > 0) buf[len++] = digits[--n];
  return len;
}

void write_all(int fd, const char* text, int len) {
  while (len > 0) {
    const ssize_t done = write(fd, text, static_cast<size_t>(len));
    if (done <= 0) return;
    text += done;
    len -= static_cast<int>(done);
  }
}

// A deck is read again from its start by every group reader, so it must be a
// regular file that can be rewound.
bool rewindable(FILE* f) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return std::fseek(f, 0, SEEK_SET) == 0;
}

// Builds the output name of this process from a name holding "####".
bool expand_marker(const char* name, char* out) {
  const char* at = std::strstr(name, "####");
  const size_t head = static_cast<size_t>(at - name);
  const char* tail = at + 4;
  const int n = std::snprintf(out, kOutputNameBytes, "%.*s%04d%s", static_cast<int>(head), name, Iproc, tail);
  return n >= 0 && n < kOutputNameBytes;
}

// The deck's name as given (argument or variable "input"), master.
const char* deck_name = nullptr;

// The signals setsig catches. A fault (SIGILL, SIGABRT, SIGFPE, SIGSEGV) is
// the program's own; the others come from outside: a terminal, a batch
// system's limit, a launcher forwarding them.
constexpr int kCaught[] = {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGPIPE, SIGALRM, SIGTERM};

bool fault(int signal_number) {
  return signal_number == SIGILL || signal_number == SIGABRT || signal_number == SIGFPE || signal_number == SIGSEGV;
}

void put_text(char* line, int& len, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) line[len++] = *c;
}

// The two lines of a run that process proc's signal ended, on standard error
// and the report, in one write each so that the last line of a report the
// processes share says why the run ended.
void signal_lines(int proc, int signal_number) {
  char line[160];
  int len = 0;
  put_text(line, len, "\n  process ");
  len += put_int(line + len, proc);
  put_text(line, len, " got signal ");
  len += put_int(line + len, signal_number);
  put_text(line, len, fault(signal_number) ? "\n the run failed on signal " : "\n the run was interrupted by signal ");
  len += put_int(line + len, signal_number);
  put_text(line, len, ": no result\n");
  write_all(2, line, len);
  write_all(1, line, len);
}

}  // namespace

void sigh(int signal_number) {
  // Only async-signal-safe calls: no stdio, no allocation, no exit handlers.
  if (!first_to_end())
    for (;;) pause();
  signal_lines(Iproc, signal_number);
  disk_remove_files();
  remove_partial_file();
  // The other processes of the host end with this one, each writing the
  // lines (a signal may reach one process alone: a batch system's kill, a
  // fault), and every process's status is 1 before the launcher can kill one.
  if (Nproc > 1) mpi_end_host(signal_number);
  _exit(1);
}

void setsig() {
  // The caught signals are held while the handler runs, so that a second one
  // (a Ctrl-C typed twice, a launcher's SIGTERM after its SIGINT) cannot cut
  // the clean-up short or print a second pair of lines; so is the signal by
  // which another process of the host ends this one.
  sigset_t held;
  sigemptyset(&held);
  for (const int s : kCaught) sigaddset(&held, s);
  sigaddset(&held, SIGUSR2);
  for (const int s : kCaught) {
    struct sigaction action {};
    action.sa_handler = sigh;
    action.sa_mask = held;
    sigaction(s, &action, nullptr);
  }
  set_host_end_hook(signal_lines);
}

void setfio(char** names, int count) {
  if (master) {
    const char* input = count >= 1 ? names[0] : std::getenv("input");
    deck_name = input;
    if (input == nullptr || input[0] == '\0') {
      std::fprintf(stderr, " no input file: name it on the command line or in the variable 'input'\n");
      stop();
    }
    // Only a regular file is opened, and without waiting: a FIFO would hold
    // the open (and the whole group) until some writer came.
    int error = 0;
    const int fd = open_regular(input, &error);
    if (fd >= 0 && fd != STDIN_FILENO && dup2(fd, STDIN_FILENO) < 0) error = errno;
    if (fd >= 0 && fd != STDIN_FILENO) close(fd);
    if (fd < 0 || error != 0 || !rewindable(stdin)) {
      std::fprintf(stderr, " input file '%s'?. %s\n", input, file_reason(input, error != 0 ? error : errno));
      std::fflush(stderr);
      stop();
    }
    clearerr(stdin);
  } else {
    std::fclose(stdin);
  }

  const char* output = nullptr;
  char expanded[kOutputNameBytes];
  if (count == Nproc + 1) {
    output = names[Iproc + 1];
  } else {
    output = count >= 2 ? names[1] : std::getenv("output");
    if (output == nullptr) return;
    if (std::strstr(output, "####") != nullptr) {
      if (!expand_marker(output, expanded)) {
        std::fprintf(stderr, "%d: output file name too long: '%s'\n", Iproc, output);
        stop();
      }
      output = expanded;
    } else if (!master) {
      // Only the master reports; the others write nowhere. Their stdout is
      // sent to the null device rather than closed, so that a stray line of
      // theirs is harmless.
      output = "/dev/null";
    }
  }
  if (output[0] == '\0') return;
  if (std::freopen(output, "w", stdout) == nullptr) {
    std::fprintf(stderr, "%d: output file '%s'? %s\n", Iproc, output, file_reason(output, errno));
    std::fflush(stderr);
    stop();
  }
  set_report_name(output);
  report_bound = true;
}

bool report_in_file() { return report_bound; }

void banner() {
  if (!master) return;
  std::printf("\n %s %s (%s)\n quantum chemistry and molecular modelling\n\n", kProduct, kVersion, kReleaseDate);
  std::printf(" date: %s\n", cdate());
  if (Nproc > 1) {
    if (Mhost < 2)
      std::printf(" parallel on %d processors\n", Nproc);
    else
      std::printf(" parallel on %d (%d*%d) processors\n", Nproc, Mhost, Nproc / Mhost);
  }
  std::fflush(stdout);
}

void hostnam() {
  char name[kHostBytes] = {};
  gethostname(name, kHostBytes);
  name[kHostBytes - 1] = '\0';
  if (master) {
    std::printf(" node %3d: '%s'\n", 0, name);
    std::fflush(stdout);
    for (int p = 1; p < Nproc; ++p) {
      mpi_message(name, kHostBytes, kMsgChar, p, 'r');
      name[kHostBytes - 1] = '\0';
      std::printf(" node %3d: '%s'\n", p, name);
      std::fflush(stdout);
    }
  } else {
    mpi_message(name, kHostBytes, kMsgChar, 0, 's');
  }
}

void defmem(int32_t memory[2], int32_t disk[2], char* path) {
  memory[0] = 256;
  memory[1] = -1;
  disk[0] = -512;
  disk[1] = 0;
  path[0] = '\0';
}

void fix_system_pairs(SystemSettings& s) {
  if (s.memory[1] <= 0) s.memory[1] = s.memory[0];
  const bool other_sign = (s.disk[0] < 0) != (s.disk[1] < 0);
  if (s.disk[1] == 0 || other_sign) s.disk[1] = s.disk[0];
}

void prepare() {
  if (master) check_report();
  // The deck's bytes and group names, in the report (bound by now).
  if (master) check_deck_text(stdin, deck_name != nullptr ? deck_name : "");
  SystemSettings s{};
  if (master) {
    defmem(s.memory, s.disk, s.path);
    const int rc = namelist(stdin, "system",
                            {{"memory", kGroupInt, 2, s.memory, {}, "MB"},
                             {"disk", kGroupInt, 2, s.disk},
                             {"path", kGroupText, kPathBytes, s.path}});
    if (rc != 0) stop();
    fix_system_pairs(s);
    if (s.memory[0] <= 0 || s.memory[1] <= 0)
      stopf("*** error in '$system' : memory must be a positive number of megabytes, not %d\n",
            s.memory[0] <= 0 ? s.memory[0] : s.memory[1]);
  }
  mpi_message(s.memory, 2, kMsgInt32, 0, 'b');
  mpi_message(s.disk, 2, kMsgInt32, 0, 'b');
  mpi_message(s.path, kPathBytes, kMsgChar, 0, 'b');
  s.path[kPathBytes - 1] = '\0';

  // Every process takes its own resources; the group then agrees before the
  // task prints a line, so that no process runs a task that another cannot.
  char tmp_failure[96];
  const char* why = nullptr;
  if (s.path[0] == '\0') {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] == '\0') tmp = "/tmp";
    if (std::strlen(tmp) < kPathBytes) {
      std::strcpy(s.path, tmp);
    } else {
      std::snprintf(tmp_failure, sizeof tmp_failure, "%d: TMPDIR is too long: '%.32s...'\n", Iproc, tmp);
      why = tmp_failure;
    }
  }

  if (master) {
    if (s.disk[0] <= 0)
      std::printf("\n Memory: %dm + %dm (%dm + %dm)\n\n", s.memory[0], -s.disk[0], s.memory[1], -s.disk[1]);
    else
      std::printf("\n Memory: %dm (%dm)\n Disk:   %dg '%s'\n\n", s.memory[0], s.memory[1], s.disk[0], s.path);
    std::fflush(stdout);
  }

  const int k = master ? 0 : 1;
  if (why == nullptr) why = arena_open(static_cast<uint64_t>(s.memory[k]) * kMegabyte);
  if (why == nullptr) why = disk_try_open(s.path, s.disk[k]);
  if (why == nullptr) std::atexit(disk_close);
  startup_agree(why);
}

void startup_agree(const char* failure) {
  // One reduction finds the first process that failed; the master learns
  // that process's reason, prints it and ends the group. The others wait for
  // that end, so that no abort of theirs can cut the reason short.
  int32_t first = failure != nullptr ? Iproc : Nproc;
  mpi_message(&first, 1, kMsgInt32, 0, '<');
  mpi_message(&first, 1, kMsgInt32, 0, 'b');
  if (first >= Nproc) return;
  char reason[kStartupReasonBytes] = {};
  if (Iproc == first) std::snprintf(reason, sizeof reason, "%s", failure);
  if (master) {
    if (first != 0) mpi_message(reason, kStartupReasonBytes, kMsgChar, first, 'r');
    reason[kStartupReasonBytes - 1] = '\0';
    std::printf("%s", reason);
    stop();
  }
  if (Iproc == first) mpi_message(reason, kStartupReasonBytes, kMsgChar, 0, 's');
  for (;;) pause();
}


}  // namespace qv
