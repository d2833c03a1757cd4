// Canonical purification over 1, 2 and 3 processes: four atoms (1, 4, 1, 4
// functions), a random symmetric F with a gap after its third level,
// stored by half with every domain pair on one process; D converges to the
// projector on the No lowest eigenvectors (its trace No); No = 0 starts
// from the zero projector and stops at once with " *"; a step limit below
// convergence is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_purification.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;
constexpr int kN = 4, kNf = 10;
// Atom i holds the functions kOff[i] to kOff[i + 1] - 1, so atom 3 has 6 to 9.
const Ints kOff{0, 1, 5, 6, 10}, kDomain{0, 1, 2, 3};

// Builds the share of one process in three stages: row counts, then column list, then blocks. Each
// mi_ma call may return another pointer, so M is reassigned every time.
SparseBlockMatrix* make(const Vec& D) {
  SparseBlockMatrix* M = mi_ma0(kN);
  Ints cols;
  M->row_start[0] = 0;
  for (int i = 0; i < kN; ++i) {
    // Only k <= i is stored, and (i + k) % Nproc names one holder per block: with three processes
    // block (2, 1) lies on process 0.
    for (int k = 0; k <= i; ++k)
      if ((i + k) % Nproc == Iproc) cols.push_back(k);
    M->row_start[i + 1] = static_cast<int32_t>(cols.size());
  }
  M = mi_ma1(M, kN);
  std::copy(cols.begin(), cols.end(), M->col_list);
  M = mi_ma(M, kOff.data(), kOff.data(), kN, 0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = kOff[k + 1] - kOff[k];
      // Blocks are row-major and nk wide. In block (3, 1), r = 2 and c = 3 give table index 2 * 4
      // + 3 = 11 and dense index 8 * 10 + 4 = 84.
      for (int r = 0; r < kOff[i + 1] - kOff[i]; ++r)
        for (int c = 0; c < nk; ++c) M->table[e][r * nk + c] = D[(kOff[i] + r) * kNf + kOff[k] + c];
    }
  return M;
}

// Collective: every process must call it, because the blocks are summed over all of them.
Vec dense(const SparseBlockMatrix* M) {
  Vec D(kNf * kNf, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = kOff[k + 1] - kOff[k];
      for (int r = 0; r < kOff[i + 1] - kOff[i]; ++r)
        for (int c = 0; c < nk; ++c) {
          D[(kOff[i] + r) * kNf + kOff[k] + c] = M->table[e][r * nk + c];
          // The mirror element is assigned, not added, so diagonal blocks, which reach each place
          // twice, are not doubled.
          D[(kOff[k] + c) * kNf + kOff[i] + r] = M->table[e][r * nk + c];
        }
    }
  // Places held elsewhere are zero here, so the sum assembles the matrix; the broadcast then lets
  // every process run the same expectations.
  mpi_message(D.data(), kNf * kNf, kMsgDouble, 0, '+');
  mpi_message(D.data(), kNf * kNf, kMsgDouble, 0, 'b');
  return D;
}

struct Fock {
  Vec F, P;  // P: the projector on the three lowest levels
  Fock() {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{16} << 20, 0), made = true;
    // The fixed seed gives every process the same F without a message.
    std::mt19937 g(83);
    std::uniform_real_distribution<double> u(-0.1, 0.1);
    F.assign(kNf * kNf, 0.0);
    for (int r = 0; r < kNf; ++r) {
      for (int c = 0; c < r; ++c) F[r * kNf + c] = F[c * kNf + r] = u(g);
      // The gap holds for any draw: the diagonals are -1.0 to -0.9 and 0.65 to 0.95, so the third
      // level is at most -0.9 + 2 * 0.1 = -0.7 and the fourth at least 0.65 - 6 * 0.1 = 0.05.
      F[r * kNf + r] = (r < 3 ? -1.0 : 0.5) + 0.05 * r;
    }
    Vec Pk(kNf * (kNf + 1) / 2), V(kNf * kNf), w(kNf);
    for (int r = 0; r < kNf; ++r)
      for (int c = 0; c <= r; ++c) Pk[r * (r + 1) / 2 + c] = F[r * kNf + c];
    jacdiag(Pk.data(), V.data(), w.data(), kNf, 0);
    P.assign(kNf * kNf, 0.0);
    // Eigenvector k is column k of V, lowest level first. Its sign cancels in the product, so P is
    // unique.
    for (int r = 0; r < kNf; ++r)
      for (int c = 0; c < kNf; ++c)
        for (int k = 0; k < 3; ++k) P[r * kNf + c] += V[r + k * kNf] * V[c + k * kNf];
  }
};

std::string run(const Fock& f, int No, int steps, int* status, Vec* D, double tolerance = 0.0) {
  const Ints own{0, 1 % Nproc, 2 % Nproc, 3 % Nproc};
  SparseBlockMatrix* F = make(f.F);
  SparseBlockMatrix* Dm = nullptr;
  testing::internal::CaptureStdout();
  *status = qm_n1_D0(&Dm, F->table, kOff.data(), F->col_list, F->row_start, kDomain.data(), 1e-14, own.data(), No, kN,
                     kN, steps, tolerance);
  const std::string out = testing::internal::GetCapturedStdout();
  *D = dense(Dm);
  // Dm was made after F and has no free of its own, so its values must be in D before this call.
  arena_free(F);
  return out;
}

TEST(QmN2bPurificationMpi, ProjectorOnTheLowestLevels) {
  const Fock f;
  int status = 0;
  Vec D;
  std::string out = run(f, 3, 32, &status, &D);
  EXPECT_EQ(status, 0) << out;
  double d = 0.0, trace = 0.0;
  for (int k = 0; k < kNf * kNf; ++k) d = std::max(d, std::fabs(D[k] - f.P[k]));
  for (int r = 0; r < kNf; ++r) trace += D[r * kNf + r];
  EXPECT_LT(d, 1e-10) << out;
  // Checked apart from d: ten diagonal errors just under 1e-10 could still add up to nearly 1e-9.
  EXPECT_NEAR(trace, 3.0, 1e-10);
  if (master) {
    EXPECT_NE(out.find(" *\n"), std::string::npos) << out;
  }
  // No = 0: D0 = 0, a projector; the first step stops.
  out = run(f, 0, 32, &status, &D);
  EXPECT_EQ(status, 0);
  for (double x : D) EXPECT_EQ(x, 0.0);
  if (master) {
    EXPECT_NE(out.find("it =  0:"), std::string::npos) << out;
    EXPECT_NE(out.find(" *\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("it =  1:"), std::string::npos) << out;
  }
  // Two steps only: not converged, both lines with " c = ".
  out = run(f, 3, 2, &status, &D);
  EXPECT_EQ(status, -1);
  if (master) {
    EXPECT_EQ(out.find(" *"), std::string::npos) << out;
    EXPECT_NE(out.find("it =  1:"), std::string::npos) << out;
  }
}

// Counts occurrences of the marker, which equals the number of lines only if it appears once in
// each.
size_t lines(const std::string& out, const char* what) {
  size_t count = 0;
  for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++count;
  return count;
}

TEST(QmN2bPurificationMpi, StopsAtTheCallersTolerance) {
  const Fock f;
  int status = 0;
  Vec full, D;
  const std::string all = run(f, 3, 32, &status, &full);
  const std::string out = run(f, 3, 32, &status, &D, 1e-4);
  EXPECT_EQ(status, 0) << out;
  // Stopped short of the full result, idempotent to the tolerance, trace kept.
  double q = 0.0, trace = 0.0, d = 0.0;
  for (int r = 0; r < kNf; ++r) {
    trace += D[r * kNf + r];
    double row = 0.0;
    for (int c = 0; c < kNf; ++c) {
      // x becomes the element (r, c) of D * D - D, and q below takes the largest row norm of that
      // matrix.
      double x = -D[r * kNf + c];
      for (int k = 0; k < kNf; ++k) x += D[r * kNf + k] * D[k * kNf + c];
      row += x * x;
      d = std::max(d, std::fabs(D[r * kNf + c] - f.P[r * kNf + c]));
    }
    q = std::max(q, std::sqrt(row));
  }
  EXPECT_LE(q, 1e-4);
  // The lower bound shows that the run really ended early. An eigenvalue 1 - e leaves e * e - e,
  // so an idempotency error near 1e-4 means a distance from P of similar size, within 1e-3.
  EXPECT_GT(d, 1e-10);
  EXPECT_LT(d, 1e-3);
  EXPECT_NEAR(trace, 3.0, 1e-10);
  if (master) {
    EXPECT_LT(lines(out, "it = "), lines(all, "it = ")) << out;
    EXPECT_EQ(lines(out, " *\n"), 1u) << out;
  }
}

}  // namespace
}  // namespace qv
