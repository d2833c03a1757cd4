// The set-up and clusters of the hybrid-orbital SCF with shell set 1 at
// second order, over 1, 2 and 3 processes on the fixture (four compact
// atoms with set-1 functions). F0 gathered densely equals Heff plus the
// weighted fold of H01 formed here from the dense matrices (the formula
// written out element by element); Hb holds exactly the blocks of F0 above
// b1 with F0's values; the clusters are diagonalised on F0 (each cluster's
// orbitals eigenpairs of Y' F0 Y over its members), No occupied orbitals
// are the lowest ones, no cluster is split, and the set-0 x set-1 pattern
// holds every owned pair and both blocks of every density pair.
#include "models/qm/energy/n2b/n2b3_setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_clusters.hpp"
#include "models/qm/energy/n2b_test_setup.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

class QmN2b3SetupMpi : public test::RandomSet {};

qm_rec::QmControl controls(double cut) { return test::n2b_controls(cut, 0.5, 16, 256, -1, 2); }

void sum_all(dvec& v) {
  mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, '+');
  mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, 'b');
}

// Dense rows(ro) x cols(co) of a matrix spread over the processes; by
// half: both triangles, averaged over the times an element is stored.
dvec dense(const SparseBlockMatrix* M, const ivec& ro, const ivec& co, int n, bool half) {
  const int Nr = ro[n], Nc = co[n];
  dvec D(static_cast<size_t>(Nr) * Nc, 0.0), w(D.size(), 0.0);
  for (int i = 0; i < n; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = co[k + 1] - co[k];
      for (int r = 0; r < ro[i + 1] - ro[i]; ++r)
        for (int c = 0; c < nk; ++c) {
          const double v = M->table[e][r * nk + c];
          const size_t a = static_cast<size_t>(ro[i] + r) * Nc + co[k] + c;
          D[a] += v, w[a] += 1.0;
          if (half) {
            const size_t b = static_cast<size_t>(co[k] + c) * Nc + ro[i] + r;
            D[b] += v, w[b] += 1.0;
          }
        }
    }
  sum_all(D);
  sum_all(w);
  for (size_t q = 0; q < D.size(); ++q) D[q] = w[q] > 0.0 ? D[q] / w[q] : 0.0;
  return D;
}

// Stored entries (i, k) over all processes, n x n.
ivec stored(const SparseBlockMatrix* M, int n) {
  ivec m(static_cast<size_t>(n) * n, 0);
  for (int i = 0; i < n; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) ++m[static_cast<size_t>(i) * n + M->col_list[e]];
  mpi_message(m.data(), static_cast<int64_t>(m.size()), kMsgInt32, 0, '+');
  mpi_message(m.data(), static_cast<int64_t>(m.size()), kMsgInt32, 0, 'b');
  return m;
}

TEST_F(QmN2b3SetupMpi, ZerothOrderHamiltonianCouplingsAndClusters) {
  char* qd = make("m 1 K 0 fo 0", true);
  const ivec Z = {8, 1, 6, 1};
  const dvec xyz = {0.0, 0.0, 0.0, 0.0, 1.43, 1.1, 0.3, -2.1, 0.4, -1.2, -0.5, 2.6};
  const int n = 4;
  const qm_rec::QmControl ctrl = controls(0x1p-40);  // nothing dropped that the dense sums keep
  const double none[3] = {0.0, 0.0, 0.0};
  QmN2b3Start t;
  testing::internal::CaptureStdout();
  qm_n2b3_setup(&t, none, xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
  const QmN2bSetup& s = t.s;
  const int N = s.N, N1 = s.N1;
  ASSERT_GT(N1, 0);
  const dvec H = dense(t.f.Heff, s.off0, s.off0, n, true), F0 = dense(t.F0, s.off0, s.off0, n, true);
  const dvec V = dense(t.f.H01, s.off0, s.off1, n, false);
  const dvec Hb = dense(t.f.Hb, s.off0, s.off0, n, false);
  const ivec hb = stored(t.f.Hb, n);

  // The fold written out: T = V / (e1 - e0), w by shells, F2 = -(T V' + V T')/2.
  const double *e0 = t.f.f01.data(), *e1 = e0 + N;
  dvec T(static_cast<size_t>(N) * N1), w(N, 0.0);
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N1; ++c) {
      T[r * N1 + c] = V[r * N1 + c] / (e1[c] - e0[r]);
      w[r] += T[r * N1 + c] * T[r * N1 + c];
    }
  for (int g = 0, at = 0; t.shells[g] > 0; at += t.shells[g++]) {
    double mean = 0.0;
    for (int r = at; r < at + t.shells[g]; ++r) mean += w[r] / t.shells[g];
    for (int r = at; r < at + t.shells[g]; ++r) w[r] = 1.0 / (1.0 + mean);
  }
  double most = 0.0;
  for (int r = 0; r < N; ++r)
    for (int q = 0; q < N; ++q) {
      double f2 = 0.0;
      for (int c = 0; c < N1; ++c) f2 -= 0.5 * (w[r] * T[r * N1 + c] * V[q * N1 + c] + V[r * N1 + c] * w[q] * T[q * N1 + c]);
      most = std::max(most, std::fabs(f2));
      EXPECT_NEAR(F0[r * N + q], H[r * N + q] + f2, 1e-11) << r << " " << q;
    }
  EXPECT_GT(most, 1e-3);  // the fold is not empty

  // Hb: the blocks of F0 above b1 (the diagonal always), once each.
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      double norm = 0.0;
      for (int r = s.off0[i]; r < s.off0[i + 1]; ++r)
        for (int c = s.off0[k]; c < s.off0[k + 1]; ++c) norm += F0[r * N + c] * F0[r * N + c];
      const bool keep = std::sqrt(norm) > s.b1 || i == k;
      EXPECT_EQ(hb[i * n + k], keep ? 1 : 0) << i << " " << k;
      if (!keep) continue;
      for (int r = s.off0[i]; r < s.off0[i + 1]; ++r)
        for (int c = s.off0[k]; c < s.off0[k + 1]; ++c) EXPECT_NEAR(Hb[r * N + c], F0[r * N + c], 1e-13);
    }

  // Clusters on F0, not split.
  QmN2bClusters c;
  QmN2bClusterRoad road;
  road.H = t.F0, road.split = false, road.t1_word = 8, road.final_pattern = false;
  qm_n2b_clusters(&c, s, &t.f, "QM_N2B3", road);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(c.Fin, nullptr);
  if (master) {
    EXPECT_NE(out.find(" time: F0 "), std::string::npos) << out;
    EXPECT_EQ(out.find(" nc = "), std::string::npos) << out;
  }
  int occ = 0;
  dvec all;
  ivec seen(N, 0);
  for (int k = 0; k < c.Nc; ++k) {
    const int b = c.coff[k], m = c.coff[k + 1] - b;
    auto hybrid = [&](int p, int r) {  // element r (global) of hybrid p
      int a = 0;
      while (s.off0[a + 1] <= p) ++a;
      const int na = s.off0[a + 1] - s.off0[a];
      return r >= s.off0[a] && r < s.off0[a + 1] ? c.pY[a][(p - s.off0[a]) * na + r - s.off0[a]] : 0.0;
    };
    dvec F(static_cast<size_t>(m) * m, 0.0);
    for (int p = 0; p < m; ++p) {
      ++seen[c.members[b + p]];
      for (int q = 0; q < m; ++q)
        for (int r = 0; r < N; ++r)
          for (int u = 0; u < N; ++u)
            F[p * m + q] += hybrid(c.members[b + p], r) * F0[r * N + u] * hybrid(c.members[b + q], u);
    }
    for (int j = 0; j < m; ++j) {
      const double* u = c.pU[k] + static_cast<size_t>(j) * m;
      for (int p = 0; p < m; ++p) {
        double fu = 0.0;
        for (int q = 0; q < m; ++q) fu += F[p * m + q] * u[q];
        EXPECT_NEAR(fu, c.pe[k][j] * u[p], 1e-10) << k << " " << j;
      }
      all.push_back(c.pe[k][j]);
    }
    occ += c.nocc[k];
  }
  for (int p = 0; p < N; ++p) EXPECT_EQ(seen[p], 1);
  EXPECT_EQ(occ, s.Na);
  std::sort(all.begin(), all.end());
  double lowest = 0.0;
  for (int p = 0; p < s.Na; ++p) lowest += all[p];
  EXPECT_NEAR(c.E0, lowest, 1e-10);

  // The set-0 x set-1 pattern: the owned pairs M and both blocks of every
  // pair of a cluster, each once over the processes.
  const ivec w1 = stored(c.T1, n), pd = stored(c.P, n);
  ivec m(static_cast<size_t>(n) * n, 0);
  for (int i = 0; i < n; ++i)
    for (int e = s.M.rows[i]; e < s.M.rows[i + 1]; ++e) m[i * n + s.M.cols[e]] = 1;
  mpi_message(m.data(), n * n, kMsgInt32, 0, '+');
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      const bool want = m[i * n + k] > 0 || pd[i * n + k] > 0 || pd[k * n + i] > 0;
      if (master) {
        EXPECT_EQ(w1[i * n + k], want ? 1 : 0) << i << " " << k;
      }
    }
  arena_free(t.f.H00);
  arena_free(qd);
}

}  // namespace
}  // namespace qv
