// The second-order CIS matrix (sci_H_CIS2): the first-order matrix over the
// reference (index 0) and the singles (1 + a + Nv i), with the second-order
// couplings through doubles: the reference's first-order doubles T = Rvvoo / D
// give E2 and the intermediates X6, X7, X8; each single's doubles U / D give
// its couplings to the singles below it. The reference-single coupling is
// taken half from each side. The other CIS matrices are generated
// (gen/cis_matrices.cpp). Packed positions are formed in 64 bits.
//
// Tests: tests/correlation/amplitude_terms/cis_matrices_test.cpp (the
// second-order matrix against the doubles reached through the H-times-T
// kernels).
#include <initializer_list>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::fill2;
using amplitude::fill4;
using amplitude::Index;
using amplitude::sum2;
using amplitude::sum3;

namespace {

// Element (x,y) of a packed symmetric matrix in either order.
inline double& element(double* H, Index x, Index y) { return H[packed_index(x, y)]; }

// One term of a single's doubles on its signed positions, added in the order
// listed (the order fixes the rounding where two positions coincide).
struct Signed {
  Index at;
  double sign;
};
inline void scatter(double* U, double x, std::initializer_list<Signed> to) {
  for (const Signed& t : to) U[t.at] += t.sign * x;
}

}  // namespace

void sci_H_CIS2(double* H, const double* Foo, const double* Fvo, const double* Fvv, const double* Rvooo,
                const double* Rvovo, const double* Rvvoo, const double* Rvvvo, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index nd = nv * nv * no * no, ns = nv * no;
  double* scratch = arena_alloc<double>(4 * nd + nv * nv + no * no + ns);
  double* T = scratch;
  double* U = T + nd;
  double* V = U + nd;
  double* X6 = V + nd;
  double* X7 = X6 + nd;
  double* X8 = X7 + no * no;
  double* w = X8 + nv * nv;

  auto P = [nv](Index a, Index i) { return 1 + at2(a, i, nv); };
  auto d4 = [=](Index a, Index b, Index i, Index j) { return at4(a, b, i, j, nv, nv, no); };
  auto D = [=](Index a, Index b, Index i, Index j) {
    return Foo[at2(i, i, no)] + Foo[at2(j, j, no)] - Fvv[at2(a, a, nv)] - Fvv[at2(b, b, nv)];
  };

  const Index n = ns + 1;
  for (Index k = 0; k < packed_size(n); ++k) H[k] = 0;

  // First order.
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) element(H, 0, P(a, i)) += Fvo[at2(a, i, nv)];
  for (Index a = 0; a < nv; ++a)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i <= j; ++i) element(H, P(a, i), P(a, j)) -= Foo[at2(i, j, no)];
  for (Index i = 0; i < no; ++i)
    for (Index b = 0; b < nv; ++b)
      for (Index a = 0; a <= b; ++a) element(H, P(a, i), P(b, i)) += Fvv[at2(a, b, nv)];
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a)
      for (Index j = 0; j < no; ++j)
        for (Index b = 0; b < nv; ++b)
          if (P(a, i) <= P(b, j)) element(H, P(a, i), P(b, j)) -= Rvovo[at4(a, j, b, i, nv, no, nv)];

  // The reference's first-order doubles and what they give.
  double e2 = 0;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          T[d4(a, b, i, j)] = Rvvoo[d4(a, b, i, j)] / D(a, b, i, j);
          e2 += T[d4(a, b, i, j)] * Rvvoo[d4(a, b, i, j)];
        }
  e2 /= 4;
  //   X6(a,i,b,j) = 1/2 sum_kc (T(a,c,i,k) Rvvoo(b,c,j,k) + T(b,c,j,k) Rvvoo(a,c,i,k))
  //   X7(i,j)     = 1/4 sum_kab (T(a,b,i,k) Rvvoo(a,b,j,k) + T(a,b,j,k) Rvvoo(a,b,i,k))
  //   X8(a,b)     = 1/4 sum_jic (T(a,c,i,j) Rvvoo(b,c,i,j) + T(b,c,i,j) Rvvoo(a,c,i,j))
  auto t = [&](Index a, Index b, Index i, Index j) { return T[d4(a, b, i, j)]; };
  auto r = [&](Index a, Index b, Index i, Index j) { return Rvvoo[d4(a, b, i, j)]; };
  auto tr = [&](Index a, Index b, Index i, Index j, Index c, Index d, Index k, Index l) {
    return t(a, b, i, j) * r(c, d, k, l) + t(c, d, k, l) * r(a, b, i, j);
  };
  fill4([&](Index a, Index i, Index b, Index j) -> double& { return X6[at4(a, i, b, j, nv, no, nv)]; }, nv, no, nv,
        no, [&](Index a, Index i, Index b, Index j) {
          return sum2(nv, no, [&](Index c, Index k) { return tr(a, c, i, k, b, c, j, k); }) / 2;
        });
  fill2([&](Index i, Index j) -> double& { return X7[at2(i, j, no)]; }, no, no, [&](Index i, Index j) {
    return sum3(nv, nv, no, [&](Index a, Index b, Index k) { return tr(a, b, i, k, a, b, j, k); }) / 4;
  });
  fill2([&](Index a, Index b) -> double& { return X8[at2(a, b, nv)]; }, nv, nv, [&](Index a, Index b) {
    return sum3(nv, no, no, [&](Index c, Index i, Index j) { return tr(a, c, i, j, b, c, i, j); }) / 4;
  });
  element(H, 0, 0) += e2;
  for (Index p = 1; p < n; ++p) element(H, p, p) += e2;

  // Reference-single coupling from the reference's side.
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index j = 0; j < no; ++j)
        for (Index b = 0; b < nv; ++b) {
          s += T[d4(a, b, i, j)] * Fvo[at2(b, j, nv)];
          for (Index c = 0; c < nv; ++c) s += T[d4(b, c, i, j)] * Rvvvo[at4(b, c, a, j, nv, nv, nv)] / 2;
          for (Index k = 0; k < no; ++k) s -= Rvooo[at4(b, i, j, k, nv, no, no)] * T[d4(b, a, j, k)] / 2;
        }
      element(H, 0, P(a, i)) += s / 2;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i <= j; ++i) element(H, P(a, i), P(a, j)) -= X7[at2(i, j, no)];
  for (Index i = 0; i < no; ++i)
    for (Index b = 0; b < nv; ++b)
      for (Index a = 0; a <= b; ++a) element(H, P(a, i), P(b, i)) -= X8[at2(a, b, nv)];
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a)
      for (Index j = 0; j < no; ++j)
        for (Index b = 0; b < nv; ++b)
          if (P(a, i) <= P(b, j)) element(H, P(a, i), P(b, j)) += X6[at4(a, i, b, j, nv, no, nv)];

  // Each single's doubles: its couplings to the reference and to the singles at or below it.
  for (Index i0 = 0; i0 < no; ++i0)
    for (Index a0 = 0; a0 < nv; ++a0) {
      for (Index k = 0; k < nd; ++k) U[k] = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c)
          scatter(U, Fvo[at2(c, k, nv)],
                  {{d4(a0, c, i0, k), 1}, {d4(c, a0, i0, k), -1}, {d4(a0, c, k, i0), -1}, {d4(c, a0, k, i0), 1}});
      for (Index j = 0; j < no; ++j)
        for (Index k = 0; k < no; ++k)
          for (Index c = 0; c < nv; ++c)
            scatter(U, Rvooo[at4(c, i0, j, k, nv, no, no)], {{d4(c, a0, j, k), -1}, {d4(a0, c, j, k), 1}});
      for (Index j = 0; j < no; ++j)
        for (Index b = 0; b < nv; ++b)
          for (Index c = 0; c < nv; ++c)
            scatter(U, Rvvvo[at4(c, b, a0, j, nv, nv, nv)], {{d4(c, b, i0, j), 1}, {d4(c, b, j, i0), -1}});
      for (Index k = 0; k < no; ++k)
        for (Index j = 0; j < no; ++j)
          for (Index b = 0; b < nv; ++b)
            for (Index c = 0; c < nv; ++c) V[d4(c, b, j, k)] = U[d4(c, b, j, k)] / D(c, b, j, k);
      for (Index k = 0; k < ns; ++k) w[k] = 0;
      double e = 0;
      for (Index k = 0; k < no; ++k)
        for (Index j = 0; j < no; ++j)
          for (Index b = 0; b < nv; ++b)
            for (Index c = 0; c < nv; ++c) {
              if (j != i0 && k != i0 && c != a0 && b != a0) continue;
              const double v = V[d4(c, b, j, k)];
              e += v * Rvvoo[d4(c, b, j, k)] / 4;
              w[at2(c, j, nv)] += v * Fvo[at2(b, k, nv)];
              for (Index l = 0; l < no; ++l) w[at2(c, l, nv)] -= v * Rvooo[at4(b, l, k, j, nv, no, no)] / 2;
              for (Index d = 0; d < nv; ++d) w[at2(d, j, nv)] += v * Rvvvo[at4(c, b, d, k, nv, nv, nv)] / 2;
            }
      element(H, 0, P(a0, i0)) += e / 2;
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a)
          if (P(a, i) <= P(a0, i0)) element(H, P(a, i), P(a0, i0)) += w[at2(a, i, nv)];
    }
  arena_free(scratch);
}

}  // namespace qv
