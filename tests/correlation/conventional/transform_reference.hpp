// Slow references of the integral transformations: every index of the full
// four-index array (mu nu|la si) transformed directly, test orbitals without
// structure, the back-transformation written out per stored value, and
// readers of the sliced records.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "integrals/two_electron/two_electron_fixture.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::test {

using Tensor = std::vector<double>;  // (mu nu|la si) at ((mu N + nu) N + la) N + si

// N x N coefficients, orbital p at N p, no symmetry or zeros.
inline std::vector<double> test_orbitals(int64_t N) {
  std::vector<double> C(N * N);
  for (int64_t p = 0; p < N; ++p)
    for (int64_t mu = 0; mu < N; ++mu)
      C[mu + N * p] = 0.4 * std::sin(0.9 * mu + 1.7 * p + 0.3 * mu * p) + (mu == p ? 0.6 : 0.0);
  return C;
}

// The whole array from every process's record: each expands its own
// entries over the eight permutations; the sum is given to all.
inline Tensor gathered_integrals(const char* name, const BasisBlock* b) {
  Tensor X = expand(read_record(name, b), b);
  mpi_message(X.data(), static_cast<int64_t>(X.size()), kMsgDouble, 0, '+');
  mpi_message(X.data(), static_cast<int64_t>(X.size()), kMsgDouble, 0, 'b');
  return X;
}

// (mu nu|la i) = sum_si X C_si,i.
inline double first_quarter(const Tensor& X, const std::vector<double>& C, int64_t N, int64_t mu, int64_t nu,
                            int64_t la, int64_t i) {
  double s = 0.0;
  for (int64_t si = 0; si < N; ++si) s += X[((mu * N + nu) * N + la) * N + si] * C[si + N * i];
  return s;
}

// All (mu nu|la i) of one orbital, N^3, at (mu N + nu) N + la.
inline std::vector<double> first_quarter_all(const Tensor& X, const std::vector<double>& C, int64_t N, int64_t i) {
  std::vector<double> out(N * N * N);
  for (int64_t x = 0; x < N * N * N; ++x) {
    double s = 0.0;
    for (int64_t si = 0; si < N; ++si) s += X[x * N + si] * C[si + N * i];
    out[x] = s;
  }
  return out;
}

// The local blocks of a sliced record of `count` slices of S doubles each.
inline std::vector<double> read_slice(const char* name, int64_t g, int64_t S) {
  std::vector<double> v(S);
  disk_read(name, 8 * (g / Nproc) * S, v.data(), 8 * S);
  return v;
}

// A quantity in the (mu nu|la i) layout without structure, of slice g.
inline std::vector<double> test_slice(int64_t N, int64_t g) {
  const int64_t np = N * (N + 1) / 2;
  std::vector<double> v(N * np);
  for (int64_t la = 0; la < N; ++la)
    for (int64_t p = 0; p < np; ++p) v[la * np + p] = 0.1 * std::cos(0.37 * p + 1.1 * la + 2.3 * g) + 0.01 * g;
  return v;
}

inline double packed_at(const std::vector<double>& slice, int64_t N, int64_t a, int64_t b, int64_t la) {
  const int64_t hi = a > b ? a : b, lo = a > b ? b : a;
  return slice[la * (N * (N + 1) / 2) + hi * (hi + 1) / 2 + lo];
}

// (pq|rs) over orbitals at ((p N + q) N + r) N + s.
inline Tensor orbital_integrals(const Tensor& X, const std::vector<double>& C, int64_t N) {
  Tensor a(N * N * N * N), b(N * N * N * N);
  // One index at a time, the last moved to the front each pass.
  const Tensor* in = &X;
  Tensor* out = &a;
  for (int pass = 0; pass < 4; ++pass) {
    for (int64_t x = 0; x < N * N * N; ++x)
      for (int64_t p = 0; p < N; ++p) {
        double s = 0.0;
        for (int64_t m = 0; m < N; ++m) s += (*in)[x * N + m] * C[m + N * p];
        (*out)[p * N * N * N + x] = s;
      }
    in = out;
    out = out == &a ? &b : &a;
  }
  return *in;
}

}  // namespace qv::test
