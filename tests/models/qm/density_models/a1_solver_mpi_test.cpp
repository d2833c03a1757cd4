// The a1 solve on every process against the same solve on one process: a
// chain model large enough (156 unknowns) that the normal matrix's
// diagonalisation is distributed on two processes; two steps of both
// forms (all columns at once, column by column) give the same blocks and
// levels on any number of processes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

struct Chain {
  std::vector<int32_t> off;
  std::vector<double> F, q;
  int L = 0, Nc = 0;
};

// 13 blocks of 4 functions and 26 of 1 along a line; couplings decay with
// the distance of the blocks' positions.
Chain chain() {
  Chain c;
  std::vector<double> x;
  for (int k = 0; k < 13; ++k)
    for (int s : {4, 1, 1}) c.off.push_back(s), x.push_back(1.5 * k + (s == 4 ? 0.0 : 0.4 * (c.off.size() % 3)));
  c.L = static_cast<int>(c.off.size());
  std::vector<int32_t> o(c.L + 1, 0);
  for (int a = 0; a < c.L; ++a) o[a + 1] = o[a] + c.off[a];
  const std::vector<int32_t> size = c.off;
  c.off = o;
  const int N = o[c.L];
  c.F.assign(N * (N + 1) / 2, 0.0);
  for (int a = 0; a < c.L; ++a)
    for (int b = 0; b <= a; ++b)
      for (int i = o[a]; i < o[a + 1]; ++i)
        for (int j = o[b]; j < o[b + 1] && j <= i; ++j)
          c.F[i * (i + 1) / 2 + j] = a == b ? (i == j ? (i - o[a] < 2 ? -1.0 : 0.8) : 0.0)
                                            : -0.2 * std::exp(-std::fabs(x[a] - x[b])) * (1 + 0.1 * ((i + j) % 3));
  c.q.assign(c.L, 0.0);
  for (int a = 0; a < c.L; ++a) c.q[a] = size[a] == 4 ? 1.9 : 0.55;
  qm_nca(&c.Nc, nullptr, c.off.data(), c.L);
  return c;
}

TEST(QmA1SolverProcesses, SameStepsOnEveryProcessCount) {
  memm(nullptr, uint64_t{64} << 20, 0);
  const Chain m = chain();
  for (int mode : {-1, 1}) {
    auto run = [&](std::vector<double>& c, std::vector<double>& a) {
      c.assign(m.Nc, 0.0);
      a.assign(m.off[m.L], 1.0);
      qm_ca1(c.data(), m.off.data(), m.L);
      return qm_t_DDa1_opt2(c.data(), a.data(), m.F.data(), m.q.data(), m.off.data(), m.L, 0, 0, 0x1p-24, mode, 2, -1);
    };
    std::vector<double> c, a, c1, a1;
    const int st = run(c, a);
    const int np = Nproc, me = Iproc, boss = master;
    Nproc = 1, Iproc = 0, master = 1;
    const int st1 = run(c1, a1);
    Nproc = np, Iproc = me, master = boss;
    EXPECT_EQ(st, 1) << "mode " << mode;  // two steps do not converge
    EXPECT_EQ(st1, 1) << "mode " << mode;
    if (!master) continue;
    double worst = 0;
    for (size_t i = 0; i < c.size(); ++i) worst = std::fmax(worst, std::fabs(c[i] - c1[i]));
    for (size_t i = 0; i < a.size(); ++i) worst = std::fmax(worst, std::fabs(a[i] - a1[i]));
    EXPECT_LT(worst, 1e-12) << "mode " << mode;
  }
}

}  // namespace
}  // namespace qv
