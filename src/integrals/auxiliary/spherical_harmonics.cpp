// Spherical harmonics of directions F_lm = n_lk T_lk(z) A_m(x, y) with
// derivatives. Per k: the column T_lk from the seed T_kk = (-1)^k (2k-1)!!,
// T_k+1,k = (2k+1) z T_kk and the Legendre recurrence
// (l-k) T_lk = (2l-1) z T_l-1,k - (l+k-1) T_l-2,k, differentiated in z for
// T' and T''; then c_k + i s_k = (x + iy)^k and the normalisation with
// (l-k)!/(l+k)! carried as a running product. Tests:
// tests/integrals/auxiliary/spherical_harmonics_test.cpp.
#include "integrals/auxiliary/spherical_harmonics.hpp"

#include <cmath>

namespace qv {

void sharm(double* F, double* Fx, double* Fy, double* Fz, double* Fxx, double* Fxy, double* Fyy,
           double* Fxz, double* Fyz, double* Fzz, double x, double y, double z, int L, int nder) {
  if (L < 0) return;
  const bool first = nder >= 1, second = nder >= 2;
  double seed = 1.0;   // T_kk
  double diag = 1.0;   // 1/(2k)!, the ratio (l-k)!/(l+k)! at l = k
  double c1 = 1.0, s1 = 0.0;  // c_k, s_k
  double c0 = 0.0, s0 = 0.0;  // c_k-1, s_k-1
  double cm = 0.0, sm = 0.0;  // c_k-2, s_k-2
  for (int k = 0; k <= L; ++k) {
    if (k > 0) {
      seed *= 1 - 2 * k;
      diag /= (2.0 * k - 1.0) * (2.0 * k);
      cm = c0, sm = s0;
      c0 = c1, s0 = s1;
      c1 = x * c0 - y * s0;
      s1 = x * s0 + y * c0;
    }
    // Columns T, T', T'' at l(l+1) + k of F, Fz, Fzz.
    const int kk = k * (k + 1) + k;
    F[kk] = seed;
    if (first) Fz[kk] = 0.0;
    if (second) Fzz[kk] = 0.0;
    if (k < L) {
      const int e = (k + 1) * (k + 2) + k;
      F[e] = (2 * k + 1) * z * seed;
      if (first) Fz[e] = (2 * k + 1) * seed;
      if (second) Fzz[e] = 0.0;
    }
    for (int l = k + 2; l <= L; ++l) {
      const int e = l * (l + 1) + k, e1 = (l - 1) * l + k, e2 = (l - 2) * (l - 1) + k;
      const double a = 2 * l - 1, b = l + k - 1, d = l - k;
      F[e] = (a * z * F[e1] - b * F[e2]) / d;
      if (first) Fz[e] = (a * (F[e1] + z * Fz[e1]) - b * Fz[e2]) / d;
      if (second) Fzz[e] = (2 * a * Fz[e1] + a * z * Fzz[e1] - b * Fzz[e2]) / d;
    }
    // Normalise and multiply by c_k, s_k and their x, y derivatives.
    const double kd = k, k2 = k * (k - 1.0);
    double ratio = diag;  // (l-k)!/(l+k)!
    for (int l = k; l <= L; ++l) {
      if (l > k) ratio *= static_cast<double>(l - k) / (l + k);
      const double n = std::sqrt((2 * l + 1) * (k == 0 ? 1.0 : 2.0) * ratio);
      const int ep = l * (l + 1) + k, en = l * (l + 1) - k;
      const double t = n * F[ep];
      const double t1 = first ? n * Fz[ep] : 0.0;
      const double t2 = second ? n * Fzz[ep] : 0.0;
      F[ep] = t * c1;
      if (k > 0) F[en] = t * s1;
      if (first) {
        Fx[ep] = t * kd * c0;
        Fy[ep] = -t * kd * s0;
        Fz[ep] = t1 * c1;
        if (k > 0) {
          Fx[en] = t * kd * s0;
          Fy[en] = t * kd * c0;
          Fz[en] = t1 * s1;
        }
      }
      if (second) {
        Fxx[ep] = t * k2 * cm;
        Fxy[ep] = -t * k2 * sm;
        Fyy[ep] = -t * k2 * cm;
        Fxz[ep] = t1 * kd * c0;
        Fyz[ep] = -t1 * kd * s0;
        Fzz[ep] = t2 * c1;
        if (k > 0) {
          Fxx[en] = t * k2 * sm;
          Fxy[en] = t * k2 * cm;
          Fyy[en] = -t * k2 * sm;
          Fxz[en] = t1 * kd * s0;
          Fyz[en] = t1 * kd * c0;
          Fzz[en] = t2 * s1;
        }
      }
    }
  }
}

}  // namespace qv
