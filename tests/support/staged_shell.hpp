// A staged shell for the atomic tests: one set of exponents and
// coefficients c1; the small components are small * c1, and the second
// spinor pair (c3, c4) repeats (c1, c2).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "molecule/basis_library.hpp"

namespace qv {

inline StagedShell staged_shell(int l, const std::vector<double>& exps, const std::vector<double>& c1,
                                double small = 0.0) {
  StagedShell s;
  std::memset(&s, 0, sizeof s);
  s.l = l;
  s.n = static_cast<int32_t>(exps.size());
  for (size_t i = 0; i < exps.size(); ++i) {
    s.exponent[i] = exps[i];
    s.c[0][i] = s.c[2][i] = c1[i];
    s.c[1][i] = s.c[3][i] = small * c1[i];
  }
  return s;
}

}  // namespace qv
