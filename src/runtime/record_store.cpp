// Record store: named, contiguous byte ranges of one process in one linear
// space, held in one memory block or in temporary files of 1 GiB each.
//
// Record i occupies store bytes start[i] .. start[i + 1] - 1, so start[N] is
// the end of the used space; records lie in creation order and change size
// only while last. Store byte x lies in file x / 2^30 at position x mod 2^30.
// Names are 16 zero-padded bytes; a 16-entry most-recently-used cache of
// record numbers sits in front of the linear search.
//
// Store files: the names "<dir>/tmp<pid>.<i>" are predictable in a shared
// directory, so they are created exclusively (an existing file or a planted
// link is refused, never followed or truncated), mode 0600, close-on-exec, and
// made 1 GiB long but sparse, so that allocated and unwritten bytes read as
// zeros, as in the memory store. Each file is unlinked as soon as it is made:
// the store works through its descriptors, and a process killed outright (the
// peers of a process group that is aborted get no chance to clean up) leaves
// nothing behind. Only in the moment between creating and unlinking does a
// file have a name to remove; the fatal stop and the signal handler unlink
// exactly that one, from static storage, without allocating.
#include "runtime/record_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/mapped_block.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kCacheSize = 16;
constexpr int kFileNameBytes = 128;
constexpr int kMaxFiles = 1024;  // 1 TiB of store per process
constexpr int64_t kMegabyte = int64_t{1} << 20;
constexpr int kFileShift = 30;   // kStoreFileBytes = 2^30
constexpr int kUsageShift = 10;  // bytes to KB in the usage lines

// 16 name bytes compared as two words.
struct Name {
  uint64_t w[2];
};

bool same(const Name& a, const Name& b) { return a.w[0] == b.w[0] && a.w[1] == b.w[1]; }

Name names[kMaxRecords + 1];
int64_t start[kMaxRecords + 2];     // start[i + 1] is the end of record i
int64_t position[kMaxRecords + 1];  // relative to the record's start
int nrec = 0;
int cache[kCacheSize];

char* memory = nullptr;  // memory store; null for files or an empty store
int64_t memory_bytes = 0;
int64_t limit = 0;       // store size in bytes
int64_t high = 0;        // largest end of used space
int64_t written = 0;
int64_t bytes_read = 0;

char file_names[kMaxFiles][kFileNameBytes];
int fds[kMaxFiles + 1] = {-1};  // ends with -1
int nfiles = 0;
volatile std::sig_atomic_t first_owned = 0;  // slots [first_owned, files_owned) are
volatile std::sig_atomic_t files_owned = 0;  // files we created and not yet unlinked

const char* shown(const char* name) { return name ? name : ""; }

Name key(const char* name) {
  char text[kRecordNameBytes] = {};
  for (int i = 0; name && i < kRecordNameBytes && name[i]; ++i) text[i] = name[i];
  Name k;
  std::memcpy(&k, text, sizeof k);
  return k;
}

void to_front(int from, int r) {
  for (int j = from; j > 0; --j) cache[j] = cache[j - 1];
  cache[0] = r;
}

// Record number of the name, or -1; a miss leaves the cache unchanged.
int lookup(const char* name) {
  const Name k = key(name);
  for (int i = 0; i < kCacheSize; ++i) {
    const int r = cache[i];
    if (r < nrec && same(names[r], k)) {
      to_front(i, r);
      return r;
    }
  }
  for (int r = 0; r < nrec; ++r) {
    if (same(names[r], k)) {
      to_front(kCacheSize - 1, r);
      return r;
    }
  }
  return -1;
}

int64_t record_size(int r) { return start[r + 1] - start[r]; }

// a + b without overflow, for ends that are only printed or compared.
int64_t end_of(int64_t a, int64_t b) { return b > INT64_MAX - a ? INT64_MAX : a + b; }

// The second line of a full store, in the units "disk" of $system takes.
void say_room(const char* name, int64_t end) {
  const long long need = static_cast<long long>(end / kMegabyte + (end % kMegabyte != 0 ? 1 : 0));
  std::printf("%d: the record store needs %lld MB for '%s' and has %lld MB: raise \"disk\" in $system "
              "(disk=-%lld keeps %lld MB in memory; disk=N takes N files of 1 GiB)\n",
              Iproc, need, shown(name), static_cast<long long>(limit / kMegabyte), need, need);
}

// Lays a new record of bytes at the end of the used space (bytes >= 0 and
// the record count checked by the caller).
int append(const char* name, int64_t bytes, bool in_megabytes) {
  const int64_t end = end_of(start[nrec], bytes);
  if (end > limit) {
    if (in_megabytes)
      std::printf("\n%d: out of disk space (%s), %lldMB\n", Iproc, shown(name), static_cast<long long>(end / kMegabyte));
    else
      std::printf("\n%d: out of disk space (%s), %lld\n", Iproc, shown(name), static_cast<long long>(end));
    say_room(name, end);
    stop();
  }
  names[nrec] = key(name);
  position[nrec] = 0;
  start[nrec + 1] = end;
  ++nrec;
  if (end > high) high = end;
  return nrec - 1;
}

bool in_range(int r, int64_t offset, int64_t bytes) {
  const int64_t size = record_size(r);
  return bytes >= 0 && offset >= 0 && offset <= size && bytes <= size - offset;
}

long long wrapped_sum(int64_t a, int64_t b) {
  return static_cast<long long>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Copies n bytes between the buffer and store byte x.
void transfer(int64_t x, char* buffer, int64_t n, bool write, const char* name) {
  if (n == 0) return;
  if (nfiles == 0) {
    if (write)
      std::memcpy(memory + x, buffer, static_cast<size_t>(n));
    else
      std::memcpy(buffer, memory + x, static_cast<size_t>(n));
    return;
  }
  while (n > 0) {
    const int i = static_cast<int>(x >> kFileShift);
    const int64_t p = x & (kStoreFileBytes - 1);
    const int64_t piece = n < kStoreFileBytes - p ? n : kStoreFileBytes - p;
    const ssize_t got = write ? pwrite(fds[i], buffer, static_cast<size_t>(piece), p)
                              : pread(fds[i], buffer, static_cast<size_t>(piece), p);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A short transfer goes on from where it stopped; the call that then
      // fails gives the system's reason (a full device: no space left).
      std::printf("\n%d: %s file %s (%s): %s\n", Iproc, write ? "write" : "read", file_names[i], shown(name),
                  got < 0 ? std::strerror(errno) : write ? "nothing written" : "end of file");
      stop();
    }
    x += got;
    buffer += got;
    n -= got;
  }
}

// Steps shared by read and write once the record is known.
void record_io(int r, const char* name, int64_t offset, char* buffer, int64_t bytes, bool write) {
  if (offset < 0) offset = position[r];
  if (!in_range(r, offset, bytes)) {
    std::printf(write ? "\n%d: write %s(%lld:%lld)?\n" : "\n%d: read  %s(%lld:%lld)\n", Iproc, shown(name),
                static_cast<long long>(offset), wrapped_sum(offset, bytes));
    stop();
  }
  position[r] = offset + bytes;
  transfer(start[r] + offset, buffer, bytes, write, name);
  (write ? written : bytes_read) += bytes;
}

// Why the store could not be opened: one line, formatted into a static
// buffer, so that start-up can gather it from every process before any stops.
char open_failure[2 * kFileNameBytes + 1152];

__attribute__((format(printf, 1, 2))) const char* failure(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(open_failure, sizeof open_failure, fmt, args);
  va_end(args);
  return open_failure;
}

// Element Iproc of a ':'-separated list, terminated in place; null when the
// list has no such element (or an empty one, which would put the files in
// the root directory).
char* directory_of(char* path) {
  char* dir = path;
  if (dir && std::strchr(dir, ':')) {
    for (int k = 0; k < Iproc && dir; ++k) {
      dir = std::strchr(dir, ':');
      if (dir) ++dir;
    }
    if (dir) {
      char* colon = std::strchr(dir, ':');
      if (colon) *colon = '\0';
    }
  }
  return dir && *dir ? dir : nullptr;
}

const char* open_files(char* path, int64_t count) {
  if (count > kMaxFiles)
    return failure("\n%d: disk %lld? at most %d store files\n", Iproc, static_cast<long long>(count), kMaxFiles);
  const char* dir = directory_of(path);
  if (dir == nullptr) return failure("%d: path?\n", Iproc);
  const int pid = static_cast<int>(getpid());
  for (int i = 0; i < count; ++i) {
    char* slot = file_names[i];
    const int length = std::snprintf(slot, kFileNameBytes, "%s/tmp%d.%04d", dir, pid, i);
    if (length < 0 || length >= kFileNameBytes)
      return failure("\n%d: store directory too long for %d-byte file names: '%.1024s'\n", Iproc, kFileNameBytes, dir);
    // Signals wait while the file is made and its name published: one that
    // came as the open returned found a file the handler did not know of
    // (one start in 14 runs of the interrupt test on one core).
    sigset_t all;
    sigset_t was;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &was);
    const int fd = open(slot, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int error = errno;
    if (fd >= 0) {
      fds[i] = fd;
      fds[i + 1] = -1;
      nfiles = i + 1;
      // The slot is complete before it is published to the signal handler.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      files_owned = i + 1;
    }
    sigprocmask(SIG_SETMASK, &was, nullptr);
    if (fd < 0) return failure("\n%d: opening file %s: %s\n", Iproc, slot, std::strerror(error));
    if (ftruncate(fd, kStoreFileBytes) != 0)
      return failure("\n%d: opening file %s: %s\n", Iproc, slot, std::strerror(errno));
    unlink(slot);
    first_owned = i + 1;
  }
  limit = count << kFileShift;
  return nullptr;
}

const char* open_memory(int64_t disk) {
  if (-disk > INT64_MAX / kMegabyte)
    return failure("%d: malloc(%lld) failed: lower \"disk\" in $system\n", Iproc, static_cast<long long>(INT64_MAX));
  const int64_t size = -disk * kMegabyte;
  if (size > 0) {
    memory = static_cast<char*>(map_block(static_cast<uint64_t>(size)));
    memory_bytes = size;
    if (!memory)
      return failure("%d: malloc(%lld) failed: lower \"disk\" in $system\n", Iproc, static_cast<long long>(size));
  }
  limit = size;
  return nullptr;
}

}  // namespace

void disk_remove_files() {
  const int saved = errno;
  const int owned = files_owned;
  for (int i = first_owned; i < owned; ++i) {
    if (file_names[i][0] == '\0') continue;
    unlink(file_names[i]);
    // Never unlink the name twice: by then it may be someone else's file.
    file_names[i][0] = '\0';
  }
  errno = saved;
}

const char* disk_try_open(char* path, int64_t disk) {
  disk_close();  // a second open replaces the store
  start[0] = 0;
  high = written = bytes_read = 0;
  for (int& c : cache) c = 0;
  const char* why = disk <= 0 ? open_memory(disk) : open_files(path, disk);
  // A store opened in part holds nothing: what was made goes again.
  if (why != nullptr) disk_close();
  return why;
}

void disk_open(char* path, int64_t disk) {
  if (const char* why = disk_try_open(path, disk)) {
    std::printf("%s", why);
    stop();
  }
}

void disk_close() {
  for (int i = 0; i < nfiles; ++i) {
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
  disk_remove_files();
  first_owned = 0;
  files_owned = 0;
  nfiles = 0;
  unmap_block(memory, static_cast<uint64_t>(memory_bytes));
  memory = nullptr;
  memory_bytes = 0;
  limit = 0;
  nrec = 0;
}

bool disk_fits(const char* name, int64_t bytes) {
  const int r = lookup(name);
  if (r >= 0 && r < nrec - 1) return bytes == record_size(r);
  if (r < 0 && nrec >= kMaxRecords) return false;
  return bytes >= 0 && end_of(start[r < 0 ? nrec : r], bytes) <= limit;
}

void disk_alloc(const char* name, int64_t bytes) {
  if (nrec >= kMaxRecords) {
    std::printf("\n%d: max rec?\n", Iproc);
    stop();
  }
  const int r = lookup(name);
  const int64_t present = r < 0 ? 0 : record_size(r);
  if (bytes < 0 || (r >= 0 && r < nrec - 1 && bytes != present)) {
    std::printf("\n%d: size('%s')=%lld (%lld)\n", Iproc, shown(name), static_cast<long long>(bytes),
                static_cast<long long>(present));
    stop();
  }
  if (r < 0) {
    append(name, bytes, false);
  } else if (r == nrec - 1) {
    const int64_t end = end_of(start[r], bytes);
    if (end > limit) {
      std::printf("\n%d: out of disk space (%s), %lld\n", Iproc, shown(name), static_cast<long long>(end));
      say_room(name, end);
      stop();
    }
    start[r + 1] = end;
    if (end > high) high = end;
  }
}

void disk_write(const char* name, int64_t offset, const void* buffer, int64_t bytes) {
  int r = lookup(name);
  if (r < 0) {
    if (offset != 0) {
      std::printf("%d: write '%s'?\n", Iproc, shown(name));
      stop();
    }
    if (nrec >= kMaxRecords) {
      std::printf("\n max rec?\n");
      stop();
    }
    if (bytes < 0) {
      std::printf("\n%d: write %s(%lld:%lld)?\n", Iproc, shown(name), 0LL, static_cast<long long>(bytes));
      stop();
    }
    r = append(name, bytes, true);
  }
  // The buffer is only read: transfer takes one pointer type for both ways.
  record_io(r, name, offset, static_cast<char*>(const_cast<void*>(buffer)), bytes, true);
}

void disk_read(const char* name, int64_t offset, void* buffer, int64_t bytes) {
  const int r = lookup(name);
  if (r < 0) {
    std::printf("\n%d: read '%s'\n", Iproc, shown(name));
    stop();
  }
  record_io(r, name, offset, static_cast<char*>(buffer), bytes, false);
}

const void* disk_view(const char* name, int64_t offset, int64_t bytes, int64_t align) {
  const int r = lookup(name);
  if (r < 0) {
    std::printf("\n%d: read '%s'\n", Iproc, shown(name));
    stop();
  }
  const int64_t at = offset < 0 ? position[r] : offset;
  if (!in_range(r, at, bytes)) {
    std::printf("\n%d: read  %s(%lld:%lld)\n", Iproc, shown(name), static_cast<long long>(at), wrapped_sum(at, bytes));
    stop();
  }
  if (nfiles != 0 || memory == nullptr) return nullptr;
  const char* address = memory + start[r] + at;
  if (align > 1 && reinterpret_cast<uintptr_t>(address) % static_cast<uintptr_t>(align) != 0) return nullptr;
  position[r] = at + bytes;
  bytes_read += bytes;
  return address;
}

void disk_seek(const char* name, int64_t offset, int64_t delta) {
  const int r = name ? lookup(name) : (nrec > 0 ? 0 : -1);
  // Callers never seek a missing record; doing so is a caller's error, and
  // stopping keeps it from touching any other record.
  if (r < 0) {
    std::printf("\n%d: seek '%s'?\n", Iproc, shown(name));
    stop();
  }
  position[r] =
      static_cast<int64_t>(static_cast<uint64_t>(offset < 0 ? position[r] : offset) + static_cast<uint64_t>(delta));
}

int disk_inquire(const char* name) {
  if (!name) return 1;
  return lookup(name) >= 0 ? 1 : 0;
}

bool disk_last(const char* name) {
  const int r = name ? lookup(name) : -1;
  return r >= 0 && r == nrec - 1;
}

void disk_free(const char* name) {
  const int r = lookup(name);
  if (r >= 0 && r == nrec - 1) {
    --nrec;
    return;
  }
  std::printf("\n%d: free '%s' ?\n", Iproc, shown(name));
  for (int j = r < 0 ? nrec : r; j < nrec; ++j) {
    char text[kRecordNameBytes + 1] = {};
    std::memcpy(text, &names[j], kRecordNameBytes);
    std::printf(" %d %16s\n", j, text);
  }
  stop();
}

void disk_copy(const char* destination, const char* source, int64_t destination_offset, int64_t source_offset,
               int64_t bytes) {
  // A negative count takes no block; the read then refuses it by name.
  void* block = memm(nullptr, static_cast<uint64_t>(bytes > 0 ? bytes : 0), 1);
  disk_read(source, source_offset, block, bytes);
  disk_write(destination, destination_offset, block, bytes);
  memm(block, 0, -1);
}

void diskused() {
  int64_t usage[3] = {high, written, bytes_read};
  const auto line = [&usage] {
    std::printf("  Disk  used = %8lld KB,  %12lld KB written, %12lld KB read\n",
                static_cast<long long>(usage[0] >> kUsageShift), static_cast<long long>(usage[1] >> kUsageShift),
                static_cast<long long>(usage[2] >> kUsageShift));
  };
  if (!master) {
    mpi_message(usage, 3, kMsgInt64, 0, 's');
    return;
  }
  line();
  for (int i = 1; i < Nproc; ++i) {
    mpi_message(usage, 3, kMsgInt64, i, 'r');
    line();
  }
}

void DiskIO(const char* name, int64_t offset, void* buffer, int64_t bytes, int op) {
  switch (op) {
    case 'a':
      disk_alloc(name, bytes);
      break;
    case 'c':
      disk_close();
      break;
    case 'f':
      disk_free(name);
      break;
    case 'i': {
      const int32_t found = disk_inquire(name);
      std::memcpy(buffer, &found, sizeof found);
      break;
    }
    case 'o':
      disk_open(static_cast<char*>(buffer), bytes);
      break;
    case 'r':
      disk_read(name, offset, buffer, bytes);
      break;
    case 's':
      disk_seek(name, offset, bytes);
      break;
    case 'u': {
      const int64_t usage[3] = {high, written, bytes_read};
      std::memcpy(buffer, usage, sizeof usage);
      break;
    }
    case 'w':
      disk_write(name, offset, buffer, bytes);
      break;
    default:
      std::printf("%d: op=%d?\n", Iproc, op);
      stop();
  }
}

}  // namespace qv
