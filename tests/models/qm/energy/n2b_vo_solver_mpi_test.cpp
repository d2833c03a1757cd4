// The virtual-occupied rotation solver over 1, 2 and 3 processes on four
// blocks (uneven occupied and virtual counts), every block its own domain,
// X by whole rows of the owned domains and Foo, Fvv by half: the solution
// of the dense equations X Fvv - Foo X = -B (from the eigenvectors of Foo
// and Fvv), with and without the level shift (printed " de ="), and the
// edges: B = 0 ends at once with X = 0, limit 0 returns X = 0 undecided,
// a too long first step is clipped to tmax and stops the call.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_vo_solver.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;
constexpr int kN = 4;
const Ints kOcc{0, 1, 3, 4, 6}, kVirt{0, 2, 3, 6, 7};
constexpr int kNo = 6, kNv = 7;

// A matrix in the arena over the entries keep() accepts, from dense D
// (rows ro, columns co, by rows).
SparseBlockMatrix* make(const Vec& D, const Ints& ro, const Ints& co, bool lower, int Nc, bool (*keep)(int, int)) {
  SparseBlockMatrix* M = mi_ma0(kN);
  Ints cols;
  M->row_start[0] = 0;
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k)
      if ((!lower || k <= i) && keep(i, k)) cols.push_back(k);
    M->row_start[i + 1] = static_cast<int32_t>(cols.size());
  }
  M = mi_ma1(M, kN);
  std::copy(cols.begin(), cols.end(), M->col_list);
  M = mi_ma(M, co.data(), ro.data(), kN, 0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = co[k + 1] - co[k];
      for (int r = 0; r < ro[i + 1] - ro[i]; ++r)
        for (int c = 0; c < nk; ++c) M->table[e][r * nk + c] = D[(ro[i] + r) * Nc + co[k] + c];
    }
  return M;
}

bool own_row(int i, int) { return i % Nproc == Iproc; }
bool own_pair(int i, int k) { return (i + k) % Nproc == Iproc; }

Vec symmetric(std::mt19937& g, int n, double lo, double step, double off) {
  std::uniform_real_distribution<double> u(-off, off);
  Vec A(n * n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < r; ++c) A[r * n + c] = A[c * n + r] = u(g);
    A[r * n + r] = lo + step * r;
  }
  return A;
}

// Dense solution through the eigenvectors of Foo and Fvv.
Vec solve(const Vec& Foo, const Vec& Fvv, const Vec& B) {
  auto eig = [](const Vec& A, int n, Vec& V, Vec& e) {
    Vec P(n * (n + 1) / 2);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= r; ++c) P[r * (r + 1) / 2 + c] = A[r * n + c];
    V.resize(n * n), e.resize(n);
    jacdiag(P.data(), V.data(), e.data(), n, 0);  // columns of V
  };
  Vec Vo, eo, Vv, ev;
  eig(Foo, kNo, Vo, eo);
  eig(Fvv, kNv, Vv, ev);
  Vec T(kNo * kNv, 0.0), X(kNo * kNv, 0.0);
  for (int p = 0; p < kNo; ++p)
    for (int q = 0; q < kNv; ++q) {
      double s = 0.0;
      for (int i = 0; i < kNo; ++i)
        for (int a = 0; a < kNv; ++a) s += Vo[i + p * kNo] * B[i * kNv + a] * Vv[a + q * kNv];
      T[p * kNv + q] = -s / (ev[q] - eo[p]);
    }
  for (int i = 0; i < kNo; ++i)
    for (int a = 0; a < kNv; ++a) {
      double s = 0.0;
      for (int p = 0; p < kNo; ++p)
        for (int q = 0; q < kNv; ++q) s += Vo[i + p * kNo] * T[p * kNv + q] * Vv[a + q * kNv];
      X[i * kNv + a] = s;
    }
  return X;
}

struct Solve {
  int status;
  Vec X;  // dense, summed over the processes
  std::string out;
};

Solve run(const Vec& Foo, const Vec& Fvv, const Vec& B, double dmin, double tmax, int limit) {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0), made = true;
  const Ints domain{0, 1, 2, 3}, owner{0, 1 % Nproc, 2 % Nproc, 3 % Nproc};
  SparseBlockMatrix* Mx = make(Vec(kNo * kNv, 0.0), kOcc, kVirt, false, kNv, own_row);
  SparseBlockMatrix* Mb = make(B, kOcc, kVirt, false, kNv, own_row);
  SparseBlockMatrix* Mo = make(Foo, kOcc, kOcc, true, kNo, own_pair);
  SparseBlockMatrix* Mv = make(Fvv, kVirt, kVirt, true, kNv, own_pair);
  testing::internal::CaptureStdout();
  Solve r;
  r.status = qm_n1_Xvo(Mx->table, Mb->table, Mo->table, Mv->table, kVirt.data(), kOcc.data(), dmin, tmax, 0.0, 1e-11,
                       Mx->col_list, Mo->col_list, Mv->col_list, Mx->row_start, Mo->row_start, Mv->row_start,
                       domain.data(), owner.data(), kN, kN, limit, 1);
  r.out = testing::internal::GetCapturedStdout();
  r.X.assign(kNo * kNv, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int e = Mx->row_start[i]; e < Mx->row_start[i + 1]; ++e) {
      const int k = Mx->col_list[e], nk = kVirt[k + 1] - kVirt[k];
      for (int p = 0; p < kOcc[i + 1] - kOcc[i]; ++p)
        for (int c = 0; c < nk; ++c) r.X[(kOcc[i] + p) * kNv + kVirt[k] + c] = Mx->table[e][p * nk + c];
    }
  arena_free(Mx);
  mpi_message(r.X.data(), kNo * kNv, kMsgDouble, 0, '+');
  mpi_message(r.X.data(), kNo * kNv, kMsgDouble, 0, 'b');
  return r;
}

double maxdiff(const Vec& a, const Vec& b) {
  double d = 0.0;
  for (size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

TEST(QmN2bVoSolverMpi, SolvesTheDenseEquations) {
  std::mt19937 g(31);
  std::uniform_real_distribution<double> u(-0.2, 0.2);
  Vec B(kNo * kNv);
  for (double& x : B) x = u(g);
  struct Case {
    double omax, vmin, shift;
  };
  // Occupied levels up to omax, virtual from vmin; dmin 0.125.
  for (const Case& c : {Case{-0.3, 0.5, 0.0}, Case{-0.05, 0.05, 0.025}}) {
    const Vec Foo = symmetric(g, kNo, c.omax - 0.1 * (kNo - 1), 0.1, 0.01);
    const Vec Fvv = symmetric(g, kNv, c.vmin, 0.15, 0.01);
    const Solve r = run(Foo, Fvv, B, 0.125, 1e3, 200);
    EXPECT_EQ(r.status, kXvoConverged) << r.out;
    const Vec want = solve(Foo, Fvv, B);
    EXPECT_LT(maxdiff(r.X, want), 1e-9) << r.out;
    if (master) {
      char line[64];
      std::snprintf(line, sizeof line, " de = %9.6lf\n", c.shift);
      EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    }
  }
}

TEST(QmN2bVoSolverMpi, Edges) {
  std::mt19937 g(37);
  const Vec Foo = symmetric(g, kNo, -0.8, 0.1, 0.01), Fvv = symmetric(g, kNv, 0.3, 0.15, 0.01);
  // B = 0: one line ending in '+', X = 0.
  Solve r = run(Foo, Fvv, Vec(kNo * kNv, 0.0), 0.125, 1.0, 10);
  EXPECT_EQ(r.status, kXvoConverged);
  EXPECT_EQ(maxdiff(r.X, Vec(kNo * kNv, 0.0)), 0.0);
  if (master) {
    EXPECT_NE(r.out.find(" it =   0:"), std::string::npos);
    EXPECT_EQ(r.out.find(" it =   1:"), std::string::npos) << r.out;
  }
  Vec B(kNo * kNv, 0.0);
  B[3] = 5.0;
  // Limit 0: X = 0, no verdict.
  r = run(Foo, Fvv, B, 0.125, 1.0, 0);
  EXPECT_EQ(r.status, kXvoLimit);
  EXPECT_EQ(maxdiff(r.X, Vec(kNo * kNv, 0.0)), 0.0);
  // A first step longer than tmax: clipped to it in the largest row norm.
  r = run(Foo, Fvv, B, 0.125, 0.01, 10);
  EXPECT_EQ(r.status, kXvoStopped);
  double rmax = 0.0;
  for (int i = 0; i < kNo; ++i) {
    double s = 0.0;
    for (int a = 0; a < kNv; ++a) s += r.X[i * kNv + a] * r.X[i * kNv + a];
    rmax = std::max(rmax, std::sqrt(s));
  }
  EXPECT_NEAR(rmax, 0.01, 1e-14);
}

}  // namespace
}  // namespace qv
