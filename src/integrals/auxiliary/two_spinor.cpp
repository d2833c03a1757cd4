// Two-spinor coefficients and complex matrix products.
//
// Spinors of degree l are the eigenfunctions of j = l -+ 1/2 built from the
// complex harmonics Y_m = (S_+m + i S_-m)/sqrt(2), Ybar_m its conjugate,
// Y_0 = S_0, with the Clebsch-Gordan factors sqrt((l -+ m ...)/(2l + 1));
// the table of all ten degrees is filled once per process.
//
// The products scan one operand and skip its exact zeros, since the spinor
// matrices touch at most two harmonics per spin component. A complex product
// whose plain formula gives a NaN is redone with the rules for infinite
// operands (std::complex multiplication).
//
// Tests: tests/integrals/auxiliary/two_spinor_test.cpp (the degree-1 table, unitarity
// for every degree, the products against naive std::complex products).
#include "integrals/auxiliary/two_spinor.hpp"

#include <cmath>
#include <complex>

#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

double spinor_table[2 * kSpinorBlock * (kSpinorMaxDegree + 1)];
int init = 1;

// Adds f Y_m (or f Ybar_m) to column s of the nh-row complex matrix M.
void add_harmonic(double* M, int nh, int s, int m, bool bar, double f) {
  double* col = M + 2 * nh * s;
  if (m == 0) {
    col[0] += f;
    return;
  }
  const double g = f / std::sqrt(2.0);
  col[2 * (2 * m - 1)] += g;                  // S_+m
  col[2 * (2 * m) + 1] += bar ? -g : g;       // i S_-m
}

void fill_table() {
  for (int l = 0; l <= kSpinorMaxDegree; ++l) {
    const int nh = 2 * l + 1, ns = 2 * nh;
    double* alpha = spinor_table + 2 * kSpinorBlock * l;
    double* beta = alpha + 2 * nh * ns;
    cscale(alpha, 2 * nh * ns, 0.0, 0.0);
    const double d = 2 * l + 1;
    for (int m = 0; m < l; ++m) {  // j = l - 1/2
      const double a = -std::sqrt((l - m) / d), b = std::sqrt((l + m + 1) / d);
      add_harmonic(alpha, nh, 2 * m, m, false, a);
      add_harmonic(beta, nh, 2 * m, m + 1, false, b);
      add_harmonic(alpha, nh, 2 * m + 1, m + 1, true, b);
      add_harmonic(beta, nh, 2 * m + 1, m, true, -a);
    }
    for (int m = 0; m <= l; ++m) {  // j = l + 1/2
      const double a = std::sqrt((l + m + 1) / d), b = std::sqrt((l - m) / d);
      const int s = 2 * l + 2 * m;
      add_harmonic(alpha, nh, s, m, false, a);
      if (m < l) {
        add_harmonic(beta, nh, s, m + 1, false, b);
        add_harmonic(alpha, nh, s + 1, m + 1, true, -b);
      }
      add_harmonic(beta, nh, s + 1, m, true, a);
    }
  }
}

struct Cplx {
  double re, im;
};

Cplx cmul(double ar, double ai, double br, double bi) {
  Cplx z{ar * br - ai * bi, ar * bi + ai * br};
  if (std::isnan(z.re) || std::isnan(z.im)) {
    const std::complex<double> w = std::complex<double>(ar, ai) * std::complex<double>(br, bi);
    z = {w.real(), w.imag()};
  }
  return z;
}

// C = beta C, exactly zero for beta == 0 whatever C held.
void prepare(double* C, int count, double beta) {
  if (beta == 0.0) {
    for (int i = 0; i < count; ++i) C[i] = 0.0;
  } else if (beta != 1.0) {
    for (int i = 0; i < count; ++i) C[i] *= beta;
  }
}

inline bool is_zero(const double* z) { return z[0] == 0.0 && z[1] == 0.0; }

}  // namespace

void C_spinor(const double** alpha, const double** beta, int l) {
  if (init) {
    fill_table();
    init = 0;
  }
  const int nh = 2 * l + 1;
  *alpha = spinor_table + 2 * kSpinorBlock * l;
  *beta = *alpha + 2 * nh * 2 * nh;
}

void mulmm_rc_nn(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                 double alpha_im, double beta) {
  prepare(C, 2 * m * n, beta);
  for (int j = 0; j < n; ++j)
    for (int q = 0; q < k; ++q) {
      const double* b = B + 2 * (q + k * j);
      if (is_zero(b)) continue;
      const Cplx w = cmul(alpha_re, alpha_im, b[0], b[1]);
      const double* a = A + m * q;
      double* c = C + 2 * m * j;
      for (int i = 0; i < m; ++i) {
        c[2 * i] += a[i] * w.re;
        c[2 * i + 1] += a[i] * w.im;
      }
    }
}

void mulmm_cc_nn(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                 double alpha_im, double beta) {
  prepare(C, 2 * m * n, beta);
  for (int q = 0; q < k; ++q)
    for (int i = 0; i < m; ++i) {
      const double* a = A + 2 * (i + m * q);
      if (is_zero(a)) continue;
      const Cplx w = cmul(alpha_re, alpha_im, a[0], a[1]);
      for (int j = 0; j < n; ++j) {
        const double* b = B + 2 * (q + k * j);
        const Cplx z = cmul(w.re, w.im, b[0], b[1]);
        C[2 * (i + m * j)] += z.re;
        C[2 * (i + m * j) + 1] += z.im;
      }
    }
}

void mulmm_cc_tn(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                 double alpha_im, double beta) {
  prepare(C, 2 * m * n, beta);
  for (int i = 0; i < m; ++i)
    for (int q = 0; q < k; ++q) {
      const double* a = A + 2 * (q + k * i);
      if (is_zero(a)) continue;
      const Cplx w = cmul(alpha_re, alpha_im, a[0], -a[1]);
      for (int j = 0; j < n; ++j) {
        const double* b = B + 2 * (q + k * j);
        const Cplx z = cmul(w.re, w.im, b[0], b[1]);
        C[2 * (i + m * j)] += z.re;
        C[2 * (i + m * j) + 1] += z.im;
      }
    }
}

void mulmm_cc_nt(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                 double alpha_im, double beta) {
  prepare(C, 2 * m * n, beta);
  for (int q = 0; q < k; ++q)
    for (int j = 0; j < n; ++j) {
      const double* b = B + 2 * (j + n * q);
      if (is_zero(b)) continue;
      const Cplx w = cmul(alpha_re, alpha_im, b[0], -b[1]);
      const double* a = A + 2 * m * q;
      double* c = C + 2 * m * j;
      for (int i = 0; i < m; ++i) {
        const Cplx z = cmul(a[2 * i], a[2 * i + 1], w.re, w.im);
        c[2 * i] += z.re;
        c[2 * i + 1] += z.im;
      }
    }
}

void mulmm_ccr_nt(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                  double alpha_im, double beta) {
  prepare(C, m * n, beta);
  for (int q = 0; q < k; ++q)
    for (int j = 0; j < n; ++j) {
      const double* b = B + 2 * (j + n * q);
      if (is_zero(b)) continue;
      const Cplx w = cmul(alpha_re, alpha_im, b[0], -b[1]);
      const double* a = A + 2 * m * q;
      double* c = C + m * j;
      for (int i = 0; i < m; ++i) c[i] += cmul(a[2 * i], a[2 * i + 1], w.re, w.im).re;
    }
}

}  // namespace qv
