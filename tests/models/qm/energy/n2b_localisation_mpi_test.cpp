// The fourth-power localisation pass over 1, 2 and 3 processes: four atoms
// (1, 4, 1, 4 functions) with one occupied orbital each, the orbitals an
// orthonormal mixture of atom-centred rows; the printed measure rises from
// step to step, the caller's rows and the arena are left as they were, and
// rows on single functions (a maximum) end the pass at its first line.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_localisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;
constexpr int kN = 4, kNf = 10;
const Ints kOff{0, 1, 5, 6, 10}, kOcc{0, 1, 2, 3, 4}, kDomain{0, 1, 2, 3};

Ints owners() { return {0, 1 % Nproc, 2 % Nproc, 3 % Nproc}; }

SparseBlockMatrix* make(const Vec& D) {
  const Ints own = owners();
  SparseBlockMatrix* M = mi_ma0(kN);
  Ints cols;
  M->row_start[0] = 0;
  for (int i = 0; i < kN; ++i) {
    if (own[i] == Iproc)
      for (int k = 0; k < kN; ++k) cols.push_back(k);
    M->row_start[i + 1] = static_cast<int32_t>(cols.size());
  }
  M = mi_ma1(M, kN);
  std::copy(cols.begin(), cols.end(), M->col_list);
  M = mi_ma(M, kOff.data(), kOcc.data(), kN, 0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = kOff[k + 1] - kOff[k];
      for (int c = 0; c < nk; ++c) M->table[e][c] = D[kOcc[i] * kNf + kOff[k] + c];
    }
  return M;
}

std::vector<double> measures(const std::string& out) {
  std::vector<double> f;
  for (size_t at = out.find(" f = "); at != std::string::npos; at = out.find(" f = ", at + 1))
    f.push_back(std::stod(out.substr(at + 5)));
  return f;
}

std::string pass(const Vec& D, Vec* after) {
  const Ints own = owners();
  SparseBlockMatrix* C = make(D);
  uint64_t before = 0, left = 0;
  memm(&before, 0, 'm');
  testing::internal::CaptureStdout();
  qm_n1_C4(C, kOff.data(), kOcc.data(), kDomain.data(), 0x1p-8, 0.5, 0x1p-16, 0x1p-20, 0x1p-20, own.data(), kN, kN, 64,
           64);
  const std::string out = testing::internal::GetCapturedStdout();
  memm(&left, 0, 'm');
  EXPECT_EQ(before, left);
  after->assign(kN * kNf, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int e = C->row_start[i]; e < C->row_start[i + 1]; ++e) {
      const int k = C->col_list[e], nk = kOff[k + 1] - kOff[k];
      for (int c = 0; c < nk; ++c) (*after)[i * kNf + kOff[k] + c] = C->table[e][c];
    }
  mpi_message(after->data(), kN * kNf, kMsgDouble, 0, '+');
  mpi_message(after->data(), kN * kNf, kMsgDouble, 0, 'b');
  arena_free(C);
  return out;
}

TEST(QmN2bLocalisationMpi, MeasureRisesCallerUntouched) {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0), made = true;
  // Rows on functions 0, 2, 5, 7 (one per atom) turned by a random rotation.
  std::mt19937 g(101);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec Rm(16), Rv(16), rw(4);
  Vec P(10);
  for (double& x : P) x = 0.4 * u(g);
  jacdiag(P.data(), Rv.data(), rw.data(), 4, 0);  // an orthogonal 4 x 4
  const int fun[4] = {0, 2, 5, 7};
  Vec D(kN * kNf, 0.0);
  for (int p = 0; p < 4; ++p)
    for (int q = 0; q < 4; ++q) D[p * kNf + fun[q]] = Rv[q + p * 4];
  Vec after;
  const std::string out = pass(D, &after);
  EXPECT_EQ(after, D);
  if (master) {
    const std::vector<double> f = measures(out);
    ASSERT_GE(f.size(), 2u) << out;
    for (size_t k = 1; k < f.size(); ++k) EXPECT_GE(f[k], f[k - 1] - 1e-10) << out;
    EXPECT_GT(f.back(), f.front());
    EXPECT_NEAR(f.back(), 4.0, 1e-6) << out;  // every orbital back on one function
  }
  // Unit rows: already a maximum; one line.
  Vec U(kN * kNf, 0.0);
  for (int p = 0; p < 4; ++p) U[p * kNf + fun[p]] = 1.0;
  const std::string one = pass(U, &after);
  if (master) {
    EXPECT_EQ(measures(one).size(), 1u) << one;
    EXPECT_NEAR(measures(one)[0], 4.0, 1e-12);
  }
}

}  // namespace
}  // namespace qv
