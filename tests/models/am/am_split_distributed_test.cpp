// The collective split orthogonalisation over three blocks against the
// single-process one (itself proven by X^T S X = 1 and differences): the
// same blocks on every process count, for a small basis, for an o block
// large enough that the eigen-solver and the products divide their work over
// two processes, and with no v functions; a dependent o set stops.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "support/stop_expect.hpp"

namespace qv::am_split_distributed_test {
namespace {

using Vec = std::vector<double>;

class AmSplitCollective : public testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{1} << 26, 0);
    made = true;
  }
};

// A well-conditioned overlap of N functions: the Gram matrix of vectors
// near the unit ones, scaled to unit diagonal.
Vec overlap(int N) {
  Vec A(static_cast<size_t>(N) * N), S(packed_size(N));
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i)
      A[i + static_cast<size_t>(N) * j] = (i == j) + 0.5 * std::sin(0.7 + 1.3 * i + 0.9 * j * j) / std::sqrt(N);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += A[k + static_cast<size_t>(N) * i] * A[k + static_cast<size_t>(N) * j];
      S[packed_index(i, j)] = s;
    }
  Vec d(N);
  for (int i = 0; i < N; ++i) d[i] = 1.0 / std::sqrt(S[packed_index(i, i)]);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) S[packed_index(i, j)] *= d[i] * d[j];
  return S;
}

TEST_F(AmSplitCollective, BlocksAreThoseOfTheSingleProcessForm) {
  struct Case {
    int no, nv;
  };
  for (const Case c : {Case{6, 4}, Case{140, 12}, Case{5, 0}}) {
    const int N = c.no + c.nv;
    const Vec S = overlap(N);
    Vec Soo(packed_size(c.no)), Svo(static_cast<size_t>(c.nv) * c.no), Svv(packed_size(c.nv));
    for (int i = 0; i < c.no; ++i)
      for (int j = 0; j <= i; ++j) Soo[packed_index(i, j)] = S[packed_index(i, j)];
    for (int j = 0; j < c.no; ++j)
      for (int i = 0; i < c.nv; ++i) Svo[i + static_cast<size_t>(c.nv) * j] = S[packed_index(c.no + i, j)];
    for (int i = 0; i < c.nv; ++i)
      for (int j = 0; j <= i; ++j) Svv[packed_index(i, j)] = S[packed_index(c.no + i, c.no + j)];
    Vec Xoo(static_cast<size_t>(c.no) * c.no), Xvo(static_cast<size_t>(c.no) * c.nv + 1, 7.0),
        Xvv(static_cast<size_t>(c.nv) * c.nv + 1, 7.0);
    am_S12(Xoo.data(), Xvo.data(), Xvv.data(), Soo.data(), Svo.data(), Svv.data(), c.no, c.nv);
    if (!master) continue;
    Vec X(static_cast<size_t>(N) * N);
    am_S12_1p(X.data(), S.data(), c.no, c.nv);
    double doo = 0.0, dvo = 0.0, dvv = 0.0, size = 0.0;
    for (int j = 0; j < c.no; ++j)
      for (int i = 0; i < c.no; ++i)
        doo = std::fmax(doo, std::fabs(Xoo[i + c.no * j] - X[i + static_cast<size_t>(N) * j]));
    for (int j = 0; j < c.nv; ++j) {
      for (int i = 0; i < c.no; ++i) {
        const double x = X[i + static_cast<size_t>(N) * (c.no + j)];
        dvo = std::fmax(dvo, std::fabs(Xvo[i + c.no * j] - x));
        size = std::fmax(size, std::fabs(x));
      }
      for (int i = 0; i < c.nv; ++i)
        dvv = std::fmax(dvv, std::fabs(Xvv[i + c.nv * j] - X[c.no + i + static_cast<size_t>(N) * (c.no + j)]));
    }
    EXPECT_LT(doo, 1e-11) << c.no;
    EXPECT_LT(dvo, 1e-11) << c.no;
    EXPECT_LT(dvv, 1e-11) << c.no;
    if (c.nv > 0) {
      EXPECT_GT(size, 0.05) << c.no;  // the v functions are projected
    } else {
      EXPECT_EQ(Xvo[0], 7.0);  // nothing written without v functions
      EXPECT_EQ(Xvv[0], 7.0);
    }
  }
}

TEST_F(AmSplitCollective, DependentFunctionsStop) {
  if (Nproc > 1) GTEST_SKIP() << "the stop ends the whole group";
  const Vec Soo = {1.0, 1.0, 1.0};  // two equal functions
  Vec Xoo(4);
  QV_EXPECT_STOP(am_S12(Xoo.data(), nullptr, nullptr, Soo.data(), nullptr, nullptr, 2, 0), "eigenvalue .* of S_oo");
}

}  // namespace
}  // namespace qv::am_split_distributed_test
