// Point kernels of the exchange-correlation drivers against dense algebra
// written here: the derivative blocks are read back as an 8 x 8 (x 8) tensor
// over (alpha rho, x, y, z, beta rho, x, y, z) from their layout tables, and
// every contraction is the plain sum over that tensor. The translational
// transforms against their defining sums, the product-rule scatters against
// a dense 3N x 3N assembly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/xc/xc_blocks.hpp"
#include "dft/grids/gradient_transforms.hpp"
#include "dft/grids/weight_kernels.hpp"
#include "dft/grids/xc_kernels.hpp"

namespace qv {
namespace {

using xc_test::Blocks;

// Deterministic values in (-1, 1).
struct Lcg {
  // The seed is fixed and each test builds its own generator, so a run repeats exactly. The order
  // of draws is part of the data: one extra draw shifts every value taken after it.
  uint64_t s = 12345;
  double next() {
    // Unsigned arithmetic wraps modulo 2^64, which is the modulus this recurrence relies on.
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the upper 53 bits, which a double holds exactly. Dividing by 2^53 gives a
    // value below 1, then the range is stretched: a shifted value of 2^52 becomes 0.5 and ends as
    // 0.
    return static_cast<double>(s >> 11) / 9007199254740992.0 * 2.0 - 1.0;
  }
};

// The entries need not come from a real functional: the contractions are linear in them, so
// arbitrary numbers exercise every term. The generator is taken by reference so that later draws
// continue its sequence.
Blocks random_blocks(Lcg& r) {
  Blocks b;
  for (auto& x : b.v1[0]) x = r.next();
  for (auto& x : b.v1[1]) x = r.next();
  for (auto& x : b.v2aa) x = r.next();
  for (auto& x : b.v2ab) x = r.next();
  for (auto& x : b.v2bb) x = r.next();
  for (auto& x : b.v3aaa) x = r.next();
  for (auto& x : b.v3aab) x = r.next();
  for (auto& x : b.v3abb) x = r.next();
  for (auto& x : b.v3bbb) x = r.next();
  return b;
}

// Changes of both spins: n blocks of 8 per spin, entries 4-7 marked.
std::vector<double> changes(Lcg& r, int n) {
  // Each block has stride 8 but carries data in entries 0-3 only. The 99.0 in the rest would push
  // a sum far beyond the tolerances if a kernel read it.
  std::vector<double> x(8 * n);
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < 8; ++i) x[8 * k + i] = i < 4 ? r.next() : 99.0;
  return x;
}

// Dense helpers over the 8 variables; u = (alpha block, beta block), m = 4
// (gradient level 1) or 1 (density entries only).
double d1u(const Blocks& b, const double* a, const double* c, int m) {
  double s = 0.0;
  // With m = 1 only variables 0 and 4, the two densities, contribute; with m = 4 all eight do.
  for (int i = 0; i < m; ++i) s += b.d1(i) * a[i] + b.d1(4 + i) * c[i];
  return s;
}
void d2u(double* oa, double* ob, const Blocks& b, const double* a, const double* c, int m) {
  for (int i = 0; i < m; ++i) {
    // Both sums accumulate, so they start from zero. Entries from m upwards are never set, and
    // callers must loop over i < m only.
    oa[i] = ob[i] = 0.0;
    for (int j = 0; j < m; ++j) {
      oa[i] += b.d2(i, j) * a[j] + b.d2(i, 4 + j) * c[j];
      ob[i] += b.d2(4 + i, j) * a[j] + b.d2(4 + i, 4 + j) * c[j];
    }
  }
}
void d3uu(double* oa, double* ob, const Blocks& b, const double* a, const double* c, int m) {
  // Joins the two spin blocks into one vector of eight: index 5, for example, is entry 1 of the
  // beta block.
  auto u = [&](int v) { return v < 4 ? a[v] : c[v - 4]; };
  for (int i = 0; i < m; ++i) {
    oa[i] = ob[i] = 0.0;
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 8; ++k) {
        // j % 4 is the entry within its spin block. For m = 1 only 0 and 4 pass, leaving four of
        // the 64 pairs; for m = 4 nothing is skipped. The result is the full double sum, and
        // callers supply any factor of one half.
        if (j % 4 >= m || k % 4 >= m) continue;
        oa[i] += b.d3(i, j, k) * u(j) * u(k);
        ob[i] += b.d3(4 + i, j, k) * u(j) * u(k);
      }
  }
}

// The parameter is the gradient level g handed to the kernels; the tests derive the number m of
// active entries from it.
class XcKernels : public testing::TestWithParam<int> {};

TEST_P(XcKernels, PotentialChangesAgainstDenseSums) {
  const int g = GetParam(), m = g != 0 ? 4 : 1;
  Lcg r;
  const Blocks b = random_blocks(r);
  const int n = 3;
  std::vector<double> a = changes(r, n), c = changes(r, n);
  // The -7.0 fill shows two things: results that equal the reference without an offset were
  // assigned, not added, and entries that still hold -7.0 were not written.
  std::vector<double> oa(8 * n, -7.0), ob(8 * n, -7.0), qa(8 * n, -7.0), qb(8 * n, -7.0);
  vxc1(oa.data(), ob.data(), a.data(), c.data(), b.v2aa, b.v2ab, b.v2bb, g, n);
  // The quadratic term is expected as the plain sum over both changes, without the Taylor factor
  // of one half.
  vxc2(b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, a.data(), c.data(), qa.data(), qb.data(), g, n);
  for (int k = 0; k < n; ++k) {
    double ea[4], eb[4], fa[4], fb[4];
    d2u(ea, eb, b, &a[8 * k], &c[8 * k], m);
    d3uu(fa, fb, b, &a[8 * k], &c[8 * k], m);
    for (int i = 0; i < 8; ++i) {
      if (i < m) {
        EXPECT_NEAR(oa[8 * k + i], ea[i], 1e-14);
        EXPECT_NEAR(ob[8 * k + i], eb[i], 1e-14);
        EXPECT_NEAR(qa[8 * k + i], fa[i], 1e-13);
        EXPECT_NEAR(qb[8 * k + i], fb[i], 1e-13);
      } else {  // entries outside the level keep what they held
        EXPECT_EQ(oa[8 * k + i], -7.0);
        EXPECT_EQ(qb[8 * k + i], -7.0);
      }
    }
  }
  // Single density: the same-spin block alone.
  std::vector<double> s(8 * n, -7.0);
  // Only the alpha change and the alpha-alpha block go in, so the reference has no cross-spin
  // term.
  vxc1a(s.data(), a.data(), b.v2aa, g, n);
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < m; ++i) {
      double t = 0.0;
      for (int j = 0; j < m; ++j) t += b.d2(i, j) * a[8 * k + j];
      EXPECT_NEAR(s[8 * k + i], t, 1e-14);
    }
  // n <= 0 writes nothing.
  std::vector<double> z(8, -7.0);
  // One buffer can serve as both outputs because neither may be written. Zero and a negative count
  // are both tried.
  vxc1(z.data(), z.data(), a.data(), c.data(), b.v2aa, b.v2ab, b.v2bb, g, 0);
  vxc2(b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, a.data(), c.data(), z.data(), z.data(), g, -1);
  vxc1a(z.data(), a.data(), b.v2aa, g, 0);
  for (double x : z) EXPECT_EQ(x, -7.0);
}

TEST_P(XcKernels, TaylorExpansionsAndEnergyTerms) {
  const int g = GetParam(), m = g != 0 ? 4 : 1;
  Lcg r;
  const Blocks b = random_blocks(r);
  std::vector<double> a = changes(r, 1), c = changes(r, 1);
  double e1 = d1u(b, a.data(), c.data(), m), t2a[4], t2b[4], t3a[4], t3b[4];
  d2u(t2a, t2b, b, a.data(), c.data(), m);
  d3uu(t3a, t3b, b, a.data(), c.data(), m);
  const double e2 = d1u(Blocks(), a.data(), c.data(), m) + [&] {
    double s = 0.0;
    // t2a and t2b already hold V2 times the change, so this dot product over both spins completes
    // the quadratic form. The expected energies take half of it.
    for (int i = 0; i < m; ++i) s += t2a[i] * a[i] + t2b[i] * c[i];
    return s;
  }();
  // At order 1 the energy is linear and its potential is V1. At orders 2 and 3 the energy gains
  // half the quadratic form and the potential gains V2 times the change, so va and vb stay the
  // derivative of e. Order 3 must give the same as order 2 here.
  for (int order : {1, 2, 3}) {
    double e, va[4], vb[4], wa[4], wb[4], f;
    vd2xc(&e, va, vb, b.v1[0], b.v1[1], b.v2aa, b.v2ab, b.v2bb, a.data(), c.data(), g, order);
    EXPECT_NEAR(e, order == 1 ? e1 : e1 + 0.5 * e2, 1e-13) << order;
    for (int i = 0; i < m; ++i) EXPECT_NEAR(va[i], b.v1[0][i] + (order == 1 ? 0.0 : t2a[i]), 1e-14);
    // This call overwrites va and vb, so va from vd2xc is compared before it. The second pair, wa
    // and wb, runs one order further than the first: it has the V2 term already at order 1 and
    // half the V3 term from order 2.
    v1d2xc(&f, va, vb, wa, wb, b.v1[0], b.v1[1], b.v2aa, b.v2ab, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb,
           a.data(), c.data(), g, order);
    EXPECT_NEAR(f, order == 1 ? e1 : e1 + 0.5 * e2, 1e-13);
    for (int i = 0; i < m; ++i) {
      EXPECT_NEAR(vb[i], b.v1[1][i] + (order == 1 ? 0.0 : t2b[i]), 1e-14);
      EXPECT_NEAR(wb[i], b.v1[1][i] + t2b[i] + (order == 1 ? 0.0 : 0.5 * t3b[i]), 1e-13);
      EXPECT_NEAR(wa[i], b.v1[0][i] + t2a[i] + (order == 1 ? 0.0 : 0.5 * t3a[i]), 1e-13);
    }
  }
  // Zero change: e = 0 and every potential V1.
  const double zero[8] = {};
  double e, va[4], vb[4], wa[4], wb[4];
  v1d2xc(&e, va, vb, wa, wb, b.v1[0], b.v1[1], b.v2aa, b.v2ab, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, zero, zero,
         g, 2);
  // Exact equality is fair because every term of the expansion has a factor of zero.
  EXPECT_EQ(e, 0.0);
  for (int i = 0; i < m; ++i) EXPECT_EQ(wa[i], b.v1[0][i]);
  // e2xc: acc += V1.x + (V2.y).y / 4; e2xc1 its derivatives.
  std::vector<double> x = changes(r, 1), xb = changes(r, 1), y = changes(r, 1), yb = changes(r, 1);
  // A nonzero start shows that e2xc adds to the accumulator and does not replace it.
  double acc = 0.5;
  e2xc(&acc, b.v1[0], b.v1[1], b.v2aa, b.v2ab, b.v2bb, x.data(), xb.data(), y.data(), yb.data(), g);
  double ya[4], yb2[4];
  d2u(ya, yb2, b, y.data(), yb.data(), m);
  double yy = 0.0;
  for (int i = 0; i < m; ++i) yy += ya[i] * y[i] + yb2[i] * yb[i];
  EXPECT_NEAR(acc, 0.5 + d1u(b, x.data(), xb.data(), m) + 0.25 * yy, 1e-13);
  acc = 0.25;
  e2xc(&acc, b.v1[0], b.v1[1], b.v2aa, b.v2ab, b.v2bb, zero, zero, zero, zero, g);
  EXPECT_EQ(acc, 0.25);
  const int n = 2;
  // Each p and q pair is the alpha and beta part of one set of changes. The output has one element
  // more than n, as a guard against writing past the end.
  std::vector<double> p1 = changes(r, n), q1 = changes(r, n), p2 = changes(r, n), q2 = changes(r, n),
                      p3 = changes(r, n), q3 = changes(r, n), out(n + 1, -7.0);
  e2xc1(out.data(), b.v1[0], b.v1[1], b.v2aa, b.v2ab, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, x.data(), xb.data(),
        y.data(), yb.data(), p1.data(), q1.data(), p2.data(), q2.data(), p3.data(), q3.data(), g, n);
  double Aa[4], Ab[4], Ba[4], Bb[4];
  // With E = V1.x + (V2.y).y / 4, varying the density variables through V1 gives V2.x, and through
  // V2 gives a quarter of V3.y.y. These two contractions are the same for each k.
  d2u(Aa, Ab, b, x.data(), xb.data(), m);
  d3uu(Ba, Bb, b, y.data(), yb.data(), m);
  for (int k = 0; k < n; ++k) {
    const double* d1a = &p1[8 * k];
    const double* d1b = &q1[8 * k];
    // The first term belongs to p1 and q1 acting on V1 directly, the second to p2 and q2 as the
    // change of x. In the loop below, p3 and q3 change y; the symmetric quadratic form yields two
    // equal terms, so the factor 1/4 becomes 1/2.
    double s = d1u(b, d1a, d1b, m) + d1u(b, &p2[8 * k], &q2[8 * k], m);
    for (int i = 0; i < m; ++i)
      s += (Aa[i] + 0.25 * Ba[i]) * d1a[i] + (Ab[i] + 0.25 * Bb[i]) * d1b[i] + 0.5 * (ya[i] * p3[8 * k + i] + yb2[i] * q3[8 * k + i]);
    EXPECT_NEAR(out[k], s, 1e-12) << k;
  }
  // The extra element guards against a write past n.
  EXPECT_EQ(out[n], -7.0);
}

TEST_P(XcKernels, ChainRuleOfEnergyDerivatives) {
  const int g = GetParam(), m = g != 0 ? 4 : 1;
  Lcg r;
  const Blocks b = random_blocks(r);
  const int n = 4;
  std::vector<double> a = changes(r, n), c = changes(r, n), a2 = changes(r, n * n), c2 = changes(r, n * n);
  std::vector<double> E1(n), E2(n * n, -7.0), F1(n), F2(n * n, -7.0), G1(n);
  // The second derivatives are V1 on the mixed changes plus V2 between the changes of i and k,
  // stored at i * n + k for k <= i. With n = 4 and i = 1, elements 4 and 5 are written and 6 and 7
  // keep -7.0.
  exc2(E1.data(), E2.data(), a.data(), c.data(), a2.data(), c2.data(), b.v1[0], b.v1[1], b.v2aa, b.v2ab, b.v2bb, n,
       g);
  exc1(G1.data(), a.data(), c.data(), b.v1[0], b.v1[1], n, g);
  exc2a(F1.data(), F2.data(), a.data(), a2.data(), b.v1[0], b.v2aa, n, g);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(E1[i], d1u(b, &a[8 * i], &c[8 * i], m), 1e-14);
    // Exact equality requires both routines to form the first derivatives with identical rounding.
    EXPECT_EQ(G1[i], E1[i]);
    double ta[4], tb[4];
    d2u(ta, tb, b, &a[8 * i], &c[8 * i], m);
    for (int k = 0; k < n; ++k) {
      if (k > i) {
        EXPECT_EQ(E2[i * n + k], -7.0);
        EXPECT_EQ(F2[i * n + k], -7.0);
        continue;
      }
      double s = d1u(b, &a2[8 * (i * n + k)], &c2[8 * (i * n + k)], m), t = 0.0, u = 0.0;
      for (int j = 0; j < m; ++j) {
        s += a[8 * k + j] * ta[j] + c[8 * k + j] * tb[j];
        t += b.v1[0][j] * a2[8 * (i * n + k) + j];
        // The single-density form uses the alpha block of V2 only, so no beta change appears here.
        for (int l = 0; l < m; ++l) u += a[8 * k + j] * b.d2(j, l) * a[8 * i + l];
      }
      EXPECT_NEAR(E2[i * n + k], s, 1e-13);
      EXPECT_NEAR(F2[i * n + k], t + u, 1e-13);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, XcKernels, testing::Values(0, 1));

TEST(GradientTransforms, OwnEntriesFromTranslationalInvariance) {
  Lcg r;
  for (int n : {1, 2, 4})
    for (int own = 0; own < n; ++own) {
      // gtr1 on stride 8 changes exactly the own entry v of each direction.
      std::vector<double> blk(24 * n);
      for (auto& x : blk) x = r.next();
      std::vector<double> before = blk;
      // The offset 2 selects one entry of each 8-wide block and the stride steps from coordinate
      // to coordinate. For n = 2 and own = 1, element 26 (coordinate 3, entry 2) must become minus
      // element 2.
      gtr1(blk.data() + 2, 8, own, n);
      for (int q = 0; q < 24 * n; ++q) {
        const int coord = q / 8, v = q % 8;
        if (coord / 3 == own && v == 2) {
          // With a single atom the sum is empty, so the own entry must become zero.
          double s = 0.0;
          for (int j = 0; j < n; ++j)
            if (j != own) s -= before[8 * (3 * j + coord % 3) + 2];
          EXPECT_NEAR(blk[q], s, 1e-15);
        } else {
          EXPECT_EQ(blk[q], before[q]);
        }
      }
      // gtr1n on two vectors of stride 1.
      std::vector<double> two(6 * n);
      for (auto& x : two) x = r.next();
      // The two vectors follow each other, 3 * n elements apart, and each must sum to zero over
      // the atoms in every direction.
      gtr1n(two.data(), 1, own, n, 2);
      for (int v = 0; v < 2; ++v)
        for (int d = 0; d < 3; ++d) {
          double s = 0.0;
          for (int j = 0; j < n; ++j) s += two[3 * n * v + 3 * j + d];
          EXPECT_NEAR(s, 0.0, 1e-15);
        }
      // gtr2: symmetric, block rows sum to zero, upper triangle and own rows ignored.
      const int N = 3 * n;
      std::vector<double> M(N * N), M2;
      for (auto& x : M) x = r.next();
      M2 = M;
      for (int i = 0; i < N; ++i)
        for (int j = i + 1; j < N; ++j) M2[i * N + j] = 1e3 * r.next();
      // M2 now differs from M in the upper triangle and in the own rows and columns. Equal results
      // afterwards show that gtr2 reads only the lower triangle of the other atoms.
      for (int d = 0; d < 3; ++d)
        for (int j = 0; j < N; ++j) M2[(3 * own + d) * N + j] = M2[j * N + 3 * own + d] = -5.0;
      gtr2(M.data(), 1, own, n);
      gtr2(M2.data(), 1, own, n);
      for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
          EXPECT_EQ(M[i * N + j], M[j * N + i]);
          EXPECT_EQ(M[i * N + j], M2[i * N + j]);
        }
        for (int d = 0; d < 3; ++d) {
          double s = 0.0;
          for (int k = 0; k < n; ++k) s += M[i * N + 3 * k + d];
          EXPECT_NEAR(s, 0.0, 1e-13);
        }
      }
    }
}

// Dense 3N x 3N second derivatives scattered into a packed lower triangle.
void pack_add(std::vector<double>& H, const std::vector<double>& dense, int N3) {
  // Row R starts at R * (R + 1) / 2, so R = 2, S = 1 lands on element 4. Only S <= R of the dense
  // matrix is read.
  for (int R = 0; R < N3; ++R)
    for (int S = 0; S <= R; ++S) H[R * (R + 1) / 2 + S] += dense[R * N3 + S];
}

TEST(WeightKernels, ProductRuleScattersAgainstDenseAssembly) {
  Lcg r;
  // Five atoms with three listed leave atoms 1 and 4 out, so writes to unlisted atoms show up.
  const int N = 5, N3 = 15;
  const int32_t list[3] = {0, 2, 3};
  const int n = 3, m = 9;
  std::vector<double> dw(m), de(m), d2w(m * m), d2e(m * m), dW(N3), d2W(N3 * N3), gE(N3);
  for (auto* v : {&dw, &de, &d2w, &d2e, &dW, &d2W, &gE})
    for (auto& x : *v) x = r.next();
  // Make the list-ordered and all-atom second derivatives symmetric.
  for (auto* v : {&d2w, &d2e})
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < i; ++j) (*v)[j * m + i] = (*v)[i * m + j];
  for (int i = 0; i < N3; ++i)
    for (int j = 0; j < i; ++j) d2W[j * N3 + i] = d2W[i * N3 + j];
  const double w = 0.7, f = -1.3;
  // Moves list order to atom order: place 1 is atom 2, so x[3] goes to y[6]. Unlisted atoms stay
  // zero.
  auto spread1 = [&](const std::vector<double>& x) {
    std::vector<double> y(N3, 0.0);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) y[3 * list[i] + c] = x[3 * i + c];
    return y;
  };
  auto spread2 = [&](const std::vector<double>& x) {
    std::vector<double> y(N3 * N3, 0.0);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) y[(3 * list[i / 3] + i % 3) * N3 + 3 * list[j / 3] + j % 3] = x[i * m + j];
    return y;
  };
  const auto De = spread1(de), Dw = spread1(dw), D2e = spread2(d2e), D2w = spread2(d2w);
  // Gradients.
  std::vector<double> g1(N3, 1.0), g2(N3, 1.0);
  grid_e1w(g1.data(), list, de.data(), n, w);
  grid_we1(g2.data(), list, dw.data(), de.data(), n, w, f);
  for (int R = 0; R < N3; ++R) {
    EXPECT_NEAR(g1[R], 1.0 + w * De[R], 1e-15);
    EXPECT_NEAR(g2[R], 1.0 + w * De[R] + f * Dw[R], 1e-15);
  }
  // Hessians.
  const int P = N3 * (N3 + 1) / 2;
  std::vector<double> dense(N3 * N3);
  // The lambda reads dense as it stands at the call, so each case must refill it, and reset H,
  // before checking.
  auto check = [&](const std::vector<double>& H, const char* what) {
    std::vector<double> ref(P, 0.0);
    pack_add(ref, dense, N3);
    for (int k = 0; k < P; ++k) EXPECT_NEAR(H[k], ref[k], 1e-13) << what << " " << k;
  };
  std::vector<double> H(P, 0.0);
  grid_e2w(H.data(), list, d2e.data(), n, w);
  for (int k = 0; k < N3 * N3; ++k) dense[k] = w * D2e[k];
  check(H, "e2w");
  H.assign(P, 0.0);
  grid_we2(H.data(), list, d2w.data(), d2e.data(), dw.data(), de.data(), w, f, n);
  // Product rule for a weighted energy: each factor's second derivatives times the other factor,
  // plus both orders of the cross term.
  for (int R = 0; R < N3; ++R)
    for (int S = 0; S < N3; ++S)
      dense[R * N3 + S] = w * D2e[R * N3 + S] + Dw[S] * De[R] + De[S] * Dw[R] + f * D2w[R * N3 + S];
  check(H, "we2");
  H.assign(P, 0.0);
  // Here the weight derivatives cover all atoms while the energy ones stay in list order, so cross
  // terms also reach pairs with one unlisted atom.
  grid_we2n(H.data(), list, d2W.data(), d2e.data(), dW.data(), de.data(), w, f, n, N);
  for (int R = 0; R < N3; ++R)
    for (int S = 0; S < N3; ++S)
      dense[R * N3 + S] = w * D2e[R * N3 + S] + dW[S] * De[R] + De[S] * dW[R] + f * d2W[R * N3 + S];
  check(H, "we2n");
  H.assign(P, 0.0);
  grid_we2n(H.data(), list, d2W.data(), d2e.data(), dW.data(), de.data(), w, f, 0, N);  // empty list: f d2W
  for (int k = 0; k < N3 * N3; ++k) dense[k] = f * d2W[k];
  check(H, "we2n empty");
  H.assign(P, 0.0);
  grid_w2en(H.data(), list, d2w.data(), dw.data(), gE.data(), n, f);
  for (int R = 0; R < N3; ++R)
    for (int S = 0; S < N3; ++S) {
      // gE covers all atoms, so the plain product would be nonzero with one atom unlisted, as for
      // R = 3, S = 0; the kernel must leave such pairs alone. Nonzero random derivatives serve as
      // the mark of a listed coordinate.
      const bool listed = D2w[R * N3 + S] != 0.0 || (Dw[R] != 0.0 && Dw[S] != 0.0);
      dense[R * N3 + S] = listed ? Dw[S] * gE[R] + gE[S] * Dw[R] + f * D2w[R * N3 + S] : 0.0;
    }
  check(H, "w2en");
  H.assign(P, 0.0);
  grid_w2enn(H.data(), d2W.data(), dW.data(), gE.data(), N, f);
  for (int R = 0; R < N3; ++R)
    for (int S = 0; S < N3; ++S) dense[R * N3 + S] = dW[S] * gE[R] + gE[S] * dW[R] + f * d2W[R * N3 + S];
  check(H, "w2enn");
  // e11w: s (P + P^T) with P's listed columns from M (3N x 3n).
  std::vector<double> Mx(N3 * m);
  for (auto& x : Mx) x = r.next();
  H.assign(P, 0.0);
  grid_e11w(H.data(), list, Mx.data(), n, N, 2.0);
  std::vector<double> Pm(N3 * N3, 0.0);
  for (int R = 0; R < N3; ++R)
    for (int j = 0; j < m; ++j) Pm[R * N3 + 3 * list[j / 3] + j % 3] = Mx[R * m + j];
  // A diagonal element gets its entry twice, 4 times Pm here; a pair with one listed atom gets a
  // single term.
  for (int R = 0; R < N3; ++R)
    for (int S = 0; S < N3; ++S) dense[R * N3 + S] = 2.0 * (Pm[R * N3 + S] + Pm[S * N3 + R]);
  check(H, "e11w");
  // One listed atom touches the six elements of its diagonal block only.
  const int32_t one[1] = {3};
  H.assign(P, 0.0);
  std::vector<double> d9(9, 1.0);
  // With all inputs one, every element written is nonzero, and the lower triangle of a 3 x 3 block
  // has 1 + 2 + 3 = 6.
  grid_e2w(H.data(), one, d9.data(), 1, 1.0);
  int touched = 0;
  for (double x : H) touched += x != 0.0;
  EXPECT_EQ(touched, 6);
  // grid_d1 copies the listed atoms' blocks and leaves the others.
  std::vector<double> blocks(24 * n);
  for (auto& x : blocks) x = r.next();
  std::vector<double> d0(3 * N, -1.0), dg(12 * N, -1.0);
  // The source has 24 values for each listed atom, 8 per direction. Level 0 takes the first of
  // each 8 and level 1 the first four, giving 3 or 12 per atom.
  grid_d1(d0.data(), list, blocks.data(), 0, n);
  grid_d1(dg.data(), list, blocks.data(), 1, n);
  EXPECT_EQ(d0[3 * 1], -1.0);
  EXPECT_EQ(d0[3 * 2 + 1], blocks[24 * 1 + 8]);
  // Atom 3 is place 2 in the list: direction z, entry 3 is read from element 67 and stored at 47.
  EXPECT_EQ(dg[12 * 3 + 4 * 2 + 3], blocks[24 * 2 + 16 + 3]);
  EXPECT_EQ(dg[12 * 4], -1.0);
}

}  // namespace
}  // namespace qv
