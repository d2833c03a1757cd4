// The per-block kernels of the CASSCF builds on one stored block, against
// dense contractions with the block's values placed at all eight index
// images (summed where images coincide, which is what a stored value with
// its coincidence factor stands for): for symmetric D and P and any Q,
//   G + G^T = sum_rs D_rs [2 W_pqrs - W_prqs],  2 (J + J^T) = sum_rs W_pqrs P_rs,
//   K_pq = sum_rs W_prqs Q_rs;
// and the density value at each position is the derivative of
//   E = sum_w sum_pqrs W_pqrs A^w_pq B^w_rs - W_prqs A^w_pq B^w_rs / 2  (w: A,B and A',B')
//     + sum_tu sum_pqrs P^tu_pq W_pqrs G^tu_rs
// with respect to the value there (a unit value at one position at a time).
// Blocks of four distinct shells and with coinciding shells, in a layout of
// unequal shell sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/casscf/active_fock.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

struct Layout {
  std::vector<int32_t> first{0, 2, 5, 6, 9};  // shell sizes 2, 3, 1, 3
  int nsh = 4, N = 9;
};

struct Case {
  int i, j, k, l;  // the block (ij|kl)
};
const Case kCases[] = {{3, 1, 2, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {3, 3, 3, 3}, {3, 2, 3, 1}};

class ActiveBlockKernels : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

// The block's values at all eight images of their positions, summed.
Vec images(const Vec& v, const Layout& L, const Case& c) {
  const int64_t N = L.N;
  Vec W(N * N * N * N, 0.0);
  auto put = [&](int64_t p, int64_t q, int64_t r, int64_t s, double x) { W[((p * N + q) * N + r) * N + s] += x; };
  int64_t e = 0;
  for (int m = L.first[c.i]; m < L.first[c.i + 1]; ++m)
    for (int n = L.first[c.j]; n < L.first[c.j + 1]; ++n)
      for (int l = L.first[c.k]; l < L.first[c.k + 1]; ++l)
        for (int s = L.first[c.l]; s < L.first[c.l + 1]; ++s, ++e) {
          const double x = v[e];
          put(m, n, l, s, x), put(n, m, l, s, x), put(m, n, s, l, x), put(n, m, s, l, x);
          put(l, s, m, n, x), put(s, l, m, n, x), put(l, s, n, m, x), put(s, l, n, m, x);
        }
  return W;
}

int64_t block_size(const Layout& L, const Case& c) {
  auto sz = [&](int x) { return int64_t{L.first[x + 1] - L.first[x]}; };
  return sz(c.i) * sz(c.j) * sz(c.k) * sz(c.l);
}

double wave(int64_t k, double a) { return std::sin(0.37 * k + a) + 0.2 * std::cos(1.3 * k * a); }

TEST_F(ActiveBlockKernels, FockAndIntegralsAgainstDenseContractions) {
  const Layout L;
  const int64_t N = L.N, npair = 3, S = 2 * npair + 1;
  // Dense inputs: D and the P^t symmetric, the Q^t general.
  std::vector<Vec> in(S, Vec(N * N));
  for (int64_t t = 0; t < S; ++t)
    for (int64_t p = 0; p < N; ++p)
      for (int64_t q = 0; q < N; ++q) {
        const bool sym = t <= npair;
        const int64_t a = sym ? std::max(p, q) : p, b = sym ? std::min(p, q) : q;
        in[t][p * N + q] = wave(a * N + b, 0.3 + 0.7 * t);
      }
  for (const Case& c : kCases) {
    const PairBlocks pb = pair_blocks(L.first.data(), L.nsh);
    Vec X(S * N * N), Y(S * N * N, 0.0);
    for (int64_t t = 0; t < S; ++t)
      for (int p = 0; p < N; ++p)
        for (int q = 0; q < N; ++q) X[block_element(pb, p, q) * S + t] = in[t][p * N + q];
    Vec v(block_size(L, c));
    for (size_t e = 0; e < v.size(); ++e) v[e] = wave(static_cast<int64_t>(e), 1.1 + c.i);
    const int i0 = L.first[c.i], j0 = L.first[c.j], k0 = L.first[c.k], l0 = L.first[c.l];
    const int64_t at[10] = {block_element(pb, i0, j0), block_element(pb, k0, l0), block_element(pb, i0, k0),
                            block_element(pb, k0, i0), block_element(pb, j0, k0), block_element(pb, k0, j0),
                            block_element(pb, i0, l0), block_element(pb, l0, i0), block_element(pb, j0, l0),
                            block_element(pb, l0, j0)};
    mFJKmc(v.data(), X.data(), Y.data(), at, pb.sz[c.i], pb.sz[c.j], pb.sz[c.k], pb.sz[c.l], npair);
    const Vec W = images(v, L, c);
    auto w = [&](int64_t p, int64_t q, int64_t r, int64_t s) { return W[((p * N + q) * N + r) * N + s]; };
    auto y = [&](int p, int q, int64_t t) { return Y[block_element(pb, p, q) * S + t]; };
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q) {
        Vec ref(S, 0.0);
        for (int r = 0; r < N; ++r)
          for (int s = 0; s < N; ++s) {
            ref[0] += in[0][r * N + s] * (2 * w(p, q, r, s) - w(p, r, q, s));
            for (int64_t t = 1; t <= npair; ++t) ref[t] += w(p, q, r, s) * in[t][r * N + s];
            for (int64_t t = npair + 1; t < S; ++t) ref[t] += w(p, r, q, s) * in[t][r * N + s];
          }
        const double got_g = y(p, q, 0) + y(q, p, 0);
        EXPECT_NEAR(got_g, ref[0], 1e-12) << "G " << c.i << c.j << c.k << c.l << " " << p << "," << q;
        for (int64_t t = 1; t <= npair; ++t)
          EXPECT_NEAR(2 * (y(p, q, t) + y(q, p, t)), ref[t], 1e-12) << "J " << c.i << c.j << c.k << c.l << " " << t;
        for (int64_t t = npair + 1; t < S; ++t)
          EXPECT_NEAR(y(p, q, t), ref[t], 1e-12) << "K " << c.i << c.j << c.k << c.l << " " << t;
      }
    arena_free(const_cast<int32_t*>(pb.sz));
  }
}

TEST_F(ActiveBlockKernels, DensityIsTheDerivativeOfTheDenseEnergy) {
  const Layout L;
  const int64_t N = L.N, npair = 3, S = 2 * npair + 4;
  // A, B, A', B', the P^t and the G^t: all symmetric.
  std::vector<Vec> in(S, Vec(N * N));
  for (int64_t t = 0; t < S; ++t)
    for (int64_t p = 0; p < N; ++p)
      for (int64_t q = 0; q < N; ++q) in[t][p * N + q] = wave(std::max(p, q) * N + std::min(p, q), 0.5 + 0.9 * t);
  auto el = [&](int64_t t, int64_t p, int64_t q) { return in[t][p * N + q]; };
  for (const Case& c : kCases) {
    const PairBlocks pb = pair_blocks(L.first.data(), L.nsh);
    Vec X(S * N * N);
    for (int64_t t = 0; t < S; ++t)
      for (int p = 0; p < N; ++p)
        for (int q = 0; q < N; ++q) X[block_element(pb, p, q) * S + t] = in[t][p * N + q];
    const int i0 = L.first[c.i], j0 = L.first[c.j], k0 = L.first[c.k], l0 = L.first[c.l];
    const int64_t at[6] = {block_element(pb, i0, j0), block_element(pb, k0, l0), block_element(pb, i0, k0),
                           block_element(pb, j0, l0), block_element(pb, j0, k0), block_element(pb, i0, l0)};
    const int64_t size = block_size(L, c);
    Vec g(size, -7.0);  // no old value may survive
    mDJKmc(g.data(), X.data(), at, pb.sz[c.i], pb.sz[c.j], pb.sz[c.k], pb.sz[c.l], npair);
    for (int64_t e = 0; e < size; ++e) {
      Vec unit(size, 0.0);
      unit[e] = 1;
      const Vec W = images(unit, L, c);
      double E = 0;
      for (int64_t p = 0; p < N; ++p)
        for (int64_t q = 0; q < N; ++q)
          for (int64_t r = 0; r < N; ++r)
            for (int64_t s = 0; s < N; ++s) {
              const double j = W[((p * N + q) * N + r) * N + s], k = W[((p * N + r) * N + q) * N + s];
              if (j == 0 && k == 0) continue;
              for (int64_t a = 0; a < 4; a += 2) E += el(a, p, q) * el(a + 1, r, s) * (j - 0.5 * k);
              for (int64_t t = 0; t < npair; ++t) E += el(4 + t, p, q) * j * el(4 + npair + t, r, s);
            }
      EXPECT_NEAR(g[e], E, 1e-12 * std::max(1.0, std::fabs(E))) << c.i << c.j << c.k << c.l << " at " << e;
    }
    arena_free(const_cast<int32_t*>(pb.sz));
  }
}

}  // namespace
}  // namespace qv
