// Water's RHF-orbital integrals from the FCIDUMP files Psi4 wrote for the
// determinant CI tests (tests/correlation/determinant_ci/data), with the O 1s
// folded into h and the constant as a frozen core.
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "correlation/determinant_ci/explicit_ci.hpp"

namespace qv::test {

using Vec = std::vector<double>;

struct Integrals {
  int n = 0;
  double core = 0;
  Vec h, V;
};

inline Integrals read_fcidump(const std::string& path) {
  Integrals x;
  std::ifstream in(path);
  std::string line, head;
  while (std::getline(in, line)) {
    head += line;
    if (line.find("&END") != std::string::npos || line.find('/') != std::string::npos) break;
  }
  const size_t at = head.find("NORB=");
  x.n = std::atoi(head.c_str() + at + 5);
  const int64_t np = int64_t{x.n} * (x.n + 1) / 2;
  x.h.assign(np, 0.0);
  x.V.assign(np * (np + 1) / 2, 0.0);
  double v;
  int i, j, k, l;
  while (in >> v >> i >> j >> k >> l) {
    if (i == 0)
      x.core = v;
    else if (k == 0)
      x.h[test::pk(i - 1, j - 1)] = v;
    else
      x.V[test::vk(i - 1, j - 1, k - 1, l - 1)] = v;
  }
  return x;
}

// Orbital 0 as a doubly occupied core folded into h and the constant.
inline Integrals freeze_one(const Integrals& x) {
  Integrals y;
  y.n = x.n - 1;
  y.core = x.core + 2 * x.h[0] + x.V[0];
  const int64_t np = int64_t{y.n} * (y.n + 1) / 2;
  y.h.assign(np, 0.0);
  y.V.assign(np * (np + 1) / 2, 0.0);
  for (int p = 0; p < y.n; ++p)
    for (int q = 0; q <= p; ++q) {
      y.h[test::pk(p, q)] =
          x.h[test::pk(p + 1, q + 1)] + 2 * x.V[test::vk(p + 1, q + 1, 0, 0)] - x.V[test::vk(p + 1, 0, 0, q + 1)];
      for (int r = 0; r < y.n; ++r)
        for (int s = 0; s <= r; ++s) y.V[test::vk(p, q, r, s)] = x.V[test::vk(p + 1, q + 1, r + 1, s + 1)];
    }
  return y;
}

}  // namespace qv::test
