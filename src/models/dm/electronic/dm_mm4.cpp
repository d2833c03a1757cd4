// Products of packed 4x4 one-centre blocks, the squares and symmetric
// products of the Eoa term and the one-centre block functions. Fixed trip
// counts throughout. Tested by tests/models/dm/block_algebra_test.cpp
// against plain 4x4 products.
#include "models/dm/electronic/dm_mm4.hpp"

namespace qv {

namespace {

constexpr int pk(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// Element (i, j) of S N, S packed, N full.
double sn(const double* s, const double* N, int i, int j) {
  double v = 0;
  for (int k = 0; k < 4; ++k) v += s[pk(i, k)] * N[4 * j + k];
  return v;
}

// Element (i, j) of N S.
double ns(const double* s, const double* N, int i, int j) {
  double v = 0;
  for (int k = 0; k < 4; ++k) v += N[4 * k + i] * s[pk(k, j)];
  return v;
}

// Element (i, j) of S T, both packed.
double st(const double* s, const double* t, int i, int j) {
  double v = 0;
  for (int k = 0; k < 4; ++k) v += s[pk(i, k)] * t[pk(k, j)];
  return v;
}

}  // namespace

void dm_mm4ss0(double* y, const double* s) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) y[pk(i, j)] = st(s, s, i, j);
}

void dm_mm4sss(double* y, const double* s, const double* t) {
  // (T S)_ij = (S T)_ji for symmetric S and T.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) y[pk(i, j)] = st(s, t, i, j) + st(s, t, j, i);
}

void dm_mm4nss(double* N, const double* s, const double* t) {
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) N[4 * j + i] = st(s, t, i, j);
}

void dm_mm4ssn(double* y, const double* s, const double* N) {
  // (N^T S)_ij = (S N)_ji.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) y[pk(i, j)] = sn(s, N, i, j) + sn(s, N, j, i);
}

void dm_mm4sst(double* y, const double* s, const double* N) {
  // (S N^T)_ij = (N S)_ji.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) y[pk(i, j)] = ns(s, N, i, j) + ns(s, N, j, i);
}

}  // namespace qv
