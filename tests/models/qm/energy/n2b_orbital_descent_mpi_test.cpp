// The descent step of the one-electron orbital driver over 1, 2 and 3
// processes: four atoms (1, 4, 1, 4 functions), a random symmetric H with a
// gap after its fourth level, coefficient rows near unit rows; steps with
// the orthonormalisation between them lower the printed occupied energy
// sum to the sum of the four lowest levels, and the converged call
// returns -1 and leaves the arena as it found it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_orbital_descent.hpp"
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
const Ints kOff{0, 1, 5, 6, 10}, kOcc{0, 1, 2, 3, 4}, kVirt{0, 1, 3, 4, 6}, kDomain{0, 1, 2, 3};

Ints owners() { return {0, 1 % Nproc, 2 % Nproc, 3 % Nproc}; }

// Rows over ro (whole rows of the owned atoms) or, ro null, H by half.
SparseBlockMatrix* make(const Vec& D, const Ints* ro) {
  const Ints own = owners();
  const Ints& rows = ro ? *ro : kOff;
  SparseBlockMatrix* M = mi_ma0(kN);
  Ints cols;
  M->row_start[0] = 0;
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k)
      if (ro ? own[i] == Iproc : (k <= i && (i + k) % Nproc == Iproc)) cols.push_back(k);
    M->row_start[i + 1] = static_cast<int32_t>(cols.size());
  }
  M = mi_ma1(M, kN);
  std::copy(cols.begin(), cols.end(), M->col_list);
  M = mi_ma(M, kOff.data(), rows.data(), kN, 0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = kOff[k + 1] - kOff[k];
      for (int r = 0; r < rows[i + 1] - rows[i]; ++r)
        for (int c = 0; c < nk; ++c) M->table[e][r * nk + c] = D[(rows[i] + r) * kNf + kOff[k] + c];
    }
  return M;
}

TEST(QmN2bOrbitalDescentMpi, StepsReachTheLowestLevels) {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0), made = true;
  std::mt19937 g(97);
  std::uniform_real_distribution<double> u(-0.1, 0.1);
  Vec H(kNf * kNf, 0.0);
  for (int r = 0; r < kNf; ++r) {
    for (int c = 0; c < r; ++c) H[r * kNf + c] = H[c * kNf + r] = u(g);
    H[r * kNf + r] = (r % 3 == 0 ? -1.0 : 0.5) + 0.03 * r;  // functions 0, 3, 6, 9 low
  }
  Vec P(kNf * (kNf + 1) / 2), V(kNf * kNf), w(kNf);
  for (int r = 0; r < kNf; ++r)
    for (int c = 0; c <= r; ++c) P[r * (r + 1) / 2 + c] = H[r * kNf + c];
  jacdiag(P.data(), V.data(), w.data(), kNf, 0);
  const double lowest = w[0] + w[1] + w[2] + w[3];
  // Start rows: the occupied ones on the low functions, mixed with the
  // others; the virtual ones on the rest (not yet orthonormal).
  const int ofun[4] = {0, 3, 6, 9}, vfun[6] = {1, 2, 4, 5, 7, 8};
  Vec Co(4 * kNf, 0.0), Cv(6 * kNf, 0.0);
  for (int p = 0; p < 4; ++p) {
    Co[p * kNf + ofun[p]] = 1.0;
    Co[p * kNf + vfun[p]] = 0.3;
  }
  for (int p = 0; p < 6; ++p) Cv[p * kNf + vfun[p]] = 1.0;
  const Ints own = owners();
  SparseBlockMatrix* Hm = make(H, nullptr);
  SparseBlockMatrix* O = make(Co, &kOcc);
  SparseBlockMatrix* W = make(Cv, &kVirt);
  testing::internal::CaptureStdout();
  qm_n1_CS(&O, &W, kOff.data(), kOcc.data(), kVirt.data(), kDomain.data(), -1.0, 1e-13, -1.0, 0.0, own.data(), kN, kN,
           40);
  int steps = 0, status = 0;
  while (steps < 40 &&
         (status = qm_n1_CH(&O, &W, Hm->table, kOff.data(), kOcc.data(), kVirt.data(), 0.125, 0.25, 0x1p-20, 1e-10,
                            Hm->col_list, Hm->row_start, kDomain.data(), own.data(), kN, kN, 32)) == 0) {
    qm_n1_CS(&O, &W, kOff.data(), kOcc.data(), kVirt.data(), kDomain.data(), -1.0, 1e-13, -1.0, 0.0, own.data(), kN, kN,
             40);
    ++steps;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, -1) << out;
  EXPECT_GE(steps, 2);
  if (master) {
    const size_t last = out.rfind(" E = ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NEAR(std::stod(out.substr(last + 5)), lowest, 1e-9) << out.substr(last, 60);
  }
  // A converged call leaves nothing on the arena: the next block starts
  // where the orbitals end.
  uint64_t before = 0, after = 0;
  memm(&before, 0, 'm');
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_n1_CH(&O, &W, Hm->table, kOff.data(), kOcc.data(), kVirt.data(), 0.125, 0.25, 0x1p-20, 1e-10,
                     Hm->col_list, Hm->row_start, kDomain.data(), own.data(), kN, kN, 32),
            -1);
  testing::internal::GetCapturedStdout();
  memm(&after, 0, 'm');
  EXPECT_EQ(before, after);
  arena_free(Hm);
}

}  // namespace
}  // namespace qv
