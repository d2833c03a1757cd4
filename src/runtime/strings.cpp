// Case folding of input words, look-up in tables of fixed-width names, and
// the names of a table nearest to a word the readers do not know (one routine,
// so that every refusal of a group or key suggests alike).
// Tested by tests/runtime/strings_test.cpp.
#include "runtime/strings.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <vector>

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

namespace {

int folded(char c) { return std::tolower(static_cast<unsigned char>(c)); }

bool begins(const char* text, const char* with) {
  for (; *with != '\0'; ++text, ++with)
    if (folded(*text) != folded(*with)) return false;
  return true;
}

}  // namespace

// The restricted Damerau-Levenshtein distance (optimal string alignment):
// a swapped pair of letters, the commonest typing slip, counts one edit.
int edit_distance(const char* a, const char* b) {
  const std::size_t n = std::strlen(a), m = std::strlen(b);
  std::vector<int> d((n + 1) * (m + 1));
  auto at = [m, &d](std::size_t i, std::size_t j) -> int& { return d[i * (m + 1) + j]; };
  for (std::size_t i = 0; i <= n; ++i) at(i, 0) = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) at(0, j) = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      int v = std::min(std::min(at(i - 1, j) + 1, at(i, j - 1) + 1), at(i - 1, j - 1) + cost);
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
        v = std::min(v, at(i - 2, j - 2) + 1);
      at(i, j) = v;
    }
  return at(n, m);
}

std::string nearest_names(const char* word, std::span<const char* const> names, const char* before,
                          const char* after) {
  constexpr int kMinPrefix = 3;
  const int len = static_cast<int>(std::strlen(word));
  int best = -1;
  for (const char* name : names) {
    const int longer = std::max(len, static_cast<int>(std::strlen(name)));
    const int e = edit_distance(word, name);
    if (e > 0 && e <= longer / 3 && (best < 0 || e < best)) best = e;
  }
  std::string out;
  std::vector<const char*> taken;
  auto add = [&](const char* name) {
    for (const char* t : taken)
      if (std::strcmp(t, name) == 0) return;
    taken.push_back(name);
    if (!out.empty()) out += " or ";
    out += std::string(before) + name + after;
  };
  for (const char* name : names)
    if (best > 0 && edit_distance(word, name) == best) add(name);
  if (!out.empty() || len < kMinPrefix) return out;
  for (const char* name : names)
    if (static_cast<int>(std::strlen(name)) >= kMinPrefix && (begins(name, word) || begins(word, name))) add(name);
  return out;
}

}  // namespace qv
