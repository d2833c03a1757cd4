// Atomic multipoles from a regularised Coulomb fit. K = V + w P, P the
// same-atom block of the non-s functions in V (or S); c = K+ v with
// eigenvalues of K below 1e-10 dropped. e = x - 1/2 c.V c is the Coulomb
// fitting error 1/2 (rho - rho~ | rho - rho~) when w = 0 (then V c = v);
// as w grows the fit moves the density onto the atoms' s functions, and the
// table shows what charges and low multipoles of the atoms remain.
// Tests: tests/properties/atomic_multipoles_test.cpp (the fit error at w = 0
// against a direct solve, an s-only set's vanishing multipoles, the total
// charge).
#include "properties/analysis/atomic_multipoles.hpp"

#include <cmath>
#include <cstdio>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr double kDropBelow = 1e-10;
constexpr int kFirstPower = -16, kLastPower = 8;
constexpr int kAtom = 0, kL = 1, kM = 3;  // label fields

// y = A x and x . A x for packed A.
double quadratic(const double* A, const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double* row = A + packed_size(i);
    for (int j = 0; j < i; ++j) s += 2.0 * row[j] * x[i] * x[j];
    s += row[i] * x[i] * x[i];
  }
  return s;
}

void packed_mv(double* y, const double* A, const double* x, int n) {
  for (int i = 0; i < n; ++i) y[i] = 0.0;
  for (int i = 0; i < n; ++i) {
    const double* row = A + packed_size(i);
    for (int j = 0; j < i; ++j) {
      y[i] += row[j] * x[j];
      y[j] += row[j] * x[i];
    }
    y[i] += row[i] * x[i];
  }
}

}  // namespace

void atfitVnn(double* P, const double* M, const int32_t* labels, int n, double w) {
  for (int i = 0; i < n; ++i) {
    const int32_t* li = labels + 4 * i;
    if (li[kL] <= 0) continue;
    for (int j = 0; j <= i; ++j) {
      const int32_t* lj = labels + 4 * j;
      if (lj[kL] <= 0 || lj[kAtom] != li[kAtom]) continue;
      const int64_t e = packed_size(i) + j;
      P[e] += w * M[e];
    }
  }
}

void atfitLm(int* L, int* atoms, const int32_t* labels, int n) {
  *L = 0;
  *atoms = 1;
  for (int i = 0; i < n; ++i) {
    if (labels[4 * i + kL] > *L) *L = labels[4 * i + kL];
    if (labels[4 * i + kAtom] + 1 > *atoms) *atoms = labels[4 * i + kAtom] + 1;
  }
}

void atfitXn(double* table, const double* c, const double* q, const double* charges, const int32_t* labels, int L,
             int atoms, int n) {
  const int row = (L + 1) * (L + 1);
  for (int64_t k = 0; k < int64_t{row} * atoms; ++k) table[k] = 0.0;
  for (int a = 0; a < atoms; ++a) table[int64_t{a} * row] = charges[a];
  for (int i = 0; i < n; ++i) {
    const int32_t* li = labels + 4 * i;
    table[int64_t{li[kAtom]} * row + li[kL] * li[kL] + li[kM]] -= c[i] * q[i];
  }
}

void atfitpl(const double* table, int L, int atoms) {
  const int row = (L + 1) * (L + 1);
  double total = 0.0;
  for (int a = 0; a < atoms; ++a) {
    const double* t = table + int64_t{a} * row;
    std::printf(" %2d", a + 1);
    for (int l = 0; l <= L; ++l) {
      double v = t[l * l];
      if (l > 0) {
        double s = 0.0;
        for (int m = 0; m <= 2 * l; ++m) s += t[l * l + m] * t[l * l + m];
        v = std::sqrt(s);
      }
      std::printf(" %12.8lf", v);
    }
    std::printf("\n");
    total += t[0];
  }
  std::printf(" q =%12.8lf\n", total);
  prmat(table, atoms, -row, 0);
}

void atfit(const char* A, const char* v, const char* Q, const char* q, const char* labels, int n, double x,
           int select) {
  const int64_t np = packed_size(n);
  int32_t dims[2] = {0, 1};
  int32_t* lab = nullptr;
  double *V = nullptr, *S = nullptr, *vv = nullptr, *qq = nullptr, *QQ = nullptr;
  if (master) {
    lab = arena_alloc<int32_t>(4 * int64_t{n} + 1);
    disk_read(labels, 0, lab, 4 * 4 * int64_t{n});
    atfitLm(&dims[0], &dims[1], lab, n);
    std::printf("\nL=%d Nr=%d\n", dims[0], dims[1]);
  }
  mpi_message(dims, 2, kMsgInt32, 0, 'b');
  const int L = dims[0], atoms = dims[1];
  const int row = (L + 1) * (L + 1);
  double* K = arena_alloc<double>(np + int64_t{n} * n + 2 * int64_t{n} + 1);
  double* C = K + np;
  double* h = C + int64_t{n} * n;
  double* c = h + n;
  if (master) {
    V = arena_alloc<double>(4 * np + 3 * int64_t{n} + atoms + int64_t{row} * atoms + 1);
    S = V + np;
    double* PV = S + np;
    double* PS = PV + np;
    vv = PS + np;
    qq = vv + n;
    double* work = qq + n;
    QQ = work + n;
    disk_read(A, 0, V, 8 * 2 * np);
    disk_read(v, 0, vv, 8 * int64_t{n});
    disk_read(Q, 0, QQ, 8 * int64_t{atoms});
    disk_read(q, 0, qq, 8 * int64_t{n});
    for (int64_t e = 0; e < 2 * np; ++e) PV[e] = 0.0;
    atfitVnn(PV, V, lab, n, 1.0);
    atfitVnn(PS, S, lab, n, 1.0);
  }
  for (int k = kFirstPower - 1; k <= kLastPower; ++k) {
    const double w = k < kFirstPower ? 0.0 : std::ldexp(1.0, k);
    if (master) {
      for (int64_t e = 0; e < np; ++e) K[e] = V[e];
      atfitVnn(K, select != 0 ? V : S, lab, n, w);
    }
    diagonalize(K, C, h, n);
    int32_t dropped = 0;
    if (master) {
      while (dropped < n && h[dropped] < kDropBelow) ++dropped;
      if (dropped > 0) std::printf("n=%d\n", dropped);
      normv(C + int64_t{dropped} * n, h + dropped, n, n - dropped, 1);
    }
    mpi_message(&dropped, 1, kMsgInt32, 0, 'b');
    if (dropped < n) {
      multiply(C + int64_t{dropped} * n, C + int64_t{dropped} * n, K, n, n - dropped, n, 1.0, 0.0, kStoreFull,
               kStoreTransposed, kStorePacked);
    } else if (master) {
      for (int64_t e = 0; e < np; ++e) K[e] = 0.0;
    }
    if (!master) continue;
    packed_mv(c, K, vv, n);
    const double* PV = S + np;
    const double* PS = PV + np;
    double* table = QQ + atoms;
    const double e = x - 0.5 * quadratic(V, c, n);
    std::printf("\n w = %14.8e: h = %14.8e, %14.8e; e = %14.8e; v = %14.8e, s = %14.8e\n", w, h[0], h[n - 1], e,
                0.5 * quadratic(PV, c, n), 0.5 * quadratic(PS, c, n));
    atfitXn(table, c, qq, QQ, lab, L, atoms, n);
    atfitpl(table, L, atoms);
  }
  if (master) arena_free(V);
  arena_free(K);
  if (master) arena_free(lab);
}

}  // namespace qv
