// Kernels of the complex SCF (scf_kernels.hpp). Every routine reads its
// records on the master, computes and writes back; on the other processes
// it returns at once. Complex numbers are std::complex<double> over the
// records' (real, imaginary) pairs; full matrices column-major, packed
// Hermitian slot k(k+1)/2 + l holding (l, k), l <= k.
// Tests: tests/relativistic/scf_kernels_test.cpp.
#include "relativistic/scf_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "numlib/numerics/complex_products.hpp"
#include "numlib/numerics/hermitian_eigen.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/rotations.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;
using cvec = std::vector<cplx>;

constexpr double kCoreWeight = 0.75;  // a spinor this much on the core set is core-like

// first and count are in complex numbers of 16 bytes. For count <= 0 nothing is read and a single
// zero comes back, so the vector is never empty.
cvec read_c(const char* name, int64_t first, int64_t count) {
  cvec v(std::max<int64_t>(count, 1));
  if (count > 0) disk_read(name, 16 * first, v.data(), 16 * count);
  return v;
}
void write_c(const char* name, int64_t first, const cplx* v, int64_t count) {
  if (count > 0) disk_write(name, 16 * first, v, 16 * count);
}
double* dbl(cvec& v) { return reinterpret_cast<double*>(v.data()); }

// Full column-major N x N from packed Hermitian.
cvec unpack(const cvec& P, int N) {
  cvec A(int64_t{N} * N);
  for (int64_t k = 0; k < N; ++k)
    for (int64_t l = 0; l <= k; ++l) {
      // Slot (l, k) fills the upper triangle and its conjugate the lower: for N = 2 packed slot 1
      // goes to A[2] and, conjugated, to A[1].
      A[l + N * k] = P[packed_size(k) + l];
      A[k + N * l] = std::conj(P[packed_size(k) + l]);
    }
  return A;
}

// F C_b for count columns of C starting at column first.
cvec times(const cvec& F, const cplx* C, int N, int count) {
  cvec R(std::max<int64_t>(int64_t{N} * count, 1));
  for (int64_t x = 0; x < count; ++x)
    for (int64_t q = 0; q < N; ++q) {
      const cplx c = C[q + N * x];
      if (c == cplx{}) continue;
      const cplx* f = &F[N * q];
      cplx* r = &R[N * x];
      for (int64_t p = 0; p < N; ++p) r[p] += f[p] * c;
    }
  return R;
}

cplx dot(const cplx* a, const cplx* b, int64_t n) {  // a^H b
  double s[2];
  cdotseq(reinterpret_cast<const double*>(a), reinterpret_cast<const double*>(b), n, s);
  return {s[0], s[1]};
}

double re_dot(const cplx* a, const cplx* b, int64_t n) {
  return cdotseq_re(reinterpret_cast<const double*>(a), reinterpret_cast<const double*>(b), n);
}

// w += (alpha + beta) u + alpha v with alpha = Re<u, g>, beta = Re<v, g>.
void apply_pair(cplx* w, const cplx* u, const cplx* v, const cplx* g, int64_t K) {
  const double alpha = re_dot(u, g, K), beta = re_dot(v, g, K);
  for (int64_t k = 0; k < K; ++k) w[k] += (alpha + beta) * u[k] + alpha * v[k];
}

}  // namespace

void rel4_Dnn(const char* D, const char* C, int N, int O) {
  if (!master) return;
  const cvec c = read_c(C, 0, int64_t{N} * O);
  cvec P(packed_size(N));
  for (int64_t k = 0; k < N; ++k)
    for (int64_t l = 0; l <= k; ++l) {
      cplx s{};
      for (int64_t x = 0; x < O; ++x) s += c[l + N * x] * std::conj(c[k + N * x]);
      P[packed_size(k) + l] = s;
    }
  write_c(D, 0, P.data(), packed_size(N));
}

void rel4_FnnDnn(const char* A, const char* B, double* value, int a, int b, int N) {
  if (!master) return;
  const int64_t P = packed_size(N);
  const cvec x = read_c(A, P * a, P), y = read_c(B, P * b, P);
  // Tr(A B) = sum_pq A(p, q) B(q, p): the diagonal once, each pair twice.
  double s = 0.0;
  for (int64_t k = 0; k < N; ++k)
    for (int64_t l = 0; l <= k; ++l) {
      // B(k, l) is the conjugate of the stored B(l, k), and the (k, l) term of the trace is the
      // conjugate of this one, so twice the real part covers both. A(l, k) = 1 + 2i with B(l, k) =
      // 3 + i gives 5 + 5i, and the pair adds 10.
      const double t = (x[packed_size(k) + l] * std::conj(y[packed_size(k) + l])).real();
      s += l == k ? t : 2.0 * t;
    }
  *value = s;
}

void cadd_Xn(const char* dest, const char* X, const char* Y, int64_t od, int64_t ox, int64_t oy, int64_t count,
             double f, double g) {
  if (count <= 0) return;
  // The sum is complete in memory before dest is written, so dest may be X or Y, even with
  // overlapping ranges. With f = g = 0 the range is set to zero without a read.
  cvec r(count, cplx{});
  if (f != 0.0) {
    const cvec x = read_c(X, ox, count);
    for (int64_t k = 0; k < count; ++k) r[k] += f * x[k];
  }
  if (g != 0.0) {
    const cvec y = read_c(Y, oy, count);
    for (int64_t k = 0; k < count; ++k) r[k] += g * y[k];
  }
  write_c(dest, od, r.data(), count);
}

void rel4_orthCno(const char* S, const char* C, int N) {
  if (!master || N <= 0) return;
  cvec s = read_c(S, 0, packed_size(N));
  cvec c = read_c(C, 0, int64_t{N} * N);
  corthv(dbl(s), dbl(c), N, N, 0.0);
  write_c(C, 0, c.data(), int64_t{N} * N);
}

void rel4_diagFnn(const char* F, const char* C, const char* e, int N, int first, int count) {
  if (!master || count <= 0) return;
  const cvec f = unpack(read_c(F, 0, packed_size(N)), N);
  cvec c = read_c(C, int64_t{N} * first, int64_t{N} * count);
  const cvec fc = times(f, c.data(), N, count);
  // The small problem is solved without an overlap matrix, so the spinors of the block must
  // already be orthonormal in S. Only couplings inside the block are removed; those to spinors
  // outside it remain.
  cvec h(packed_size(count));
  for (int64_t y = 0; y < count; ++y)
    for (int64_t x = 0; x <= y; ++x) h[packed_size(y) + x] = dot(&c[N * x], &fc[N * y], N);
  cvec U(int64_t{count} * count);
  std::vector<double> w(count);
  cdiagm(dbl(h), dbl(U), w.data(), count);
  cvec r(int64_t{N} * count);
  for (int64_t y = 0; y < count; ++y)
    for (int64_t x = 0; x < count; ++x) {
      const cplx u = U[x + count * y];
      for (int64_t p = 0; p < N; ++p) r[p + N * y] += c[p + N * x] * u;
    }
  cordev(dbl(r), w.data(), N, count, 1);
  write_c(C, int64_t{N} * first, r.data(), int64_t{N} * count);
  disk_write(e, 8 * int64_t{first}, w.data(), 8 * int64_t{count});
}

void rel4_Avo(const char* A, const char* e, int N, int O, double shift) {
  if (!master) return;
  const int V = N - O;
  if (V <= 0 || O <= 0) return;
  std::vector<double> en(N), a(int64_t{V} * O);
  disk_read(e, 0, en.data(), 8 * int64_t{N});
  double low = en[O] - en[0];
  for (int i = 0; i < O; ++i)
    for (int v = 0; v < V; ++v) {
      a[v + int64_t{V} * i] = en[O + v] - en[i];
      low = std::min(low, a[v + int64_t{V} * i]);
    }
  // s lifts the smallest gap to shift and moves the others by the same amount, so a positive shift
  // keeps each denominator at least that large. Energies -1.0, -0.5 occupied and 0.2, 0.8 virtual
  // have the smallest gap 0.7; shift = 1.0 gives s = 0.3 and a largest element of 1.
  const double s = std::max(0.0, shift - low);
  for (double& x : a) x = 1.0 / (x + s);
  disk_write(A, 0, a.data(), 8 * int64_t{V} * O);
}

void rel4_Gvo(const char* G, const char* F, const char* C, double* norm, int N, int O) {
  if (!master) return;
  const int V = N - O;
  const cvec f = unpack(read_c(F, 0, packed_size(N)), N);
  const cvec c = read_c(C, 0, int64_t{N} * N);
  const cvec fc = times(f, c.data(), N, O);
  cvec g(std::max<int64_t>(int64_t{V} * O, 1));
  double s = 0.0;
  for (int64_t i = 0; i < O; ++i)
    for (int64_t a = 0; a < V; ++a) {
      g[a + V * i] = dot(&c[N * (O + a)], &fc[N * i], N);
      s += std::norm(g[a + V * i]);
    }
  *norm = std::sqrt(s);
  write_c(G, 0, g.data(), int64_t{V} * O);
}

// G has three slots of K numbers: the present gradient, the last call's gradient and the last
// call's unscaled product H g. X carries the last step in and the new one out; Z holds the pairs
// (u, v) one behind the other. The update combines all of these, so A, Z and X must stay as they
// are between calls.
void rel4_itAX(const char* X, const char* G, const char* A, const char* Z, double* x, int* m, int64_t K, int it) {
  if (!master || K <= 0) return;
  const cvec g = read_c(G, 0, K);
  std::vector<double> a(K);
  disk_read(A, 0, a.data(), 8 * K);
  cvec w(K);
  for (int64_t k = 0; k < K; ++k) w[k] = a[k] * g[k];
  for (int j = 0; j < *m; ++j) {
    // Each pair acts on g and not on the running w, so its contribution simply adds to the
    // diagonal start A g.
    const cvec uv = read_c(Z, 2 * j * K, 2 * K);
    apply_pair(w.data(), uv.data(), uv.data() + K, g.data(), K);
  }
  if (it > 0) {
    // y becomes the old minus the new gradient and s = H y, because the old w was made with the
    // same A and the same pairs. At it = 0 there is no earlier call to take differences with.
    cvec y = read_c(G, K, K), s = read_c(G, 2 * K, K);
    for (int64_t k = 0; k < K; ++k) y[k] -= g[k], s[k] -= w[k];
    write_c(G, K, y.data(), K);
    write_c(G, 2 * K, s.data(), K);
    const double e = re_dot(s.data(), y.data(), K);
    const cvec p = read_c(X, 0, K);
    const double f = re_dot(p.data(), y.data(), K);
    // With the sign of y reversed, gamma = 1 / <p, g_new - g_old> for the last step p. The inverse
    // BFGS update is then h p p^T + gamma (p s^T + s p^T), which apply_pair reproduces from u =
    // sqrt(h) p and v = (gamma / sqrt(h)) s. Without h > 0 no pair is stored and the older ones
    // alone give the step.
    const double gamma = -1.0 / f;
    const double h = (1.0 + e * gamma) * gamma;
    if (h > 0.0) {
      cvec uv(2 * K);
      const double r = std::sqrt(h);
      for (int64_t k = 0; k < K; ++k) uv[k] = r * p[k], uv[K + k] = (gamma / r) * s[k];
      write_c(Z, 2 * int64_t{*m} * K, uv.data(), 2 * K);
      ++*m;
      apply_pair(w.data(), uv.data(), uv.data() + K, g.data(), K);
    }
  }
  // The unscaled H g is kept here because the next call takes its difference; the negated and
  // possibly shortened step goes to X alone.
  write_c(G, K, g.data(), K);
  write_c(G, 2 * K, w.data(), K);
  const double r = std::sqrt(re_dot(w.data(), w.data(), K));
  // A step longer than *x is cut to that length and *x stays; a shorter one is taken whole and *x
  // becomes its length. With *x = 0.2 a norm of 0.5 gives f = -0.4, while a norm of 0.1 gives f =
  // -1 and *x = 0.1.
  const double f = r > *x ? -*x / r : -1.0;
  if (r <= *x) *x = r;
  for (cplx& v : w) v *= f;
  write_c(X, 0, w.data(), K);
}

void rel4_Xvo(const char* C, const char* X, int N, int O) {
  if (!master) return;
  const int V = N - O;
  if (V <= 0 || O <= 0) return;
  cvec c = read_c(C, 0, int64_t{N} * N);
  const cvec z = read_c(X, 0, int64_t{V} * O);
  for (int64_t i = 0; i < O; ++i)
    for (int64_t a = 0; a < V; ++a) {
      const cplx s = z[a + V * i];
      const double t = std::abs(s);
      if (!(t > 0.0)) continue;
      // |u|^2 + cos(t)^2 = 1, as a unitary rotation by t with the phase of s needs: s = 0.3i gives
      // u = 0.296i and a cosine of 0.955. Later pairs act on columns already turned, so the loop
      // order is part of the result.
      const cplx u = s / t * std::sin(t);
      crot2x2(reinterpret_cast<double*>(&c[N * i]), reinterpret_cast<double*>(&c[N * (O + a)]), N, u.real(),
              u.imag(), std::cos(t), 0.0);
    }
  write_c(C, 0, c.data(), int64_t{N} * N);
}

void rel4_Cnc(const char* S, const char* core, const char* C, const char* e, int N, int K, int Nc, int O) {
  if (!master || Nc <= 0) return;
  if (O <= 0) stopf("\n core spinors: %d core spinors and no occupied spinor (O=%d)\n", Nc, O);
  K = std::max(K, 0);
  const cvec s = unpack(read_c(S, 0, packed_size(N)), N);
  const cvec k = read_c(core, 0, int64_t{N} * K);
  const cvec c = read_c(C, 0, int64_t{N} * O);
  std::vector<double> en(O);
  disk_read(e, 0, en.data(), 8 * int64_t{O});
  const cvec sc = times(s, c.data(), N, O);
  // The core-like spinors are those near all the atoms' core spinors: the
  // first Nc columns alone are the first atoms', not the deepest.
  std::vector<int> like;
  std::vector<char> frozen(O, 0);
  for (int x = 0; x < O; ++x) {
    double w = 0.0;
    for (int j = 0; j < K; ++j) w += std::norm(dot(&k[int64_t{N} * j], &sc[int64_t{N} * x], N));
    if (w > kCoreWeight) like.push_back(x);
  }
  if (static_cast<int>(like.size()) != K)
    stopf("\n core spinors: %d of the %d occupied spinors are core-like, the core holds %d\n",
          static_cast<int>(like.size()), O, K);
  // A count short of the atoms' cores keeps the lowest of them by energy;
  // one beyond them adds the lowest of the rest (the SCF's order).
  std::stable_sort(like.begin(), like.end(), [&en](int a, int b) { return en[a] < en[b]; });
  // With O = 5, K = 2 and spinors 0 and 2 core-like, Nc = 3 leads to the order 0, 2, 1, 3, 4,
  // where spinor 1 is the extra one. Nc = 1 with spinor 2 the lower in energy leads to 2, 0, 1, 3,
  // 4.
  for (int x = 0; x < std::min(Nc, K); ++x) frozen[like[x]] = 1;
  std::vector<int> order;
  for (const char pass : {1, 0})
    for (int x = 0; x < O; ++x)
      if (frozen[x] == pass) order.push_back(x);
  // A permutation done in place would overwrite spinors still to be copied. The energies follow
  // the same order, and the virtual columns are not touched.
  cvec out(int64_t{N} * O);
  std::vector<double> eo(O);
  for (int x = 0; x < O; ++x) {
    std::copy(&c[int64_t{N} * order[x]], &c[int64_t{N} * order[x]] + N, &out[int64_t{N} * x]);
    eo[x] = en[order[x]];
  }
  write_c(C, 0, out.data(), int64_t{N} * O);
  disk_write(e, 0, eo.data(), 8 * int64_t{O});
}

}  // namespace qv
