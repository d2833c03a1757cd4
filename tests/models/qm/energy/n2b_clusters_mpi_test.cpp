// Hybrid transforms and clusters over 1, 2 and 3 processes on the fixture
// (a compact four-atom molecule and two such molecules far apart): every
// function in one cluster, every cluster's orbitals eigenpairs (ascending)
// of Y' Heff Y over its members with Heff gathered densely, No occupied
// orbitals, the lowest ones, the zeroth-order energy lowered by the
// transform optimisation, the density pattern holding every pair of a
// cluster once over all processes.
#include "models/qm/energy/n2b/n2b_clusters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::n2b_clusters_mpi_test {
namespace {

using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

class QmN2bClustersMpi : public test::RandomSet {};

qm_rec::QmControl controls(int32_t mc) {
  qm_rec::QmControl ctrl{};
  ctrl.cut[0] = 0x1p-20, ctrl.cut[1] = 0.0;
  ctrl.bond[0] = 0.5, ctrl.bond[1] = 0.015625;
  ctrl.nb = 16, ctrl.nmax = 256, ctrl.option[0] = -1, ctrl.mc = mc;
  return ctrl;
}

// A matrix stored by half over the processes, dense: every stored element
// and its mirror, averaged over the times they are stored.
dvec dense(const SparseBlockMatrix* M, const ivec& o, int n) {
  const int N = o[n];
  dvec D(static_cast<size_t>(N) * N, 0.0), w(D.size(), 0.0);
  for (int i = 0; i < n; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], ni = o[i + 1] - o[i], nk = o[k + 1] - o[k];
      for (int r = 0; r < ni; ++r)
        for (int c = 0; c < nk; ++c) {
          const double v = M->table[e][r * nk + c];
          const size_t a = static_cast<size_t>(o[i] + r) * N + o[k] + c, b = static_cast<size_t>(o[k] + c) * N + o[i] + r;
          D[a] += v, w[a] += 1.0, D[b] += v, w[b] += 1.0;
        }
    }
  for (dvec* v : {&D, &w}) {
    mpi_message(v->data(), static_cast<int64_t>(v->size()), kMsgDouble, 0, '+');
    mpi_message(v->data(), static_cast<int64_t>(v->size()), kMsgDouble, 0, 'b');
  }
  for (size_t q = 0; q < D.size(); ++q) D[q] = w[q] > 0.0 ? D[q] / w[q] : 0.0;
  return D;
}

void check(const std::vector<double>& xyz, const ivec& Z, const char* qd) {
  const int n = static_cast<int>(Z.size());
  const qm_rec::QmControl ctrl = controls(2);
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  const double none[3] = {0.0, 0.0, 0.0};
  testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
  qm_n2b_fixed_terms(&f, s, none, xyz.data(), Z.data(), qd);
  const dvec H = dense(f.Heff, s.off0, n);
  qm_n2b_clusters(&c, s, &f, "QM_N2B");
  const std::string out = testing::internal::GetCapturedStdout();
  const int N = s.N, Nc = c.Nc, No = s.Na;
  ASSERT_GT(Nc, 0) << out;
  EXPECT_EQ(f.Hb, nullptr);

  // Every function in exactly one cluster; each cluster's atoms its members'.
  ivec seen(N, 0);
  for (int k = 0; k < Nc; ++k)
    for (int p = c.coff[k]; p < c.coff[k + 1]; ++p) ++seen[c.members[p]];
  for (int p = 0; p < N; ++p) EXPECT_EQ(seen[p], 1) << p;
  // Orthogonal transforms, by columns.
  for (int a = 0; a < n; ++a) {
    const int m = s.off0[a + 1] - s.off0[a];
    for (int p = 0; p < m; ++p)
      for (int q = 0; q < m; ++q) {
        double d = 0.0;
        for (int r = 0; r < m; ++r) d += c.pY[a][p * m + r] * c.pY[a][q * m + r];
        EXPECT_NEAR(d, p == q ? 1.0 : 0.0, 1e-12);
      }
  }
  // Hybrid vector of function p over the basis.
  auto hybrid = [&](int p) {
    dvec v(N, 0.0);
    int a = 0;
    while (s.off0[a + 1] <= p) ++a;
    const int m = s.off0[a + 1] - s.off0[a], k = p - s.off0[a];
    for (int r = 0; r < m; ++r) v[s.off0[a] + r] = c.pY[a][k * m + r];
    return v;
  };
  // Eigenpairs of every cluster matrix; No occupied, the lowest.
  int occ = 0;
  dvec all;
  double E0 = 0.0;
  for (int k = 0; k < Nc; ++k) {
    const int b = c.coff[k], m = c.coff[k + 1] - b;
    std::vector<dvec> y;
    for (int p = 0; p < m; ++p) y.push_back(hybrid(c.members[b + p]));
    dvec F(static_cast<size_t>(m) * m, 0.0);
    for (int p = 0; p < m; ++p)
      for (int q = 0; q < m; ++q)
        for (int r = 0; r < N; ++r)
          for (int t = 0; t < N; ++t) F[p * m + q] += y[p][r] * H[static_cast<size_t>(r) * N + t] * y[q][t];
    for (int j = 0; j < m; ++j) {
      const double* u = c.pU[k] + static_cast<size_t>(j) * m;
      const double ej = c.pe[k][j];
      if (j > 0) {
        EXPECT_LE(c.pe[k][j - 1], ej + 1e-12);
      }
      for (int p = 0; p < m; ++p) {
        double fu = 0.0, uu = 0.0;
        for (int q = 0; q < m; ++q) fu += F[p * m + q] * u[q];
        for (int q = 0; q < m; ++q) uu += c.pU[k][static_cast<size_t>(p) * m + q] * u[q];
        EXPECT_NEAR(fu, ej * u[p], 1e-10) << k << " " << j << " " << p;
        EXPECT_NEAR(uu, p == j ? 1.0 : 0.0, 1e-10);
      }
      all.push_back(ej);
      if (j < c.nocc[k]) E0 += ej;
    }
    occ += c.nocc[k];
  }
  EXPECT_EQ(occ, No);
  std::sort(all.begin(), all.end());
  double lowest = 0.0;
  for (int p = 0; p < No; ++p) lowest += all[p];
  EXPECT_NEAR(E0, lowest, 1e-10);
  EXPECT_NEAR(c.E0, E0, 1e-10);
  EXPECT_EQ(c.status, 0);
  int nvo = 0;
  for (int k = 0; k < Nc; ++k) nvo += c.nocc[k] * (c.coff[k + 1] - c.coff[k] - c.nocc[k]);
  EXPECT_EQ(c.nvo, nvo);
  EXPECT_EQ(c.x.size(), static_cast<size_t>(s.nt + nvo + 1));
  if (master) {
    const size_t at = out.find(" Eo = ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_LE(c.E0, std::stod(out.substr(at + 6)) + 1e-12) << out;  // the optimisation lowers it
    EXPECT_NE(out.find(" nmax = "), std::string::npos) << out;
    EXPECT_NE(out.find(" Nt = " + std::to_string(s.nt) + " + " + std::to_string(nvo) + " = "), std::string::npos)
        << out;
    for (const char* stage : {" time: Ba ", " time: Ha ", " time: iH ", " time: B  "})
      EXPECT_NE(out.find(stage), std::string::npos) << stage << out;
  }
  // The density pattern: every atom pair of a cluster once over all processes.
  ivec cover(static_cast<size_t>(n) * n, 0), want(cover.size(), 0);
  for (int i = 0; i < n; ++i)
    for (int e = c.P->row_start[i]; e < c.P->row_start[i + 1]; ++e) {
      const int j = c.P->col_list[e];
      ++cover[static_cast<size_t>(std::max(i, j)) * n + std::min(i, j)];
    }
  mpi_message(cover.data(), static_cast<int64_t>(cover.size()), kMsgInt32, 0, '+');
  for (int k = 0; k < Nc; ++k)
    for (int x = c.aoff[k]; x < c.aoff[k + 1]; ++x)
      for (int y = c.aoff[k]; y <= x; ++y) want[static_cast<size_t>(c.atoms[x]) * n + c.atoms[y]] = 1;
  if (master) {
    for (size_t q = 0; q < cover.size(); ++q) EXPECT_EQ(cover[q], want[q]) << q / n << " " << q % n;
  }
  arena_free(f.H00);
}

TEST_F(QmN2bClustersMpi, ClusterOrbitalsOccupationsAndPatterns) {
  char* qd = make("m 1 K 0 fo 0", true);
  const ivec Z = {8, 1, 6, 1};
  const std::vector<double> xyz = {0.0, 0.0, 0.0, 0.0, 1.43, 1.1, 0.3, -2.1, 0.4, -1.2, -0.5, 2.6};
  check(xyz, Z, qd);
  // Two copies 40 bohr apart: clusters never join them.
  ivec Z2 = Z;
  Z2.insert(Z2.end(), Z.begin(), Z.end());
  std::vector<double> xyz2 = xyz;
  for (size_t q = 0; q < xyz.size(); ++q) xyz2.push_back(xyz[q] + (q % 3 == 0 ? 40.0 : 0.0));
  check(xyz2, Z2, qd);
  arena_free(qd);
}

}  // namespace
}  // namespace qv::n2b_clusters_mpi_test
