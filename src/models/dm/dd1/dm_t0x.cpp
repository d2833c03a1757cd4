// Start values of the pair variables and the pair axis vectors.
#include "models/dm/dd1/dm_t0x.hpp"

#include <cmath>

namespace qv {

namespace {

bool four(const int32_t* codes, int a) { return codes[a] != 0; }

}  // namespace

// b and d advance at different strides, hence two cursors: a pair of two four-orbital atoms reads
// 2 numbers and writes 4, any other pair copies one. Halving b1 keeps the sum of the two equal
// entries, so (0.9, 0.2) becomes (0.9, 0.1, 0, 0.1).
void dm_t0x(double* d, const double* b, const int32_t* codes, int n) {
  int p = 0, q = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      if (four(codes, i) && four(codes, j)) {
        d[p] = b[q];
        d[p + 1] = d[p + 3] = 0.5 * b[q + 1];
        d[p + 2] = 0;
        p += 4;
        q += 2;
      } else {
        d[p++] = b[q++];
      }
    }
}

double dm_c0a(double* cs, int m, double c) {
  const double s = std::sqrt(1 - c * c);
  for (int k = 0; k < m; ++k) {
    cs[2 * k] = c;
    cs[2 * k + 1] = s;
  }
  return s;
}

void dm_x0ij(double* v, const double* ra, const double* rb) {
  const double r[3] = {ra[0] - rb[0], ra[1] - rb[1], ra[2] - rb[2]};
  const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  int k = 0;
  for (int c = 1; c < 3; ++c)
    if (std::fabs(r[c]) < std::fabs(r[k])) k = c;
  // The projected axis has squared length 1 - r_k^2/r2. As k is the smallest component, r_k^2 is
  // at most r2/3, so f stays at or below sqrt(1.5). The two points must differ.
  const double f = 1 / std::sqrt(1 - r[k] * r[k] / r2);
  for (int c = 0; c < 3; ++c) v[c] = ((c == k ? 1.0 : 0.0) - r[k] / r2 * r[c]) * f;
}

void dm_x0b1(double* v, const double* xyz, const int32_t* codes, int n) {
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j)
      if (four(codes, i) && four(codes, j)) dm_x0ij(v + 3 * k++, xyz + 3 * j, xyz + 3 * i);
}

void dm_x1ij(double* v, const double* ra, const double* rb) {
  const double r[3] = {ra[0] - rb[0], ra[1] - rb[1], ra[2] - rb[2]};
  const double f = (v[0] * r[0] + v[1] * r[1] + v[2] * r[2]) / (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  for (int c = 0; c < 3; ++c) v[c] -= f * r[c];
  // Needs a v that is not parallel to the moved bond, or no length is left to normalise.
  const double s = 1 / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int c = 0; c < 3; ++c) v[c] *= s;
}

void dm_x1b1(double* v, const double* xyz, const int32_t* codes, int n) {
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j)
      if (four(codes, i) && four(codes, j)) dm_x1ij(v + 3 * k++, xyz + 3 * j, xyz + 3 * i);
}

void dm_t0b1(double* t, const double* b, const double* xyz, const int32_t* codes, int n, int form, double angle) {
  int p = 0, q = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int fours = four(codes, i) + four(codes, j);
      t[p++] = std::sqrt(b[q]);
      // With angles an 11 pair takes 1 + 2 + 3 = 6 entries of t, without them 4; a pair with one
      // four-orbital atom takes 2 or 1.
      if (form != 0)
        for (int a = 0; a < fours; ++a) t[p++] = angle;
      if (fours < 2) {
        ++q;
        continue;
      }
      const double* ri = xyz + 3 * i;
      const double* rj = xyz + 3 * j;
      const double d[3] = {rj[0] - ri[0], rj[1] - ri[1], rj[2] - ri[2]};
      const double s = std::sqrt(0.5 * b[q + 1]) / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      t[p++] = d[2] * s;
      t[p++] = d[0] * s;
      t[p++] = d[1] * s;
      q += 2;
    }
}

}  // namespace qv
