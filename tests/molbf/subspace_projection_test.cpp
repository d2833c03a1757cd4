// The atom-block subspace measure on one random atom (s 3 radial functions:
// core 1, occupied 1; p 2: occupied 1): gradient and Hessian products
// against central differences (the check routine), a block made of
// orthonormal radial functions giving 0, the scaling identities, an atom
// without counted functions, the per-atom driver as a sum of atoms, and
// the best functions of the two-pass form.
#include "molbf/subspace_projection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::subspace_projection_test {
namespace {

using namespace qv_test;

// Highest l, counted inclusively: loops run l = 0..kL, and the count arrays below have kL + 1
// entries.
constexpr int kL = 1;
// Radial functions, core and occupied functions per l. The array none stands in for o when no
// occupied function is to count.
const int32_t n[2] = {3, 2}, c[2] = {1, 0}, o[2] = {1, 1}, none[2] = {0, 0};
// Each radial function of l stands for 2l + 1 components, so m = 1 x 3 + 3 x 2 = 9 rows.
constexpr int m = 3 + 3 * 2;  // functions
// Counted columns are the core and occupied ones with their components: s gives 1 + 1 = 2, p gives
// 3 x (0 + 1) = 3, so K = 5.
constexpr int K = 2 + 3 * 1;  // counted columns

// S holds packed triangles, Q square blocks, X an m x K block stored by columns. The tables S and
// Q point into this object's own vectors, so a copied Atom would still point at the source's data;
// the tests build each atom in place.
struct Atom {
  std::vector<double> S0, S1, Q0, Q1, X;
  const double* S[2];
  const double* Q[2];
  explicit Atom(unsigned seed) {
    std::mt19937 g(seed);
    // All blocks draw from one generator, so the order of these statements decides the numbers a
    // seed gives.
    S0 = pack(random_spd(3, g), 3), S1 = pack(random_spd(2, g), 2);
    Q0 = random_matrix(3, 3, g), Q1 = random_matrix(2, 2, g);
    X = random_matrix(m, K, g);
    S[0] = S0.data(), S[1] = S1.data(), Q[0] = Q0.data(), Q[1] = Q1.data();
  }
};

// Value of the measure with weight 0.7 and no directions. E starts at 0 and G is resized to X and
// cleared first, so both results belong to this call alone.
double energy(const Atom& a, const std::vector<double>& X, double ws, int metric, std::vector<double>* G = nullptr,
              const int32_t* cc = c, const int32_t* oo = o) {
  double E = 0.0;
  if (G != nullptr) G->assign(X.size(), 0.0);
  mpbf_Es1(&E, G != nullptr ? G->data() : nullptr, nullptr, X.data(), nullptr, nullptr, 0.7, ws, a.Q, a.S, n, cc, oo,
           kL, 0, metric);
  return E;
}

TEST(SubspaceProjection, DerivativesAgainstCentralDifferences) {
  const Atom a(11);
  // Both metrics, each without and with the ws term, as an error in that term would not show at ws
  // = 0.
  for (int metric : {0, 1})
    for (double ws : {0.0, 0.3}) {
      testing::internal::CaptureStdout();
      const double worst = mpbf_Es1_test(a.X.data(), 0.7, ws, a.Q, a.S, n, c, o, kL, metric);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_LT(worst, 1e-6) << "metric " << metric << " ws " << ws;
      EXPECT_NE(out.find("Y( 1, 1) = "), std::string::npos);
      EXPECT_NE(out.find("max="), std::string::npos);
    }
}

TEST(SubspaceProjection, OrthonormalRadialFunctionsLoseNothing) {
  const Atom a(12);
  // d_l S_l-orthonormal radial functions per l: the canonical ones of S_l.
  for (int metric : {0, 1}) {
    // Starts at zero because each column gets values only in the rows of its own l and component
    // mu.
    std::vector<double> X(static_cast<size_t>(m) * K, 0.0);
    int col = 0, off = 0;
    for (int l = 0; l <= kL; ++l) {
      const int nl = n[l], g = 2 * l + 1, d = c[l] + o[l];
      std::vector<double> Sd = unpack(a.S[l], nl), w;
      Matrix V;
      jacobi_eigen(Sd, nl, w, V);
      for (int j = 0; j < d; ++j) {
        std::vector<double> q(nl), Sq(nl, 0.0);
        // With S v = w v, dividing v by sqrt(w) gives q^T S q = w / w = 1, which is the
        // orthonormality the test needs.
        for (int k = 0; k < nl; ++k) q[k] = V[k + nl * j] / std::sqrt(w[j]);
        for (int r = 0; r < nl; ++r)
          for (int k = 0; k < nl; ++k) Sq[r] += Sd[r + nl * k] * q[k];
        // Metric 1 takes the coefficients q themselves, metric 0 their products S q. Within an l
        // block the component runs fastest: for p, off = 3, and k = 1, mu = 2 lands in row 3 + 3 +
        // 2 = 8, the last one.
        for (int mu = 0; mu < g; ++mu, ++col)
          for (int k = 0; k < nl; ++k) X[static_cast<size_t>(col) * m + off + k * g + mu] = metric != 0 ? q[k] : Sq[k];
      }
      off += g * nl;
    }
    ASSERT_EQ(col, K);
    EXPECT_NEAR(energy(a, X, 0.0, metric), 0.0, 1e-12) << metric;
  }
}

TEST(SubspaceProjection, ScalingAndDirectionAlongX) {
  const Atom a(13);
  const double t = 1.7;
  for (int metric : {0, 1}) {
    // The part of the energy that does not depend on X: 0.7 x (1 x 2 + 3 x 1) = 3.5. What remains
    // is quadratic in X, so scaling X by 1.7 multiplies E - E0 by 2.89 and the gradient by 1.7.
    double E0 = 0.0;  // w sum (2l+1) d_l (1 + ws), ws = 0
    for (int l = 0; l <= kL; ++l) E0 += 0.7 * (2 * l + 1) * (c[l] + o[l]);
    std::vector<double> G1, Gt, Xt(a.X);
    for (double& x : Xt) x *= t;
    const double E1 = energy(a, a.X, 0.0, metric, &G1), Et = energy(a, Xt, 0.0, metric, &Gt);
    EXPECT_NEAR(Et - E0, t * t * (E1 - E0), 1e-11);
    for (size_t i = 0; i < G1.size(); ++i) EXPECT_NEAR(Gt[i], t * G1[i], 1e-11);
    // The change of G along Y = X is G itself.
    std::vector<double> Gk(a.X.size(), 0.0);
    // Directions and their results go in as tables of pointers, here with one entry each to match
    // the count of 1; the gradient itself is not requested.
    double* gk = Gk.data();
    const double* y = a.X.data();
    double E = 0.0;
    mpbf_Es1(&E, nullptr, &gk, a.X.data(), &y, nullptr, 0.7, 0.0, a.Q, a.S, n, c, o, kL, 1, metric);
    for (size_t i = 0; i < G1.size(); ++i) EXPECT_NEAR(Gk[i], G1[i], 1e-11);
  }
}

TEST(SubspaceProjection, NoCountedFunctionsStillGivesTheRoots) {
  const Atom a(14);
  // R gets a full n_l x n_l block per l even though no column counts. G has one column of zeros to
  // show that nothing is written to it.
  std::vector<double> R0(9, 0.0), R1(4, 0.0), G(static_cast<size_t>(m), 0.0);
  double* R[2] = {R0.data(), R1.data()};
  // A nonzero start tells an energy left alone from one that was reset to 0.
  double E = 0.25;
  mpbf_Es1(&E, G.data(), nullptr, a.X.data(), nullptr, R, 0.7, 0.3, a.Q, a.S, n, nullptr, none, kL, 0, 1);
  EXPECT_EQ(E, 0.25);
  for (double g : G) EXPECT_EQ(g, 0.0);
  for (int l = 0; l <= kL; ++l) {
    const int nl = n[l];
    const std::vector<double> Sd = unpack(a.S[l], nl);
    for (int i = 0; i < nl; ++i)
      for (int j = 0; j < nl; ++j) {
        double s = 0.0;
        // Function i lies contiguously from R[l] + i * nl, so this forms R S R^T, which must be
        // the unit matrix.
        for (int p = 0; p < nl; ++p)
          for (int q = 0; q < nl; ++q) s += R[l][i * nl + p] * Sd[p + nl * q] * R[l][j * nl + q];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12) << l << " " << i << " " << j;
      }
  }
}

TEST(SubspaceProjection, AtomDriverSumsTheAtoms) {
  const Atom a(15), b(16);
  // Square blocks m x m of which the first K columns count.
  std::vector<double> Xa(static_cast<size_t>(m) * m, 0.0), Xb(Xa);
  // X is stored by columns, so the 45 counted values fill the front of the 81 and the other
  // columns stay zero.
  std::copy(a.X.begin(), a.X.end(), Xa.begin());
  std::copy(b.X.begin(), b.X.end(), Xb.begin());
  const double* X[2] = {Xa.data(), Xb.data()};
  // The driver's tables hold pointers to non-const data while Atom keeps const ones, hence the
  // casts.
  double* Sa[2] = {const_cast<double*>(a.S[0]), const_cast<double*>(a.S[1])};
  double* Sb[2] = {const_cast<double*>(b.S[0]), const_cast<double*>(b.S[1])};
  double* Qa[2] = {const_cast<double*>(a.Q[0]), const_cast<double*>(a.Q[1])};
  double* Qb[2] = {const_cast<double*>(b.Q[0]), const_cast<double*>(b.Q[1])};
  double** S[2] = {Sa, Sb};
  double** Q[2] = {Qa, Qb};
  const int32_t* nn[2] = {n, n};
  const int32_t* cc[2] = {c, c};
  const int32_t* oo[2] = {o, o};
  const int32_t L[2] = {kL, kL};
  std::vector<double> Ga(Xa.size(), 0.0), Gb(Xa.size(), 0.0);
  double* G[2] = {Ga.data(), Gb.data()};
  double E = 0.0;
  mpbf_Es(&E, G, nullptr, X, nullptr, nullptr, 0.7, 0.3, Q, S, nn, cc, oo, L, 2, 0);
  std::vector<double> G1, G2;
  // The driver takes no metric argument; its sum is compared with single-atom calls at metric 1.
  EXPECT_NEAR(E, energy(a, a.X, 0.3, 1, &G1) + energy(b, b.X, 0.3, 1, &G2), 1e-12);
  for (size_t i = 0; i < G1.size(); ++i) EXPECT_NEAR(Ga[i], G1[i], 1e-12);
  // The 36 gradient values behind the counted columns must be exactly zero, not just small.
  for (size_t i = G1.size(); i < Ga.size(); ++i) EXPECT_EQ(Ga[i], 0.0);
}

TEST(SubspaceProjection, BestFunctionsOfBothPasses) {
  const Atom a(17);
  std::vector<double> X(static_cast<size_t>(m) * m, 0.0);
  std::copy(a.X.begin(), a.X.end(), X.begin());
  // Runs the best-function search and returns its energy. C0 and C1 are cleared and receive the s
  // and p functions; core = 0 selects one pass and core = 1 two.
  auto run = [&](int core, const int32_t* oo, std::vector<double>& C0, std::vector<double>& C1) {
    C0.assign(9, 0.0), C1.assign(4, 0.0);
    std::vector<double> e0(3), e1(2);
    double* C[2] = {C0.data(), C1.data()};
    double* e[2] = {e0.data(), e1.data()};
    double E = 0.0;
    mpbf_Esc1(&E, X.data(), e, C, a.Q, a.S, 0.3, n, c, oo, kL, core);
    return E;
  };
  // One pass: the measure of mpbf_Es1 with metric 1 and weight 1.
  std::vector<double> C0, C1, D0, D1;
  double E1 = 0.0;
  // mpbf_Esc1 is given ws but no overall weight, so the reference uses 1.0 where the other tests
  // use 0.7.
  mpbf_Es1(&E1, nullptr, nullptr, a.X.data(), nullptr, nullptr, 1.0, 0.3, a.Q, a.S, n, c, o, kL, 0, 1);
  EXPECT_NEAR(run(0, o, C0, C1), E1, 1e-12);
  // Two passes: the core function is the one-pass result for the core
  // columns alone, and every block stays S-orthonormal.
  run(1, o, C0, C1);
  // With none for the occupied counts only the s core column is left, which is what the first of
  // the two passes works on. The first three values of C0 and D0 are that function's coefficients,
  // compared with their sign.
  run(0, none, D0, D1);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(C0[k], D0[k], 1e-12);
  const std::vector<double> Sd = unpack(a.S[0], 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) s += C0[i * 3 + p] * Sd[p + 3 * q] * C0[j * 3 + q];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
    }
}

}  // namespace
}  // namespace qv::subspace_projection_test
