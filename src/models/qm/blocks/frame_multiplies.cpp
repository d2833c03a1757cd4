// Per-degree rotation multiplies. Each degree is its own function with the
// degree a compile-time constant, so the component loops unroll and the
// matrix entries stay in registers; the block kernels reach them through
// the tables by the shell's l instead of testing it.
// Tests: tests/models/qm/blocks/frame_multiplies_test.cpp.
#include "models/qm/blocks/frame_multiplies.hpp"

namespace qv {

namespace {

template <int L>
void mul_ac(const double* A, const double* R, double* C, int n, int accumulate) {
  constexpr int d = 2 * L + 1;
  double r[d * d];
  for (int k = 0; k < d * d; ++k) r[k] = R[k];
  for (int i = 0; i < n; ++i) {
    double a[d];
    for (int k = 0; k < d; ++k) a[k] = A[k * n + i];
    for (int k = 0; k < d; ++k) {
      double s = 0;
      for (int q = 0; q < d; ++q) s += r[k * d + q] * a[q];
      C[k * n + i] = accumulate ? C[k * n + i] + s : s;
    }
  }
}

template <int L>
void mul_ca(const double* R, const double* A, double* C, int n, int accumulate) {
  constexpr int d = 2 * L + 1;
  double r[d * d];
  for (int k = 0; k < d * d; ++k) r[k] = R[k];
  for (int i = 0; i < n; ++i) {
    double a[d];
    for (int k = 0; k < d; ++k) a[k] = A[i * d + k];
    for (int k = 0; k < d; ++k) {
      double s = 0;
      for (int q = 0; q < d; ++q) s += r[k * d + q] * a[q];
      C[i * d + k] = accumulate ? C[i * d + k] + s : s;
    }
  }
}

}  // namespace

void qm_mulAC0(const double* A, const double* R, double* C, int n, int acc) { mul_ac<0>(A, R, C, n, acc); }
void qm_mulAC1(const double* A, const double* R, double* C, int n, int acc) { mul_ac<1>(A, R, C, n, acc); }
void qm_mulAC2(const double* A, const double* R, double* C, int n, int acc) { mul_ac<2>(A, R, C, n, acc); }
void qm_mulAC3(const double* A, const double* R, double* C, int n, int acc) { mul_ac<3>(A, R, C, n, acc); }
void qm_mulCA0(const double* R, const double* A, double* C, int n, int acc) { mul_ca<0>(R, A, C, n, acc); }
void qm_mulCA1(const double* R, const double* A, double* C, int n, int acc) { mul_ca<1>(R, A, C, n, acc); }
void qm_mulCA2(const double* R, const double* A, double* C, int n, int acc) { mul_ca<2>(R, A, C, n, acc); }
void qm_mulCA3(const double* R, const double* A, double* C, int n, int acc) { mul_ca<3>(R, A, C, n, acc); }

const MulNL qm_mulNL[4] = {qm_mulAC0, qm_mulAC1, qm_mulAC2, qm_mulAC3};
const MulLN qm_mulLN[4] = {qm_mulCA0, qm_mulCA1, qm_mulCA2, qm_mulCA3};

}  // namespace qv
