// Input files opened for reading: only regular files are taken, so that a
// FIFO or a device named by mistake is refused at once instead of blocking
// the open; a refusal says why in the system's words. Files written stop
// the run when they cannot be written.
#pragma once
#include <cstdio>

namespace qv {

// errno-style code of a file that exists but is neither a regular file nor
// a directory (a FIFO, a socket, a device).
constexpr int kNotRegularFile = -1;

// Read-only descriptor of path when it names a regular file (symbolic links
// followed), opened without waiting; else -1 with *error set to the errno
// value, EISDIR for a directory or kNotRegularFile.
int open_regular(const char* path, int* error);
// The same as a stream.
FILE* fopen_regular(const char* path, int* error);
// Why path could not be used, from the code open_regular gave: the system's
// reason and, for a relative path, the working directory it was taken from.
// Static text, valid until the next call.
const char* file_reason(const char* path, int error);

// Files the program writes (structures, trajectories, fragments, fits): a
// file that cannot be made, or whose writing or closing fails, stops the run
// with "who: cannot write 'path': " and the system's reason.
FILE* fopen_written(const char* path, const char* mode, const char* who);
void fclose_written(FILE* f, const char* path, const char* who);

}  // namespace qv
