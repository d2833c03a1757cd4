// The J and K benches of the single-process stores: the first J energy of
// a random density equals the dense contraction over the expanded tensor
// (the second, the expanded products dotted with the expanded tensor,
// counts the pair blocks of the products' weights again and is only
// printed), and every printed K element of a unit density is -1/2 of its
// tensor reference (the factor the bench documents), with or without the
// hybrid blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/fock_checks_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/supermatrix_1p.hpp"

namespace qv {
namespace {

using QmFockChecks = test::RandomSet;

int64_t pair_at(int64_t a, int64_t b) { return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; }

const int32_t kZ2[2] = {8, 1};
const double kR2[6] = {0.0, 0.0, 0.0, 0.3, -0.4, 1.7};

TEST_F(QmFockChecks, JEnergyTwoWaysAndKAgainstTheTensor) {
  char* b = make("m 1 0 0 0", false);
  int32_t off[5];
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ2, b, 2);
  const int n = off[4];
  for (int bits : {0, 4}) {
    qmp::seti(b, qmp::kTwoCentre, bits);
    int32_t n0, n1;
    qm_numR(&n0, &n1, off, 2, bits, 4);
    std::vector<double> R(n0 + n1 + 1);
    qm_Rn_1p(R.data(), kR2, kZ2, b, 2, 4, 0);
    std::vector<double> D(n * (n + 1) / 2);
    std::mt19937 g(9);
    std::uniform_real_distribution<double> u(-1, 1);
    for (double& x : D) x = u(g);
    testing::internal::CaptureStdout();
    qm_test_DJ(D.data(), R.data(), off, 2, bits);
    std::istringstream j(testing::internal::GetCapturedStdout());
    std::string line;
    std::vector<double> E;
    while (std::getline(j, line))
      if (line.rfind("E=", 0) == 0) E.push_back(std::stod(line.substr(2)));
    ASSERT_EQ(E.size(), 2u);
    // The first is the J energy: the dense contraction over the expanded tensor.
    std::vector<double> S(pair_at(pair_at(n - 1, n - 1), pair_at(n - 1, n - 1)) + 1, 0.0);
    qm_movRn_1p(S.data(), R.data(), off, 2, bits, 4, 1);
    double dense = 0;
    for (int a = 0; a < n; ++a)
      for (int c = 0; c < n; ++c)
        for (int x = 0; x < n; ++x)
          for (int y = 0; y < n; ++y) dense += 0.5 * S[pair_at(pair_at(a, c), pair_at(x, y))] * D[pair_at(a, c)] * D[pair_at(x, y)];
    EXPECT_NEAR(E[0], dense, 2e-8) << bits;
    EXPECT_TRUE(std::isfinite(E[1]));
    EXPECT_GT(std::fabs(E[0]), 1e-2);

    testing::internal::CaptureStdout();
    qm_test_FK(R.data(), off, 2, bits);
    std::istringstream k(testing::internal::GetCapturedStdout());
    int lines = 0, nonzero = 0;
    while (std::getline(k, line)) {
      int i, c, index, e;
      double h, d;
      if (std::sscanf(line.c_str(), "%d %d %d %d %lf (%lf)", &i, &c, &index, &e, &h, &d) != 6) continue;
      ++lines;
      if (std::fabs(h) > 1e-6) ++nonzero;
      EXPECT_NEAR(d, 3 * h, 4e-8) << line;  // h = -r/2, so h - r = 3 h
    }
    const int pairs = n * (n + 1) / 2;
    EXPECT_EQ(lines, pairs * pairs);
    EXPECT_GT(nonzero, pairs);
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
