// Restricted CC02 terms on a random model (symmetric H, two-electron array
// of the eight-fold symmetry, orthonormal orbitals, pair-symmetric T2):
// at T2 = 0 the reference energy and the doubles residual against slow MO
// transformations (E0 = 2 sum h_kk + sum (2 (kk|ll) - (kl|lk)),
// R2_ij^ab = (ia|jb)); the Jacobian product against central differences of
// the gradient and residual over orbitals rotated by rn_rotvo and amplitudes
// moved along the step; the open-shell Hartree-Fock Hessian product is
// symmetric (x' . H x = x . H x') and the gradient vanishes at the orbitals
// the bench converges. The MO-block forms give what the AO-Fock forms give
// on the same orbitals, amplitudes, steps and multipliers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/on_ehf.hpp"
#include "correlation/orbital_optimised/rn_cc02_terms.hpp"
#include "correlation/orbital_optimised/rn_cc02_v.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

// One parameter set: n orbitals split as c, then o, then the remaining v = n - c - o, and the seed
// that fixes every random number of the model. Case{6, 1, 2, 12} gives v = 3. The open-shell tests
// read the same numbers as c doubly and o singly occupied orbitals.
struct Case {
  int n, c, o;
  uint64_t seed;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failing case then shows as "N6 c1 o2".
void PrintTo(const Case& k, std::ostream* os) { *os << "N" << k.n << " c" << k.c << " o" << k.o; }

// H is n x n, V holds n^4 elements, and the rows of C are the orbitals in the order c, o, v. T2 is
// indexed [i][j][a][b] with i, j counted from the first o orbital and a, b from the first v
// orbital.
struct Model {
  I n, c, o, v;
  Vec H, V, C, T2;
};

// Declared ahead because model() symmetrises its amplitudes with it before the definition appears.
Vec pair_symmetric(Vec t, I o, I v);

Vec uniform(I n, std::mt19937_64& rng, double scale) {
  std::uniform_real_distribution<double> u(-scale, scale);
  Vec x(n);
  for (double& y : x) y = u(rng);
  return x;
}

// Draws H, then the raw two-electron numbers, then C, then T2 from one generator. Changing the
// order or the size of a draw changes every later array for the same seed.
Model model(const Case& k) {
  std::mt19937_64 rng(k.seed);
  Model m{k.n, k.c, k.o, k.n - k.c - k.o, {}, {}, {}, {}};
  const I n = m.n;
  m.H = uniform(n * n, rng, 0.3);
  for (I p = 0; p < n; ++p) {
    // Replaces the random diagonal by a ladder: for n = 6 it runs from -2.0 to 1.5 in steps of
    // 0.7, wide against the off-diagonal elements of at most 0.3.
    m.H[p * n + p] = -2.0 + 0.7 * p;  // occupied below virtual
    // Copies the lower triangle over the upper one, so half of the random off-diagonal numbers are
    // discarded.
    for (I q = 0; q < p; ++q) m.H[q * n + p] = m.H[p * n + q];
  }
  // The raw numbers stay in an array of their own: averaging in place would read elements that had
  // already been averaged.
  const Vec R = uniform(n * n * n * n, rng, 0.1);
  m.V.assign(R.size(), 0.0);
  auto at = [n](I a, I b, I c, I d) { return ((a * n + b) * n + c) * n + d; };
  // Each element is the mean of the eight index permutations of R, which makes (ab|cd) equal under
  // a-b, c-d and pair exchange up to rounding. The 0.5 added to the (aa|cc) elements respects the
  // same permutations.
  for (I a = 0; a < n; ++a)
    for (I b = 0; b < n; ++b)
      for (I c = 0; c < n; ++c)
        for (I d = 0; d < n; ++d)
          m.V[at(a, b, c, d)] = (R[at(a, b, c, d)] + R[at(b, a, c, d)] + R[at(a, b, d, c)] + R[at(b, a, d, c)] +
                                 R[at(c, d, a, b)] + R[at(d, c, a, b)] + R[at(c, d, b, a)] + R[at(d, c, b, a)]) /
                                    8 +
                                (a == b && c == d ? 0.5 : 0.0);
  // Orthonormal orbitals near the unit vectors (Gram-Schmidt).
  m.C = uniform(n * n, rng, 0.2);
  // The unit diagonal keeps the rows well separated, so no norm in the orthogonalisation comes
  // near zero.
  for (I p = 0; p < n; ++p) m.C[p * n + p] += 1.0;
  // Row p is cleared of the rows before it and only then normalised. Those rows already have unit
  // length, so the projection s needs no division, and it is taken from the partly cleaned row,
  // not from the original one.
  for (I p = 0; p < n; ++p) {
    for (I q = 0; q < p; ++q) {
      double s = 0.0;
      for (I x = 0; x < n; ++x) s += m.C[p * n + x] * m.C[q * n + x];
      for (I x = 0; x < n; ++x) m.C[p * n + x] -= s * m.C[q * n + x];
    }
    double s = 0.0;
    for (I x = 0; x < n; ++x) s += m.C[p * n + x] * m.C[p * n + x];
    for (I x = 0; x < n; ++x) m.C[p * n + x] /= std::sqrt(s);
  }
  m.T2 = pair_symmetric(uniform(m.o * m.o * m.v * m.v, rng, 0.05), m.o, m.v);
  return m;
}

// Averages each element [i][j][a][b] with its partner [j][i][b][a], on a copy of the argument.
// Both indices of a pair move together: exchanging i and j alone is no symmetry of the amplitudes.
Vec pair_symmetric(Vec t, I o, I v) {
  for (I i = 0; i < o; ++i)
    for (I j = 0; j < o; ++j)
      for (I a = 0; a < v; ++a)
        for (I b = 0; b < v; ++b) {
          const I p = ((i * o + j) * v + a) * v + b, q = ((j * o + i) * v + b) * v + a;
          // Each pair is handled once, from its smaller index. With o = 2, v = 3 the element
          // (0,1,0,2) has p = 11 and its partner q = 24; the later visit at p = 24 finds q = 11
          // and skips. Elements with i = j and a = b are their own partner and keep their value.
          if (q < p) continue;
          const double m = 0.5 * (t[p] + t[q]);
          t[p] = t[q] = m;
        }
  return t;
}

// Everything one call of a gradient routine returns: two energies, three rotation blocks stored
// lower orbital by upper orbital, the doubles residual and three square diagonal blocks.
struct Terms {
  double E0 = 0, E2 = 0;
  Vec co, cv, ov, R2, Fcc, Foo, Fvv;
};

using TermsFn = decltype(&rn_G_CC02);
using JacobianFn = decltype(&rn_GX_CC02);

// Evaluates G at the given orbitals and amplitudes. They are separate arguments, not read from the
// model, so that the difference tests can pass displaced copies over the same H and V.
Terms terms(const Model& m, const Vec& C, const Vec& T2, TermsFn G = rn_G_CC02) {
  Terms t;
  // With c = 0 the co, cv and Fcc arrays are empty, and the routine receives pointers that must
  // not be read.
  t.co.resize(m.c * m.o);
  t.cv.resize(m.c * m.v);
  t.ov.resize(m.o * m.v);
  t.R2.resize(m.o * m.o * m.v * m.v);
  t.Fcc.resize(m.c * m.c);
  t.Foo.resize(m.o * m.o);
  t.Fvv.resize(m.v * m.v);
  G(m.H.data(), m.V.data(), C.data(), T2.data(), &t.E0, &t.E2, t.co.data(), t.cv.data(), t.ov.data(), t.R2.data(),
    t.Fcc.data(), t.Foo.data(), t.Fvv.data(), int(m.n), int(m.c), int(m.o));
  return t;
}

// Records the free arena space before each test and compares it afterwards, so a kernel that
// leaves a block allocated fails the test that called it. TearDown also runs after a failed ASSERT
// or an early return.
class RestrictedCC02Terms : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // The arena has to be set up before its free space is asked for; the second call only reads
    // the starting value.
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
  }
  uint64_t free_at_start = 0;
};

TEST_P(RestrictedCC02Terms, ReferenceEnergyAndFirstResidual) {
  const Model m = model(GetParam());
  const I n = m.n, nocc = m.c + m.o;
  const Terms t = terms(m, m.C, Vec(m.T2.size(), 0.0));
  auto mo1 = [&](I p, I q) {
    double s = 0.0;
    for (I a = 0; a < n; ++a)
      for (I b = 0; b < n; ++b) s += m.C[p * n + a] * m.H[a * n + b] * m.C[q * n + b];
    return s;
  };
  // Sums over all four basis indices for every single integral, 1296 terms at n = 6. That is slow
  // but shares no intermediate with the kernels under test.
  auto mo2 = [&](I p, I q, I r, I u) {  // (pq|ru)
    double s = 0.0;
    for (I a = 0; a < n; ++a)
      for (I b = 0; b < n; ++b)
        for (I c = 0; c < n; ++c)
          for (I d = 0; d < n; ++d)
            s += m.C[p * n + a] * m.C[q * n + b] * m.C[r * n + c] * m.C[u * n + d] *
                 m.V[((a * n + b) * n + c) * n + d];
    return s;
  };
  double e0 = 0.0;
  // For k = l the two-electron part is 2 (kk|kk) - (kk|kk) = (kk|kk), the repulsion of the two
  // electrons in one orbital.
  for (I k = 0; k < nocc; ++k) {
    e0 += 2 * mo1(k, k);
    for (I l = 0; l < nocc; ++l) e0 += 2 * mo2(k, k, l, l) - mo2(k, l, l, k);
  }
  EXPECT_NEAR(t.E0, e0, 1e-11);
  // Exact comparison: with all amplitudes zero there is nothing to round.
  EXPECT_EQ(t.E2, 0.0);
  // The residual is stored in the order i, j, a, b while the integral is (ia|jb). The full orbital
  // number is c + i for an occupied and nocc + a for a virtual index; for c = 1, o = 2 the element
  // i = 1, a = 0 uses orbitals 2 and 3.
  for (I i = 0; i < m.o; ++i)
    for (I j = 0; j < m.o; ++j)
      for (I a = 0; a < m.v; ++a)
        for (I b = 0; b < m.v; ++b)
          EXPECT_NEAR(t.R2[((i * m.o + j) * m.v + a) * m.v + b], mo2(m.c + i, nocc + a, m.c + j, nocc + b), 1e-12);
}

// The Jacobian product of GX against central differences of the terms G
// along a rotation and an amplitude change.
void jacobian_against_differences(const Case& k, TermsFn G, JacobianFn GX) {
  // G and GX must belong to the same method, since the derivative of one is compared with the
  // other. The seed offset gives a step that does not repeat the random numbers of the model.
  const Model m = model(k);
  std::mt19937_64 rng(k.seed + 7);
  const Vec x_co = uniform(m.c * m.o, rng, 1.0), x_cv = uniform(m.c * m.v, rng, 1.0),
            x_ov = uniform(m.o * m.v, rng, 1.0);
  const Vec dT2 = pair_symmetric(uniform(m.T2.size(), rng, 1.0), m.o, m.v);
  // The product is added to these arrays, so they must start at zero; the zero-step check further
  // down relies on the same behaviour.
  Vec r_co(x_co.size(), 0.0), r_cv(x_cv.size(), 0.0), r_ov(x_ov.size(), 0.0), r2(m.T2.size(), 0.0);
  GX(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), r_co.data(), r_cv.data(), r_ov.data(), r2.data(),
             x_co.data(), x_cv.data(), x_ov.data(), dT2.data(), int(m.n), int(m.c), int(m.o));
  // Returns the terms at the point displaced by h. The three rotations act one after another, so
  // they differ from one joint rotation in second order of h; that part is even in h and cancels
  // between the points at h and -h.
  auto moved = [&](double h) {
    Vec C = m.C, T2 = m.T2;
    Vec a = x_co, b = x_cv, c = x_ov;
    for (double& y : a) y *= h;
    for (double& y : b) y *= h;
    for (double& y : c) y *= h;
    // The orbital blocks lie one after another in C. For n = 6, c = 1, o = 2 Co starts at element
    // 6 and Cv at element 18, which is row 3.
    double* Cc = C.data();
    double* Co = Cc + m.c * m.n;
    double* Cv = Co + m.o * m.n;
    rn_rotvo(Cc, Co, a.data(), int(m.n), int(m.c), int(m.o));
    rn_rotvo(Cc, Cv, b.data(), int(m.n), int(m.c), int(m.v));
    rn_rotvo(Co, Cv, c.data(), int(m.n), int(m.o), int(m.v));
    // dT2 is pair-symmetric, so the displaced amplitudes keep the symmetry of T2.
    for (size_t e = 0; e < T2.size(); ++e) T2[e] += h * dT2[e];
    return terms(m, C, T2, G);
  };
  // The truncation error of a central difference goes as h^2 = 1e-10 and the rounding error
  // roughly as 1e-16 / h = 1e-11, both well below the tolerance of 1e-8. A much smaller h would
  // let the rounding dominate.
  const double h = 1e-5;
  const Terms up = moved(h), down = moved(-h);
  auto check = [&](const Vec& r, const Vec& u, const Vec& d, const char* what) {
    for (size_t e = 0; e < r.size(); ++e) EXPECT_NEAR(r[e], (u[e] - d[e]) / (2 * h), 1e-8) << what << " " << e;
  };
  check(r_co, up.co, down.co, "co");
  check(r_cv, up.cv, down.cv, "cv");
  check(r_ov, up.ov, down.ov, "ov");
  check(r2, up.R2, down.R2, "R2");
  // Linear in the step: a zero step adds nothing.
  const Vec zero_co(x_co.size(), 0.0), zero_cv(x_cv.size(), 0.0), zero_ov(x_ov.size(), 0.0), zero2(dT2.size(), 0.0);
  // Starts from copies of the finished product. The comparison is exact because adding zero must
  // leave every bit of the value alone.
  Vec s_co = r_co, s_cv = r_cv, s_ov = r_ov, s2 = r2;
  GX(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), s_co.data(), s_cv.data(), s_ov.data(), s2.data(),
             zero_co.data(), zero_cv.data(), zero_ov.data(), zero2.data(), int(m.n), int(m.c), int(m.o));
  for (size_t e = 0; e < r2.size(); ++e) EXPECT_EQ(s2[e], r2[e]);
  for (size_t e = 0; e < r_ov.size(); ++e) EXPECT_EQ(s_ov[e], r_ov[e]);
}

TEST_P(RestrictedCC02Terms, JacobianAgainstCentralDifferences) {
  jacobian_against_differences(GetParam(), rn_G_CC02, rn_GX_CC02);
}

TEST_P(RestrictedCC02Terms, CCDJacobianAgainstCentralDifferences) {
  // The function pointer types are taken from the CC02 routines, so this pair can be passed only
  // as long as its argument lists stay identical to theirs.
  jacobian_against_differences(GetParam(), rn_G_CC0D, rn_GX_CC0D);
}

// The multiplier product is the transposed Jacobian, y . (J x) = (J^T y) . x,
// in the metric of the rotation blocks (weight 1) and twice the spin-adapted
// product of the doubles.
TEST_P(RestrictedCC02Terms, CCDMultiplierProductIsTheTransposedJacobian) {
  const Model m = model(GetParam());
  std::mt19937_64 rng(GetParam().seed + 17);
  // x is the step for the Jacobian and y the multiplier, drawn independently. Both doubles parts
  // are pair-symmetric, the space in which the two products are compared.
  const Vec x_co = uniform(m.c * m.o, rng, 1.0), x_cv = uniform(m.c * m.v, rng, 1.0),
            x_ov = uniform(m.o * m.v, rng, 1.0), x2 = pair_symmetric(uniform(m.T2.size(), rng, 1.0), m.o, m.v);
  const Vec y_co = uniform(m.c * m.o, rng, 1.0), y_cv = uniform(m.c * m.v, rng, 1.0),
            y_ov = uniform(m.o * m.v, rng, 1.0), y2 = pair_symmetric(uniform(m.T2.size(), rng, 1.0), m.o, m.v);
  Vec r_co(x_co.size(), 0.0), r_cv(x_cv.size(), 0.0), r_ov(x_ov.size(), 0.0), r2(x2.size(), 0.0);
  // Copied while the r arrays are still zero, so this line has to stay ahead of the product call.
  Vec s_co = r_co, s_cv = r_cv, s_ov = r_ov, s2 = r2;
  rn_GX_CC0D(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), r_co.data(), r_cv.data(), r_ov.data(), r2.data(),
             x_co.data(), x_cv.data(), x_ov.data(), x2.data(), int(m.n), int(m.c), int(m.o));
  rn_YX_CC0D(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), s_co.data(), s_cv.data(), s_ov.data(), s2.data(),
             y_co.data(), y_cv.data(), y_ov.data(), y2.data(), int(m.n), int(m.c), int(m.o));
  auto dot = [](const Vec& a, const Vec& b) {
    double t = 0.0;
    for (size_t e = 0; e < a.size(); ++e) t += a[e] * b[e];
    return t;
  };
  double l2 = 0.0, s2x = 0.0;
  // The doubles enter through rci_S2 and not through a plain dot product: the transposition holds
  // only in this metric, with the factor 2 applied below. Empty blocks at c = 0 contribute zero.
  rci_S2(y2.data(), r2.data(), &l2, int(m.o), int(m.v));
  rci_S2(s2.data(), x2.data(), &s2x, int(m.o), int(m.v));
  const double left = dot(y_co, r_co) + dot(y_cv, r_cv) + dot(y_ov, r_ov) + 2.0 * l2;
  const double right = dot(s_co, x_co) + dot(s_cv, x_cv) + dot(s_ov, x_ov) + 2.0 * s2x;
  EXPECT_NEAR(left, right, 1e-11 * (1.0 + std::fabs(left)));
  // Keeps the identity from passing trivially with both sides zero.
  EXPECT_GT(std::fabs(left), 1e-3);
}

// The right-hand side is half the derivative of E0 + E2 along each rotation
// angle and a quarter of <ij|ab>; with zero multipliers the densities give
// E0 + E2 back as sum H D + sum V P.
TEST_P(RestrictedCC02Terms, RightHandSideAndDensitiesOfTheEnergy) {
  const Model m = model(GetParam());
  std::vector<double> b_co(m.c * m.o), b_cv(m.c * m.v), b_ov(m.o * m.v), b2(m.T2.size());
  rn_Y_CC02(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), b_co.data(), b_cv.data(), b_ov.data(), b2.data(),
            int(m.n), int(m.c), int(m.o));
  const double h = 1e-5;
  // Energy after turning one lower orbital into one upper orbital by the given angle, with the
  // amplitudes held fixed. Block 0 is co, 1 is cv and 2 is ov; so which = 1 takes its lower row
  // from Cc and its upper row from Cv.
  auto energy = [&](int which, I lo, I up, double angle) {
    Vec C = m.C;
    double* Cc = C.data();
    double* Co = Cc + m.c * m.n;
    double* Cv = Co + m.o * m.n;
    double* lower = which == 2 ? Co : Cc;
    double* upper = which == 0 ? Co : Cv;
    Vec x(1, angle);
    // Called with block sizes 1 and 1, so only the two addressed rows are rotated and x is a
    // single angle.
    rn_rotvo(lower + lo * m.n, upper + up * m.n, x.data(), int(m.n), 1, 1);
    const Terms t = terms(m, C, m.T2);
    return t.E0 + t.E2;
  };
  const std::vector<double>* b[3] = {&b_co, &b_cv, &b_ov};
  const I nl[3] = {m.c, m.c, m.o}, nu[3] = {m.o, m.v, m.v};
  for (int which = 0; which < 3; ++which)
    for (I lo = 0; lo < nl[which]; ++lo)
      for (I up = 0; up < nu[which]; ++up) {
        // One angle at a time, with two energy evaluations per element. The factor 0.5 below is
        // the convention of the right-hand side, and a block is addressed as lo * nu + up.
        const double derivative = (energy(which, lo, up, h) - energy(which, lo, up, -h)) / (2 * h);
        EXPECT_NEAR((*b[which])[lo * nu[which] + up], 0.5 * derivative, 1e-8) << which << " " << lo << " " << up;
      }
  const Terms t = terms(m, m.C, m.T2);
  const Vec zero_co(b_co.size(), 0.0), zero_cv(b_cv.size(), 0.0), zero_ov(b_ov.size(), 0.0), zero2(b2.size(), 0.0);
  Vec W(m.n * m.n), D(m.n * m.n), P(m.V.size());
  rn_D_CC02(W.data(), D.data(), P.data(), m.H.data(), m.V.data(), m.C.data(), m.T2.data(), zero_co.data(),
            zero_cv.data(), zero_ov.data(), zero2.data(), int(m.n), int(m.c), int(m.o));
  // The two sums have no prefactor, so P already carries the factor that avoids double counting of
  // the electron pairs.
  double e = 0.0;
  for (size_t x = 0; x < D.size(); ++x) e += m.H[x] * D[x];
  for (size_t x = 0; x < P.size(); ++x) e += m.V[x] * P[x];
  EXPECT_NEAR(e, t.E0 + t.E2, 1e-11);
}

// The listing of the open-shell Hessian: its first matrix holds the
// products of the unit vectors (column 0 the product with e_0), its second,
// the antisymmetric part, only zeros.
TEST_P(RestrictedCC02Terms, OpenShellHessianListing) {
  const Model m = model(GetParam());
  const I d = m.c, s = m.o, v = m.v, all = d * s + d * v + s * v;
  // Without any rotation there is no unit vector e_0 to set below.
  if (all == 0) return;
  testing::internal::CaptureStdout();
  on_G_HF_test(m.H.data(), m.V.data(), m.C.data(), int(m.n), int(d), int(s));
  const std::string out = testing::internal::GetCapturedStdout();
  std::istringstream lines(out);
  std::string line;
  std::vector<Vec> rows[2];
  // Counts the "A:" headers from -1: the first makes it 0, the second 1. A row ahead of the first
  // header is stopped by the assertion before it could index rows[-1].
  int block = -1;
  while (std::getline(lines, line)) {
    if (line == "A:") {
      ++block;
      continue;
    }
    ASSERT_GE(block, 0);
    std::istringstream values(line);
    Vec row;
    double x = 0.0;
    while (values >> x) row.push_back(x);
    rows[block].push_back(row);
  }
  ASSERT_EQ(block, 1);
  ASSERT_EQ(I(rows[0].size()), all);
  ASSERT_EQ(I(rows[1].size()), all);
  Vec e0(all, 0.0), y(all);
  e0[0] = 1.0;
  // The step and the product are single vectors cut into the blocks ds, dv and sv in that order;
  // for d = 1, s = 2, v = 3 they start at 0, 2 and 5, with 11 elements in all.
  on_GX_HF(y.data(), y.data() + d * s, y.data() + d * s + d * v, e0.data(), e0.data() + d * s,
           e0.data() + d * s + d * v, m.H.data(), m.V.data(), m.C.data(), int(m.n), int(d), int(s));
  for (I r = 0; r < all; ++r) {
    ASSERT_EQ(I(rows[0][r].size()), all);
    // The tolerance is wider than elsewhere because the listed numbers have passed through printed
    // text.
    EXPECT_NEAR(rows[0][r][0], y[r], 1e-6 * (1.0 + std::fabs(y[r])));
    // The comparison is exact, and a printed -0 also passes because it compares equal to 0.
    for (I c = 0; c < all; ++c) EXPECT_EQ(rows[1][r][c], 0.0) << r << " " << c;
  }
}

// The open-shell classes: c doubly occupied, o singly occupied.
TEST_P(RestrictedCC02Terms, OpenShellHessianIsSymmetric) {
  const Model m = model(GetParam());
  const I d = m.c, s = m.o, v = m.v, all = d * s + d * v + s * v;
  std::mt19937_64 rng(GetParam().seed + 9);
  const Vec X1 = uniform(all, rng, 1.0), X2 = uniform(all, rng, 1.0);
  Vec Y1(all), Y2(all);
  on_GX_HF(Y1.data(), Y1.data() + d * s, Y1.data() + d * s + d * v, X1.data(), X1.data() + d * s,
           X1.data() + d * s + d * v, m.H.data(), m.V.data(), m.C.data(), int(m.n), int(d), int(s));
  on_GX_HF(Y2.data(), Y2.data() + d * s, Y2.data() + d * s + d * v, X2.data(), X2.data() + d * s,
           X2.data() + d * s + d * v, m.H.data(), m.V.data(), m.C.data(), int(m.n), int(d), int(s));
  double a = 0.0, b = 0.0;
  for (I x = 0; x < all; ++x) {
    // Both bilinear forms use products with independent random vectors, so an asymmetry in any
    // block, including the coupling between blocks, shows up in the difference.
    a += X2[x] * Y1[x];
    b += X1[x] * Y2[x];
  }
  EXPECT_NEAR(a, b, 1e-12 * (1.0 + std::fabs(a)));
  // The energy of the open-shell determinant (every case has singly occupied orbitals).
  if (s == 0) return;
  double E = 0.0;
  Vec g(all), Fdd(d * d), Fss(s * s), Fvv(v * v);
  on_G_HF(&E, g.data(), g.data() + d * s, g.data() + d * s + d * v, Fdd.data(), Fss.data(), Fvv.data(), m.H.data(),
          m.V.data(), m.C.data(), int(m.n), int(d), int(s));
  // The energy against the determinant formula over the MO integrals.
  const I n = m.n;
  auto mo1 = [&](I p, I q) {
    double t = 0.0;
    for (I a1 = 0; a1 < n; ++a1)
      for (I b1 = 0; b1 < n; ++b1) t += m.C[p * n + a1] * m.H[a1 * n + b1] * m.C[q * n + b1];
    return t;
  };
  auto mo2 = [&](I p, I q, I r, I u) {
    double t = 0.0;
    for (I a1 = 0; a1 < n; ++a1)
      for (I b1 = 0; b1 < n; ++b1)
        for (I c1 = 0; c1 < n; ++c1)
          for (I d1 = 0; d1 < n; ++d1)
            t += m.C[p * n + a1] * m.C[q * n + b1] * m.C[r * n + c1] * m.C[u * n + d1] *
                 m.V[((a1 * n + b1) * n + c1) * n + d1];
    return t;
  };
  // Alpha orbitals: d and s; beta: d.
  double e = 0.0;
  // The doubly occupied orbitals are counted in both spin sums; the singly occupied ones only
  // here, with alpha spin.
  for (I k = 0; k < d + s; ++k) e += mo1(k, k);
  for (I k = 0; k < d; ++k) e += mo1(k, k);
  // Pairs of equal spin carry Coulomb minus exchange. The half undoes counting every pair twice,
  // and the k = l terms cancel by themselves.
  for (I k = 0; k < d + s; ++k)
    for (I l = 0; l < d + s; ++l) e += 0.5 * (mo2(k, k, l, l) - mo2(k, l, l, k));
  for (I k = 0; k < d; ++k)
    for (I l = 0; l < d; ++l) e += 0.5 * (mo2(k, k, l, l) - mo2(k, l, l, k));
  // Opposite spins have no exchange, and each alpha-beta pair occurs once, so there is no half.
  // For d = 1, s = 2 these are three terms.
  for (I k = 0; k < d + s; ++k)
    for (I l = 0; l < d; ++l) e += mo2(k, k, l, l);
  EXPECT_NEAR(E, e, 1e-11);
}

// The bound is absolute for small elements and relative to b for large ones, so b should be the
// reference. The size check leaves only this helper when it fails, before an element outside
// either array is read.
void expect_same(const Vec& a, const Vec& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t x = 0; x < a.size(); ++x) EXPECT_NEAR(a[x], b[x], 1e-12 * (1.0 + std::fabs(b[x]))) << what << " " << x;
}

TEST_P(RestrictedCC02Terms, MoBlockFormsEqualTheAoFockForms) {
  const Model m = model(GetParam());
  const int n = int(m.n), c = int(m.c), o = int(m.o);
  const Terms t = terms(m, m.C, m.T2);
  Terms u = t;
  rn_G_CC02_v(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), &u.E0, &u.E2, u.co.data(), u.cv.data(), u.ov.data(),
              u.R2.data(), u.Fcc.data(), u.Foo.data(), u.Fvv.data(), n, c, o);
  EXPECT_NEAR(u.E0, t.E0, 1e-12);
  EXPECT_NEAR(u.E2, t.E2, 1e-12);
  expect_same(u.co, t.co, "g_co");
  expect_same(u.cv, t.cv, "g_cv");
  expect_same(u.ov, t.ov, "g_ov");
  expect_same(u.R2, t.R2, "R2");
  expect_same(u.Fcc, t.Fcc, "Fcc");
  expect_same(u.Foo, t.Foo, "Foo");
  expect_same(u.Fvv, t.Fvv, "Fvv");
  std::mt19937_64 rng(77);
  const Vec s_co = uniform(m.c * m.o, rng, 0.1), s_cv = uniform(m.c * m.v, rng, 0.1);
  const Vec s_ov = uniform(m.o * m.v, rng, 0.1);
  const Vec s2 = pair_symmetric(uniform(m.T2.size(), rng, 0.1), m.o, m.v);
  // Four zero arrays shaped as (co, cv, ov, doubles), for both forms.
  const auto zeros = [&](Vec (&x)[2][4]) {
    // Each form gets zeroed arrays of its own, as the products are added to what the arrays hold.
    for (auto& y : x) {
      y[0].assign(s_co.size(), 0.0);
      y[1].assign(s_cv.size(), 0.0);
      y[2].assign(s_ov.size(), 0.0);
      y[3].assign(s2.size(), 0.0);
    }
  };
  Vec b[2][4];
  zeros(b);
  rn_Y_CC02(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), b[0][0].data(), b[0][1].data(), b[0][2].data(),
            b[0][3].data(), n, c, o);
  rn_Y_CC02_v(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), b[1][0].data(), b[1][1].data(), b[1][2].data(),
              b[1][3].data(), n, c, o);
  for (int k = 0; k < 4; ++k) expect_same(b[1][k], b[0][k], "rn_Y_CC02");
  // The MO-block form has one routine with a transpose flag where the AO-Fock forms have two: flag
  // 0 is held against rn_GX_CC02, flag 1 against rn_YX_CC02.
  for (int transpose = 0; transpose < 2; ++transpose) {
    Vec r[2][4];
    zeros(r);
    (transpose != 0 ? rn_YX_CC02 : rn_GX_CC02)(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), r[0][0].data(),
                                                r[0][1].data(), r[0][2].data(), r[0][3].data(), s_co.data(),
                                                s_cv.data(), s_ov.data(), s2.data(), n, c, o);
    rn_GX_CC02_v(m.H.data(), m.V.data(), m.C.data(), m.T2.data(), r[1][0].data(), r[1][1].data(), r[1][2].data(),
                 r[1][3].data(), s_co.data(), s_cv.data(), s_ov.data(), s2.data(), n, c, o, transpose);
    for (int k = 0; k < 4; ++k) expect_same(r[1][k], r[0][k], transpose != 0 ? "rn_YX_CC02" : "rn_GX_CC02");
  }
  Vec W(m.n * m.n), D(m.n * m.n), P(m.V.size()), Dv(D.size()), Pv(P.size());
  // Here the multipliers are nonzero, so the density parts that depend on them are compared too,
  // which the energy test with its zero multipliers leaves out. The MO-block form returns no W.
  rn_D_CC02(W.data(), D.data(), P.data(), m.H.data(), m.V.data(), m.C.data(), m.T2.data(), s_co.data(), s_cv.data(),
            s_ov.data(), s2.data(), n, c, o);
  rn_D_CC02_v(Dv.data(), Pv.data(), m.C.data(), m.T2.data(), s_co.data(), s_cv.data(), s_ov.data(), s2.data(), n, c,
              o);
  expect_same(Dv, D, "D");
  expect_same(Pv, P, "P");
}

// All three classes have three virtual orbitals. The first has c = 0 and so empty co and cv
// blocks, the second has all blocks filled, and the third has a single correlated orbital, leaving
// i = j as the only pair.
INSTANTIATE_TEST_SUITE_P(Classes, RestrictedCC02Terms,
                         testing::Values(Case{5, 0, 2, 11}, Case{6, 1, 2, 12}, Case{6, 2, 1, 13}));

}  // namespace
}  // namespace qv
