// Message passing over MPI.
//
// Long messages go in pieces (131,072 bytes for transfers, 32,768 bytes for
// reductions) so that no temporary of message size is ever taken; the
// reduction buffer is taken once for the run. 64-bit sums are done by
// explicit messages so that they are exact whatever the library supports.
// With one process every operation returns at once.
#include "runtime/message.hpp"

#include <mpi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

int send_piece_bytes = 131072;
int reduce_piece_bytes = 32768;
char* reduce_buffer = nullptr;

int32_t n_sent = 0;
int32_t n_received = 0;
int64_t bytes_sent = 0;
int64_t bytes_received = 0;
double seconds_sent = 0.0;
double seconds_received = 0.0;

// Type 0 is "char"; MPI admits only the signed and unsigned integer kinds of
// char in reductions, so signed char serves for every operation.
MPI_Datatype mpi_dtyp(int type) {
  switch (type) {
    case kMsgChar: return MPI_SIGNED_CHAR;
    case kMsgInt32: return MPI_INT32_T;
    case kMsgDouble: return MPI_DOUBLE;
    case kMsgInt64: return MPI_INT64_T;
    default: return MPI_DATATYPE_NULL;
  }
}

void count_sent(int64_t bytes, double t0) {
  n_sent += 1;
  bytes_sent += bytes;
  seconds_sent += cputime() - t0;
}

void count_received(int64_t bytes, double t0) {
  n_received += 1;
  bytes_received += bytes;
  seconds_received += cputime() - t0;
}

template <class T>
void add_into(void* dst, const void* src, int64_t n) {
  T* d = static_cast<T*>(dst);
  const T* s = static_cast<const T*>(src);
  for (int64_t k = 0; k < n; ++k) d[k] += s[k];
}

void reduce_int64_sum(char* buffer, int64_t count, int root) {
  const int64_t piece = std::max<int64_t>(1, reduce_piece_bytes / 8);
  for (int64_t done = 0; done < count; done += piece) {
    const int m = static_cast<int>(std::min(piece, count - done));
    char* at = buffer + done * 8;
    if (Iproc == root) {
      for (int p = 0; p < Nproc; ++p) {
        if (p == root) continue;
        mpi_recv(reduce_buffer, m, kMsgInt64, p);
        add_into<int64_t>(at, reduce_buffer, m);
      }
    } else {
      mpi_send(at, m, kMsgInt64, root);
    }
  }
}

void reduce_pieces(char* buffer, int64_t count, int type, int root, int op) {
  const int size = mpi_type_size(type);
  const int64_t piece = std::max<int64_t>(1, reduce_piece_bytes / size);
  for (int64_t done = 0; done < count; done += piece) {
    const int m = static_cast<int>(std::min(piece, count - done));
    char* at = buffer + done * size;
    mpi_reduce(at, reduce_buffer, m, type, op, root);
    if (Iproc == root) std::memcpy(at, reduce_buffer, static_cast<size_t>(m) * size);
  }
}

}  // namespace

int mpi_type_size(int type) {
  switch (type) {
    case kMsgChar: return 1;
    case kMsgInt32: return 4;
    case kMsgDouble: return 8;
    case kMsgInt64: return 8;
    default: return 0;
  }
}

void mpi_message(void* buffer, int64_t count, int type, int proc, int op) {
  if (Nproc <= 1) return;
  if (op == 0) {
    const int* sizes = static_cast<const int*>(buffer);
    send_piece_bytes = sizes[0];
    reduce_piece_bytes = sizes[1];
    std::free(reduce_buffer);
    // A piece holds at least one element, so the buffer holds at least the
    // largest element (8 bytes) whatever size was asked for.
    const int reduce_bytes = std::max(reduce_piece_bytes, 8);
    reduce_buffer = static_cast<char*>(std::malloc(static_cast<size_t>(reduce_bytes)));
    if (reduce_buffer == nullptr) stopf("\n malloc(%d) failed.\n", reduce_bytes);
    n_sent = n_received = 0;
    bytes_sent = bytes_received = 0;
    seconds_sent = seconds_received = 0.0;
    return;
  }
  if (op == -1) {
    std::free(reduce_buffer);
    reduce_buffer = nullptr;
    return;
  }
  if (op == 'i') {
    MessageStats s{n_sent, n_received, static_cast<int32_t>(bytes_sent / 1024),
                   static_cast<int32_t>(bytes_received / 1024), seconds_sent, seconds_received};
    std::memcpy(buffer, &s, sizeof s);
    return;
  }
  const int size = mpi_type_size(type);
  if (size == 0) return;
  const int64_t bytes = count > 0 ? count * size : 0;
  char* data = static_cast<char*>(buffer);
  const int64_t piece = std::max<int64_t>(1, send_piece_bytes / size);
  const double t0 = cputime();
  switch (op) {
    case 's':
      for (int64_t done = 0; done < count; done += piece)
        mpi_send(data + done * size, static_cast<int>(std::min(piece, count - done)), type, proc);
      count_sent(bytes, t0);
      break;
    case 'r':
      for (int64_t done = 0; done < count; done += piece)
        mpi_recv(data + done * size, static_cast<int>(std::min(piece, count - done)), type, proc);
      count_received(bytes, t0);
      break;
    case 'b':
      for (int64_t done = 0; done < count; done += piece)
        mpi_bcast(data + done * size, static_cast<int>(std::min(piece, count - done)), type, proc);
      if (Iproc == proc)
        count_sent(bytes, t0);
      else
        count_received(bytes, t0);
      break;
    case '+':
    case '<':
    case '>':
      if (type == kMsgInt64 && op == '+')
        reduce_int64_sum(data, count, proc);
      else
        reduce_pieces(data, count, type, proc, op);
      if (Iproc == proc)
        count_received(bytes, t0);
      else
        count_sent(bytes, t0);
      break;
    default:
      break;
  }
}

void mpi_message_print(void* buffer, int64_t count, int type, int proc, int op, const char* source,
                       int line) {
  std::printf("%04d: %s:%d message(%p,%d,%d,%d,%c)\n", Iproc, source, line, buffer,
              static_cast<int>(count), type, proc, op);
  std::fflush(stdout);
  mpi_message(buffer, count, type, proc, op);
}

void parstat() {
  if (Nproc <= 1) return;
  MessageStats own{};
  mpi_message(&own, 1, kMsgChar, 0, 'i');
  auto line = [](int p, const MessageStats& s) {
    std::printf(" %4d  %10d %7d %7.1lf  %10d %7d %7.1lf\n", p, s.kb_sent, s.sent, s.send_seconds,
                s.kb_received, s.received, s.receive_seconds);
  };
  if (master) {
    std::printf(" Message passing statistics:\n node     sent KB   # msg    time          received      time\n");
    line(0, own);
    for (int p = 1; p < Nproc; ++p) {
      MessageStats other{};
      mpi_message(&other, sizeof other, kMsgChar, p, 'r');
      line(p, other);
    }
    std::fflush(stdout);
  } else {
    mpi_message(&own, sizeof own, kMsgChar, 0, 's');
  }
}

namespace {

// A process started without a launcher is a group of one and needs nothing
// of MPI, whose start (its network layers probe every interface) is most of
// a small run's time. Any process manager's variables mean a launcher: the
// group then starts over MPI, of one process or many.
bool started_by_launcher() {
  constexpr const char* kNames[] = {"PMI_RANK", "PMI_SIZE", "PMI_FD", "PMI_PORT", "PMIX_RANK", "PMIX_NAMESPACE"};
  for (const char* name : kNames)
    if (std::getenv(name) != nullptr) return true;
  return false;
}

}  // namespace

namespace {

// The other processes of this host, for an end of the group that the
// launcher would otherwise report with the status of a process it killed.
constexpr int kMaxPeers = 1024;
pid_t peers[kMaxPeers];
int n_peers = 0;
pid_t own_pid = 0;  // 0 until the group has started over MPI
int launcher_fd = -1;  // the socket to the launcher, when it names it
void (*host_end_hook)(int, int) = nullptr;

double seconds_now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// /proc/PID/LEAF into text (ended by a zero); false when the process is gone.
// Safe in a signal handler.
bool read_proc(pid_t pid, const char* leaf, char* text, int size) {
  char path[40] = "/proc/";
  char digits[12];
  int nd = 0;
  for (unsigned v = static_cast<unsigned>(pid); v > 0; v /= 10) digits[nd++] = static_cast<char>('0' + v % 10);
  int len = 6;
  while (nd > 0) path[len++] = digits[--nd];
  path[len++] = '/';
  for (; *leaf != '\0' && len < 39; ++leaf) path[len++] = *leaf;
  path[len] = '\0';
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, text, static_cast<size_t>(size - 1));
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  return true;
}

// True once the process has begun its exit (its status is then fixed, and a
// later kill cannot change it) or is gone.
bool exiting(pid_t pid) {
  char text[512];
  if (!read_proc(pid, "stat", text, sizeof text)) return true;
  // After the name's closing parenthesis: the state, six numbers, the flags.
  const char* at = std::strrchr(text, ')');
  if (at == nullptr || at[1] == '\0') return true;
  const char state = at[2];
  if (state == 'Z' || state == 'X' || state == 'x') return true;
  at += 2;
  for (int field = 0; field < 6 && at != nullptr; ++field) at = std::strchr(at + 1, ' ');
  if (at == nullptr) return false;
  unsigned long flags = 0;
  for (++at; *at >= '0' && *at <= '9'; ++at) flags = 10 * flags + static_cast<unsigned long>(*at - '0');
  constexpr unsigned long kExiting = 0x4;  // the kernel's PF_EXITING
  return (flags & kExiting) != 0;
}

// True once the stop's signal has reached some thread of the process (its
// handler is then running) or the process is gone.
bool taken(pid_t pid) {
  char text[4096];
  if (!read_proc(pid, "status", text, sizeof text)) return true;
  const char* at = std::strstr(text, "ShdPnd:");
  if (at == nullptr) return true;
  for (at += 7; *at == ' ' || *at == '\t'; ++at) {
  }
  unsigned long long pending = 0;
  for (;; ++at) {
    const char c = *at;
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    pending = 16 * pending + static_cast<unsigned long long>(digit);
  }
  return (pending & (1ULL << (SIGUSR2 - 1))) == 0;
}

// A short sleep between looks at another process: a waiter that sleeps is
// run at once when it wakes, where one that spins may wait out a whole time
// slice behind the busy processes of a crowded core.
void nap() {
  timespec t{};
  t.tv_nsec = 20000;
  nanosleep(&t, nullptr);
}

// True once the process is gone: its parent (the launcher) has taken its
// status.
bool gone(pid_t pid) {
  char text[8];
  return !read_proc(pid, "stat", text, sizeof text);
}

// The launcher ends every process still running once one has closed its
// socket to the launcher, and the status it reports is that of the processes
// it has taken back by the time their output pipes close: a process it
// killed gives 9, one it had not yet taken counts as 0. A copy of this
// process holds its descriptors while every process of the host begins to
// exit (at most 2 s; the launcher's kill then changes no status), closes the
// socket, waits until the launcher has taken this process back (at most
// 0.5 s) and ends, closing the pipes. False when no copy could be made.
// Safe in a signal handler.
bool hold_descriptors() {
  sigset_t all;
  sigset_t was;
  sigfillset(&all);
  // The copy starts with every signal held: it never runs this process's
  // handlers (which print and remove files).
  sigprocmask(SIG_BLOCK, &all, &was);
  const pid_t copy = _Fork();
  if (copy != 0) {
    sigprocmask(SIG_SETMASK, &was, nullptr);
    return copy > 0;
  }
  const double until = seconds_now() + 2.0;
  while (!exiting(own_pid) && seconds_now() < until) nap();
  for (int i = 0; i < n_peers; ++i)
    while (!exiting(peers[i]) && seconds_now() < until) nap();
  if (launcher_fd >= 0) {
    close(launcher_fd);
    const double taken_by = seconds_now() + 0.5;
    while (!gone(own_pid) && seconds_now() < taken_by) nap();
  }
  _exit(0);
}

// Another process of the host has told this one to end (the value it sent
// is its number and its signal, or 0 for a stop).
void exit_on_stop(int, siginfo_t* info, void*) {
  if (!first_to_end())
    for (;;) pause();
  const int value = info != nullptr && info->si_code == SI_QUEUE ? info->si_value.sival_int : 0;
  if (value != 0 && host_end_hook != nullptr) host_end_hook(value / 256, value % 256);
  disk_remove_files();
  remove_partial_file();
  if (!hold_descriptors()) {
    // Without a copy, it ends the moment that process has begun to exit,
    // so that both are past the launcher's kill.
    const pid_t from = info != nullptr ? info->si_pid : 0;
    const double until = seconds_now() + 2.0;
    while (from > 0 && !exiting(from) && seconds_now() < until) nap();
  }
  _exit(1);
}

// Ends this process with status 1 and tells the others of the host to end
// with it, each with status 1; value goes to their handlers.
[[noreturn]] void end_with_host(int value) {
  const bool held = hold_descriptors();
  sigval v{};
  v.sival_int = value;
  for (int i = 0; i < n_peers; ++i) sigqueue(peers[i], SIGUSR2, v);
  // Without a copy the others end once this one begins to exit: each must
  // have taken the signal first.
  const double until = seconds_now() + 1.0;
  for (int i = 0; i < n_peers && !held; ++i)
    while (!taken(peers[i]) && seconds_now() < until) nap();
  _exit(1);
}

void note_peers() {
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  if (size < 2) return;
  // Every signal is held while the handler runs: an interrupt that came
  // then would print a second pair of lines.
  struct sigaction action {};
  action.sa_sigaction = exit_on_stop;
  action.sa_flags = SA_SIGINFO;
  sigfillset(&action.sa_mask);
  sigaction(SIGUSR2, &action, nullptr);
  // Hydra's process manager names its socket; another launcher's is left
  // open to the end.
  if (const char* fd = std::getenv("PMI_FD")) {
    char* end = nullptr;
    const long v = std::strtol(fd, &end, 10);
    if (end != fd && *end == '\0' && v > 2 && v < 65536) launcher_fd = static_cast<int>(v);
  }
  MPI_Comm host;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &host);
  int n = 1;
  int me = 0;
  MPI_Comm_size(host, &n);
  MPI_Comm_rank(host, &me);
  own_pid = getpid();
  const int own = static_cast<int>(own_pid);
  int* all = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(n)));
  MPI_Allgather(&own, 1, MPI_INT, all, 1, MPI_INT, host);
  for (int i = 0; i < n && n_peers < kMaxPeers; ++i)
    if (i != me) peers[n_peers++] = static_cast<pid_t>(all[i]);
  std::free(all);
  MPI_Comm_free(&host);
}

}  // namespace

void mpi_init(int* argc, char*** argv) {
  if (!started_by_launcher()) return;
  MPI_Init(argc, argv);
  note_peers();
}

void mpi_init_thread(int* argc, char*** argv, int* level) {
  if (!started_by_launcher()) {
    *level = 1;  // as asked: no MPI call is ever made
    return;
  }
  int provided = 0;
  MPI_Init_thread(argc, argv, MPI_THREAD_FUNNELED, &provided);
  note_peers();
  if (provided == MPI_THREAD_SINGLE || provided <= 0)
    *level = 0;
  else if (provided == MPI_THREAD_FUNNELED)
    *level = 1;
  else if (provided == MPI_THREAD_SERIALIZED)
    *level = 2;
  else if (provided == MPI_THREAD_MULTIPLE)
    *level = 3;
  else
    *level = -1;
}

void mpi_comm_size(int* size) {
  *size = 1;
  if (mpi_active()) MPI_Comm_size(MPI_COMM_WORLD, size);
}

void mpi_comm_rank(int* rank) {
  *rank = 0;
  if (mpi_active()) MPI_Comm_rank(MPI_COMM_WORLD, rank);
}

namespace {

// The library's own blocking calls spin on the processor while they wait; with
// more processes than processors a waiting process then holds the processor
// its partner needs for a whole time slice. After a short spin the wait gives
// the processor up between polls, which costs nothing when it has one to itself.
void wait_for(MPI_Request* request) {
  int done = 0;
  for (int polls = 0;; ++polls) {
    MPI_Test(request, &done, MPI_STATUS_IGNORE);
    if (done) return;
    if (polls >= 64) sched_yield();
  }
}

}  // namespace

void mpi_send(const void* buffer, int count, int type, int destination) {
  MPI_Request request;
  MPI_Isend(buffer, count, mpi_dtyp(type), destination, 0, MPI_COMM_WORLD, &request);
  wait_for(&request);
}

void mpi_recv(void* buffer, int count, int type, int source) {
  MPI_Request request;
  MPI_Irecv(buffer, count, mpi_dtyp(type), source, 0, MPI_COMM_WORLD, &request);
  wait_for(&request);
}

void mpi_bcast(void* buffer, int count, int type, int root) {
  MPI_Request request;
  MPI_Ibcast(buffer, count, mpi_dtyp(type), root, MPI_COMM_WORLD, &request);
  wait_for(&request);
}

void mpi_reduce(const void* send, void* receive, int count, int type, int op, int root) {
  const MPI_Op mop = op == '>' ? MPI_MAX : op == '<' ? MPI_MIN : MPI_SUM;
  MPI_Request request;
  MPI_Ireduce(send, receive, count, mpi_dtyp(type), mop, root, MPI_COMM_WORLD, &request);
  wait_for(&request);
}

void mpi_barrier() {
  MPI_Request request;
  MPI_Ibarrier(MPI_COMM_WORLD, &request);
  wait_for(&request);
}
void mpi_finalize() {
  if (mpi_active()) MPI_Finalize();
}

namespace {

void abort_overdue(int) {
  if (!first_to_end())
    for (;;) pause();
  constexpr char kLine[] = " MPI_Abort did not end the group: the process exits\n";
  [[maybe_unused]] const ssize_t n = write(2, kLine, sizeof kLine - 1);
  // Waiting for the others to take the signal before exiting still gave 9
  // in 34 of 150 such stops of four processes on one busy core. Processes on
  // other hosts are left to the launcher.
  end_with_host(0);
}

}  // namespace

void mpi_abort() {
  if (mpi_active()) {
    // The launcher also ends the group when a process exits with a failure,
    // so an abort that never returns (once in thousands of stops on two
    // processes, which then hung until killed) ends in an exit instead.
    struct sigaction action {};
    action.sa_handler = abort_overdue;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(2);
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  _Exit(1);
}

void mpi_end_host(int signal_number) {
  if (own_pid == 0) _exit(1);
  end_with_host(256 * Iproc + (signal_number & 255));
}

void set_host_end_hook(void (*hook)(int proc, int signal_number)) { host_end_hook = hook; }

double mpi_wtime() {
  if (mpi_active()) return MPI_Wtime();
  return seconds_now();
}

namespace {

// The shared blocks handed out and not yet given back.
struct SharedBlock {
  void* base;
  MPI_Win window;  // MPI_WIN_NULL: ordinary memory or a mapping of its own
  MPI_Comm host;
  int64_t mapped;  // bytes of a mapping of its own, else 0
};
constexpr int kSharedBlocks = 8;
SharedBlock shared_blocks[kSharedBlocks];
int n_shared = 0;
int n_named = 0;

// True (on every process) when all processes run on one host; then host is
// their communicator, else it is freed.
bool one_host(MPI_Comm* host) {
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, host);
  int n = 0;
  MPI_Comm_size(*host, &n);
  if (n == Nproc) return true;
  MPI_Comm_free(host);
  *host = MPI_COMM_NULL;
  return false;
}

// A named shared-memory object that the master creates and maps where the
// system likes, and every other process maps at the same address; the name
// is removed as soon as all have it open. Null on every process when any
// step fails anywhere.
void* map_same_address(int64_t size, int64_t* mapped) {
  struct {
    int64_t address;
    int32_t ok;
    char name[36];
  } m{};
  void* base = MAP_FAILED;
  bool created = false;
  if (master) {
    std::snprintf(m.name, sizeof m.name, "/quorvel-%ld-%d", static_cast<long>(getpid()), n_named++);
    const int fd = shm_open(m.name, O_CREAT | O_EXCL | O_RDWR, 0600);
    created = fd >= 0;
    if (fd >= 0) {
      // Reserved now, so that a full shared-memory file system refuses the
      // block here instead of faulting at a later first touch.
      if (posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0)
        base = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
      close(fd);
    }
    m.ok = base != MAP_FAILED ? 1 : 0;
    m.address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(base));
  }
  mpi_message(&m, sizeof m, kMsgChar, 0, 'b');
  int32_t ok = m.ok;
  if (!master && ok != 0) {
    ok = 0;
    const int fd = shm_open(m.name, O_RDWR, 0);
    if (fd >= 0) {
      void* want = reinterpret_cast<void*>(static_cast<uintptr_t>(m.address));
      base = mmap(want, static_cast<size_t>(size), PROT_READ | PROT_WRITE,
                  MAP_SHARED | MAP_POPULATE | MAP_FIXED_NOREPLACE, fd, 0);
      close(fd);
      if (base != MAP_FAILED && base != want) {
        munmap(base, static_cast<size_t>(size));
        base = MAP_FAILED;
      }
      ok = base != MAP_FAILED ? 1 : 0;
    }
  }
  mpi_message(&ok, 1, kMsgInt32, 0, '<');
  mpi_message(&ok, 1, kMsgInt32, 0, 'b');
  if (created) shm_unlink(m.name);
  if (ok == 0) {
    if (base != MAP_FAILED) munmap(base, static_cast<size_t>(size));
    return nullptr;
  }
  *mapped = size;
  return base;
}

}  // namespace

void* mpi_shared_alloc(int64_t bytes, bool same_address) {
  if (n_shared == kSharedBlocks) {
    std::printf("\n more than %d shared memory blocks at once\n", kSharedBlocks);
    stop();
  }
  const int64_t size = bytes > 0 ? bytes : 1;
  SharedBlock b{nullptr, MPI_WIN_NULL, MPI_COMM_NULL, 0};
  if (Nproc == 1 || !mpi_active()) {
    b.base = std::malloc(static_cast<size_t>(size));
  } else if (!one_host(&b.host)) {
    return nullptr;
  } else if (same_address) {
    MPI_Comm_free(&b.host);
    b.base = map_same_address(size, &b.mapped);
    if (b.base == nullptr) return nullptr;
  } else {
    int rank = 0;
    MPI_Comm_rank(b.host, &rank);
    void* mine = nullptr;
    MPI_Win_allocate_shared(rank == 0 ? static_cast<MPI_Aint>(size) : 0, 1, MPI_INFO_NULL, b.host, &mine,
                            &b.window);
    MPI_Aint got = 0;
    int unit = 0;
    MPI_Win_shared_query(b.window, 0, &got, &unit, &b.base);
  }
  if (b.base == nullptr) {
    std::printf("\n no shared memory block of %lld bytes\n", static_cast<long long>(size));
    stop();
  }
  shared_blocks[n_shared++] = b;
  return b.base;
}

void mpi_shared_free(void* block) {
  for (int k = n_shared - 1; k >= 0; --k) {
    if (shared_blocks[k].base != block) continue;
    SharedBlock b = shared_blocks[k];
    for (int m = k; m + 1 < n_shared; ++m) shared_blocks[m] = shared_blocks[m + 1];
    --n_shared;
    if (b.window != MPI_WIN_NULL) {
      MPI_Win_free(&b.window);
      MPI_Comm_free(&b.host);
    } else if (b.mapped > 0) {
      munmap(b.base, static_cast<size_t>(b.mapped));
    } else {
      std::free(b.base);
    }
    return;
  }
}

void mpi_bsiz(int sizes[2]) {
  sizes[0] = 131072;
  sizes[1] = 32768;
}

bool mpi_active() {
  int initialized = 0;
  int finalized = 0;
  MPI_Initialized(&initialized);
  MPI_Finalized(&finalized);
  return initialized != 0 && finalized == 0;
}

}  // namespace qv
