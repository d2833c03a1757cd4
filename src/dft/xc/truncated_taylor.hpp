// Truncated Taylor polynomials in NV variables to total degree 3 ("jets"):
// the arithmetic by which the correlation and attenuated exchange forms get
// exact derivatives up to third order without writing out every chain rule.
//
// A Jet<NV> holds the Taylor coefficients c_alpha = (d^alpha f) / alpha! at
// the expansion point, monomials ordered by total degree and, within a
// degree, by descending exponent tuples: for two variables (x, y) the order
// is 1; x, y; xx, xy, yy; xxx, xxy, xyy, yyy, the order of the ten-slot
// partial-derivative records of the forms. Every operation takes the order
// (0 to 3) and touches only the coefficients up to that degree.
//
// Tested through the forms that use it (central differences of every
// derivative) and directly in tests/dft/xc/truncated_taylor_test.cpp.
#pragma once

#include <array>
#include <utility>

namespace qv::taylor {

constexpr int kMaxOrder = 3;

// Monomials of total degree <= order in nv variables.
constexpr int terms(int nv, int order) {
  int n = 1;
  for (int k = 1; k <= order; ++k) n = n * (nv + k) / k;
  return n;
}

template <int NV>
struct Tables {
  static constexpr int kTerms = terms(NV, kMaxOrder);
  struct Product {
    int a, b, r;  // c_r += a_a b_b
  };
  std::array<std::array<int, NV>, kTerms> exponent{};
  std::array<int, kTerms> degree{};
  std::array<double, kTerms> factorial{};  // alpha! = prod_k alpha_k!
  std::array<Product, terms(2 * NV, kMaxOrder)> product{};
  std::array<int, kMaxOrder + 1> products{};  // products whose result has degree <= order

  // Monomials of two and three variables (any order of the indices).
  std::array<std::array<int, NV>, NV> pos2{};
  std::array<std::array<std::array<int, NV>, NV>, NV> pos3{};

  constexpr int index(const std::array<int, NV>& e) const {
    for (int k = 0; k < kTerms; ++k)
      if (exponent[k] == e) return k;
    return -1;
  }

  constexpr Tables() {
    int n = 0;
    for (int d = 0; d <= kMaxOrder; ++d) {
      // Descending exponent tuples of degree d: recursive enumeration by an odometer.
      std::array<int, NV> e{};
      e[0] = d;
      while (true) {
        exponent[n] = e;
        degree[n] = d;
        double f = 1;
        for (int v = 0; v < NV; ++v)
          for (int k = 2; k <= e[v]; ++k) f *= k;
        factorial[n] = f;
        ++n;
        // Next tuple in descending order: move one unit from the last non-zero
        // position before the end to its right neighbour, gathering the tail.
        int p = NV - 2;
        while (p >= 0 && e[p] == 0) --p;
        if (p < 0) break;
        int tail = 0;
        for (int v = p + 1; v < NV; ++v) tail += e[v], e[v] = 0;
        e[p] -= 1;
        e[p + 1] = tail + 1;
      }
    }
    int m = 0;
    for (int d = 0; d <= kMaxOrder; ++d) {
      for (int a = 0; a < kTerms; ++a)
        for (int b = 0; b < kTerms; ++b) {
          if (degree[a] + degree[b] != d) continue;
          std::array<int, NV> e{};
          for (int v = 0; v < NV; ++v) e[v] = exponent[a][v] + exponent[b][v];
          product[m++] = {a, b, index(e)};
        }
      products[d] = m;
    }
    for (int u = 0; u < NV; ++u)
      for (int v = 0; v < NV; ++v) {
        std::array<int, NV> e{};
        e[u] += 1;
        e[v] += 1;
        pos2[u][v] = index(e);
        for (int w = 0; w < NV; ++w) {
          std::array<int, NV> f = e;
          f[w] += 1;
          pos3[u][v][w] = index(f);
        }
      }
  }
};

template <int NV>
inline constexpr Tables<NV> kTables{};

template <int NV>
struct Jet {
  static constexpr int kTerms = Tables<NV>::kTerms;
  double c[kTerms];
};

// The order of an operation: a run-time int, or Order<N> fixed at compile
// time (then every loop has a constant count and the products are straight
// code). Order<N> converts to int where a value is needed.
template <int N>
struct Order {
  static constexpr int value = N;
  constexpr operator int() const { return N; }
};

// f(Order<N>{}) with N the run-time order clamped to 0 .. 3: a form written
// over a generic order runs in straight code at each.
template <class F>
inline decltype(auto) at_order(int order, F&& f) {
  switch (order <= 0 ? 0 : (order >= 3 ? 3 : order)) {
    case 0:
      return f(Order<0>{});
    case 1:
      return f(Order<1>{});
    case 2:
      return f(Order<2>{});
    default:
      return f(Order<3>{});
  }
}

template <int NV, class O>
constexpr int active(O order) {
  return terms(NV, static_cast<int>(order));
}

// Constant and the variable v (0 <= v < NV) at value x.
template <int NV, class O>
inline Jet<NV> constant(double x, O order) {
  Jet<NV> r;
  r.c[0] = x;
  for (int k = 1; k < active<NV>(order); ++k) r.c[k] = 0.0;
  return r;
}
template <int NV, class O>
inline Jet<NV> variable(int v, double x, O order) {
  Jet<NV> r = constant<NV>(x, order);
  if (order >= 1) r.c[1 + v] = 1.0;
  return r;
}

template <int NV, class O>
inline Jet<NV> add(const Jet<NV>& a, const Jet<NV>& b, O order) {
  Jet<NV> r;
  for (int k = 0; k < active<NV>(order); ++k) r.c[k] = a.c[k] + b.c[k];
  return r;
}
template <int NV, class O>
inline Jet<NV> sub(const Jet<NV>& a, const Jet<NV>& b, O order) {
  Jet<NV> r;
  for (int k = 0; k < active<NV>(order); ++k) r.c[k] = a.c[k] - b.c[k];
  return r;
}
// s a + t b
template <int NV, class O>
inline Jet<NV> combine(double s, const Jet<NV>& a, double t, const Jet<NV>& b, O order) {
  Jet<NV> r;
  for (int k = 0; k < active<NV>(order); ++k) r.c[k] = s * a.c[k] + t * b.c[k];
  return r;
}
template <int NV, class O>
inline Jet<NV> scale(const Jet<NV>& a, double s, O order) {
  Jet<NV> r;
  for (int k = 0; k < active<NV>(order); ++k) r.c[k] = s * a.c[k];
  return r;
}
// a + s, s a constant.
template <int NV>
inline Jet<NV> plus(Jet<NV> a, double s) {
  a.c[0] += s;
  return a;
}

// The product with the order fixed at compile time: straight-line code over
// the constant product table.
template <int NV, int ORD>
inline Jet<NV> mul_fixed(const Jet<NV>& a, const Jet<NV>& b) {
  constexpr const Tables<NV>& T = kTables<NV>;
  Jet<NV> r;
  [&]<int... I>(std::integer_sequence<int, I...>) {
    ((r.c[I] = 0.0), ...);
  }(std::make_integer_sequence<int, terms(NV, ORD)>{});
  [&]<int... M>(std::integer_sequence<int, M...>) {
    ((r.c[T.product[M].r] += a.c[T.product[M].a] * b.c[T.product[M].b]), ...);
  }(std::make_integer_sequence<int, T.products[ORD]>{});
  return r;
}

template <int NV, int N>
inline Jet<NV> mul(const Jet<NV>& a, const Jet<NV>& b, Order<N>) {
  return mul_fixed<NV, (N > kMaxOrder ? kMaxOrder : N)>(a, b);
}
template <int NV>
inline Jet<NV> mul(const Jet<NV>& a, const Jet<NV>& b, int order) {
  switch (order) {
    case 0:
      return mul_fixed<NV, 0>(a, b);
    case 1:
      return mul_fixed<NV, 1>(a, b);
    case 2:
      return mul_fixed<NV, 2>(a, b);
    default:
      return mul_fixed<NV, 3>(a, b);
  }
}

// f(u) from f and its first three derivatives at u.c[0] (f[0 .. order]).
template <int NV, class O>
inline Jet<NV> compose(const double* f, const Jet<NV>& u, O order) {
  Jet<NV> du = u;
  du.c[0] = 0.0;
  if (order <= 0) return constant<NV>(f[0], order);
  // Horner in du: f0 + du (f1 + du (f2/2 + du f3/6)).
  constexpr double kInvFact[4] = {1.0, 1.0, 0.5, 1.0 / 6.0};
  const int n = order;
  Jet<NV> t = scale(du, f[n] * kInvFact[n], order);
  for (int k = n - 1; k >= 1; --k) {
    t.c[0] += f[k] * kInvFact[k];
    t = mul(du, t, order);
  }
  t.c[0] = f[0];
  return t;
}

// F(u, v) from its partial derivatives p at (u.c[0], v.c[0]) in the order
// F, Fu, Fv, Fuu, Fuv, Fvv, Fuuu, Fuuv, Fuvv, Fvvv (up to the order).
template <int NV, class O>
inline Jet<NV> compose2(const double* p, const Jet<NV>& u, const Jet<NV>& v, O order) {
  Jet<NV> du = u, dv = v;
  du.c[0] = 0.0;
  dv.c[0] = 0.0;
  Jet<NV> r = combine(p[1], du, p[2], dv, order);
  r.c[0] = p[0];
  if (order <= 1) return r;
  // du (Fuu/2 du + Fuv dv + du (Fuuu/6 du + Fuuv/2 dv))
  //   + dv (Fvv/2 dv + dv (Fuvv/2 du + Fvvv/6 dv)).
  Jet<NV> a = combine(0.5 * p[3], du, p[4], dv, order);
  Jet<NV> b = scale(dv, 0.5 * p[5], order);
  if (order >= 3) {
    a = add(a, mul(du, combine(p[6] / 6.0, du, 0.5 * p[7], dv, order), order), order);
    b = add(b, mul(dv, combine(0.5 * p[8], du, p[9] / 6.0, dv, order), order), order);
  }
  return add(r, add(mul(du, a, order), mul(dv, b, order), order), order);
}

// Positions in Jet<NW> of the monomials of Jet<NV> (NV <= NW), a function of
// the first NV variables seen as one of NW.
template <int NW, int NV>
struct Widening {
  std::array<int, Tables<NV>::kTerms> to{};
  constexpr Widening() {
    for (int k = 0; k < Tables<NV>::kTerms; ++k) {
      std::array<int, NW> e{};
      for (int v = 0; v < NV; ++v) e[v] = kTables<NV>.exponent[k][v];
      to[k] = kTables<NW>.index(e);
    }
  }
};
template <int NW, int NV>
inline constexpr Widening<NW, NV> kWidening{};

template <int NW, int NV, class O>
inline Jet<NW> widen(const Jet<NV>& a, O order) {
  Jet<NW> r;
  for (int k = 0; k < active<NW>(order); ++k) r.c[k] = 0.0;
  for (int k = 0; k < active<NV>(order); ++k) r.c[kWidening<NW, NV>.to[k]] = a.c[k];
  return r;
}

// Partial derivative of the monomial k (its Taylor coefficient times alpha!).
template <int NV>
double derivative(const Jet<NV>& a, int k) {
  return a.c[k] * kTables<NV>.factorial[k];
}

// The jet of the partial derivatives d (in jet order, up to the order).
template <int NV, class O>
inline Jet<NV> from_derivatives(const double* d, O order) {
  Jet<NV> r;
  for (int k = 0; k < active<NV>(order); ++k) r.c[k] = d[k] / kTables<NV>.factorial[k];
  return r;
}

// All partial derivatives up to the order, in jet order.
template <int NV, class O>
inline void derivatives(double* out, const Jet<NV>& a, O order) {
  for (int k = 0; k < active<NV>(order); ++k) out[k] = a.c[k] * kTables<NV>.factorial[k];
}

}  // namespace qv::taylor
