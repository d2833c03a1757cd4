// Names of the spin blocks of the unrestricted records: a record of the
// stage lists + a spin suffix ("ci.Rvvoo" + "ab" is "ci.Rvvooab").
#pragma once
#include <cstring>

namespace qv::sd_rec {

// A "ci." name of at most 16 characters.
struct SdName {
  char text[17] = {};
  const char* c_str() const { return text; }
  operator const char*() const { return text; }
};

// The spin blocks of an unrestricted record: "a", "b", "aa", "ab", "abab", ...
struct Spin {
  const char* text;
  constexpr Spin(const char* spins) : text(spins) {}  // NOLINT: a spin label reads as its letters
};

// A record of the list above + spin suffix: (kRvvoo, "ab") is "ci.Rvvooab".
inline SdName spin_name(const char* record, Spin spin) {
  SdName r;
  std::strncat(r.text, record, 16);
  std::strncat(r.text, spin.text, 16 - std::strlen(r.text));
  return r;
}

}  // namespace qv::sd_rec
