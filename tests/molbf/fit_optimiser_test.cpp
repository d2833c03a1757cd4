// Fit-function optimisation over two small molecules from the starting
// functions: the step from the analytic Hessian equals the step from the
// differenced one; F never rises between iterations and every accepted trial
// lowers it; with the contracted functions held (o absent) only the fixed
// functions move.
#include "molbf/fit_optimiser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "molbf/fit_functions.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using namespace qv_test;

class FitOptimiser : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

// The tables are indexed by element number and then by l. Rows 1 and 8 alone hold data, and a row
// with L = -1 has null entries. The pointer tables address the object's own members, so a copy
// would still read and write the coefficients of its source; construct a new Training instead. The
// fixed seed makes two objects start from identical matrices.
struct Training {
  int32_t L[9] = {-1, 0, -1, -1, -1, -1, -1, -1, 1};
  int32_t n1[1] = {3}, n8[2] = {3, 2}, c1[1] = {0}, c8[2] = {0, 0}, o1[1] = {1}, o8[2] = {1, 1};
  const int32_t* n[9] = {nullptr, n1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n8};
  const int32_t* c[9] = {nullptr, c1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c8};
  const int32_t* o[9] = {nullptr, o1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, o8};
  const int32_t m0[3] = {8, 1, 1}, m1[2] = {1, 1};
  const int32_t* elements[2] = {m0, m1};
  const int32_t Nq[2] = {3, 2}, qo[9] = {0, 1, 0, 0, 0, 0, 0, 0, 6}, electrons[2] = {10, 2};
  int32_t owners[2] = {0, 0};
  std::vector<std::vector<double>> Ap;
  std::vector<Matrix> V;
  const double* a[2];
  const double* v[2];
  const double weights[2] = {1.0, 0.5};
  const char* names[2] = {"water", "dihydrogen"};
  std::vector<double> sdf1{0.9, 1.6, 0.4}, sdf8s{1.1, 2.3, 0.6}, sdf8p{0.2, 0.5};
  double* sd1[1] = {sdf1.data()};
  double* sd8[2] = {sdf8s.data(), sdf8p.data()};
  double** sdf[9] = {nullptr, sd1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, sd8};
  // The sizes are the squares of the counts in n1 and n8: 3 x 3 = 9 for the s blocks and 2 x 2 = 4
  // for the oxygen p block.
  std::vector<double> cH = std::vector<double>(9), cOs = std::vector<double>(9), cOp = std::vector<double>(4),
                      zH = std::vector<double>(9), zO = std::vector<double>(9), e1 = std::vector<double>(3),
                      e8s = std::vector<double>(3), e8p = std::vector<double>(2);
  double* bH[1] = {cH.data()};
  double* bO[2] = {cOs.data(), cOp.data()};
  double** C[9] = {nullptr, bH, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, bO};
  double* v1[1] = {e1.data()};
  double* v8[2] = {e8s.data(), e8p.data()};
  double** eps[9] = {nullptr, v1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, v8};
  double* C0[9] = {nullptr, zH.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, zO.data()};
  double ref[4];
  Training() {
    std::mt19937 g(41);
    // Water has 3 s and 2 x 3 p functions on oxygen plus 3 s on each hydrogen, 15 in all;
    // dihydrogen has 3 + 3 = 6. A change to n1 or n8 must be carried over here.
    const int nf[2] = {3 + 6 + 3 + 3, 6};
    for (int i = 0; i < 2; ++i) {
      Ap.push_back(pack(random_spd(nf[i], g), nf[i]));
      V.push_back(random_matrix(nf[i], 4, g));
      // Growing Ap or V moves the inner vectors but keeps their heap buffers, so pointers taken in
      // the first pass stay valid after the second push_back.
      a[i] = Ap.back().data();
      v[i] = V.back().data();
    }
    // With one process 1 % 1 = 0 leaves both molecules on process 0; with two or more the second
    // molecule goes to process 1.
    owners[1] = 1 % Nproc;
    testing::internal::CaptureStdout();
    mdf_C0(ref, C, eps, C0, sdf, a, v, 0.5, weights, elements, Nq, names, owners, qo, n, L, 2, 9, 0);
    testing::internal::GetCapturedStdout();
    mpi_message(ref, 4, kMsgDouble, 0, 'b');
  }
  // C0 and C are updated in place, so a second call on the same object starts from the moved
  // coefficients.
  std::string run(int iterations, int numeric, bool contracted) {
    double errors[4];
    testing::internal::CaptureStdout();
    mdf_opt(errors, ref, C0, C, sdf, a, 0.5, 0.2, 1e-10, v, weights, elements, Nq, electrons, names, owners, qo, n,
            c, contracted ? o : nullptr, L, 2, 9, 1, iterations, 16, numeric, 0);
    return testing::internal::GetCapturedStdout();
  }
  // The contracted blocks come first with 9 + 9 + 4 = 22 values, then 9 + 9 for the fixed
  // functions, 40 in all. The test with held contractions splits at index 22 and depends on this
  // order.
  std::vector<double> all() const {
    std::vector<double> x;
    for (const auto* b : {&cH, &cOs, &cOp, &zH, &zO}) x.insert(x.end(), b->begin(), b->end());
    return x;
  }
};

// std::stod skips leading blanks and stops where the number ends, but throws if no number follows,
// so a key must be one that the output puts only before numbers.
std::vector<double> values_after(const std::string& out, const std::string& key) {
  std::vector<double> x;
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
    x.push_back(std::stod(out.substr(at + key.size())));
  return x;
}

TEST_F(FitOptimiser, AnalyticAndDifferencedHessiansTakeTheSameStep) {
  Training t1, t2;
  const std::string a = t1.run(2, 0, true), b = t2.run(2, 1, true);
  const std::vector<double> x1 = t1.all(), x2 = t2.all();
  for (size_t i = 0; i < x1.size(); ++i) EXPECT_NEAR(x1[i], x2[i], 1e-6) << i;
  if (master) {
    EXPECT_NE(a.find(" Nx=9,4"), std::string::npos) << a;
    // The differenced energies check the gradient: " g(i)=g, g - dF/dx"
    // (central differences of step 1e-4: errors near 1e-8 times the third
    // derivative), against a gradient far above that.
    const std::vector<double> gi = values_after(b, ")="), di = values_after(b, ", ");
    // Nine values match the first count in "Nx=9,4". The run has two iterations, so the
    // differenced gradient is expected once and not per iteration.
    ASSERT_EQ(gi.size(), 9u);
    double gmax = 0.0;
    for (double x : gi) gmax = std::max(gmax, std::fabs(x));
    EXPECT_GT(gmax, 1e-2);
    for (double d : di) EXPECT_LT(std::fabs(d), 1e-5);
  }
}

TEST_F(FitOptimiser, ObjectiveNeverRises) {
  Training t;
  const std::string out = t.run(6, 0, true);
  // The return comes after the run because the other processes may own a molecule and have to take
  // part in it.
  if (!master) return;
  const std::vector<double> F = values_after(out, ": F=");
  ASSERT_EQ(F.size(), 6u) << out;
  // The 1e-14 leaves room for rounding once F has settled. The strict comparison of last with
  // first then fails an optimiser that never moves.
  for (size_t k = 1; k < F.size(); ++k) EXPECT_LE(F[k], F[k - 1] + 1e-14) << out;
  EXPECT_LT(F.back(), F.front());
  for (size_t at = out.find("*c="); at != std::string::npos; at = out.find("*c=", at + 1))
    EXPECT_LE(std::stod(out.substr(out.find("dF=", at) + 3)), 0.0);
}

TEST_F(FitOptimiser, HeldContractionsMoveOnlyTheFixedFunctions) {
  Training t;
  const std::vector<double> before = t.all();
  const std::string out = t.run(3, 0, false);
  const std::vector<double> after = t.all();
  // Held blocks must keep their exact bits, hence no tolerance.
  for (size_t i = 0; i < 22; ++i) EXPECT_EQ(after[i], before[i]) << i;
  double moved = 0.0;
  for (size_t i = 22; i < after.size(); ++i) moved += std::fabs(after[i] - before[i]);
  EXPECT_GT(moved, 0.0);
  if (master) {
    EXPECT_NE(out.find(" Nx=4,4"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace qv
