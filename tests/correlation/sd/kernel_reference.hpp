// Slow references of the contraction kernels: whole tensors held on every
// process, first index fastest, and each kernel's formula as plain loops.
// A tensor of extents (d0, d1, d2, d3) becomes a sliced record (slices over
// d3) or is gathered back from one.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv::test {

struct Dense {
  std::array<int64_t, 4> d{};
  std::vector<double> v;
  double& at(int64_t a, int64_t b, int64_t c, int64_t e) { return v[a + d[0] * (b + d[1] * (c + d[2] * e))]; }
  double at(int64_t a, int64_t b, int64_t c, int64_t e) const { return v[a + d[0] * (b + d[1] * (c + d[2] * e))]; }
  int64_t slice() const { return d[0] * d[1] * d[2]; }
};

// Values without structure (garbage-like, of both signs).
inline Dense dense(int tag, int64_t d0, int64_t d1, int64_t d2, int64_t d3) {
  Dense t{{d0, d1, d2, d3}, std::vector<double>(d0 * d1 * d2 * d3)};
  for (int64_t x = 0; x < static_cast<int64_t>(t.v.size()); ++x)
    t.v[x] = 0.4 * std::sin(0.61 * x + 0.97 * tag + 0.013 * x * x) + 0.05 * tag;
  return t;
}

// T_pqrs = (T_pqrs + T_qpsr) / 2: pair-symmetric (d0 = d1, d2 = d3).
inline Dense pair_symmetric(Dense t) {
  Dense s = t;
  for (int64_t a = 0; a < t.d[0]; ++a)
    for (int64_t b = 0; b < t.d[1]; ++b)
      for (int64_t i = 0; i < t.d[2]; ++i)
        for (int64_t j = 0; j < t.d[3]; ++j) s.at(a, b, i, j) = 0.5 * (t.at(a, b, i, j) + t.at(b, a, j, i));
  return s;
}

// Allocates the record and writes this process's slices.
inline void put(const char* name, const Dense& t) {
  rsd_alloc(name, static_cast<int>(t.d[0]), static_cast<int>(t.d[1]), static_cast<int>(t.d[2]),
            static_cast<int>(t.d[3]), 1);
  const int64_t S = t.slice();
  for (int64_t s = 0; s < t.d[3]; ++s)
    if (rsd_owns(s) && S > 0) disk_write(name, 8 * rsd_slice_slot(s) * S, t.v.data() + s * S, 8 * S);
}

// Overwrites this process's slices of an existing record.
inline void overwrite(const char* name, const Dense& t) {
  const int64_t S = t.slice();
  for (int64_t s = 0; s < t.d[3]; ++s)
    if (rsd_owns(s) && S > 0) disk_write(name, 8 * rsd_slice_slot(s) * S, t.v.data() + s * S, 8 * S);
}

// The whole tensor from its owners, on every process.
inline Dense gather(const char* name, int64_t d0, int64_t d1, int64_t d2, int64_t d3) {
  Dense t{{d0, d1, d2, d3}, std::vector<double>(d0 * d1 * d2 * d3, 0.0)};
  const int64_t S = t.slice();
  for (int64_t s = 0; s < d3; ++s)
    if (rsd_owns(s) && S > 0) disk_read(name, 8 * rsd_slice_slot(s) * S, t.v.data() + s * S, 8 * S);
  const int64_t n = static_cast<int64_t>(t.v.size());
  mpi_message(t.v.data(), n, kMsgDouble, 0, '+');
  mpi_message(t.v.data(), n, kMsgDouble, 0, 'b');
  return t;
}

// Largest |a - b| relative to the largest |b|.
inline double relative_error(const Dense& a, const Dense& b) {
  double worst = 0.0, scale = 0.0;
  for (size_t x = 0; x < a.v.size(); ++x) {
    const double d = std::abs(a.v[x] - b.v[x]);
    if (std::isnan(d)) return d;  // a value left unset (or read from a NaN) fails every tolerance
    worst = std::max(worst, d);
    scale = std::max(scale, std::abs(b.v[x]));
  }
  return scale > 0.0 ? worst / scale : worst;
}

// R_abij += c sum_cd X_abcd Y_cdij (a Na, b Nb, c Na, d Nb); tri: blocks
// i <= j, i < j doubled, i > j untouched.
inline void ref_XabcdYcdij(Dense& R, const Dense& X, const Dense& Y, double c, bool tri) {
  for (int64_t j = 0; j < R.d[3]; ++j)
    for (int64_t i = 0; i < R.d[2]; ++i) {
      if (tri && i > j) continue;
      const double f = tri && i < j ? 2.0 * c : c;
      for (int64_t b = 0; b < R.d[1]; ++b)
        for (int64_t a = 0; a < R.d[0]; ++a) {
          double s = 0.0;
          for (int64_t d = 0; d < X.d[3]; ++d)
            for (int64_t cc = 0; cc < X.d[2]; ++cc) s += X.at(a, b, cc, d) * Y.at(cc, d, i, j);
          R.at(a, b, i, j) += f * s;
        }
    }
}

// R_abcd = e' R + c sum_ij Y_abij X'_cdij, X' = 2 X_cdij - X_dcij when adapt;
// e = 0 overwrites, else adds.
inline void ref_XabijYcdij(Dense& R, const Dense& X, const Dense& Y, double c, double e, bool adapt) {
  for (int64_t d = 0; d < R.d[3]; ++d)
    for (int64_t cc = 0; cc < R.d[2]; ++cc)
      for (int64_t b = 0; b < R.d[1]; ++b)
        for (int64_t a = 0; a < R.d[0]; ++a) {
          double s = 0.0;
          for (int64_t j = 0; j < Y.d[3]; ++j)
            for (int64_t i = 0; i < Y.d[2]; ++i) {
              const double x = adapt ? 2.0 * X.at(cc, d, i, j) - X.at(d, cc, i, j) : X.at(cc, d, i, j);
              s += Y.at(a, b, i, j) * x;
            }
          R.at(a, b, cc, d) = (e == 0.0 ? 0.0 : R.at(a, b, cc, d)) + c * s;
        }
}

// R_abij += c sum_kl X_ijkl Y_abkl (transposed: X_klij).
inline void ref_XijklYabkl(Dense& R, const Dense& X, const Dense& Y, double c, bool transposed) {
  for (int64_t j = 0; j < R.d[3]; ++j)
    for (int64_t i = 0; i < R.d[2]; ++i)
      for (int64_t b = 0; b < R.d[1]; ++b)
        for (int64_t a = 0; a < R.d[0]; ++a) {
          double s = 0.0;
          for (int64_t l = 0; l < Y.d[3]; ++l)
            for (int64_t k = 0; k < Y.d[2]; ++k)
              s += (transposed ? X.at(k, l, i, j) : X.at(i, j, k, l)) * Y.at(a, b, k, l);
          R.at(a, b, i, j) += c * s;
        }
}

// R_klij = e R + c sum_ab X_abkl Y'_abij, Y' = 2 Y_abij - Y_baij when adapt.
inline void ref_XabklYabij(Dense& R, const Dense& X, const Dense& Y, double c, double e, bool adapt) {
  for (int64_t j = 0; j < R.d[3]; ++j)
    for (int64_t i = 0; i < R.d[2]; ++i)
      for (int64_t l = 0; l < R.d[1]; ++l)
        for (int64_t k = 0; k < R.d[0]; ++k) {
          double s = 0.0;
          for (int64_t b = 0; b < X.d[1]; ++b)
            for (int64_t a = 0; a < X.d[0]; ++a) {
              const double y = adapt ? 2.0 * Y.at(a, b, i, j) - Y.at(b, a, i, j) : Y.at(a, b, i, j);
              s += X.at(a, b, k, l) * y;
            }
          R.at(k, l, i, j) = (e == 0.0 ? 0.0 : e * R.at(k, l, i, j)) + c * s;
        }
}

// Pair exchange: mode 0 (X + X_baji) / 2, else X_baji; anti: the same-spin
// (X_abij - X_baij - X_abji + X_baji) / 4.
inline Dense ref_Xbaji(const Dense& X, int mode, bool anti) {
  Dense R = X;
  for (int64_t j = 0; j < X.d[3]; ++j)
    for (int64_t i = 0; i < X.d[2]; ++i)
      for (int64_t b = 0; b < X.d[1]; ++b)
        for (int64_t a = 0; a < X.d[0]; ++a)
          R.at(a, b, i, j) = anti ? 0.25 * (X.at(a, b, i, j) - X.at(b, a, i, j) - X.at(a, b, j, i) + X.at(b, a, j, i))
                             : mode == 0 ? 0.5 * (X.at(a, b, i, j) + X.at(b, a, j, i))
                                         : X.at(b, a, j, i);
  return R;
}

// R_abij = e R + c f(a, b, i, j) (e = 0: R not read), the term landing on
// R_ba(ij) when transposed (R square in its pair then).
template <class F>
void ref_apply(Dense& R, double e, double c, bool transposed, F f) {
  const Dense old = R;
  for (size_t x = 0; x < R.v.size(); ++x) R.v[x] = e == 0.0 ? 0.0 : e * old.v[x];
  const int64_t na = transposed ? R.d[1] : R.d[0], nb = transposed ? R.d[0] : R.d[1];
  for (int64_t j = 0; j < R.d[3]; ++j)
    for (int64_t i = 0; i < R.d[2]; ++i)
      for (int64_t b = 0; b < nb; ++b)
        for (int64_t a = 0; a < na; ++a) {
          const double t = c * f(a, b, i, j);
          if (transposed)
            R.at(b, a, i, j) += t;
          else
            R.at(a, b, i, j) += t;
        }
}

}  // namespace qv::test
