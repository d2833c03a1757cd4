// Localisation on atoms by the field functional.
//
// rotate turns the orbital pair (j, i) by the angle x_ij so that X changes
// by X D - D X to first order. With P = sum_x G_x X_x, the vector
// g = (P - P^T) read as row j, column i is minus the derivative of F by the
// angles, and Hd = (P2 - P2^T), P2 = sum_x (dG_x X_x + G_x dX_x) with
// dX = D X - X D, is the matching Hessian product, so each inner step
// x += q d, g -= q Hd with q = (d.g) / sqrt((d.Hd)^2 + 2^-24) lowers F to
// first order. No angle moves by more than 1/32 in one outer iteration.
// Tested in tests/molbf/atom_localisation_test.cpp (the gradient against
// differences of F under rotate, convergence to F = 0 on two atoms).
#include "molbf/atom_localisation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kCurvatureFloor = 5.9604644775390625e-8;  // 2^-24
constexpr double kMaxAngle = 0.03125;                      // 1/32

std::vector<int> atoms_of(const int32_t* nper, int natoms) {
  std::vector<int> a;
  for (int k = 0; k < natoms; ++k)
    for (int i = 0; i < nper[k]; ++i) a.push_back(k);
  return a;
}

// v_AB = (R_B - R_A) / |R_B - R_A|^2, or the unit vector when unit is set.
void pair_vector(double* v, const double* R, int A, int B, bool unit) {
  double d[3], r2 = 0.0;
  for (int x = 0; x < 3; ++x) d[x] = R[3 * B + x] - R[3 * A + x], r2 += d[x] * d[x];
  const double f = unit ? 1.0 / std::sqrt(r2) : 1.0 / r2;
  for (int x = 0; x < 3; ++x) v[x] = d[x] * f;
}

int64_t pair(int i, int j) { return int64_t{i} * (i - 1) / 2 + j; }  // i > j

// Full n x n (i, j) at i + n j from a packed symmetric matrix.
std::vector<double> full(const double* P, int n) {
  std::vector<double> A(static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) A[i + size_t{1} * n * j] = P[packed_index(i, j)];
  return A;
}

// Antisymmetric D from a generator vector.
std::vector<double> generator(const double* x, int n) {
  std::vector<double> D(static_cast<size_t>(n) * n, 0.0);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      D[j + size_t{1} * n * i] = x[pair(i, j)];
      D[i + size_t{1} * n * j] = -x[pair(i, j)];
    }
  return D;
}

std::vector<double> mul(const std::vector<double>& A, const std::vector<double>& B, int n) {
  std::vector<double> C(static_cast<size_t>(n) * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) {
      const double b = B[k + size_t{1} * n * j];
      if (b == 0.0) continue;
      for (int i = 0; i < n; ++i) C[i + size_t{1} * n * j] += A[i + size_t{1} * n * k] * b;
    }
  return C;
}

// g = (P - P^T) read as row j, column i for i > j; zero within an atom.
void antisymmetric_part(double* g, const std::vector<double>& P, const std::vector<int>& atom, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j)
      g[pair(i, j)] = atom[i] == atom[j] ? 0.0 : P[j + size_t{1} * n * i] - P[i + size_t{1} * n * j];
}

// P = sum_x A_x B_x over the three packed pairs.
std::vector<double> triple_product(const double* A, const double* B, int n) {
  const int64_t np = packed_size(n);
  std::vector<double> P(static_cast<size_t>(n) * n, 0.0);
  for (int x = 0; x < 3; ++x) {
    const std::vector<double> T = mul(full(A + np * x, n), full(B + np * x, n), n);
    for (size_t k = 0; k < P.size(); ++k) P[k] += T[k];
  }
  return P;
}

double max_abs(const double* x, int64_t m) {
  double t = 0.0;
  for (int64_t k = 0; k < m; ++k) t = std::max(t, std::fabs(x[k]));
  return t;
}

double vdot(const double* a, const double* b, int64_t m) {
  double s = 0.0;
  for (int64_t k = 0; k < m; ++k) s += a[k] * b[k];
  return s;
}

// dG from dX: v_AB (v_AB . dX_ij) between atoms.
void field_change(double* dG, const double* dX, const double* R, const std::vector<int>& atom, int n) {
  const int64_t np = packed_size(n);
  std::fill(dG, dG + 3 * np, 0.0);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      if (atom[i] == atom[j]) continue;
      double v[3];
      pair_vector(v, R, atom[i], atom[j], false);
      const int64_t p = packed_index(i, j);
      const double mu = v[0] * dX[p] + v[1] * dX[np + p] + v[2] * dX[2 * np + p];
      for (int x = 0; x < 3; ++x) dG[np * x + p] = mu * v[x];
    }
}

}  // namespace

void mbf_floc(double* F, double* G, const double* X, const double* R, const int32_t* nper, int natoms) {
  const std::vector<int> atom = atoms_of(nper, natoms);
  const int n = static_cast<int>(atom.size());
  const int64_t np = packed_size(n);
  std::fill(G, G + 3 * np, 0.0);
  double sum = 0.0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      if (atom[i] == atom[j]) continue;
      double v[3];
      pair_vector(v, R, atom[i], atom[j], false);
      const int64_t p = packed_index(i, j);
      const double mu = v[0] * X[p] + v[1] * X[np + p] + v[2] * X[2 * np + p];
      sum += 0.5 * mu * mu;
      for (int x = 0; x < 3; ++x) G[np * x + p] = mu * v[x];
    }
  if (F != nullptr) *F = sum;
}

void mbf_tloc(double* d, const double* X, const double* R, const int32_t* nper, int natoms) {
  const std::vector<int> atom = atoms_of(nper, natoms);
  const int n = static_cast<int>(atom.size());
  const int64_t np = packed_size(n);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      d[pair(i, j)] = 0.0;
      if (atom[i] == atom[j]) continue;
      double u[3];
      pair_vector(u, R, atom[i], atom[j], true);
      auto along = [&](int64_t p) { return u[0] * X[p] + u[1] * X[np + p] + u[2] * X[2 * np + p]; };
      const double p = along(packed_index(j, j)), q = along(packed_index(i, i)), t = along(packed_index(i, j));
      const double delta = p - q, r = std::sqrt(delta * delta + 4.0 * t * t);
      if (r == 0.0) continue;
      const double c = std::sqrt((std::fabs(delta) / r + 1.0) / 2.0);
      const double s = delta > 0 ? t / (r * c) : -t / (r * c);
      d[pair(i, j)] = -s;
    }
}

void mbf_x0loc(double* x, const int32_t* nper, int natoms) {
  const std::vector<int> atom = atoms_of(nper, natoms);
  const int n = static_cast<int>(atom.size());
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j)
      if (atom[i] == atom[j]) x[pair(i, j)] = 0.0;
}

int mbf_loc(double* U, const double* X, const double* R, const int32_t* nper, int natoms, int maxit, double eps,
            int maxinner) {
  int32_t n = 0;
  if (master)
    for (int a = 0; a < natoms; ++a) n += nper[a];
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  const int64_t np = packed_size(n), m = int64_t{n} * (n - 1) / 2;
  std::vector<int> atom;
  std::vector<double> Xw, G, dX, dG, g, d, Hd, x, dprev, Hdprev;
  if (master) {
    atom = atoms_of(nper, natoms);
    Xw.assign(X, X + 3 * np);
    G.assign(3 * np, 0.0), dX = G, dG = G;
    g.assign(m + 1, 0.0), d = g, Hd = g, x = g, dprev = g, Hdprev = g;
    std::fill(U, U + int64_t{n} * n, 0.0);
    for (int i = 0; i < n; ++i) U[int64_t{i} * n + i] = 1.0;
  }
  std::vector<double> angles(static_cast<size_t>(m) + 1, 0.0);
  for (int it = 0; it < maxit; ++it) {
    int32_t converged = 0;
    double tau = 0.0;
    if (master) {
      double F = 0.0;
      mbf_floc(&F, G.data(), Xw.data(), R, nper, natoms);
      antisymmetric_part(g.data(), triple_product(G.data(), Xw.data(), n), atom, n);
      const double gmax = max_abs(g.data(), m);
      converged = gmax <= eps ? 1 : 0;
      tau = std::max(std::min(std::sqrt(eps), gmax * gmax), eps / 2);
      std::fill(x.begin(), x.end(), 0.0);
      std::printf(" It=%2d: F=%12.10lf g=%12.10lf\n", it, F, gmax);
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0) return 0;
    double f0 = 0.0, dHd_prev = 0.0;
    for (int k = 0; k < maxinner; ++k) {
      int32_t stop = 0;
      if (master) {
        const double gcur = max_abs(g.data(), m);
        if (k == 0) {
          mbf_tloc(d.data(), Xw.data(), R, nper, natoms);
          f0 = gcur;
        } else {
          f0 = std::min(f0, gcur);
          const double beta = dHd_prev != 0.0 ? vdot(g.data(), Hdprev.data(), m) / dHd_prev : 0.0;
          for (int64_t p = 0; p < m; ++p) d[p] = g[p] - beta * dprev[p];
        }
        const double dmax = max_abs(d.data(), m);
        if (dmax > 0)
          for (int64_t p = 0; p < m; ++p) d[p] /= dmax;
        // dX = D X - X D and the Hessian product.
        const std::vector<double> D = generator(d.data(), n);
        for (int c = 0; c < 3; ++c) {
          const std::vector<double> Xc = full(Xw.data() + np * c, n);
          const std::vector<double> A = mul(D, Xc, n), B = mul(Xc, D, n);
          for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j)
              dX[np * c + packed_index(i, j)] = A[i + size_t{1} * n * j] - B[i + size_t{1} * n * j];
        }
        field_change(dG.data(), dX.data(), R, atom, n);
        std::vector<double> P2 = triple_product(dG.data(), Xw.data(), n);
        const std::vector<double> P3 = triple_product(G.data(), dX.data(), n);
        for (size_t p = 0; p < P2.size(); ++p) P2[p] += P3[p];
        antisymmetric_part(Hd.data(), P2, atom, n);
        const double dg = vdot(d.data(), g.data(), m), dHd = vdot(d.data(), Hd.data(), m);
        const double q = dg / std::sqrt(dHd * dHd + kCurvatureFloor);
        for (int64_t p = 0; p < m; ++p) x[p] += q * d[p], g[p] -= q * Hd[p];
        dprev = d, Hdprev = Hd, dHd_prev = vdot(d.data(), Hd.data(), m);
        const double gnew = max_abs(g.data(), m), xmax = max_abs(x.data(), m);
        stop = gnew <= tau || dHd <= 0 || xmax > kMaxAngle || gnew > 2 * f0 ? 1 : 0;
        std::printf(" g=%15.13lf\n", gnew);
      }
      mpi_message(&stop, 1, kMsgInt32, 0, 'b');
      if (stop != 0) break;
    }
    if (master) {
      const double xmax = max_abs(x.data(), m);
      if (xmax > kMaxAngle)
        for (int64_t p = 0; p < m; ++p) x[p] *= kMaxAngle / xmax;
      std::copy(x.begin(), x.begin() + m, angles.begin());
    }
    rotate(U, U, angles.data(), n, n, n);
    if (master) {
      // The work dipoles rebuilt from the caller's: U^T X U.
      std::vector<double> Uf(U, U + int64_t{n} * n), Ut(static_cast<size_t>(n) * n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) Ut[i + size_t{1} * n * j] = Uf[j + size_t{1} * n * i];
      for (int c = 0; c < 3; ++c) {
        const std::vector<double> T = mul(Ut, mul(full(X + np * c, n), Uf, n), n);
        for (int i = 0; i < n; ++i)
          for (int j = 0; j <= i; ++j) Xw[np * c + packed_index(i, j)] = T[i + size_t{1} * n * j];
      }
    }
  }
  return -1;
}

}  // namespace qv
