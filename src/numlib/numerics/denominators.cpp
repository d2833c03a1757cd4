// Orbital-energy denominators: differences ev(a) - eo(i) between virtual and
// occupied levels and e(i) - e(j) between two levels (hartree), applied as
// weights or divisors, and the smallest occupied-virtual gap.
//
// Layouts: occupied-virtual matrices full nv x no, (a, i) at a + nv i;
// occupied-occupied ones packed, (i, j), j <= i, at i(i+1)/2 + j. The
// occupied index runs outside, the virtual one inside, so each pass is a
// contiguous column. Positions are formed in 64 bits.
//
// Tests: tests/numlib/numerics/denominators_test.cpp (hand-computed values and plain
// loops).
#include "numlib/numerics/denominators.hpp"

#include <cmath>
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void addvo(double* D, const double* w, const double* eo, const double* ev, int no, int nv) {
  for (int64_t i = 0; i < no; ++i) {
    double* d = D + int64_t{nv} * i;
    if (w == nullptr) {
      for (int64_t a = 0; a < nv; ++a) d[a] = ev[a] - eo[i];
    } else {
      const double* wi = w + int64_t{nv} * i;
      for (int64_t a = 0; a < nv; ++a) d[a] += (ev[a] - eo[i]) * wi[a];
    }
  }
}

void addwvo(double* D, const double* w, const double* eo, const double* ev, int no, int nv, double x) {
  for (int64_t i = 0; i < no; ++i) {
    double* d = D + int64_t{nv} * i;
    const double* wi = w + int64_t{nv} * i;
    for (int64_t a = 0; a < nv; ++a) d[a] += (ev[a] - eo[i] + x) * wi[a];
  }
}

void divvo(double* D, const double* T, const double* eo, const double* ev, int no, int nv, double x) {
  for (int64_t i = 0; i < no; ++i) {
    double* d = D + int64_t{nv} * i;
    const double* t = T + int64_t{nv} * i;
    for (int64_t a = 0; a < nv; ++a) d[a] = t[a] / (ev[a] - eo[i] + x);
  }
}

void addoo(double* D, const double* w, const double* e, int n) {
  for (int64_t i = 0; i < n; ++i) {
    const int64_t p = packed_size(i);
    if (w == nullptr) {
      for (int64_t j = 0; j < i; ++j) D[p + j] = e[i] - e[j];
      D[p + i] = 0.0;  // exact, even for an infinite level
    } else {
      for (int64_t j = 0; j <= i; ++j) D[p + j] += (e[i] - e[j]) * w[p + j];
    }
  }
}

// Rotation generator from the antisymmetric part of F; pairs closer than x
// (or with a NaN difference: the comparison fails) are left at 0.
void divoo(double* K, const double* F, const double* e, int n, double x) {
  const int64_t nn = n;
  for (int64_t i = 0; i < nn; ++i) {
    double* k = K + packed_size(i);
    for (int64_t j = 0; j < i; ++j) {
      const double de = e[j] - e[i];
      k[j] = std::fabs(de) > x ? (F[i + nn * j] - F[j + nn * i]) / (2.0 * de) : 0.0;
    }
    k[i] = 0.0;
  }
}

double devomin(const double* eo, const double* ev, int no, int nv, double x) {
  if (no < 1 || nv <= 0) return x;
  const double gap = ev[0] - eo[no - 1];
  return gap < x ? gap : x;
}

}  // namespace qv
