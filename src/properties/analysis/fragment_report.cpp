// Report of an atomic partition of the density: per atom the fragment charge,
// minus the first moment of its density about the nucleus and the traceless
// second moments, with sums and the dipole of the point charges; and the
// radial profiles 4 pi r^2 P_l(r) as "plot>" lines for extraction. The raw
// moments are over the harmonics sqrt3 (z, x, y) and sqrt5/2 (2z^2 - x^2 -
// y^2), sqrt15 (xz, yz, (x^2 - y^2)/2, xy), hence the factors 1/sqrt3 and
// 1/sqrt15 when they are printed as Cartesian components.
// Tests: tests/properties/atomic_fragments_test.cpp (the printed lines of a
// two-atom table and of an empty one).
#include <cmath>
#include <cstdio>

#include "properties/analysis/atomic_fragments.hpp"

namespace qv {

namespace {

constexpr double kInvSqrt3 = 0.5773502691896257;
constexpr double kInvSqrt15 = 0.2581988897471611;
constexpr double kFourPi = 12.566370614359172;

double norm(const double* v, int n) {
  double s = 0.0;
  for (int k = 0; k < n; ++k) s += v[k] * v[k];
  return std::sqrt(s);
}

}  // namespace

void atpart_print(const int32_t* Z, const double* coords, const double* results, int L, int natoms) {
  const int nc = (L + 1) * (L + 1);
  double q = 0.0, Dq[3] = {0.0, 0.0, 0.0}, D[3] = {0.0, 0.0, 0.0}, Q[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  for (int A = 0; A < natoms; ++A) {
    const double* res = results + int64_t{nc} * A;
    q += res[0];
    for (int k = 0; k < 3; ++k) {
      Dq[k] += res[0] * coords[3 * A + k];
      D[k] += res[1 + k] * kInvSqrt3;
    }
    if (L >= 2)
      for (int k = 0; k < 5; ++k) Q[k] += res[4 + k] * kInvSqrt15;
  }
  std::printf("\n Atom  Charge      |Dipole|     x           y           z\n");
  for (int A = 0; A < natoms; ++A) {
    const double* res = results + int64_t{nc} * A;
    std::printf(" %3d  %11.8lf  %10.8lf %11.8lf %11.8lf %11.8lf\n", Z[A], res[0], norm(res + 1, 3) * kInvSqrt3,
                res[2] * kInvSqrt3, res[3] * kInvSqrt3, res[1] * kInvSqrt3);
  }
  std::printf("  sum %11.8lf  %10.8lf %11.8lf %11.8lf %11.8lf\n", q, norm(D, 3), D[1], D[2], D[0]);
  std::printf("  charges dipole = %10.8lf %11.8lf %11.8lf %11.8lf\n", norm(Dq, 3), Dq[0], Dq[1], Dq[2]);
  if (L > 1) {
    std::printf(" Atom |Quadrupole|  xx-yy       xy          xz          yz          2zz-xx-yy\n");
    for (int A = 0; A < natoms; ++A) {
      const double* c = results + int64_t{nc} * A + 4;
      std::printf(" %3d   %10.8lf %11.8lf %11.8lf %11.8lf %11.8lf %11.8lf\n", Z[A], norm(c, 5) * kInvSqrt15,
                  c[3] * kInvSqrt15, c[4] * kInvSqrt15, c[1] * kInvSqrt15, c[2] * kInvSqrt15, c[0] * kInvSqrt15);
    }
    std::printf("  sum  %10.8lf %11.8lf %11.8lf %11.8lf %11.8lf %11.8lf\n\n", norm(Q, 5), Q[3], Q[4], Q[1], Q[2],
                Q[0]);
  }
  std::fflush(stdout);
}

void atpart_plot(const double* P, const double* r, int L, int n, int natoms) {
  const int nc = (L + 1) * (L + 1);
  std::printf("plot>#  r      |\n");
  for (int k = 0; k < n; ++k) {
    std::printf("plot>%10.6lf", r[k]);
    const double f = kFourPi * r[k] * r[k];
    for (int l = 0; l <= L; ++l)
      for (int A = 0; A < natoms; ++A) {
        const double* PA = P + int64_t{nc} * n * A;
        double v;
        if (l == 0) {
          v = PA[k];
        } else {
          double s = 0.0;
          for (int c = l * l; c < (l + 1) * (l + 1); ++c) s += PA[int64_t{c} * n + k] * PA[int64_t{c} * n + k];
          v = std::sqrt(s);
        }
        std::printf(" %11.8lf", f * v);
      }
    std::printf("\n");
  }
  std::fflush(stdout);
}

}  // namespace qv
