// Three-index, two-centre and point blocks, and the whole-atom fit kernels:
// a fit shell times an exponent-0 s on its centre is a pair of exponent a
// and prefactor 2 pi^(5/2)/a^(3/2), so these blocks must equal the
// four-index blocks of such lists; closed forms, finite differences in
// positions, exponents and coefficients, operator limits, and the edges of
// the screening.
#include "integrals/shell_pairs/three_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "coulomb_fixture.hpp"
#include "support/fit_basis_differences.hpp"
#include "integrals/shell_pairs/coulomb_quartet.hpp"
#include "integrals/shell_pairs/one_centre_coulomb.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/point_potentials.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "integrals/shell_pairs/two_centre.hpp"
#include "integrals/shell_pairs/whole_atom_three_index.hpp"

namespace qv {
namespace {

constexpr Threshold kExactThreeIndex(0.0);
constexpr Omega2 kPlain(0.0);

class ThreeIndex : public CoulombTest {
 protected:
  void SetUp() override {
    CoulombTest::SetUp();
    // Fit kind: s and p share their two exponents (primitives of all
    // degrees), a d of its own; orbital kinds with general contraction.
    K = block({staged_shell(0, {3.0, 0.6}, {0.4, 0.7}), staged_shell(1, {3.0, 0.6}, {0.5, 0.6}),
               staged_shell(1, {3.0, 0.6}, {-0.9, 0.4}), staged_shell(2, {1.1}, {1.0})});
    A = block({staged_shell(0, {4.0, 0.9}, {0.3, 0.8}), staged_shell(1, {1.3, 0.5}, {0.6, 0.5}),
               staged_shell(2, {0.8}, {1.0})});
    B = block({staged_shell(0, {2.0, 0.5}, {0.7, 0.4}), staged_shell(0, {2.0, 0.5}, {-0.6, 1.0}),
               staged_shell(1, {0.7}, {1.0})});
    Z = block({staged_shell(0, {0.0}, {1.0})}, true);
  }
  // One-centre list of the shells of l of a block at R.
  static ClassList fit_list(const AtomicBasisBlock* b, const double* R, int l) {
    ClassList c;
    setdL(&c.list, &c.n, b, R, l, 1);
    prodL(c.list, c.n, b, R, l);
    return c;
  }
  std::vector<double> three(const double* RK, const double* RA, const double* RB, int lk, int la, int lb) {
    const ClassList f = fit_list(K, RK, lk), p = pairs(A, B, RA, RB, la, lb);
    std::vector<double> out(nshell(K, lk) * nshell(A, la) * nshell(B, lb) * (2 * lk + 1) * (2 * la + 1) *
                            (2 * lb + 1));
    add_VLLL(out.data(), f.list, p.list, K, A, B, RA, RB, kExactThreeIndex, f.n, p.n, lk, la, lb);
    return out;
  }
  // add_VLLL of (fit, lk | first la, second lb) at kR[0], kR[1], kR[second_at]
  // against VLLLL with the fit shell times the exponent-0 s.
  void expect_four_index(const AtomicBasisBlock* fit, const AtomicBasisBlock* first,
                         const AtomicBasisBlock* second, int lk, int la, int lb, int second_at = 2);
  AtomicBasisBlock *K = nullptr, *A = nullptr, *B = nullptr, *Z = nullptr;
};

const double kR[3][3] = {{0.2, -0.4, 0.3}, {1.1, 0.5, -0.2}, {-0.6, 0.8, 0.9}};

void ThreeIndex::expect_four_index(const AtomicBasisBlock* fit, const AtomicBasisBlock* first,
                                   const AtomicBasisBlock* second, int lk, int la, int lb, int second_at) {
  const double* RB = kR[second_at];
  const ClassList f = fit_list(fit, kR[0], lk), p = pairs(first, second, kR[1], RB, la, lb);
  const int nK = nshell(fit, lk), nA = nshell(first, la), nB = nshell(second, lb);
  const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
  std::vector<double> v(nK * nA * nB * nk * nab);
  add_VLLL(v.data(), f.list, p.list, fit, first, second, kR[1], RB, kExactThreeIndex, f.n, p.n, lk, la, lb);
  const ClassList bra = pairs(fit, Z, kR[0], kR[0], lk, 0);
  ASSERT_EQ(bra.list[0].p, fit->exps[bra.list[0].prim_a]);
  std::vector<double> four(v.size());
  VLLLL(four.data(), nullptr, bra.list, p.list, fit, Z, kExactThreeIndex, first, second, bra.n, p.n, lk, 0, la, lb);
  double largest = 0.0;
  for (int b = 0; b < nB; ++b)
    for (int a = 0; a < nA; ++a)
      for (int c = 0; c < nK; ++c)
        for (int mab = 0; mab < nab; ++mab)
          for (int mk = 0; mk < nk; ++mk) {
            const double x = v[(((b * nA + a) * nK + c) * nab + mab) * nk + mk];
            const double y = four[((b * nA + a) * nK + c) * nk * nab + mk + nk * mab];
            ASSERT_NEAR(x, y, 1e-13 * std::max(1.0, std::fabs(y))) << lk << la << lb;
            largest = std::max(largest, std::fabs(y));
          }
  EXPECT_GT(largest, 1e-3) << lk << la << lb;
}

// add_VLLL against VLLLL with the bra (fit shell) x (exponent-0 s): every
// class of fit l 0-2 and pair l 0-2.
TEST_F(ThreeIndex, ThreeIndexIsFourIndexWithAUnitS) {
  for (int lk = 0; lk <= 2; ++lk)
    for (int la = 0; la <= 2; ++la)
      for (int lb = 0; lb <= 1; ++lb) expect_four_index(K, A, B, lk, la, lb);
}

// The same for pairs of total degree 3 and 4 whose records feed two
// contracted pairs at once (K's two p shells share their primitives), with
// the higher l first and second, and with both pair shells on one centre.
TEST_F(ThreeIndex, HighPairDegreesWithSharedPrimitives) {
  expect_four_index(A, A, K, 2, 2, 1);
  expect_four_index(K, K, A, 1, 1, 2);
  expect_four_index(A, A, A, 2, 2, 2);
  expect_four_index(K, A, K, 0, 2, 1);
  expect_four_index(K, K, A, 1, 1, 2, 1);
  expect_four_index(A, A, K, 2, 2, 1, 1);
}

// Pairs of p and d shells with more records than contracted pairs take the
// products of powers about the centre of the higher l, transferred to the
// pair functions once per contracted pair: higher l first and second, two
// p shells sharing their primitives (a record feeding two pairs), both
// shells on one centre (no shift), and d with d.
TEST_F(ThreeIndex, PairFunctionsFromPowersAboutOneCentre) {
  AtomicBasisBlock* C = block({staged_shell(1, {2.2, 0.8, 0.3}, {0.3, 0.5, 0.4}),
                               staged_shell(1, {2.2, 0.8, 0.3}, {-0.7, 0.2, 0.6}),
                               staged_shell(2, {1.6, 0.45}, {0.6, 0.5})});
  expect_four_index(K, A, C, 1, 1, 2);
  expect_four_index(A, C, A, 2, 2, 1);
  expect_four_index(K, C, A, 0, 1, 1);
  expect_four_index(K, C, C, 2, 2, 1, 1);
  expect_four_index(K, A, C, 2, 1, 2, 1);
  expect_four_index(A, C, C, 1, 2, 2);
}

// s on all three centres, one primitive each: sqrt(mu) s F_0(mu R^2) times
// the coefficients; at one centre the Boys values reduce to 1/(2n + 1).
TEST_F(ThreeIndex, SFunctionsClosedForm) {
  AtomicBasisBlock* S1 = block({staged_shell(0, {0.7}, {1.0})}, true);
  AtomicBasisBlock* S2 = block({staged_shell(0, {1.9}, {1.0})}, true);
  AtomicBasisBlock* S3 = block({staged_shell(0, {0.4}, {1.0})}, true);
  const ClassList f = fit_list(S1, kR[0], 0), p = pairs(S2, S3, kR[1], kR[2], 0, 0);
  double out = 0.0;
  add_VLLL(&out, f.list, p.list, S1, S2, S3, kR[1], kR[2], kExactThreeIndex, f.n, p.n, 0, 0, 0);
  const double a = 1.9, b = 0.4, c = 0.7, q = a + b, mu = q * c / (q + c);
  double P[3], R2 = 0.0, AB2 = 0.0;
  for (int d = 0; d < 3; ++d) {
    P[d] = (a * kR[1][d] + b * kR[2][d]) / q;
    R2 += (P[d] - kR[0][d]) * (P[d] - kR[0][d]);
    AB2 += (kR[1][d] - kR[2][d]) * (kR[1][d] - kR[2][d]);
  }
  const double want = 2 * std::pow(M_PI, 2.5) / (q * c * std::sqrt(q + c)) * std::exp(-a * b / q * AB2) *
                      ref::boys(0, mu * R2)[0];
  EXPECT_NEAR(out, want, 1e-14 * want);
  // All three on one centre: F_0(0) = 1.
  const ClassList g = pairs(S2, S3, kR[0], kR[0], 0, 0);
  add_VLLL(&out, f.list, g.list, S1, S2, S3, kR[0], kR[0], kExactThreeIndex, f.n, g.n, 0, 0, 0);
  EXPECT_NEAR(out, 2 * std::pow(M_PI, 2.5) / (q * c * std::sqrt(q + c)), 1e-13);
}

// add_VLLLx against central differences of add_VLLL in the pair's centres;
// add_VLLLxD is the dens-weighted sum and adds on every call.
TEST_F(ThreeIndex, ThreeIndexDerivatives) {
  const int lk = 1, la = 2, lb = 1;
  const int nK = nshell(K, lk), nA = nshell(A, la), nB = nshell(B, lb), g = 3 * 5 * 3;
  const ClassList f = fit_list(K, kR[0], lk), px = pairs(A, B, kR[1], kR[2], la, lb, Form::kX);
  std::vector<double> x(nK * nA * nB * 7 * g);
  add_VLLLx(x.data(), f.list, px.list, K, A, B, kExactThreeIndex, f.n, px.n, lk, la, lb);
  const auto v = three(kR[0], kR[1], kR[2], lk, la, lb);
  const double h = 1e-4;
  for (int centre = 1; centre <= 2; ++centre)
    for (int dir = 0; dir < 3; ++dir) {
      double up[3][3], down[3][3];
      std::memcpy(up, kR, sizeof up);
      std::memcpy(down, kR, sizeof down);
      up[centre][dir] += h;
      down[centre][dir] -= h;
      const auto vu = three(up[0], up[1], up[2], lk, la, lb), vd = three(down[0], down[1], down[2], lk, la, lb);
      for (int s = 0; s < nK * nA * nB; ++s)
        for (int e = 0; e < g; ++e) {
          const double fd = (vu[s * g + e] - vd[s * g + e]) / (2 * h);
          ASSERT_NEAR(x[(s * 7 + 3 * (centre - 1) + dir + 1) * g + e], fd, 2e-8) << centre << dir;
          if (centre == 1 && dir == 0) {
            ASSERT_NEAR(x[s * 7 * g + e], v[s * g + e], 1e-13);
          }
        }
    }
  std::vector<double> dens(v.size());
  for (size_t i = 0; i < dens.size(); ++i) dens[i] = std::cos(0.9 * i + 0.2);
  double grad[6] = {0, 0, 0, 0, 0, 0};
  add_VLLLxD(dens.data(), grad, f.list, px.list, K, A, B, kExactThreeIndex, f.n, px.n, lk, la, lb);
  for (int d = 0; d < 6; ++d) {
    double want = 0.0;
    for (int s = 0; s < nK * nA * nB; ++s)
      for (int e = 0; e < g; ++e) want += dens[s * g + e] * x[(s * 7 + d + 1) * g + e];
    EXPECT_NEAR(grad[d], want, 1e-12 * std::max(1.0, std::fabs(want))) << d;
  }
  const double once = grad[3];
  add_VLLLxD(dens.data(), grad, f.list, px.list, K, A, B, kExactThreeIndex, f.n, px.n, lk, la, lb);
  EXPECT_NEAR(grad[3], 2 * once, 1e-13 * std::fabs(once));
}

// add_VLL: the VLLLL block of two (fit shell) x (exponent-0 s) lists, its
// separation derivatives against differences, erfc against the attenuated
// quartet and its large-omega limit, and the damped inverse power against a
// radial quadrature.
TEST_F(ThreeIndex, TwoCentreBlocks) {
  const int l1 = 1, l2 = 2;
  const int n1 = nshell(K, l1), n2 = nshell(K, l2), nf1 = 3, nf2 = 5;
  auto block2 = [&](const double* R1, const double* R2, int mode, double w, int order) {
    const ClassList a = fit_list(K, R1, l1), b = fit_list(K, R2, l2);
    std::vector<double> out(n1 * n2 * h3(order) * nf1 * nf2);
    add_VLL(out.data(), a.list, b.list, K, K, mode, Omega2(w), a.n, b.n, order, l1, l2);
    return out;
  };
  const auto v2 = block2(kR[1], kR[2], 0, 0.0, 2);
  const int h = 10 * nf1 * nf2;
  // Order 0 through VLLLL.
  const ClassList bra = pairs(K, Z, kR[1], kR[1], l1, 0), ket = pairs(K, Z, kR[2], kR[2], l2, 0);
  std::vector<double> four(n1 * n2 * nf1 * nf2);
  VLLLL(four.data(), nullptr, bra.list, ket.list, K, Z, kExactThreeIndex, K, Z, bra.n, ket.n, l1, 0, l2, 0);
  for (int c2 = 0; c2 < n2; ++c2)
    for (int c1 = 0; c1 < n1; ++c1)
      for (int m2 = 0; m2 < nf2; ++m2)
        for (int m1 = 0; m1 < nf1; ++m1)
          ASSERT_NEAR(v2[(c2 * n1 + c1) * h + m2 * nf1 + m1], four[(c2 * n1 + c1) * nf1 * nf2 + m1 + nf1 * m2],
                      1e-13);
  // Terms 1-3 and 4-9 against differences of terms 0 and 1-3 in the first centre.
  const double hh = 1e-4;
  for (int dir = 0; dir < 3; ++dir) {
    double up[3] = {kR[1][0], kR[1][1], kR[1][2]}, down[3] = {kR[1][0], kR[1][1], kR[1][2]};
    up[dir] += hh;
    down[dir] -= hh;
    const auto vu = block2(up, kR[2], 0, 0.0, 1), vd = block2(down, kR[2], 0, 0.0, 1);
    const int h1 = 4 * nf1 * nf2;
    for (int s = 0; s < n1 * n2; ++s)
      for (int e = 0; e < nf1 * nf2; ++e) {
        ASSERT_NEAR(v2[s * h + (1 + dir) * nf1 * nf2 + e], (vu[s * h1 + e] - vd[s * h1 + e]) / (2 * hh), 1e-8);
        // d/dX_dir of term (1 + k): second-derivative term of (dir, k).
        for (int k = 0; k < 3; ++k) {
          const int i = std::min(dir, k), j = std::max(dir, k);
          const int term = 4 + j * (j + 1) / 2 + i;
          ASSERT_NEAR(v2[s * h + term * nf1 * nf2 + e],
                      (vu[s * h1 + (1 + k) * nf1 * nf2 + e] - vd[s * h1 + (1 + k) * nf1 * nf2 + e]) / (2 * hh), 1e-7);
        }
      }
  }
  // erfc(w r)/r: the quartet with (w2, 1, -1); vanishing for large w.
  const auto ec = block2(kR[1], kR[2], -1, 0.6, 0);
  const CoulombAttenuation erfc{0.6, 1.0, -1.0};
  VLLLL(four.data(), &erfc, bra.list, ket.list, K, Z, kExactThreeIndex, K, Z, bra.n, ket.n, l1, 0, l2, 0);
  for (int c2 = 0; c2 < n2; ++c2)
    for (int c1 = 0; c1 < n1; ++c1)
      for (int m2 = 0; m2 < nf2; ++m2)
        for (int m1 = 0; m1 < nf1; ++m1)
          ASSERT_NEAR(ec[(c2 * n1 + c1) * nf1 * nf2 + m2 * nf1 + m1], four[(c2 * n1 + c1) * nf1 * nf2 + m1 + nf1 * m2],
                      1e-13);
  for (double x : block2(kR[1], kR[2], -1, 1e12, 0)) EXPECT_NEAR(x, 0.0, 1e-5);
  // Damped power k! (1 + r^2/w)^-(k+1) between two s Gaussians on one centre:
  // the average over the Gaussian charge of exponent mu, times both charges.
  AtomicBasisBlock* S = block({staged_shell(0, {0.8}, {1.0}), staged_shell(0, {1.7}, {1.0})}, true);
  for (int k : {0, 2}) {
    const double w = 1.3;
    const ClassList a = fit_list(S, kR[0], 0);
    double out[4];
    add_VLL(out, a.list, a.list, S, S, k, Omega2(w), a.n, a.n, 0, 0, 0);
    const double a1 = S->exps[0], a2 = S->exps[1], mu = a1 * a2 / (a1 + a2);
    const double charge = std::pow(M_PI / a1, 1.5) * std::pow(M_PI / a2, 1.5);
    const double fact = k == 0 ? 1.0 : 2.0;
    const double avg = radial(
        [&](double r) { return std::pow(mu / M_PI, 1.5) * std::exp(-mu * r * r) * fact / std::pow(1 + r * r / w, k + 1); },
        mu);
    EXPECT_NEAR(out[1], charge * avg, 1e-7 * charge * avg) << k;  // (primitive 0 | primitive 1)
  }
}

// Point potentials: a unit charge is the limit of a normalised Gaussian of
// large exponent (the quartet with it), add_V0LL equals add_VqLL, the
// derivative form against differences; thresholds screen with equality.
TEST_F(ThreeIndex, PointPotentials) {
  const int la = 2, lb = 1, nA = nshell(A, la), nB = nshell(B, lb), c = 15;
  const double point[3] = {0.3, 1.4, -0.8};
  const ClassList p = pairs(A, B, kR[1], kR[2], la, lb);
  std::vector<double> v(nA * nB * c), v0(nA * nB * c);
  add_VqLL(v.data(), point, p.list, A, B, p.n, kExactThreeIndex, la, lb);
  add_V0LL(v0.data(), point, p.list, A, B, p.n, kExactThreeIndex, la, lb);
  EXPECT_EQ(v, v0);
  const double big = 1e9;
  AtomicBasisBlock* G = block({staged_shell(0, {big}, {std::pow(big / M_PI, 1.5)})}, true);
  const ClassList charge = pairs(G, Z, point, point, 0, 0);
  std::vector<double> four(nA * nB * c);
  VLLLL(four.data(), nullptr, p.list, charge.list, A, B, kExactThreeIndex, G, Z, p.n, charge.n, la, lb, 0, 0);
  for (int i = 0; i < nA * nB * c; ++i) EXPECT_NEAR(v[i], four[i], 1e-8 * std::max(1.0, std::fabs(v[i])));
  // Derivatives in the pair's centres.
  const ClassList px = pairs(A, B, kR[1], kR[2], la, lb, Form::kX);
  std::vector<double> x(nA * nB * 7 * c);
  add_VqLLx(x.data(), point, px.list, A, B, px.n, kExactThreeIndex, la, lb);
  const double h = 1e-4;
  for (int centre = 1; centre <= 2; ++centre)
    for (int dir = 0; dir < 3; ++dir) {
      double up[3][3], down[3][3];
      std::memcpy(up, kR, sizeof up);
      std::memcpy(down, kR, sizeof down);
      up[centre][dir] += h;
      down[centre][dir] -= h;
      const ClassList pu = pairs(A, B, up[1], up[2], la, lb), pd = pairs(A, B, down[1], down[2], la, lb);
      std::vector<double> vu(v.size()), vd(v.size());
      add_VqLL(vu.data(), point, pu.list, A, B, pu.n, kExactThreeIndex, la, lb);
      add_VqLL(vd.data(), point, pd.list, A, B, pd.n, kExactThreeIndex, la, lb);
      for (int s = 0; s < nA * nB; ++s)
        for (int e = 0; e < c; ++e) {
          ASSERT_NEAR(x[(s * 7 + 3 * (centre - 1) + dir + 1) * c + e], (vu[s * c + e] - vd[s * c + e]) / (2 * h), 1e-8);
          ASSERT_NEAR(x[s * 7 * c + e], v[s * c + e], 1e-13);
        }
    }
  // A threshold equal to a record's estimate screens it (>=).
  const PrimitivePair& r = p.list[0];
  const double estimate = std::sqrt(r.p) * (0.17958712212516656 * r.prefactor);
  std::vector<double> T(c, 4.0);
  EXPECT_EQ(Vqkaiaj(T.data(), point, &r, c, Threshold(estimate)), 1);
  EXPECT_EQ(T[0], 4.0);
  EXPECT_EQ(Vqkaiaj(T.data(), point, &r, c, Threshold(std::nextafter(estimate, 0.0))), 0);
  add_VqLL(v.data(), point, p.list, A, B, p.n, Threshold(1e30), la, lb);
  for (double y : v) EXPECT_EQ(y, 0.0);
}

// Screening ties and empty lists of the three-index cores and blocks.
TEST_F(ThreeIndex, ScreeningAndEmptyLists) {
  const ClassList f = fit_list(K, kR[0], 1), p = pairs(A, B, kR[1], kR[2], 1, 0);
  const PrimitivePair &fr = f.list[0], &pr = p.list[0];
  const double mu = pr.p * fr.p / (pr.p + fr.p);
  const double estimate = std::sqrt(mu) * (0.028582178201868143 * pr.prefactor * fr.prefactor);
  std::vector<double> T(3 * 3, 6.0);
  EXPECT_EQ(Vakaiaj(T.data(), &fr, &pr, 3, 3, Threshold(estimate)), 1);
  EXPECT_EQ(T[0], 6.0);
  EXPECT_EQ(Vakaiaj(T.data(), &fr, &pr, 3, 3, Threshold(std::nextafter(estimate, 0.0))), 0);
  const int n = nshell(K, 1) * nshell(A, 1) * nshell(B, 0) * 9;
  std::vector<double> out(n, 6.0);
  add_VLLL(out.data(), f.list, p.list, K, A, B, kR[1], kR[2], Threshold(1e30), f.n, p.n, 1, 1, 0);
  for (double x : out) EXPECT_EQ(x, 0.0);
  uint64_t before = 0, after = 0;
  memm(&before, 0, 'm');
  std::fill(out.begin(), out.end(), 6.0);
  add_VLLL(out.data(), f.list, p.list, K, A, B, kR[1], kR[2], kExactThreeIndex, 0, p.n, 1, 1, 0);
  for (double x : out) EXPECT_EQ(x, 0.0);
  std::fill(out.begin(), out.end(), 6.0);
  add_VLLL(out.data(), f.list, nullptr, K, A, B, kR[1], kR[2], kExactThreeIndex, f.n, 0, 1, 1, 0);
  for (double x : out) EXPECT_EQ(x, 0.0);
  double grad[6] = {1, 2, 3, 4, 5, 6};
  add_VLLLxD(out.data(), grad, f.list, nullptr, K, A, B, kExactThreeIndex, f.n, 0, 1, 1, 0);
  EXPECT_EQ(grad[5], 6.0);
  memm(&after, 0, 'm');
  EXPECT_EQ(before, after);
}

// Whole-atom kernels: Vbibj equals the shell blocks of add_VLL (fit
// primitives of all degrees and of one degree), is symmetric for an atom
// with itself, and Vbibxyj equals the second-derivative terms of add_VLL.
TEST_F(ThreeIndex, WholeAtomTwoCentreBlocks) {
  PrimitivePair *p1 = nullptr, *p2 = nullptr;
  prodb(&p1, kR[1], K);
  prodb(&p2, kR[2], K);
  const int N = K->nf;
  std::vector<double> V(N * N), W(6 * N * N);
  Vbibj(V.data(), p1, p2, K, K);
  Vbibxyj(W.data(), p1, p2, K, K);
  for (int l1 = 0; l1 <= K->lmax; ++l1)
    for (int l2 = 0; l2 <= K->lmax; ++l2) {
      const ClassList a = fit_list(K, kR[1], l1), b = fit_list(K, kR[2], l2);
      const int n1 = nshell(K, l1), n2 = nshell(K, l2), nf1 = 2 * l1 + 1, nf2 = 2 * l2 + 1, h = 10 * nf1 * nf2;
      std::vector<double> out(n1 * n2 * h);
      add_VLL(out.data(), a.list, b.list, K, K, 0, kPlain, a.n, b.n, 2, l1, l2);
      for (int c2 = 0; c2 < n2; ++c2)
        for (int c1 = 0; c1 < n1; ++c1)
          for (int m2 = 0; m2 < nf2; ++m2)
            for (int m1 = 0; m1 < nf1; ++m1) {
              const int f1 = K->fshell[K->fsl[l1] + c1] + m1, f2 = K->fshell[K->fsl[l2] + c2] + m2;
              const int at = (c2 * n1 + c1) * h + m2 * nf1 + m1;
              ASSERT_NEAR(V[f2 * N + f1], out[at], 1e-13) << l1 << l2;
              for (int c = 0; c < 6; ++c) ASSERT_NEAR(W[c * N * N + f2 * N + f1], out[at + (4 + c) * nf1 * nf2], 1e-12);
            }
    }
  PrimitivePair* p0 = nullptr;
  prodb(&p0, kR[1], K);
  Vbibj(V.data(), p0, p1, K, K);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) EXPECT_NEAR(V[i * N + j], V[j * N + i], 1e-14);
}

// Vbib1jD against differences in one exponent and one coefficient of atom 2.
TEST_F(ThreeIndex, ExponentAndCoefficientGradients) {
  // Atom 2 a copy of the fit kind, so that its exponents and coefficients
  // change alone.
  AtomicBasisBlock* K2 = block({staged_shell(0, {3.0, 0.6}, {0.4, 0.7}), staged_shell(1, {3.0, 0.6}, {0.5, 0.6}),
                                staged_shell(1, {3.0, 0.6}, {-0.9, 0.4}), staged_shell(2, {1.1}, {1.0})});
  PrimitivePair *p1 = nullptr, *p2 = nullptr;
  prodb(&p1, kR[1], K);
  const int N = K->nf;
  std::vector<double> dens(N * N), V(N * N);
  for (int i = 0; i < N * N; ++i) dens[i] = std::sin(1.1 * i + 0.4);
  auto energy = [&]() {
    PrimitivePair* q = nullptr;
    prodb(&q, kR[2], K2);
    Vbibj(V.data(), p1, q, K, K2);
    double e = 0.0;
    for (int i = 0; i < N * N; ++i) e += dens[i] * V[i];
    arena_free(q);
    return e;
  };
  prodb(&p2, kR[2], K2);
  std::vector<double> gexp(K2->np, 0.0), gcoef(K2->np * K2->ns, 0.0);
  Vbib1jD(gexp.data(), gcoef.data(), dens.data(), p1, p2, K, K2);
  // Atom 2 only: the derivative of the block with atom 1 held fixed.
  EXPECT_GT(check_fit_basis_derivatives(
                K2, energy, [&](int p) { return gexp[p]; }, [&](int p, int s) { return gcoef[p * K2->ns + s]; }, 1e-7),
            K2->np);
}

// Point charge over a whole atom: far away an s function gives its charge
// over the distance; the derivative form against differences; the forms
// that build the atom's data themselves agree.
TEST_F(ThreeIndex, WholeAtomPointPotentials) {
  PrimitivePair* p = nullptr;
  prodb(&p, kR[0], K);
  const int N = K->nf;
  std::vector<double> v(N), x(3 * N), q(N), qx(3 * N);
  const double far[3] = {kR[0][0] + 300.0, kR[0][1] - 200.0, kR[0][2] + 100.0};
  const double dist = std::sqrt(300.0 * 300.0 + 200.0 * 200.0 + 100.0 * 100.0);
  Vbiqj(v.data(), p, K, far);
  for (int s = 0; s < K->nsl[0]; ++s) {
    double charge = 0.0;
    for (int r = 0; r < K->np; ++r) charge += K->c1[r * K->ns + s] * std::pow(M_PI / K->exps[r], 1.5);
    EXPECT_NEAR(v[K->fshell[s]], charge / dist, 1e-12);
  }
  const double point[3] = {0.9, 0.1, -0.5};
  Vbiqj(v.data(), p, K, point);
  Vbiqxj(x.data(), p, K, point);
  Vbqij(q.data(), K, kR[0], point);
  Vbqxij(qx.data(), K, kR[0], point);
  for (int i = 0; i < N; ++i) EXPECT_EQ(q[i], v[i]);
  for (int i = 0; i < 3 * N; ++i) EXPECT_EQ(qx[i], x[i]);
  const double h = 1e-5;
  for (int d = 0; d < 3; ++d) {
    double up[3] = {kR[0][0], kR[0][1], kR[0][2]}, down[3] = {kR[0][0], kR[0][1], kR[0][2]};
    up[d] += h;
    down[d] -= h;
    std::vector<double> vu(N), vd(N);
    Vbqij(vu.data(), K, up, point);
    Vbqij(vd.data(), K, down, point);
    for (int i = 0; i < N; ++i) EXPECT_NEAR(x[d * N + i], (vu[i] - vd[i]) / (2 * h), 1e-8) << d << i;
  }
}

// Whole-atom three-index blocks: Vakbbij equals the class blocks of add_VLLL
// for every (fit l, A l, B l), with fit primitives of all degrees and of one
// degree and zero coefficients in general contractions.
TEST_F(ThreeIndex, WholeAtomThreeIndexBlocks) {
  PrimitivePair *fits = nullptr, *pairs_ab = nullptr;
  int32_t count = 0;
  prodb(&fits, kR[0], K);
  prodbb(&pairs_ab, &count, kR[1], kR[2], A, B, 0.0);
  ASSERT_GT(count, 0);
  const int nK = K->nf, nA = A->nf, nB = B->nf;
  std::vector<double> out(nK * nA * nB, 7.0);
  Vakbbij(out.data(), fits, pairs_ab, count, K, A, B);
  double largest = 0.0;
  for (int lk = 0; lk <= K->lmax; ++lk)
    for (int la = 0; la <= A->lmax; ++la)
      for (int lb = 0; lb <= B->lmax; ++lb) {
        const auto v = three(kR[0], kR[1], kR[2], lk, la, lb);
        const int sK = nshell(K, lk), sA = nshell(A, la), sB = nshell(B, lb);
        const int nk = 2 * lk + 1, na = 2 * la + 1, nb = 2 * lb + 1;
        for (int b = 0; b < sB; ++b)
          for (int a = 0; a < sA; ++a)
            for (int c = 0; c < sK; ++c)
              for (int mb = 0; mb < nb; ++mb)
                for (int ma = 0; ma < na; ++ma)
                  for (int mk = 0; mk < nk; ++mk) {
                    const double want = v[(((b * sA + a) * sK + c) * nb * na + mb * na + ma) * nk + mk];
                    const int j = B->fshell[B->fsl[lb] + b] + mb, i = A->fshell[A->fsl[la] + a] + ma,
                              k = K->fshell[K->fsl[lk] + c] + mk;
                    ASSERT_NEAR(out[(j * nA + i) * nK + k], want, 1e-13 * std::max(1.0, std::fabs(want)))
                        << lk << la << lb;
                    largest = std::max(largest, std::fabs(want));
                  }
      }
  EXPECT_GT(largest, 0.1);
  // Empty pair list: a zero block; the gradients stay as they were.
  Vakbbij(out.data(), fits, nullptr, 0, K, A, B);
  for (double x : out) EXPECT_EQ(x, 0.0);
  std::vector<double> gexp(K->np, 3.0), gcoef(K->np * K->ns, 4.0);
  Va1kbbijD(gexp.data(), gcoef.data(), out.data(), fits, nullptr, 0, K, A, B);
  for (double x : gexp) EXPECT_EQ(x, 3.0);
  for (double x : gcoef) EXPECT_EQ(x, 4.0);
}

// s on all three atoms, one primitive each: the block is the single value
// 2 pi^(5/2)/(p w sqrt(p + w)) exp(-ab/p |A - B|^2) F_0(mu |P - C|^2).
TEST_F(ThreeIndex, WholeAtomThreeIndexSClosedForm) {
  AtomicBasisBlock* S1 = block({staged_shell(0, {0.7}, {1.0})}, true);
  AtomicBasisBlock* S2 = block({staged_shell(0, {1.9}, {1.0})}, true);
  AtomicBasisBlock* S3 = block({staged_shell(0, {0.4}, {1.0})}, true);
  PrimitivePair *fits = nullptr, *list = nullptr;
  int32_t count = 0;
  prodb(&fits, kR[0], S1);
  prodbb(&list, &count, kR[1], kR[2], S2, S3, 0.0);
  double out = 0.0;
  Vakbbij(&out, fits, list, count, S1, S2, S3);
  const double a = 1.9, b = 0.4, c = 0.7, q = a + b, mu = q * c / (q + c);
  double R2 = 0.0, AB2 = 0.0;
  for (int d = 0; d < 3; ++d) {
    const double P = (a * kR[1][d] + b * kR[2][d]) / q;
    R2 += (P - kR[0][d]) * (P - kR[0][d]);
    AB2 += (kR[1][d] - kR[2][d]) * (kR[1][d] - kR[2][d]);
  }
  const double want = 2 * std::pow(M_PI, 2.5) / (q * c * std::sqrt(q + c)) * std::exp(-a * b / q * AB2) *
                      ref::boys(0, mu * R2)[0];
  EXPECT_NEAR(out, want, 1e-14 * want);
}

// Va1kbbijD against central differences of sum dblock (k | i j) in one
// exponent and one coefficient of the fit atom at a time; a coefficient
// that is 0 gets no derivative.
TEST_F(ThreeIndex, WholeAtomFitBasisDerivatives) {
  AtomicBasisBlock* K2 = block({staged_shell(0, {3.0, 0.6}, {0.4, 0.7}), staged_shell(1, {3.0, 0.6}, {0.5, 0.6}),
                                staged_shell(1, {3.0, 0.6}, {-0.9, 0.4}), staged_shell(2, {1.1}, {1.0})});
  PrimitivePair* list = nullptr;
  int32_t count = 0;
  prodbb(&list, &count, kR[1], kR[2], A, B, 0.0);
  const int n = K2->nf * A->nf * B->nf;
  std::vector<double> dens(n), V(n);
  for (int i = 0; i < n; ++i) dens[i] = std::sin(0.7 * i + 0.3);
  auto energy = [&]() {
    PrimitivePair* q = nullptr;
    prodb(&q, kR[0], K2);
    Vakbbij(V.data(), q, list, count, K2, A, B);
    double e = 0.0;
    for (int i = 0; i < n; ++i) e += dens[i] * V[i];
    arena_free(q);
    return e;
  };
  PrimitivePair* fits = nullptr;
  prodb(&fits, kR[0], K2);
  std::vector<double> gexp(K2->np, 0.0), gcoef(K2->np * K2->ns, 0.0);
  Va1kbbijD(gexp.data(), gcoef.data(), dens.data(), fits, list, count, K2, A, B);
  EXPECT_GT(check_fit_basis_derivatives(
                K2, energy, [&](int p) { return gexp[p]; }, [&](int p, int s) { return gcoef[p * K2->ns + s]; }, 1e-7),
            K2->np);
}

}  // namespace
}  // namespace qv
