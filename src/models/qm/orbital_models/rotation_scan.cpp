// Two-orbital rotation scan. On an atom with block weights a = |c_j|^2,
// b = |c_i|^2 and overlap s of the blocks, the 2 x 2 matrix (a s; s b) has
// the smallest weight a rotated combination of the pair can keep there; the
// rotated coupling is f(t) = c sn (F_ii - F_jj) + F_ij (c^2 - sn^2).
// Tests: tests/models/qm/orbital_models/rotation_scan_test.cpp.
#include "models/qm/orbital_models/rotation_scan.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

constexpr double kWeight = 0x1p-48;
constexpr int kScan = 8;  // 17 angles over a half turn

// The entry of one atom; false below the threshold.
bool entry(double* out, const double* u, const double* v, int n, double x, bool print) {
  double a = dot(u, u, n), b = dot(v, v, n);
  const double s = dot(u, v, n);
  if (!(a + b > x)) return false;
  if (print) std::printf("s=%18.15lf,%18.15lf,%18.15lf\n", a, b, s);
  double sn = 0.0, cs = 1.0;
  if (s != 0.0) diag2(&sn, &cs, &a, &b, s);
  if (a < b) {
    out[0] = a;
    out[1] = b - a;
    out[2] = std::fabs(sn);
    out[3] = sn > 0 ? -cs : cs;
  } else {
    out[0] = b;
    out[1] = a - b;
    out[2] = cs;
    out[3] = sn;
  }
  if (out[0] < 0) out[0] = 0.0;
  return true;
}

}  // namespace

void qm_t_mrot_f(double* out, const double* fij, double c, double sn) {
  const double c2 = c * c - sn * sn, d = fij[1] - fij[0];
  const double f = c * sn * d + fij[2] * c2;
  out[0] = f * f;
  out[1] = (c2 * d - 4.0 * c * sn * fij[2]) * 2.0 * f;
}

void qm_t_mrot_fn(const double* p1, const double* p2, const double* fij, const double* p4, const double* p5, int n) {
  (void)p1, (void)p2, (void)p4, (void)p5;
  std::vector<double> t(2 * (2 * int64_t{n} + 1));
  for (int k = -n; k <= n; ++k) {
    const double a = k * (0.5 * std::numbers::pi) / n;
    qm_t_mrot_f(t.data() + 2 * (k + n), fij, std::cos(a), std::sin(a));
  }
  std::printf("fg:\n");
  prmat(t.data(), 2 * n + 1, -2, 0);
}

int qm_t_mrot_a(double* out, const double* u, const double* v, int n, double x) {
  if (!entry(out, u, v, n, x, true)) return -1;
  return out[0] >= x ? 1 : 0;
}

void qm_t_mrot(const double* F, const double* C, double* e, const int32_t* offsets, int natoms, double x) {
  (void)x;
  const int N = offsets[natoms];
  std::vector<double> table(4 * int64_t{natoms}), scan(2 * (2 * kScan + 1));
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) {
      int cols = 0;
      std::vector<double> col(4);
      for (int A = 0; A < natoms; ++A) {
        const int o = offsets[A], d = offsets[A + 1] - offsets[A];
        if (!entry(col.data(), C + int64_t{N} * j + o, C + int64_t{N} * i + o, d, kWeight, true)) continue;
        for (int r = 0; r < 4; ++r) table[4 * int64_t{cols} + r] = col[r];
        ++cols;
      }
      const double fij[3] = {F[packed_index(j, j)], F[packed_index(i, i)], F[packed_index(i, j)]};
      std::printf("i=%2d j=%2d: %15.12lf %15.12lf %15.12lf\n", j + 1, i + 1, fij[0], fij[1], fij[2]);
      if (cols > 0) prmat(table.data(), 4, cols, 0);  // no atom above the threshold: no table
      for (int k = 0; k <= 2 * kScan; ++k) {
        const double a = -0.5 * std::numbers::pi + k * std::numbers::pi / (2 * kScan);
        const double sn = k == 0 ? -1.0 : std::sin(a), c = k == 0 ? 6.123233995736766e-17 : std::cos(a);
        qm_t_mrot_f(scan.data() + 2 * k, fij, c, sn);
      }
      std::printf("fg:\n");
      prmat(scan.data(), 2 * kScan + 1, -2, 0);
    }
  for (int i = 0; i < N; ++i) e[i] = F[packed_index(i, i)];
  std::fflush(stdout);
}

}  // namespace qv
