// Placing one structure of a chain: into the frame of its own weighted
// principal axes (axes kept as close as possible to the present ones), or
// rigidly onto a reference structure by Newton steps on three angles and
// three translations. Weights: 3 per atom, the atom's first one is used.
// Tested by tests/geometry/drivers/chain_alignment_test.cpp.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "geometry/drivers/drivers.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {

constexpr int kIterations = 512;
constexpr double kDone = 1e-10;
constexpr double kLargest = 0.1;  // largest change of one parameter per step
constexpr double kSingular = 1e-12;

int packed(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

void orient(double* X, const double* w, int N) {
  double S[3] = {0.0, 0.0, 0.0}, W = 0.0;
  for (int a = 0; a < N; ++a) {
    for (int k = 0; k < 3; ++k) S[k] += w[3 * a] * X[3 * a + k];
    W += w[3 * a];
  }
  std::printf("d:\n");
  prmat(S, 1, -3, 0);
  if (W != 0.0)
    for (int a = 0; a < N; ++a)
      for (int k = 0; k < 3; ++k) X[3 * a + k] -= S[k] / W;
  double I[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int a = 0; a < N; ++a) {
    const double m = w[3 * a], x = X[3 * a], y = X[3 * a + 1], z = X[3 * a + 2];
    I[0] += m * (y * y + z * z), I[1] -= m * x * y, I[2] += m * (x * x + z * z);
    I[3] -= m * x * z, I[4] -= m * y * z, I[5] += m * (x * x + y * y);
  }
  std::printf("H:\n");
  prmat(I, 3, 0, 0);
  double V[9], e[3];
  jacdiag(I, V, e, 3, 0);
  double* ax[3] = {V, V + 3, V + 6};  // e, f, h
  if (std::fabs(ax[1][0]) > std::fabs(ax[0][0])) std::swap(ax[0], ax[1]);
  if (std::fabs(ax[2][0]) > std::fabs(ax[0][0])) std::swap(ax[0], ax[2]);
  if (std::fabs(ax[2][1]) > std::fabs(ax[1][1])) std::swap(ax[1], ax[2]);
  double R[9];
  for (int i = 0; i < 3; ++i) {
    const double sign = ax[i][i] < 0.0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) R[3 * i + k] = sign * ax[i][k];
  }
  prmat(R, 3, -3, 0);
  for (int a = 0; a < N; ++a) {
    const double p[3] = {X[3 * a], X[3 * a + 1], X[3 * a + 2]};
    for (int i = 0; i < 3; ++i) X[3 * a + i] = R[3 * i] * p[0] + R[3 * i + 1] * p[1] + R[3 * i + 2] * p[2];
  }
}

void superpose(const double* ref, double* X, const double* w, int N) {
  double W = 0.0, t[3] = {0.0, 0.0, 0.0}, c[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < N; ++a) {
    W += w[3 * a];
    for (int k = 0; k < 3; ++k) t[k] += w[3 * a] * (X[3 * a + k] - ref[3 * a + k]), c[k] += w[3 * a] * ref[3 * a + k];
  }
  if (W == 0.0) return;
  for (int a = 0; a < N; ++a)
    for (int k = 0; k < 3; ++k) X[3 * a + k] -= t[k] / W;
  for (int k = 0; k < 3; ++k) c[k] /= W;
  for (int iter = 0; iter < kIterations; ++iter) {
    // Parameters: angles about z, y, x through c, then translations x, y, z.
    double d2 = 0.0, g[6] = {}, H[21] = {};
    for (int a = 0; a < N; ++a) {
      const double m = w[3 * a];
      const double p[3] = {X[3 * a] - c[0], X[3 * a + 1] - c[1], X[3 * a + 2] - c[2]};
      const double r[3] = {X[3 * a] - ref[3 * a], X[3 * a + 1] - ref[3 * a + 1], X[3 * a + 2] - ref[3 * a + 2]};
      const double D[6][3] = {{p[1], -p[0], 0.0}, {p[2], 0.0, -p[0]}, {0.0, p[2], -p[1]},
                              {1.0, 0.0, 0.0},    {0.0, 1.0, 0.0},    {0.0, 0.0, 1.0}};
      // Second derivatives of the turned position over two angles at zero.
      const double S[3][3][3] = {{{-p[0], -p[1], 0.0}, {0.0, 0.0, -p[1]}, {0.0, 0.0, p[0]}},
                                 {{0.0, 0.0, -p[1]}, {-p[0], 0.0, -p[2]}, {0.0, -p[0], 0.0}},
                                 {{0.0, 0.0, p[0]}, {0.0, -p[0], 0.0}, {0.0, -p[1], -p[2]}}};
      d2 += m * (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      for (int i = 0; i < 6; ++i) {
        g[i] += 2.0 * m * (r[0] * D[i][0] + r[1] * D[i][1] + r[2] * D[i][2]);
        for (int j = 0; j <= i; ++j) {
          double h = D[i][0] * D[j][0] + D[i][1] * D[j][1] + D[i][2] * D[j][2];
          if (i < 3) h += r[0] * S[i][j][0] + r[1] * S[i][j][1] + r[2] * S[i][j][2];
          H[packed(i, j)] += 2.0 * m * h;
        }
      }
    }
    double V[36], e[6], step[6] = {};
    jacdiag(H, V, e, 6, 0);
    for (int k = 0; k < 6; ++k) {
      if (std::fabs(e[k]) < kSingular) continue;
      double gv = 0.0;
      for (int i = 0; i < 6; ++i) gv += g[i] * V[6 * k + i];
      for (int i = 0; i < 6; ++i) step[i] -= gv / e[k] * V[6 * k + i];
    }
    double gmax = 0.0, xmax = 0.0;
    for (int i = 0; i < 6; ++i) gmax = std::fmax(gmax, std::fabs(g[i])), xmax = std::fmax(xmax, std::fabs(step[i]));
    std::printf(" iter %3d: d = %16.12lf, g = %16.12lf, x = %16.12lf\n", iter, std::sqrt(d2), gmax, xmax);
    if (xmax < kDone) break;
    if (xmax > kLargest)
      for (double& s : step) s *= kLargest / xmax;
    const double cz = std::cos(step[0]), sz = std::sin(step[0]);
    const double cy = std::cos(step[1]), sy = std::sin(step[1]);
    const double cx = std::cos(step[2]), sx = std::sin(step[2]);
    for (int a = 0; a < N; ++a) {
      const double px = X[3 * a] - c[0], py = X[3 * a + 1] - c[1], pz = X[3 * a + 2] - c[2];
      const double x1 = cz * px + sz * py, y1 = -sz * px + cz * py;
      const double x2 = cy * x1 + sy * pz, z2 = cy * pz - sy * x1;
      const double y3 = cx * y1 + sx * z2, z3 = cx * z2 - sx * y1;
      X[3 * a] = x2 + c[0] + step[3];
      X[3 * a + 1] = y3 + c[1] + step[4];
      X[3 * a + 2] = z3 + c[2] + step[5];
    }
  }
}

}  // namespace

void collimate(const double* ref, double* X, const double* w, int N) {
  if (ref)
    superpose(ref, X, w, N);
  else
    orient(X, w, N);
}

}  // namespace qv
