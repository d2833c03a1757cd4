// Dense references for the QM_N2 tests: a chain of O, H and C atoms on the
// random parameter set, its set-up, matrices on its lists filled from dense
// row-major N x N tables and compared with them over every process.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "numlib/numerics/switching.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::test {

using dvec = std::vector<double>;

class QmN2Dense : public RandomSet {
 protected:
  QmN2Setup s;
  char* qd = nullptr;
  std::vector<double> xyz;
  std::vector<int> atom;  // atom of every function
  std::vector<int32_t> Z;
  double spacing = 1.9;  // bohr between neighbours along the chain
  int charge = 0;

  // set2: the parameter set with a third shell set.
  // Given atoms (Z, xyz set) when n is 0.
  void build(int n, double rd, double w, int mc = 4, int32_t direct = 0, bool set2 = false) {
    if (!qd) qd = make(set2 ? "m 1 K 0 fo 0" : "m 1 0 0 0", set2);
    if (n > 0) {
      Z.assign(n, 0);
      xyz.clear();
      for (int a = 0; a < n; ++a) {
        Z[a] = a % 3 == 0 ? 8 : a % 3 == 1 ? 1 : 6;
        xyz.insert(xyz.end(), {spacing * a, 0.8 * std::sin(1.1 * a), 0.5 * std::cos(0.7 * a)});
      }
    }
    n = static_cast<int>(Z.size());
    qm_rec::QmControl ctrl{};
    ctrl.distance[0] = rd, ctrl.distance[1] = w;
    ctrl.mc = mc, ctrl.direct = direct;
    s = QmN2Setup();
    const bool quiet = master && !std::getenv("QV_SHOW");
    if (quiet) testing::internal::CaptureStdout();
    qm_n2_setup(&s, xyz.data(), Z.data(), qd, ctrl, n, charge, 1);
    if (quiet) testing::internal::GetCapturedStdout();
    atom.assign(s.N, 0);
    for (int i = 0; i < n; ++i)
      for (int p = s.off0[i]; p < s.off0[i + 1]; ++p) atom[p] = i;
  }
  void TearDown() override {
    if (qd) arena_free(qd);
    RandomSet::TearDown();
  }

  bool in(const QmN2Pattern& l, int p, int q) const {
    for (int e = l.rows[atom[p]]; e < l.rows[atom[p] + 1]; ++e)
      if (l.cols[e] == atom[q]) return true;
    return false;
  }
  // A random symmetric table on a list, diagonal shifted by shift.
  dvec random_on(const QmN2Pattern& l, unsigned seed, double scale, double shift = 0.0) const {
    const int N = s.N;
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    dvec A(static_cast<size_t>(N) * N, 0.0);
    for (int p = 0; p < N; ++p)
      for (int q = 0; q <= p; ++q)
        if (in(l, p, q)) A[p * N + q] = A[q * N + p] = scale * u(g) + (p == q ? shift : 0.0);
    return A;
  }
  dvec mask(const QmN2Pattern& l, const dvec& A) const {
    const int N = s.N;
    dvec B(A.size(), 0.0);
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q)
        if (in(l, p, q)) B[p * N + q] = A[p * N + q];
    return B;
  }
  dvec mul(const dvec& A, const dvec& B) const {
    const int N = s.N;
    dvec C(A.size(), 0.0);
    for (int p = 0; p < N; ++p)
      for (int r = 0; r < N; ++r)
        for (int q = 0; q < N; ++q) C[p * N + q] += A[p * N + r] * B[r * N + q];
    return C;
  }
  // The switch of the density range for functions p, q: s and 1 - s.
  void cut(int p, int q, double* keep, double* rest) const {
    double r = 0;
    for (int c = 0; c < 3; ++c) r += std::pow(xyz[3 * atom[p] + c] - xyz[3 * atom[q] + c], 2);
    const double t = std::sqrt(r) - (s.rd - s.w);
    *keep = 1.0, *rest = 0.0;
    if (t <= 0) return;
    double h;
    f01exp(&h, 0, 2 * t / s.w - 1);
    *keep = 0.5 * (1 - h), *rest = 0.5 * (1 + h);
  }
  SparseBlockMatrix* lay(const QmN2Pattern& l, const dvec* A) const {
    const int N = s.N;
    SparseBlockMatrix* M = qm_n2_matrix(l, s.off0.data(), s.n);
    if (A)
      for (int i = 0; i < s.n; ++i)
        for (int e = l.rows[i]; e < l.rows[i + 1]; ++e) {
          const int k = l.cols[e], c = s.off0[k + 1] - s.off0[k];
          for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
            for (int q = s.off0[k]; q < s.off0[k + 1]; ++q)
              M->table[e][(p - s.off0[i]) * c + q - s.off0[k]] = (*A)[p * N + q];
        }
    return M;
  }
  // The symmetric table of a matrix on a lower list, from every process.
  dvec gather(const SparseBlockMatrix* M) const {
    const int N = s.N;
    dvec A(static_cast<size_t>(N) * N, 0.0);
    for (int i = 0; i < s.n; ++i)
      for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
        const int k = M->col_list[e], c = s.off0[k + 1] - s.off0[k];
        for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
          for (int q = s.off0[k]; q < s.off0[k + 1]; ++q)
            A[p * N + q] = A[q * N + p] = M->table[e][(p - s.off0[i]) * c + q - s.off0[k]];
      }
    mpi_message(A.data(), static_cast<int64_t>(A.size()), kMsgDouble, 0, '+');
    mpi_message(A.data(), static_cast<int64_t>(A.size()), kMsgDouble, 0, 'b');
    return A;
  }
  // Largest difference over every process's blocks.
  double diff(const SparseBlockMatrix* M, const dvec& A) const {
    const int N = s.N;
    double d = 0.0;
    for (int i = 0; i < s.n; ++i)
      for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
        const int k = M->col_list[e], c = s.off0[k + 1] - s.off0[k];
        for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
          for (int q = s.off0[k]; q < s.off0[k + 1]; ++q)
            d = std::fmax(d, std::fabs(M->table[e][(p - s.off0[i]) * c + q - s.off0[k]] - A[p * N + q]));
      }
    mpi_message(&d, 1, kMsgDouble, 0, '>');
    mpi_message(&d, 1, kMsgDouble, 0, 'b');
    return d;
  }
};

}  // namespace qv::test
