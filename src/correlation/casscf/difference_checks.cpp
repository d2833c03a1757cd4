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

#include "correlation/casscf/casscf.hpp"
#include "correlation/casscf/difference_checks.hpp"
#include "correlation/casscf/record_access.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {
constexpr double kStep = 1e-4;
}  // namespace

void test_ECASSCF(const char* A, const char* H, const char* integrals, const char* Ca, const char* ea, const char* D,
                  double Enuc, double conv, const char* W, double* energies, const double* weights, int N, int nc,
                  int no, int na, int nb, int K, int m, int sA, int sB, int restricted, int explicit_ci,
                  int iterations) {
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
        for (int l = 0; l < N; ++l) s += a[packed_index(i, l)] * c[int64_t{k} * N + l];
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
      const int64_t j = packed_index(r, cl);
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
        for (int n = 0; n < N; ++n) s += q[int64_t{i} * N + l] * delta[packed_index(l, n)] * q[int64_t{k} * N + n];
      t[packed_index(i, k)] = s;
      largest = std::max(largest, std::fabs(s));
    }
  std::printf("%s: max=%10.8lf\n", A, largest);
  prmat(t.data(), N, 0, 0);
  std::fflush(stdout);
}

namespace {

double largest(const std::vector<double>& v) {
  double x = 0;
  for (double a : v) x = std::max(x, std::fabs(a));
  return x;
}

}  // namespace

double test_GCASSCF(const char* H, const char* V, const char* C, const char* C1, const char* G, const char* G1,
                    double Enuc, double threshold, const CasscfTerms& t, const double* weights, int N, int nc, int no,
                    int na, int nb, int K, int m, int restricted, int explicit_ci) {
  using casscf::read_doubles;
  using casscf::write_doubles;
  const int64_t n = int64_t{N} * (nc + no), NN = int64_t{N} * N;
  const auto step = [&]() {
    GCASSCF(H, V, C, G, t.Hoo, t.Roooo, Enuc, threshold, t.D0, t.P0, t.TCI, t.ECI, t.FI, t.F0, t.Dc, t.Jt, t.Kt, t.R,
            weights, N, nc, no, na, nb, K, m, -1, -1, restricted, explicit_ci, 0, 0);
    double e = 0;
    if (master) {
      const std::vector<double> E = read_doubles(t.ECI, 0, m);
      for (int k = 0; k < m; ++k) e += (weights ? weights[k] : (k == 0 ? 1.0 : 0.0)) * E[k];
    }
    return e;
  };
  step();
  std::vector<double> c0, g0, gnum(n), Hn(n * n), H0(n * n);
  if (master) {
    c0 = read_doubles(C, 0, NN);
    g0 = read_doubles(G, 0, n);
  }
  for (int64_t i = 0; i < n; ++i) {
    double e[2] = {};
    std::vector<double> g[2];
    for (int s = 0; s < 2; ++s) {
      if (master) {
        std::vector<double> c = c0;
        c[i] += s == 0 ? kStep : -kStep;
        write_doubles(C, 0, c);
      }
      e[s] = step();
      if (master) g[s] = read_doubles(G, 0, n);
    }
    if (master) {
      gnum[i] = 0.25 * (e[0] - e[1]) / (2 * kStep);
      for (int64_t j = 0; j < n; ++j) Hn[i * n + j] = (g[0][j] - g[1][j]) / (2 * kStep);
    }
  }
  if (master) write_doubles(C, 0, c0);
  step();
  for (int64_t i = 0; i < n; ++i) {
    if (master) {
      std::vector<double> c1(NN, 0.0);
      c1[i] = 1.0;
      write_doubles(C1, 0, c1);
    }
    YCASSCF(V, C, C1, G1, t.H1oo, t.R1oooo, t.Hoo, t.Roooo, t.D0, t.P0, t.D1, t.P1, t.FI, t.F0, t.F1, t.Fnn1, t.D1nn, t.Jt, t.Kt, t.R,
            t.R1, t.TCI, t.ECI, weights, N, nc, no, na, nb, K, m, -1, -1, restricted, explicit_ci);
    if (master) {
      const std::vector<double> g1 = read_doubles(G1, 0, n);
      for (int64_t j = 0; j < n; ++j) H0[i * n + j] = g1[j];
    }
  }
  double worst = 0;
  if (master) {
    std::vector<double> dg(n), dh(n * n), asym(n * n);
    for (int64_t i = 0; i < n; ++i) dg[i] = g0[i] - gnum[i];
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j < n; ++j) {
        dh[i * n + j] = H0[i * n + j] - Hn[i * n + j];
        asym[i * n + j] = Hn[j * n + i] - Hn[i * n + j];
      }
    const int cols = nc + no, rows = static_cast<int>(n);
    std::printf("G:\n");
    prmat(gnum.data(), N, cols, 0);
    std::printf("G0:\n");
    prmat(dg.data(), N, cols, 0);
    std::printf("H:\n");
    prmat(Hn.data(), rows, -rows, 0);
    std::printf("H0:\n");
    prmat(dh.data(), rows, -rows, 0);
    std::printf("H-Ht:\n");
    prmat(asym.data(), rows, -rows, 0);
    std::fflush(stdout);
    worst = std::max(largest(dg), largest(dh));
  }
  return worst;
}

double test_GvoCASSCF(const char* V, const char* C, const char* C1, const char* G, const char* G1, const CasscfTerms& t,
                      const double* weights, int N, int nc, int no, int na, int nb, int K, int m, int nx, int U,
                      int restricted, int explicit_ci) {
  using casscf::read_doubles;
  using casscf::write_doubles;
  const int64_t xx = int64_t{nx} * nx;
  if (master) {
    disk_alloc(rec::mc::kTestX, 8 * std::max<int64_t>(xx, 1));
    disk_alloc(rec::mc::kTestY, 8 * std::max<int64_t>(xx, 1));
    std::vector<double> x(xx, 0.0);
    for (int64_t i = 0; i < nx; ++i) x[i * nx + i] = 1.0;
    write_doubles(rec::mc::kTestX, 0, x);
  }
  for (int i = 0; i < nx; ++i) {
    mcX1vo(rec::mc::kTestX, C1, C, i, N, nc, no, U);
    YCASSCF(V, C, C1, G1, t.H1oo, t.R1oooo, t.Hoo, t.Roooo, t.D0, t.P0, t.D1, t.P1, t.FI, t.F0, t.F1, t.Fnn1, t.D1nn, t.Jt, t.Kt, t.R,
            t.R1, t.TCI, t.ECI, weights, N, nc, no, na, nb, K, m, -1, -1, restricted, explicit_ci);
    mcG1vo(rec::mc::kTestY, rec::mc::kTestX, G, G1, C, i, N, nc, no, U);
  }
  double worst = 0;
  if (master) {
    const std::vector<double> X = read_doubles(rec::mc::kTestX, 0, xx), Y = read_doubles(rec::mc::kTestY, 0, xx);
    std::vector<double> Hm(xx, 0.0), A(xx);
    // H = X^T Y, vector i at i nx.
    for (int64_t i = 0; i < nx; ++i)
      for (int64_t j = 0; j < nx; ++j) {
        double s = 0;
        for (int64_t k = 0; k < nx; ++k) s += X[i * nx + k] * Y[j * nx + k];
        Hm[j * nx + i] = s;
      }
    for (int64_t i = 0; i < nx; ++i)
      for (int64_t j = 0; j < nx; ++j) A[i * nx + j] = Hm[i * nx + j] - Hm[j * nx + i];
    std::printf("X:\n");
    prmat(X.data(), nx, nx, 0);
    std::printf("Y:\n");
    prmat(Y.data(), nx, nx, 0);
    std::printf("H:\n");
    prmat(Hm.data(), nx, nx, 0);
    worst = largest(A);
    std::printf("H: max=%12.8lf\n", worst);
    prmat(A.data(), nx, nx, 0);
    std::fflush(stdout);
    disk_free(rec::mc::kTestY);
    disk_free(rec::mc::kTestX);
  }
  return worst;
}

}  // namespace qv
