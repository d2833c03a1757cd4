// The orbital-basis terms of the relaxed MP2 density against dense
// references written from their defining formulas: the Lagrangian blocks
// (a degenerate pair gets no density element but its W element), the
// Fock-type response terms with and without accumulation, the trial
// densities, the assembly and the transformations to basis functions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel_fixture.hpp"
#include "scf/ri/mp2_response.hpp"

namespace qv {
namespace {

// Routines that build the relaxed density and its energy-weighted partner are run on small
// records, and each result is rebuilt here by explicit loops. Orbital 0 is core, 1 and 2 are
// active occupied, 3 to 5 virtual. Symmetric matrices are packed through pk, and virtual-occupied
// vectors store (a, i) at a + nv * i. The coefficients are plain sine values and not orthonormal,
// so the checks concern index order, signs and factors alone. Several vectors sit behind a few
// leading elements, to exercise the offset argument.
constexpr int N = 6, nc = 1, no = 2, O = nc + no, nv = N - O;
constexpr double kTolMp2Response = 1e-13;

using Vec = std::vector<double>;

// C(nu, p) at p N + nu; (A B)(i, j) for column-major operands.
double cmat(const Vec& C, int nu, int p) { return C[p * N + nu]; }

Vec energies() { return {-2.0, -0.8, -0.8, 0.3, 0.5, 0.9}; }  // orbitals 1, 2 degenerate

void expect_vec(const Vec& a, const Vec& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], kTolMp2Response) << what << " [" << k << "]";
}

TEST_F(FittedKernel, LagrangianBlocks) {
  const Vec C = waves(0.3, N * N), Y = waves(1.2, N * N), e = energies();
  Vec p = waves(2.2, N);
  p[0] = 1e9;  // the core entry is not read
  const double alpha = 0.5, delta = 1e-6;
  put("C", C);
  put("Y", Y);
  put("e", e);
  put("p", p);
  // The vector begins at element 4, matching the last argument of riDWYnn; the four 7s in front
  // must survive the call.
  put("Z", Vec(4 + nv * O, 7.0));
  riDWYnn("D", "W", "Z", "Y", "p", "C", alpha, delta, "e", N, nc, no, 4);
  // y = alpha Y~, the scaled orbital-gradient matrix; every term carries
  // alpha once (the decks rimp2_* check the resulting relaxed dipole against
  // psi4 and finite fields).
  auto y = [&](int r, int q) {
    // y is not symmetric: the first index belongs to Y and the second to C, so swapping them
    // changes the signs and values below.
    double s = 0.0;
    for (int nu = 0; nu < N; ++nu) s += cmat(Y, nu, r) * cmat(C, nu, q);
    return alpha * s;
  };
  Vec D(N * (N + 1) / 2, 0.0), W(N * (N + 1) / 2, 0.0), Z(nv * O);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      // With j <= i, (2,1) is occupied, (4,3) virtual, (1,0) core-active and (3,0)
      // virtual-occupied. The core diagonal (0,0) matches none of them and stays zero in both
      // matrices.
      const bool occ = i < O && j >= nc, vir = j >= O, core = i >= nc && i < O && j < nc, vo = i >= O && j < O;
      if (occ || vir) {
        // The diagonal comes from the occupation changes. Off it the gap is a divisor, so pair
        // (2,1) with gap 0 is skipped in D but still gets its W element.
        if (i == j)
          D[pk(i, i)] = alpha * p[i];
        else if (std::fabs(e[j] - e[i]) > delta)
          D[pk(i, j)] = (y(j, i) - y(i, j)) / (2.0 * (e[j] - e[i]));
        W[pk(i, j)] = -0.25 * (y(j, i) + y(i, j));
      } else if (core) {
        // Just one order of y enters and no gap threshold applies. For (1,0) the divisor is 2 *
        // (-2.0 + 0.8) = -2.4, giving D = y(1,0) / 2.4.
        D[pk(i, j)] = -y(i, j) / (2.0 * (e[j] - e[i]));
        W[pk(i, j)] = -0.25 * y(i, j);
      } else if (vo) {
        // D stays zero in this block, which riDWXvo fills later from a solution vector.
        W[pk(i, j)] = -0.5 * y(i, j);
      }
    }
  // The core column carries the same +0.5 y(O + a, i) as the active ones but lacks their y(i, O +
  // a) term.
  for (int a = 0; a < nv; ++a)
    for (int i = 0; i < O; ++i)
      Z[a + nv * i] = i >= nc ? -0.5 * (y(i, O + a) - y(O + a, i)) : 0.5 * y(O + a, i);
  const Vec Dg = get("D", N * (N + 1) / 2);
  expect_vec(Dg, D, "density");
  EXPECT_EQ(Dg[pk(2, 1)], 0.0) << "degenerate pair";
  EXPECT_NE(get("W", N * (N + 1) / 2)[pk(2, 1)], 0.0);
  expect_vec(get("W", N * (N + 1) / 2), W, "W");
  expect_vec(get("Z", nv * O, 4), Z, "right-hand side");
  EXPECT_EQ(get("Z", 4), Vec(4, 7.0));
}

TEST_F(FittedKernel, FockResponseTerms) {
  const Vec C = waves(0.5, N * N), G = waves(0.9, N * O), F = waves(1.4, N * (N + 1) / 2);
  put("C", C);
  put("G", G);
  put("F", F);
  const Vec Z0 = waves(3.1, nv * O);
  Vec FC(N * O);  // G + F C_occ
  for (int nu = 0; nu < N; ++nu)
    for (int i = 0; i < O; ++i) {
      double s = G[i * N + nu];
      for (int mu = 0; mu < N; ++mu) s += F[pk(nu, mu)] * cmat(C, mu, i);
      FC[i * N + nu] = s;
    }
  // The projection is not symmetric, because G is arbitrary: p selects the orbital on the left and
  // i the occupied column of FC.
  auto proj = [&](int p, int i) {
    double s = 0.0;
    for (int nu = 0; nu < N; ++nu) s += cmat(C, nu, p) * FC[i * N + nu];
    return s;
  };
  for (int accumulate : {0, 1}) {
    // Z0 is restored before each pass; it must vanish from the result when accumulate is 0 and be
    // kept when it is 1.
    put("Z", Z0);
    riF1vo("Z", "G", "F", "C", N, O, -1.0, 0, accumulate);
    Vec want(nv * O);
    for (int a = 0; a < nv; ++a)
      for (int i = 0; i < O; ++i) want[a + nv * i] = accumulate * Z0[a + nv * i] - proj(O + a, i);
    expect_vec(get("Z", nv * O), want, "Z");
  }
  // riW1oo reads G next, so if riF1vo had written G + F C back to the record, the F part would be
  // counted twice.
  EXPECT_EQ(get("G", N * O), G) << "G changes only in memory";
  const Vec W0 = waves(0.2, N * (N + 1) / 2);
  put("W", W0);
  riW1oo("W", "G", "F", "C", N, O, 2.0);
  // Only the 6 occupied elements of the 21 change, each by the unsymmetrized proj(i, j) with i >=
  // j; the rest must keep W0.
  Vec want = W0;
  for (int i = 0; i < O; ++i)
    for (int j = 0; j <= i; ++j) want[pk(i, j)] += 2.0 * proj(i, j);
  expect_vec(get("W", N * (N + 1) / 2), want, "W");
}

TEST_F(FittedKernel, TrialDensitiesAndAssembly) {
  const Vec C = waves(0.7, N * N), X = waves(1.6, nv * O), e = energies();
  put("C", C);
  Vec X3(3, 0.0);
  X3.insert(X3.end(), X.begin(), X.end());
  put("X", X3);
  put("e", e);
  riD1vo("X", "Dn", "P", "C", N, O, 3);
  const Vec Dn = get("Dn", N * N), P = get("P", N * (N + 1) / 2);
  for (int nu = 0; nu < N; ++nu) {
    // Dn is split by column: the first O columns hold the virtual coefficients times X, the
    // remaining nv the occupied ones times X transposed.
    for (int i = 0; i < O; ++i) {
      double s = 0.0;
      for (int a = 0; a < nv; ++a) s += cmat(C, nu, O + a) * X[a + nv * i];
      EXPECT_NEAR(Dn[i * N + nu], s, kTolMp2Response);
    }
    for (int a = 0; a < nv; ++a) {
      double s = 0.0;
      for (int i = 0; i < O; ++i) s += cmat(C, nu, i) * X[a + nv * i];
      EXPECT_NEAR(Dn[(O + a) * N + nu], s, kTolMp2Response);
    }
    for (int mu = 0; mu <= nu; ++mu) {
      double s = 0.0;
      // Both orders are summed without a factor of one half, so a diagonal element is twice its
      // single product.
      for (int a = 0; a < nv; ++a)
        for (int i = 0; i < O; ++i)
          s += X[a + nv * i] * (cmat(C, nu, O + a) * cmat(C, mu, i) + cmat(C, nu, i) * cmat(C, mu, O + a));
      EXPECT_NEAR(P[pk(nu, mu)], s, kTolMp2Response);
    }
  }
  // The orbital-energy difference term.
  const Vec Y0 = waves(2.9, nv * O);
  Vec Y3(3, 0.0);
  Y3.insert(Y3.end(), Y0.begin(), Y0.end());
  put("Y", Y3);
  riXevo("Y", "X", "e", O, nv, 3);
  // The product is added to what Y already holds. For a = 0, i = 1 the gap is 0.3 + 0.8 = 1.1, so
  // element 3 grows by 1.1 X[3].
  Vec want = Y0;
  for (int a = 0; a < nv; ++a)
    for (int i = 0; i < O; ++i) want[a + nv * i] += (e[O + a] - e[i]) * X[a + nv * i];
  expect_vec(get("Y", nv * O, 3), want, "product");
  // Assembly: -X in the virtual-occupied block, 1 on the occupied diagonal.
  const Vec D0 = waves(0.1, N * (N + 1) / 2), W0 = waves(0.4, N * (N + 1) / 2);
  put("D", D0);
  put("W", W0);
  riDWXvo("D", "W", "X", "e", N, O, 3);
  Vec D = D0, W = W0;
  // This block of D0 is replaced, not added to, whereas the occupied diagonal is raised by 1.
  for (int a = 0; a < nv; ++a)
    for (int i = 0; i < O; ++i) D[pk(O + a, i)] = -X[a + nv * i];
  for (int i = 0; i < O; ++i) D[pk(i, i)] += 1.0;
  // W uses D after both changes above, so this loop has to follow them. Within one space the
  // weight is the mean energy, 0.4 for (4,3); across spaces it is that of the occupied orbital j,
  // -0.8 for (3,1).
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) W[pk(i, j)] -= ((i < O) == (j < O) ? 0.5 * (e[i] + e[j]) : e[j]) * D[pk(i, j)];
  expect_vec(get("D", N * (N + 1) / 2), D, "D");
  expect_vec(get("W", N * (N + 1) / 2), W, "W");
}

TEST_F(FittedKernel, TransformsToBasisFunctions) {
  const Vec C = waves(0.8, N * N), D = waves(1.9, N * (N + 1) / 2);
  put("C", C);
  put("Do", D);
  // n limits the sum to the first n orbitals: N for a full density, O for the occupied identity I.
  auto ao = [&](const Vec& X, int n, int nu, int mu) {
    double s = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) s += cmat(C, nu, p) * X[pk(p, q)] * cmat(C, mu, q);
    return s;
  };
  riD1oo("Do", "T", "P", "C", N);
  const Vec T = get("T", N * N), P = get("P", N * (N + 1) / 2);
  for (int nu = 0; nu < N; ++nu)
    for (int q = 0; q < N; ++q) {
      double s = 0.0;
      for (int p = 0; p < N; ++p) s += cmat(C, nu, p) * D[pk(p, q)];
      EXPECT_NEAR(T[q * N + nu], s, kTolMp2Response);
    }
  Vec I(O * (O + 1) / 2, 0.0);
  for (int i = 0; i < O; ++i) I[pk(i, i)] = 1.0;
  const Vec old = waves(0.6, N * (N + 1) / 2);
  for (int accumulate : {0, 1}) {
    // Both totals are reset in each pass, so the second one adds to old and not to the result of
    // the first.
    put("tot", old);
    put("tot0", old);
    riDnn("Do", "spin", "tot", "spin0", "tot0", "C", 2.0, N, O, accumulate);
    riWnn("Do", "Wao", "C", N, 0, 3.0);
    for (int nu = 0; nu < N; ++nu)
      for (int mu = 0; mu <= nu; ++mu) {
        const int64_t at = pk(nu, mu);
        EXPECT_NEAR(P[at], ao(D, N, nu, mu), kTolMp2Response);
        EXPECT_NEAR(get("spin", 1, at)[0], ao(D, N, nu, mu), kTolMp2Response);
        EXPECT_NEAR(get("tot", 1, at)[0], accumulate * old[at] + 2.0 * ao(D, N, nu, mu), kTolMp2Response);
        EXPECT_NEAR(get("spin0", 1, at)[0], ao(I, O, nu, mu), kTolMp2Response);
        EXPECT_NEAR(get("tot0", 1, at)[0], accumulate * old[at] + 2.0 * ao(I, O, nu, mu), kTolMp2Response);
        // Wao is not reset between passes, so a routine that summed into it would show 6 instead
        // of 3 times the matrix in the second.
        EXPECT_NEAR(get("Wao", 1, at)[0], 3.0 * ao(D, N, nu, mu), kTolMp2Response);
      }
  }
}

}  // namespace
}  // namespace qv
