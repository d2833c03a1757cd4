// Input files opened for reading, and the checked open and close of the
// files the program writes. The open itself does not wait (O_NONBLOCK:
// a FIFO without a writer would otherwise hold the process, and with it the
// group, at the open); the type is then taken from the open descriptor, so
// that nothing can be swapped in between the check and the use, and blocking
// reads are restored for the regular file that remains.
#include "runtime/input_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/process.hpp"

namespace qv {

int open_regular(const char* path, int* error) {
  *error = 0;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    *error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    *error = kNotRegularFile;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    *error = errno;
  }
  ::close(fd);
  return -1;
}

FILE* fopen_regular(const char* path, int* error) {
  const int fd = open_regular(path, error);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "r");
  if (f == nullptr) {
    *error = errno;
    ::close(fd);
  }
  return f;
}

const char* file_reason(const char* path, int error) {
  static char text[4200];
  const char* why = error == kNotRegularFile ? "not a regular file"
                    : error == EISDIR        ? "is a directory"
                                             : std::strerror(error);
  char here[4096];
  if (path != nullptr && path[0] != '/' && ::getcwd(here, sizeof here) != nullptr)
    std::snprintf(text, sizeof text, "%s (relative to %s)", why, here);
  else
    std::snprintf(text, sizeof text, "%s", why);
  return text;
}

FILE* fopen_written(const char* path, const char* mode, const char* who) {
  FILE* f = std::fopen(path, mode);
  if (f == nullptr) stopf(" %s: cannot write '%s': %s\n", who, path, file_reason(path, errno));
  return f;
}

void fclose_written(FILE* f, const char* path, const char* who) {
  // A write that failed earlier has left only the stream's error flag; the
  // close flushes the rest and gives its own reason.
  const bool failed = std::ferror(f) != 0;
  errno = 0;
  const bool closed = std::fclose(f) == 0;
  if (failed || !closed) stopf(" %s: cannot write '%s': %s\n", who, path, file_reason(path, errno != 0 ? errno : EIO));
}

}  // namespace qv
