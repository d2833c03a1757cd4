// mov4m: a block lands at its target offsets and nowhere else, the direct
// and exchanged parts add as the sign says, and sign 0 on a square block of
// the first two indices gives a target antisymmetric in them.
#include <gtest/gtest.h>

#include <vector>

#include "correlation/mo_methods/mov4m.hpp"

namespace qv {

namespace {

double src_at(int p, int q, int r, int s) { return 1.0 + p + 10.0 * q + 100.0 * r + 1000.0 * s; }

TEST(Mov4m, SignsAndPlacement) {
  const int L = 4;
  std::vector<double> src(L * L * L * L);
  for (int s = 0; s < L; ++s)
    for (int r = 0; r < L; ++r)
      for (int q = 0; q < L; ++q)
        for (int p = 0; p < L; ++p) src[p + L * (q + L * (r + L * s))] = src_at(p, q, r, s);
  const int D1 = 3, D2 = 3, D3 = 2, D4 = 2;
  struct Case {
    int sign;
    double direct, exchanged;
  };
  for (const Case c : {Case{1, 1, 0}, Case{-1, 0, -1}, Case{0, 1, -1}}) {
    std::vector<double> dst(D1 * D2 * D3 * D4, 7.0);
    // Block 2 x 2 x 1 x 2 from offsets (1, 2, 0, 1) to (1, 0, 1, 0).
    mov4m(dst.data(), src.data(), 1, 2, 0, 1, 2, 2, 1, 2, 1, 0, 1, 0, D1, D2, D3, L, c.sign);
    for (int t4 = 0; t4 < D4; ++t4)
      for (int t3 = 0; t3 < D3; ++t3)
        for (int t2 = 0; t2 < D2; ++t2)
          for (int t1 = 0; t1 < D1; ++t1) {
            const int i1 = t1 - 1, i2 = t2, i3 = t3 - 1, i4 = t4;
            double want = 7.0;
            if (i1 >= 0 && i1 < 2 && i2 < 2 && i3 == 0 && i4 < 2)
              want += c.direct * src_at(1 + i1, 2 + i2, 0, 1 + i4) + c.exchanged * src_at(2 + i2, 1 + i1, 0, 1 + i4);
            EXPECT_EQ(dst[t1 + D1 * (t2 + D2 * (t3 + D3 * t4))], want) << c.sign << " " << t1 << t2 << t3 << t4;
          }
  }
}

TEST(Mov4m, SignZeroAntisymmetrises) {
  const int L = 3;
  std::vector<double> src(L * L * L * L);
  for (size_t k = 0; k < src.size(); ++k) src[k] = 0.1 * static_cast<double>((k * 7919) % 97);
  std::vector<double> dst(2 * 2 * 3 * 3, 0.0);
  mov4m(dst.data(), src.data(), 1, 1, 0, 0, 2, 2, 3, 3, 0, 0, 0, 0, 2, 2, 3, L, 0);
  for (int s = 0; s < 3; ++s)
    for (int r = 0; r < 3; ++r)
      for (int q = 0; q < 2; ++q)
        for (int p = 0; p < 2; ++p)
          EXPECT_EQ(dst[p + 2 * (q + 2 * (r + 3 * s))], -dst[q + 2 * (p + 2 * (r + 3 * s))]);
}

}  // namespace

}  // namespace qv
