// Pair-atomic fit of water (cc-pVDZ with cc-pVDZ-JKFIT): the pair metric
// blocks against their transposes and central differences; the pair
// integrals against the triple-by-triple three-index reference and the
// point-charge potential matrices of the one-electron code, their R_j
// derivatives against central differences; the constrained solver against
// a direct solution of the Lagrange system; the pair fits keeping the
// charges (overlap matrix), the potentials at both nuclei (point-charge
// matrices) or the first moments (dipole matrices); the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/one_electron/nuclear_attraction.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/shell_pairs/one_centre_coulomb.hpp"
#include "integrals/shell_pairs/one_centre_moments.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "support/stop_expect.hpp"
#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Tests the pair-atomic fit from the bottom up: metric blocks, pair integrals and potentials, the
// constrained solver leCfff, the fits of add_Cfff, their derivatives, and the records of CfffI
// with the gradient of CfffxDI. Values are compared with independent matrices or a separate
// elimination, derivatives with central differences. Product columns run over the functions of
// atom j fastest, and fit rows hold atom j's functions before atom i's. The molecular matrices are
// packed triangles, which packed addresses with its arguments in either order.
int64_t packed(int64_t a, int64_t b) { return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; }

// load_fit must come first in a test, since it opens the disk and builds the bases that O, F and R
// point into.
class PairFit : public TwoElectron {
 protected:
  FitBases load_fit(const std::vector<TestAtom>& atoms) {
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    return fit_bases(atoms);
  }
  static const AtomicBasisBlock* O(const FitBases& b, int a) { return b.basis->atoms[a]; }
  static const AtomicBasisBlock* F(const FitBases& b, int a) { return b.fit->atoms[a]; }
  static const double* R(const FitBases& b, int a) { return b.basis->xyz + 3 * a; }
};

// Second-derivative block of directions (c, d): xx, xy, yy, xz, yz, zz.
int second(int c, int d) {
  // Ordering the two directions makes the index symmetric: x with z gives hi = 2, lo = 0 and block
  // 3, y with z gives block 4.
  const int lo = std::min(c, d), hi = std::max(c, d);
  return hi * (hi + 1) / 2 + lo;
}

TEST_F(PairFit, MetricBlocksAndTheirDerivatives) {
  const FitBases b = load_fit(jk_water());
  const std::vector<std::pair<int, int>> pairs = {{0, 1}, {1, 2}, {2, 0}, {1, 1}};
  for (auto [a, c] : pairs) {
    const int nA = F(b, a)->nf, nB = F(b, c)->nf;
    const int64_t n = int64_t{nA} * nB;
    // v holds ten blocks of n: the values, three first derivatives and six second ones. plus and
    // minus need four, since they are computed to first order.
    std::vector<double> v(10 * n), back(n), plus(4 * n), minus(4 * n);
    Vfifj(v.data(), F(b, a), F(b, c), R(b, a), R(b, c), 2);
    Vfifj(back.data(), F(b, c), F(b, a), R(b, c), R(b, a), 0);
    // Exchanging the atoms must transpose the block. The error is relative for elements above 1
    // and absolute below.
    for (int k = 0; k < nA; ++k)
      for (int l = 0; l < nB; ++l) EXPECT_NEAR(v[l * nA + k], back[k * nB + l], 1e-14 * std::max(1.0, std::fabs(back[k * nB + l]))) << a << c;
    // First derivatives by the check itself, second ones by differences of
    // the first (a step of 5e-5 keeps the truncation of the tight H functions
    // below the bound).
    testing::internal::CaptureStdout();
    // test_Vfifj prints its findings and returns the largest deviation; the output is captured to
    // keep the log short and to look at its start.
    const double first = test_Vfifj(F(b, a), F(b, c), R(b, a), R(b, c));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LE(first, 1e-7) << a << c;
    // rfind from position 0 tests that the text begins with "r=".
    EXPECT_EQ(out.rfind("r=", 0), 0u);
    double worst = 0.0, big = 0.0, h = 5e-5;
    for (int64_t x = 4 * n; x < 10 * n; ++x) big = std::max(big, std::fabs(v[x]));
    for (int d = 0; d < 3; ++d) {
      // The first atom is moved in copies, so the basis keeps its geometry. The derivatives are
      // therefore those by the first centre.
      double Rp[3] = {R(b, a)[0], R(b, a)[1], R(b, a)[2]}, Rm[3] = {Rp[0], Rp[1], Rp[2]};
      Rp[d] += h;
      Rm[d] -= h;
      Vfifj(plus.data(), F(b, a), F(b, c), Rp, R(b, c), 1);
      Vfifj(minus.data(), F(b, a), F(b, c), Rm, R(b, c), 1);
      // Differencing first derivative e along d must give the mixed block, and since d and e both
      // run over three directions, the mixed blocks are reached from both sides.
      for (int e = 0; e < 3; ++e)
        for (int64_t x = 0; x < n; ++x)
          worst = std::max(worst, std::fabs((plus[(1 + e) * n + x] - minus[(1 + e) * n + x]) / (2 * h) -
                                            v[(4 + second(d, e)) * n + x]));
    }
    EXPECT_LE(worst, 1e-8 * std::max(1.0, big)) << a << c;
  }
}

// W against the reference (f|mu nu) and the potentials against minus the
// attraction matrices of a unit point charge at each nucleus.
TEST_F(PairFit, PairIntegralsAndPotentials) {
  const FitBases b = load_fit(jk_water());
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf;
  const std::vector<double> ref = three_index_reference(b.basis, b.fit);
  std::vector<std::vector<double>> attraction(3, std::vector<double>(n * (n + 1) / 2));
  for (int a = 0; a < 3; ++a) {
    const double one = 1.0, zero = 0.0;
    // One point charge of 1 with exponent 0 at the nucleus gives the attraction matrix of that
    // centre alone.
    VbbqNNM(attraction[a].data(), b.basis, R(b, a), &one, &zero, 1, 0.0);
  }
  const std::vector<std::pair<int, int>> pairs = {{0, 1}, {2, 0}, {1, 2}, {1, 1}, {0, 0}};
  for (auto [j, i] : pairs) {
    const bool same = j == i;
    const int noj = O(b, j)->nf, noi = O(b, i)->nf, nfj = F(b, j)->nf, r = nfj + (same ? 0 : F(b, i)->nf);
    const int64_t u = int64_t{noj} * noi;
    // The fills mark elements that were not written: -1 spoils the comparison of W, and -7 is
    // looked for again below.
    std::vector<double> W(r * u, -1.0), pot(2 * u, -7.0);
    Vfififj(W.data(), pot.data(), O(b, j), O(b, i), F(b, j), F(b, i), 0.0, R(b, j), R(b, i), 0);
    double worst = 0.0, worst_pot = 0.0;
    for (int bi = 0; bi < noi; ++bi)
      for (int aj = 0; aj < noj; ++aj) {
        // q is the column within the pair, mu and nu are the same functions counted over the
        // molecule.
        const int64_t q = int64_t{bi} * noj + aj, mu = b.basis->fatom[j] + aj, nu = b.basis->fatom[i] + bi;
        for (int k = 0; k < r; ++k) {
          const int64_t f = k < nfj ? b.fit->fatom[j] + k : b.fit->fatom[i] + k - nfj;
          worst = std::max(worst, std::fabs(W[q * r + k] - ref[(nu * n + mu) * nfit + f]));
        }
        // Potential and attraction have opposite signs, so their sum has to vanish. packed is
        // needed because mu may be smaller than nu, as for j = 0 and i = 1.
        for (int at = 0; at < (same ? 1 : 2); ++at)
          worst_pot = std::max(worst_pot, std::fabs(pot[at * u + q] + attraction[at == 0 ? j : i][packed(mu, nu)]));
      }
    EXPECT_LE(worst, 1e-12) << j << i;
    EXPECT_LE(worst_pot, 1e-12) << j << i;
    if (same) {
      // The second set of potentials must stay untouched when both atoms are the same.
      EXPECT_EQ(pot[u], -7.0) << "one potential set for an atom with itself";
    }
  }
}

TEST_F(PairFit, DerivativesByTheFirstAtom) {
  const FitBases b = load_fit(jk_water());
  // Both orders of atoms 0 and 1 are taken because the derivative is by the first atom of the
  // pair.
  for (auto [j, i] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {1, 2}}) {
    testing::internal::CaptureStdout();
    const double worst = test_Vfififxj(O(b, j), O(b, i), F(b, j), F(b, i), 1e-14, R(b, j), R(b, i), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LE(worst, 1e-7) << j << i;
    EXPECT_NE(out.find("Uj:"), std::string::npos);
  }
  // An atom with itself: the values of Vfififj, no derivatives.
  const int r = F(b, 0)->nf;
  const int64_t u = int64_t{O(b, 0)->nf} * O(b, 0)->nf;
  // x has four blocks of r * u, the values and three derivatives. pot has eight blocks of u, four
  // for each centre.
  std::vector<double> x(4 * r * u), pot(8 * u), W(r * u), p(u);
  Vfififxj(x.data(), pot.data(), O(b, 0), O(b, 0), F(b, 0), F(b, 0), 1e-14, R(b, 0), R(b, 0), 0);
  Vfififj(W.data(), p.data(), O(b, 0), O(b, 0), F(b, 0), F(b, 0), 1e-14, R(b, 0), R(b, 0), 0);
  for (int64_t e = 0; e < r * u; ++e) ASSERT_NEAR(x[e], W[e], 1e-13);
  // Moving an atom together with itself changes no one-centre integral, so the derivative blocks
  // must be exact zeros, whereas the values may differ by rounding.
  for (int64_t e = r * u; e < 4 * r * u; ++e) ASSERT_EQ(x[e], 0.0);
  for (int64_t q = 0; q < u; ++q) ASSERT_NEAR(pot[q], p[q], 1e-13);
  // Just the first u entries are potentials here. The derivatives and the second centre's set are
  // zero, unlike in Vfififj, which leaves that set unwritten.
  for (int64_t e = u; e < 8 * u; ++e) ASSERT_EQ(pot[e], 0.0);
}

// x from the bordered system [M C; C^T 0] [x; l] = [w; p] by Gaussian
// elimination with partial pivoting.
std::vector<double> bordered(const std::vector<double>& M, const std::vector<double>& C, const double* w,
                             const double* p, int r, int t) {
  // Unknowns are the r coefficients followed by t multipliers. For r = 6 and t = 2 this gives 8
  // rows of 9 numbers.
  const int n = r + t;
  std::vector<double> A(n * (n + 1), 0.0);  // row-major with the right-hand side last
  for (int k = 0; k < r; ++k) {
    for (int l = 0; l < r; ++l) A[k * (n + 1) + l] = M[k * r + l];
    // C is stored by constraint, C[c * r + k], and goes into both the border columns and the
    // border rows.
    for (int c = 0; c < t; ++c) A[k * (n + 1) + r + c] = A[(r + c) * (n + 1) + k] = C[c * r + k];
    A[k * (n + 1) + n] = w[k];
  }
  for (int c = 0; c < t; ++c) A[(r + c) * (n + 1) + n] = p[c];
  for (int col = 0; col < n; ++col) {
    // The lower right block is zero, so a diagonal element can vanish at the start. The row
    // exchange is needed for the system to be solvable, not just for accuracy.
    int piv = col;
    for (int row = col + 1; row < n; ++row)
      if (std::fabs(A[row * (n + 1) + col]) > std::fabs(A[piv * (n + 1) + col])) piv = row;
    for (int e = 0; e <= n; ++e) std::swap(A[col * (n + 1) + e], A[piv * (n + 1) + e]);
    // Rows above the pivot are cleared as well, which leaves a diagonal matrix and needs no back
    // substitution.
    for (int row = 0; row < n; ++row) {
      if (row == col) continue;
      // The factor is taken before the row changes, since the loop overwrites the element it is
      // made from.
      const double f = A[row * (n + 1) + col] / A[col * (n + 1) + col];
      for (int e = col; e <= n; ++e) A[row * (n + 1) + e] -= f * A[col * (n + 1) + e];
    }
  }
  std::vector<double> x(r);
  // Only the coefficients are returned; the multipliers stay in the last t rows.
  for (int k = 0; k < r; ++k) x[k] = A[k * (n + 1) + n] / A[k * (n + 1) + k];
  return x;
}

TEST(PairFitSolver, LagrangeSolutionAndDroppedSpaces) {
  // This test has no fixture, so it calls memm itself before the solver.
  memm(nullptr, uint64_t{1} << 24, 0);
  const int r = 6, u = 3, t = 2;
  std::vector<double> M(r * r), Mp(r * (r + 1) / 2), W(r * u), C(r * t), P(t * u);
  for (int k = 0; k < r; ++k)
    for (int l = 0; l <= k; ++l) {
      double s = 0.0;  // B B^T + I with B(k, m) = sin(k + 2m + 1)
      for (int m = 0; m < r; ++m) s += std::sin(k + 2.0 * m + 1) * std::sin(l + 2.0 * m + 1);
      // Adding the identity puts the eigenvalues at 1 or above, so the cut of 1e-10 drops nothing
      // and the bordered system has the same solution.
      M[k * r + l] = M[l * r + k] = s + (k == l ? 1.0 : 0.0);
      Mp[k * (k + 1) / 2 + l] = M[k * r + l];
    }
  for (int e = 0; e < r * u; ++e) W[e] = std::cos(0.3 * e + 0.2);
  for (int e = 0; e < r * t; ++e) C[e] = 1.0 / (1.0 + e);
  for (int e = 0; e < t * u; ++e) P[e] = 0.5 - 0.1 * e;
  std::vector<double> X(r * u);
  leCfff(X.data(), W.data(), Mp.data(), P.data(), C.data(), r, 1e-10, u, t);
  for (int q = 0; q < u; ++q) {
    // P is stored by constraint and then by column: q = 1 takes P[1] = 0.4 and P[4] = 0.1.
    const double p[2] = {P[q], P[u + q]};
    const std::vector<double> x = bordered(M, C, W.data() + q * r, p, r, t);
    for (int k = 0; k < r; ++k) EXPECT_NEAR(X[q * r + k], x[k], 1e-11) << q << " " << k;
  }
  // Every metric eigenvalue below eps: all coefficients zero.
  std::vector<double> tiny(Mp.size());
  // The trace of M is at most 36 + 6 = 42, so the scaled eigenvalues stay below 4.2e-8, far under
  // the cut of 1e-3.
  for (size_t e = 0; e < Mp.size(); ++e) tiny[e] = 1e-9 * Mp[e];
  leCfff(X.data(), W.data(), tiny.data(), P.data(), C.data(), r, 1e-3, u, t);
  // X still holds the previous solution, so exact zeros show that the solver writes the output
  // even when nothing is kept.
  for (double x : X) EXPECT_EQ(x, 0.0);
  // One constraint with C^T M+ C below eps: dropped, M X = W.
  std::vector<double> c1(r, 1e-9);
  // With eigenvalues of at least 1, C^T M+ C is at most 6 times 1e-18, below the cut of 1e-6.
  // Enforcing P = 0.5 with so small a constraint would need huge coefficients.
  leCfff(X.data(), W.data(), Mp.data(), P.data(), c1.data(), r, 1e-6, u, 1);
  for (int q = 0; q < u; ++q)
    for (int k = 0; k < r; ++k) {
      double mx = 0.0;
      for (int l = 0; l < r; ++l) mx += M[k * r + l] * X[q * r + l];
      EXPECT_NEAR(mx, W[q * r + k], 1e-11);
    }
}

// Eigenvalues (ascending) of the packed symmetric S of order n.
std::vector<double> eigenvalues(std::vector<double> S, int n) {
  // S is taken by value, so diagm works on a copy and the caller's matrix is unchanged.
  std::vector<double> V(n * n), w(n);
  diagm(S.data(), V.data(), w.data(), n);
  return w;
}

// A cut eps between two metric eigenvalues, and one between the two of
// C^T M+ C: the fit's derivative against central differences of leCfff.
// The kept eigenvectors turn towards the dropped ones, a term the
// full-rank form -M+ dM M+ lacks; that form is checked to miss here.
TEST(PairFitSolver, DerivativesWithDroppedEigenvalues) {
  memm(nullptr, uint64_t{1} << 24, 0);
  const int r = 6;
  const double eps = 1e-2, h = 1e-5;
  // The cut of 1e-2 lies between 3e-3 and 0.05, so two eigenvalues are dropped and four are kept.
  const double lam[r] = {1e-4, 3e-3, 0.05, 0.4, 1.3, 2.5};
  double v[r], vv = 0.0;
  for (int k = 0; k < r; ++k) {
    v[k] = std::sin(k + 1.0);
    vv += v[k] * v[k];
  }
  // M(s) = H diag(lam) H + s D, H the reflection along v.
  std::vector<double> M0(r * (r + 1) / 2), D(M0.size()), Df(r * r), Mf(r * r);
  for (int k = 0; k < r; ++k)
    for (int l = 0; l <= k; ++l) {
      double m = 0.0;
      // The reflection is orthogonal, so M0 has exactly the eigenvalues in lam while its
      // eigenvectors mix all the functions.
      for (int q = 0; q < r; ++q)
        m += ((k == q) - 2 * v[k] * v[q] / vv) * lam[q] * ((l == q) - 2 * v[l] * v[q] / vv);
      M0[packed(k, l)] = Mf[k * r + l] = Mf[l * r + k] = m;
      // The two cosine terms are exchanged with k and l, which makes the direction D symmetric as
      // a change of the metric must be.
      D[packed(k, l)] = Df[k * r + l] = Df[l * r + k] = 0.05 * (std::cos(0.7 * k + 1.3 * l) + std::cos(0.7 * l + 1.3 * k));
    }
  // Returns a + s da and leaves a as it is, so that the same inputs serve both sides of the
  // difference.
  auto moved = [&](const std::vector<double>& a, const std::vector<double>& da, double s) {
    std::vector<double> b(a);
    for (size_t e = 0; e < b.size(); ++e) b[e] += s * da[e];
    return b;
  };
  for (double s : {-h, h}) {
    const std::vector<double> w = eigenvalues(moved(M0, D, s), r);
    // If an eigenvalue crossed the cut between -h and h, the solution would jump and the
    // difference would be no derivative. The bounds are 5e-3 and 2e-2.
    ASSERT_TRUE(w[1] < 0.5 * eps && w[2] > 2 * eps) << w[1] << " " << w[2];
  }
  // t = 0, W = 1: X = M+ itself.
  {
    const int u = r;
    std::vector<double> W(r * u, 0.0), dW(r * u, 0.0), dX(r * u), Xp(r * u), Xm(r * u), X(r * u);
    // With the identity as right-hand side, column l of the solution is column l of M+.
    for (int k = 0; k < r; ++k) W[k * r + k] = 1.0;
    // Without constraints (t = 0) the pointers to P, dP, C and dC are null. dW is zero, so the
    // metric alone moves.
    leCfffx(dX.data(), W.data(), dW.data(), M0.data(), D.data(), nullptr, eps, nullptr, nullptr, nullptr, r, u, 0, 1);
    leCfff(Xp.data(), W.data(), moved(M0, D, h).data(), nullptr, nullptr, r, eps, u, 0);
    leCfff(Xm.data(), W.data(), moved(M0, D, -h).data(), nullptr, nullptr, r, eps, u, 0);
    leCfff(X.data(), W.data(), M0.data(), nullptr, nullptr, r, eps, u, 0);
    double worst = 0.0, full_rank = 0.0, big = 0.0;
    for (int k = 0; k < r; ++k)
      for (int l = 0; l < r; ++l) {
        const double fd = (Xp[l * r + k] - Xm[l * r + k]) / (2 * h);
        double plain = 0.0;  // -(M+ D M+)_kl
        // X holds M+ at the unmoved metric, so this triple product is the derivative that would
        // hold if no eigenvalue were dropped.
        for (int a = 0; a < r; ++a)
          for (int b = 0; b < r; ++b) plain -= X[a * r + k] * Df[b * r + a] * X[l * r + b];
        worst = std::max(worst, std::fabs(fd - dX[l * r + k]));
        full_rank = std::max(full_rank, std::fabs(fd - plain));
        big = std::max(big, std::fabs(fd));
      }
    EXPECT_LE(worst, 1e-7 * big) << "largest " << big;
    // The full-rank form has to miss by more than one percent of the largest element. Otherwise
    // the test would not see the term from the dropped space.
    EXPECT_GT(full_rank, 1e-2 * big) << "largest " << big;
  }
  // t = 2, every input moving; the constraint columns nearly parallel.
  const int u = 3, t = 2;
  std::vector<double> W(r * u), dW(r * u), C(r * t), dC(r * t), P(t * u), dP(t * u);
  for (int e = 0; e < r * u; ++e) {
    W[e] = std::cos(0.3 * e + 0.2);
    dW[e] = std::sin(0.4 * e + 0.1);
  }
  for (int k = 0; k < r; ++k) {
    C[k] = 1.0 / (1.0 + k);
    // The second column is the first plus a small change. Their difference gives C^T M+ C a small
    // eigenvalue, which is the one to be dropped.
    C[r + k] = C[k] + 0.025 * std::cos(2.0 * k);
    dC[k] = 0.2 * std::sin(k + 0.5);
    dC[r + k] = 0.3 * std::cos(k + 0.5);
  }
  for (int e = 0; e < t * u; ++e) {
    P[e] = 0.5 - 0.1 * e;
    dP[e] = 0.2 + 0.05 * e;
  }
  for (double s : {-h, h}) {
    // A = C^T M+ C at the moved inputs, M+ as leCfff's with W = C.
    std::vector<double> Y(r * t), A(3);
    // With W = C and no constraints leCfff returns M+ C, with the same cut in the metric as in the
    // fit itself.
    leCfff(Y.data(), moved(C, dC, s).data(), moved(M0, D, s).data(), nullptr, nullptr, r, eps, t, 0);
    const std::vector<double> Cs = moved(C, dC, s);
    for (int c = 0; c < t; ++c)
      for (int d = 0; d <= c; ++d)
        for (int k = 0; k < r; ++k) A[packed(c, d)] += Cs[c * r + k] * Y[d * r + k];
    const std::vector<double> w = eigenvalues(A, t);
    // The smaller eigenvalue must lie between 5e-4 and 5e-3 and the larger above 2e-2. The lower
    // bound keeps the dropped constraint from being zero to begin with, so that its contribution
    // is tested.
    ASSERT_TRUE(w[0] > 0.05 * eps && w[0] < 0.5 * eps && w[1] > 2 * eps) << w[0] << " " << w[1];
  }
  std::vector<double> dX(r * u), Xp(r * u), Xm(r * u);
  // W, M, P and C all move at once. The two calls below shift the same four inputs by h, so each
  // dropped or misplaced term would show in the difference.
  leCfffx(dX.data(), W.data(), dW.data(), M0.data(), D.data(), P.data(), eps, dP.data(), C.data(), dC.data(), r, u, t,
          1);
  leCfff(Xp.data(), moved(W, dW, h).data(), moved(M0, D, h).data(), moved(P, dP, h).data(), moved(C, dC, h).data(), r,
         eps, u, t);
  leCfff(Xm.data(), moved(W, dW, -h).data(), moved(M0, D, -h).data(), moved(P, dP, -h).data(),
         moved(C, dC, -h).data(), r, eps, u, t);
  double worst = 0.0, big = 0.0;
  for (int e = 0; e < r * u; ++e) {
    const double fd = (Xp[e] - Xm[e]) / (2 * h);
    worst = std::max(worst, std::fabs(fd - dX[e]));
    big = std::max(big, std::fabs(fd));
  }
  // The bound is relative to the largest difference, as the elements vary in size.
  EXPECT_LE(worst, 1e-7 * big) << "largest " << big;
}

// Each fitted product keeps what its mode asks: charge (overlap matrix),
// potentials at both nuclei (point-charge matrices), first moments about
// R_j (dipole matrices); mode 0 solves M X = W.
TEST_F(PairFit, FitsKeepTheirConstraints) {
  const FitBases b = load_fit(jk_water());
  const int64_t n = b.basis->nbf;
  // D holds three packed matrices one after the other, for x, y and z.
  std::vector<double> S(n * (n + 1) / 2), D(3 * n * (n + 1) / 2);
  SbbNN(S.data(), b.basis, 0.0);
  SbbrNN(D.data(), b.basis, 0.0);
  std::vector<std::vector<double>> attraction(3, std::vector<double>(n * (n + 1) / 2));
  for (int a = 0; a < 3; ++a) {
    const double one = 1.0, zero = 0.0;
    VbbqNNM(attraction[a].data(), b.basis, R(b, a), &one, &zero, 1, 0.0);
  }
  struct Case {
    int mode, j, i;
  };
  // Modes 0, 3 and 4 are run for two atoms and for one atom with itself, mode 1 for two atoms. The
  // list has j above and below i.
  const std::vector<Case> cases = {{3, 0, 1}, {3, 2, 1}, {3, 1, 1}, {3, 0, 0}, {1, 1, 0},
                                   {4, 0, 2}, {4, 2, 2}, {0, 1, 0}, {0, 2, 2}};
  for (const Case& c : cases) {
    const int j = c.j, i = c.i;
    const bool same = j == i;
    const int noj = O(b, j)->nf, noi = O(b, i)->nf, nfj = F(b, j)->nf, nfi = same ? 0 : F(b, i)->nf;
    const int r = nfj + nfi;
    const int64_t u = int64_t{noj} * noi;
    // An atom with itself has no block B. One element is still allocated, and its fill of -5 must
    // survive the call.
    std::vector<double> A(nfj * u), B(std::max<int64_t>(1, nfi * u), -5.0);
    add_Cfff(A.data(), B.data(), O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, 1e-10, R(b, j), R(b, i), c.mode, 0);
    if (same) {
      EXPECT_EQ(B[0], -5.0) << "no block B for an atom with itself";
    }
    // Per fit function: charge, moments about R_j, potentials at R_j, R_i.
    std::vector<double> q(r), m(3 * r), vj(r), vi(r);
    for (int at = 0; at < (same ? 1 : 2); ++at) {
      const AtomicBasisBlock* Fa = F(b, at == 0 ? j : i);
      const double* Ra = R(b, at == 0 ? j : i);
      const int nf = Fa->nf, k0 = at == 0 ? 0 : nfj;
      std::vector<double> s(4 * nf), pj(nf), pi(nf);
      Sbri(s.data(), Fa);
      // The potential of the functions of Fa at both nuclei. For the functions on R_j itself the
      // first is the one-centre case.
      Vbqij(pj.data(), Fa, Ra, R(b, j));
      Vbqij(pi.data(), Fa, Ra, R(b, i));
      for (int k = 0; k < nf; ++k) {
        q[k0 + k] = s[k];
        // Sbri gives moments about the function's own centre; the displacement to R_j times the
        // charge moves them to the common origin. For functions of atom j the shift is zero.
        for (int d = 0; d < 3; ++d) m[d * r + k0 + k] = s[(1 + d) * nf + k] + (Ra[d] - R(b, j)[d]) * s[k];
        vj[k0 + k] = pj[k];
        vi[k0 + k] = pi[k];
      }
    }
    double worst = 0.0;
    for (int bi = 0; bi < noi; ++bi)
      for (int aj = 0; aj < noj; ++aj) {
        const int64_t qq = int64_t{bi} * noj + aj, mu = b.basis->fatom[j] + aj, nu = b.basis->fatom[i] + bi;
        // Joins the two coefficient blocks into one index k, atom j's functions first; their
        // columns have lengths nfj and nfi.
        auto x = [&](int k) { return k < nfj ? A[qq * nfj + k] : B[qq * nfi + k - nfj]; };
        double charge = 0.0, pj = 0.0, pi = 0.0, mom[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < r; ++k) {
          charge += x(k) * q[k];
          pj += x(k) * vj[k];
          pi += x(k) * vi[k];
          for (int d = 0; d < 3; ++d) mom[d] += x(k) * m[d * r + k];
        }
        const int64_t pq = packed(mu, nu);
        // Modes 1, 3 and 4 all keep the charge; mode 0 has no constraint.
        if (c.mode != 0) worst = std::max(worst, std::fabs(charge - S[pq]));
        if (c.mode == 3) {
          // Fitted potential plus attraction must vanish. For an atom with itself both lines test
          // the same condition.
          worst = std::max(worst, std::fabs(pj + attraction[j][pq]));
          worst = std::max(worst, std::fabs(pi + attraction[i][pq]));
        }
        // The dipole matrices are about the coordinate origin, so R_j times the overlap is taken
        // off before the comparison.
        if (c.mode == 4)
          for (int d = 0; d < 3; ++d)
            worst = std::max(worst, std::fabs(mom[d] - (D[d * n * (n + 1) / 2 + pq] - R(b, j)[d] * S[pq])));
      }
    EXPECT_LE(worst, 1e-10) << c.mode << " " << j << " " << i;
    if (c.mode == 0) {
      // Unconstrained: the metric times the coefficients gives back (f|ab).
      std::vector<double> W(r * u), blk;
      Vfififj(W.data(), nullptr, O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, R(b, j), R(b, i), 0);
      std::vector<double> M(int64_t{r} * r);
      // One block for an atom with itself, four for two atoms, in the order in which the
      // coefficients are stored.
      for (int x = 0; x < (same ? 1 : 2); ++x)
        for (int y = 0; y < (same ? 1 : 2); ++y) {
          const int ax = x == 0 ? j : i, ay = y == 0 ? j : i, nx = F(b, ax)->nf, ny = F(b, ay)->nf;
          blk.assign(int64_t{nx} * ny, 0.0);
          Vfifj(blk.data(), F(b, ax), F(b, ay), R(b, ax), R(b, ay), 0);
          for (int k = 0; k < nx; ++k)
            for (int l = 0; l < ny; ++l) M[int64_t{y == 0 ? l : nfj + l} * r + (x == 0 ? k : nfj + k)] = blk[l * nx + k];
        }
      double res = 0.0, scale = 0.0;
      for (int64_t qq = 0; qq < u; ++qq)
        for (int k = 0; k < r; ++k) {
          double mx = 0.0;
          // The loop runs over the metric's second index with its first fixed at k, and the sum
          // gives back the integral of function k with the product.
          for (int l = 0; l < r; ++l) mx += M[int64_t{l} * r + k] * (l < nfj ? A[qq * nfj + l] : B[qq * nfi + l - nfj]);
          res = std::max(res, std::fabs(mx - W[qq * r + k]));
          scale = std::max(scale, std::fabs(W[qq * r + k]));
        }
      EXPECT_LE(res, 1e-8 * scale) << j << " " << i;
    }
  }
}

// dX/dR_j of one pair against central differences of the fit with R_j
// moved, in every mode.
TEST_F(PairFit, CoefficientDerivatives) {
  const FitBases b = load_fit(jk_water());
  for (int mode : {0, 1, 3, 4})
    for (auto [j, i] : std::vector<std::pair<int, int>>{{0, 1}, {2, 0}}) {
      const int nfj = F(b, j)->nf, nfi = F(b, i)->nf;
      const int64_t u = int64_t{O(b, j)->nf} * O(b, i)->nf;
      // da and db hold three blocks each, one per direction of R_j, and pa to mb the coefficients
      // at one displaced position.
      std::vector<double> da(3 * nfj * u), db(3 * nfi * u), pa(nfj * u), pb(nfi * u), ma(nfj * u), mb(nfi * u);
      add_Cfffx(da.data(), db.data(), O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, 1e-10, R(b, j), R(b, i), mode, 0);
      const double h = 1e-4;
      double worst = 0.0, big = 0.0;
      for (int c = 0; c < 3; ++c) {
        // Just atom j is displaced, in copies of its position, while R_i is passed unchanged.
        double Rp[3] = {R(b, j)[0], R(b, j)[1], R(b, j)[2]}, Rm[3] = {Rp[0], Rp[1], Rp[2]};
        Rp[c] += h;
        Rm[c] -= h;
        add_Cfff(pa.data(), pb.data(), O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, 1e-10, Rp, R(b, i), mode, 0);
        add_Cfff(ma.data(), mb.data(), O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, 1e-10, Rm, R(b, i), mode, 0);
        for (int64_t e = 0; e < nfj * u; ++e) {
          // Component c starts at c * nfj * u in da and at c * nfi * u in db.
          worst = std::max(worst, std::fabs((pa[e] - ma[e]) / (2 * h) - da[c * nfj * u + e]));
          big = std::max(big, std::fabs(da[c * nfj * u + e]));
        }
        for (int64_t e = 0; e < nfi * u; ++e) {
          worst = std::max(worst, std::fabs((pb[e] - mb[e]) / (2 * h) - db[c * nfi * u + e]));
          big = std::max(big, std::fabs(db[c * nfi * u + e]));
        }
      }
      // The scale is the largest analytic derivative of either block, but not less than 1.
      EXPECT_LE(worst, 1e-6 * std::max(1.0, big)) << mode << " " << j << " " << i << " largest " << big;
    }
}

// sum w X over the records of CfffI at a geometry moved by h along
// coordinate c of atom a.
double weighted_fit(const FitBases& b, const std::vector<double>& w, const std::vector<int32_t>& owner,
                    const std::vector<int32_t>& partners, int mode, int a, int c, double h) {
  b.basis->xyz[3 * a + c] += h;
  // When the two bases share one coordinate array, the first addition has already moved the atom
  // for both.
  if (b.fit->xyz != b.basis->xyz) b.fit->xyz[3 * a + c] += h;
  CfffI("Cp", "ICp", b.basis, b.fit, owner.data(), partners.data(), 1e-10, 1e-10, mode, 0);
  // The coordinates are put back before the records are read, so b is unchanged for the caller up
  // to rounding.
  b.basis->xyz[3 * a + c] -= h;
  if (b.fit->xyz != b.basis->xyz) b.fit->xyz[3 * a + c] -= h;
  std::vector<double> x(w.size());
  if (!x.empty()) disk_read("Cp", 0, x.data(), 8 * int64_t(x.size()));
  // The record names are used again for each displaced geometry, so the records are removed here.
  disk_free("Cp");
  disk_free("ICp");
  double s = 0.0;
  for (size_t e = 0; e < w.size(); ++e) s += w[e] * x[e];
  return s;
}

// Number of coefficients this process writes: it goes through the partners of its own atoms up to
// the first negative entry and adds the size of each pair. The weights must have this length to
// match the record.
int64_t fit_values(const FitBases& b, const std::vector<int32_t>& owner, const std::vector<int32_t>& partners) {
  const int n = b.basis->natom;
  int64_t total = 0;
  for (int i = 0; i < n; ++i)
    for (int p = 0; owner[i] == Iproc && p < n && partners[i * n + p] >= 0; ++p) {
      const int j = partners[i * n + p];
      total += pair_fit_records::pair_values(b.basis->atoms[j]->nf, b.basis->atoms[i]->nf, b.fit->atoms[j]->nf,
                                             b.fit->atoms[i]->nf, j == i);
    }
  return total;
}

TEST_F(PairFit, GradientOfWeightedCoefficients) {
  const FitBases b = load_fit(jk_water());
  // One process owns the three atoms and each pair of different atoms occurs in both orders, as
  // two separate fits.
  const std::vector<int32_t> owner = {0, 0, 0}, partners = {0, 1, 2, 0, 1, 2, 0, 1, 2};
  CfffI("Cmnn", "ICmnn", b.basis, b.fit, owner.data(), partners.data(), 1e-10, 1e-10, 3, 0);
  std::vector<double> w(fit_values(b, owner, partners));
  for (size_t e = 0; e < w.size(); ++e) w[e] = std::cos(0.71 * e + 0.3);
  // The weights replace the coefficients in the record, where CfffxDI reads them.
  disk_write("Cmnn", 0, w.data(), 8 * int64_t(w.size()));
  // A nonzero start shows that CfffxDI adds to the gradient it is given; the start is subtracted
  // before comparing.
  const std::vector<double> start = {0.3, 0.1, -0.2, 0.0, 0.5, 0.6, -0.7, 0.8, 0.2};
  std::vector<double> g = start;
  CfffxDI("Cmnn", "ICmnn", b.basis, b.fit, g.data(), 3, 1e-10, 1e-10, 0);
  const double h = 1e-4;
  double total[3] = {0.0, 0.0, 0.0}, biggest = 0.0;
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) {
      const double fd = (weighted_fit(b, w, owner, partners, 3, a, c, h) -
                         weighted_fit(b, w, owner, partners, 3, a, c, -h)) / (2 * h);
      const double mine = g[3 * a + c] - start[3 * a + c];
      EXPECT_NEAR(mine, fd, 1e-6 * std::max(1.0, std::fabs(fd))) << a << " " << c;
      total[c] += mine;
      biggest = std::max(biggest, std::fabs(mine));
    }
  // The coefficients do not change when the whole molecule is shifted, so the gradient summed over
  // the atoms vanishes in each direction.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(total[c], 0.0, 1e-9 * std::max(1.0, biggest));
  // Keeps the vanishing sum from being met by a gradient that is zero throughout.
  EXPECT_GT(biggest, 1e-2);
  std::fill(w.begin(), w.end(), 0.0);
  disk_write("Cmnn", 0, w.data(), 8 * int64_t(w.size()));
  g = start;
  CfffxDI("Cmnn", "ICmnn", b.basis, b.fit, g.data(), 3, 1e-10, 1e-10, 0);
  // With zero weights nothing may be added, and the start values must come back bit for bit.
  EXPECT_EQ(g, start);
}

TEST_F(PairFit, RecordsOfOneProcess) {
  const FitBases b = load_fit(jk_water());
  // Atoms 1 and 2 have two partners each and a closing -1, so the record skips the pairs (2, 1)
  // and (1, 2).
  const std::vector<int32_t> owner = {0, 0, 0}, partners = {0, 1, 2, 0, 1, -1, 0, 2, -1};
  CfffI("Cmnn", "ICmnn", b.basis, b.fit, owner.data(), partners.data(), 1e-10, 1e-10, 3, 0);
  namespace pf = pair_fit_records;
  const int n = 3;
  std::vector<int32_t> x(pf::written_words(n));
  disk_read("ICmnn", 0, x.data(), 4 * int64_t(x.size()));
  EXPECT_EQ(x[pf::atom_count_at()], 3);
  EXPECT_EQ(x[pf::owned_count_at()], 3);
  // The offsets have n + 1 entries, the last being the total number of functions.
  for (int a = 0; a <= n; ++a) {
    EXPECT_EQ(x[pf::orbital_offsets_at() + a], b.basis->fatom[a]);
    EXPECT_EQ(x[pf::fit_offsets_at(n) + a], b.fit->fatom[a]);
  }
  for (int a = 0; a < n; ++a) EXPECT_EQ(x[pf::owned_at(n) + a], a);
  for (int e = 0; e < n * n; ++e) EXPECT_EQ(x[pf::partners_at(n) + e], partners[e]);
  std::vector<double> want;
  for (int i = 0; i < n; ++i)
    for (int p = 0; p < n && partners[i * n + p] >= 0; ++p) {
      const int j = partners[i * n + p];
      const int64_t u = int64_t{O(b, j)->nf} * O(b, i)->nf;
      std::vector<double> A(F(b, j)->nf * u), B(F(b, i)->nf * u);
      // Exact equality needs the pair threshold that CfffI uses, 1e-13 for its own 1e-10.
      add_Cfff(A.data(), B.data(), O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, 1e-10, R(b, j), R(b, i), 3, 0);
      want.insert(want.end(), A.begin(), A.end());
      // For an atom with itself the record holds block A alone, so the allocated B is left out.
      if (j != i) want.insert(want.end(), B.begin(), B.end());
    }
  std::vector<double> got(want.size());
  disk_read("Cmnn", 0, got.data(), 8 * int64_t(got.size()));
  EXPECT_EQ(got, want);
}

TEST_F(PairFit, RefusalsNameTheReason) {
  const FitBases b = load_fit(jk_water());
  const std::vector<int32_t> owner = {0, 0, 0}, partners = {0, 1, 2, 0, 1, 2, 0, 1, 2};
  // Mode 2 lies between the accepted modes and must be refused by name, not taken for a neighbour.
  QV_EXPECT_STOP(CfffI("C", "I", b.basis, b.fit, owner.data(), partners.data(), 1e-10, 1e-10, 2, 0),
                 "CfffI: fit constraint mode 2 is not 0, 1, 3 or 4");
  QV_EXPECT_STOP(CfffI("C", "I", b.basis, b.fit, owner.data(), partners.data(), 1e-10, 1e-10, 3, 2),
                 "CfffI: Hamiltonian code 2 \\(0 or 1\\)");
  // Generous buffers, so the stop is due to the Hamiltonian code and not to the arguments before
  // it.
  std::vector<double> W(1000000), pot(10000);
  QV_EXPECT_STOP(Vfififj(W.data(), pot.data(), O(b, 0), O(b, 1), F(b, 0), F(b, 1), 0.0, R(b, 0), R(b, 1), 2),
                 "Vfififj: Hamiltonian code 2 \\(0 or 1\\)");
}

}  // namespace
}  // namespace qv
