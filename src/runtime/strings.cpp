// Case folding of input words and look-up in tables of fixed-width names.
// Tested by tests/runtime/strings_test.cpp.
#include "runtime/strings.hpp"

#include <cctype>
#include <cstddef>
#include <cstring>

namespace qv {

int nstrcmp(const char* table, const char* s, int len, int n) {
  const std::size_t width = len > 0 ? static_cast<std::size_t>(len) : 0;
  for (int i = 0; i < n; ++i) {
    if (std::strncmp(table + static_cast<std::size_t>(i) * width, s, width) == 0) return i;
  }
  return -1;
}

// The case tables take unsigned char values; a plain char above 127 would be
// negative and outside their domain.
void ucase(char* s) {
  for (; *s != '\0'; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

void lcase(char* s) {
  for (; *s != '\0'; ++s) *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

}  // namespace qv
