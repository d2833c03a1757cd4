// The fit metric V(f, g) = (f|g) and its inverse.
//
// The inverse is exact (L D L^T), or that factor itself kept in its place
// (metric_factor.hpp), regularised by a shift v of the
// tridiagonal form (1/(l + v), or (l + 2v)/(l + v)^2 with one refinement
// step, which agrees with 1/l to second order in v), or a pseudo-inverse
// over the eigenvalues at or above v. The exact inverse refuses a pivot
// that is not positive or below 1e-14 of the largest: a singular metric
// would otherwise give inf or NaN energies.
//
// The eigen and tridiagonal forms run on the master alone. Their rounding
// reaches the energies amplified by the largest stored elements (about 2/v):
// distributed, the partial sums change with the number of processes and so
// did the energies (3e-6 Eh on a 1210-function fit). One process is also the
// faster at the orders met here (0.7 s for 1210 against 2.4 s on six).
// Tests: tests/scf/ri/fit_metric_test.cpp.
#include "scf/ri/fit_metric.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "integrals/one_electron/basis_vectors.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_shift_note.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/tridiagonal.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/ri/metric_factor.hpp"

namespace qv {

namespace {

constexpr double kOverlapThreshold = 5.421010862427522e-20;  // 2^-64
constexpr double kPivotRatio = 1e-14;
constexpr int kRefineColumns = 64;

void identity(double* X, int n) {
  for (int64_t k = 0; k < int64_t{n} * n; ++k) X[k] = 0.0;
  for (int64_t i = 0; i < n; ++i) X[i * n + i] = 1.0;
}

void pack_lower(const double* X, double* W, int n) {
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) W[packed_size(i) + j] = X[j * n + i];
}

// Stops when a pivot of the L D L^T factor is not safely positive.
void check_pivots(const double* F, int n) {
  double largest = 0.0;
  for (int64_t i = 0; i < n; ++i) largest = std::max(largest, F[packed_size(i) + i]);
  for (int64_t i = 0; i < n; ++i) {
    const double d = F[packed_size(i) + i];
    if (!(d > kPivotRatio * largest))
      stopf(" invert=0: the fit metric is singular (pivot %lld is %.3e, largest %.3e); use invert=2 or invert=-1\n",
            static_cast<long long>(i), d, largest);
  }
}

}  // namespace

void riVmm(const char* record, const char* moments, const char* offsets, const char* molecule, const char* basis,
           int slot, double x, int kind) {
  timer("Coulomb-type Integrals", '0');
  timer("Coulomb-type Integrals", '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int64_t m = b->nbf, e = packed_size(m);
  if (offsets != nullptr) disk_write(offsets, 0, b->fshell, 4 * (int64_t{b->nshell} + 1));
  double* work = arena_alloc<double>(e + 4 * m + 1);
  if (moments != nullptr && master) {
    SbrN(b, work + e);
    disk_write(moments, 0, work + e, 8 * 4 * m);
  }
  if (x < 0.0) {
    // Every process enters: the master computes, the others keep its timer in step.
    SbbNN(work, b, kOverlapThreshold);
  } else {
    VbbNN(work, b, kind > 0 ? kind : -1, x);
  }
  if (master) {
    if (kind > 1 && kind <= 4) {
      const double factorial = kind == 2 ? 2.0 : kind == 3 ? 6.0 : 24.0;
      const double s = 1.0 / (x * x * x * factorial);
      for (int64_t k = 0; k < e; ++k) work[k] *= s;
    }
    disk_write(record, 8 * slot * e, work, 8 * e);
  }
  arena_free(work);
  arena_free(b);
  arena_free(mol);
  timer("Coulomb-type Integrals", '+');
}

double riVinv(const char* out, const char* in, int slot, int n, int method, double v, bool gradient, MetricForm form) {
  const char* t = "Inversion of V-Matrix";
  timer(t, '0');
  timer(t, '-');
  const int64_t e = packed_size(n), nn = int64_t{n} * n;
  double *W = nullptr, *X = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
  if (master) {
    W = arena_alloc<double>(e + nn + 3 * int64_t{n} + 1);
    X = W + e;
    a = X + nn;
    b = a + n;
    c = b + n;
    disk_read(in, 8 * slot * e, W, 8 * e);
  }
  if (method < 0) {
    if (master) {
      diagm(W, X, c, n);
      int dropped = 0;
      while (dropped < n && c[dropped] < v) ++dropped;
      std::printf(" v=%8.1e,%8.1e vmin/vmax=%8.1e M=%d\n", c[0], c[n - 1], c[0] / c[n - 1], dropped);
      // The gradients differentiate the plain inverse: right while every
      // eigenvalue is kept, wrong by the dropped directions' coupling otherwise.
      if (gradient && dropped > 0)
        stopf(" the nuclear gradient with \"$integral invert=-1\" cannot take dropped fit-metric eigenvalues"
              " (here %d of %d below vcut=%.3e); use invert=2 or a smaller vcut\n",
              dropped, n, v);
      for (int64_t k = dropped; k < n; ++k) {
        const double s = 1.0 / std::sqrt(std::fabs(c[k]));
        for (int64_t i = 0; i < n; ++i) X[k * n + i] *= s;
      }
      if (dropped < n) {
        const double* u = X + int64_t{dropped} * n;
        mulmm(u, u, W, n, n - dropped, n, 1.0, 0.0, 1, -1, 0);
      } else {
        for (int64_t k = 0; k < e; ++k) W[k] = 0.0;
      }
    }
  } else if (method == 0 && form == MetricForm::factor) {
    tridecomp(W, n);
    if (master) {
      check_pivots(W, n);
      fit::flip_pivots(W, n);
    }
  } else if (method == 0) {
    tridecomp(W, n);
    if (master) {
      check_pivots(W, n);
      identity(X, n);
    }
    triinv(W, X, n, n);
    if (master) pack_lower(X, W, n);
  } else {
    if (master) {
      reduce3(W, a, b, n);
      note_fit_shift(a, b, n, method, v);
      identity(X, n);
      reflect3(W, X, n, n, -1);
      if (method == 1) {
        solv3(a, b, X, n, n, v);
      } else {
        for (int j = 0; j < n; j += kRefineColumns)
          solv3a2(a, b, X + int64_t{j} * n, n, std::min(kRefineColumns, n - j), v);
      }
      reflect3(W, X, n, n, 1);
      pack_lower(X, W, n);
    }
  }
  if (master) {
    disk_write(out, 8 * slot * e, W, 8 * e);
    double big = 0.0;
    for (int64_t k = 0; k < e; ++k) big = std::max(big, std::fabs(W[k]));
    std::printf(" vmax=%5.0e\n", big);
    std::fflush(stdout);
    arena_free(W);
  }
  timer(t, '+');
  return timer(t, 'r');
}

double rif1ij(double a, double b, double c) {
  auto phi = [c](double l) { return l > 0.0 ? -std::expm1(-c * l) / l : c; };
  const double pa = phi(a), pb = phi(b);
  double h;
  if (std::fabs(pa - pb) <= 1e-7 * (std::fabs(pa) + std::fabs(pb))) {
    const double l = 0.5 * (a + b);
    h = l > 0.0 ? (std::expm1(-c * l) / l + c * std::exp(-c * l)) / l : -c * c / 2.0;
  } else {
    h = (pa - pb) / (a - b);
  }
  return -h / (pa * pb);
}

void riXnn(double* P, const double* l, int n, double c) {
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) P[packed_size(i) + j] *= rif1ij(l[j], l[i], c);
}

}  // namespace qv
