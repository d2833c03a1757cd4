// Cyclic Jacobi diagonalisation and the ordering of eigenpairs.
//
// jacdiag: threshold cyclic Jacobi on a packed symmetric A (element (j, k),
// k <= j, at j(j+1)/2 + k). Each sweep rotates away every off-diagonal element
// at least as large as t = sqrt(2 off / n^2), the rms of the n^2 off-diagonal
// positions; the loop ends when sqrt(dia / n) 1e-14 >= t. The eigenvalues are
// accumulated in e by diag2, so each rotation costs O(n + ld). Eigenvector i is
// vector i of V (rows of the accumulated rotation R, A = R^T diag(e) R).
// jacdiagh: the same for a packed Hermitian H read as H(j, k) = stored (j, k),
// each element first turned real by a phase and then rotated as in jacdiag;
// with the system-wide packed Hermitian convention (the stored triangle is
// the upper one) the vectors returned are the eigenvectors of H.
// Tests: tests/numlib/numerics/jacobi_test.cpp (A v = e v, V^T V = 1, closed forms).
#include "numlib/numerics/jacobi.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kMaxSweeps = 50;
constexpr double kRelTol = 1e-14;   // off-diagonal rms relative to the diagonal rms
constexpr double kRelTolH = 1e-28;  // the same, squared, for the Hermitian solver

inline int64_t pk(int64_t r, int64_t t) { return packed_size(r) + t; }

// Position in doubles of vector i of length ld.
inline int64_t vpos(int64_t i, int64_t ld) { return i * ld; }

// Stored element (r, t) of the packed Hermitian H as the entry (row, col) of
// the matrix the rotation reads: conjugated when read through the mirror.
struct Ref {
  double* z;
  bool mirror;
  double re() const { return z[0]; }
  double im() const { return mirror ? -z[1] : z[1]; }
  void set(double r, double i) const {
    z[0] = r;
    z[1] = mirror ? -i : i;
  }
};

inline Ref href(double* H, int64_t row, int64_t col) {
  if (row >= col) return {H + 2 * pk(row, col), false};
  return {H + 2 * pk(col, row), true};
}

}  // namespace

int iamaxn(const double* p, int n, int stride) {
  int best = 0;
  double amax = n > 0 ? std::fabs(p[0]) : 0;
  for (int i = 1; i < n; i++) {
    const double a = std::fabs(p[static_cast<int64_t>(i) * stride]);
    if (a > amax) {
      amax = a;
      best = i;
    }
  }
  return best;
}

int icamax(const double* z, int n) {
  int best = 0;
  double amax = 0;
  for (int i = 0; i < n; i++) {
    const double a = z[2 * static_cast<int64_t>(i)] * z[2 * static_cast<int64_t>(i)] +
                     z[2 * static_cast<int64_t>(i) + 1] * z[2 * static_cast<int64_t>(i) + 1];
    if (a > amax) {
      amax = a;
      best = i;
    }
  }
  return best;
}

void rot2x2h(double* x, double* y, int n, double a, double b, double c, double d) {
  for (int64_t k = 0; k < n; k++) {
    const double xr = x[2 * k], xi = x[2 * k + 1], yr = y[2 * k], yi = y[2 * k + 1];
    // x <- (b - i d) x + (a + i c) y
    x[2 * k] = b * xr + d * xi + a * yr - c * yi;
    x[2 * k + 1] = b * xi - d * xr + a * yi + c * yr;
    // y <- -(a - i c) x + (b + i d) y
    y[2 * k] = -a * xr - c * xi + b * yr - d * yi;
    y[2 * k + 1] = -a * xi + c * xr + b * yi + d * yr;
  }
}

void rot2x2hm(double* H, int p, int q, int n, double a, double b, double c, double d) {
  double* hpp = H + 2 * pk(p, p);
  double* hqq = H + 2 * pk(q, q);
  double* hqp = H + 2 * pk(q, p);
  const double app = hpp[0], aqq = hqq[0], u = hqp[0], t = hqp[1];
  const double v = a * a + c * c, w = b * b + d * d;
  // Closed forms valid when a d = b c (a real rotation times a phase).
  const double cross = 2 * (a * b - c * d) * u - 4 * b * c * t;
  const double C = b * b - a * a - d * d + c * c, D = b * d - a * c;
  hpp[0] = w * app + v * aqq + cross;
  hqq[0] = v * app + w * aqq - cross;
  hqp[0] = (a * b + c * d) * (aqq - app) + C * u - 2 * D * t;
  // Im (U H U^H)(q, p) from the dense product; C t + 2 D u would carry an
  // extra factor w - v (harmless only where the element is zeroed after).
  hqp[1] = (a * a + b * b - c * c - d * d) * t + 2 * (a * c + b * d) * u;
  for (int k = 0; k < n; k++) {
    if (k == p || k == q) continue;
    const Ref x = href(H, p, k), y = href(H, q, k);
    const double xr = x.re(), xi = x.im(), yr = y.re(), yi = y.im();
    x.set(b * xr + d * xi + a * yr - c * yi, b * xi - d * xr + a * yi + c * yr);
    y.set(-a * xr - c * xi + b * yr - d * yi, -a * xi + c * xr + b * yi + d * yr);
  }
}

void jacdiag(double* A, double* V, double* e, int n, int ld) {
  if (n <= 0) return;
  if (ld <= 0) {
    ld = n;
    const int64_t nn = static_cast<int64_t>(n) * n;
    for (int64_t i = 0; i < nn; i++) V[i] = i % (n + 1) == 0 ? 1.0 : 0.0;
  }
  for (int i = 0; i < n; i++) e[i] = A[pk(i, i)];
  for (int round = 0; round < kMaxSweeps; round++) {
    double off = 0, dia = 0;
    for (int j = 0; j < n; j++) {
      const double* row = A + pk(j, 0);
      for (int k = 0; k < j; k++) off += row[k] * row[k];
      dia += row[j] * row[j];
    }
    const double t = std::sqrt(2 * off / (static_cast<double>(n) * n));
    if (std::sqrt(dia / n) * kRelTol >= t) break;
    for (int j = 1; j < n; j++) {
      for (int k = 0; k < j; k++) {
        const double a = A[pk(j, k)];
        if (!(std::fabs(a) >= t)) continue;
        double s, c;
        diag2(&s, &c, &e[k], &e[j], a);
        rot2x2m(A, k, j, n, s, c);
        A[pk(j, k)] = 0;
        rot2x2(V + vpos(k, ld), V + vpos(j, ld), ld, s, c);
      }
    }
  }
  ordev(V, e, ld, n, 1);
}

void jacdiagh(double* H, double* V, double* e, int n, int ld) {
  if (n <= 0) return;
  if (ld <= 0) {
    ld = n;
    const int64_t nn = static_cast<int64_t>(n) * n;
    for (int64_t i = 0; i < nn; i++) {
      V[2 * i] = i % (n + 1) == 0 ? 1.0 : 0.0;
      V[2 * i + 1] = 0;
    }
  }
  for (int i = 0; i < n; i++) e[i] = H[2 * pk(i, i)];
  for (int sweep = 0; sweep < kMaxSweeps; sweep++) {
    double off = 0, dd = 0;
    for (int j = 0; j < n; j++) {
      const double* row = H + 2 * pk(j, 0);
      for (int k = 0; k < j; k++) off += row[2 * k] * row[2 * k] + row[2 * k + 1] * row[2 * k + 1];
      dd += e[j] * e[j];
    }
    const double omega = off / (0.5 * n * static_cast<double>(n));
    dd /= n;
    std::printf("iter = %2d, aaij = %18.14lf\n", sweep, std::sqrt(omega));
    if (dd * kRelTolH >= omega) break;
    for (int j = 1; j < n; j++) {
      for (int k = 0; k < j; k++) {
        double* h = H + 2 * pk(j, k);
        const double u = h[0], ti = h[1];
        const double h2 = u * u + ti * ti;
        if (!(h2 >= omega)) continue;
        // Phase (tau, psi) = half-angle cosine and sine turning h real, o = +-|h|.
        double o = std::sqrt(h2);
        const double tau = std::sqrt((std::fabs(u) / o + 1) / 2);
        double psi;
        if (u > 0) {
          psi = -ti / (2 * tau * o);
        } else {
          psi = ti / (2 * tau * o);
          o = -o;
        }
        double sg, gm;
        diag2(&sg, &gm, &e[k], &e[j], o);
        rot2x2hm(H, k, j, n, sg * tau, gm * tau, sg * psi, gm * psi);
        h[0] = h[1] = 0;
        rot2x2h(V + 2 * vpos(k, ld), V + 2 * vpos(j, ld), ld, sg * tau, gm * tau, sg * psi, gm * psi);
      }
    }
  }
  ordev(V, e, 2 * ld, n, 1);
}

void ordev(double* V, double* e, int ld, int n, int mode) {
  if (mode >= -3 && mode <= 3 && ld > 0) {
    for (int i = 0; i < n; i++) {
      double* v = V + vpos(i, ld);
      if (v[iamax(v, ld)] < 0) scale(v, ld, -1.0);
    }
  }
  if (n < 2) return;
  const int64_t m = mode;
  const int r = static_cast<int>((m >= 0 ? m : -m) % 4);
  for (int i = 0; i < n - 1; i++) {
    int64_t p;
    if (mode >= 0 && r == 1)
      p = i + imin(e + i, n - i);
    else if (mode < 0 && r == 1)
      p = i + imax(e + i, n - i);
    else if (mode < 0 && r == 2)
      p = i + iamax(e + i, n - i);
    else
      p = i + iamaxn(V + vpos(i, ld) + i, n - i, ld);
    if (p == i) continue;
    const double x = e[i];
    e[i] = e[p];
    e[p] = x;
    swap(V + vpos(i, ld), V + vpos(p, ld), ld);
  }
}

void cordev(double* V, double* e, int ld, int n, int mode) {
  if (n < 1) return;
  for (int i = 0; i < n && ld > 0; i++) {
    double* v = V + 2 * vpos(i, ld);
    const int k = icamax(v, ld);
    const double zr = v[2 * k], zi = v[2 * k + 1];
    const double z = std::hypot(zr, zi);
    if (z > 0) cscale(v, ld, zr / z, -zi / z);  // a zero vector has no phase to fix
  }
  if (n == 1 || (mode != 1 && mode != -1)) return;
  for (int i = 0; i < n - 1; i++) {
    const int64_t p = i + (mode == 1 ? imin(e + i, n - i) : imax(e + i, n - i));
    if (p == i) continue;
    const double x = e[i];
    e[i] = e[p];
    e[p] = x;
    swap(V + 2 * vpos(i, ld), V + 2 * vpos(p, ld), 2 * ld);
  }
}

void ordv(double* V, const int32_t* perm, int ld, int n) {
  if (n <= 0) return;
  // label[j]: the original number of the vector now in slot j.
  int32_t* label = arena_alloc<int32_t>(n);
  for (int i = 0; i < n; i++) label[i] = i;
  for (int i = 0; i < n; i++) {
    int j = i;
    while (j < n && label[j] != perm[i]) j++;
    if (j == n) stopf(" ordv: perm[%d] = %d is not a remaining vector of 0 .. %d\n", i, perm[i], n - 1);
    if (j != i) {
      swap(V + vpos(i, ld), V + vpos(j, ld), ld);
      label[j] = label[i];
      label[i] = perm[i];
    }
  }
  arena_free(label);
}

}  // namespace qv
