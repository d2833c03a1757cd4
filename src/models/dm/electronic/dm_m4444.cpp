// Packed 4x4 block algebra of the DM one-centre blocks.
//
// The form matrices follow from the unit matrices E_pq (a 1 at row p,
// column q): Tr(X E_pq E_rs) = [q = r] X_sp and Tr(X E_pq Y E_rs) = X_sp Y_qr,
// summed over the one or two terms of each unit block e_k (E_rr, or
// E_rc + E_cr) and, for the reduced forms, over the columns E u_a =
// e_(a+1) - [a = 1, 4, 8] e_0 of the embedding. Every loop has a fixed trip
// count over constant tables, so the compiler unrolls it.
// Tested by tests/models/dm/block_algebra_test.cpp against full-matrix
// products of random blocks.
#include "models/dm/electronic/dm_m4444.hpp"

#include "numlib/numerics/mulmm.hpp"

namespace qv {

namespace {

constexpr int kRow[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
constexpr int kCol[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};
constexpr int kSp[3] = {1, 3, 6};
constexpr int kPp[6] = {2, 4, 5, 7, 8, 9};

constexpr int pk(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }
constexpr bool diagonal(int k) { return kRow[k] == kCol[k]; }
// Reduced positions that hold a p-p diagonal element (the column of E has
// a -1 in row 0).
constexpr bool traced(int a) { return a == 1 || a == 4 || a == 8; }

// One unit matrix E_pq with its coefficient.
struct Term {
  double c;
  int p, q;
};

// The terms of e_k; returns their count.
int unit_terms(Term* t, int k) {
  t[0] = {1.0, kRow[k], kCol[k]};
  if (diagonal(k)) return 1;
  t[1] = {1.0, kCol[k], kRow[k]};
  return 2;
}

// The terms of E u_a.
int reduced_terms(Term* t, int a) {
  const int n = unit_terms(t, a + 1);
  if (!traced(a)) return n;
  t[n] = {-1.0, 0, 0};
  return n + 1;
}

void full(double X[4][4], const double* x) {
  for (int k = 0; k < 10; ++k) X[kRow[k]][kCol[k]] = X[kCol[k]][kRow[k]] = x[k];
}

// Tr(X A B) over term lists.
double trace3(const double X[4][4], const Term* a, int na, const Term* b, int nb) {
  double s = 0;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      if (a[i].q == b[j].p) s += a[i].c * b[j].c * X[b[j].q][a[i].p];
  return s;
}

// Tr(X A Y B) over term lists.
double trace4(const double X[4][4], const Term* a, int na, const double Y[4][4], const Term* b, int nb) {
  double s = 0;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) s += a[i].c * b[j].c * X[b[j].q][a[i].p] * Y[a[i].q][b[j].p];
  return s;
}

}  // namespace

void dm_m4c(double* out, double a, double b, double c) {
  out[0] = a;
  for (const int k : kSp) out[k] = b;
  for (const int k : kPp) out[k] = c;
}

void dm_m4s(double* y, const double* x, double a, double b, double c) {
  y[0] = a * x[0];
  for (const int k : kSp) y[k] = b * x[k];
  for (const int k : kPp) y[k] = c * x[k];
}

void dm_m4sa(double* y, const double* x, double a, double b, double c) {
  y[0] += a * x[0];
  for (const int k : kSp) y[k] += b * x[k];
  for (const int k : kPp) y[k] += c * x[k];
}

double dm_m4t(const double* x, const double* y, double a, double b, double c) {
  const double sp = x[1] * y[1] + x[3] * y[3] + x[6] * y[6];
  const double pp = x[2] * y[2] + x[5] * y[5] + x[9] * y[9] + 2 * (x[4] * y[4] + x[7] * y[7] + x[8] * y[8]);
  return a * x[0] * y[0] + 2 * b * sp + c * pp;
}

double dm_m4v0(const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[3] * y[3] + x[6] * y[6]; }

double dm_mm4v0(const double* p, const double* q, const double* m) {
  // The s columns of P and Q: elements (i, 0).
  const double ps[4] = {p[0], p[1], p[3], p[6]}, qs[4] = {q[0], q[1], q[3], q[6]};
  double s = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) s += ps[i] * m[pk(i, j)] * qs[j];
  return s;
}

void dm_m4_s(double* x, double s) {
  x[0] *= s;
  x[2] *= s;
  x[5] *= s;
  x[9] *= s;
}

void dm_m4_0(double* y, const double* x) {
  y[0] = 2 * x[0];
  for (const int k : kSp) y[k] = x[k];
  for (const int k : kPp) y[k] = 0;
}

void dm_m4_1(double* g, const double* G) {
  for (int a = 0; a < 9; ++a) g[a] = traced(a) ? G[a + 1] - G[0] : 2 * G[a + 1];
}

void dm_m4_2(double* x, const double* v) {
  for (int a = 0; a < 9; ++a) x[a + 1] = v[a];
  x[0] = -(v[1] + v[4] + v[8]);
}

void dm_M4444(double* M, const double* x) {
  double X[4][4];
  full(X, x);
  Term a[2], b[2];
  for (int k = 0; k < 10; ++k) {
    const int na = unit_terms(a, k);
    for (int l = 0; l <= k; ++l) M[pk(k, l)] = trace3(X, a, na, b, unit_terms(b, l));
  }
}

void dm_MM4444(double* M, const double* x) {
  double X[4][4];
  full(X, x);
  Term a[2], b[2];
  for (int k = 0; k < 10; ++k) {
    const int na = unit_terms(a, k);
    for (int l = 0; l <= k; ++l) M[pk(k, l)] = trace4(X, a, na, X, b, unit_terms(b, l));
  }
}

void dm_M4444_11(double* N, const double* x) {
  double X[4][4];
  full(X, x);
  Term a[3], b[3];
  for (int i = 0; i < 9; ++i) {
    const int na = reduced_terms(a, i);
    for (int j = 0; j <= i; ++j) N[pk(i, j)] = trace3(X, a, na, b, reduced_terms(b, j));
  }
}

void dm_MM4444_11(double* N, const double* x) { dm_MM4444x_11(N, x, x); }

void dm_MM4444x_11(double* N, const double* x, const double* y) {
  double X[4][4], Y[4][4];
  full(X, x);
  full(Y, y);
  Term a[3], b[3];
  for (int i = 0; i < 9; ++i) {
    const int na = reduced_terms(a, i);
    for (int j = 0; j <= i; ++j) N[pk(i, j)] += trace4(X, a, na, Y, b, reduced_terms(b, j));
  }
}

void dm_M9(double* N, const double* M) {
  for (int a = 0; a < 9; ++a)
    for (int b = 0; b <= a; ++b) {
      double s = M[pk(a + 1, b + 1)];
      if (traced(a)) s -= M[pk(0, b + 1)];
      if (traced(b)) s -= M[pk(a + 1, 0)];
      if (traced(a) && traced(b)) s += M[0];
      N[pk(a, b)] += s;
    }
}

void dm_M9_c(double* N, const double* M) {
  double E[90] = {}, T[90];
  for (int a = 0; a < 9; ++a) {
    E[a + 1 + 10 * a] = 1;
    if (traced(a)) E[10 * a] = -1;
  }
  mulmm(M, E, T, 10, 10, 9, 1.0, 0.0, 0, 1, 1);
  mulmm(E, T, N, 9, 10, 9, 1.0, 1.0, -1, 1, 0);
}

void dm_M99(double* N, const double* x) {
  double M[55];
  dm_M4444(M, x);
  for (int k = 0; k < 45; ++k) N[k] = 0;
  dm_M9(N, M);
}

void dm_MM99(double* N, const double* x) {
  double M[55];
  dm_MM4444(M, x);
  dm_M9(N, M);
}

}  // namespace qv
