// Readers of what the DFT_N4 finite-difference checks print.
#pragma once

#include <algorithm>
#include <string>

namespace qv::test {

// Occurrences of word in text.
inline int count_of(const std::string& text, const std::string& word) {
  int k = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++k;
  return k;
}

// The largest printed "max=" value (-1 without one).
inline double printed_max(const std::string& text) {
  double m = -1.0;
  for (size_t at = text.find("max="); at != std::string::npos; at = text.find("max=", at + 1))
    m = std::max(m, std::stod(text.substr(at + 4)));
  return m;
}

}  // namespace qv::test
