// Fit coefficients: the constrained density coefficients meet the charge
// exactly and the stationarity A d - v = mu s; the molecules' errors and
// coefficients, split over the processes, equal mdf_FJ_1p's on the master.
#include "molbf/fit_evaluation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "molbf/fit_errors.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using namespace qv_test;

class FitEvaluation : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

TEST_F(FitEvaluation, ConstrainedCoefficientsCarryTheCharge) {
  const int m = 5;
  std::mt19937 g(3);
  const Matrix A = random_spd(m, g), v = random_matrix(m, 1, g), s = random_matrix(m, 1, g);
  const std::vector<double> Ap = pack(A, m);
  for (double N : {0.0, 3.0, -2.5}) {
    std::vector<double> d(m);
    mdf_do_1p(d.data(), Ap.data(), v.data(), s.data(), m, N);
    double sd = 0.0, ss = 0.0, rs = 0.0;
    const Matrix r = mul(A, d, m, m, 1);
    std::vector<double> res(m);
    for (int i = 0; i < m; ++i) {
      res[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] - v[static_cast<size_t>(i)];
      sd += s[static_cast<size_t>(i)] * d[static_cast<size_t>(i)];
      ss += s[static_cast<size_t>(i)] * s[static_cast<size_t>(i)];
      rs += s[static_cast<size_t>(i)] * res[static_cast<size_t>(i)];
    }
    EXPECT_NEAR(sd, N, 1e-12);
    // The multiplier is not an output of mdf_do_1p, so it is recovered by projection: if res = mu
    // s then mu = (s . res) / (s . s), and each component must match. With s = (1, 2) and res =
    // (3, 6) that is 15 / 5 = 3.
    for (int i = 0; i < m; ++i) EXPECT_NEAR(res[static_cast<size_t>(i)], rs / ss * s[static_cast<size_t>(i)], 1e-12);
  }
}

TEST_F(FitEvaluation, MoleculesSplitOverProcessesSumToTheDirectFits) {
  int32_t L[2] = {-1, 0}, n1[1] = {2}, c1[1] = {0}, o1[1] = {1};
  const int32_t* n[2] = {nullptr, n1};
  const int32_t* c[2] = {nullptr, c1};
  const int32_t* o[2] = {nullptr, o1};
  const int32_t h2[2] = {1, 1}, h3[3] = {1, 1, 1};
  const int32_t* elements[2] = {h2, h3};
  // The second molecule belongs to process 1 when there is one; with a single process 1 % 1 = 0
  // gives both to process 0.
  const int32_t Nq[2] = {2, 3}, electrons[2] = {2, 2}, owners[2] = {0, 1 % Nproc};
  // Each process draws the same numbers from the fixed seed, so the references can be computed
  // locally.
  std::mt19937 g(8);
  std::vector<std::vector<double>> Ap;
  std::vector<Matrix> V;
  for (int nf : {4, 6}) {
    Ap.push_back(pack(random_spd(nf, g), nf));
    V.push_back(random_matrix(nf, 4, g));
  }
  const double* a[2] = {Ap[0].data(), Ap[1].data()};
  const double* v[2] = {V[0].data(), V[1].data()};
  std::vector<double> sdf{0.8, 1.3}, cb{0.6, 0.8, -0.8, 0.6}, z{0.5, 0.2, 0.0, 0.0};
  double* sd1[1] = {sdf.data()};
  double** sdfs[2] = {nullptr, sd1};
  double* b1[1] = {cb.data()};
  double** C[2] = {nullptr, b1};
  const double* C0[2] = {nullptr, z.data()};
  double errors[4];
  double* X[2];
  mdf_eval(errors, X, C0, C, sdfs, a, v, elements, Nq, electrons, owners, n, c, o, L, 2);
  if (master) {
    for (int i = 0; i < 2; ++i) {
      double e[2];
      // Four right-hand sides times one function per atom: 8 and 12 numbers.
      std::vector<double> x(static_cast<size_t>(4 * Nq[i]));
      mdf_FJ_1p(e, x.data(), C0, C, sdfs, a[i], v[i], elements[i], L, n, c, o, Nq[i], electrons[i]);
      EXPECT_EQ(errors[2 * i], e[0]);
      EXPECT_EQ(errors[2 * i + 1], e[1]);
      for (size_t j = 0; j < x.size(); ++j) EXPECT_EQ(X[i][j], x[j]);
    }
    // The molecules lie back to back in one block, the first taking 4 x 2 = 8 numbers; the free of
    // X[0] thus covers both, and X[1] must not be freed by itself.
    EXPECT_EQ(X[1], X[0] + 8);
  }
  arena_free(X[0]);

  // Contracted blocks: the owned molecules as mdf_Vo_1p makes them, the
  // others untouched; then their constrained coefficients carry the charge.
  std::vector<std::vector<double>> Ab = Ap, Wb = Ap, Vb, sb;
  for (int i = 0; i < 2; ++i) {
    Vb.emplace_back(V[static_cast<size_t>(i)].begin(), V[static_cast<size_t>(i)].end());
    sb.emplace_back(static_cast<size_t>(2 * Nq[i]), 0.0);
    for (int at = 0; at < Nq[i]; ++at) sb.back()[static_cast<size_t>(2 * at)] = sdf[0], sb.back()[static_cast<size_t>(2 * at + 1)] = sdf[1];
  }
  // Taken before mdf_Vo, which overwrites the blocks of owned molecules in place.
  const auto Aref = Ab, Wref = Wb, Vref = Vb, sref = sb;
  double* ap[2] = {Ab[0].data(), Ab[1].data()};
  double* wp[2] = {Wb[0].data(), Wb[1].data()};
  double* vp[2] = {Vb[0].data(), Vb[1].data()};
  double* spp[2] = {sb[0].data(), sb[1].data()};
  mdf_Vo(ap, wp, vp, spp, C0, C, elements, Nq, L, n, c, o, owners, 2, 1);
  for (int i = 0; i < 2; ++i) {
    std::vector<double> A1 = Aref[static_cast<size_t>(i)], W1 = Wref[static_cast<size_t>(i)],
                        V1 = Vref[static_cast<size_t>(i)], s1 = sref[static_cast<size_t>(i)];
    // Molecules of other processes skip the reference step, so the comparison below requires
    // mdf_Vo to have left them as they were. Whole buffers are compared, the tails past the
    // contracted part included.
    if (owners[i] == Iproc) mdf_Vo_1p(A1.data(), W1.data(), V1.data(), s1.data(), C0, C, elements[i], L, n, c, o, Nq[i], 1);
    EXPECT_EQ(A1, Ab[static_cast<size_t>(i)]);
    EXPECT_EQ(W1, Wb[static_cast<size_t>(i)]);
    EXPECT_EQ(V1, Vb[static_cast<size_t>(i)]);
    EXPECT_EQ(s1, sb[static_cast<size_t>(i)]);
  }
  double* d[2];
  // Must follow mdf_Vo: it takes the contracted blocks, whose sizes come from o rather than n,
  // here Nq[i] functions for each molecule.
  mdf_do(d, ap, vp, spp, elements, Nq, electrons, owners, o, L, 2);
  for (int i = 0; i < 2; ++i) {
    if (owners[i] != Iproc) {
      // A process owning nothing keeps its empty block at d[0].
      if (i > 0 || owners[1] == Iproc) {
        // A process that owns molecule 1 but not 0 must have null at d[0]; for one that owns
        // neither, just d[1] is checked.
        EXPECT_EQ(d[i], nullptr);
      }
      continue;
    }
    double q = 0.0;
    // For an owned molecule sb now holds contracted charges in its first Nq[i] entries, so the sum
    // stops there, not at 2 Nq[i].
    for (int k = 0; k < Nq[i]; ++k) q += sb[static_cast<size_t>(i)][static_cast<size_t>(k)] * d[i][k];
    EXPECT_NEAR(q, electrons[i], 1e-10);
  }
  // One free for the whole block: it starts at d[0], or at d[1] for a process that owns just the
  // second molecule.
  arena_free(d[0] != nullptr ? d[0] : d[1]);
}

}  // namespace
}  // namespace qv
