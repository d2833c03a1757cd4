// Difference check of the full occupied-virtual correction: its derivatives
// by h (Da + Db), X (W) and C (Z) against central differences of its energy.
// Prints the numerical matrices and their deviations and returns the largest
// deviation, so that a test can hold it to a bound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "models/am/scf/am_occupied_virtual.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// Central difference of the correction energy in element k of A.
double evo_difference(double* A, int64_t k, double step, double (*energy)(const void*), const void* ctx) {
  const double a = A[k];
  A[k] = a + step;
  const double ep = energy(ctx);
  A[k] = a - step;
  const double em = energy(ctx);
  A[k] = a;
  return (ep - em) / (2.0 * step);
}

struct EvoInputs {
  double *h, *X, *C;
  const double* V4;
  double *Da, *Db, *W, *Z;
  int Na, Nb, No, Nv;
};

// The outputs gather into what they hold: every evaluation starts from zero.
void evo_clear(double* Da, double* Db, double* W, double* Z, int No, int Nv) {
  const int N = No + Nv;
  std::fill(Da, Da + packed_size(N), 0.0);
  std::fill(Db, Db + packed_size(N), 0.0);
  std::fill(W, W + int64_t{N} * N, 0.0);
  std::fill(Z, Z + int64_t{No} * No, 0.0);
}

double evo_energy(const void* p) {
  const EvoInputs& s = *static_cast<const EvoInputs*>(p);
  double E = 0.0;
  evo_clear(s.Da, s.Db, s.W, s.Z, s.No, s.Nv);
  am_EvoN4_1p(s.h, s.V4, s.X, s.C, s.Da, s.Db, s.W, s.Z, &E, nullptr, s.Na, s.Nb, s.No, s.Nv, 0);
  return E;
}

double evo_largest(const double* A, int64_t n) {
  double mx = 0.0;
  for (int64_t i = 0; i < n; ++i) mx = std::fmax(mx, std::fabs(A[i]));
  return mx;
}

}  // namespace

double am_test_EvoN4_1p(const double* h, const double* V4, const double* X, const double* C, int Na, int Nb, int No,
                        int Nv) {
  const int N = No + Nv;
  const int64_t np = packed_size(N), nn = int64_t{N} * N, nc = int64_t{No} * No;
  std::vector<double> hw(h, h + np), Xw(X, X + nn), Cw(C, C + nc);
  std::vector<double> num(nn), aDa(np), aDb(np), aW(nn), aZ(nc);
  std::vector<double> sDa(np), sDb(np), sW(nn), sZ(nc);
  EvoInputs s{hw.data(), Xw.data(), Cw.data(), V4, sDa.data(), sDb.data(), sW.data(), sZ.data(), Na, Nb, No, Nv};
  double mx = 0.0;

  auto analytic = [&] {
    double E = 0.0;
    evo_clear(aDa.data(), aDb.data(), aW.data(), aZ.data(), No, Nv);
    am_EvoN4_1p(hw.data(), V4, Xw.data(), Cw.data(), aDa.data(), aDb.data(), aW.data(), aZ.data(), &E, nullptr, Na,
                Nb, No, Nv, 1);
  };
  analytic();
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t k = packed_index(i, j);
      num[k] = evo_difference(hw.data(), k, 1e-5, evo_energy, &s) * (i == j ? 1.0 : 0.5);
    }
  std::printf("D(num):\n");
  prmat(num.data(), N, 0, 0);
  for (int64_t k = 0; k < np; ++k) num[k] -= aDa[k] + aDb[k];
  std::printf("D(diff):\n");
  prmat(num.data(), N, 0, 0);
  mx = std::fmax(mx, evo_largest(num.data(), np));

  analytic();
  for (int64_t k = 0; k < nn; ++k) num[k] = evo_difference(Xw.data(), k, 1e-4, evo_energy, &s);
  std::printf("Y(num):\n");
  prmat(num.data(), N, N, 0);
  for (int64_t k = 0; k < nn; ++k) num[k] -= aW[k];
  std::printf("Y(diff):\n");
  prmat(num.data(), N, N, 0);
  mx = std::fmax(mx, evo_largest(num.data(), nn));

  analytic();
  for (int64_t k = 0; k < nc; ++k) num[k] = evo_difference(Cw.data(), k, 1e-4, evo_energy, &s);
  std::printf("Z(num):\n");
  prmat(num.data(), No, No, 0);
  for (int64_t k = 0; k < nc; ++k) num[k] -= aZ[k];
  std::printf("Z(diff):\n");
  prmat(num.data(), No, No, 0);
  return std::fmax(mx, evo_largest(num.data(), nc));
}

}  // namespace qv
