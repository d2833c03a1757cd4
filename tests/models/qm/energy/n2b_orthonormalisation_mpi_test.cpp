// Loewdin orthonormalisation of sparse coefficient rows over 1, 2 and 3
// processes: four atoms (1, 4, 1, 4 functions), every atom pair stored,
// rows held by the owners of their atoms; the results against the dense
// Loewdin orthonormalisation (eigenvectors of the overlap), the occupied
// component removed from the virtual rows first; orthonormal rows come
// back unchanged after one iteration line; the iteration limit is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_orthonormalisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;
constexpr int kN = 4, kNf = 10;
const Ints kOff{0, 1, 5, 6, 10}, kOcc{0, 1, 2, 3, 4}, kVirt{0, 1, 3, 4, 6};
const Ints kDomain{0, 1, 2, 3};

Ints owners() { return {0, 1 % Nproc, 2 % Nproc, 3 % Nproc}; }

// Rows (orbitals over ro) of the dense D (rows by kNf), the owned rows only.
SparseBlockMatrix* make(const Vec& D, const Ints& ro) {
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
  M = mi_ma(M, kOff.data(), ro.data(), kN, 0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = kOff[k + 1] - kOff[k];
      for (int r = 0; r < ro[i + 1] - ro[i]; ++r)
        for (int c = 0; c < nk; ++c) M->table[e][r * nk + c] = D[(ro[i] + r) * kNf + kOff[k] + c];
    }
  return M;
}

Vec dense(const SparseBlockMatrix* M, const Ints& ro) {
  Vec D(ro[kN] * kNf, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = kOff[k + 1] - kOff[k];
      for (int r = 0; r < ro[i + 1] - ro[i]; ++r)
        for (int c = 0; c < nk; ++c) D[(ro[i] + r) * kNf + kOff[k] + c] = M->table[e][r * nk + c];
    }
  mpi_message(D.data(), static_cast<int64_t>(D.size()), kMsgDouble, 0, '+');
  mpi_message(D.data(), static_cast<int64_t>(D.size()), kMsgDouble, 0, 'b');
  return D;
}

// Dense Loewdin of the normalised rows.
Vec loewdin(Vec C, int m) {
  for (int r = 0; r < m; ++r) {
    double s = 0.0;
    for (int c = 0; c < kNf; ++c) s += C[r * kNf + c] * C[r * kNf + c];
    for (int c = 0; c < kNf; ++c) C[r * kNf + c] /= std::sqrt(s);
  }
  Vec P(m * (m + 1) / 2), V(m * m), w(m);
  for (int p = 0; p < m; ++p)
    for (int q = 0; q <= p; ++q) {
      double s = 0.0;
      for (int c = 0; c < kNf; ++c) s += C[p * kNf + c] * C[q * kNf + c];
      P[p * (p + 1) / 2 + q] = s;
    }
  jacdiag(P.data(), V.data(), w.data(), m, 0);
  Vec X(m * kNf, 0.0);
  for (int p = 0; p < m; ++p)
    for (int q = 0; q < m; ++q) {
      double s = 0.0;
      for (int k = 0; k < m; ++k) s += V[p + k * m] * V[q + k * m] / std::sqrt(w[k]);
      for (int c = 0; c < kNf; ++c) X[p * kNf + c] += s * C[q * kNf + c];
    }
  return X;
}

double maxdiff(const Vec& a, const Vec& b) {
  double d = 0.0;
  for (size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

struct Rows {
  Vec Co, Cv;
  Rows() {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{16} << 20, 0), made = true;
    std::mt19937 g(71);
    std::uniform_real_distribution<double> u(-0.08, 0.08);
    // Near the unit rows: orbital p mostly on function p.
    Co.assign(4 * kNf, 0.0), Cv.assign(6 * kNf, 0.0);
    for (int p = 0; p < 4; ++p)
      for (int c = 0; c < kNf; ++c) Co[p * kNf + c] = (c == 3 * p / 2 ? 1.0 : 0.0) + u(g);
    const int vfun[6] = {1, 3, 4, 7, 8, 9};
    for (int p = 0; p < 6; ++p)
      for (int c = 0; c < kNf; ++c) Cv[p * kNf + c] = (c == vfun[p] ? 1.0 : 0.0) + u(g);
  }
};

TEST(QmN2bOrthonormalisationMpi, OneMatrixAndTheOccupiedVirtualPair) {
  const Rows d;
  const Ints own = owners();
  SparseBlockMatrix* C = make(d.Co, kOcc);
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_n1_CSo(&C, kOff.data(), kOcc.data(), kDomain.data(), own.data(), kN, -1.0, 1e-13, 0.0, kN, 40), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(maxdiff(dense(C, kOcc), loewdin(d.Co, 4)), 1e-11);
  arena_free(C);

  SparseBlockMatrix* Co = make(d.Co, kOcc);
  SparseBlockMatrix* Cv = make(d.Cv, kVirt);
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_n1_CS(&Co, &Cv, kOff.data(), kOcc.data(), kVirt.data(), kDomain.data(), -1.0, 1e-13, -1.0, 0.0,
                     own.data(), kN, kN, 40),
            0);
  testing::internal::GetCapturedStdout();
  const Vec O = loewdin(d.Co, 4);
  Vec V = d.Cv;  // minus the occupied component
  for (int a = 0; a < 6; ++a)
    for (int i = 0; i < 4; ++i) {
      double m = 0.0;
      for (int c = 0; c < kNf; ++c) m += O[i * kNf + c] * d.Cv[a * kNf + c];
      for (int c = 0; c < kNf; ++c) V[a * kNf + c] -= m * O[i * kNf + c];
    }
  EXPECT_LT(maxdiff(dense(Co, kOcc), O), 1e-11);
  EXPECT_LT(maxdiff(dense(Cv, kVirt), loewdin(V, 6)), 1e-11);
  arena_free(Co);
}

TEST(QmN2bOrthonormalisationMpi, EdgesOfTheIteration) {
  const Rows d;
  const Ints own = owners();
  // Orthonormal rows: one line with s = 0, the rows unchanged.
  Vec I(4 * kNf, 0.0);
  for (int p = 0; p < 4; ++p) I[p * kNf + 2 * p] = 1.0;
  SparseBlockMatrix* C = make(I, kOcc);
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_n1_CSo(&C, kOff.data(), kOcc.data(), kDomain.data(), own.data(), kN, -1.0, 1e-13, 0.0, kN, 8), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(maxdiff(dense(C, kOcc), I), 0.0);
  if (master) {
    EXPECT_EQ(out, " it =   0: s = 0.0000000000\n");
  }
  arena_free(C);
  // A limit of two for rows far from orthonormal: two lines, not converged.
  Vec F = d.Co;
  for (int c = 0; c < kNf; ++c) F[kNf + c] += 0.6 * F[c];
  C = make(F, kOcc);
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_n1_CSo(&C, kOff.data(), kOcc.data(), kDomain.data(), own.data(), kN, -1.0, 1e-13, 0.0, kN, 2), -1);
  out = testing::internal::GetCapturedStdout();
  if (master) {
    EXPECT_NE(out.find(" it =   1:"), std::string::npos) << out;
    EXPECT_EQ(out.find(" it =   2:"), std::string::npos) << out;
  }
  arena_free(C);
}

}  // namespace
}  // namespace qv
