// Induced dipoles. mm_h1mul, with e the compact index of polarisable atom i
// and c = 3 x their number, vectors of length c one after another:
//   mode > 0, Y null:  Z[jc + 3e..] += s A_e X[jc + 3e..], j < m;
//   mode > 0, Y given: Z[jc + 3e..] += s Y[jN + i] A_e X[3e..];
//   mode = 0:          Z[jN + i] += s X[jc + 3e..] . (A_e Y[3e..]);
//   mode < 0:          nothing.
// Tests: tests/models/mm/force_field/multipole_terms_test.cpp.
#include "models/mm/force_field/induced_dipoles.hpp"

#include <cmath>

namespace qv {

namespace {

// A symmetric packed 3 x 3 (xx, xy, yy, xz, yz, zz) times a 3-vector.
void mul(double* out, const double* A, const double* x) {
  out[0] = A[0] * x[0] + A[1] * x[1] + A[3] * x[2];
  out[1] = A[1] * x[0] + A[2] * x[1] + A[4] * x[2];
  out[2] = A[3] * x[0] + A[4] * x[1] + A[5] * x[2];
}

}  // namespace

void mm_fhq(double* out, int nh, double q, double a0, double cq, double b) {
  if (nh == 0) {
    out[0] = a0;
    out[1] = out[2] = 0;
    return;
  }
  const double x = 1 - q / cq;
  if (nh == 1) {
    out[0] = a0 * x;
    out[1] = -a0 / cq;
    out[2] = 0;
    return;
  }
  const double x2 = std::pow(x, b - 2), x1 = x2 * x, x0 = x1 * x;
  out[0] = a0 * x0;
  out[1] = -b * a0 * x1 / cq;
  out[2] = b * (b - 1) * a0 * x2 / (cq * cq);
}

void mm_h1(double* A, double* A1, double* A2, const double* q, const int32_t* atom_type, const int32_t* pol,
           const MmData* b, int N) {
  int e = 0;
  for (int i = 0; i < N; ++i) {
    if (pol[i] <= 0) continue;
    const int t = atom_type[i];
    const int pa = mm_row1(b, mmb::pa, t), qa = mm_row1(b, mmb::qa, t);
    double f[3];
    mm_fhq(f, mm_icol(b, mmb::pa, pa, mmc::pa_nh), q[i], mm_dcol(b, mmb::pa, pa, mmc::pa_h) / 3,
           mm_dcol(b, mmb::qa, qa, mmc::qa_cq), mm_dcol(b, mmb::pa, pa, mmc::pa_b));
    double* out[3] = {A, A1, A2};
    for (int k = 0; k < 3; ++k) {
      if (!out[k]) continue;
      double* T = out[k] + 6 * e;
      for (int c = 0; c < 6; ++c) T[c] = 0;
      T[0] = T[2] = T[5] = f[k];
    }
    ++e;
  }
}

void mm_h1mul(const double* A, const double* X, const double* Y, double* Z, const int32_t* pol, int N, double s, int m,
              int mode) {
  if (mode < 0) return;
  int64_t c = 0;
  for (int i = 0; i < N; ++i) c += pol[i] > 0 ? 3 : 0;
  int e = 0;
  for (int i = 0; i < N; ++i) {
    if (pol[i] <= 0) continue;
    const double* Ae = A + 6 * e;
    double t[3];
    for (int j = 0; j < m; ++j) {
      if (mode > 0 && !Y) {
        mul(t, Ae, X + j * c + 3 * e);
        for (int k = 0; k < 3; ++k) Z[j * c + 3 * e + k] += s * t[k];
      } else if (mode > 0) {
        mul(t, Ae, X + 3 * e);
        for (int k = 0; k < 3; ++k) Z[j * c + 3 * e + k] += s * Y[int64_t{j} * N + i] * t[k];
      } else {
        mul(t, Ae, Y + 3 * e);
        const double* x = X + j * c + 3 * e;
        Z[int64_t{j} * N + i] += s * (x[0] * t[0] + x[1] * t[1] + x[2] * t[2]);
      }
    }
    ++e;
  }
}

}  // namespace qv
