// Split orthogonalisation of the AM basis, its directional and reverse
// derivatives, the transformation of operators and densities, and the start
// orbitals. With R = S_oo^-1/2, Y = R S_ov, P = S_vv - Y^T Y, d_k = P_kk^-1/2,
// D = diag(d), M = D P D, Q = M^-1/2:
//   X_oo = R,  X_vv = D Q,  X_vo = -R Y X_vv  (o rows, v columns),
// the v-row, o-column block zero. Inverse square roots from a Jacobi
// decomposition A = U diag(e) U^T, |e| used; their derivative in direction
// dA is U [f o (U^T dA U)] U^T with f(a, b) = -1/(sqrt a sqrt b (sqrt a +
// sqrt b)) where both are positive, the divided difference of |e|^-1/2
// otherwise. An eigenvalue of S_oo or M below 1e-10 in magnitude, or a
// diagonal of P at or below 1e-10 of the function's own norm, stops the run
// with one line (the basis is linearly dependent there; the transformation
// would be infinite).
//
// Tests: tests/models/am/am_split_orthogonalisation_test.cpp (X^T S X = 1,
// the block structure, dX and W against central differences, S = 1).
#include "models/am/scf/am_split_orthogonalisation.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "models/am/integrals/am_data.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kSingular = 1e-10;

using Mat = std::vector<double>;  // column-major, rows x cols

// C = op(A) op(B), op the transpose when ta / tb; A is r x k after op.
Mat mul(const Mat& A, const Mat& B, int r, int k, int c, bool ta = false, bool tb = false) {
  Mat C(size_t(r) * c, 0.0);
  for (int j = 0; j < c; ++j)
    for (int l = 0; l < k; ++l) {
      const double b = tb ? B[j + size_t(c) * l] : B[l + size_t(k) * j];
      if (b == 0.0) continue;
      for (int i = 0; i < r; ++i) C[i + size_t(r) * j] += (ta ? A[l + size_t(k) * i] : A[i + size_t(r) * l]) * b;
    }
  return C;
}
Mat transpose(const Mat& A, int r, int c) {
  Mat T(size_t(r) * c);
  for (int j = 0; j < c; ++j)
    for (int i = 0; i < r; ++i) T[j + size_t(c) * i] = A[i + size_t(r) * j];
  return T;
}
Mat unpack(const double* P, int n) {
  Mat A(size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) A[i + size_t(n) * j] = P[packed_index(i, j)];
  return A;
}
void pack(double* P, const Mat& A, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = A[i + size_t(n) * j];
}

// Eigen-decomposition of a symmetric n x n matrix and its inverse root.
struct InverseRoot {
  int n = 0;
  Mat U;  // eigenvector k in column k
  std::vector<double> e;
  Mat R;  // A^-1/2
};
InverseRoot inverse_root(const Mat& A, int n, const char* what) {
  InverseRoot r;
  r.n = n;
  r.U.assign(size_t(n) * n, 0.0);
  r.e.assign(n, 0.0);
  r.R.assign(size_t(n) * n, 0.0);
  if (n == 0) return r;
  std::vector<double> Ap(packed_size(n));
  pack(Ap.data(), A, n);
  jacdiag(Ap.data(), r.U.data(), r.e.data(), n, 0);
  for (int k = 0; k < n; ++k) {
    if (std::abs(r.e[k]) < kSingular)
      stopf(" AM basis: eigenvalue %.3e of %s below 1e-10 in magnitude (linearly dependent functions)\n", r.e[k], what);
    const double s = 1.0 / std::sqrt(std::abs(r.e[k]));
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) r.R[i + size_t(n) * j] += r.U[i + size_t(n) * k] * s * r.U[j + size_t(n) * k];
  }
  return r;
}
// (g(x) - g(y)) / (x - y) for g(e) = |e|^-1/2, the root taken of each
// eigenvalue, and g'(x) at x = y. A fitted overlap need not be positive:
// the form -1/(ab(a + b)) holds only where both eigenvalues are positive.
double root_difference(double x, double y) {
  const double a = std::sqrt(std::abs(x)), b = std::sqrt(std::abs(y));
  if (x > 0.0 && y > 0.0) return -1.0 / (a * b * (a + b));
  if (x < 0.0 && y < 0.0) return 1.0 / (a * b * (a + b));
  return (1.0 / a - 1.0 / b) / (x - y);
}
// U [f o (U^T T U)] U^T: the derivative of A^-1/2 in direction T, or the
// gradient with respect to A for the symmetric gradient T of A^-1/2.
Mat root_derivative(const InverseRoot& r, const Mat& T) {
  const int n = r.n;
  Mat B = mul(mul(r.U, T, n, n, n, true), r.U, n, n, n);
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) B[i + size_t(n) * k] *= root_difference(r.e[i], r.e[k]);
  return mul(mul(r.U, B, n, n, n), r.U, n, n, n, false, true);
}

// The blocks of S.
struct Blocks {
  Mat oo, ov, vv;
};
Blocks split(const double* S, int no, int nv) {
  Blocks b{Mat(size_t(no) * no), Mat(size_t(no) * nv), Mat(size_t(nv) * nv)};
  for (int j = 0; j < no; ++j)
    for (int i = 0; i < no; ++i) b.oo[i + size_t(no) * j] = S[packed_index(i, j)];
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < no; ++i) b.ov[i + size_t(no) * j] = S[packed_index(i, no + j)];
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nv; ++i) b.vv[i + size_t(nv) * j] = S[packed_index(no + i, no + j)];
  return b;
}

// Every intermediate of X(S).
struct Split {
  int no, nv;
  Blocks s;
  InverseRoot ro, rv;  // of S_oo and of M
  Mat Y, P, B, Xvv, Xvo;
  std::vector<double> d;
};
Split split_transform(const double* S, int no, int nv) {
  Split z{no, nv, split(S, no, nv), {}, {}, {}, {}, {}, {}, {}, {}};
  z.ro = inverse_root(z.s.oo, no, "S_oo");
  z.Y = mul(z.ro.R, z.s.ov, no, no, nv);
  z.P = z.s.vv;
  const Mat YY = mul(z.Y, z.Y, nv, no, nv, true);
  for (size_t i = 0; i < z.P.size(); ++i) z.P[i] -= YY[i];
  z.B = mul(z.ro.R, z.Y, no, no, nv);
  for (double& b : z.B) b = -b;
  z.d.assign(nv, 0.0);
  Mat M(z.P);
  for (int k = 0; k < nv; ++k) {
    const double pkk = z.P[k + size_t(nv) * k];
    // At or below 0, or a rounding-size remainder of its own norm.
    if (!(pkk > kSingular * z.s.vv[k + size_t(nv) * k]))
      stopf(" AM basis: v function %d has no norm left outside the o space (P_kk = %.3e)\n", k + 1, pkk);
    z.d[k] = 1.0 / std::sqrt(pkk);
  }
  for (int k = 0; k < nv; ++k)
    for (int i = 0; i < nv; ++i) M[i + size_t(nv) * k] *= z.d[i] * z.d[k];
  z.rv = inverse_root(M, nv, "the projected v overlap");
  z.Xvv = z.rv.R;
  for (int k = 0; k < nv; ++k)
    for (int i = 0; i < nv; ++i) z.Xvv[i + size_t(nv) * k] *= z.d[i];
  z.Xvo = mul(z.B, z.Xvv, no, nv, nv);
  return z;
}

void assemble(double* X, const Mat& oo, const Mat& vo, const Mat& vv, int no, int nv) {
  const int N = no + nv;
  std::memset(X, 0, sizeof(double) * N * N);
  for (int j = 0; j < no; ++j)
    for (int i = 0; i < no; ++i) X[i + size_t(N) * j] = oo[i + size_t(no) * j];
  for (int j = 0; j < nv; ++j) {
    for (int i = 0; i < no; ++i) X[i + size_t(N) * (no + j)] = vo[i + size_t(no) * j];
    for (int i = 0; i < nv; ++i) X[no + i + size_t(N) * (no + j)] = vv[i + size_t(nv) * j];
  }
}

Mat sym(const Mat& A, int n) {
  Mat T(A);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) T[i + size_t(n) * j] = 0.5 * (A[i + size_t(n) * j] + A[j + size_t(n) * i]);
  return T;
}

// Guess sets by atomic number: index 0 unused (-1).
int guess_lmax(int Z) {
  if (Z <= 0 || Z > 102) return -1;
  if (Z <= 2) return 0;
  if ((Z >= 21 && Z <= 30) || (Z >= 39 && Z <= 48) || Z == 57 || (Z >= 71 && Z <= 80) || Z == 89) return 2;
  if ((Z >= 58 && Z <= 70) || Z >= 90) return 3;
  return 1;
}

}  // namespace

void s12m(double* A, double* d, int n) {
  for (int k = 0; k < n; ++k) d[k] = 1.0 / std::sqrt(A[packed_index(k, k)]);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k <= i; ++k) A[packed_index(i, k)] *= d[i] * d[k];
}

void sx12m(double* A, double* dA, double* d, double* dd, int n) {
  for (int k = 0; k < n; ++k) {
    const double a = A[packed_index(k, k)];
    d[k] = 1.0 / std::sqrt(a);
    dd[k] = -0.5 * d[k] * d[k] * d[k] * dA[packed_index(k, k)];
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k <= i; ++k) {
      const int64_t p = packed_index(i, k);
      dA[p] = (dd[i] * d[k] + d[i] * dd[k]) * A[p] + d[i] * d[k] * dA[p];
      A[p] *= d[i] * d[k];
    }
}

void am_S12_1p(double* X, const double* S, int no, int nv) {
  const Split z = split_transform(S, no, nv);
  assemble(X, z.ro.R, z.Xvo, z.Xvv, no, nv);
}

void am_S12ov(double* X, const double* S, int no, int nv) { am_S12_1p(X, S, no, nv); }

void am_S12ovx(double* X, double* dX, const double* S, const double* dS, int no, int nv) {
  const Split z = split_transform(S, no, nv);
  const Blocks ds = split(dS, no, nv);
  const Mat dR = root_derivative(z.ro, ds.oo);
  Mat dY = mul(z.ro.R, ds.ov, no, no, nv);
  const Mat dRS = mul(dR, z.s.ov, no, no, nv);
  for (size_t i = 0; i < dY.size(); ++i) dY[i] += dRS[i];
  Mat dP(ds.vv);
  const Mat a = mul(dY, z.Y, nv, no, nv, true), b = mul(z.Y, dY, nv, no, nv, true);
  for (size_t i = 0; i < dP.size(); ++i) dP[i] -= a[i] + b[i];
  Mat dB = mul(z.ro.R, dY, no, no, nv);
  const Mat dRY = mul(dR, z.Y, no, no, nv);
  for (size_t i = 0; i < dB.size(); ++i) dB[i] = -dB[i] - dRY[i];
  // sx12m on (P, dP): dM and dd.
  std::vector<double> Pp(packed_size(nv)), dPp(packed_size(nv)), d(nv), dd(nv);
  pack(Pp.data(), z.P, nv);
  pack(dPp.data(), dP, nv);
  sx12m(Pp.data(), dPp.data(), d.data(), dd.data(), nv);
  const Mat dQ = root_derivative(z.rv, unpack(dPp.data(), nv));
  Mat dXvv(size_t(nv) * nv);
  for (int k = 0; k < nv; ++k)
    for (int i = 0; i < nv; ++i)
      dXvv[i + size_t(nv) * k] = d[i] * dQ[i + size_t(nv) * k] + dd[i] * z.rv.R[i + size_t(nv) * k];
  Mat dXvo = mul(dB, z.Xvv, no, nv, nv);
  const Mat t = mul(z.B, dXvv, no, nv, nv);
  for (size_t i = 0; i < dXvo.size(); ++i) dXvo[i] += t[i];
  assemble(X, z.ro.R, z.Xvo, z.Xvv, no, nv);
  assemble(dX, dR, dXvo, dXvv, no, nv);
}

void w12m(double* A, const double* P, double* x, const double* d, int n) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k <= i; ++k) {
      const int64_t p = packed_index(i, k);
      double t = P[p] * A[p];
      if (i != k) t *= 2.0;
      x[k] += d[i] * t;
      x[i] += d[k] * t;
      A[p] *= d[i] * d[k];
    }
  for (int i = 0; i < n; ++i) A[packed_index(i, i)] -= 0.5 * d[i] * d[i] * d[i] * x[i];
}

void am_W12_1p(double* W, const double* S, const double* G, int no, int nv) {
  const int N = no + nv;
  const Split z = split_transform(S, no, nv);
  Mat Goo(size_t(no) * no), Gvo(size_t(no) * nv), Gvv(size_t(nv) * nv);
  for (int j = 0; j < no; ++j)
    for (int i = 0; i < no; ++i) Goo[i + size_t(no) * j] = G[i + size_t(N) * j];
  for (int j = 0; j < nv; ++j) {
    for (int i = 0; i < no; ++i) Gvo[i + size_t(no) * j] = G[i + size_t(N) * (no + j)];
    for (int i = 0; i < nv; ++i) Gvv[i + size_t(nv) * j] = G[no + i + size_t(N) * (no + j)];
  }
  const Mat& R = z.ro.R;
  // The total derivative with respect to X_vv, and with respect to R so far.
  Mat Gb = Gvv;
  const Mat YRG = mul(z.Y, mul(R, Gvo, no, no, nv), nv, no, nv, true);
  for (size_t i = 0; i < Gb.size(); ++i) Gb[i] -= YRG[i];
  Mat A = Goo;
  const Mat GXY = mul(mul(Gvo, z.Xvv, no, nv, nv, false, true), z.Y, no, nv, no, false, true);
  for (size_t i = 0; i < A.size(); ++i) A[i] -= GXY[i];
  Mat J = mul(mul(R, Gvo, no, no, nv), z.Xvv, no, nv, nv, false, true);
  const Mat SJ = mul(z.s.ov, J, no, nv, no, false, true);
  for (size_t i = 0; i < A.size(); ++i) A[i] -= SJ[i];
  Mat H = mul(R, J, no, no, nv);
  for (double& h : H) h *= -0.5;
  // Through D and Q.
  std::vector<double> x(nv, 0.0);
  for (int k = 0; k < nv; ++k) {
    for (int i = 0; i < nv; ++i) x[k] += Gb[k + size_t(nv) * i] * z.rv.R[k + size_t(nv) * i];
    for (int i = 0; i < nv; ++i) Gb[k + size_t(nv) * i] *= z.d[k];
  }
  const Mat K = root_derivative(z.rv, sym(Gb, nv));
  std::vector<double> Kp(packed_size(nv)), Pp(packed_size(nv));
  pack(Kp.data(), K, nv);
  pack(Pp.data(), z.P, nv);
  w12m(Kp.data(), Pp.data(), x.data(), z.d.data(), nv);
  const Mat Kf = unpack(Kp.data(), nv);
  // Through P = S_vv - Y^T Y.
  Mat J2 = mul(z.Y, Kf, no, nv, nv);
  for (double& j : J2) j *= -2.0;
  const Mat RJ = mul(R, J2, no, no, nv);
  for (size_t i = 0; i < H.size(); ++i) H[i] += 0.5 * RJ[i];
  const Mat SJ2 = mul(z.s.ov, J2, no, nv, no, false, true);
  for (size_t i = 0; i < A.size(); ++i) A[i] += SJ2[i];
  const Mat Woo = root_derivative(z.ro, sym(A, no));
  for (int i = 0; i < no; ++i)
    for (int k = 0; k <= i; ++k) W[packed_index(i, k)] = Woo[i + size_t(no) * k];
  for (int j = 0; j < nv; ++j) {
    for (int i = 0; i < no; ++i) W[packed_index(no + j, i)] = H[i + size_t(no) * j];
    for (int i = 0; i <= j; ++i) W[packed_index(no + j, no + i)] = Kf[j + size_t(nv) * i];
  }
}

void am_H12_1p(double* H, double* Dx, const double* S, const double* F, const double* d, const double* X, int N) {
  const Mat Xm(X, X + size_t(N) * N);
  pack(H, mul(Xm, mul(unpack(F, N), Xm, N, N, N), N, N, N, true), N);
  Mat T = mul(unpack(S, N), Xm, N, N, N);
  Mat Tp = transpose(T, N, N);
  for (int k = 0; k < N; ++k)
    for (int i = 0; i < N; ++i) Tp[i + size_t(N) * k] *= d[k];
  Mat D = mul(Tp, T, N, N, N);
  for (double& v : D) v *= 0.5;
  pack(Dx, D, N);
}

void am_D12_1p(double* D, const double* S, const double* F, double* Wx, const double* X, const double* P,
               const double* Dx, const double* G, int N) {
  const Mat Xm(X, X + size_t(N) * N);
  const Mat T = mul(Xm, unpack(P, N), N, N, N);
  pack(D, mul(T, Xm, N, N, N, false, true), N);
  const Mat FT = mul(unpack(F, N), T, N, N, N);
  const Mat SXG = mul(mul(unpack(S, N), Xm, N, N, N), unpack(G, N), N, N, N);
  const Mat SD = mul(SXG, unpack(Dx, N), N, N, N);
  for (size_t i = 0; i < FT.size(); ++i) Wx[i] = 2.0 * FT[i] + 2.0 * SD[i];
}

int am_C0(double* C, const double* C0, const unsigned char* const* elements, const int* Z, int natom) {
  int no = 0, m = 0;
  for (int a = 0; a < natom; ++a) {
    const int L = amd::get_i(elements[a], amd::kL), L0 = guess_lmax(Z[a]);
    if ((L0 + 1) * (L0 + 1) > (L + 1) * (L + 1))
      stopf(" AM start orbitals: the guess set of atom %d (Z=%d, l<=%d) is larger than its o set (l<=%d)\n", a + 1,
            Z[a], L0, L);
    no += (L + 1) * (L + 1);
    m += (L0 + 1) * (L0 + 1);
  }
  std::memset(C, 0, sizeof(double) * no * no);
  int col = m;
  for (int pass = 0; pass < 2; ++pass) {
    int go = 0, oo = 0;
    for (int a = 0; a < natom; ++a) {
      const int L = amd::get_i(elements[a], amd::kL), L0 = guess_lmax(Z[a]);
      const int ng = (L0 + 1) * (L0 + 1), nf = (L + 1) * (L + 1);
      if (pass == 0) {
        for (int j = 0; j < m; ++j)
          for (int r = 0; r < ng; ++r) C[oo + r + size_t(no) * j] = C0[go + r + size_t(m) * j];
      } else {
        for (int e = ng; e < nf; ++e) C[oo + e + size_t(no) * col++] = 1.0;
      }
      go += ng;
      oo += nf;
    }
  }
  return no;
}

void am_C01(double* C, const double* C0, const double* S, int no, int nv) {
  const int N = no + nv;
  const Mat C0m(C0, C0 + size_t(N) * N);  // a copy: C may be C0
  std::vector<double> Sp(S, S + packed_size(N)), U(size_t(N) * N), e(N);
  jacdiag(Sp.data(), U.data(), e.data(), N, 0);
  Mat H(size_t(N) * N, 0.0);
  for (int k = 0; k < N; ++k) {
    const double s = std::sqrt(std::abs(e[k]));
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) H[i + size_t(N) * j] += U[i + size_t(N) * k] * s * U[j + size_t(N) * k];
  }
  const Mat R = mul(H, C0m, N, N, N);
  std::memcpy(C, R.data(), sizeof(double) * N * N);
}

}  // namespace qv
