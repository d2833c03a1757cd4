// The collective coupling table of the orbital groups inside a real process
// group (1, 2 and 3 processes): atoms are owned round robin, every process
// holds the blocks of its own rows only (the others' are absent), and the
// table on every process equals the one-process table of the whole matrix,
// the order too but for neighbours of equal strength.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "models/qm/hybrid/orbital_groups.hpp"
#include "runtime/process.hpp"

namespace qv::hybrid_mpi_test {
namespace {

TEST(QmHybridMpi, CouplingTableOfOwnedRows) {
  const std::vector<int32_t> off{0, 4, 5, 6, 10, 11};
  constexpr int N = 5, n = 11, Nc = 6;
  std::mt19937 g(9);
  std::uniform_real_distribution<double> u(-0.4, 0.4);
  std::vector<double> Ht(n * (n + 1) / 2);
  for (double& x : Ht) x = u(g);
  for (int q = 0; q < n; ++q) Ht[q * (q + 1) / 2 + q] = -1.0 + 0.2 * q;
  auto at = [](int r, int c) { return r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r; };
  std::vector<int32_t> owner(N), cols, rows{0};
  for (int i = 0; i < N; ++i) owner[i] = i % Nproc;
  std::vector<std::vector<double>> blocks;
  for (int i = 0; i < N; ++i) {
    for (int k = 0; k < N; ++k) {
      cols.push_back(k);
      std::vector<double> b;
      if (owner[i] == Iproc)
        for (int p = off[i]; p < off[i + 1]; ++p)
          for (int q = off[k]; q < off[k + 1]; ++q) b.push_back(Ht[at(p, q)]);
      blocks.push_back(b);
    }
    rows.push_back(static_cast<int32_t>(cols.size()));
  }
  std::vector<const double*> ptr;
  for (const auto& b : blocks) ptr.push_back(b.empty() ? nullptr : b.data());
  for (int flag : {0, 1}) {
    std::vector<int32_t> t1(n * Nc), o1(n), t2(n * Nc), o2(n);
    qm_iHaa_1p(Ht.data(), t1.data(), o1.data(), off.data(), flag, Nc, 0.3, 0.02, N);
    qm_n1_iHaa(ptr.data(), t2.data(), o2.data(), off.data(), cols.data(), rows.data(), 0.3, 0.02, owner.data(), flag,
               Nc, N);
    EXPECT_EQ(t2, t1) << flag;
    for (int k = 0; k < n; ++k) {
      const bool same = o2[k] == o1[k], up = k + 1 < n && o2[k] == o1[k + 1] && o2[k + 1] == o1[k],
                 down = k > 0 && o2[k] == o1[k - 1] && o2[k - 1] == o1[k];
      EXPECT_TRUE(same || up || down) << flag << " " << k;
    }
  }
}

}  // namespace
}  // namespace qv::hybrid_mpi_test
