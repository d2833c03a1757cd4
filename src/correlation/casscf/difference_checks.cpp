// Central differences of the CASSCF energy with respect to the overlap
// matrix: with orthonormal orbitals C^T S C = 1 the energy depends on S
// through the orbitals alone, and its derivative is the energy-weighted
// density W of the converged wave function (packed: an off-diagonal element
// stands for two matrix elements, hence half the difference quotient). The
// difference matrix is shown in the orbital basis (Q^T D Q, Q = S C), where
// the parts of W each block of orbitals owns can be told apart. Step 1e-4:
// the truncation error is of order 1e-8, below what the check must show.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "control/runtime/process.hpp"
#include "correlation/casscf/casscf.hpp"
#include "correlation/casscf/difference_checks.hpp"
#include "correlation/casscf/record_access.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {
constexpr double kStep = 1e-4;
}  // namespace

void test_ECASSCF(const char* A, const char* H, const char* integrals, const char* Ca, const char* ea, const char* D,
                  double Enuc, double conv, const char* W, double* energies, const double* weights, int N, int nc,
                  int no, int na, int nb, int K, int m, int sA, int sB, int restricted, int explicit_ci,
                  int iterations) {
  using casscf::pk;
  using casscf::read_doubles;
  const int64_t M = packed_size(N), NN = int64_t{N} * N;
  auto run = [&] {
    ECASSCF(A, H, integrals, Ca, ea, D, Enuc, conv, W, energies, weights, N, nc, no, na, nb, K, m, sA, sB, restricted,
            explicit_ci, 0, iterations);
    return master ? energies[sA] : 0.0;
  };
  run();
  std::vector<double> w, c, a, q(NN, 0.0);
  if (master) {
    w = read_doubles(W, 0, M);
    c = read_doubles(Ca, 0, NN);
    a = read_doubles(A, 0, M);
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < N; ++k) {
        double s = 0;
        for (int l = 0; l < N; ++l) s += a[pk(i, l)] * c[int64_t{k} * N + l];
        q[int64_t{k} * N + i] = s;
      }
    std::printf(" C:\n");
    prmat(c.data(), N, N, 0);
    std::printf(" Q:\n");
    prmat(q.data(), N, N, 0);
  }
  std::vector<double> delta(M, 0.0);
  for (int r = 0; r < N; ++r)
    for (int cl = 0; cl <= r; ++cl) {
      const int64_t j = pk(r, cl);
      double e[2] = {};
      for (int side = 0; side < 2; ++side) {
        if (master) {
          std::vector<double> x = a;
          x[j] += side == 0 ? kStep : -kStep;
          casscf::write_doubles(A, 0, x);
        }
        e[side] = run();
      }
      if (master) {
        casscf::write_doubles(A, 0, a);
        const double numerical = (r == cl ? 1.0 : 0.5) * (e[0] - e[1]) / (2 * kStep);
        delta[j] = w[j] - numerical;
        std::printf("%s(%2d,%2d) = %12.8lf, %12.8lf\n", A, cl, r, w[j], delta[j]);
      }
    }
  if (!master) return;
  std::vector<double> t(M, 0.0);
  double largest = 0;
  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) {
      double s = 0;
      for (int l = 0; l < N; ++l)
        for (int n = 0; n < N; ++n) s += q[int64_t{i} * N + l] * delta[pk(l, n)] * q[int64_t{k} * N + n];
      t[pk(i, k)] = s;
      largest = std::max(largest, std::fabs(s));
    }
  std::printf("%s: max=%10.8lf\n", A, largest);
  prmat(t.data(), N, 0, 0);
  std::fflush(stdout);
}

}  // namespace qv
