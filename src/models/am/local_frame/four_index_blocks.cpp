// General axial four-index blocks and the four-index containers.
//
// A pair of shells with component magnitudes m_a, m_b (c the +m or zonal
// component, s the -m one) carries waves about the axis: for m_a, m_b > 0
// the sum wave of frequency m_a + m_b (K = c_a c_b - s_a s_b, L = c_a s_b +
// s_a c_b) and the difference wave of frequency |m_a - m_b| (K = c_a c_b +
// s_a s_b, L = +-(s_a c_b - c_a s_b), none for m_a = m_b); with one m zero
// the one wave K = 2 c_a c_b, L = 2 s_a c_b or 2 c_a s_b; with both zero K =
// 2 c_a c_b. Two charge distributions on a common axis couple only waves of
// equal frequency, cos with cos and sin with sin: each such pair of waves
// carries one value v, block += v (K (x) K' + L (x) L').
// Tests: tests/models/am/local_frame/four_index_blocks_test.cpp (the closed
// cases, the counts, turns about the axis, round trips through the
// containers with every symmetry).
#include "models/am/local_frame/four_index_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/am/local_frame/coupled_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kMaxWaves = 2;

// One wave of a shell pair: its frequency and the nonzero entries of its
// cos part K and sin part L (at most two each), entry (p, q) at p + n_a q.
struct Wave {
  int frequency;
  int nk, nl;
  int k_at[2], l_at[2];
  double k[2], l[2];
};

int plus(int m) { return m == 0 ? 0 : 2 * m - 1; }
int minus(int m) { return 2 * m; }

// The waves of magnitudes (ma, mb) of shells of degrees a (rows) and b.
int waves(Wave* w, int a, int ma, int mb) {
  const int na = 2 * a + 1;
  const auto at = [&](int p, int q) { return p + na * q; };
  const int ca = plus(ma), sa = minus(ma), cb = plus(mb), sb = minus(mb);
  if (ma > 0 && mb > 0) {
    w[0] = {ma + mb, 2, 2, {at(ca, cb), at(sa, sb)}, {at(ca, sb), at(sa, cb)}, {1.0, -1.0}, {1.0, 1.0}};
    w[1] = {std::abs(ma - mb), 2, 0, {at(ca, cb), at(sa, sb)}, {0, 0}, {1.0, 1.0}, {0.0, 0.0}};
    if (ma != mb) {
      const double sign = ma > mb ? 1.0 : -1.0;  // s_a c_b - c_a s_b, or its negative
      w[1].nl = 2;
      w[1].l_at[0] = at(sa, cb), w[1].l[0] = sign;
      w[1].l_at[1] = at(ca, sb), w[1].l[1] = -sign;
    }
    return 2;
  }
  if (ma > 0 || mb > 0) {
    const int lat = mb == 0 ? at(sa, cb) : at(ca, sb);
    w[0] = {ma + mb, 1, 1, {at(ca, cb), 0}, {lat, 0}, {2.0, 0.0}, {2.0, 0.0}};
    return 1;
  }
  w[0] = {0, 1, 0, {at(ca, cb), 0}, {0, 0}, {2.0, 0.0}, {0.0, 0.0}};
  return 1;
}

// Walks the values of (l1, l2 | l3, l4): f(wave of (1, 2), wave of (3, 4)).
template <class F>
int walk(int l1, int l2, int l3, int l4, F f) {
  int count = 0;
  for (int m4 = 0; m4 <= l4; ++m4)
    for (int m3 = 0; m3 <= l3; ++m3)
      for (int m2 = 0; m2 <= l2; ++m2)
        for (int m1 = 0; m1 <= l1; ++m1) {
          Wave w12[kMaxWaves], w34[kMaxWaves];
          const int n12 = waves(w12, l1, m1, m2), n34 = waves(w34, l3, m3, m4);
          for (int i = 0; i < n12; ++i)
            for (int j = 0; j < n34; ++j)
              if (w12[i].frequency == w34[j].frequency) f(w12[i], w34[j], count++);
        }
  return count;
}

}  // namespace

int am_vmmmmij(double* out, const double* values, int l1, int l2, int l3, int l4) {
  if (l1 < 0 || l2 < 0 || l3 < 0 || l4 < 0) return 0;
  const int n12 = (2 * l1 + 1) * (2 * l2 + 1);
  for (int i = 0; i < n12 * (2 * l3 + 1) * (2 * l4 + 1); ++i) out[i] = 0.0;
  return walk(l1, l2, l3, l4, [&](const Wave& w, const Wave& v, int t) {
    const double x = values[t];
    for (int i = 0; i < w.nk; ++i)
      for (int j = 0; j < v.nk; ++j) out[w.k_at[i] + n12 * v.k_at[j]] += x * w.k[i] * v.k[j];
    if (w.frequency > 0)
      for (int i = 0; i < w.nl; ++i)
        for (int j = 0; j < v.nl; ++j) out[w.l_at[i] + n12 * v.l_at[j]] += x * w.l[i] * v.l[j];
  });
}

int am_ummmmij(double* values, const double* B, int l1, int l2, int l3, int l4) {
  if (l1 < 0 || l2 < 0 || l3 < 0 || l4 < 0) return 0;
  const int n12 = (2 * l1 + 1) * (2 * l2 + 1);
  return walk(l1, l2, l3, l4, [&](const Wave& w, const Wave& v, int t) {
    double dot = 0.0, norm = 0.0;
    for (int i = 0; i < w.nk; ++i)
      for (int j = 0; j < v.nk; ++j) {
        const double k = w.k[i] * v.k[j];
        dot += k * B[w.k_at[i] + n12 * v.k_at[j]];
        norm += k * k;
      }
    values[t] = dot / norm;
  });
}

namespace {

// The shape of a four-index array over shell sets and its symmetry flags.
struct Array4 {
  int L[4];
  int f12, f34, fp;
  long stride[4];
};

Array4 array4(int L1, int L2, int L3, int L4, int f12, int f34, int fp) {
  Array4 a{{L1, L2, L3, L4}, f12, f34, fp, {1, 0, 0, 0}};
  for (int k = 1; k < 4; ++k) a.stride[k] = a.stride[k - 1] * (a.L[k - 1] + 1) * (a.L[k - 1] + 1);
  return a;
}

// Visits the degree quadruples in container order: f(l1, l2, l3, l4).
template <class F>
void quadruples(const Array4& a, F f) {
  for (int l4 = 0; l4 <= a.L[3]; ++l4)
    for (int l3 = 0; l3 <= (a.f34 != 0 ? a.L[2] : l4); ++l3)
      for (int l2 = 0; l2 <= (a.fp != 0 ? a.L[1] : l4); ++l2) {
        int top = a.f12 != 0 ? a.L[0] : l2;
        if (a.fp == 0 && l2 == l4) top = std::min(top, l3);
        for (int l1 = 0; l1 <= top; ++l1) f(l1, l2, l3, l4);
      }
}

// Element (p, q, r, s) of the quadruple's block and its place in A.
long place(const Array4& a, const int* l, int p, int q, int r, int s) {
  return (l[0] * l[0] + p) * a.stride[0] + (l[1] * l[1] + q) * a.stride[1] + (l[2] * l[2] + r) * a.stride[2] +
         (l[3] * l[3] + s) * a.stride[3];
}

// The block into A at its own place, then its images in the order of the
// flags (f12; f34; fp), each whole before the next.
void put(double* A, const Array4& a, const int* l, const double* block) {
  const int n[4] = {2 * l[0] + 1, 2 * l[1] + 1, 2 * l[2] + 1, 2 * l[3] + 1};
  const auto each = [&](auto target) {
    for (int s = 0; s < n[3]; ++s)
      for (int r = 0; r < n[2]; ++r)
        for (int q = 0; q < n[1]; ++q)
          for (int p = 0; p < n[0]; ++p) target(p, q, r, s, block[p + n[0] * (q + n[1] * (r + n[2] * s))]);
  };
  const int swapped12[4] = {l[1], l[0], l[2], l[3]}, swapped34[4] = {l[0], l[1], l[3], l[2]};
  const int both[4] = {l[1], l[0], l[3], l[2]}, pairs[4] = {l[2], l[3], l[0], l[1]};
  const int pairs12[4] = {l[2], l[3], l[1], l[0]}, pairs34[4] = {l[3], l[2], l[0], l[1]};
  const int pairs_both[4] = {l[3], l[2], l[1], l[0]};
  each([&](int p, int q, int r, int s, double v) { A[place(a, l, p, q, r, s)] = v; });
  if (a.f12 == 0) each([&](int p, int q, int r, int s, double v) { A[place(a, swapped12, q, p, r, s)] = v; });
  if (a.f34 == 0) {
    each([&](int p, int q, int r, int s, double v) { A[place(a, swapped34, p, q, s, r)] = v; });
    if (a.f12 == 0) each([&](int p, int q, int r, int s, double v) { A[place(a, both, q, p, s, r)] = v; });
  }
  if (a.fp == 0) {
    each([&](int p, int q, int r, int s, double v) { A[place(a, pairs, r, s, p, q)] = v; });
    if (a.f12 == 0) each([&](int p, int q, int r, int s, double v) { A[place(a, pairs12, r, s, q, p)] = v; });
    if (a.f34 == 0) each([&](int p, int q, int r, int s, double v) { A[place(a, pairs34, s, r, p, q)] = v; });
    if (a.f12 == 0 && a.f34 == 0)
      each([&](int p, int q, int r, int s, double v) { A[place(a, pairs_both, s, r, q, p)] = v; });
  }
}

void take(double* block, const double* A, const Array4& a, const int* l) {
  const int n[4] = {2 * l[0] + 1, 2 * l[1] + 1, 2 * l[2] + 1, 2 * l[3] + 1};
  for (int s = 0; s < n[3]; ++s)
    for (int r = 0; r < n[2]; ++r)
      for (int q = 0; q < n[1]; ++q)
        for (int p = 0; p < n[0]; ++p) block[p + n[0] * (q + n[1] * (r + n[2] * s))] = A[place(a, l, p, q, r, s)];
}

int block_size(const int* l) { return (2 * l[0] + 1) * (2 * l[1] + 1) * (2 * l[2] + 1) * (2 * l[3] + 1); }

// Form of a container: 0 one centre, 1 general axial, 2 two-centre multipole.
int form_v(int form, double* block, const double* values, const int* l, int Lmax) {
  if (form == 0) return am_vmmmmi(block, values, l[0], l[1], l[2], l[3]);
  if (form == 1) return am_vmmmmij(block, values, l[0], l[1], l[2], l[3]);
  return am_vmmimmj(block, values, l[0], l[1], l[2], l[3], Lmax, 0);
}
int form_u(int form, double* values, const double* block, const int* l, int Lmax) {
  if (form == 0) return am_ummmmi(values, block, l[0], l[1], l[2], l[3]);
  if (form == 1) return am_ummmmij(values, block, l[0], l[1], l[2], l[3]);
  return am_ummimmj(values, block, l[0], l[1], l[2], l[3], Lmax, 0);
}

int v_container(int form, double* A, const double* values, const Array4& a, int Lmax) {
  if (a.L[0] < 0 || a.L[1] < 0 || a.L[2] < 0 || a.L[3] < 0) return 0;
  int total = 0;
  quadruples(a, [&](int l1, int l2, int l3, int l4) {
    const int l[4] = {l1, l2, l3, l4};
    double* block = arena_alloc<double>(block_size(l));
    total += form_v(form, block, values + total, l, Lmax);
    put(A, a, l, block);
    arena_free(block);
  });
  return total;
}

int u_container(int form, double* values, const double* A, const Array4& a, int Lmax) {
  if (a.L[0] < 0 || a.L[1] < 0 || a.L[2] < 0 || a.L[3] < 0) return 0;
  int total = 0;
  quadruples(a, [&](int l1, int l2, int l3, int l4) {
    const int l[4] = {l1, l2, l3, l4};
    double* block = arena_alloc<double>(block_size(l));
    take(block, A, a, l);
    total += form_u(form, values + total, block, l, Lmax);
    arena_free(block);
  });
  return total;
}

long array_size(const Array4& a) { return a.stride[3] * (a.L[3] + 1) * (a.L[3] + 1); }

void container_test(int form, const double* A, const Array4& a, int Lmax) {
  const long n = array_size(a);
  double* values = arena_alloc<double>(2 * n);
  double* rebuilt = values + n;
  const int nu = u_container(form, values, A, a, Lmax);
  for (long i = 0; i < n; ++i) rebuilt[i] = 0.0;
  v_container(form, rebuilt, values, a, Lmax);
  double rmax = 0.0;
  for (long i = 0; i < n; ++i) rmax = std::max(rmax, std::abs(rebuilt[i] - A[i]));
  std::printf("L=%d,%d,%d,%d nu=%d rmax=%17.15lf\n", a.L[0], a.L[1], a.L[2], a.L[3], nu, rmax);
  arena_free(values);
}

}  // namespace

int am_vlllli(double* A, const double* values, int L1, int L2, int L3, int L4, int f12, int f34, int fp) {
  return v_container(0, A, values, array4(L1, L2, L3, L4, f12, f34, fp), 0);
}
int am_ulllli(double* values, const double* A, int L1, int L2, int L3, int L4, int f12, int f34, int fp) {
  return u_container(0, values, A, array4(L1, L2, L3, L4, f12, f34, fp), 0);
}
int am_vllllij(double* A, const double* values, int L1, int L2, int L3, int L4, int Lmax, int f12, int f34, int fp) {
  return v_container(Lmax < 0 ? 1 : 2, A, values, array4(L1, L2, L3, L4, f12, f34, fp), Lmax);
}
int am_ullllij(double* values, const double* A, int L1, int L2, int L3, int L4, int Lmax, int f12, int f34, int fp) {
  return u_container(Lmax < 0 ? 1 : 2, values, A, array4(L1, L2, L3, L4, f12, f34, fp), Lmax);
}
void am_ulllli_test(const double* A, int L1, int L2, int L3, int L4, int f12, int f34, int fp) {
  container_test(0, A, array4(L1, L2, L3, L4, f12, f34, fp), 0);
}
void am_ullllij_test(const double* A, int L1, int L2, int L3, int L4, int Lmax, int f12, int f34, int fp) {
  container_test(Lmax < 0 ? 1 : 2, A, array4(L1, L2, L3, L4, f12, f34, fp), Lmax);
}

}  // namespace qv
