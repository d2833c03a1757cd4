// The QM_N3 set-up over 1, 2 and 3 processes on a chain of H, C and O atoms
// whose ends lie beyond the near radii: the counts of the closed, the
// restricted open and the unrestricted forms, the g list against the pairs
// counted here by distance, one owner array on every process, the h and k
// shares of all processes covering their pairs exactly once, each pair
// touching an atom of its process, and the r list the whole g rows of the
// process's atoms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using ivec = std::vector<int32_t>;

class QmN3SetupMpi : public test::RandomSet {};

// Marks (n x n) of a local list summed over the processes.
ivec coverage(const QmN2Pattern& p, int n) {
  ivec m(static_cast<size_t>(n) * n, 0);
  for (int i = 0; i < n; ++i)
    for (int k = p.rows[i]; k < p.rows[i + 1]; ++k) ++m[static_cast<size_t>(i) * n + p.cols[k]];
  mpi_message(m.data(), static_cast<int64_t>(m.size()), kMsgInt32, 0, '+');
  mpi_message(m.data(), static_cast<int64_t>(m.size()), kMsgInt32, 0, 'b');
  return m;
}

bool has(const QmN2Pattern& p, int i, int k) {
  for (int e = p.rows[i]; e < p.rows[i + 1]; ++e)
    if (p.cols[e] == k) return true;
  return false;
}

TEST_F(QmN3SetupMpi, CountsListsAndShares) {
  char* qd = make("m 1 0 0 0", false);  // every "r0" 3 bohr
  const int n = 13;
  ivec Z(n);
  std::vector<double> xyz;
  for (int a = 0; a < n; ++a) {
    Z[a] = a % 3 == 0 ? 8 : a % 3 == 1 ? 1 : 6;
    xyz.insert(xyz.end(), {1.9 * a, 0.8 * std::sin(1.1 * a), 0.5 * std::cos(0.7 * a)});
  }
  // 5 O and 4 C with four set-0 functions, 4 H with one.
  const int N = 9 * 4 + 4;
  const int Ne0 = qm_Ne0(Z.data(), qd, n);
  struct Case {
    int charge, mult, restricted;
    int Na, Nb, open;
    int64_t M;
  };
  const int q0 = Ne0;  // electrons of the neutral atoms, even here
  ASSERT_EQ(q0 % 2, 0);
  const Case cases[] = {
      {0, 1, 1, q0 / 2, q0 / 2, 0, int64_t{q0 / 2} * (N - q0 / 2)},
      {0, 3, 1, q0 / 2 + 1, q0 / 2 - 1, 1, int64_t{N - q0 / 2 - 1 + 2} * (q0 / 2 - 1) + int64_t{N - q0 / 2 - 1} * 2},
      {0, 1, 0, q0 / 2, q0 / 2, 1, 2 * int64_t{q0 / 2} * (N - q0 / 2)},
      {1, 2, 0, q0 / 2, q0 / 2 - 1, 1, int64_t{q0 / 2} * (N - q0 / 2) + int64_t{q0 / 2 - 1} * (N - q0 / 2 + 1)},
  };
  for (const Case& c : cases) {
    QmN3Setup s;
    if (master) testing::internal::CaptureStdout();
    qm_n3_setup(&s, xyz.data(), Z.data(), qd, n, c.charge, c.mult, c.restricted);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    EXPECT_EQ(s.N, N);
    EXPECT_EQ(s.Na, c.Na);
    EXPECT_EQ(s.Nb, c.Nb);
    EXPECT_EQ(s.Ns, c.mult - 1);
    EXPECT_EQ(s.Nva, N - c.Na);
    EXPECT_EQ(s.Nvb, N - c.Nb);
    EXPECT_EQ(s.open, c.open);
    EXPECT_EQ(s.M, c.M) << c.mult << " " << c.restricted;
    EXPECT_EQ(s.Nt, int64_t{N} * (N + 1) / 2);
    if (master) {
      const std::string line =
          "\n SCF: No=" + std::to_string(c.Na) + "," + std::to_string(c.Nb) + " N=" + std::to_string(N) + " N1=";
      EXPECT_EQ(out.rfind(line, 0), 0u) << out;
    }
  }

  QmN3Setup s;
  if (master) testing::internal::CaptureStdout();
  qm_n3_setup(&s, xyz.data(), Z.data(), qd, n, 0, 1, 1);
  if (master) testing::internal::GetCapturedStdout();
  auto dist2 = [&](int i, int k) {
    double r = 0;
    for (int c = 0; c < 3; ++c) r += (xyz[3 * i + c] - xyz[3 * k + c]) * (xyz[3 * i + c] - xyz[3 * k + c]);
    return r;
  };

  // One owner array and one g list everywhere.
  for (ivec* v : {&s.owner, &s.g.rows, &s.g.cols}) {
    ivec c = *v;
    mpi_message(c.data(), static_cast<int64_t>(c.size()), kMsgInt32, 0, 'b');
    EXPECT_EQ(c, *v);
  }
  ivec atoms(Nproc, 0);
  for (int i = 0; i < n; ++i) {
    ASSERT_GE(s.owner[i], 0);
    ASSERT_LT(s.owner[i], Nproc);
    ++atoms[s.owner[i]];
  }
  for (int p = 0; p < Nproc; ++p) EXPECT_GT(atoms[p], 0);

  const ivec h = coverage(s.h, n), k = coverage(s.k, n);
  int far = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const bool near = dist2(i, j) <= 36.0;
      far += !near;
      EXPECT_EQ(has(s.g, i, j), near) << i << " " << j;
      EXPECT_EQ(h[i * n + j], j <= i && near ? 1 : 0) << i << " " << j;
      EXPECT_EQ(k[i * n + j], j <= i ? 1 : 0) << i << " " << j;
      // r: the whole g rows of this process's atoms.
      EXPECT_EQ(has(s.r, i, j), near && s.owner[i] == Iproc) << i << " " << j;
    }
  EXPECT_GT(far, 0);
  for (const QmN2Pattern* l : {&s.h, &s.k})
    for (int i = 0; i < n; ++i)
      for (int e = l->rows[i]; e < l->rows[i + 1]; ++e)
        EXPECT_TRUE(s.owner[i] == Iproc || s.owner[l->cols[e]] == Iproc) << i << " " << l->cols[e];
  arena_free(qd);
}

}  // namespace
}  // namespace qv
