// Fitted-density kernels. rho = sum c_mu chi_mu is linear in the functions, so
// a nuclear derivative touches only the functions on that nucleus:
// d chi_k/dA_d = -chi_{d,k} for a function of atom A, 0 otherwise. Second
// derivatives between two different atoms vanish.
// Tests: tests/dft/grids/point_kernels_test.cpp (sums against a direct
// evaluation, central differences of the nuclear derivatives, translation).
#include "dft/grids/fitted_kernels.hpp"

#include "dft/grids/basis_values.hpp"
#include "numlib/numerics/vector_lanes.hpp"  // load, store

namespace qv {

namespace {

constexpr int kD2[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};
constexpr int kD3[3][3][3] = {
    {{kDxxx, kDxxy, kDxxz}, {kDxxy, kDxyy, kDxyz}, {kDxxz, kDxyz, kDxzz}},
    {{kDxxy, kDxyy, kDxyz}, {kDxyy, kDyyy, kDyyz}, {kDxyz, kDyyz, kDyzz}},
    {{kDxxz, kDxyz, kDxzz}, {kDxyz, kDyyz, kDyzz}, {kDxzz, kDyzz, kDzzz}}};

inline double* block(double* d, int64_t b) { return d + kDensityBlock * b; }
inline const double* block(const double* d, int64_t b) { return d + kDensityBlock * b; }

using v2 = double __attribute__((vector_size(16)));

// B vectors at once: B times the independent sums of one vector, whose chains
// of additions otherwise bound the speed. Values alone (the gradient level
// is d0a_lanes); out[u][1..3] are 0.
template <int B>
void d0a_vectors(double* const* out, const double* const* c, const double* values, const int32_t* index, int s,
                 int n) {
  double r[B][4] = {};
  for (int k = 0; k < n; ++k) {
    const double x = values[int64_t{k} * s];
    const int64_t i = index[k];
#pragma GCC unroll 4
    for (int u = 0; u < B; ++u) r[u][0] += c[u][i] * x;
  }
  for (int u = 0; u < B; ++u)
    for (int j = 0; j < 4; ++j) out[u][j] = r[u][j];
}

// Four listed functions whose numbers run on by one (a shell's): their four
// terms go in with one vector add, each element's sum the same.
[[gnu::always_inline]] inline bool runs_on(const int32_t* index) {
  const int32_t i0 = index[0];
  return index[1] == i0 + 1 && index[2] == i0 + 2 && index[3] == i0 + 3;
}
[[gnu::always_inline]] inline void add_run(double* a, const v4& t) {
  v4 x;
  load(x, a);
  x += t;
  store(a, x);
}

// The values level: with the values one double apart (s = 1), a run of four
// functions takes its four values as one vector.
template <int B>
[[gnu::always_inline]] inline void v0a_vectors(const double* v, double w, double* V, int64_t vstride,
                                               const double* values, const int32_t* index, int s, int n) {
  double f[B];
  for (int u = 0; u < B; ++u) f[u] = w * v[kDensityBlock * u];
  int k = 0;
  if (s == 1) {
    v4 F[B];
    for (int u = 0; u < B; ++u) splat(F[u], f[u]);
    for (; k + 4 <= n; k += 4) {
      if (!runs_on(index + k)) {
        for (int l = k; l < k + 4; ++l) {
          const double x = values[l];
          const int64_t i = index[l];
#pragma GCC unroll 4
          for (int u = 0; u < B; ++u) V[u * vstride + i] += f[u] * x;
        }
        continue;
      }
      v4 x;
      load(x, values + k);
      const int64_t i0 = index[k];
#pragma GCC unroll 4
      for (int u = 0; u < B; ++u) add_run(V + u * vstride + i0, F[u] * x);
    }
  }
  for (; k < n; ++k) {
    const double x = values[int64_t{k} * s];
    const int64_t i = index[k];
#pragma GCC unroll 4
    for (int u = 0; u < B; ++u) V[u * vstride + i] += f[u] * x;
  }
}

QV_LANE_CLONES void v0a_values(const double* v, double w, double* V, int64_t vstride, int m, const double* values,
                               const int32_t* index, int s, int n) {
  int u = 0;
  for (; u + 4 <= m; u += 4) v0a_vectors<4>(block(v, u), w, V + u * vstride, vstride, values, index, s, n);
  if (m - u == 3) v0a_vectors<3>(block(v, u), w, V + u * vstride, vstride, values, index, s, n);
  if (m - u == 2) v0a_vectors<2>(block(v, u), w, V + u * vstride, vstride, values, index, s, n);
  if (m - u == 1) v0a_vectors<1>(block(v, u), w, V + u * vstride, vstride, values, index, s, n);
}

// The gradient-level sums and terms in four lanes (one register with AVX2,
// two without): d0a_vectors' sums r[u][j] as the lanes of r[u], and
// grid_v0a's term of four listed functions at once, the values of four
// functions turned into lanes by component. Every lane does the scalar
// forms' operations in their order.
template <int B>
[[gnu::always_inline]] inline void d0a_lanes(double* const* out, const double* const* c, const double* values,
                                             const int32_t* index, int s, int n) {
  v4 r[B];
  for (int u = 0; u < B; ++u) splat(r[u], 0.0);
  for (int k = 0; k < n; ++k) {
    v4 x;
    load(x, values + int64_t{k} * s);
    const int64_t i = index[k];
#pragma GCC unroll 4
    for (int u = 0; u < B; ++u) {
      v4 ck;
      splat(ck, c[u][i]);
      r[u] += ck * x;
    }
  }
  for (int u = 0; u < B; ++u) store(out[u], r[u]);
}

QV_LANE_CLONES void d0a_gradient(double* const* out, const double* const* c, int m, const double* values,
                                 const int32_t* index, int s, int n) {
  int u = 0;
  for (; u + 4 <= m; u += 4) d0a_lanes<4>(out + u, c + u, values, index, s, n);
  if (m - u == 3) d0a_lanes<3>(out + u, c + u, values, index, s, n);
  if (m - u == 2) d0a_lanes<2>(out + u, c + u, values, index, s, n);
  if (m - u == 1) d0a_lanes<1>(out + u, c + u, values, index, s, n);
}

using i4 = long long __attribute__((vector_size(32)));


// V[u][idx] += f[u][0] x0 + f[u][1] x1 + f[u][2] x2 + f[u][3] x3 for P
// potentials f[u] (their products with the weight) over one list.
template <int P>
[[gnu::always_inline]] inline void v0a_lanes(const double (*f)[4], double* const* V, const double* values,
                                             const int32_t* index, int s, int n) {
  v4 F[P][4];
  for (int u = 0; u < P; ++u)
    for (int j = 0; j < 4; ++j) splat(F[u][j], f[u][j]);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const double* x = values + int64_t{k} * s;
    v4 a, b, c, d;
    load(a, x);
    load(b, x + s);
    load(c, x + 2 * int64_t{s});
    load(d, x + 3 * int64_t{s});
    const v4 ab0 = __builtin_shuffle(a, b, i4{0, 4, 2, 6}), ab1 = __builtin_shuffle(a, b, i4{1, 5, 3, 7});
    const v4 cd0 = __builtin_shuffle(c, d, i4{0, 4, 2, 6}), cd1 = __builtin_shuffle(c, d, i4{1, 5, 3, 7});
    const v4 X[4] = {__builtin_shuffle(ab0, cd0, i4{0, 1, 4, 5}), __builtin_shuffle(ab1, cd1, i4{0, 1, 4, 5}),
                     __builtin_shuffle(ab0, cd0, i4{2, 3, 6, 7}), __builtin_shuffle(ab1, cd1, i4{2, 3, 6, 7})};
    const int64_t i0 = index[k], i1 = index[k + 1], i2 = index[k + 2], i3 = index[k + 3];
    if (runs_on(index + k)) {
#pragma GCC unroll 4
      for (int u = 0; u < P; ++u) add_run(V[u] + i0, F[u][0] * X[0] + F[u][1] * X[1] + F[u][2] * X[2] + F[u][3] * X[3]);
      continue;
    }
#pragma GCC unroll 4
    for (int u = 0; u < P; ++u) {
      const v4 t = F[u][0] * X[0] + F[u][1] * X[1] + F[u][2] * X[2] + F[u][3] * X[3];
      double* Vu = V[u];
      Vu[i0] += t[0];
      Vu[i1] += t[1];
      Vu[i2] += t[2];
      Vu[i3] += t[3];
    }
  }
  for (; k < n; ++k) {
    const double* x = values + int64_t{k} * s;
    const int64_t i = index[k];
    for (int u = 0; u < P; ++u) V[u][i] += f[u][0] * x[0] + f[u][1] * x[1] + f[u][2] * x[2] + f[u][3] * x[3];
  }
}

QV_LANE_CLONES void v0a_gradient(const double (*f)[4], double* const* V, int m, const double* values,
                                 const int32_t* index, int s, int n) {
  int u = 0;
  for (; u + 4 <= m; u += 4) v0a_lanes<4>(f + u, V + u, values, index, s, n);
  if (m - u == 3) v0a_lanes<3>(f + u, V + u, values, index, s, n);
  if (m - u == 2) v0a_lanes<2>(f + u, V + u, values, index, s, n);
  if (m - u == 1) v0a_lanes<1>(f + u, V + u, values, index, s, n);
}

// grid_d1a with the flag fixed: the value sums r += ck x_m (m = 0..3) and the
// derivative sums b -= ck x_m (m = 1..9: the gradient, then the second
// derivatives in the values' order), each one chain over the list in its
// order, two lanes at a time and in registers (indexed through tables the
// sums lived in memory, a store and a reload on every term). A mixed
// derivative's entry of two blocks (xy of the x and of the y block) is one
// sum, stored twice.
template <bool F>
void d1a_sums(double* out, double* d1, const double* c, const double* values, const int32_t* index,
              const int32_t* offsets, int s, int L) {
  v2 r01 = {0.0, 0.0}, r23 = {0.0, 0.0};
  for (int j = 0; j < L; ++j) {
    v2 b12 = {0.0, 0.0}, b34 = {0.0, 0.0}, b56 = {0.0, 0.0}, b78 = {0.0, 0.0};
    double b3 = 0.0, b9 = 0.0;
    for (int k = offsets[j]; k < offsets[j + 1]; ++k) {
      const double ck = c[index[k]];
      const v2 c2 = {ck, ck};
      const double* x = values + int64_t{k} * s;
      v2 x12;
      load(x12, x + 1);
      b12 -= c2 * x12;
      if constexpr (F) {
        v2 x01, x23, x34, x56, x78;
        load(x01, x);
        load(x23, x + 2);
        load(x34, x + 3);
        load(x56, x + 5);
        load(x78, x + 7);
        r01 += c2 * x01;
        r23 += c2 * x23;
        b34 -= c2 * x34;
        b56 -= c2 * x56;
        b78 -= c2 * x78;
        b9 -= ck * x[9];
      } else {
        r01[0] += ck * x[0];
        b3 -= ck * x[3];
      }
    }
    double* t = block(d1, 3 * int64_t{j});
    if constexpr (F) {
      // Lanes: b12 (x, y), b34 (z, xx), b56 (yy, zz), b78 (xy, xz), b9 yz.
      const double bx[4] = {b12[0], b34[1], b78[0], b78[1]};
      const double by[4] = {b12[1], b78[0], b56[0], b9};
      const double bz[4] = {b34[0], b78[1], b9, b56[1]};
      for (int e = 0; e < 4; ++e) {
        t[e] = bx[e];
        t[kDensityBlock + e] = by[e];
        t[2 * kDensityBlock + e] = bz[e];
      }
    } else {
      t[0] = b12[0];
      t[kDensityBlock] = b12[1];
      t[2 * kDensityBlock] = b3;
    }
  }
  store(out, r01);
  store(out + 2, r23);
}

}  // namespace

void grid_d0a(double* out, const double* c, const double* values, const int32_t* index, int s, int n, int flag) {
  out[0] = out[1] = out[2] = out[3] = 0.0;
  if (flag == 0) {
    double r = 0.0;
    for (int k = 0; k < n; ++k) r += c[index[k]] * values[int64_t{k} * s];
    out[0] = r;
    return;
  }
  // Sums in locals: out may alias the inputs, so sums kept there would be
  // stored and reloaded on every term. The order of additions is the same.
  double r0 = 0.0, r1 = 0.0, r2 = 0.0, r3 = 0.0;
  for (int k = 0; k < n; ++k) {
    const double ck = c[index[k]];
    const double* x = values + int64_t{k} * s;
    r0 += ck * x[0];
    r1 += ck * x[1];
    r2 += ck * x[2];
    r3 += ck * x[3];
  }
  out[0] = r0;
  out[1] = r1;
  out[2] = r2;
  out[3] = r3;
}

void grid_v0a(const double* v, const double* w, double* V, const double* values, const int32_t* index, int s, int n,
              int flag) {
  if (flag == 0) {
    const double f = *w * v[0];
    for (int k = 0; k < n; ++k) V[index[k]] += f * values[int64_t{k} * s];
    return;
  }
  const double f[1][4] = {{*w * v[0], *w * v[1], *w * v[2], *w * v[3]}};
  v0a_gradient(f, &V, 1, values, index, s, n);
}

void grid_v0a2(const double* va, const double* vb, const double* w, double* Va, double* Vb, const double* values,
               const int32_t* index, int s, int n, int flag) {
  if (flag == 0) {
    const double fa = *w * va[0], fb = *w * vb[0];
    for (int k = 0; k < n; ++k) {
      const double x = values[int64_t{k} * s];
      Va[index[k]] += fa * x;
      Vb[index[k]] += fb * x;
    }
    return;
  }
  const double f[2][4] = {{*w * va[0], *w * va[1], *w * va[2], *w * va[3]},
                          {*w * vb[0], *w * vb[1], *w * vb[2], *w * vb[3]}};
  double* V[2] = {Va, Vb};
  v0a_gradient(f, V, 2, values, index, s, n);
}

void grid_d0aN(double* out, const double* c, int64_t cstride, int m, const double* values, const int32_t* index, int s,
               int n, int flag) {
  for (int u = 0; u < m; u += 4) {
    double* o[4];
    const double* v[4];
    const int b = m - u < 4 ? m - u : 4;
    for (int t = 0; t < b; ++t) {
      o[t] = block(out, u + t);
      v[t] = c + (u + t) * cstride;
    }
    grid_d0aV(o, v, b, values, index, s, n, flag);
  }
}

void grid_d0aV(double* const* out, const double* const* c, int m, const double* values, const int32_t* index, int s,
               int n, int flag) {
  if (flag != 0) {
    d0a_gradient(out, c, m, values, index, s, n);
    return;
  }
  int u = 0;
  for (; u + 4 <= m; u += 4) d0a_vectors<4>(out + u, c + u, values, index, s, n);
  if (m - u == 3) d0a_vectors<3>(out + u, c + u, values, index, s, n);
  if (m - u == 2) d0a_vectors<2>(out + u, c + u, values, index, s, n);
  if (m - u == 1) d0a_vectors<1>(out + u, c + u, values, index, s, n);
}

void grid_v0aN(const double* v, const double* w, double* V, int64_t vstride, int m, const double* values,
               const int32_t* index, int s, int n, int flag) {
  if (flag != 0) {
    for (int u = 0; u < m; u += 4) {
      const int b = m - u < 4 ? m - u : 4;
      double f[4][4];
      double* out[4];
      for (int t = 0; t < b; ++t) {
        for (int j = 0; j < 4; ++j) f[t][j] = *w * block(v, u + t)[j];
        out[t] = V + (u + t) * vstride;
      }
      v0a_gradient(f, out, b, values, index, s, n);
    }
    return;
  }
  v0a_values(v, *w, V, vstride, m, values, index, s, n);
}

void grid_v0aV(const double* const* v, const double* w, double* const* V, int m, const double* values,
               const int32_t* index, int s, int n, int flag) {
  if (flag == 0) {
    for (int u = 0; u < m; ++u) {
      const double f = *w * v[u][0];
      double* Vu = V[u];
      for (int k = 0; k < n; ++k) Vu[index[k]] += f * values[int64_t{k} * s];
    }
    return;
  }
  for (int u = 0; u < m; u += 4) {
    const int b = m - u < 4 ? m - u : 4;
    double f[4][4];
    for (int t = 0; t < b; ++t)
      for (int j = 0; j < 4; ++j) f[t][j] = *w * v[u + t][j];
    v0a_gradient(f, V + u, b, values, index, s, n);
  }
}

void grid_bn(double* V, const double* chi, const int32_t* index, int n, int p, double x) {
  if (p < 2 || p > 4) return;
  for (int k = 0; k < n; ++k) {
    const double c2 = chi[k] * chi[k];
    V[index[k]] += x * (p == 2 ? c2 : p == 3 ? c2 * chi[k] : c2 * c2);
  }
}

void grid_s0a(const double* a, double* S, const double* values, const int32_t* index, int s, int n) {
  for (int k = 0; k < n; ++k) {
    const double x = values[int64_t{k} * s];
    double* t = S + 4 * int64_t{index[k]};
    for (int j = 0; j < 4; ++j) t[j] += a[j] * x;
  }
}

void grid_p0a(double* out, const double* U, const double* values, const int32_t* index, int s, int n) {
  double r[4] = {};
  for (int k = 0; k < n; ++k) {
    const double x = values[int64_t{k} * s];
    const double* u = U + 4 * int64_t{index[k]};
    for (int j = 0; j < 4; ++j) r[j] += u[j] * x;
  }
  for (int j = 0; j < 4; ++j) out[j] = r[j];
}

void grid_d1a(double* out, double* d1, const double* c, const double* values, const int32_t* index,
              const int32_t* offsets, int s, int L, int flag) {
  if (flag != 0)
    d1a_sums<true>(out, d1, c, values, index, offsets, s, L);
  else
    d1a_sums<false>(out, d1, c, values, index, offsets, s, L);
}

void grid_p1a(double* out, double* d1, const double* U, const double* values, const int32_t* index,
              const int32_t* offsets, int s, int L) {
  double r[4] = {};
  for (int m = 0; m < L; ++m) {
    double b[3][4] = {};
    for (int k = offsets[m]; k < offsets[m + 1]; ++k) {
      const double* x = values + int64_t{k} * s;
      const double* u = U + 4 * int64_t{index[k]};
      for (int j = 0; j < 4; ++j) {
        r[j] += u[j] * x[0];
        for (int d = 0; d < 3; ++d) b[d][j] -= u[j] * x[1 + d];
      }
    }
    for (int d = 0; d < 3; ++d)
      for (int j = 0; j < 4; ++j) block(d1, 3 * m + d)[j] = b[d][j];
  }
  for (int j = 0; j < 4; ++j) out[j] = r[j];
}

void Rho2a(double* out, double* d1, double* d2, const double* c, const double* values, const int32_t* index,
           const int32_t* offsets, int s, int L, int flag) {
  out[0] = out[1] = out[2] = out[3] = 0.0;
  if (L <= 0) return;
  const int slots = flag != 0 ? 4 : 1;
  const int64_t n3 = 3 * int64_t{L};
  grid_d1a(out, d1, c, values, index, offsets, s, L, flag);
  for (int j = 0; j < L; ++j) {
    for (int a = 0; a < 3; ++a) {
      const int64_t row = (3 * int64_t{j} + a) * n3;
      // Blocks before the diagonal atom, and the diagonal atom's lower triangle.
      for (int64_t col = 0; col < 3 * int64_t{j} + a + 1; ++col)
        for (int t = 0; t < slots; ++t) block(d2, row + col)[t] = 0.0;
    }
    double r[3][3][4] = {};
    for (int k = offsets[j]; k < offsets[j + 1]; ++k) {
      const double ck = c[index[k]];
      const double* x = values + int64_t{k} * s;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b <= a; ++b) {
          r[a][b][0] += ck * x[kD2[a][b]];
          if (flag != 0)
            for (int e = 0; e < 3; ++e) r[a][b][1 + e] += ck * x[kD3[a][b][e]];
        }
    }
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b <= a; ++b)
        for (int t = 0; t < slots; ++t) block(d2, (3 * int64_t{j} + a) * n3 + 3 * j + b)[t] = r[a][b][t];
  }
}

void grid_v1a(const double* v, const double* dv, const double* w, const double* dw, double* q, const double* values,
              const int32_t* index, const int32_t* offsets, const int32_t* atoms, int s, int n, int nfit, int own,
              int L, int flag) {
  const int nv = flag != 0 ? 4 : 1;
  for (int j = 0; j < L; ++j) {
    const int a = atoms[j];
    for (int d = 0; d < 3; ++d) {
      double* qv = q + (3 * int64_t{a} + d) * nfit;
      const double* dvj = dv + kDensityBlock * (3 * int64_t{j} + d);
      const double dwj = dw[3 * j + d];
      // The change of the potential and of the weight.
      for (int k = 0; k < n; ++k) {
        const double* x = values + int64_t{k} * s;
        double dX = 0.0, vX = 0.0;
        for (int e = 0; e < nv; ++e) {
          dX += dvj[e] * x[e];
          vX += v[e] * x[e];
        }
        qv[index[k]] += *w * dX + dwj * vX;
      }
      // The motion of the functions relative to the point, which moves with
      // its owner atom.
      auto motion = [&](int k) {
        const double* x = values + int64_t{k} * s;
        double G = v[0] * x[1 + d];
        if (flag != 0)
          for (int e = 0; e < 3; ++e) G += v[1 + e] * x[kD2[e][d]];
        return *w * G;
      };
      if (j == own) {
        for (int k = 0; k < offsets[own]; ++k) qv[index[k]] += motion(k);
        for (int k = offsets[own + 1]; k < offsets[L]; ++k) qv[index[k]] += motion(k);
      } else {
        for (int k = offsets[j]; k < offsets[j + 1]; ++k) qv[index[k]] -= motion(k);
      }
    }
  }
}

}  // namespace qv
