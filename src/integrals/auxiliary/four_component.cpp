// Hermite coefficient sets of the kinetically balanced operators. The small
// component of a Gaussian chi is (sigma . p) chi, so a scalar potential
// between two of them needs V grad chi_I . grad chi_J (spin-free) and
// V grad chi_I x grad chi_J (spin-dependent). A centre gradient is minus the
// electron gradient, so the products of the centre-differentiated rows give
// these sets directly; every set factorises by direction as in
// cartesian_assembly.cpp.
//
// Each component is a sum of products of one row per direction; a row is
// named by its derivative counts (nI, nJ) with respect to the two centres,
// and a further centre derivative in direction d only raises nI or nJ of the
// direction-d factor. So all sets are evaluated from one rule, S_c with
// extra counts added, over the per-triple row values.
//
// Tests: tests/integrals/auxiliary/four_component_test.cpp (sets expanded at sample
// points against the Gaussian products differentiated by hand).
#include "integrals/auxiliary/four_component.hpp"

#include <cassert>
#include <utility>

#include "integrals/auxiliary/cartesian_assembly.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr int kMaxCount = 4;  // derivative counts 0..3 per centre

// Rows of the three directions by derivative counts; null where absent.
struct Rows {
  const double* r[3][kMaxCount][kMaxCount] = {};
  void set(int nI, int nJ, const double* x, const double* y, const double* z) {
    r[0][nI][nJ] = x;
    r[1][nI][nJ] = y;
    r[2][nI][nJ] = z;
  }
};

// Values of the rows at one Hermite triple.
struct Values {
  double v[3][kMaxCount][kMaxCount];
  double operator()(int d, int nI, int nJ) const { return v[d][nI][nJ]; }
};

// Extra derivative counts carried by the factors of a base set.
struct Extra {
  int I[3] = {0, 0, 0}, J[3] = {0, 0, 0};
};

// Base set c (0 .. 4) with the extra derivatives e applied. Both are
// template arguments: every row value is then read at a fixed place, with no
// index arithmetic and no checked subscript per product.
template <int c, Extra e>
[[gnu::always_inline]] inline double base_set(const Values& f) {
  auto g = [&](int d, int nI, int nJ) __attribute__((always_inline)) { return f(d, nI + e.I[d], nJ + e.J[d]); };
  if constexpr (c == 0) {
    return g(0, 0, 0) * g(1, 0, 0) * g(2, 0, 0);
  } else if constexpr (c == 1) {
    return g(0, 1, 1) * g(1, 0, 0) * g(2, 0, 0) + g(0, 0, 0) * g(1, 1, 1) * g(2, 0, 0) +
           g(0, 0, 0) * g(1, 0, 0) * g(2, 1, 1);
  } else {
    // Components z, x, y: (grad_I x grad_J)_d = I_d1 J_d2 - J_d1 I_d2,
    // (d, d1, d2) cyclic.
    constexpr int d = c == 2 ? 2 : c - 3;
    constexpr int d1 = (d + 1) % 3, d2 = (d + 2) % 3;
    return (g(d1, 1, 0) * g(d2, 0, 1) - g(d1, 0, 1) * g(d2, 1, 0)) * g(d, 0, 0);
  }
}

// Sets c of block size m at o[(m c + r) n], r < sizeof...(r), the extra
// derivatives of r from extra(r).
template <int c, int m, Extra (*extra)(int), int... r>
[[gnu::always_inline]] inline void sets(double* o, int n, const Values& f, std::integer_sequence<int, r...>) {
  ((o[(m * c + r) * n] = base_set<c, extra(r)>(f)), ...);
}

// Visits the triples of index margin k, loading the row values of every
// present row, and calls f(values, position).
template <int k, typename F>
void visit(double* out, int ncomp, const Rows& rows, int lx, int ly, int lz, const int32_t* idx, int n, F f) {
  clear(out, static_cast<int64_t>(ncomp) * n, 0.0);
  if (lx < -k || ly < -k || lz < -k) return;
  assert(lx + k <= kPosMaxIndex && ly + k <= kPosMaxIndex && lz + k <= kPosMaxIndex);
  const int top = lx + ly + lz + k;
  Values val{};
  auto load = [&](int d, int i) {
    for (int a = 0; a < kMaxCount; ++a)
      for (int b = 0; b < kMaxCount; ++b) val.v[d][a][b] = rows.r[d][a][b] ? rows.r[d][a][b][i] : 0.0;
  };
  for (int t = 0; t <= lx + k; ++t) {
    load(0, t);
    for (int u = 0; u <= ly + k && t + u <= top; ++u) {
      load(1, u);
      for (int v = 0; v <= lz + k && t + u + v <= top; ++v) {
        load(2, v);
        const int32_t p = idx[t + kPosStride * u + kPosStride * kPosStride * v];
        assert(p >= 0 && p < n);
        f(val, out + p);
      }
    }
  }
}

// Second-derivative pairs of the Cxyzrr order within a block of 21.
struct Pair {
  bool aJ, bJ;  // false: centre I, true: centre J
  int a, b;
};
constexpr Pair second_pair(int q) {
  constexpr int same[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
  if (q < 6) return {false, false, same[q][0], same[q][1]};
  if (q < 12) return {true, true, same[q - 6][0], same[q - 6][1]};
  return {false, true, (q - 12) % 3, (q - 12) / 3};
}

constexpr Extra no_extra(int) { return {}; }

// One centre derivative: I in direction r < 3, J in direction r - 3.
constexpr Extra first_extra(int r) {
  Extra e;
  if (r < 3)
    e.I[r] = 1;
  else
    e.J[r - 3] = 1;
  return e;
}

// The two centre derivatives of entry q of the Cxyzrr order.
constexpr Extra second_extra(int q) {
  const Pair pr = second_pair(q);
  Extra e;
  if (pr.aJ)
    ++e.J[pr.a];
  else
    ++e.I[pr.a];
  if (pr.bJ)
    ++e.J[pr.b];
  else
    ++e.I[pr.b];
  return e;
}

}  // namespace

void C4xyz(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
           const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* IJx, const double* IJy,
           const double* IJz, int lx, int ly, int lz, const int32_t* idx, int n) {
  Rows rows;
  rows.set(0, 0, Ex, Ey, Ez);
  rows.set(1, 0, Ix, Iy, Iz);
  rows.set(0, 1, Jx, Jy, Jz);
  rows.set(1, 1, IJx, IJy, IJz);
  visit<2>(out, 5, rows, lx, ly, lz, idx, n, [&](const Values& f, double* o) {
    constexpr std::integer_sequence<int, 0> one;
    sets<0, 1, no_extra>(o, n, f, one);
    sets<1, 1, no_extra>(o, n, f, one);
    sets<2, 1, no_extra>(o, n, f, one);
    sets<3, 1, no_extra>(o, n, f, one);
    sets<4, 1, no_extra>(o, n, f, one);
  });
}

void C4xyzr(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
            const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* IIx,
            const double* IIy, const double* IIz, const double* IJx, const double* IJy, const double* IJz,
            const double* JJx, const double* JJy, const double* JJz, const double* IIJx, const double* IIJy,
            const double* IIJz, const double* IJJx, const double* IJJy, const double* IJJz, int lx, int ly, int lz,
            const int32_t* idx, int n) {
  Rows rows;
  rows.set(0, 0, Ex, Ey, Ez);
  rows.set(1, 0, Ix, Iy, Iz);
  rows.set(0, 1, Jx, Jy, Jz);
  rows.set(1, 1, IJx, IJy, IJz);
  rows.set(2, 1, IIJx, IIJy, IIJz);
  rows.set(1, 2, IJJx, IJJy, IJJz);
  const bool reduced = IIx == nullptr;  // spin-free gradients: S0 and S1 only
  if (!reduced) {
    rows.set(2, 0, IIx, IIy, IIz);
    rows.set(0, 2, JJx, JJy, JJz);
  }
  visit<3>(out, 30, rows, lx, ly, lz, idx, n, [&](const Values& f, double* o) {
    constexpr std::make_integer_sequence<int, 6> six;
    sets<0, 6, first_extra>(o, n, f, six);
    sets<1, 6, first_extra>(o, n, f, six);
    if (reduced) return;
    sets<2, 6, first_extra>(o, n, f, six);
    sets<3, 6, first_extra>(o, n, f, six);
    sets<4, 6, first_extra>(o, n, f, six);
  });
}

void C4xyzrr(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
             const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* IIx,
             const double* IIy, const double* IIz, const double* IJx, const double* IJy, const double* IJz,
             const double* JJx, const double* JJy, const double* JJz, const double* IIJx, const double* IIJy,
             const double* IIJz, const double* IJJx, const double* IJJy, const double* IJJz, const double* IIIJx,
             const double* IIIJy, const double* IIIJz, const double* IIJJx, const double* IIJJy, const double* IIJJz,
             const double* IJJJx, const double* IJJJy, const double* IJJJz, int lx, int ly, int lz, const int32_t* idx,
             int n) {
  Rows rows;
  rows.set(0, 0, Ex, Ey, Ez);
  rows.set(1, 0, Ix, Iy, Iz);
  rows.set(0, 1, Jx, Jy, Jz);
  rows.set(2, 0, IIx, IIy, IIz);
  rows.set(1, 1, IJx, IJy, IJz);
  rows.set(0, 2, JJx, JJy, JJz);
  rows.set(2, 1, IIJx, IIJy, IIJz);
  rows.set(1, 2, IJJx, IJJy, IJJz);
  rows.set(3, 1, IIIJx, IIIJy, IIIJz);
  rows.set(2, 2, IIJJx, IIJJy, IIJJz);
  rows.set(1, 3, IJJJx, IJJJy, IJJJz);
  visit<4>(out, 42, rows, lx, ly, lz, idx, n, [&](const Values& f, double* o) {
    constexpr std::make_integer_sequence<int, 21> all;
    sets<0, 21, second_extra>(o, n, f, all);
    sets<1, 21, second_extra>(o, n, f, all);
  });
}

}  // namespace qv
