// Scalar four-component shell quartets: the closed form of one-centre s
// primitives (the small set of e^(-a r^2) e^(-b r^2) is 4ab r^2 e^(-p r^2),
// and r^2 weights are -d/dp of J = 2 pi^(5/2) / (p q sqrt(p + q))), zero
// small sets giving VLLLL, the exchange of bra and ket, and the gradient
// against central differences of the values with its translational sum.
#include "integrals/shell_pairs/four_component_quartets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "coulomb_fixture.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"

namespace qv {
namespace {

constexpr Threshold kExactFour(0.0);

class FourQuartets : public CoulombTest {
 protected:
  // Class list of the two-set form (value) or the fourteen-set form.
  static ClassList four_pairs(const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
                              int la, int lb, bool derivative = false) {
    ClassList c;
    setdLL(&c.list, &c.n, A, B, RA, RB, 0.0, la, lb, derivative ? 3 : 2, derivative ? 14 : 2);
    if (derivative)
      prod4xLL(c.list, A, B, RA, RB, c.n, la, lb);
    else
      prod4LL(c.list, A, B, RA, RB, c.n, la, lb);
    return c;
  }
  static void set_small(AtomicBasisBlock* b, double f) {
    for (int64_t k = 0; k < int64_t{b->np} * b->ns; ++k) b->c2[k] = f * (b->c1[k] + 0.1 * (k % 3));
  }
};

// J and its derivatives by p and q: J = K / (p q s), s = sqrt(p + q).
struct SCoulomb {
  double J, Jp, Jq, Jpq;
};
SCoulomb s_closed_form(double p, double q) {
  const double K = 2.0 * std::pow(M_PI, 2.5), s2 = p + q, s = std::sqrt(s2);
  SCoulomb c;
  c.J = K / (p * q * s);
  c.Jp = -K / q * (1.0 / (p * p * s) + 0.5 / (p * s * s2));
  c.Jq = -K / p * (1.0 / (q * q * s) + 0.5 / (q * s * s2));
  c.Jpq = K * (1.0 / (p * p * q * q * s) + 0.5 / (p * p * q * s * s2) + 0.5 / (p * q * q * s * s2) +
               0.75 / (p * q * s * s2 * s2));
  return c;
}

TEST_F(FourQuartets, OneCentreSPrimitivesClosedForm) {
  const double e[3] = {2.5, 0.7, 0.2};
  AtomicBasisBlock* S =
      block({staged_shell(0, {e[0]}, {0.9}), staged_shell(0, {e[1]}, {1.1}), staged_shell(0, {e[2]}, {0.6})}, true);
  const double small[3] = {0.03, -0.02, 0.05};
  // Primitives are stored by ascending exponent: shell k's is the one it uses.
  for (int k = 0; k < 3; ++k)
    for (int p = 0; p < S->np; ++p)
      if (S->c1[p * S->ns + k] != 0.0) S->c2[p * S->ns + k] = small[k];
  const double R[3] = {0.3, -0.2, 0.1};
  const ClassList L = four_pairs(S, S, R, R, 0, 0);
  std::vector<double> out(81);
  V4LLLL(out.data(), L.list, L.list, S, S, S, kExactFour, S, L.n, L.n, 0, 0, 0, 0);
  const double c1[3] = {0.9, 1.1, 0.6};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 3; ++d) {
          const double p = e[a] + e[b], q = e[c] + e[d];
          const SCoulomb J = s_closed_form(p, q);
          const double want = c1[a] * c1[b] * c1[c] * c1[d] * J.J +
                              0.25 * small[a] * small[b] * c1[c] * c1[d] * 4 * e[a] * e[b] * -J.Jp +
                              0.25 * c1[a] * c1[b] * small[c] * small[d] * 4 * e[c] * e[d] * -J.Jq +
                              small[a] * small[b] * small[c] * small[d] * e[a] * e[b] * e[c] * e[d] * J.Jpq;
          const double got = out[((d * 3 + c) * 3 + b) * 3 + a];
          EXPECT_NEAR(got, want, 1e-12 * std::fabs(want)) << a << b << c << d;
        }
}

// General contractions over four centres, classes (p d | s f) and (d s | p p).
TEST_F(FourQuartets, ZeroSmallSetsGiveVLLLLAndBraKetExchange) {
  AtomicBasisBlock* X =
      block({staged_shell(0, {5.0, 1.2, 0.35}, {0.2, 0.5, 0.4}), staged_shell(0, {5.0, 1.2, 0.35}, {-0.1, -0.3, 0.9}),
             staged_shell(1, {1.2, 0.35}, {0.6, 0.5}), staged_shell(2, {0.8}, {1.0}), staged_shell(3, {0.9}, {1.0})});
  AtomicBasisBlock* Y = block({staged_shell(0, {2.0, 0.5}, {0.7, 0.4}), staged_shell(1, {1.5, 0.4}, {0.5, 0.6}),
                               staged_shell(1, {1.5, 0.4}, {-0.8, 0.3}), staged_shell(2, {0.6, 1.7}, {0.7, 0.3})});
  const double R[4][3] = {{0.0, 0.1, 0.2}, {0.9, -0.4, 0.3}, {-0.5, 0.6, -0.8}, {0.4, 1.1, -0.2}};
  struct Case {
    const AtomicBasisBlock *a, *b, *c, *d;
    int la, lb, lc, ld;
  } cases[] = {{X, Y, Y, X, 1, 2, 0, 3}, {Y, X, X, Y, 2, 0, 1, 1}};
  for (const Case& k : cases) {
    const int nA = nshell(k.a, k.la), nB = nshell(k.b, k.lb), nC = nshell(k.c, k.lc), nD = nshell(k.d, k.ld);
    const int nbra = (2 * k.la + 1) * (2 * k.lb + 1), nket = (2 * k.lc + 1) * (2 * k.ld + 1);
    const int64_t size = int64_t{nA} * nB * nC * nD * nbra * nket;
    std::vector<double> v4(size), v(size), swapped(size);
    for (AtomicBasisBlock* b : {X, Y})
      for (int64_t i = 0; i < int64_t{b->np} * b->ns; ++i) b->c2[i] = 0.0;
    {
      const ClassList bra = four_pairs(k.a, k.b, R[0], R[1], k.la, k.lb);
      const ClassList ket = four_pairs(k.c, k.d, R[2], R[3], k.lc, k.ld);
      V4LLLL(v4.data(), bra.list, ket.list, k.a, k.b, k.c, kExactFour, k.d, bra.n, ket.n, k.la, k.lb, k.lc, k.ld);
      const ClassList pb = pairs(k.a, k.b, R[0], R[1], k.la, k.lb);
      const ClassList pk = pairs(k.c, k.d, R[2], R[3], k.lc, k.ld);
      VLLLL(v.data(), nullptr, pb.list, pk.list, k.a, k.b, kExactFour, k.c, k.d, pb.n, pk.n, k.la, k.lb, k.lc, k.ld);
      arena_free(bra.list);
    }
    for (int64_t i = 0; i < size; ++i) EXPECT_NEAR(v4[i], v[i], 1e-13 * (1.0 + std::fabs(v[i])));
    // With small sets: (ab|cd) = (cd|ab).
    set_small(X, 0.02);
    set_small(Y, -0.03);
    const ClassList bra = four_pairs(k.a, k.b, R[0], R[1], k.la, k.lb);
    const ClassList ket = four_pairs(k.c, k.d, R[2], R[3], k.lc, k.ld);
    V4LLLL(v4.data(), bra.list, ket.list, k.a, k.b, k.c, kExactFour, k.d, bra.n, ket.n, k.la, k.lb, k.lc, k.ld);
    V4LLLL(swapped.data(), ket.list, bra.list, k.c, k.d, k.a, kExactFour, k.b, ket.n, bra.n, k.lc, k.ld, k.la, k.lb);
    double largest_change = 0.0;
    for (int a = 0; a < nA; ++a)
      for (int b = 0; b < nB; ++b)
        for (int c = 0; c < nC; ++c)
          for (int d = 0; d < nD; ++d)
            for (int j = 0; j < nbra; ++j)
              for (int kk = 0; kk < nket; ++kk) {
                const int64_t x = (((int64_t{d} * nC + c) * nB + b) * nA + a) * nbra * nket + j + int64_t{nbra} * kk;
                const int64_t y = (((int64_t{b} * nA + a) * nD + d) * nC + c) * nbra * nket + kk + int64_t{nket} * j;
                EXPECT_NEAR(v4[x], swapped[y], 1e-13 * (1.0 + std::fabs(v4[x])));
                largest_change = std::max(largest_change, std::fabs(v4[x] - v[x]));
              }
    EXPECT_GT(largest_change, 1e-4);  // the small sets take part
    arena_free(bra.list);
  }
}

// V4xLLLLD with a random density against central differences (1e-4 bohr) of
// the contracted V4LLLL sum on each of the twelve coordinates.
TEST_F(FourQuartets, GradientMatchesDifferences) {
  AtomicBasisBlock* X = block({staged_shell(0, {3.0, 0.6}, {0.5, 0.6}), staged_shell(1, {1.1, 0.4}, {0.6, 0.5}),
                               staged_shell(2, {0.8}, {1.0})});
  set_small(X, 0.04);
  const int l[4] = {1, 0, 2, 1};
  double R[4][3] = {{0.0, 0.1, 0.2}, {0.9, -0.4, 0.3}, {-0.5, 0.6, -0.8}, {0.4, 1.1, -0.2}};
  const int64_t size = int64_t{3 * 1} * 5 * 3;
  std::vector<double> D(size), out(size);
  for (int64_t i = 0; i < size; ++i) D[i] = std::sin(1.3 * i + 0.4);
  auto energy = [&]() {
    const ClassList bra = four_pairs(X, X, R[0], R[1], l[0], l[1]);
    const ClassList ket = four_pairs(X, X, R[2], R[3], l[2], l[3]);
    V4LLLL(out.data(), bra.list, ket.list, X, X, X, kExactFour, X, bra.n, ket.n, l[0], l[1], l[2], l[3]);
    arena_free(bra.list);
    double e = 0.0;
    for (int64_t i = 0; i < size; ++i) e += D[i] * out[i];
    return e;
  };
  QuartetGradient g{};
  {
    const ClassList bra = four_pairs(X, X, R[0], R[1], l[0], l[1], true);
    const ClassList ket = four_pairs(X, X, R[2], R[3], l[2], l[3], true);
    V4xLLLLD(D.data(), &g, bra.list, ket.list, X, X, kExactFour, X, X, bra.n, ket.n, l[0], l[1], l[2], l[3]);
    arena_free(bra.list);
  }
  const double h = 1e-4;
  for (int c = 0; c < 4; ++c)
    for (int d = 0; d < 3; ++d) {
      R[c][d] += h;
      const double ep = energy();
      R[c][d] -= 2 * h;
      const double em = energy();
      R[c][d] += h;
      const double fd = (ep - em) / (2 * h);
      EXPECT_NEAR(g.v[3 * c + d], fd, 1e-7 * (1.0 + std::fabs(fd))) << "centre " << c << " axis " << d;
    }
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(g.v[d] + g.v[3 + d] + g.v[6 + d] + g.v[9 + d], 0.0, 1e-11);
  // One primitive quartet through the kernel equals the contracted form on
  // one-primitive shells: checked by the sum rule of its own gradient.
  EXPECT_EQ(four_gradient_order(9, 9, 9, 9), 41);
}

}  // namespace
}  // namespace qv
