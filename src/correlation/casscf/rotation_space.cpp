// Orbital rotation vector of CASSCF: gradient, preconditioner, first-order
// orbitals and the rotation of the orbitals. With G the half-transformed
// generalized Fock matrix, the derivative of the energy along element x_pq
// of a rotation is 4 g_pq (checked by central differences in the tests).
#include "correlation/casscf/rotation_space.hpp"
#include "correlation/casscf/record_access.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

using casscf::read_doubles;

namespace {


// Visits the elements in vector order: f(position, p, q) with p the later orbital.
template <class F>
void each_element(int N, int nc, int no, int U, const F& f) {
  // The running counter at is what fixes the layout, so the block order here has to agree with
  // rotation_length and with the hand-written unpacking and packing loops in mcG1vo. With N=5,
  // nc=1, no=2, U=1 the pairs (p, q) come as (1,0), (2,0), then (2,1), then (3,0), (4,0), then
  // (3,1), (4,1), (3,2), (4,2): nine elements.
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
  // The first factors are widened before multiplying, so the products are formed in 64 bits. With
  // U = 0 the active-active block takes no space at all and the virtual blocks move forward.
  return int64_t{nc} * no + (U ? int64_t{no} * (no - 1) / 2 : 0) + int64_t{nc} * nv + int64_t{no} * nv;
}

// Processes other than the master return before *gmax is set, so their value stays whatever the
// caller put there.
void mcGvo(const char* g, const char* G, const char* C, double* gmax, int N, int nc, int no, int U) {
  if (!master) return;
  const int n = nc + no;
  const std::vector<double> c = read_doubles(C, 0, int64_t{N} * N), gg = read_doubles(G, 0, int64_t{N} * n);
  // F'_pq = C_p^T G_q for q < n.
  auto fp = [&](int p, int q) {
    // G stores only the nc+no occupied columns. A virtual q therefore counts as zero, which
    // reduces the gradient of a virtual-occupied pair to C_p^T G_q.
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
  const std::vector<double> e = read_doubles(ea, 0, N);
  std::vector<double> d(rotation_length(N, nc, no, U));
  each_element(N, nc, no, U, [&](int64_t at, int p, int q) { d[at] = e[p] - e[q]; });
  // Starting at 0.125 caps low, so the shift is never negative. Differences of -0.3 and 0.5 give
  // low = -0.3 and s = 0.425, hence elements 1/0.125 = 8 and 1/0.925 = 1.08. The same shift goes
  // on every element, which keeps all denominators at 0.125 or more, up to rounding, even for
  // negative or vanishing differences.
  double low = 0.125;
  for (double x : d) low = std::min(low, x);
  const double s = 0.125 - low;  // 0 when every difference exceeds 0.125
  for (double& x : d) x = 1.0 / (x + s);
  disk_write(A, 0, d.data(), 8 * static_cast<int64_t>(d.size()));
}

void mcX1vo(const char* x, const char* C1, const char* C, int k, int N, int nc, int no, int U) {
  if (!master) return;
  const int64_t nx = rotation_length(N, nc, no, U);
  const std::vector<double> v = read_doubles(x, k * nx, nx), c = read_doubles(C, 0, int64_t{N} * N);
  // Contributions accumulate in a separate zeroed array while c stays untouched, so the result is
  // linear in x and does not depend on the visiting order, unlike the in-place rotations of mcXvo.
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

// The step is a product of plane rotations, each acting on orbitals already turned by the earlier
// ones. Rotations that share an orbital do not commute, so the element order is part of the
// result. Each one keeps orthonormal orbitals orthonormal, and for small angles the change agrees
// to first order with C1 from mcX1vo. Only the vector at the start of the record is applied.
void mcXvo(const char* x, const char* C, int N, int nc, int no, int U) {
  if (!master) return;
  const int64_t nx = rotation_length(N, nc, no, U);
  const std::vector<double> v = read_doubles(x, 0, nx);
  std::vector<double> c = read_doubles(C, 0, int64_t{N} * N);
  each_element(N, nc, no, U, [&](int64_t at, int p, int q) {
    const double theta = v[at];
    if (theta == 0) return;
    const double cs = std::cos(theta), sn = std::sin(theta);
    for (int m = 0; m < N; ++m) {
      // Both old values are saved first, because the second assignment still needs the unrotated
      // cq.
      const double cq = c[int64_t{q} * N + m], cp = c[int64_t{p} * N + m];
      c[int64_t{q} * N + m] = cs * cq + sn * cp;
      c[int64_t{p} * N + m] = cs * cp - sn * cq;
    }
  });
  disk_write(C, 0, c.data(), 8 * int64_t{N} * N);
}

// The filling mode puts -x below the diagonal, the opposite sign to kappa and to the K built in
// mcG1vo. Extracting from a matrix filled here therefore returns -x, not x.
void movxoo(double* K, double* x, int n, int mode) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      // Strict lower triangle without the diagonal: (1,0) is at 0, (2,0) at 1, (2,1) at 2.
      const int64_t at = int64_t{i} * (i - 1) / 2 + j;
      if (mode <= 0) {
        K[int64_t{i} * n + j] = -x[at];
        K[int64_t{j} * n + i] = x[at];
      } else {
        // Taking half the difference projects out any symmetric part of K; the diagonal is not
        // read and K is left unchanged.
        x[at] = 0.5 * (K[int64_t{i} * n + j] - K[int64_t{j} * n + i]);
      }
    }
  if (mode <= 0)
    for (int i = 0; i < n; ++i) K[int64_t{i} * n + i] = 0;
}

}  // namespace qv

namespace qv {

namespace {

// Small dense matrices, row-major r x c.
struct Mat {
  int r = 0, c = 0;
  std::vector<double> a;
  // The zero fill matters: mul accumulates into a new Mat, and K in mcG1vo stays zero when U = 0.
  // A zero row or column count gives an empty matrix, over which the loops simply do nothing.
  Mat(int rows, int cols) : r(rows), c(cols), a(static_cast<size_t>(rows) * cols, 0.0) {}
  double& operator()(int i, int j) { return a[static_cast<size_t>(i) * c + j]; }
  double operator()(int i, int j) const { return a[static_cast<size_t>(i) * c + j]; }
};
// A.c must equal B.r; nothing checks it.
Mat mul(const Mat& A, const Mat& B) {
  Mat R(A.r, B.c);
  for (int i = 0; i < A.r; ++i)
    for (int k = 0; k < A.c; ++k) {
      const double x = A(i, k);
      if (x == 0) continue;
      for (int j = 0; j < B.c; ++j) R(i, j) += x * B(k, j);
    }
  return R;
}
Mat tr(const Mat& A) {
  Mat R(A.c, A.r);
  for (int i = 0; i < A.r; ++i)
    for (int j = 0; j < A.c; ++j) R(j, i) = A(i, j);
  return R;
}
// Adds by flat index, so A and B must have the same shape.
void add(Mat* A, const Mat& B, double f) {
  for (size_t k = 0; k < A->a.size(); ++k) A->a[k] += f * B.a[k];
}
// Columns first .. first+n-1 of an orbital-like record (column j at j N) as an N x n matrix.
Mat columns(const std::vector<double>& c, int N, int first, int n) {
  Mat R(N, n);
  for (int j = 0; j < n; ++j)
    for (int m = 0; m < N; ++m) R(m, j) = c[static_cast<size_t>(first + j) * N + m];
  return R;
}

}  // namespace

// The G1 terms repeat the gradient formula of mcGvo with G1 in place of G. The other terms
// contract the blocks of the trial vector with G transformed to the orbital basis. G1 must belong
// to the same vector k, as the two parts are summed without any check.
void mcG1vo(const char* y, const char* x, const char* G, const char* G1, const char* C, int k, int N, int nc, int no,
            int U) {
  if (!master) return;
  const int nv = N - nc - no, n = nc + no;
  const int64_t nx = rotation_length(N, nc, no, U);
  const std::vector<double> v = read_doubles(x, k * nx, nx), c = read_doubles(C, 0, int64_t{N} * N);
  const std::vector<double> g = read_doubles(G, 0, int64_t{N} * n), g1 = read_doubles(G1, 0, int64_t{N} * n);
  const Mat CI = columns(c, N, 0, nc), CA = columns(c, N, nc, no), CV = columns(c, N, n, nv);
  const Mat GI = columns(g, N, 0, nc), GA = columns(g, N, nc, no), G1I = columns(g1, N, 0, nc),
            G1A = columns(g1, N, nc, no);
  Mat XAI(no, nc), XVI(nv, nc), XVA(nv, no), K(no, no);
  int64_t at = 0;
  for (int i = 0; i < nc; ++i)
    for (int t = 0; t < no; ++t) XAI(t, i) = v[at++];
  if (U)
    for (int t = 1; t < no; ++t)
      for (int u = 0; u < t; ++u) {
        // Expands the packed triangle into the full antisymmetric block, with the sign of kappa;
        // at advances only in the second assignment.
        K(t, u) = v[at];
        K(u, t) = -v[at++];
      }
  for (int i = 0; i < nc; ++i)
    for (int a = 0; a < nv; ++a) XVI(a, i) = v[at++];
  for (int t = 0; t < no; ++t)
    for (int a = 0; a < nv; ++a) XVA(a, t) = v[at++];
  // S_PQ = (C_P^T G_Q + G_P^T C_Q) / 2.
  auto half_sum = [](const Mat& A, const Mat& B) {
    Mat R = A;
    add(&R, B, 1.0);
    for (double& z : R.a) z *= 0.5;
    return R;
  };
  // Symmetrising matters because C^T G is not symmetric in general: its antisymmetric part is the
  // gradient, which vanishes only at a stationary point.
  const Mat SII = half_sum(mul(tr(CI), GI), mul(tr(GI), CI));
  const Mat SAA = half_sum(mul(tr(CA), GA), mul(tr(GA), CA));
  const Mat SAI = half_sum(mul(tr(CA), GI), mul(tr(GA), CI));
  // These stay unsymmetrised and without the factor 1/2, since G has no virtual columns to form
  // the transposed partner.
  const Mat FVI = mul(tr(CV), GI), FVA = mul(tr(CV), GA);
  Mat yAI = mul(tr(CA), G1I);
  add(&yAI, mul(tr(G1A), CI), -1.0);
  add(&yAI, mul(XAI, SII), -1.0);
  add(&yAI, mul(SAA, XAI), -1.0);
  add(&yAI, mul(tr(XVA), FVI), 1.0);
  add(&yAI, mul(tr(FVA), XVI), -1.0);
  if (U) add(&yAI, mul(K, SAI), -1.0);
  // Unlike yAI there is no subtracted G1 term here, because G1 has no virtual columns either.
  Mat yVI = mul(tr(CV), G1I);
  add(&yVI, mul(XVI, SII), -1.0);
  add(&yVI, mul(FVA, XAI), -1.0);
  add(&yVI, mul(XVA, SAI), -1.0);
  Mat yVA = mul(tr(CV), G1A);
  add(&yVA, mul(XVA, SAA), -1.0);
  add(&yVA, mul(FVI, tr(XAI)), 1.0);
  add(&yVA, mul(XVI, tr(SAI)), -1.0);
  if (U) add(&yVA, mul(FVA, K), 1.0);
  std::vector<double> out(nx, 0.0);
  at = 0;
  for (int i = 0; i < nc; ++i)
    for (int t = 0; t < no; ++t) out[at++] = yAI(t, i);
  if (U) {
    // E collects the active-active block with the opposite sign: its first two terms are minus the
    // gradient formula applied to G1.
    Mat E = mul(tr(G1A), CA);
    add(&E, mul(tr(CA), G1A), -1.0);
    add(&E, mul(SAA, K), 1.0);
    add(&E, mul(K, SAA), 1.0);
    add(&E, mul(XAI, tr(SAI)), 1.0);
    add(&E, mul(SAI, tr(XAI)), -1.0);
    add(&E, mul(tr(FVA), XVA), -1.0);
    add(&E, mul(tr(XVA), FVA), 1.0);
    for (int t = 1; t < no; ++t)
      for (int u = 0; u < t; ++u) out[at++] = 0.5 * (E(u, t) - E(t, u));
  }
  for (int i = 0; i < nc; ++i)
    for (int a = 0; a < nv; ++a) out[at++] = yVI(a, i);
  for (int t = 0; t < no; ++t)
    for (int a = 0; a < nv; ++a) out[at++] = yVA(a, t);
  disk_write(y, 8 * k * nx, out.data(), 8 * nx);
}

}  // namespace qv
