// Four-index contractions against the sums written out over all four
// indices, on a random block of unequal ranges, and the product fills
// against the products written out.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "models/qm/blocks/four_index_contractions.hpp"

namespace qv {
namespace {

// Checks four contractions of a four-index block with a matrix, and the four fills that add a
// product of two matrices to such a block. Each pass of the loop takes one choice of contracted
// indices, runs both routines on random data and compares every entry with the written-out
// formula. The tables kinds, con and fill are matched by position, so their order must stay the
// same.
TEST(QmFourIndex, ContractionsAndFills) {
  std::mt19937 g(11);
  std::uniform_real_distribution<double> u(-1, 1);
  // All four ranges differ, so a swapped range or index gives wrong entries; the block has 3 * 2 *
  // 4 * 5 = 120 of them.
  const int n[4] = {3, 2, 4, 5};
  const int size = n[0] * n[1] * n[2] * n[3];
  std::vector<double> V(size);
  for (auto& x : V) x = u(g);
  auto at = [&](int i, int j, int k, int l) { return i + n[0] * (j + n[1] * (k + n[2] * l)); };
  // (kind: the contracted indices, the output's indices)
  const struct {
    int c1, c2, o1, o2;
  } kinds[4] = {{1, 3, 0, 2}, {0, 2, 1, 3}, {0, 3, 1, 2}, {1, 2, 0, 3}};
  using Con = void (*)(const double*, const double*, double*, int, int, int, int);
  using Fill = void (*)(double*, const double*, const double*, int, int, int, int, double);
  const Con con[4] = {qm_VijklDjl, qm_VijklDik, qm_VijklDil, qm_VijklDjk};
  const Fill fill[4] = {qm_PijklDjl, qm_PijklDik, qm_PijklDil, qm_PijklDjk};
  for (int t = 0; t < 4; ++t) {
    const auto& k = kinds[t];
    // F starts at 0.25 because the contraction adds to its output; P below starts at 0.5 for the
    // same reason.
    std::vector<double> D(n[k.c1] * n[k.c2]), F(n[k.o1] * n[k.o2], 0.25), M(n[k.o1] * n[k.o2]);
    for (auto& x : D) x = u(g);
    for (auto& x : M) x = u(g);
    con[t](V.data(), D.data(), F.data(), n[0], n[1], n[2], n[3]);
    std::vector<double> P(size, 0.5);
    fill[t](P.data(), D.data(), M.data(), n[0], n[1], n[2], n[3], 1.5);
    for (int a = 0; a < n[k.o1]; ++a)
      for (int b = 0; b < n[k.o2]; ++b) {
        double s = 0.25;
        for (int c = 0; c < n[k.c1]; ++c)
          for (int d = 0; d < n[k.c2]; ++d) {
            // Puts the output and contracted indices back into i, j, k, l order; for the first
            // kind, a and b are i and k while c and d are j and l.
            int x[4];
            x[k.o1] = a;
            x[k.o2] = b;
            x[k.c1] = c;
            x[k.c2] = d;
            s += V[at(x[0], x[1], x[2], x[3])] * D[c + n[k.c1] * d];
            const double want = 0.5 + 1.5 * D[c + n[k.c1] * d] * M[a + n[k.o1] * b];
            EXPECT_NEAR(P[at(x[0], x[1], x[2], x[3])], want, 1e-14) << t;
          }
        EXPECT_NEAR(F[a + n[k.o1] * b], s, 1e-13) << t;
      }
  }
}

}  // namespace
}  // namespace qv
