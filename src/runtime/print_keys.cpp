// Print keys: a key counts only as a whole word between "+"/"-" separators;
// the first counting occurrence decides.
#include "runtime/print_keys.hpp"

#include <cstring>

namespace qv {

int strkey(const char* keys, const char* key) {
  const size_t n = std::strlen(key);
  if (n == 0) return 0;
  for (const char* at = std::strstr(keys, key); at != nullptr; at = std::strstr(at + 1, key)) {
    const char after = at[n];
    if (after != '+' && after != '-' && after != '\0') continue;
    if (at == keys) return 1;
    if (at[-1] == '-') return -1;
    if (at[-1] == '+') return 1;
  }
  return 0;
}

}  // namespace qv
