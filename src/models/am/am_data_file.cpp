// Group search and error lines of the AM data file. The readers match items
// with fscanf formats, in which a blank matches any run of white space; the
// line of an error is counted from the stream position when it is reported,
// so reading itself keeps no count.
#include "models/am/am_data_file.hpp"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace qv {

namespace {

bool word_is(const char* word, const char* lower) {
  for (; *word && *lower; ++word, ++lower)
    if (std::tolower(static_cast<unsigned char>(*word)) != *lower) return false;
  return *word == 0 && *lower == 0;
}

// Line of the last item read: white space the failed match skipped does
// not count, so the line is that of the entry at fault.
int line_of(FILE* f) {
  const long at = std::ftell(f);
  if (at < 0) return 0;
  std::rewind(f);
  int line = 1, pending = 0;
  for (long i = 0; i < at; ++i) {
    const int c = std::fgetc(f);
    if (c == EOF) break;
    if (c == '\n') {
      ++pending;
    } else if (!std::isspace(c)) {
      line += pending;
      pending = 0;
    }
  }
  std::fseek(f, at, SEEK_SET);
  return line;
}

}  // namespace

bool am_find_group(const AmDataFile& file, const char* name) {
  std::rewind(file.f);
  char word[256];
  while (std::fscanf(file.f, " %255s", word) == 1)
    if (word[0] == '$' && word_is(word + 1, name)) return true;
  return false;
}

bool am_at_end(const AmDataFile& file) {
  const long at = std::ftell(file.f);
  char word[8];
  if (std::fscanf(file.f, " %7s", word) == 1 && word_is(word, "$end")) return true;
  std::fseek(file.f, at, SEEK_SET);
  return false;
}

void am_report(const AmDataFile& file, const char* group, const char* fmt, ...) {
  std::printf("\n AM data file '%s', line %d, group %s: ", file.path, line_of(file.f), group);
  va_list args;
  va_start(args, fmt);
  std::vprintf(fmt, args);
  va_end(args);
  std::printf("\n");
}

bool am_finite(const AmDataFile& file, const char* group, const char* what, double v) {
  if (std::isfinite(v) && (v == 0.0 || std::fabs(v) >= DBL_MIN)) return true;
  am_report(file, group, "%s = %g is not a finite number", what, v);
  return false;
}

}  // namespace qv
