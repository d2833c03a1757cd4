// Small "$mm0data" texts read through a memory stream (test values, not
// physical).
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_text.hpp"
#include "runtime/arena.hpp"

namespace qv {

inline void mm0_test_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 26, 0);
  made = true;
}

// The block of a text (arena memory: free with arena_free).
inline unsigned char* mm0_read(const std::string& text) {
  mm0_test_arena();
  auto* b = static_cast<unsigned char*>(memm(nullptr, mm0b::kBytes, 1));
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  mm0_input(f, "mm0data", b);
  std::fclose(f);
  return b;
}

inline std::string mm0_text(const unsigned char* b, const char* title = "$mm0data") {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  mm0_print(f, b, title);
  std::fclose(f);
  std::string s(data, size);
  std::free(data);
  return s;
}

inline double mm0_real(const unsigned char* b, int64_t offset, int k) {
  double v;
  std::memcpy(&v, b + offset + 8 * int64_t{k}, sizeof v);
  return v;
}

inline int32_t mm0_int(const unsigned char* b, int64_t offset) {
  int32_t v;
  std::memcpy(&v, b + offset, sizeof v);
  return v;
}

}  // namespace qv
