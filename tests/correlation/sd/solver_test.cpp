// The doubles vector arithmetic against dense sums, and the doubles linear
// solver: with diagonal Fock blocks the first step is exact (T = -G0/D);
// with non-diagonal symmetric blocks T solves the equations, checked by the
// operator written out in dense loops; a zero right-hand side gives T = 0;
// a negative threshold runs to the limit and says so. 1, 2, 3 and 5
// processes (with 5 some own no slice).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "correlation/sd/ao/ao.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv::solver_test {
namespace {

namespace r = sd_rec;
using test::Dense;

constexpr int No = 3, Nv = 5;

class Solver : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

void put_whole(const char* name, const std::vector<double>& v, int rows, int cols) {
  rsd_alloc(name, rows, cols, 0, 0, 1);
  if (master && !v.empty()) disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
}

std::vector<double> energies_o() { return {-1.3, -0.7, -0.45}; }
std::vector<double> energies_v() { return {0.2, 0.35, 0.6, 0.9, 1.4}; }

// Symmetric Fock block with the energies on the diagonal and small couplings.
std::vector<double> fock(const std::vector<double>& e, double off) {
  const int n = static_cast<int>(e.size());
  std::vector<double> F(n * n);
  for (int q = 0; q < n; ++q)
    for (int p = 0; p < n; ++p) F[p + n * q] = p == q ? e[p] : off * std::cos(1.7 * (p + q) + 0.3 * p * q);
  return F;
}

TEST_F(Solver, VectorArithmeticIsItsSums) {
  const Dense X = test::dense(1, Nv, Nv, No, No), Y = test::dense(2, Nv, Nv, No, No);
  test::put(r::kTvvoo, X);
  test::put(r::kGvvoo, Y);
  // Y = 0.5 Y + 2 (2X - X~)
  const double w = 2.0;
  rsd_add_vvoo(r::kGvvoo, r::kTvvoo, &w, 0, 0, 1, 0.5, No, Nv, 1);
  Dense want = Y;
  for (int64_t j = 0; j < No; ++j)
    for (int64_t i = 0; i < No; ++i)
      for (int64_t b = 0; b < Nv; ++b)
        for (int64_t a = 0; a < Nv; ++a)
          want.at(a, b, i, j) = 0.5 * Y.at(a, b, i, j) + 2.0 * (2.0 * X.at(a, b, i, j) - X.at(b, a, i, j));
  EXPECT_LT(test::relative_error(test::gather(r::kGvvoo, Nv, Nv, No, No), want), 1e-15);
  // Spin-adapted and plain dot products.
  double adapted = 0.0, plain = 0.0, d[2] = {0.0, 0.0};
  for (int64_t j = 0; j < No; ++j)
    for (int64_t i = 0; i < No; ++i)
      for (int64_t b = 0; b < Nv; ++b)
        for (int64_t a = 0; a < Nv; ++a) {
          adapted += X.at(a, b, i, j) * (2.0 * want.at(a, b, i, j) - want.at(b, a, i, j));
          plain += X.at(a, b, i, j) * want.at(a, b, i, j);
        }
  rsd_dot_vvoo(r::kTvvoo, r::kGvvoo, d, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(r::kTvvoo, r::kGvvoo, d + 1, 0, 0, -1, No, Nv);
  if (master) {
    EXPECT_NEAR(d[0], adapted, 1e-12 * std::abs(adapted));
    EXPECT_NEAR(d[1], plain, 1e-12 * std::abs(plain));
  }
  // X = -Y / D over a NaN old X (e = 0 must not read it).
  put_whole(r::kEo, energies_o(), 1, No);
  put_whole(r::kEv, energies_v(), 1, Nv);
  rsd_evvoo(r::kTvvoo, r::kGvvoo, r::kEo, r::kEv, No, Nv, 0.0, -1.0, -1);
  Dense q = want;
  const auto eo = energies_o(), ev = energies_v();
  for (int64_t j = 0; j < No; ++j)
    for (int64_t i = 0; i < No; ++i)
      for (int64_t b = 0; b < Nv; ++b)
        for (int64_t a = 0; a < Nv; ++a) q.at(a, b, i, j) = -want.at(a, b, i, j) / (ev[a] + ev[b] - eo[i] - eo[j]);
  EXPECT_LT(test::relative_error(test::gather(r::kTvvoo, Nv, Nv, No, No), q), 1e-15);
  for (const char* n : {r::kEv, r::kEo, r::kGvvoo, r::kTvvoo}) disk_free(n);
}

// The inner corner of a full-space vector (NO = 4, NV = 6 around No = 3,
// Nv = 5; 4 slices against 3, so with 5 processes the owners differ in
// count): big -> small copies the corner, small -> big writes it back and
// leaves every other element of big as it was.
TEST_F(Solver, InnerSubsetCopiesTheCornerBothWays) {
  constexpr int NO = 4, NV = 6;
  const Dense big = test::dense(3, NV, NV, NO, NO), small = test::dense(4, Nv, Nv, No, No);
  test::put(r::kRVVOO, big);
  test::put(r::kRvvoo, small);
  rsd_subset_vvoo(r::kRVVOO, r::kRvvoo, NO, NV, No, Nv, 1);
  Dense corner = small;
  for (int64_t j = 0; j < No; ++j)
    for (int64_t i = 0; i < No; ++i)
      for (int64_t b = 0; b < Nv; ++b)
        for (int64_t a = 0; a < Nv; ++a) corner.at(a, b, i, j) = big.at(a, b, i, j);
  EXPECT_EQ(test::gather(r::kRvvoo, Nv, Nv, No, No).v, corner.v);
  EXPECT_EQ(test::gather(r::kRVVOO, NV, NV, NO, NO).v, big.v);
  test::overwrite(r::kRvvoo, small);
  rsd_subset_vvoo(r::kRVVOO, r::kRvvoo, NO, NV, No, Nv, 0);
  Dense merged = big;
  for (int64_t j = 0; j < No; ++j)
    for (int64_t i = 0; i < No; ++i)
      for (int64_t b = 0; b < Nv; ++b)
        for (int64_t a = 0; a < Nv; ++a) merged.at(a, b, i, j) = small.at(a, b, i, j);
  EXPECT_EQ(test::gather(r::kRVVOO, NV, NV, NO, NO).v, merged.v);
  disk_free(r::kRvvoo);
  disk_free(r::kRVVOO);
}

struct Solution {
  std::string out;
  Dense T;
};

void put_problem(const Dense& G0, double off) {
  put_whole(r::kFoo, fock(energies_o(), off), No, No);
  put_whole(r::kFvv, fock(energies_v(), off), Nv, Nv);
  put_whole(r::kEo, energies_o(), 1, No);
  put_whole(r::kEv, energies_v(), 1, Nv);
  test::put(r::kRvvoo, G0);
  Dense garbage = G0;
  for (double& x : garbage.v) x = 7.0;
  test::put(r::kTvvoo, garbage);
}

Solution solve(const Dense& G0, double off, double thr) {
  put_problem(G0, off);
  if (master) testing::internal::CaptureStdout();
  r_T2_it(r::kFoo, r::kFvv, r::kEo, r::kEv, r::kRvvoo, r::kTvvoo, thr, No, Nv);
  Solution run;
  if (master) run.out = testing::internal::GetCapturedStdout();
  run.T = test::gather(r::kTvvoo, Nv, Nv, No, No);
  // The work records are gone: the caller's T is the newest record again.
  disk_free(r::kTvvoo);
  for (const char* n : {r::kRvvoo, r::kEv, r::kEo, r::kFvv, r::kFoo}) disk_free(n);
  return run;
}

// (A T)_abij with the Fock blocks of the test.
Dense apply_dense(const Dense& T, double off) {
  const auto Fo = fock(energies_o(), off), Fv = fock(energies_v(), off);
  Dense R = T;
  for (int64_t j = 0; j < No; ++j)
    for (int64_t i = 0; i < No; ++i)
      for (int64_t b = 0; b < Nv; ++b)
        for (int64_t a = 0; a < Nv; ++a) {
          double s = 0.0;
          for (int64_t c = 0; c < Nv; ++c) s += Fv[a + Nv * c] * T.at(c, b, i, j) + Fv[b + Nv * c] * T.at(a, c, i, j);
          for (int64_t k = 0; k < No; ++k) s -= Fo[k + No * i] * T.at(a, b, k, j) + Fo[k + No * j] * T.at(a, b, i, k);
          R.at(a, b, i, j) = s;
        }
  return R;
}

TEST_F(Solver, DiagonalFockIsExactInOneStep) {
  const Dense G0 = test::pair_symmetric(test::dense(3, Nv, Nv, No, No));
  const Solution run = solve(G0, 0.0, 1e-10);
  Dense want = G0;
  const auto eo = energies_o(), ev = energies_v();
  for (int64_t j = 0; j < No; ++j)
    for (int64_t i = 0; i < No; ++i)
      for (int64_t b = 0; b < Nv; ++b)
        for (int64_t a = 0; a < Nv; ++a) want.at(a, b, i, j) = -G0.at(a, b, i, j) / (ev[a] + ev[b] - eo[i] - eo[j]);
  EXPECT_LT(test::relative_error(run.T, want), 1e-13);
  if (master) {
    EXPECT_EQ(run.out.find(" it= 1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" it= 0: g="), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" converged.\n"), std::string::npos) << run.out;
  }
}

TEST_F(Solver, NonDiagonalFockSolvesTheEquations) {
  const Dense G0 = test::pair_symmetric(test::dense(4, Nv, Nv, No, No));
  const Solution run = solve(G0, 0.05, 1e-11);
  Dense AT = apply_dense(run.T, 0.05);
  for (size_t x = 0; x < AT.v.size(); ++x) AT.v[x] += G0.v[x];
  double worst = 0.0;
  for (double x : AT.v) worst = std::max(worst, std::abs(x));
  EXPECT_LT(worst, 1e-9);
  if (master) {
    EXPECT_NE(run.out.find(" it= 1"), std::string::npos) << run.out;  // the couplings need more than one step
    EXPECT_NE(run.out.find(" converged.\n"), std::string::npos) << run.out;
  }
}

TEST_F(Solver, ZeroRightHandSideGivesZero) {
  Dense G0 = test::dense(5, Nv, Nv, No, No);
  for (double& x : G0.v) x = 0.0;
  const Solution run = solve(G0, 0.05, 1e-10);
  for (double x : run.T.v) EXPECT_EQ(x, 0.0);
  if (master) {
    EXPECT_NE(run.out.find(" converged.\n"), std::string::npos) << run.out;
  }
}

TEST_F(Solver, ANormThatIsNotANumberStopsAtOnce) {
  Dense G0 = test::pair_symmetric(test::dense(7, Nv, Nv, No, No));
  G0.at(1, 2, 0, 1) = G0.at(2, 1, 1, 0) = std::nan("");
  const Solution run = solve(G0, 0.05, 1e-10);
  if (master) {
    EXPECT_NE(run.out.find(" r_T2_it: the residual norm is not a number at it=0; iterations stopped"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(" it= 1"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("did not converge"), std::string::npos) << run.out;
  }
}

TEST_F(Solver, NegativeThresholdRunsToTheLimitAndSaysSo) {
  // The stop at the limit ends the whole group: one process only.
  if (Nproc > 1) return;
  put_problem(test::pair_symmetric(test::dense(6, Nv, Nv, No, No)), 0.05);
  QV_EXPECT_STOP(r_T2_it(r::kFoo, r::kFvv, r::kEo, r::kEv, r::kRvvoo, r::kTvvoo, -1.0, No, Nv),
                 " it=31: g=[^\n]*\n r_T2_it: g=[^\n]*\n doubles equations not converged in 32 iterations: no energy");
}

}  // namespace
}  // namespace qv::solver_test
