// Cartesian derivatives of 1/|R| and the interaction kernels built on them.
//
// Radial factors: f[k] = d^k (1/r) / d(r^2/2)^k = (-1)^k (2k-1)!! r^-(2k+1).
// The cube follows the recursion R^(m)_(t+1,u,v) = X R^(m+1)_(t,u,v)
// + t R^(m+1)_(t-1,u,v) (likewise along y and z), W = R^(0), built in place
// in n stages from W_000 = f[n]: stage k replaces the entries of degree k
// down to 1 by the next lower m (reading the old entries of lower degree
// first) and then sets W_000 = f[n - k]. Each entry is formed along x when
// t > 0, else along y, else along z. (McMurchie and Davidson, J. Comput.
// Phys. 26, 218 (1978), for the Hermite form of the recursion.)
// Offsets add: the entry of the product of components i and j and of a
// direction d is W[K(i) + K(j) + K(d)].
//
// Tests: tests/geometry/model_hessian/multipole_tensors_test.cpp (closed
// forms of low degrees, central differences, the Laplace traces, swapped
// centres, the two sign forms).
#include "geometry/model_hessian/multipole_tensors.hpp"

#include <cmath>

#include "geometry/model_hessian/multipole_moments.hpp"

namespace qv {

const int32_t mm_K[35] = {0,  1,   9,   81, 2,  18,  162, 10, 82, 90,  3,   27, 243, 11,  83,  19,  99, 163,
                          171, 91, 4,   36, 324, 12, 84,  28, 108, 244, 252, 20, 164, 180, 92,  100, 172};
const int32_t mm_s[35] = {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                          1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

void mm_f0(double* f, int n, double r2) {
  const double inv = 1.0 / r2;
  f[0] = std::sqrt(inv);
  for (int k = 1; k <= n; ++k) f[k] = f[k - 1] * (-(2 * k - 1)) * inv;
}

void mm_wxyz(double* W, const double* f, const double* R, int n) { mm_wnxyz(W, f, R, kCubeEdge, n); }

void mm_wnn(double* V, const double* W, int a, int b, int d) {
  const int na = mm_ncomp(a), nb = mm_ncomp(b);
  const double* w = W + mm_K[d];
  for (int i = 0; i < nb; ++i) {
    const double sign = mm_s[i] != 0 ? -1.0 : 1.0;
    for (int j = 0; j < na; ++j) V[i * na + j] = sign * w[mm_K[i] + mm_K[j]];
  }
}

void mm_v0nn(double* V, const double* R, int a, int b, int c) {
  double f[9], W[kCubeEdge * kCubeEdge * kCubeEdge];
  mm_f0(f, a + b + c, R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
  mm_wxyz(W, f, R, a + b + c);
  const int size = mm_ncomp(a) * mm_ncomp(b);
  mm_wnn(V, W, a, b, 0);
  if (c >= 1)
    for (int d = 1; d <= 3; ++d) mm_wnn(V + d * size, W, a, b, d);
  if (c >= 2) {
    static constexpr int kSecond[6] = {4, 7, 5, 8, 9, 6};  // xx, xy, yy, xz, yz, zz
    for (int k = 0; k < 6; ++k) mm_wnn(V + (4 + k) * size, W, a, b, kSecond[k]);
  }
}

namespace {

// The sum over the moments of order B for every potential component:
// (-1)^deg(i) on the whole sum (Neg) or (-1)^deg(j) inside it.
template <int B>
void wnnd_neg(double* V, const double* W, const double* M, const int32_t* K, const int32_t* s, int n) {
  constexpr int m = mm_ncomp(B);
  for (int i = 0; i < n; ++i) {
    const double* w = W + K[i];
    double sum = 0.0;
    for (int j = 0; j < m; ++j) sum += M[j] * w[K[j]];
    V[i] += s[i] != 0 ? -sum : sum;
  }
}

template <int B>
void wnnd_pos(double* V, const double* W, const double* M, const int32_t* K, int n) {
  constexpr int m = mm_ncomp(B);
  for (int i = 0; i < n; ++i) {
    const double* w = W + K[i];
    double sum = 0.0;
    for (int j = 0; j < m; ++j) sum += (mm_s[j] != 0 ? -M[j] : M[j]) * w[K[j]];
    V[i] += sum;
  }
}

}  // namespace

void mm_wnnd0(double* V, const double* W, const double* M, const int32_t* K, const int32_t* s, int n) {
  wnnd_neg<0>(V, W, M, K, s, n);
}
void mm_wnnd1(double* V, const double* W, const double* M, const int32_t* K, const int32_t* s, int n) {
  wnnd_neg<1>(V, W, M, K, s, n);
}
void mm_wnnd2(double* V, const double* W, const double* M, const int32_t* K, const int32_t* s, int n) {
  wnnd_neg<2>(V, W, M, K, s, n);
}
void mm_wnnd3(double* V, const double* W, const double* M, const int32_t* K, const int32_t* s, int n) {
  wnnd_neg<3>(V, W, M, K, s, n);
}
void mm_wnnd0m(double* V, const double* W, const double* M, const int32_t* K, int n) { wnnd_pos<0>(V, W, M, K, n); }
void mm_wnnd1m(double* V, const double* W, const double* M, const int32_t* K, int n) { wnnd_pos<1>(V, W, M, K, n); }
void mm_wnnd2m(double* V, const double* W, const double* M, const int32_t* K, int n) { wnnd_pos<2>(V, W, M, K, n); }
void mm_wnnd3m(double* V, const double* W, const double* M, const int32_t* K, int n) { wnnd_pos<3>(V, W, M, K, n); }

const WnndNeg mm_wnndn[4] = {mm_wnnd0, mm_wnnd1, mm_wnnd2, mm_wnnd3};
const WnndPos mm_wnndm[4] = {mm_wnnd0m, mm_wnnd1m, mm_wnnd2m, mm_wnnd3m};

void mm_wnnd(double* V, const double* W, const double* M, int a, int b, int mode) {
  if (mode < 0)
    mm_wnndn[b](V, W, M, mm_K, mm_s, mm_ncomp(a));
  else
    mm_wnndm[b](V, W, M, mm_K, mm_ncomp(a));
}

void mm_wnnd_n(double* V, const double* W, const double* M, int a, int b, int mode, int d) {
  const int na = mm_ncomp(a), nb = mm_ncomp(b);
  const double* w = W + mm_K[d];
  if (mode >= 0) {
    for (int j = 0; j < nb; ++j) {
      const double m = mm_s[j] != 0 ? -M[j] : M[j];
      for (int i = 0; i < na; ++i) V[i] += m * w[mm_K[i] + mm_K[j]];
    }
    return;
  }
  for (int i = 0; i < na; ++i) {
    double sum = 0.0;
    for (int j = 0; j < nb; ++j) sum += M[j] * w[mm_K[i] + mm_K[j]];
    V[i] += mm_s[i] != 0 ? -sum : sum;
  }
}

}  // namespace qv
