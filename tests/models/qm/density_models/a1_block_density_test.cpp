// a1 block density against independent conditions: the Sylvester equation
// A_a X + X A_b = -Q (A_b = R_b diag(e_b) R_b^T formed densely here), the
// diagonal-block condition A D + D A - A + F = -mu I with tr D = t, block
// covariance under block-diagonal rotations, the closed form at R = I and
// e = 1, linearity of the traceless form, the adjoint of the traceless map
// and the derivatives by the target (exactly linear).
#include "models/qm/density_models/a1_block_density.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using dmt::Mat;

// Draws block rotations R, levels e and a symmetric F, runs the a1 density kernels on them and
// puts the results back into the equations they should solve. Model holds one such molecule and
// rebuilds the dense operator A of a block from R and e, so the residuals do not rest on the
// kernels' own algebra. Packed results are unpacked to column-major N x N matrices and cut into
// blocks by dense_block before they are multiplied. Every test calls arena() first, so each can
// run alone, while the static flag keeps memm to one call.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// CH4 and NH3 minimal bases: heavy atom 4 functions, hydrogens 1.
const std::vector<int32_t> kCH4 = {0, 4, 5, 6, 7, 8};
const std::vector<int32_t> kNH3 = {0, 1, 2, 6, 7};  // a hydrogen first: blocks of one before the large one

// Forms R diag(e) R^T for one block: column k of the rotation is scaled by its level e[o + k],
// then multiplied by the unscaled transpose. r is the start of the block in R and o its start in
// e; they differ because R stores n * n numbers per block and e only n.
Mat block_operator(const Mat& R, const Mat& e, int r, int o, int n) {
  Mat Rb(R.begin() + r, R.begin() + r + n * n), W = Rb;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) W[k * n + i] *= e[o + k];
  return dmt::mul(W, Rb, n, n, n, false, true);
}

struct Model {
  std::vector<int32_t> off;
  Mat R, e, F;
  int N() const { return off.back(); }
  int nb() const { return int(off.size()) - 1; }
  // Start of block b in R, the sum of the squared sizes before it. For kCH4 block 1 starts at 16
  // and block 2 at 17, whereas their first functions are 4 and 5.
  int r(int b) const {
    int s = 0;
    for (int c = 0; c < b; ++c) s += (off[c + 1] - off[c]) * (off[c + 1] - off[c]);
    return s;
  }
  Mat A(int b) const { return block_operator(R, e, r(b), off[b], off[b + 1] - off[b]); }
};

// The members in the braces are initialised from left to right, so the draws from g come in a
// fixed order and a seed gives the same model each time. F is filled afterwards from the same
// generator.
Model random_model(const std::vector<int32_t>& off, unsigned seed) {
  std::mt19937 g(seed);
  Model m{off, dmt::random_block_rotations(g, off), dmt::random_matrix(g, off.back(), 1, 0.4, 2.0), {}};
  m.F = dmt::random_symmetric_packed(g, off.back());
  return m;
}

// Copies the nr x nc block whose first element is (r0, c0) out of a column-major N x N matrix. The
// result is column-major with leading dimension nr, as the products with A expect.
Mat dense_block(const Mat& full, int N, int r0, int c0, int nr, int nc) {
  Mat B(size_t(nr) * nc);
  for (int j = 0; j < nc; ++j)
    for (int i = 0; i < nr; ++i) B[j * nr + i] = full[(c0 + j) * N + r0 + i];
  return B;
}

TEST(QmA1Density, PairResponseSolvesTheSylvesterEquation) {
  arena();
  // Unequal sizes in both orders catch swapped dimensions, and {1, 1} covers the scalar case.
  const int sizes[][2] = {{1, 1}, {1, 4}, {4, 1}, {4, 4}, {3, 5}};
  std::mt19937 g(1);
  for (auto [na, nb] : sizes) {
    const Mat Ra = dmt::random_orthogonal(g, na), Rb = dmt::random_orthogonal(g, nb);
    const Mat ea = dmt::random_matrix(g, na, 1, 0.3, 2), eb = dmt::random_matrix(g, nb, 1, 0.3, 2);
    const Mat Q = dmt::random_matrix(g, na, nb);
    Mat P(Q.size()), Pin = Q;
    qm_t_Da1ij(P.data(), Q.data(), Ra.data(), Rb.data(), ea.data(), eb.data(), na, nb, 1, 1);
    // Q and P may be the same buffer: the second call overwrites its own input and must give
    // exactly the same numbers, not just close ones.
    qm_t_Da1ij(Pin.data(), Pin.data(), Ra.data(), Rb.data(), ea.data(), eb.data(), na, nb, 1, 1);
    EXPECT_EQ(P, Pin) << "in place " << na << "x" << nb;
    const Mat Aa = block_operator(Ra, ea, 0, 0, na), Ab = block_operator(Rb, eb, 0, 0, nb);
    const Mat L = dmt::mul(Aa, P, na, na, nb), Rr = dmt::mul(P, Ab, na, nb, nb);
    double worst = 0;
    for (size_t i = 0; i < Q.size(); ++i) worst = std::fmax(worst, std::fabs(L[i] + Rr[i] + Q[i]));
    EXPECT_LT(worst, 1e-12) << na << "x" << nb;
  }
}

TEST(QmA1Density, WholeMoleculeBlocksMeetTheirEquationsAndTargets) {
  arena();
  for (const auto& off : {kCH4, kNH3}) {
    const Model m = random_model(off, 21);
    const int N = m.N(), nb = m.nb();
    std::vector<double> t(nb);
    // A different target for each block, 0.3, 1.0, 1.7 and so on, so that a target applied to the
    // wrong block shows up in the trace.
    for (int b = 0; b < nb; ++b) t[b] = 0.3 + 0.7 * b;
    Mat D(N * (N + 1) / 2, 0.0);
    qm_t_Da1N(D.data(), m.F.data(), t.data(), m.R.data(), m.e.data(), off.data(), nb);
    const Mat Df = dmt::unpack(D, N), Ff = dmt::unpack(m.F, N);
    for (int a = 0; a < nb; ++a)
      for (int b = 0; b <= a; ++b) {
        const int na = off[a + 1] - off[a], nbb = off[b + 1] - off[b];
        const Mat X = dense_block(Df, N, off[a], off[b], na, nbb), Q = dense_block(Ff, N, off[a], off[b], na, nbb);
        const Mat L = dmt::mul(m.A(a), X, na, na, nbb), Rr = dmt::mul(X, m.A(b), na, nbb, nbb);
        Mat res(Q.size());
        for (size_t i = 0; i < Q.size(); ++i) res[i] = L[i] + Rr[i] + Q[i];
        // Only diagonal blocks carry the -A term and a multiplier. Blocks off the diagonal keep
        // the plain Sylvester residual.
        if (a == b) {
          const Mat Ab = m.A(a);
          for (size_t i = 0; i < Q.size(); ++i) res[i] -= Ab[i];
          // mu is read off the first element, which therefore becomes zero by construction; the
          // other elements do the testing. In a block of one function nothing else is left, so
          // there only the trace check has force.
          const double mu = -res[0];
          for (int i = 0; i < na; ++i) res[i * (na + 1)] += mu;
          double tr = 0;
          for (int i = 0; i < na; ++i) tr += X[i * (na + 1)];
          EXPECT_NEAR(tr, t[a], 1e-13) << "block " << a;
        }
        EXPECT_LT(dmt::max_diff(res, Mat(res.size(), 0.0)), 1e-12) << "blocks " << a << "," << b;
      }
  }
}

TEST(QmA1Density, CovariantUnderBlockDiagonalRotations) {
  arena();
  const Model m = random_model(kCH4, 33);
  const int N = m.N(), nb = m.nb();
  std::mt19937 g(34);
  const Mat Ublocks = dmt::random_block_rotations(g, kCH4);
  const Mat U = dmt::block_diagonal(Ublocks, kCH4);
  const std::vector<double> t = {2.2, 0.45, 0.45, 0.45, 0.45};
  Mat D(N * (N + 1) / 2), DU(D.size());
  qm_t_Da1N(D.data(), m.F.data(), t.data(), m.R.data(), m.e.data(), kCH4.data(), nb);
  // F goes to U^T F U. With R going to U^T R, each A becomes U^T A U, so e and the targets stay as
  // they are and D must turn in the same way as F.
  const Mat FU = dmt::pack(dmt::mul(U, dmt::mul(dmt::unpack(m.F, N), U, N, N, N), N, N, N, true), N);
  // U^T R_b per block.
  Mat RU(m.R.size());
  for (int b = 0; b < nb; ++b) {
    const int n = kCH4[b + 1] - kCH4[b], r = m.r(b);
    // Ublocks has the same layout as R, so one offset r serves both.
    const Mat X = dmt::mul(Mat(Ublocks.begin() + r, Ublocks.begin() + r + n * n),
                           Mat(m.R.begin() + r, m.R.begin() + r + n * n), n, n, n, true);
    std::copy(X.begin(), X.end(), RU.begin() + r);
  }
  qm_t_Da1N(DU.data(), FU.data(), t.data(), RU.data(), m.e.data(), kCH4.data(), nb);
  const Mat want = dmt::pack(dmt::mul(U, dmt::mul(dmt::unpack(D, N), U, N, N, N), N, N, N, true), N);
  EXPECT_LT(dmt::max_diff(DU, want), 1e-13);
}

TEST(QmA1Density, UnitLevelsGiveMinusHalfF) {
  arena();
  Model m = random_model(kCH4, 41);
  const int N = m.N(), nb = m.nb();
  m.R.assign(m.R.size(), 0.0);
  for (int b = 0; b < nb; ++b) {
    const int n = kCH4[b + 1] - kCH4[b];
    for (int i = 0; i < n; ++i) m.R[m.r(b) + i * (n + 1)] = 1;
  }
  m.e.assign(N, 1.0);
  const std::vector<double> t = {2.0, 0.5, 0.6, 0.7, 0.8};
  Mat D(N * (N + 1) / 2);
  qm_t_Da1N(D.data(), m.F.data(), t.data(), m.R.data(), m.e.data(), kCH4.data(), nb);
  const Mat Ff = dmt::unpack(m.F, N);
  for (int p = 0; p < N; ++p)
    for (int q = 0; q <= p; ++q) {
      int bp = 0, bq = 0;
      while (kCH4[bp + 1] <= p) ++bp;
      while (kCH4[bq + 1] <= q) ++bq;
      double want = -Ff[q * N + p] / 2;
      if (bp == bq && p == q) {
        const int n = kCH4[bp + 1] - kCH4[bp];
        double tr = 0;
        for (int i = kCH4[bp]; i < kCH4[bp + 1]; ++i) tr += Ff[i * (N + 1)];
        want += (t[bp] + tr / 2) / n;
      }
      EXPECT_NEAR(D[p * (p + 1) / 2 + q], want, 1e-15) << p << "," << q;
    }
}

TEST(QmA1Density, TracelessFormIsTheResponseOfTheTargetForm) {
  arena();
  const Model m = random_model(kNH3, 51);
  const int N = m.N(), nb = m.nb();
  std::mt19937 g(52);
  const Mat dF = dmt::random_symmetric_packed(g, N);
  Mat F2 = m.F;
  for (size_t i = 0; i < F2.size(); ++i) F2[i] += dF[i];
  const std::vector<double> t = {0.4, 0.5, 2.5, 0.6};
  Mat D1(F2.size()), D2(F2.size()), Z(F2.size());
  qm_t_Da1N(D1.data(), m.F.data(), t.data(), m.R.data(), m.e.data(), kNH3.data(), nb);
  qm_t_Da1N(D2.data(), F2.data(), t.data(), m.R.data(), m.e.data(), kNH3.data(), nb);
  // A null target pointer selects the traceless form. At fixed R, e and t the density is affine in
  // F, so D(F + dF) - D(F) equals this result for a full-sized dF, with no small step needed.
  qm_t_Da1N(Z.data(), dF.data(), nullptr, m.R.data(), m.e.data(), kNH3.data(), nb);
  Mat diff(F2.size());
  for (size_t i = 0; i < diff.size(); ++i) diff[i] = D2[i] - D1[i];
  EXPECT_LT(dmt::max_diff(diff, Z), 1e-13);
  const Mat Zf = dmt::unpack(Z, N);
  for (int b = 0; b < nb; ++b) {
    double tr = 0;
    for (int i = kNH3[b]; i < kNH3[b + 1]; ++i) tr += Zf[i * (N + 1)];
    EXPECT_NEAR(tr, 0.0, 1e-14) << "block " << b;
  }
  // With zero blocks nothing may be written, so a buffer of 5 marked elements is enough.
  Mat untouched(5, 7.0);
  qm_t_Da1N(untouched.data(), m.F.data(), t.data(), m.R.data(), m.e.data(), kNH3.data(), 0);
  EXPECT_EQ(untouched, Mat(5, 7.0));
}

TEST(QmA1Density, OneTraceFormHasOneMultiplier) {
  arena();
  // half = 1 gives the density with total trace 4. half = 0 gives the response, whose trace is
  // zero although 4.0 is still passed. The seed is the same, so both see one model.
  for (int half : {1, 0}) {
    const Model m = random_model(kCH4, 61);
    const int N = m.N(), nb = m.nb();
    Mat D(N * (N + 1) / 2), Dn(D.size());
    qm_t_Da1QN(D.data(), m.F.data(), m.R.data(), m.e.data(), kCH4.data(), nb, 4.0, half);
    qm_t_Da1N(Dn.data(), m.F.data(), nullptr, m.R.data(), m.e.data(), kCH4.data(), nb);
    const Mat Df = dmt::unpack(D, N), Dnf = dmt::unpack(Dn, N), Ff = dmt::unpack(m.F, N);
    double tr = 0, mu0 = 0;
    for (int i = 0; i < N; ++i) tr += Df[i * (N + 1)];
    EXPECT_NEAR(tr, half ? 4.0 : 0.0, 1e-13);
    for (int a = 0; a < nb; ++a) {
      const int n = kCH4[a + 1] - kCH4[a];
      for (int b = 0; b < a; ++b) {
        const int nbb = kCH4[b + 1] - kCH4[b];
        // The multiplier acts on diagonal blocks only, so the pair blocks must agree with those of
        // the traceless form per block.
        EXPECT_LT(
            dmt::max_diff(dense_block(Df, N, kCH4[a], kCH4[b], n, nbb), dense_block(Dnf, N, kCH4[a], kCH4[b], n, nbb)),
            1e-15);
      }
      // A D + D A - half A + F = -mu I with the same mu in every block.
      const Mat X = dense_block(Df, N, kCH4[a], kCH4[a], n, n), Q = dense_block(Ff, N, kCH4[a], kCH4[a], n, n);
      const Mat Ab = m.A(a), L = dmt::mul(Ab, X, n, n, n), Rr = dmt::mul(X, Ab, n, n, n);
      Mat res(Q.size());
      for (size_t i = 0; i < Q.size(); ++i) res[i] = L[i] + Rr[i] + Q[i] - half * Ab[i];
      // mu0 is taken from block 0 and kept for the later ones, so a must run upwards from 0. A
      // multiplier differing between blocks would leave a residual on the diagonal.
      if (a == 0) mu0 = -res[0];
      for (int i = 0; i < n; ++i) res[i * (n + 1)] += mu0;
      EXPECT_LT(dmt::max_diff(res, Mat(res.size(), 0.0)), 1e-12) << "block " << a;
    }
  }
}

TEST(QmA1Density, DiagonalBlockKernelsAgainstTheirDefinitions) {
  arena();
  std::mt19937 g(71);
  for (int n : {1, 3, 4}) {
    const Mat R = dmt::random_orthogonal(g, n), e = dmt::random_matrix(g, n, 1, 0.4, 2);
    const Mat F = dmt::pack(dmt::random_matrix(g, n, n), n), Ff = dmt::unpack(F, n);
    const Mat H = dmt::random_matrix(g, n, n), dF = dmt::random_matrix(g, n, n);
    Mat D0(n * n), D1(n * n), Z(n * n), Q(n * n), P(n * n);
    qm_t_Da1ii(D0.data(), Ff.data(), R.data(), e.data(), n, 1, 1.25, 1);
    // The targets 1.25 and 2.25 differ by exactly 1. As D is linear in the target, D1 - D0 is the
    // derivative itself and not an approximation to it.
    qm_t_Da1ii(D1.data(), Ff.data(), R.data(), e.data(), n, 1, 2.25, 1);
    qm_t_Qa1ii(Q.data(), R.data(), e.data(), n, 1);
    Mat dD(n * n);
    double dE = 0;
    for (int i = 0; i < n * n; ++i) dD[i] = D1[i] - D0[i], dE += H[i] * dD[i];
    EXPECT_LT(dmt::max_diff(dD, Q), 1e-14) << n;
    // The kernel returns the contraction of H with that derivative directly, and must match the
    // sum formed here element by element.
    EXPECT_NEAR(qm_t_Ua1ii(H.data(), R.data(), e.data(), n, 1), dE, 1e-14) << n;
    if (n == 1) {
      EXPECT_NEAR(D0[0], 1.25, 1e-15);
    }
    // Adjoint: <H, Z(dF)> = <P(H), dF> for any dF.
    qm_t_Za1ii(Z.data(), dF.data(), R.data(), e.data(), n, 1);
    qm_t_Pa1ii(P.data(), H.data(), R.data(), e.data(), n, 1);
    double lhs = 0, rhs = 0;
    for (int i = 0; i < n * n; ++i) lhs += H[i] * Z[i], rhs += P[i] * dF[i];
    EXPECT_NEAR(lhs, rhs, 1e-13) << n;
    if (n == 1) {
      // A 1 x 1 matrix without trace can only be zero, and the comparison is exact, so even a
      // rounding remainder would fail.
      EXPECT_EQ(Z[0], 0.0);
    }
  }
}

}  // namespace
}  // namespace qv
