// Three-centre sampling grids. The spheroidal coordinates of C about the
// foci A and B (|AC| + |BC| = r + 2s, u = (|BC| - |AC|)/r) have the volume
// element ((r/2 + s)^2 - (r u/2)^2) ds du dphi; with the radial element r^2
// dr of AB they integrate over all triangles. The radial rules are x = (i +
// 1)/(n + 1), value -R ln(1 - x^m), weight R m x^(m-1)/((n + 1)(1 - x^m)).
// Tests: tests/models/am/am_triangle_grids_test.cpp (Gauss-Legendre nodes,
// exact u-integrals, the labelling-independent configuration integral).
#include "models/am/integrals/am_triangle_grids.hpp"

#include <cmath>
#include <cstdio>

#include "dft/grids/gauss.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

void radial_rule(double* x, double* w, double scale, int m, int n) {
  for (int i = 0; i < n; ++i) {
    const double t = (i + 1.0) / (n + 1.0), tm = std::pow(t, m);
    x[i] = -scale * std::log(1.0 - tm);
    w[i] = scale * m * std::pow(t, m - 1) / ((n + 1.0) * (1.0 - tm));
  }
}

// The nt-point Gauss-Legendre rule on [-1, 1], nodes ascending.
void angular_rule(double* u, double* w, int nt) {
  if (nt % 2 != 0 || nt < 2 || nt > 60)
    stopf(" three-centre grid: %d angular points; an even number from 2 to 60 is needed\n", nt);
  const int h = nt / 2;
  gquad(u + h, w + h, h);
  for (int i = 0; i < h; ++i) {
    u[h - 1 - i] = -u[h + i];
    w[h - 1 - i] = w[h + i];
  }
}

double distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

void grid3tsr(double* points, double* weights, double* u, double* wu, double* s, double* ws, double scale, double* r,
              double* wr, int m, int nt, int ns, int nr) {
  angular_rule(u, wu, nt);
  radial_rule(s, ws, scale, m, ns);
  radial_rule(r, wr, scale, m, nr);
  for (int k = 0; k < nr; ++k)
    for (int j = 0; j < ns; ++j)
      for (int i = 0; i < nt; ++i) {
        const long p = i + long{nt} * (j + long{ns} * k);
        double* P = points + 9 * p;
        const double rr = r[k], ss = s[j], uu = u[i];
        P[0] = 0.0, P[1] = 0.0, P[2] = rr / 2;
        P[3] = 0.0, P[4] = 0.0, P[5] = -rr / 2;
        P[6] = std::sqrt((rr + ss) * ss * (1.0 - uu * uu)), P[7] = 0.0, P[8] = (rr / 2 + ss) * uu;
        const double a = rr / 2 + ss, b = rr * uu / 2;
        weights[p] = (a * a - b * b) * rr * rr * wu[i] * ws[j] * wr[k];
      }
}

void grid3trr(double* points, double* weights, double* u, double* wu, double* d, double* wd, double scale, int m,
              int nt, int nr) {
  angular_rule(u, wu, nt);
  radial_rule(d, wd, scale, m, nr);
  for (int k = 0; k < nr; ++k)
    for (int j = 0; j < nr; ++j)
      for (int i = 0; i < nt; ++i) {
        const long p = i + long{nt} * (j + long{nr} * k);
        double* P = points + 9 * p;
        P[0] = P[1] = P[2] = 0.0;
        P[3] = 0.0, P[4] = 0.0, P[5] = d[k];
        P[6] = d[j] * std::sqrt(1.0 - u[i] * u[i]), P[7] = 0.0, P[8] = d[j] * u[i];
        weights[p] = d[k] * d[k] * d[j] * d[j] * wu[i] * wd[j] * wd[k];
      }
}

void grid3rrr(double*, double*, double* r, double* w, int n) { radial_rule(r, w, 25.0, 5, n); }

double fgrid3test(const double* A, const double* B, const double* C) {
  return std::exp(-(0.5 * distance(A, B) + 0.75 * distance(A, C) + distance(B, C)));
}

void grid3test(int nt, int ns, int nr) {
  const long n = long{nt} * ns * nr;
  double* points = arena_alloc<double>(10 * n + 2 * nt + 2 * ns + 2 * nr);
  double* weights = points + 9 * n;
  double* u = weights + n;
  double* wu = u + nt;
  double* s = wu + nt;
  double* ws = s + ns;
  double* r = ws + ns;
  double* wr = r + nr;
  const auto sums = [&](long count) {
    for (int label = 0; label < 3; ++label) {
      double sum = 0.0;
      for (long p = 0; p < count; ++p) {
        const double* P = points + 9 * p;
        const double *A = P + 3 * label, *B = P + 3 * ((label + 1) % 3), *C = P + 3 * ((label + 2) % 3);
        sum += weights[p] * fgrid3test(A, B, C);
      }
      std::printf("s=%15.12lf\n", sum);
    }
  };
  grid3trr(points, weights, u, wu, r, wr, 25.0, 5, nt, nr);
  std::printf("Nt=%d Nr=%d\n", nt, nr);
  sums(long{nt} * nr * nr);
  grid3tsr(points, weights, u, wu, s, ws, 25.0, r, wr, 5, nt, ns, nr);
  std::printf("Nt=%d Ns=%d Nr=%d\n", nt, ns, nr);
  sums(n);
  arena_free(points);
}

}  // namespace qv
