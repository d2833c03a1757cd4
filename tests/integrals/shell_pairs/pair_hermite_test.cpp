// Hermite expansions of spherical pair products evaluated at points against
// the products themselves (solid harmonics times Gaussians, evaluated
// directly), their centre derivatives against finite differences in the
// centres, the magnetic factor and the gradient products of the
// four-component forms against finite differences in the electron
// position; the normalisation of the lists; one-centre arrays in closed form.
#include "integrals/shell_pairs/pair_hermite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/derivative_tables.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_expansion.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Solid harmonic s of degree l at v.
double solid(int l, int s, const double* v) {
  // The 19 x 55 buffer fits degrees up to 9: 2l + 1 = 19 harmonics by (l + 1)(l + 2)/2 = 55
  // monomials. The harmonic index runs fastest, hence the stride 2l + 1 in the sum.
  std::vector<double> C(19 * 55);
  solid_cl(l, C.data());
  const int8_t* t = cartlist(l);
  double r = 0.0;
  for (int i = 0; i < ncart(l); ++i)
    r += C[s + (2 * l + 1) * i] * std::pow(v[0], t[3 * i]) * std::pow(v[1], t[3 * i + 1]) * std::pow(v[2], t[3 * i + 2]);
  return r;
}

// Primitive g = S_ls(r - R) exp(-a |r - R|^2).
double gauss(int l, int s, double a, const double* R, const double* r) {
  const double v[3] = {r[0] - R[0], r[1] - R[1], r[2] - R[2]};
  return solid(l, s, v) * std::exp(-a * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// Two primitive shells: degrees, exponents and absolute centres. The centres must stay absolute
// because the magnetic form depends on the origin.
struct Pair {
  int lA, lB;
  double a, b;
  double A[3], B[3];
};

// The expansion of one form; tables built as the list routines build them.
enum PairForm { kPlain, kX, kXY, kH, k44, k44X };

// Returns the blocks with the Hermite index fastest, then the component, then sA, then sB. The
// factor exp(-ab/p R^2) is left out, and evaluate() puts it back.
std::vector<double> expand(PairForm f, const Pair& q) {
  // How far the degrees in E must exceed lA and lB: each derivative of a Gaussian raises the power
  // by one, so second derivatives need two more. Without the margin the Cxx routines would read
  // entries that xxcoef has not filled.
  const int raise = f == kPlain ? 0 : f == kXY || f == k44X ? 2 : 1;
  // The degree the form adds to lA + lB. It differs from raise: k44 takes one gradient on each
  // shell, so each rises by one but the product by two, and k44X adds one more for the centre
  // derivative.
  const int extra = f == kPlain ? 0 : f == kX || f == kH ? 1 : f == k44X ? 3 : 2;
  // Indexed by PairForm, so the order must follow the enum. The counts are 7 = 1 + 6 first
  // derivatives, 28 = 7 + 21 second derivatives, 4 = 1 + 3 magnetic components and 35 = 5 x 7.
  const int comps[] = {1, 7, 28, 4, 5, 35};
  // Number of Hermite terms up to degree L = lA + lB + extra, (L + 1)(L + 2)(L + 3)/6. For degrees
  // 2 and 3 in form kX, L = 6 and h = 7 * 8 * 9 / 6 = 84.
  const int h = (q.lA + q.lB + extra + 1) * (q.lA + q.lB + extra + 2) * (q.lA + q.lB + extra + 3) / 6;
  const double p = q.a + q.b;
  double P[3];
  for (int d = 0; d < 3; ++d) P[d] = (q.a * q.A[d] + q.b * q.B[d]) / p;
  std::vector<double> T(8 * 3 * kHermTable);
  double *E[3], *I[3], *J[3], *II[3], *JJ[3], *IJ[3], *IIJ[3], *IJJ[3];
  for (int d = 0; d < 3; ++d) {
    E[d] = &T[(0 + d) * kHermTable];
    I[d] = &T[(3 + d) * kHermTable];
    J[d] = &T[(6 + d) * kHermTable];
    II[d] = &T[(9 + d) * kHermTable];
    JJ[d] = &T[(12 + d) * kHermTable];
    IJ[d] = &T[(15 + d) * kHermTable];
    IIJ[d] = &T[(18 + d) * kHermTable];
    IJJ[d] = &T[(21 + d) * kHermTable];
    // E comes first because the Cxx tables below are built from it. The magnetic factor is linear
    // in r, so kH needs one extra power on one shell only, here the first.
    xxcoef(E[d], q.lA + raise, q.lB + (f == kH ? 0 : raise), q.A[d] - P[d], q.B[d] - P[d], p);
    if (f != kPlain && f != kH) {
      CxxI(I[d], E[d], q.lA, q.lB, q.a);
      CxxJ(J[d], E[d], q.lA, q.lB, q.b);
      CxxIJ(IJ[d], E[d], q.lA, q.lB, q.a, q.b);
    }
    if (f == kXY || f == k44X) {
      CxxII(II[d], E[d], q.lA, q.lB, q.a);
      CxxJJ(JJ[d], E[d], q.lA, q.lB, q.b);
    }
    if (f == k44X) {
      CxxIIJ(IIJ[d], E[d], q.lA, q.lB, q.a, q.b);
      CxxIJJ(IJJ[d], E[d], q.lA, q.lB, q.a, q.b);
    }
  }
  MonomialDegrees Lx;
  const int32_t* Ixyz;
  initLxyz(&Lx, &Ixyz, nullptr);
  std::vector<double> out(int64_t{comps[f]} * (2 * q.lA + 1) * (2 * q.lB + 1) * h);
  switch (f) {
    case kPlain:
      daaij(out.data(), E[0], E[1], E[2], Ixyz, Lx, h, q.lA, q.lB);
      break;
    case kX:
      daaxij(out.data(), E[0], E[1], E[2], I[0], I[1], I[2], J[0], J[1], J[2], Ixyz, Lx, h, q.lA, q.lB);
      break;
    case kXY:
      daaxyij(out.data(), E[0], E[1], E[2], I, J, II, JJ, IJ, Ixyz, Lx, h, q.lA, q.lB);
      break;
    case kH:
      daahij(out.data(), E[0], E[1], E[2], Ixyz, Lx, q.A[0], q.A[1], q.A[2], q.B[0], q.B[1], q.B[2], h, q.lA, q.lB);
      break;
    case k44:
      d44aaij(out.data(), E[0], E[1], E[2], I, J, IJ, Ixyz, Lx, h, q.lA, q.lB);
      break;
    case k44X:
      d44aaxij(out.data(), E[0], E[1], E[2], I, J, II, IJ, JJ, IIJ, IJJ, Ixyz, Lx, h, q.lA, q.lB);
      break;
  }
  // Kept as a double so that one vector carries both data and stride; callers read it with back(),
  // and the block data end one element earlier.
  out.push_back(h);  // the length of a block, last
  return out;
}

// exp(-mu R^2) sum_t block(t) Lambda_t(r), Lambda_t = d^t/dP^t exp(-p|r-P|^2).
double evaluate(const double* block, int h, const Pair& q, const double* r) {
  const double p = q.a + q.b;
  double P[3], R2 = 0.0, H[3][30];
  for (int d = 0; d < 3; ++d) {
    P[d] = (q.a * q.A[d] + q.b * q.B[d]) / p;
    R2 += (q.A[d] - q.B[d]) * (q.A[d] - q.B[d]);
    const double x = r[d] - P[d];
    H[d][0] = std::exp(-p * x * x);
    H[d][1] = 2 * p * x * H[d][0];
    // Follows from differentiating 2p(x - P) H_0 t times in P: the linear factor survives at most
    // one derivative, which gives the -2pt H_{t-1} term. Order 29 is the last one filled, well
    // above the degree 2 + 3 + 3 = 8 reached here.
    for (int t = 1; t + 1 < 30; ++t) H[d][t + 1] = 2 * p * x * H[d][t] - 2 * p * t * H[d][t - 1];
  }
  double s = 0.0;
  // h counts complete degrees, so pos meets it exactly at the end of a degree and the inner loop
  // cannot run past the block.
  for (int L = 0, pos = 0; pos < h; ++L) {
    const int8_t* t = cartlist(L);
    for (int i = 0; i < ncart(L); ++i, ++pos) s += block[pos] * H[0][t[3 * i]] * H[1][t[3 * i + 1]] * H[2][t[3 * i + 2]];
  }
  return s * std::exp(-q.a * q.b / p * R2);
}

// The third pair has both centres at one point: the exponential factor is 1 and B - A is zero, so
// its magnetic components must vanish.
const Pair kPairs[] = {{2, 3, 0.9, 1.3, {0.1, -0.2, 0.3}, {-0.4, 0.5, 0.2}},
                       {1, 0, 1.7, 0.6, {0.0, 0.3, -0.1}, {0.2, -0.3, 0.4}},
                       {0, 2, 0.8, 1.1, {0.3, 0.1, 0.0}, {0.3, 0.1, 0.0}}};
const double kPoints[][3] = {{0.2, 0.1, -0.3}, {-0.5, 0.4, 0.6}, {0.7, -0.2, 0.1}};

class PairData : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
};

TEST_F(PairData, ExpansionsAtPoints) {
  // Central differences have a truncation error of order h^2 = 1e-10 and a rounding error near
  // 1e-16 / h = 1e-11, both far below the 1e-7 tolerances.
  const double h = 1e-5;
  for (const Pair& q : kPairs) {
    const auto plain = expand(kPlain, q), x = expand(kX, q), xy = expand(kXY, q), mag = expand(kH, q),
               spin = expand(k44, q), spinx = expand(k44X, q);
    const int nA = 2 * q.lA + 1, nB = 2 * q.lB + 1;
    // First-derivative expansions with each centre coordinate moved by +-h.
    std::vector<double> xs[6][2];
    Pair moved[6][2];
    for (int c = 0; c < 6; ++c)
      for (int s = 0; s < 2; ++s) {
        moved[c][s] = q;
        // Coordinates 0 to 5 are Ax, Ay, Az, Bx, By, Bz. Index s = 0 holds the positive step and s
        // = 1 the negative one, the order the differences below rely on.
        double* centre = c < 3 ? moved[c][s].A : moved[c][s].B;
        centre[c % 3] += s == 0 ? h : -h;
        xs[c][s] = expand(kX, moved[c][s]);
      }
    auto block = [&](const std::vector<double>& v, int c, int sB, int sA, int k) {
      const int len = static_cast<int>(v.back());
      return v.data() + (int64_t{(sB * nA + sA) * c + k}) * len;
    };
    for (const double* r : kPoints)
      for (int sB = 0; sB < nB; ++sB)
        for (int sA = 0; sA < nA; ++sA) {
          auto product = [&](const double* A, const double* B, const double* at) {
            return gauss(q.lA, sA, q.a, A, at) * gauss(q.lB, sB, q.b, B, at);
          };
          const double ref = product(q.A, q.B, r);
          EXPECT_NEAR(evaluate(block(plain, 1, sB, sA, 0), static_cast<int>(plain.back()), q, r), ref, 1e-12);
          // Centre derivatives: components 1..6 of x, and 7..27 of xy against
          // differences of the first derivatives.
          for (int c = 0; c < 6; ++c) {
            Pair m = q, pl = q;
            double* up = c < 3 ? pl.A : pl.B;
            double* down = c < 3 ? m.A : m.B;
            up[c % 3] += h;
            down[c % 3] -= h;
            const double fd = (product(pl.A, pl.B, r) - product(m.A, m.B, r)) / (2 * h);
            EXPECT_NEAR(evaluate(block(x, 7, sB, sA, 1 + c), static_cast<int>(x.back()), q, r), fd, 1e-7);
            EXPECT_NEAR(evaluate(block(xy, 28, sB, sA, 1 + c), static_cast<int>(xy.back()), q, r), fd, 1e-7);
          }
          // Components 7 to 27 in storage order: six AA pairs as a packed triangle, six BB pairs
          // likewise, then nine mixed pairs with the A direction fastest. Component 7 + 13 = 20,
          // for example, is d2/dAy dAx's mixed counterpart d2/dAy dBx.
          const int second[21][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 3}, {3, 4}, {4, 4}, {3, 5}, {4, 5},
                                     {5, 5}, {0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4}, {2, 4}, {0, 5}, {1, 5}, {2, 5}};
          for (int k = 0; k < 21; ++k) {
            const int c1 = second[k][0], c2 = second[k][1];
            const auto &xp = xs[c2][0], &xm = xs[c2][1];
            // Each side is evaluated with its own moved pair, because P and the exponential factor
            // shift with the centre too. Using q for both would lose those parts of the
            // derivative.
            const double fd = (evaluate(block(xp, 7, sB, sA, 1 + c1), static_cast<int>(xp.back()), moved[c2][0], r) -
                               evaluate(block(xm, 7, sB, sA, 1 + c1), static_cast<int>(xm.back()), moved[c2][1], r)) /
                              (2 * h);
            EXPECT_NEAR(evaluate(block(xy, 28, sB, sA, 7 + k), static_cast<int>(xy.back()), q, r), fd, 2e-6) << k;
          }
          // Magnetic factor: ((B - A) x r) times the product.
          const double D[3] = {q.B[0] - q.A[0], q.B[1] - q.A[1], q.B[2] - q.A[2]};
          // r is the absolute position, not one relative to a centre, which is why daahij is given
          // the coordinates of A and B themselves.
          const double cr[3] = {D[1] * r[2] - D[2] * r[1], D[2] * r[0] - D[0] * r[2], D[0] * r[1] - D[1] * r[0]};
          for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(evaluate(block(mag, 4, sB, sA, 1 + c), static_cast<int>(mag.back()), q, r), cr[c] * ref, 1e-11);
          // Gradient products: grad gA . grad gB and the z, x, y of grad gA x grad gB.
          double gA[3], gB[3];
          for (int d = 0; d < 3; ++d) {
            double rp[3] = {r[0], r[1], r[2]}, rm[3] = {r[0], r[1], r[2]};
            rp[d] += h;
            rm[d] -= h;
            gA[d] = (gauss(q.lA, sA, q.a, q.A, rp) - gauss(q.lA, sA, q.a, q.A, rm)) / (2 * h);
            gB[d] = (gauss(q.lB, sB, q.b, q.B, rp) - gauss(q.lB, sB, q.b, q.B, rm)) / (2 * h);
          }
          const double want[5] = {ref, gA[0] * gB[0] + gA[1] * gB[1] + gA[2] * gB[2], gA[0] * gB[1] - gA[1] * gB[0],
                                  gA[1] * gB[2] - gA[2] * gB[1], gA[2] * gB[0] - gA[0] * gB[2]};
          for (int c = 0; c < 5; ++c) {
            // The five undifferentiated components lead the 35 of the derivative form, so the same
            // reference values serve both expansions.
            EXPECT_NEAR(evaluate(block(spin, 5, sB, sA, c), static_cast<int>(spin.back()), q, r), want[c], 1e-7) << c;
            EXPECT_NEAR(evaluate(block(spinx, 35, sB, sA, c), static_cast<int>(spinx.back()), q, r), want[c], 1e-7);
          }
        }
    // Translation invariance: d/dAx + d/dBx of the product is -d/dx, so the
    // two components sum to the value shifted by one order in t.
    const int len = static_cast<int>(x.back());
    for (int k = 0; k < nA * nB; ++k) {
      const double* v = x.data() + int64_t{7 * k} * len;
      for (int L = 0, pos = 0; L <= q.lA + q.lB; ++L) {
        const int8_t* t = cartlist(L);
        for (int i = 0; i < ncart(L); ++i, ++pos)
          for (int d = 0; d < 3; ++d) {
            const int e[3] = {t[3 * i] + (d == 0), t[3 * i + 1] + (d == 1), t[3 * i + 2] + (d == 2)};
            // A joint shift of A and B leaves R alone and moves P, and d/dP turns Lambda_t into
            // Lambda_{t+1}. So the value's coefficient at t must reappear one order up: position 0
            // with d = 2 gives e = (0, 0, 1), which is position 3.
            const int up = cartpos_table()[e[0] + 23 * e[1] + 529 * e[2]];
            EXPECT_NEAR(v[(1 + d) * len + up] + v[(4 + d) * len + up], v[pos], 1e-12);
          }
      }
    }
  }
}

TEST_F(PairData, NormalisationOfListKinds) {
  StagedShell sa = staged_shell(0, {1.2}, {1.0}), sb = staged_shell(0, {0.7}, {-1.0});
  AtomicBasisBlock* A = atbset(&sa, 1, 0);
  AtomicBasisBlock* B = atbset(&sb, 1, 0);
  atbnorm(A, 0);
  atbnorm(B, 0);
  const double RA[3] = {0.0, 0.0, 0.0}, RB[3] = {0.3, 0.0, 0.4};
  const double cA = A->c1[0], cB = B->c1[0];
  // The negative coefficient is what separates the two list kinds below, so the test stops if
  // normalisation has changed its sign.
  ASSERT_LT(cB, 0.0);
  const double p = 1.9, K = 2.0 * std::pow(M_PI, 2.5) * std::exp(-1.2 * 0.7 * 0.25 / p) / std::pow(p, 1.5);
  PrimitivePair* list;
  int32_t n;
  setdLL(&list, &n, A, B, RA, RB, 1e-14, 0, 0, 0, 1);
  prodLL(list, A, B, RA, RB, n, 0, 0);
  // Density times prefactor is K here, so the class list carries neither the coefficients nor
  // their sign. In the shell-pair list below the same product is K cA cB, with the sign in the
  // density.
  EXPECT_NEAR(list[0].density[0], 1.0 / (std::fabs(cA) * std::fabs(cB)), 1e-12);
  EXPECT_NEAR(list[0].prefactor, K * std::fabs(cA * cB), 1e-12);
  EXPECT_EQ(list[0].kind, kPrefactorClass);
  arena_free(list);
  PrimitivePair** table;
  int32_t* counts;
  setdbbij(&table, &counts, A, B, RA, RB, 1e-14, 0, 1);
  prodbbij(table, A, B, RA, RB);
  EXPECT_NEAR(table[0][0].density[0], -1.0, 1e-14);  // opposite signs: negative array
  EXPECT_NEAR(table[0][0].prefactor, K * std::fabs(cA * cB), 1e-12);
  EXPECT_EQ(table[0][0].kind, kPrefactorShellPair);
  arena_free(table);
  // First-derivative form: the value component is zero at degree lA + lB + 1.
  StagedShell sp = staged_shell(1, {0.9}, {1.0});
  AtomicBasisBlock* Pb = atbset(&sp, 1, 0);
  atbnorm(Pb, 0);
  // The last two arguments are the added degree 1 and the 7 components. Each block thus reaches
  // degree 2 and has 10 terms, of which positions 4 to 9 are degree 2.
  setdLL(&list, &n, Pb, B, RA, RB, 1e-14, 1, 0, 1, 7);
  prodxLL(list, Pb, B, RA, RB, n, 1, 0);
  for (int s = 0; s < 3; ++s)
    for (int pos = h3(1); pos < h3(2); ++pos) EXPECT_EQ(list[0].density[s * 7 * h3(2) + pos], 0.0);
  // The 21 blocks are the 3 p functions times 7 components, and 0.9 + 0.7 is the exponent sum of
  // the pair.
  const double Q = qaaij(list[0].density, 2, 21, 0.9 + 0.7);
  EXPECT_NEAR(Q, 1.0 / (Pb->c1[0] * std::fabs(cB)), 1e-10);  // the largest self-interaction is 1 after scaling
  arena_free(list);
}

TEST_F(PairData, OneCentreArrays) {
  StagedShell sh[2] = {staged_shell(0, {0.8}, {1.0}), staged_shell(1, {0.8}, {1.0})};
  AtomicBasisBlock* A = atbset(sh, 2, 0);
  atbnorm(A, 0);
  const double C[3] = {0.2, 0.1, 0.0};
  PrimitivePair* list;
  int32_t n;
  setdL(&list, &n, A, C, 1, 1);
  ASSERT_EQ(n, 1);
  prodL(list, n, A, C, 1);
  // A p harmonic is sqrt3 x, and x exp(-a x^2) equals 1/(2a) times the first derivative in the
  // centre. For a = 0.8 this gives 1.0825.
  const double w = std::sqrt(3.0) / (2 * 0.8);
  const int pos[3] = {3, 1, 2};  // z, x, y within degree 1 (after the s term)
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 4; ++t) EXPECT_NEAR(list[0].density[4 * s + t], t == pos[s] ? w : 0.0, 1e-14);
  arena_free(list);
  PrimitivePair* fits;
  prodb(&fits, C, A);
  EXPECT_EQ(fits[0].prefactor, 1.0);
  EXPECT_EQ(fits[0].L, 1);
  EXPECT_NEAR(fits[0].density[0], std::pow(0.8, -1.5), 1e-14);  // s block, then three p blocks
  // Blocks have four terms, so the first p function (z) starts at 4, and its z coefficient lies at
  // offset 3.
  EXPECT_NEAR(fits[0].density[4 + 3], std::pow(0.8, -1.5) * w, 1e-14);
  arena_free(fits);
  double out = 0.0;
  const double ea = 0.5, eb = 0.7, ca = 0.3, cb = -1.1;
  prodqii(&out, &ea, &eb, &ca, &cb, 1, 1, 0, 0);
  // Two s functions on one centre have no exponential factor, so the overlap is ca cb (pi / (0.5 +
  // 0.7))^(3/2).
  EXPECT_NEAR(out, ca * cb * std::pow(M_PI / 1.2, 1.5), 1e-14);
}

// The self-interaction needs Boys order 2d <= 40: a class of two degree-9
// shells in the four-component derivative form (d = 21) stops.
TEST_F(PairData, DegreeAboveTheBoysLimitStops) {
  StagedShell s9 = staged_shell(9, {1.0}, {1.0});
  AtomicBasisBlock* A = atbset(&s9, 1, 0);
  const double R[3] = {0.0, 0.0, 0.0};
  PrimitivePair fake{};
  // The degree is 9 + 9 + 3 = 21, which would need Boys order 42. The zeroed record holds no
  // expansion, so the stop has to come from the degrees.
  QV_EXPECT_STOP(prod4xLL(&fake, A, A, R, R, 1, 9, 9), "prod4xLL: pair degree 21 exceeds 20");
}

}  // namespace
}  // namespace qv
