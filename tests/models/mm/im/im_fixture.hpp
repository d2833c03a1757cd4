// An IM set of rigid water and a one-site ion, test values, not physical:
// the water geometry and charges are those of TIP3P (r(OH) 0.9572 Å, HOH
// 104.52°, q(O) -0.834, q(H) 0.417; Jorgensen et al., J. Chem. Phys. 79, 926
// (1983)), the other coefficients and the correction matrices invented.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "models/mm/im/im.hpp"

namespace qv::im_test {

// Water: O on row 1, both H on row 2 (R = 2); ion: one site (R = 1).
inline const char* kWaterIon = R"(text before the section
$imdata
@ water
  8  0.0000000000  0.0000000000  0.1171000000 OW
  1  0.0000000000  0.7569000000 -0.4686000000 HW
  1  0.0000000000 -0.7569000000 -0.4686000000 HW
x
  1  0.0000000000  0.0000000000  0.1171000000
  2  0.0000000000  0.7569000000 -0.4686000000
  2  0.0000000000 -0.7569000000 -0.4686000000
e -76.0 h 0.5 q 0
c
 -0.834 1.5 2.0 3.0
  0.417 0.2 1.0 0.5
@ ion 11 0.1 0.2 0.3 NA x 1 0.1 0.2 0.3 e -162.0 h 0.0 q 1 c 1.0 0.3 1.2 0.8
$comment
& water water
 0.11
 0.21 0.22
& ion water
 0.5
 0.7
$END
)";

inline std::unique_ptr<ImData> make_block() { return std::make_unique<ImData>(); }

// Reads text into a fresh block (silencing the reader's lines is not needed).
inline std::unique_ptr<ImData> read_text(const std::string& text) {
  auto b = make_block();
  std::string copy = text;
  FILE* f = fmemopen(copy.data(), copy.size(), "r");
  im_input(f, "imdata", b.get());
  std::fclose(f);
  return b;
}

// Atom names packed 32 bytes each, as in the molecule record.
inline std::vector<char> pack(const std::vector<std::string>& names) {
  std::vector<char> s(names.size() * kImName, '\0');
  for (size_t a = 0; a < names.size(); ++a) std::memcpy(&s[a * kImName], names[a].data(), names[a].size());
  return s;
}

inline std::string print_text(const ImData* b, const char* header) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  im_print(f, header, b);
  std::fclose(f);
  std::string s(data, size);
  std::free(data);
  return s;
}

}  // namespace qv::im_test
