// Frame along a vector, closed forms with q = 1/|r|:
//   d e2_i/dr_j = q d_ij - q^3 r_i r_j,
//   d2 e2_i/dr_j dr_l = 3 q^5 r_i r_j r_l - q^3 (d_ij r_l + d_il r_j + d_jl r_i);
// e1 has the components -G b (column of a) and G a (column of b), with
// G = (a^2 + b^2)^(-1/2) and (a, b) = (y, z), (z, x), (x, y) for k = x, y, z;
// e0 = e1 x e2 by the product rule. Tested in tests/integrals/auxiliary/pair_frame_test.cpp
// (closed frames, homogeneity identities, finite differences).
#include "integrals/auxiliary/pair_frame.hpp"

#include <cmath>
#include <cstdio>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kRow0 = 0;
constexpr int kRow1 = 3;
constexpr int kRow2 = 6;

// Block of the second derivative by coordinates j and l (0-based).
constexpr int second(int j, int l) { return j >= l ? 4 + packed_size(j) + l : 4 + packed_size(l) + j; }

// c := a x b for 3-vectors.
void cross(double* c, const double* a, const double* b) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// c += a x b.
void add_cross(double* c, const double* a, const double* b) {
  double t[3];
  cross(t, a, b);
  c[0] += t[0], c[1] += t[1], c[2] += t[2];
}

}  // namespace

void Axyz2c(double* A, const double* r, int nd) {
  const int nb = nd <= 0 ? 1 : (nd == 1 ? 4 : 10);
  const double x = r[0], y = r[1], z = r[2];
  const double r2 = x * x + y * y + z * z;
  // The zero vector has no direction; callers pass the vector between two
  // distinct atoms.
  if (r2 == 0.0) stopf("Axyz2c: zero vector\n");
  const double q = 1.0 / std::sqrt(r2), q3 = q * q * q, q5 = q3 * q * q;

  // Row 2.
  for (int i = 0; i < 3; i++) A[kRow2 + i] = q * r[i];
  if (nd >= 1) {
    for (int j = 0; j < 3; j++)
      for (int i = 0; i < 3; i++) A[9 * (1 + j) + kRow2 + i] = (i == j ? q : 0.0) - q3 * r[i] * r[j];
  }
  if (nd >= 2) {
    for (int j = 0; j < 3; j++)
      for (int l = 0; l <= j; l++)
        for (int i = 0; i < 3; i++)
          A[9 * second(j, l) + kRow2 + i] =
              3.0 * q5 * r[i] * r[j] * r[l] -
              q3 * ((i == j ? r[l] : 0.0) + (i == l ? r[j] : 0.0) + (j == l ? r[i] : 0.0));
  }

  // Row 1: axis of the smallest magnitude, the first on ties.
  int k;
  if (std::fabs(x) > std::fabs(y))
    k = std::fabs(y) > std::fabs(z) ? 2 : 1;
  else
    k = std::fabs(x) > std::fabs(z) ? 2 : 0;
  const int ia = (k + 1) % 3, ib = (k + 2) % 3;  // (a, b) = (y, z), (z, x), (x, y)
  const double a = r[ia], b = r[ib];
  const double G = 1.0 / std::sqrt(a * a + b * b), G3 = G * G * G, G5 = G3 * G * G;
  for (int blk = 0; blk < nb; blk++)
    for (int i = 0; i < 3; i++) A[9 * blk + kRow1 + i] = 0.0;
  A[kRow1 + ia] = -G * b;
  A[kRow1 + ib] = G * a;
  if (nd >= 1) {
    A[9 * (1 + ia) + kRow1 + ia] = a * b * G3;
    A[9 * (1 + ib) + kRow1 + ia] = b * b * G3 - G;
    A[9 * (1 + ia) + kRow1 + ib] = G - a * a * G3;
    A[9 * (1 + ib) + kRow1 + ib] = -a * b * G3;
  }
  if (nd >= 2) {
    const int aa = 9 * second(ia, ia), ab = 9 * second(ia, ib), bb = 9 * second(ib, ib);
    A[aa + kRow1 + ia] = b * G3 - 3.0 * a * a * b * G5;
    A[ab + kRow1 + ia] = a * G3 - 3.0 * a * b * b * G5;
    A[bb + kRow1 + ia] = 3.0 * b * G3 - 3.0 * b * b * b * G5;
    A[aa + kRow1 + ib] = 3.0 * a * a * a * G5 - 3.0 * a * G3;
    A[ab + kRow1 + ib] = 3.0 * a * a * b * G5 - b * G3;
    A[bb + kRow1 + ib] = 3.0 * a * b * b * G5 - a * G3;
  }

  // Row 0 = e1 x e2 and its derivatives by the product rule.
  cross(A + kRow0, A + kRow1, A + kRow2);
  if (nd >= 1) {
    for (int j = 1; j <= 3; j++) {
      double* d = A + 9 * j;
      cross(d + kRow0, d + kRow1, A + kRow2);
      add_cross(d + kRow0, A + kRow1, d + kRow2);
    }
  }
  if (nd >= 2) {
    for (int j = 0; j < 3; j++)
      for (int l = 0; l <= j; l++) {
        double* d = A + 9 * second(j, l);
        const double* dj = A + 9 * (1 + j);
        const double* dl = A + 9 * (1 + l);
        cross(d + kRow0, d + kRow1, A + kRow2);
        add_cross(d + kRow0, dj + kRow1, dl + kRow2);
        add_cross(d + kRow0, dl + kRow1, dj + kRow2);
        add_cross(d + kRow0, A + kRow1, d + kRow2);
      }
  }
}

void test_Axyz2c(double* r) {
  const double h = 1e-4;
  const char letter[3] = {'x', 'y', 'z'};
  double F[90], P[36], N[36];
  Axyz2c(F, r, 2);
  for (int i = 0; i < 3; i++) {
    const double saved = r[i];
    r[i] = saved + h;
    Axyz2c(P, r, 1);
    r[i] = saved - h;
    Axyz2c(N, r, 1);
    r[i] = saved;
    for (int e = 0; e < 36; e++) P[e] = (P[e] - N[e]) * 5000.0;  // 1/(2h)
    for (int e = 0; e < 9; e++) P[e] -= F[9 * (1 + i) + e];
    printf("A%c: max=%12.9lf\n", letter[i], absmax(P, 9));
    prmat(F + 9 * (1 + i), 3, 3, 0);
    printf("diff:\n");
    prmat(P, 3, 3, 0);
    for (int j = 0; j < 3; j++) {
      const double* d2 = F + 9 * second(i, j);
      double* diff = P + 9 * (1 + j);
      for (int e = 0; e < 9; e++) diff[e] -= d2[e];
      printf("A%c%c: max=%12.9lf\n", letter[j], letter[i], absmax(diff, 9));
      prmat(d2, 3, 3, 0);
      printf("diff:\n");
      prmat(diff, 3, 3, 0);
    }
  }
}

}  // namespace qv
