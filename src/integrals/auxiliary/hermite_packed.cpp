// Contraction of the HermiteCube with a packed Hermite array (Wmul), the
// parity sign of odd degree blocks (wneg), and the offset tables that map
// packed positions into a cube, and the dot products wdot.
//
// Wmul forms s_i = coef[0] W[idx[i] + idx[0]] + coef[1] W[...] + ... in
// increasing k, whatever the path, so every path gives the bits of the plain
// loop. Two outputs share each load of coef[k] and idx[k]; an odd count does
// output 0 alone first. Terms go in groups of four after a lead of
// 1-4 terms (nterm mod 4); nterm = 1, 4 and 10 (degrees 0-2) have paths
// of their own, unrolled by the compiler.
//
// Tests: tests/integrals/auxiliary/hermite_packed_test.cpp (both contraction orders
// against a direct sum, wneg bit for bit, wdot against long-double sums).
#include "integrals/auxiliary/hermite_packed.hpp"

#include <array>
#include <bit>
#include <utility>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"

namespace qv {

namespace {

// Outputs i0 and i1 over a fixed number of terms N.
template <int N>
inline void pair_fixed(double* p, const double* W, const double* coef, const int32_t* idx, int i0, int i1) {
  const double* w0 = W + idx[i0];
  const double* w1 = W + idx[i1];
  double s0 = coef[0] * w0[idx[0]];
  double s1 = coef[0] * w1[idx[0]];
#pragma GCC unroll 16
  for (int k = 1; k < N; ++k) {
    const double c = coef[k];
    const int32_t o = idx[k];
    s0 = s0 + c * w0[o];
    s1 = s1 + c * w1[o];
  }
  p[i0] += s0;
  p[i1] += s1;
}

template <int N>
inline void one_fixed(double* p, const double* W, const double* coef, const int32_t* idx, int i) {
  const double* w = W + idx[i];
  double s = coef[0] * w[idx[0]];
#pragma GCC unroll 16
  for (int k = 1; k < N; ++k) s = s + coef[k] * w[idx[k]];
  p[i] += s;
}

template <int N>
void wmul_fixed(double* p, const double* W, const double* coef, const int32_t* idx, int count) {
  int i = 0;
  if (count & 1) one_fixed<N>(p, W, coef, idx, i++);
  for (; i < count; i += 2) pair_fixed<N>(p, W, coef, idx, i, i + 1);
}

// Any nterm: a lead of 1-4 terms, then groups of four, sums in increasing k.
void wmul_general(double* p, const double* W, const double* coef, const int32_t* idx, int count, int nterm) {
  const int lead = (nterm - 1) % 4 + 1;
  int i = 0;
  if (count & 1) {
    const double* w = W + idx[0];
    double s = coef[0] * w[idx[0]];
    for (int k = 1; k < lead; ++k) s = s + coef[k] * w[idx[k]];
    for (int k = lead; k < nterm; k += 4) {
      s = s + coef[k] * w[idx[k]];
      s = s + coef[k + 1] * w[idx[k + 1]];
      s = s + coef[k + 2] * w[idx[k + 2]];
      s = s + coef[k + 3] * w[idx[k + 3]];
    }
    p[0] += s;
    i = 1;
  }
  for (; i < count; i += 2) {
    const double* w0 = W + idx[i];
    const double* w1 = W + idx[i + 1];
    double s0 = coef[0] * w0[idx[0]];
    double s1 = coef[0] * w1[idx[0]];
    for (int k = 1; k < lead; ++k) {
      s0 = s0 + coef[k] * w0[idx[k]];
      s1 = s1 + coef[k] * w1[idx[k]];
    }
    for (int k = lead; k < nterm; k += 4) {
      const double c0 = coef[k], c1 = coef[k + 1], c2 = coef[k + 2], c3 = coef[k + 3];
      const int32_t o0 = idx[k], o1 = idx[k + 1], o2 = idx[k + 2], o3 = idx[k + 3];
      s0 = s0 + c0 * w0[o0];
      s1 = s1 + c0 * w1[o0];
      s0 = s0 + c1 * w0[o1];
      s1 = s1 + c1 * w1[o1];
      s0 = s0 + c2 * w0[o2];
      s1 = s1 + c2 * w1[o2];
      s0 = s0 + c3 * w0[o3];
      s1 = s1 + c3 * w1[o3];
    }
    p[i] += s0;
    p[i + 1] += s1;
  }
}

std::array<int32_t, kPackedMaxSize> make_cube_offsets() {
  std::array<int32_t, kPackedMaxSize> t{};
  hermite_offsets(t.data(), kPackedMaxDegree, kCubeStride);
  return t;
}

constexpr uint64_t kSignBit = uint64_t{1} << 63;

}  // namespace

void Wmul(double* p, const double* W, const double* coef, const int32_t* idx, int count, int nterm) {
  assert(count >= 0 && nterm >= 1);
  switch (nterm) {
    case 1:
      wmul_fixed<1>(p, W, coef, idx, count);
      return;
    case 4:
      wmul_fixed<4>(p, W, coef, idx, count);
      return;
    case 10:
      wmul_fixed<10>(p, W, coef, idx, count);
      return;
    default:
      wmul_general(p, W, coef, idx, count, nterm);
  }
}

// Element i goes into partial sum i mod 8, so that eight additions are in
// flight, and the sums are added pairwise at the end: ((s0 + s1) + (s2 + s3))
// + ((s4 + s5) + (s6 + s7)). Every length has that one order of additions.
template <int L>
double wdot_degree(const double* a, const double* b) {
  constexpr int n = (L + 1) * (L + 2) * (L + 3) / 6;
  if constexpr (n == 1) {
    return a[0] * b[0];
  } else if constexpr (n == 4) {
    return (a[0] * b[0] + a[1] * b[1]) + (a[2] * b[2] + a[3] * b[3]);
  } else {
    constexpr int blocks = (n - 8) / 8, tail = (n - 8) % 8;
    double s[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) s[j] = a[j] * b[j];
#pragma GCC unroll 4
    for (int r = 1; r <= blocks; ++r)
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) s[j] += a[8 * r + j] * b[8 * r + j];
#pragma GCC unroll 8
    for (int j = 0; j < tail; ++j) s[j] += a[8 * (blocks + 1) + j] * b[8 * (blocks + 1) + j];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
  }
}

namespace {

template <int... L>
constexpr WdotTable wdot_table(std::integer_sequence<int, L...>) {
  return {{&wdot_degree<L>...}};
}

}  // namespace

const WdotTable wdot = wdot_table(std::make_integer_sequence<int, kPackedMaxDegree + 1>{});

void wneg(double* w, int L) {
  const int last = L < kPackedMaxDegree - 1 ? L : kPackedMaxDegree - 1;
  for (int l = 1; l <= last; l += 2)
    for (int i = cartoff(l); i < cartoff(l + 1); ++i)
      w[i] = std::bit_cast<double>(std::bit_cast<uint64_t>(w[i]) ^ kSignBit);
}

void hermite_offsets(int32_t* idx, int L, int stride) {
  assert(L <= kPackedMaxDegree);
  for (int l = 0; l <= L; ++l) {
    const int8_t* e = cartlist(l);
    for (int k = 0; k < ncart(l); ++k) idx[cartoff(l) + k] = e[3 * k] + stride * (e[3 * k + 1] + stride * e[3 * k + 2]);
  }
}

const int32_t* cube_offsets() {
  static const std::array<int32_t, kPackedMaxSize> table = make_cube_offsets();
  return table.data();
}

}  // namespace qv
