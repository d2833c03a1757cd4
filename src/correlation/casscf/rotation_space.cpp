// Orbital rotation vector of CASSCF: gradient, preconditioner, first-order
// orbitals and the rotation of the orbitals. With G the half-transformed
// generalized Fock matrix, the derivative of the energy along element x_pq
// of a rotation is 4 g_pq (checked by central differences in the tests).
#include "correlation/casscf/rotation_space.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"

namespace qv {

namespace {

std::vector<double> read(const char* name, int64_t offset, int64_t count) {
  std::vector<double> v(count);
  disk_read(name, 8 * offset, v.data(), 8 * count);
  return v;
}

// Visits the elements in vector order: f(position, p, q) with p the later orbital.
template <class F>
void each_element(int N, int nc, int no, int U, const F& f) {
  const int nv = N - nc - no;
  int64_t at = 0;
  for (int i = 0; i < nc; ++i)
    for (int t = 0; t < no; ++t) f(at++, nc + t, i);
  if (U)
    for (int t = 1; t < no; ++t)
      for (int u = 0; u < t; ++u) f(at++, nc + t, nc + u);
  for (int i = 0; i < nc; ++i)
    for (int a = 0; a < nv; ++a) f(at++, nc + no + a, i);
  for (int t = 0; t < no; ++t)
    for (int a = 0; a < nv; ++a) f(at++, nc + no + a, nc + t);
}

}  // namespace

int64_t rotation_length(int N, int nc, int no, int U) {
  const int64_t nv = N - nc - no;
  return int64_t{nc} * no + (U ? int64_t{no} * (no - 1) / 2 : 0) + int64_t{nc} * nv + int64_t{no} * nv;
}

void mcGvo(const char* g, const char* G, const char* C, double* gmax, int N, int nc, int no, int U) {
  if (!master) return;
  const int n = nc + no;
  const std::vector<double> c = read(C, 0, int64_t{N} * N), gg = read(G, 0, int64_t{N} * n);
  // F'_pq = C_p^T G_q for q < n.
  auto fp = [&](int p, int q) {
    if (q >= n) return 0.0;
    double s = 0;
    for (int m = 0; m < N; ++m) s += c[int64_t{p} * N + m] * gg[int64_t{q} * N + m];
    return s;
  };
  std::vector<double> out(rotation_length(N, nc, no, U));
  double big = 0;
  each_element(N, nc, no, U, [&](int64_t at, int p, int q) {
    out[at] = fp(p, q) - fp(q, p);
    big = std::max(big, std::fabs(out[at]));
  });
  disk_write(g, 0, out.data(), 8 * static_cast<int64_t>(out.size()));
  *gmax = big;
}

void mcAvo(const char* A, const char* ea, const char*, int N, int nc, int no, int U) {
  if (!master) return;
  const std::vector<double> e = read(ea, 0, N);
  std::vector<double> d(rotation_length(N, nc, no, U));
  each_element(N, nc, no, U, [&](int64_t at, int p, int q) { d[at] = e[p] - e[q]; });
  double low = 0.125;
  for (double x : d) low = std::min(low, x);
  const double s = 0.125 - low;  // 0 when every difference exceeds 0.125
  for (double& x : d) x = 1.0 / (x + s);
  disk_write(A, 0, d.data(), 8 * static_cast<int64_t>(d.size()));
}

void mcX1vo(const char* x, const char* C1, const char* C, int k, int N, int nc, int no, int U) {
  if (!master) return;
  const int64_t nx = rotation_length(N, nc, no, U);
  const std::vector<double> v = read(x, k * nx, nx), c = read(C, 0, int64_t{N} * N);
  std::vector<double> c1(int64_t{N} * N, 0.0);
  // C1_q += x_pq C_p, C1_p -= x_pq C_q.
  each_element(N, nc, no, U, [&](int64_t at, int p, int q) {
    const double a = v[at];
    if (a == 0) return;
    for (int m = 0; m < N; ++m) {
      c1[int64_t{q} * N + m] += a * c[int64_t{p} * N + m];
      c1[int64_t{p} * N + m] -= a * c[int64_t{q} * N + m];
    }
  });
  disk_write(C1, 0, c1.data(), 8 * int64_t{N} * N);
}

void mcXvo(const char* x, const char* C, int N, int nc, int no, int U) {
  if (!master) return;
  const int64_t nx = rotation_length(N, nc, no, U);
  const std::vector<double> v = read(x, 0, nx);
  std::vector<double> c = read(C, 0, int64_t{N} * N);
  each_element(N, nc, no, U, [&](int64_t at, int p, int q) {
    const double theta = v[at];
    if (theta == 0) return;
    const double cs = std::cos(theta), sn = std::sin(theta);
    for (int m = 0; m < N; ++m) {
      const double cq = c[int64_t{q} * N + m], cp = c[int64_t{p} * N + m];
      c[int64_t{q} * N + m] = cs * cq + sn * cp;
      c[int64_t{p} * N + m] = cs * cp - sn * cq;
    }
  });
  disk_write(C, 0, c.data(), 8 * int64_t{N} * N);
}

void movxoo(double* K, double* x, int n, int mode) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int64_t at = int64_t{i} * (i - 1) / 2 + j;
      if (mode <= 0) {
        K[int64_t{i} * n + j] = -x[at];
        K[int64_t{j} * n + i] = x[at];
      } else {
        x[at] = 0.5 * (K[int64_t{i} * n + j] - K[int64_t{j} * n + i]);
      }
    }
  if (mode <= 0)
    for (int i = 0; i < n; ++i) K[int64_t{i} * n + i] = 0;
}

}  // namespace qv
