// Name patterns (see name_patterns.hpp). Each conversion is copied into a
// small format of its own and formatted with exactly one int, so no text of
// the pattern can make printf read an argument it was not given.
// Tests: tests/geometry/dynamics/name_patterns_test.cpp.
#include "geometry/dynamics/name_patterns.hpp"

#include <cstdio>
#include <cstring>

namespace qv {

namespace {

constexpr int kMaxDigits = 3;  // of a width or a precision

bool digits(const char*& p, char*& spec) {
  int count = 0;
  while (*p >= '0' && *p <= '9') {
    if (++count > kMaxDigits) return false;
    *spec++ = *p++;
  }
  return true;
}

}  // namespace

bool format_name(char* out, size_t size, const char* pattern, const int* values, int count) {
  if (size == 0) return false;
  size_t used = 0;
  int next = 0;
  auto append = [&](const char* text, size_t length) {
    if (used + length >= size) return false;
    std::memcpy(out + used, text, length);
    used += length;
    return true;
  };
  bool ok = true;
  for (const char* p = pattern; *p != '\0' && ok;) {
    if (*p != '%') {
      ok = append(p++, 1);
      continue;
    }
    if (p[1] == '%') {
      ok = append("%", 1);
      p += 2;
      continue;
    }
    char spec[16];
    char* s = spec;
    *s++ = *p++;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr && s < spec + 6) *s++ = *p++;
    ok = digits(p, s);
    if (ok && *p == '.') {
      *s++ = *p++;
      ok = digits(p, s);
    }
    if (!ok || *p == '\0' || std::strchr("diouxX", *p) == nullptr || next >= count) {
      ok = false;
      break;
    }
    *s++ = *p++;
    *s = '\0';
    char piece[64];
    const int length = std::snprintf(piece, sizeof piece, spec, values[next++]);
    ok = length >= 0 && static_cast<size_t>(length) < sizeof piece && append(piece, static_cast<size_t>(length));
  }
  out[ok ? used : 0] = '\0';
  return ok;
}

}  // namespace qv
