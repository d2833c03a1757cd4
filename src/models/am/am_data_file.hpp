// The AM data file as the readers see it: a stream with its path, group
// search, the "$end" test and the one-line error that names file, line, group
// and key.
#pragma once
#include <cstdio>

namespace qv {

struct AmDataFile {
  FILE* f;
  const char* path;  // as given; "standard input" for an empty path
};

// Rewinds and positions after the first "$" word equal to name (the word
// lower-cased); false when there is none.
bool am_find_group(const AmDataFile& file, const char* name);
// True (and consumed) when the next word is "$end", else the stream is left
// where it was.
bool am_at_end(const AmDataFile& file);
// Prints " AM data file '<path>', line <n>, group <group>: <what>" for the
// current position of the stream.
void am_report(const AmDataFile& file, const char* group, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// A number of the file is finite and, unless 0, a normal double (fscanf
// also reads "nan", "inf" and 1e400, and 1e-320 only as a subnormal); else
// false after the error line "<what> = <v> is not a finite number".
bool am_finite(const AmDataFile& file, const char* group, const char* what, double v);

}  // namespace qv
