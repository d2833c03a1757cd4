// Test helpers of the amplitude kernels: random arrays with the symmetries
// of each storage, and the spin-orbital images of restricted arrays.
// Spin orbital p + n sigma stands for spatial orbital p (of n) with spin
// sigma (0 alpha, 1 beta).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace qv::test {

using Vec = std::vector<double>;
using I = std::int64_t;

inline Vec random_vec(I n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec v(n);
  for (double& x : v) x = u(g);
  return v;
}

inline I at4(I p, I q, I r, I s, I n1, I n2, I n3) { return p + n1 * (q + n2 * (r + n3 * s)); }
inline I at6(I a, I b, I c, I i, I j, I k, I n1, I n2, I n3, I m1, I m2) {
  return a + n1 * (b + n2 * (c + n3 * (i + m1 * (j + m2 * k))));
}

// A random doubles array (Nv,Nv,No,No) with T(a,b,i,j) = -T(b,a,i,j) = -T(a,b,j,i)
// exactly (negated operands give the negated difference bit for bit).
inline Vec antisymmetric_doubles(I No, I Nv, unsigned seed) {
  const Vec r = random_vec(Nv * Nv * No * No, seed);
  Vec t(r.size());
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a)
          t[at4(a, b, i, j, Nv, Nv, No)] = (r[at4(a, b, i, j, Nv, Nv, No)] - r[at4(b, a, i, j, Nv, Nv, No)]) -
                                           (r[at4(a, b, j, i, Nv, Nv, No)] - r[at4(b, a, j, i, Nv, Nv, No)]);
  return t;
}

// A random doubles array with the electron-exchange symmetry T(a,b,i,j) = T(b,a,j,i).
inline Vec exchange_symmetric_doubles(I No, I Nv, unsigned seed) {
  const Vec r = random_vec(Nv * Nv * No * No, seed);
  Vec t(r.size());
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a)
          t[at4(a, b, i, j, Nv, Nv, No)] = r[at4(a, b, i, j, Nv, Nv, No)] + r[at4(b, a, j, i, Nv, Nv, No)];
  return t;
}

// Sign of the permutation that sorts three distinct values, 0 if two coincide.
inline int sort_sign(I x, I y, I z) {
  if (x == y || y == z || x == z) return 0;
  return ((x > y) + (x > z) + (y > z)) % 2 == 0 ? 1 : -1;
}

// A random triples array antisymmetric in the virtual and in the occupied triple.
inline Vec antisymmetric_triples(I No, I Nv, unsigned seed) {
  const Vec r = random_vec(Nv * Nv * Nv * No * No * No, seed);
  Vec t(r.size(), 0.0);
  const int perm[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
  const int sign[6] = {1, 1, 1, -1, -1, -1};
  for (I k = 0; k < No; ++k)
    for (I j = 0; j < No; ++j)
      for (I i = 0; i < No; ++i)
        for (I c = 0; c < Nv; ++c)
          for (I b = 0; b < Nv; ++b)
            for (I a = 0; a < Nv; ++a) {
              const I v[3] = {a, b, c}, o[3] = {i, j, k};
              double s = 0;
              for (int p = 0; p < 6; ++p)
                for (int q = 0; q < 6; ++q)
                  s += sign[p] * sign[q] *
                       r[at6(v[perm[p][0]], v[perm[p][1]], v[perm[p][2]], o[perm[q][0]], o[perm[q][1]],
                             o[perm[q][2]], Nv, Nv, Nv, No, No)];
              t[at6(a, b, c, i, j, k, Nv, Nv, Nv, No, No)] = s;
            }
  return t;
}

// A random (n1,n2,n3,m1,m2,m3) block antisymmetric in the virtual
// positions v0, v0+1 and in the occupied positions o0, o0+1.
inline Vec pair_antisymmetric(I n1, I n2, I n3, I m1, I m2, I m3, int v0, int o0, unsigned seed) {
  const Vec r = random_vec(n1 * n2 * n3 * m1 * m2 * m3, seed);
  Vec t(r.size());
  auto at = [&](const I x[6]) { return at6(x[0], x[1], x[2], x[3], x[4], x[5], n1, n2, n3, m1, m2); };
  I x[6];
  for (x[5] = 0; x[5] < m3; ++x[5])
    for (x[4] = 0; x[4] < m2; ++x[4])
      for (x[3] = 0; x[3] < m1; ++x[3])
        for (x[2] = 0; x[2] < n3; ++x[2])
          for (x[1] = 0; x[1] < n2; ++x[1])
            for (x[0] = 0; x[0] < n1; ++x[0]) {
              I y[6], z[6], w[6];
              for (int q = 0; q < 6; ++q) y[q] = z[q] = w[q] = x[q];
              std::swap(y[v0], y[v0 + 1]);
              std::swap(z[3 + o0], z[3 + o0 + 1]);
              std::swap(w[v0], w[v0 + 1]);
              std::swap(w[3 + o0], w[3 + o0 + 1]);
              t[at(x)] = (r[at(x)] - r[at(y)]) - (r[at(z)] - r[at(w)]);
            }
  return t;
}

// T4 antisymmetric in its four virtual and its four occupied indices: each
// element is the sign of the permutations sorting its two index classes
// times a random value drawn for the sorted position (zero on repeats).
inline Vec antisymmetric_quadruples(I no, I nv, unsigned seed) {
  const Vec r = random_vec(nv * nv * nv * nv * no * no * no * no, seed);
  auto sorted = [](std::array<I, 4>& x) {
    int sign = 1;
    for (int p = 0; p < 4; ++p)
      for (int q = 0; q + 1 < 4 - p; ++q)
        if (x[q] > x[q + 1]) std::swap(x[q], x[q + 1]), sign = -sign;
    for (int q = 0; q + 1 < 4; ++q)
      if (x[q] == x[q + 1]) return 0;
    return sign;
  };
  Vec t(r.size());
  for (I n = 0; n < static_cast<I>(r.size()); ++n) {
    std::array<I, 4> v, o;
    I m = n;
    for (auto& x : v) x = m % nv, m /= nv;
    for (auto& x : o) x = m % no, m /= no;
    const int sign = sorted(v) * sorted(o);
    t[n] = sign * r[v[0] + nv * (v[1] + nv * (v[2] + nv * (v[3] + nv * (o[0] + no * (o[1] + no * (o[2] + no * o[3]))))))];
  }
  return t;
}

// A random vooo-shaped array (Nv,No,No,No) antisymmetric in its last two
// indices, and a vvvo-shaped one (Nv,Nv,Nv,No) antisymmetric in its first two.
inline Vec antisymmetric_vooo(I No, I Nv, unsigned seed) {
  const Vec r = random_vec(Nv * No * No * No, seed);
  Vec x(r.size());
  for (I k = 0; k < No; ++k)
    for (I j = 0; j < No; ++j)
      for (I i = 0; i < No; ++i)
        for (I a = 0; a < Nv; ++a) x[at4(a, i, j, k, Nv, No, No)] = r[at4(a, i, j, k, Nv, No, No)] - r[at4(a, i, k, j, Nv, No, No)];
  return x;
}
inline Vec antisymmetric_vvvo(I No, I Nv, unsigned seed) {
  const Vec r = random_vec(Nv * Nv * Nv * No, seed);
  Vec x(r.size());
  for (I i = 0; i < No; ++i)
    for (I c = 0; c < Nv; ++c)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a) x[at4(a, b, c, i, Nv, Nv, Nv)] = r[at4(a, b, c, i, Nv, Nv, Nv)] - r[at4(b, a, c, i, Nv, Nv, Nv)];
  return x;
}

// A random symmetric n x n matrix.
inline Vec symmetric_matrix(I n, unsigned seed) {
  Vec r = random_vec(n * n, seed), m(n * n);
  for (I q = 0; q < n; ++q)
    for (I p = 0; p < n; ++p) m[p + n * q] = r[p + n * q] + r[q + n * p];
  return m;
}

// Spin-orbital image of restricted singles: T(a sa, i si) = [sa = si] T(a,i).
inline Vec so_singles(const Vec& t, I No, I Nv) {
  const I no = 2 * No, nv = 2 * Nv;
  Vec s(no * nv, 0.0);
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a)
      if (a / Nv == i / No) s[a + nv * i] = t[a % Nv + Nv * (i % No)];
  return s;
}

// Spin-orbital image of a restricted alpha-beta doubles block with the
// electron-exchange symmetry:
// T(A,B,I,J) = [sa = si][sb = sj] T(a,b,i,j) - [sa = sj][sb = si] T(a,b,j,i).
inline Vec so_doubles(const Vec& t, I No, I Nv) {
  const I no = 2 * No, nv = 2 * Nv;
  Vec s(nv * nv * no * no, 0.0);
  for (I J = 0; J < no; ++J)
    for (I II = 0; II < no; ++II)
      for (I B = 0; B < nv; ++B)
        for (I A = 0; A < nv; ++A) {
          const I a = A % Nv, b = B % Nv, i = II % No, j = J % No;
          const I sa = A / Nv, sb = B / Nv, si = II / No, sj = J / No;
          double x = 0;
          if (sa == si && sb == sj) x += t[at4(a, b, i, j, Nv, Nv, No)];
          if (sa == sj && sb == si) x -= t[at4(a, b, j, i, Nv, Nv, No)];
          s[at4(A, B, II, J, nv, nv, no)] = x;
        }
  return s;
}

inline double max_diff(const Vec& x, const Vec& y) {
  double m = x.size() == y.size() ? 0 : INFINITY;
  for (std::size_t k = 0; k < x.size() && k < y.size(); ++k) m = std::fmax(m, std::fabs(x[k] - y[k]));
  return m;
}

}  // namespace qv::test
