// Spin-orbital CC02 terms with a core class against independent values on
// random data (a symmetric H, integrals with the eight-fold symmetry, random
// orbitals over 7 spin-orbital functions: 2 core, 2 correlated occupied, 3
// virtual): the AO-Fock form against the MO-block form, an empty core against
// the terms without a core, the Jacobian against central differences over
// orbitals rotated by rn_rotvo in the three rotation blocks with shifted
// amplitudes, its transpose by sum y (J u) = sum (J^T y) u, the right-hand
// sides against central differences of E0 + E2, and the AO densities
// contracted with H and V against the functional.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/sn_cc02_terms.hpp"
#include "correlation/orbital_optimised/sn_cc02c_terms.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

constexpr int N = 7, Nc = 2, No = 2, Nv = N - Nc - No;
// With the counts above kCo is 4, kCv and kOv are 6 and kDoubles is 36, which is also No * No * Nv
// * Nv, the length antisymmetric gives by default.
constexpr I kCo = I{Nc} * No, kCv = I{Nc} * Nv, kOv = I{No} * Nv, kDoubles = kOv * kOv;

// The generator is taken by reference and advances with each element, so the order of the calls
// fixes the data: a draw inserted in the middle changes all the arrays drawn after it.
Vec random_vec(I n, std::mt19937_64& rng, double scale = 1.0) {
  std::uniform_real_distribution<double> u(-scale, scale);
  Vec v(n);
  for (double& x : v) x = u(rng);
  return v;
}

// t[i][j][a][b] antisymmetric in i, j and in a, b, over o occupied and v virtual.
Vec antisymmetric(std::mt19937_64& rng, double scale, I o = No, I v = Nv) {
  const Vec A = random_vec(o * o * v * v, rng, scale);
  // The last index runs fastest. For o = 2 and v = 3, element (1, 0, 2, 1) sits at ((1 * 2 + 0) *
  // 3 + 2) * 3 + 1 = 25.
  auto at = [o, v](I i, I j, I a, I b) { return ((i * o + j) * v + a) * v + b; };
  Vec T(A.size());
  // The signed sum over both exchanges changes sign under either one, so elements with i = j or a
  // = b vanish to rounding. Four terms are added, so an element can reach four times scale.
  for (I i = 0; i < o; ++i)
    for (I j = 0; j < o; ++j)
      for (I a = 0; a < v; ++a)
        for (I b = 0; b < v; ++b)
          T[at(i, j, a, b)] = A[at(i, j, a, b)] - A[at(j, i, a, b)] - A[at(i, j, b, a)] + A[at(j, i, b, a)];
  return T;
}

// The length of a sets the loop, so b must be at least as long. Doubles are summed over all index
// quadruples, not only over the distinct ones.
double dot(const Vec& a, const Vec& b) {
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

// The outputs of sn_G_CC02c(_v).
struct Terms {
  double E0 = 0.0, E2 = 0.0;
  Vec g_co, g_cv, g_ov, R2, Fcc, Foo, Fvv;
  // The virtual count is what remains of N, so the three classes always fill the orbital space.
  // With nc = 0 the arrays g_co, g_cv and Fcc are empty while the others keep their full size.
  Terms(int nc, int no) {
    const I nv = N - nc - no;
    g_co.assign(I{nc} * no, 0.0);
    g_cv.assign(I{nc} * nv, 0.0);
    g_ov.assign(I{no} * nv, 0.0);
    R2.assign(I{no} * no * nv * nv, 0.0);
    Fcc.assign(I{nc} * nc, 0.0);
    Foo.assign(I{no} * no, 0.0);
    Fvv.assign(nv * nv, 0.0);
  }
};

// Draws one fixed set of inputs per test from a constant seed. The tests pass these members as
// inputs and write results to their own arrays; shifted works on copies.
class SnCc02cTerms : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    // Taken before any routine under test runs. TearDown asks for the same figure again, so a
    // block left allocated fails the test even when all its numbers are right.
    memm(&free_at_start, 0, 'm');
    std::mt19937_64 rng(31);
    H = random_vec(I{N} * N, rng);
    for (I p = 0; p < N; ++p)
      for (I q = 0; q < p; ++q) H[q * N + p] = H[p * N + q];
    const Vec R = random_vec(I{N} * N * N * N, rng, 0.3);
    auto at = [](I a, I b, I c, I d) { return ((a * N + b) * N + c) * N + d; };
    V.resize(R.size());
    // Averaging over the eight index permutations that leave a real two-electron integral
    // unchanged gives V the full symmetry, up to rounding since the terms are added in another
    // order for each image. Dividing by 8 keeps the values within the 0.3 range of R.
    for (I a = 0; a < N; ++a)
      for (I b = 0; b < N; ++b)
        for (I c = 0; c < N; ++c)
          for (I d = 0; d < N; ++d)
            V[at(a, b, c, d)] = (R[at(a, b, c, d)] + R[at(b, a, c, d)] + R[at(a, b, d, c)] + R[at(b, a, d, c)] +
                                 R[at(c, d, a, b)] + R[at(d, c, a, b)] + R[at(c, d, b, a)] + R[at(d, c, b, a)]) /
                                8;
    // The orbitals are plain random numbers and not orthonormal, so the identities tested here
    // have to hold without orthonormality.
    C = random_vec(I{N} * N, rng, 0.7);
    T2 = antisymmetric(rng, 0.1);
    x_co = random_vec(kCo, rng);
    x_cv = random_vec(kCv, rng);
    x_ov = random_vec(kOv, rng);
    // The doubles direction needs the symmetry of T2, so that T2 + h u2 is still a valid set of
    // amplitudes.
    u2 = antisymmetric(rng, 1.0);
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
  }
  // The terms at the orbitals rotated by h x in all three blocks and the amplitudes T2 + h u2.
  Terms shifted(double h) {
    // Copies are changed, never the members, so that calls with h and -h start from the same
    // point. All four directions share the one step h, which makes every output a function of a
    // single variable.
    Vec Cs = C, Ts = T2, a(kCo), b(kCv), c(kOv);
    for (I k = 0; k < kCo; ++k) a[k] = h * x_co[k];
    for (I k = 0; k < kCv; ++k) b[k] = h * x_cv[k];
    for (I k = 0; k < kOv; ++k) c[k] = h * x_ov[k];
    for (I k = 0; k < kDoubles; ++k) Ts[k] += h * u2[k];
    double* Cc = Cs.data();
    // Orbitals are stored one after another, N numbers each, in the order core, occupied, virtual:
    // Co starts at element 14 and Cv at 28 of 49.
    double* Co = Cc + I{N} * Nc;
    double* Cv = Co + I{N} * No;
    // The three rotations act in turn on the same columns, each seeing the result of the one
    // before. Their order matters only from second order in h, so it does not enter the first
    // derivative that the tests compare.
    rn_rotvo(Cc, Co, a.data(), N, Nc, No);
    rn_rotvo(Cc, Cv, b.data(), N, Nc, Nv);
    rn_rotvo(Co, Cv, c.data(), N, No, Nv);
    Terms t(Nc, No);
    sn_G_CC02c_v(H.data(), V.data(), Cs.data(), Ts.data(), &t.E0, &t.E2, t.g_co.data(), t.g_cv.data(),
                 t.g_ov.data(), t.R2.data(), t.Fcc.data(), t.Foo.data(), t.Fvv.data(), N, Nc, No);
    return t;
  }
  uint64_t free_at_start = 0;
  Vec H, V, C, T2, x_co, x_cv, x_ov, u2;
};

// The length check comes first because the loop indexes b by the size of a. A failed ASSERT leaves
// only this helper; the calling test goes on.
void expect_same(const Vec& a, const Vec& b, double tol, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], tol) << what << " " << k;
}

TEST_F(SnCc02cTerms, FockFormEqualsMoBlockFormAndCoreGradientsIgnoreAmplitudes) {
  Terms t[2] = {Terms(Nc, No), Terms(Nc, No)};
  // Both routines take the same argument list, so one call serves both, with the results of each
  // in its own Terms.
  for (int f = 0; f < 2; ++f)
    (f == 0 ? sn_G_CC02c : sn_G_CC02c_v)(H.data(), V.data(), C.data(), T2.data(), &t[f].E0, &t[f].E2,
                                         t[f].g_co.data(), t[f].g_cv.data(), t[f].g_ov.data(), t[f].R2.data(),
                                         t[f].Fcc.data(), t[f].Foo.data(), t[f].Fvv.data(), N, Nc, No);
  EXPECT_NEAR(t[0].E0, t[1].E0, 1e-12);
  EXPECT_NEAR(t[0].E2, t[1].E2, 1e-12);
  // Keeps the comparison from passing on a vanishing correlation energy.
  EXPECT_GT(std::abs(t[0].E2), 1e-4);
  expect_same(t[0].g_co, t[1].g_co, 1e-12, "g_co");
  expect_same(t[0].g_cv, t[1].g_cv, 1e-12, "g_cv");
  expect_same(t[0].g_ov, t[1].g_ov, 1e-12, "g_ov");
  expect_same(t[0].R2, t[1].R2, 1e-12, "R2");
  expect_same(t[0].Fcc, t[1].Fcc, 1e-12, "Fcc");
  expect_same(t[0].Foo, t[1].Foo, 1e-12, "Foo");
  expect_same(t[0].Fvv, t[1].Fvv, 1e-12, "Fvv");
  Terms z(Nc, No);
  const Vec zero(kDoubles, 0.0);
  sn_G_CC02c_v(H.data(), V.data(), C.data(), zero.data(), &z.E0, &z.E2, z.g_co.data(), z.g_cv.data(), z.g_ov.data(),
               z.R2.data(), z.Fcc.data(), z.Foo.data(), z.Fvv.data(), N, Nc, No);
  // Same routine and same orbitals, only the amplitudes differ, hence the tighter tolerance: the
  // core gradients must not depend on T2 at all. The g_ov check below shows that the amplitudes do
  // act elsewhere.
  expect_same(z.g_co, t[1].g_co, 1e-14, "g_co at T2 = 0");
  expect_same(z.g_cv, t[1].g_cv, 1e-14, "g_cv at T2 = 0");
  EXPECT_GT(std::abs(z.g_ov[0] - t[1].g_ov[0]), 1e-6);
}

// An empty core with the occupied of the core class correlated reproduces
// the terms without a core.
TEST_F(SnCc02cTerms, EmptyCoreEqualsTheTermsWithoutCore) {
  // All four occupied orbitals are correlated now and the three virtuals stay the same, so T has 4
  // * 4 * 3 * 3 = 144 elements and C needs no reordering.
  constexpr int no = Nc + No;
  std::mt19937_64 rng(37);
  const Vec T = antisymmetric(rng, 0.1, no, N - no);
  Terms c(0, no), s(0, no);
  sn_G_CC02c_v(H.data(), V.data(), C.data(), T.data(), &c.E0, &c.E2, c.g_co.data(), c.g_cv.data(), c.g_ov.data(),
               c.R2.data(), c.Fcc.data(), c.Foo.data(), c.Fvv.data(), N, 0, no);
  sn_G_CC02_v(H.data(), V.data(), C.data(), T.data(), &s.E0, &s.E2, s.g_ov.data(), s.R2.data(), s.Foo.data(),
              s.Fvv.data(), N, no);
  EXPECT_NEAR(c.E0, s.E0, 1e-12);
  EXPECT_NEAR(c.E2, s.E2, 1e-12);
  expect_same(c.g_ov, s.g_ov, 1e-12, "g_ov");
  expect_same(c.R2, s.R2, 1e-12, "R2");
  expect_same(c.Foo, s.Foo, 1e-12, "Foo");
  expect_same(c.Fvv, s.Fvv, 1e-12, "Fvv");
}

TEST_F(SnCc02cTerms, JacobianAgainstCentralDifferencesAndItsTranspose) {
  Vec o_co(kCo), o_cv(kCv), o_ov(kOv), o2(kDoubles);
  // The last argument selects the product: 0 applies the Jacobian to the direction, 1 applies its
  // transpose.
  sn_GX_CC02c_v(H.data(), V.data(), C.data(), T2.data(), o_co.data(), o_cv.data(), o_ov.data(), o2.data(),
                x_co.data(), x_cv.data(), x_ov.data(), u2.data(), N, Nc, No, 0);
  // The error of a central difference falls as h squared, about 1e-8 here, while rounding divided
  // by 2h stays far smaller; the tolerance of 1e-6 leaves room for both.
  const double h = 1e-4;
  const Terms p = shifted(h), m = shifted(-h);
  // Each row holds the analytic product, then the same residual at +h and at -h.
  const Vec* pairs[4][3] = {{&o_co, &p.g_co, &m.g_co},
                            {&o_cv, &p.g_cv, &m.g_cv},
                            {&o_ov, &p.g_ov, &m.g_ov},
                            {&o2, &p.R2, &m.R2}};
  const char* names[4] = {"co", "cv", "ov", "doubles"};
  for (int t = 0; t < 4; ++t) {
    double scale = 0.0;
    for (size_t k = 0; k < pairs[t][0]->size(); ++k) {
      EXPECT_NEAR((*pairs[t][0])[k], ((*pairs[t][1])[k] - (*pairs[t][2])[k]) / (2 * h), 1e-6) << names[t] << " " << k;
      scale += std::abs((*pairs[t][0])[k]);
    }
    // A block that is zero in both the product and the differences would agree without testing
    // anything.
    EXPECT_GT(scale, 1e-2) << names[t];
  }
  // sum y (J u) = sum (J^T y) u with random multipliers.
  std::mt19937_64 rng(41);
  const Vec y_co = random_vec(kCo, rng), y_cv = random_vec(kCv, rng), y_ov = random_vec(kOv, rng),
            y2 = antisymmetric(rng, 1.0);
  Vec t_co(kCo), t_cv(kCv), t_ov(kOv), t2(kDoubles);
  sn_GX_CC02c_v(H.data(), V.data(), C.data(), T2.data(), t_co.data(), t_cv.data(), t_ov.data(), t2.data(),
                y_co.data(), y_cv.data(), y_ov.data(), y2.data(), N, Nc, No, 1);
  // The forward products o_* from above are reused as J u. No finite step enters this identity, so
  // it is held to 1e-10 relative to its size.
  const double forward = dot(y_co, o_co) + dot(y_cv, o_cv) + dot(y_ov, o_ov) + dot(y2, o2);
  const double backward = dot(t_co, x_co) + dot(t_cv, x_cv) + dot(t_ov, x_ov) + dot(t2, u2);
  EXPECT_NEAR(forward, backward, 1e-10 * (1.0 + std::abs(forward)));
}

TEST_F(SnCc02cTerms, RightHandSidesAreTheEnergyDerivatives) {
  Vec b_co(kCo), b_cv(kCv), b_ov(kOv), b2(kDoubles);
  sn_Y_CC02c_v(H.data(), V.data(), C.data(), T2.data(), b_co.data(), b_cv.data(), b_ov.data(), b2.data(), N, Nc, No);
  const double h = 1e-4;
  const Terms p = shifted(h), m = shifted(-h);
  // One number tests all four right-hand sides together: their projection on the direction is the
  // slope of E0 + E2 along shifted. The two checks at the end make sure that the core blocks
  // contribute visibly to it.
  const double slope = dot(b_co, x_co) + dot(b_cv, x_cv) + dot(b_ov, x_ov) + dot(b2, u2);
  EXPECT_NEAR(slope, (p.E0 + p.E2 - m.E0 - m.E2) / (2 * h), 1e-7 * (1.0 + std::abs(slope)));
  EXPECT_GT(std::abs(dot(b_co, x_co)), 1e-2);
  EXPECT_GT(std::abs(dot(b_cv, x_cv)), 1e-2);
}

// L = E0 + E2 + y.g + y2.R2 equals sum H D + sum V P of the AO densities,
// with and without multipliers.
TEST_F(SnCc02cTerms, DensitiesContractToTheFunctional) {
  Terms t(Nc, No);
  sn_G_CC02c(H.data(), V.data(), C.data(), T2.data(), &t.E0, &t.E2, t.g_co.data(), t.g_cv.data(), t.g_ov.data(),
             t.R2.data(), t.Fcc.data(), t.Foo.data(), t.Fvv.data(), N, Nc, No);
  std::mt19937_64 rng(43);
  const Vec y_co = random_vec(kCo, rng), y_cv = random_vec(kCv, rng), y_ov = random_vec(kOv, rng),
            y2 = antisymmetric(rng, 1.0);
  const Vec z_co(kCo, 0.0), z_cv(kCv, 0.0), z_ov(kOv, 0.0), z2(kDoubles, 0.0);
  Vec D(I{N} * N), P(V.size());
  sn_D_CC02c_v(D.data(), P.data(), C.data(), T2.data(), z_co.data(), z_cv.data(), z_ov.data(), z2.data(), N, Nc, No);
  // With zero multipliers the functional reduces to the energy alone.
  EXPECT_NEAR(dot(H, D) + dot(V, P), t.E0 + t.E2, 1e-11);
  // D and P still hold the densities of the first call, so the next check also requires that this
  // call overwrites them instead of adding to them.
  sn_D_CC02c_v(D.data(), P.data(), C.data(), T2.data(), y_co.data(), y_cv.data(), y_ov.data(), y2.data(), N, Nc, No);
  const double L = t.E0 + t.E2 + dot(y_co, t.g_co) + dot(y_cv, t.g_cv) + dot(y_ov, t.g_ov) + dot(y2, t.R2);
  EXPECT_NEAR(dot(H, D) + dot(V, P), L, 1e-10 * (1.0 + std::abs(L)));
  // Without a sizeable core part, densities that lack the core multipliers could still pass.
  EXPECT_GT(std::abs(dot(y_co, t.g_co) + dot(y_cv, t.g_cv)), 1e-2);
}

}  // namespace
}  // namespace qv
