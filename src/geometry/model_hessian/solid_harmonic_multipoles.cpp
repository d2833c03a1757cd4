// Solid-harmonic multipole interactions from the Cartesian derivative cube.
//
// S_lm in Racah normalisation times sqrt(2l+1) (the mean of S_lm^2 over the
// unit sphere is 1), as fixed combinations of the Cartesian components of
// degree l; the same combinations of derivatives give the operator
// S_lm(d/dX, d/dY, d/dZ). The block contracts the Cartesian interaction
// (-1)^lb W[K(i) + K(k) + K(d)] first over the first centre's components
// (reading the cube) and then over the second centre's (on contiguous rows).
//
// Tests: tests/geometry/model_hessian/multipole_tensors_test.cpp (closed
// forms of l <= 1, swapped centres, the axial selection rule, the
// normalisation of the combinations).
#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"

#include "geometry/model_hessian/multipole_tensors.hpp"

namespace qv {

namespace {

// Coefficients of the combinations (closed forms sqrt 3, sqrt 5 / 2, sqrt 5,
// sqrt 15, sqrt 15 / 2, sqrt 7, 3 sqrt 7 / 2, sqrt 42 / 4, sqrt 42,
// sqrt 105 / 2, sqrt 105, sqrt 70 / 4, 3 sqrt 70 / 4).
constexpr double kS1 = 1.732050807568877;
constexpr double kS2a = 1.118033988749895, kS2b = 2.23606797749979, kS2c = 3.872983346207417;
constexpr double kS2d = 1.936491673103709;
constexpr double kS3a = 2.64575131106459, kS3b = 3.968626966596886, kS3c = 1.620185174601965;
constexpr double kS3d = 6.480740698407861, kS3e = 5.1234753829798, kS3f = 10.2469507659596;
constexpr double kS3g = 2.091650066335189, kS3h = 6.274950199005566;

// Component positions within a degree (Cartesian order).
enum { XX = 0, YY, ZZ, XY, XZ, YZ };
enum { XXX = 0, YYY, ZZZ, XXY, XXZ, XYY, YYZ, XZZ, YZZ, XYZ };

template <class Get>
void sh1(double* V, Get c, int s) {
  V[0] = kS1 * c(2);
  V[s] = kS1 * c(0);
  V[2 * s] = kS1 * c(1);
}

template <class Get>
void sh2(double* V, Get c, int s) {
  V[0] = -kS2a * c(XX) - kS2a * c(YY) + kS2b * c(ZZ);
  V[s] = kS2c * c(XZ);
  V[2 * s] = kS2c * c(YZ);
  V[3 * s] = kS2d * c(XX) - kS2d * c(YY);
  V[4 * s] = kS2c * c(XY);
}

template <class Get>
void sh3(double* V, Get c, int s) {
  V[0] = kS3a * c(ZZZ) - kS3b * c(XXZ) - kS3b * c(YYZ);
  V[s] = -kS3c * c(XXX) - kS3c * c(XYY) + kS3d * c(XZZ);
  V[2 * s] = -kS3c * c(YYY) - kS3c * c(XXY) + kS3d * c(YZZ);
  V[3 * s] = kS3e * c(XXZ) - kS3e * c(YYZ);
  V[4 * s] = kS3f * c(XYZ);
  V[5 * s] = kS3g * c(XXX) - kS3h * c(XYY);
  V[6 * s] = -kS3g * c(YYY) + kS3h * c(XXY);
}

}  // namespace

void sh0n(double* V, const double* c, int) { V[0] = c[0]; }
void sh1n(double* V, const double* c, int stride) { sh1(V, [c](int k) { return c[k]; }, stride); }
void sh2n(double* V, const double* c, int stride) { sh2(V, [c](int k) { return c[k]; }, stride); }
void sh3n(double* V, const double* c, int stride) { sh3(V, [c](int k) { return c[k]; }, stride); }
void sh0i(double* V, const double* W, const int32_t* idx, int) { V[0] = W[idx[0]]; }
void sh1i(double* V, const double* W, const int32_t* idx, int stride) {
  sh1(V, [W, idx](int k) { return W[idx[k]]; }, stride);
}
void sh2i(double* V, const double* W, const int32_t* idx, int stride) {
  sh2(V, [W, idx](int k) { return W[idx[k]]; }, stride);
}
void sh3i(double* V, const double* W, const int32_t* idx, int stride) {
  sh3(V, [W, idx](int k) { return W[idx[k]]; }, stride);
}

const ShN cnsh[4] = {sh0n, sh1n, sh2n, sh3n};
const ShI cish[4] = {sh0i, sh1i, sh2i, sh3i};
const int32_t* const Kl[4] = {mm_K, mm_K + 1, mm_K + 4, mm_K + 10};

void mm_wmm(double* V, const double* W, int la, int lb, int d) {
  const int ncb = (lb + 1) * (lb + 2) / 2, ma = 2 * la + 1, mb = 2 * lb + 1;
  double work[7 * 10];
  for (int i = 0; i < ncb; ++i) cish[la](work + i, W + Kl[lb][i] + mm_K[d], Kl[la], ncb);
  for (int a = 0; a < ma; ++a) cnsh[lb](V + a, work + a * ncb, ma);
  if (lb % 2 != 0)
    for (int k = 0; k < ma * mb; ++k) V[k] = -V[k];
}

void mm_v0ll(double* V, const double* R, int la, int lb, int c) {
  double f[9], W[kCubeEdge * kCubeEdge * kCubeEdge];
  const double r2 = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
  mm_f0(f, la + lb + c, r2);
  mm_wxyz(W, f, R, la + lb + c);
  const int size = (2 * la + 1) * (2 * lb + 1);
  mm_wmm(V, W, la, lb, 0);
  if (c >= 1)
    for (int d = 1; d <= 3; ++d) mm_wmm(V + d * size, W, la, lb, d);
  if (c >= 2) {
    static constexpr int kSecond[6] = {4, 7, 5, 8, 9, 6};
    for (int k = 0; k < 6; ++k) mm_wmm(V + (4 + k) * size, W, la, lb, kSecond[k]);
  }
}

void dm_v0ll(double* V, const double* R, int la, int lb, int c) { mm_v0ll(V, R, la, lb, c); }
void dm_f0(double* f, int n, double r2) { mm_f0(f, n, r2); }
void dm_wmm(double* V, const double* W, int la, int lb, int d) { mm_wmm(V, W, la, lb, d); }
void dm_wxyz(double* W, const double* f, const double* R, int n) { mm_wxyz(W, f, R, n); }
void dm_sh0n(double* V, const double* c, int stride) { sh0n(V, c, stride); }
void dm_sh1n(double* V, const double* c, int stride) { sh1n(V, c, stride); }
void dm_sh2n(double* V, const double* c, int stride) { sh2n(V, c, stride); }
void dm_sh3n(double* V, const double* c, int stride) { sh3n(V, c, stride); }
void dm_sh0i(double* V, const double* W, const int32_t* idx, int stride) { sh0i(V, W, idx, stride); }
void dm_sh1i(double* V, const double* W, const int32_t* idx, int stride) { sh1i(V, W, idx, stride); }
void dm_sh2i(double* V, const double* W, const int32_t* idx, int stride) { sh2i(V, W, idx, stride); }
void dm_sh3i(double* V, const double* W, const int32_t* idx, int stride) { sh3i(V, W, idx, stride); }

}  // namespace qv
