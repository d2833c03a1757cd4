// The set-2 correction of the QM_N3 core matrix over 1, 2 and 3 processes
// against its sum written out: added to H in the pair blocks only, the
// diagonal atom blocks untouched; no set-2 function changes nothing.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/energy/n3_core.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

void arena() {
  uint64_t room = 0;
  memm(&room, 0, 'm');
  if (room < (uint64_t{1} << 20)) memm(nullptr, uint64_t{16} << 20, 0);
}

TEST(QmN3CoreMpi, SetTwoCorrectionInThePairBlocks) {
  arena();
  const std::vector<int32_t> off = {0, 4, 5, 9, 10};  // atoms of 4, 1, 4 and 1 functions
  const int n = 4, N = 10, N2 = 6;
  std::mt19937 g(23);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec A2(N * N2), v(N2), H(N * (N + 1) / 2);
  for (double& a : A2) a = u(g);
  for (double& x : v) x = u(g);
  for (double& h : H) h = u(g);
  const dvec H0 = H;
  qm_n3_H2(H.data(), A2.data(), v.data(), off.data(), N, N2, n);
  auto atom = [&](int i) {
    int a = 0;
    while (off[a + 1] <= i) ++a;
    return a;
  };
  if (master)
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) {
        double x = 0.0;
        if (atom(i) != atom(j))
          for (int k = 0; k < N2; ++k) x += A2[i * N2 + k] * v[k] * A2[j * N2 + k];
        EXPECT_NEAR(H[i * (i + 1) / 2 + j], H0[i * (i + 1) / 2 + j] + x, 1e-14) << i << " " << j;
      }
  dvec H1 = H0;
  qm_n3_H2(H1.data(), A2.data(), v.data(), off.data(), N, 0, n);
  if (master) {
    EXPECT_EQ(H1, H0);
  }
}

}  // namespace
}  // namespace qv
