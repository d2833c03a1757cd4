// Packed tensor layouts: the index formulas of the stored layouts at hand
// computed positions, store and load round trips, and the two block orders
// of the ijij layout.
#include <gtest/gtest.h>

#include <vector>

#include "models/qm/blocks/tensor_layouts.hpp"

namespace qv {
namespace {

TEST(QmTensorLayouts, HandComputedPositions) {
  EXPECT_EQ(qm_triple(2, 5, 1), 39);
  EXPECT_EQ(qm_triple(1, 5, 2), 39);
  std::vector<double> T(200, 0.0);
  double b = 3.5;
  qm_movijij(T.data(), &b, 9, 1, 4, 1, 0, 1, 1, 1, 1, 1, 0);
  EXPECT_EQ(T[100], 3.5);  // pair(13, 9)
  double one = 2.0;
  std::vector<double> U(4, 0.0);
  for (auto mov : {0, 1, 2, 3, 4}) {
    std::fill(U.begin(), U.end(), 0.0);
    switch (mov) {
      case 0: qm_moviiii(U.data(), &one, 0, 0, 0, 0, 1, 1, 1, 1, 0); break;
      case 1: qm_moviijj(U.data(), &one, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0); break;
      case 2: qm_movijjj(U.data(), &one, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0); break;
      case 3: qm_movijij(U.data(), &one, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0); break;
      case 4: qm_movijkl(U.data(), &one, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0); break;
    }
    EXPECT_EQ(U[0], 2.0) << mov;
  }
  double untouched = 5;
  qm_moviiii(U.data(), &untouched, 0, 0, 0, 0, 0, 1, 1, 1, 1);
  EXPECT_EQ(untouched, 5);
}

TEST(QmTensorLayouts, IiiiFoldsTheSpBlock) {
  // Shells (0, 1, 0, 1) of an atom with N = 4: nine block positions, six elements.
  std::vector<double> T(55, 0.0), B(9), R(9);
  for (int d = 0; d < 3; ++d)
    for (int b = 0; b < 3; ++b) B[b + 3 * d] = 1 + (b < d ? 10 * b + d : 10 * d + b);  // symmetric in (b, d)
  qm_moviiii(T.data(), B.data(), 0, 1, 0, 1, 1, 3, 1, 3, 0);
  int set = 0;
  for (double x : T) set += x != 0;
  EXPECT_EQ(set, 6);
  qm_moviiii(T.data(), R.data(), 0, 1, 0, 1, 1, 3, 1, 3, 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(R[i], B[i]);
}

TEST(QmTensorLayouts, OrientationsAndBlockOrders) {
  // iijj: s = 1 and s = -1 place (a, b, c, d) at transposed positions.
  const int N = 2;
  std::vector<double> T1(9, 0), T2(9, 0);
  double x = 4;
  qm_moviijj(T1.data(), &x, N, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0);  // pair(1,0) + 3 pair(0,0) = 1
  qm_moviijj(T2.data(), &x, N, -1, 0, 0, 1, 0, 1, 1, 1, 1, 0);  // 3 pair(0,0) + pair(1,0) = 1
  EXPECT_EQ(T1[1], 4);
  EXPECT_EQ(T2[1], 4);
  // ijij with s = 2 reads the block as (a, c, b, d).
  std::vector<double> B(2 * 3 * 2 * 3), Bs(2 * 3 * 2 * 3);
  for (size_t i = 0; i < B.size(); ++i) B[i] = 1 + i;
  for (int d = 0; d < 3; ++d)
    for (int c = 0; c < 2; ++c)
      for (int b = 0; b < 3; ++b)
        for (int a = 0; a < 2; ++a) Bs[a + 2 * (c + 2 * (b + 3 * d))] = B[a + 2 * (b + 3 * (c + 2 * d))];
  std::vector<double> S1(300, 0), S2(300, 0);
  qm_movijij(S1.data(), B.data(), 2, 1, 0, 0, 0, 0, 2, 3, 2, 3, 0);
  qm_movijij(S2.data(), Bs.data(), 2, 2, 0, 0, 0, 0, 2, 3, 2, 3, 0);
  EXPECT_EQ(S1, S2);
  // ijkl round trip, both orientations, dense leading dimensions.
  std::vector<double> K(2 * 3 * 2 * 3, 0), back(B.size());
  for (int s : {1, -1}) {
    qm_movijkl(K.data(), B.data(), 2, 2, s >= 0 ? 6 : 6, s, 0, 0, 0, 0, 2, 3, 2, 3, 0);
    qm_movijkl(K.data(), back.data(), 2, 2, 6, s, 0, 0, 0, 0, 2, 3, 2, 3, 1);
    EXPECT_EQ(back, B);
  }
  // ijjj: s < 0 swaps the two fast functions.
  std::vector<double> J(2 * 3 * 3, 0);
  double y = 6;
  qm_movijjj(J.data(), &y, 2, 3, -1, 1, 2, 0, 1, 1, 1, 1, 1, 0);  // b + 3 (a + 2 pair(0, 1)) = 2 + 3 (1 + 2) = 11
  EXPECT_EQ(J[11], 6);
}

TEST(QmTensorLayouts, SixIndexRoundTrip) {
  // All six indices over the p shell of one atom (functions 1 .. 3 of N = 4),
  // a block symmetric under every fold.
  const int m = 10;
  std::vector<double> T(m * (m + 1) * (m + 2) / 6, 0), B(729), R(729);
  auto sym = [](int a, int b, int c, int d, int e, int f) {
    int p[3] = {qm_pair(a, b), qm_pair(c, d), qm_pair(e, f)};
    return 1.0 + qm_triple(p[0], p[1], p[2]);
  };
  int n = 0;
  for (int f = 1; f < 4; ++f)
    for (int e = 1; e < 4; ++e)
      for (int d = 1; d < 4; ++d)
        for (int c = 1; c < 4; ++c)
          for (int b = 1; b < 4; ++b)
            for (int a = 1; a < 4; ++a) B[n++] = sym(a, b, c, d, e, f);
  qm_moviiiiii(T.data(), B.data(), 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 0);
  qm_moviiiiii(T.data(), R.data(), 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 1);
  EXPECT_EQ(R, B);
  EXPECT_EQ(T[qm_triple(qm_pair(1, 2), qm_pair(3, 3), qm_pair(2, 2))], 1.0 + qm_triple(4, 9, 5));
}

}  // namespace
}  // namespace qv
