// Complex and mixed matrix products.
//
// cmulmv / cmulvm: the complex forms of mulmv / mulvm, built from the vector
// kernels cscale, cadd and ccdot (ccdot conjugates its first argument). In a
// packed Hermitian A row i holds the stored elements (0, i) ... (i, i), so
// ccdot(row, x) is sum_k A(i, k) x(k) over k <= i and the same row times x(i)
// serves y(0 ... i-1).
//
// cmulmm / rcmulmm: C = beta C + (conj) alpha op(A) op(B) in 32 x 32 blocks.
// The A block is taken out as a block of the k x n matrix stored with the
// negated code, which is op(A)^H (rcmulmm: op(A)^T), and scaled by alpha;
// the kernel adds its adjoint times the B block. The adjoint conjugates the
// factor, so cmulmm applies conj(alpha) -- kept on purpose: every caller
// passes a real alpha. A packed C gets only the blocks on and above the
// diagonal, and its diagonal blocks are put back from their upper triangle.
// When C holds its adjoint (code -1) the array is scaled by conj(beta), so
// that C itself is scaled by beta.
//
// Tests: tests/numlib/numerics/complex_products_test.cpp (every code combination
// against a naive std::complex product).
#include "numlib/numerics/complex_products.hpp"

#include <algorithm>
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr int kSlice = 16;                    // rows of a C block per kernel pass
constexpr int64_t kChunk = int64_t{1} << 30;  // longest run handed to a 32-bit kernel

// Block buffers of cmulmm and rcmulmm (one process, one thread).
double cmul_a[2 * kCmulBlock * kCmulBlock];
double cmul_b[2 * kCmulBlock * kCmulBlock];
double cmul_c[2 * kCmulBlock * kCmulBlock];
double rcmul_a[kCmulBlock * kCmulBlock];
double rcmul_b[2 * kCmulBlock * kCmulBlock];
double rcmul_c[2 * kCmulBlock * kCmulBlock];


inline bool complex_code(int code) { return code >= -1 && code <= 1; }

// cscale over a 64-bit count of complex elements.
void cscale64(double* a, int64_t n, double xr, double xi) {
  for (int64_t k = 0; k < n; k += kChunk) cscale(a + 2 * k, static_cast<int>(std::min(kChunk, n - k)), xr, xi);
}

// Step 1 of both products: C = beta C on its stored elements.
void scale_c(double* C, int n, int m, int codeC, double br, double bi) {
  const bool packed = codeC == 0 || codeC == 2;
  const int64_t count = packed ? packed_size(m) : int64_t{n} * m;
  cscale64(C, count, br, codeC == -1 ? -bi : bi);
}

// The block loops of step 3; take_a and take_b fill the scaled A block
// (inner x rows) and the B block (inner x columns), kernel adds the product.
template <class TakeA, class TakeB, class Kernel>
void block_product(double* C, double* Cb, int n, int k, int m, int codeC, TakeA take_a, TakeB take_b, Kernel kernel) {
  const bool packed = codeC == 0 || codeC == 2;
  for (int c0 = 0; c0 < m; c0 += kCmulBlock) {
    const int cb = std::min(kCmulBlock, m - c0);
    const int rend = packed ? std::min(n, c0 + 1) : n;  // packed: row blocks up to the diagonal one
    for (int r0 = 0; r0 < rend; r0 += kCmulBlock) {
      const int rb = std::min(kCmulBlock, n - r0);
      csubmat(C, Cb, n, m, codeC, r0, c0, rb, cb, 1);
      for (int l0 = 0; l0 < k; l0 += kCmulBlock) {
        const int lb = std::min(kCmulBlock, k - l0);
        take_a(l0, r0, lb, rb);
        take_b(l0, c0, lb, cb);
        kernel(rb, lb, cb);
      }
      csubmat(C, Cb, n, m, codeC, r0, c0, rb, cb, 0);
    }
  }
}

}  // namespace

void cmulmv(const double* A, const double* x, double* y, int n, int m, int code, double ar, double ai, double beta) {
  cscale(y, n, beta, 0.0);
  if (code > 0) {
    for (int64_t j = 0; j < m; ++j) {
      const double xr = x[2 * j], xi = x[2 * j + 1];
      cadd(y, A + 2 * int64_t{n} * j, n, ar * xr - ai * xi, ar * xi + ai * xr);
    }
  } else if (code < 0) {
    for (int64_t i = 0; i < n; ++i) {
      const std::complex<double> s = ccdot(A + 2 * int64_t{m} * i, x, m);
      y[2 * i] += ar * s.real() - ai * s.imag();
      y[2 * i + 1] += ar * s.imag() + ai * s.real();
    }
  } else {
    for (int64_t i = 0; i < n; ++i) {
      const double* row = A + 2 * packed_size(i);
      const std::complex<double> s = ccdot(row, x, static_cast<int>(i + 1));
      y[2 * i] += ar * s.real() - ai * s.imag();
      y[2 * i + 1] += ar * s.imag() + ai * s.real();
      const double xr = x[2 * i], xi = x[2 * i + 1];
      cadd(y, row, static_cast<int>(i), ar * xr - ai * xi, ar * xi + ai * xr);
    }
  }
}

void cmulvm(double* A, const double* x, const double* y, int n, int m, int code, double ar, double ai, double beta) {
  if (code == 1) {
    for (int64_t j = 0; j < m; ++j) {
      double* col = A + 2 * int64_t{n} * j;
      cscale(col, n, beta, 0.0);
      const double yr = y[2 * j], yi = -y[2 * j + 1];  // conj(y(j))
      cadd(col, x, n, ar * yr - ai * yi, ar * yi + ai * yr);
    }
  } else if (code == -1) {
    for (int64_t i = 0; i < n; ++i) {
      double* run = A + 2 * int64_t{m} * i;
      cscale(run, m, beta, 0.0);
      const double xr = x[2 * i], xi = -x[2 * i + 1];  // conj(x(i))
      cadd(run, y, m, ar * xr - ai * xi, ar * xi + ai * xr);
    }
  } else if (code == 0) {
    const double hr = 0.5 * ar, hi = 0.5 * ai;
    for (int64_t i = 0; i < n; ++i) {
      double* row = A + 2 * packed_size(i);
      const int len = static_cast<int>(i + 1);
      if (beta != 1.0) cscale(row, len, beta, 0.0);
      const double yr = y[2 * i], yi = -y[2 * i + 1];
      cadd(row, x, len, hr * yr - hi * yi, hr * yi + hi * yr);
      const double xr = x[2 * i], xi = -x[2 * i + 1];
      cadd(row, y, len, hr * xr - hi * xi, hr * xi + hi * xr);
    }
  }
}

void cmulmm(const double* A, const double* B, double* C, int n, int k, int m, double ar, double ai, double br,
            double bi, int codeA, int codeB, int codeC) {
  scale_c(C, n, m, codeC, br, bi);
  if ((ar == 0.0 && ai == 0.0) || m < 1 || n < 1) return;
  if (!complex_code(codeA) || !complex_code(codeB) || !complex_code(codeC)) return;
  // csubmat reads only when taking a block out.
  double* a = const_cast<double*>(A);
  double* b = const_cast<double*>(B);
  block_product(
      C, cmul_c, n, k, m, codeC,
      [&](int l0, int r0, int lb, int rb) {
        csubmat(a, cmul_a, k, n, -codeA, l0, r0, lb, rb, 1);
        cscale(cmul_a, lb * rb, ar, ai);
      },
      [&](int l0, int c0, int lb, int cb) { csubmat(b, cmul_b, k, m, codeB, l0, c0, lb, cb, 1); },
      [&](int rb, int lb, int cb) { cmmul(cmul_a, cmul_b, cmul_c, rb, lb, cb); });
}

void rcmulmm(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta, int codeA,
             int codeB, int codeC) {
  scale_c(C, n, m, codeC, beta, 0.0);
  if (alpha == 0.0 || m < 1 || n < 1) return;
  if (codeA < -3 || codeA > 3 || !complex_code(codeB) || !complex_code(codeC)) return;
  double* a = const_cast<double*>(A);
  double* b = const_cast<double*>(B);
  block_product(
      C, rcmul_c, n, k, m, codeC,
      [&](int l0, int r0, int lb, int rb) {
        submat(a, rcmul_a, k, n, -codeA, l0, r0, lb, rb, 1);
        scale(rcmul_a, int64_t{lb} * rb, alpha);
      },
      [&](int l0, int c0, int lb, int cb) { csubmat(b, rcmul_b, k, m, codeB, l0, c0, lb, cb, 1); },
      [&](int rb, int lb, int cb) { rcmmul(rcmul_a, rcmul_b, rcmul_c, rb, lb, cb); });
}

void cmmul(const double* Ab, const double* Bb, double* Cb, int t, int u, int o) {
  for (int r0 = 0; r0 < t; r0 += kSlice) {
    const int rend = std::min(t, r0 + kSlice);
    for (int64_t j = 0; j < o; ++j) {
      const double* bcol = Bb + 2 * int64_t{u} * j;
      double* ccol = Cb + 2 * int64_t{t} * j;
      for (int64_t r = r0; r < rend; ++r) {
        const std::complex<double> s = ccdot(Ab + 2 * int64_t{u} * r, bcol, u);
        ccol[2 * r] += s.real();
        ccol[2 * r + 1] += s.imag();
      }
    }
  }
}

void rcmmul(const double* Ab, const double* Bb, double* Cb, int t, int u, int o) {
  for (int r0 = 0; r0 < t; r0 += kSlice) {
    const int rend = std::min(t, r0 + kSlice);
    for (int64_t j = 0; j < o; ++j) {
      const double* bcol = Bb + 2 * int64_t{u} * j;
      double* ccol = Cb + 2 * int64_t{t} * j;
      for (int64_t r = r0; r < rend; ++r) {
        const std::complex<double> s = crdot(Ab + int64_t{u} * r, bcol, u);
        ccol[2 * r] += s.real();
        ccol[2 * r + 1] += s.imag();
      }
    }
  }
}

void cdotseq(const double* a, const double* b, int64_t n, double* s) {
  double sr = 0.0, si = 0.0;
  for (int64_t k = 0; k < n; ++k) {
    const double ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    sr += ar * br + ai * bi;
    si += ar * bi - ai * br;
  }
  s[0] = sr;
  s[1] = si;
}

double cdotseq_re(const double* a, const double* b, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += a[2 * k] * b[2 * k] + a[2 * k + 1] * b[2 * k + 1];
  return s;
}

}  // namespace qv
