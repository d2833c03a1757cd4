// Reference integrals of the AM model against independent values: closed
// forms of normalised s and p primitives (overlap, kinetic energy, point
// charge, (ss|ss), core and ECP terms), orthonormality of one-centre sets,
// the permutational symmetry and translation invariance of (12|34), and
// every derivative form against central differences of its value form.
#include <functional>

#include "models/am/am_elements.hpp"

namespace qv::test {
namespace {

using std::numbers::pi;

const double kA[3] = {0.1, -0.2, 0.3}, kB[3] = {-0.4, 0.5, 1.1}, kC[3] = {0.7, 0.2, -0.6}, kD[3] = {-0.3, -0.8, 0.2};

TEST_F(AmArena, SFunctionBlocksMatchClosedForms) {
  const double a = 0.8, b = 1.3, c = 0.6, d = 2.1;
  const Element ei(1, {a}, {1}, {-0.5}), ej(2, {b}, {2}, {-0.9}), ek(3, {c}, {1}), el(4, {d}, {2});
  double out[4];
  am_Sij(out, kA, kB, ei.el(), ej.el(), 0, 0, 0);
  const double S = s_overlap(a, kA, b, kB);
  EXPECT_NEAR(out[0], S, 1e-15);
  am_Tij(out, kA, kB, ei.el(), ej.el(), 0, 0, 0);
  const double mu = a * b / (a + b);
  EXPECT_NEAR(out[0], S * mu * (3.0 - 2.0 * mu * dist2(kA, kB)), 1e-14);
  am_H0ij(out, kA, kB, ei.el(), ej.el());
  EXPECT_NEAR(out[0], S * 0.5 * (-0.5 - 0.9), 1e-15);
  // The point charge of k: Q_k = 1 electron.
  am_Vijq(out, kA, kB, kC, ei.el(), ej.el(), ek.el(), 0, 0, 0);
  double P[3];
  centre(P, a, kA, b, kB);
  EXPECT_NEAR(out[0], -S * 2.0 * std::sqrt((a + b) / pi) * F0((a + b) * dist2(P, kC)), 1e-14);
  am_V0ijkl(out, kA, kB, kC, kD, ei.el(), ej.el(), ek.el(), el.el(), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(out[0], ssss(a, kA, b, kB, c, kC, d, kD), 1e-14);
  // Moments about R_i: block 0 the overlap, then S (P - R_i).
  double m[10];
  am_Sij(m, kA, kB, ei.el(), ej.el(), 0, 0, -1);
  EXPECT_NEAR(m[0], S, 1e-15);
  for (int x = 0; x < 3; ++x) EXPECT_NEAR(m[1 + x], S * (P[x] - kA[x]), 1e-15) << x;
  // xx moment: S ((P_x - A_x)^2 + 1/(2p)).
  EXPECT_NEAR(m[4], S * ((P[0] - kA[0]) * (P[0] - kA[0]) + 0.5 / (a + b)), 1e-15);
}

TEST_F(AmArena, OneCentreSetsAreOrthonormal) {
  // s, p, d and f shells of one primitive each; the virtual set s, p.
  const Element e(8, {1.1, 0.7, 0.9, 1.4}, {2, 3, 1, 0}, {}, {0.3, 0.4});
  for (int set : {0, 1}) {
    const int n = set ? 4 : 16;
    std::vector<double> S(n * n);
    am_Sij(S.data(), kA, kA, e.el(), e.el(), set, set, 0);
    for (int q = 0; q < n; ++q)
      for (int p = 0; p < n; ++p) EXPECT_NEAR(S[p + n * q], p == q ? 1.0 : 0.0, 1e-14) << set << " " << p << " " << q;
  }
  double d[16];
  am_d0i(d, e.el());
  const double want[16] = {2, 1, 1, 1, 0.2, 0.2, 0.2, 0.2, 0.2, 0, 0, 0, 0, 0, 0, 0};
  for (int m = 0; m < 16; ++m) EXPECT_DOUBLE_EQ(d[m], want[m]);
}

TEST_F(AmArena, PzSOverlapMatchesClosedForm) {
  // Component order of l = 1: z, x, y; <p_u(A)|s(B)> = N_p N_s sqrt(3) (P_u - A_u) (pi/p)^(3/2) K.
  const double a = 0.9, b = 0.5;
  const Element ei(1, {0.2, a}, {1, 0}), ej(1, {b}, {1});
  double S[4];
  am_Sij(S, kA, kB, ei.el(), ej.el(), 0, 0, 0);
  double P[3];
  centre(P, a, kA, b, kB);
  const double K = std::exp(-a * b * dist2(kA, kB) / (a + b));
  const int axis[3] = {2, 0, 1};
  for (int m = 0; m < 3; ++m) {
    const double want = prim_norm(1, a) * prim_norm(0, b) * std::sqrt(3.0) * (P[axis[m]] - kA[axis[m]]) *
                        std::pow(pi / (a + b), 1.5) * K;
    EXPECT_NEAR(S[1 + m], want, 1e-15) << m;
  }
}

TEST_F(AmArena, CoreTermsMatchClosedForms) {
  const double a = 0.8, b = 1.3, g = 4.0, c = 0.6, eps = -2.5;
  const Element ei(1, {a}, {1}), ej(1, {b}, {1});
  Element ek(3, {c}, {1});
  ek.core_s(g, eps);
  double out[2];
  am_Vijc(out, kA, kB, kC, ei.el(), ej.el(), ek.el(), 0, 0, 0);
  EXPECT_NEAR(out[0], -eps * s_overlap(a, kA, g, kC) * s_overlap(b, kB, g, kC), 1e-15);
  am_V0ijcc(out, kA, kB, kC, ei.el(), ej.el(), ek.el(), 0, 0, 0);
  EXPECT_NEAR(out[0], 2.0 * ssss(a, kA, b, kB, g, kC, g, kC), 1e-14);
  am_V0icjc(out, kA, kB, kC, ei.el(), ej.el(), ek.el(), 0, 0, 0);
  EXPECT_NEAR(out[0], -ssss(a, kA, g, kC, b, kB, g, kC), 1e-14);
  // The point charge counts the two core electrons: Q = 3.
  double v1[1];
  am_Vijq(v1, kA, kB, kC, ei.el(), ej.el(), ek.el(), 0, 0, 0);
  double P[3];
  centre(P, a, kA, b, kB);
  EXPECT_NEAR(v1[0], -3.0 * s_overlap(a, kA, b, kB) * 2.0 * std::sqrt((a + b) / pi) * F0((a + b) * dist2(P, kC)),
              1e-14);
  // No core functions: a zero shift.
  const Element bare(3, {c}, {1});
  out[0] = 1.0;
  am_Vijc(out, kA, kB, kC, ei.el(), ej.el(), bare.el(), 0, 0, 0);
  EXPECT_EQ(out[0], 0.0);
}

TEST_F(AmArena, EcpOfSFunctionsOnTheCentreMatchesClosedForm) {
  // Two s functions on the ECP centre, channel r^2 U = cc r^2 exp(-z r^2):
  // 4 pi N_a N_b cc int r^2 exp(-(z + a + b) r^2) dr = N_a N_b cc (pi/(z+a+b))^(3/2) ... times 1.
  const double a = 0.8, b = 0.5, z = 1.2, cc = -3.0;
  const Element ei(1, {a}, {1}), ej(1, {b}, {1});
  Element ek(9, {1.0}, {7});
  ek.ecp_s(cc, 2, z);
  double out[1];
  am_V0ijc(out, kC, kC, kC, ei.el(), ej.el(), ek.el(), 0, 0, 0);
  const double want = prim_norm(0, a) * prim_norm(0, b) * cc * std::pow(pi / (z + a + b), 1.5);
  EXPECT_NEAR(out[0], want, 1e-9 * std::abs(want));
  // A highest channel of -1 gives a zero block.
  amd::set_i(ek.b.data(), amd::kLcore, -1);
  out[0] = 1.0;
  am_V0ijc(out, kC, kC, kC, ei.el(), ej.el(), ek.el(), 0, 0, 0);
  EXPECT_EQ(out[0], 0.0);
}

TEST_F(AmArena, FourIndexArrayHasItsSymmetriesAndRestrictions) {
  const Element e1(1, {0.9, 0.6}, {1, 0}), e2(2, {1.2, 0.8}, {1, 1}), e3(3, {0.5, 1.1}, {1, 0}),
      e4(4, {0.7, 0.4}, {1, 1});
  const int n = 4, N = n * n * n * n;
  std::vector<double> V(N), W(N), X(N);
  am_V0ijkl(V.data(), kA, kB, kC, kD, e1.el(), e2.el(), e3.el(), e4.el(), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  am_V0ijkl(W.data(), kB, kA, kD, kC, e2.el(), e1.el(), e4.el(), e3.el(), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  am_V0ijkl(X.data(), kC, kD, kA, kB, e3.el(), e4.el(), e1.el(), e2.el(), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  auto at = [&](int p, int q, int r, int s) { return p + n * (q + n * (r + n * s)); };
  double big = 0.0;
  for (int s = 0; s < n; ++s)
    for (int r = 0; r < n; ++r)
      for (int q = 0; q < n; ++q)
        for (int p = 0; p < n; ++p) {
          EXPECT_NEAR(V[at(p, q, r, s)], W[at(q, p, s, r)], 1e-14);
          EXPECT_NEAR(V[at(p, q, r, s)], X[at(r, s, p, q)], 1e-14);
          big = std::max(big, std::abs(V[at(p, q, r, s)]));
        }
  EXPECT_GT(big, 1e-2);
  // r12 and r34: only quadruples with l1 = l2 and l3 = l4 are kept.
  am_V0ijkl(W.data(), kA, kB, kC, kD, e1.el(), e2.el(), e3.el(), e4.el(), 0, 0, 0, 0, 0, 1, 1, 0, 0);
  auto l_of = [](int p) { return p == 0 ? 0 : 1; };
  for (int s = 0; s < n; ++s)
    for (int r = 0; r < n; ++r)
      for (int q = 0; q < n; ++q)
        for (int p = 0; p < n; ++p) {
          const bool kept = l_of(p) == l_of(q) && l_of(r) == l_of(s);
          EXPECT_EQ(W[at(p, q, r, s)], kept ? V[at(p, q, r, s)] : 0.0);
        }
}

TEST_F(AmArena, ReferenceDensityEnergies) {
  const double a = 0.8, b = 1.3;
  const Element ea(1, {a}, {1}), eb(2, {b}, {2});
  double E;
  // E = d_a d_b [(aa|bb) - x/2 (ab|ab)] with d = ne.
  for (double x : {0.0, 1.0}) {
    am_V00(&E, kA, kB, ea.el(), eb.el(), 0, x);
    EXPECT_NEAR(E, 2.0 * (ssss(a, kA, a, kA, b, kB, b, kB) - 0.5 * x * ssss(a, kA, b, kB, a, kA, b, kB)), 1e-14);
  }
  // An atom with itself (the same array) is halved; a copy of it is not.
  const double copy[3] = {kA[0], kA[1], kA[2]};
  double self, twice;
  am_V00(&self, kA, kA, eb.el(), eb.el(), 0, 1.0);
  am_V00(&twice, kA, copy, eb.el(), eb.el(), 0, 1.0);
  EXPECT_NEAR(twice, 4.0 * 0.5 * ssss(b, kA, b, kA, b, kA, b, kA), 1e-14);
  EXPECT_NEAR(self, 0.5 * twice, 1e-15);
  // The reference density in k's potential: Q_k = 2 electrons.
  am_V0q(&E, kA, kB, ea.el(), eb.el(), 0);
  EXPECT_NEAR(E, -2.0 * 2.0 * std::sqrt(2 * a / pi) * F0(2 * a * dist2(kA, kB)), 1e-14);
}

// Derivative forms against central differences: each case gives the value
// form at moved centres (R[0..3]) and the analytic arrays, and names the
// centres its arrays are derivatives by.
struct DerivCase {
  const char* name;
  int arrays;                                            // derivative arrays
  std::vector<int> centres;                              // the moved centre of array group g (3 arrays each)
  std::function<int(double*, double* const*, int)> run;  // returns the value size
};

TEST_F(AmArena, DerivativeFormsMatchCentralDifferences) {
  Element e1(1, {0.9, 0.6}, {1, 0}, {-0.5, -0.2}, {0.3}), e2(2, {1.2, 0.8}, {2, 0}, {-0.9, -0.1});
  Element e3(3, {0.5, 1.1}, {1, 0}), e4(4, {0.7}, {2});
  e3.core_s(3.0, -2.0);
  Element ecp(9, {0.6, 0.9}, {2, 1});
  ecp.ecp_s(-2.0, 2, 0.9);
  const std::vector<DerivCase> cases = {
      {"am_Sij",
       3,
       {0},
       [&](double* o, double* const* R, int d) {
         am_Sij(o, R[0], R[1], e1.el(), e2.el(), 0, 0, d);
         return 16;
       }},
      {"am_Tij",
       3,
       {0},
       [&](double* o, double* const* R, int d) {
         am_Tij(o, R[0], R[1], e1.el(), e2.el(), 1, 0, d);
         return 4;
       }},
      {"am_Vijq",
       6,
       {0, 1},
       [&](double* o, double* const* R, int d) {
         am_Vijq(o, R[0], R[1], R[2], e1.el(), e2.el(), e3.el(), 0, 0, d);
         return 16;
       }},
      {"am_V0ijcc",
       6,
       {0, 1},
       [&](double* o, double* const* R, int d) {
         am_V0ijcc(o, R[0], R[1], R[2], e1.el(), e2.el(), e3.el(), 0, 0, d);
         return 16;
       }},
      {"am_V0icjc",
       6,
       {0, 1},
       [&](double* o, double* const* R, int d) {
         am_V0icjc(o, R[0], R[1], R[2], e1.el(), e2.el(), e3.el(), 0, 0, d);
         return 16;
       }},
      {"am_Vijc",
       6,
       {0, 1},
       [&](double* o, double* const* R, int d) {
         am_Vijc(o, R[0], R[1], R[2], e1.el(), e2.el(), e3.el(), 0, 0, d);
         return 16;
       }},
      {"am_V0ijc",
       6,
       {0, 1},
       [&](double* o, double* const* R, int d) {
         am_V0ijc(o, R[0], R[1], R[2], e1.el(), e2.el(), ecp.el(), 0, 0, d);
         return 16;
       }},
      {"am_Fij0kk",
       6,
       {0, 1},
       [&](double* o, double* const* R, int d) {
         am_Fij0kk(o, R[0], R[1], R[2], e1.el(), e2.el(), 0.7, e3.el(), 0, 0, d);
         return 16;
       }},
      {"am_F0ijk",
       6,
       {0, 1},
       [&](double* o, double* const* R, int d) {
         am_F0ijk(o, R[0], R[1], R[2], e1.el(), e2.el(), 1.0, e3.el(), 0, 0, d);
         return 16;
       }},
      {"am_V0ijkl",
       12,
       {0, 1, 2, 3},
       [&](double* o, double* const* R, int d) {
         am_V0ijkl(o, R[0], R[1], R[2], R[3], e1.el(), e2.el(), e3.el(), e4.el(), 0, 0, 0, 0, d, 0, 0, 0, 0);
         return 64;
       }},
      {"am_V00",
       3,
       {0},
       [&](double* o, double* const* R, int d) {
         am_V00(o, R[0], R[1], e1.el(), e2.el(), d, 0.6);
         return 1;
       }},
      {"am_V0q",
       3,
       {0},
       [&](double* o, double* const* R, int d) {
         am_V0q(o, R[0], R[1], e2.el(), e3.el(), d);
         return 1;
       }},
  };
  const double h = 1e-4;
  for (const auto& c : cases) {
    double R[4][3] = {{kA[0], kA[1], kA[2]}, {kB[0], kB[1], kB[2]}, {kC[0], kC[1], kC[2]}, {kD[0], kD[1], kD[2]}};
    double* Rp[4] = {R[0], R[1], R[2], R[3]};
    std::vector<double> an(64 * 12), plus(64 * 12), minus(64 * 12);
    const int n = c.run(an.data(), Rp, 1);
    double big = 0.0;
    for (size_t g = 0; g < c.centres.size(); ++g)
      for (int x = 0; x < 3; ++x) {
        double* r = R[c.centres[g]];
        const double keep = r[x];
        r[x] = keep + h;
        c.run(plus.data(), Rp, 0);
        r[x] = keep - h;
        c.run(minus.data(), Rp, 0);
        r[x] = keep;
        for (int i = 0; i < n; ++i) {
          const double fd = (plus[i] - minus[i]) / (2 * h);
          EXPECT_NEAR(an[(3 * g + x) * n + i], fd, 2e-8) << c.name << " centre " << g << " axis " << x << " " << i;
          big = std::max(big, std::abs(fd));
        }
      }
    EXPECT_GT(big, 1e-3) << c.name;
  }
}

TEST_F(AmArena, MovingTheThirdCentreIsMinusTheSum) {
  Element e3(3, {0.5, 1.1}, {1, 0});
  e3.core_s(3.0, -2.0);
  const Element e1(1, {0.9, 0.6}, {1, 0}), e2(2, {1.2, 0.8}, {2, 0});
  double an[6 * 16], plus[16], minus[16];
  am_F0ijk(an, kA, kB, kC, e1.el(), e2.el(), 1.0, e3.el(), 0, 0, 1);
  const double h = 1e-4;
  for (int x = 0; x < 3; ++x) {
    double R[3] = {kC[0], kC[1], kC[2]};
    R[x] += h;
    am_F0ijk(plus, kA, kB, R, e1.el(), e2.el(), 1.0, e3.el(), 0, 0, 0);
    R[x] -= 2 * h;
    am_F0ijk(minus, kA, kB, R, e1.el(), e2.el(), 1.0, e3.el(), 0, 0, 0);
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR((plus[i] - minus[i]) / (2 * h), -(an[x * 16 + i] + an[(3 + x) * 16 + i]), 2e-8) << x << " " << i;
  }
  // The four centre derivatives of (12|34) sum to zero.
  constexpr int n = 256;  // four sets of s and p
  std::vector<double> V(12 * n);
  am_V0ijkl(V.data(), kA, kB, kC, kD, e1.el(), e2.el(), e3.el(), e1.el(), 0, 0, 0, 0, 1, 0, 0, 0, 0);
  for (int x = 0; x < 3; ++x)
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(V[x * n + i] + V[(3 + x) * n + i] + V[(6 + x) * n + i] + V[(9 + x) * n + i], 0.0, 1e-13);
}

TEST_F(AmArena, MultipoleSeriesIsTheFarFieldOfTheFourIndexArray) {
  // s and p sets on both atoms (occupied and virtual of a, occupied twice
  // on b); at R = 14 bohr the distributions do not overlap (exp(-a R^2/2)
  // is far below rounding), so the series sum_L C_L R^-(L+1) is exact.
  const Element ea(3, {0.9, 0.7}, {2, 1}, {}, {1.3}), eb(5, {1.1, 0.8}, {2, 1});
  const int n1 = 4, n2 = 1, n3 = 4, n4 = 4, G = 2 + 0 + 1 + 1;
  std::vector<double> Q(n1 * n2 * n3 * n4 * G), V(n1 * n2 * n3 * n4);
  am_Qiijj(Q.data(), ea.el(), eb.el(), 0, 1, 0, 0);
  const double R = 14.0, Ra[3] = {0, 0, R}, Rb[3] = {0, 0, 0};
  am_V0ijkl(V.data(), Ra, Ra, Rb, Rb, ea.el(), ea.el(), eb.el(), eb.el(), 0, 1, 0, 0, 0, 0, 0, 0, 0);
  double big = 0.0;
  for (size_t i = 0; i < V.size(); ++i) {
    double series = 0.0;
    for (int L = 0; L < G; ++L) series += Q[i * G + L] * std::pow(R, -(L + 1));
    EXPECT_NEAR(series, V[i], 1e-14) << i;
    big = std::max(big, std::abs(V[i]));
  }
  EXPECT_GT(big, 1e-2);
  // s sets only: one slot, the product of the two products' charges.
  const Element sa(1, {0.9}, {1}, {}, {0.4}), sb(2, {1.2}, {2});
  double q[1];
  am_Qiijj(q, sa.el(), sb.el(), 0, 1, 0, 0);
  EXPECT_NEAR(q[0], s_overlap(0.9, Rb, 0.4, Rb), 1e-15);
}

}  // namespace
}  // namespace qv::test
