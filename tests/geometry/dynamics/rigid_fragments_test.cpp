// Rigid-fragment coordinates and modes. References: central differences of
// the positions and of the modes, closed forms (a rigid body keeps all its
// distances; the modes are orthonormal and each rotation mode is orthogonal to
// the translations; a single atom has unit translations and no rotation), the
// derivative of M(q) along a basis row (rot33qq), and the printed deviations
// of x3tr_test; for the symmetric modes of s3tr, the pivoted modes of x3tr
// (both span the same space, so their projectors and its derivatives agree)
// and the symmetric orthonormalisation's own identity (R R0^T symmetric).
#include "geometry/dynamics/rigid_fragments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/structures/rotation_kernels.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace {

using Vec = std::vector<double>;

class RigidFragments : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 22, 0); }
};

int pairs(int n) { return static_cast<int>(qv::packed_size(n)); }
int pidx(int i, int j) { return static_cast<int>(qv::packed_index(i, j)); }

// A non-planar four-atom fragment, centred; a linear one on z.
const Vec kBody = {0.3, -0.2, 0.1, -1.1, 0.4, 0.5, 0.6, 0.9, -0.7, 0.2, -1.1, 0.1};
const Vec kRod = {0.0, 0.0, -1.2, 0.0, 0.0, 0.2, 0.0, 0.0, 1.0};

struct Kind {
  int a, b;
  const Vec* P;
  Vec v;   // parameters at which derivatives are checked
  Vec S0;  // reference state for the rebase
};

const Kind kKinds[] = {
    {3, 3, &kBody, {0.4, -0.3, 1.7, 0.21, -0.13, 0.32}, {0.5, -1.0, 2.0, 0.3, -0.4, 0.5, 0.7}},
    {2, 3, &kBody, {-0.6, 1.3, -0.25, 0.1, 0.3}, {0.0, 0.0, 1.0, -0.2, 0.1, 0.6, 0.4}},
    {3, 2, &kRod, {0.1, 0.2, 3.0, 0.2, -0.35}, {1.0, 2.0, 3.0, 0.6, 0.0, 0.8, 0.0}},
    {1, 2, &kRod, {2.5, -0.3, 0.15}, {0.0, 0.0, 2.0, 0.0, 1.0, 0.0, 0.0}},
};

// Positions at v (with U from a rebase at S0), c atoms.
struct Frag {
  Kind k;
  int c, n;
  Vec U = Vec(16), v;
  Frag(const Kind& kind) : k(kind), c(static_cast<int>(kind.P->size() / 3)), n(kind.a + kind.b), v(6) {
    Vec S = k.S0;
    qv::rigid_coord(nullptr, nullptr, nullptr, k.P->data(), S.data(), U.data(), v.data(), k.a, k.b, -1);
    for (int i = 0; i < n; i++) v[i] += k.v[i];
  }
  Vec x(const Vec& w, Vec* dX = nullptr, Vec* d2X = nullptr) {
    Vec X(3 * c), ww = w;
    if (dX) dX->assign(3 * c * n, 0.0);
    if (d2X) d2X->assign(3 * c * pairs(n), 0.0);
    qv::rigid_coord(X.data(), dX ? dX->data() : nullptr, d2X ? d2X->data() : nullptr, k.P->data(), nullptr, U.data(),
                    ww.data(), k.a, k.b, c);
    return X;
  }
};

double dist(const double* x, const double* y) {
  return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
}

TEST_F(RigidFragments, PositionsKeepDistancesAndDerivativesMatchDifferences) {
  const double h = 1e-5;
  for (const Kind& kind : kKinds) {
    Frag f(kind);
    Vec dX, d2X;
    const Vec X = f.x(f.v, &dX, &d2X);
    for (int i = 0; i < f.c; i++)
      for (int j = 0; j < i; j++)
        EXPECT_NEAR(dist(&X[3 * i], &X[3 * j]), dist(&(*kind.P)[3 * i], &(*kind.P)[3 * j]), 1e-13);
    for (int p = 0; p < f.n; p++) {
      Vec vp = f.v, vm = f.v, dXp, dXm;
      vp[p] += h;
      vm[p] -= h;
      const Vec Xp = f.x(vp, &dXp), Xm = f.x(vm, &dXm);
      for (int e = 0; e < 3 * f.c; e++) {
        EXPECT_NEAR(dX[3 * f.c * p + e], (Xp[e] - Xm[e]) / (2 * h), 1e-9) << kind.a << kind.b << " p=" << p;
        for (int q = 0; q < f.n; q++)
          EXPECT_NEAR(d2X[3 * f.c * pidx(p, q) + e], (dXp[3 * f.c * q + e] - dXm[3 * f.c * q + e]) / (2 * h), 1e-8)
              << kind.a << kind.b << " p=" << p << " q=" << q;
      }
    }
  }
}

TEST_F(RigidFragments, RebaseReproducesTheStateAndTangentMapIsTheDerivative) {
  for (const Kind& kind : kKinds) {
    Frag f(kind);
    const int c = f.c, a = kind.a, b = kind.b;
    Vec S = kind.S0, U(16), v(6, 9.0);
    qv::rigid_coord(nullptr, nullptr, nullptr, kind.P->data(), S.data(), U.data(), v.data(), a, b, -1);
    for (int k = a; k < f.n; k++) EXPECT_EQ(v[k], 0.0);
    // The state from v = 0 is the reference, up to the unit normalisation of S0.
    Vec X0(3 * c), Xs(3 * c), S1(7), dX(3 * c * f.n);
    qv::rigid_coord(X0.data(), dX.data(), nullptr, kind.P->data(), S1.data(), U.data(), v.data(), a, b, c);
    qv::rigid_coord(Xs.data(), nullptr, nullptr, kind.P->data(), S.data(), nullptr, nullptr, a, b, c);
    const int dim = b == 3 ? 4 : 3;
    double nn = 0;
    for (int k = 0; k < dim; k++) nn += S[3 + k] * S[3 + k];
    for (int k = 0; k < dim; k++) EXPECT_NEAR(S1[3 + k], S[3 + k] / std::sqrt(nn), 1e-14);
    for (int e = 0; e < 3 * c; e++) EXPECT_NEAR(X0[e], Xs[e], 1e-14);
    // Translated components: the rebase keeps only those a allows.
    const int axes[3][3] = {{2, -1, -1}, {0, 2, -1}, {0, 1, 2}};
    for (int k = 0; k < a; k++) EXPECT_EQ(S1[axes[a - 1][k]], S[axes[a - 1][k]]);
    if (b == 3)
      for (int k = 0; k < 3; k++) {
        double A[9];
        qv::rot33qq(A, U.data(), U.data() + 4 * (k + 1));
        for (int j = 0; j < c; j++)
          for (int e = 0; e < 3; e++) {
            const double* p = &(*kind.P)[3 * j];
            EXPECT_NEAR(dX[3 * c * (a + k) + 3 * j + e], p[0] * A[e] + p[1] * A[3 + e] + p[2] * A[6 + e], 1e-14);
          }
      }
    // c = -2 is the derivative of the state at zero rotation parameters.
    Vec w = {0.3, -0.7, 0.2, 0.5, -0.4, 0.9}, T(7);
    qv::rigid_coord(nullptr, nullptr, nullptr, nullptr, T.data(), U.data(), w.data(), a, b, -2);
    const double h = 1e-6;
    Vec vp = v, vm = v, Sp(7), Sm(7);
    for (int k = 0; k < f.n; k++) vp[k] += h * w[k], vm[k] -= h * w[k];
    qv::rigid_coord(nullptr, nullptr, nullptr, kind.P->data(), Sp.data(), U.data(), vp.data(), a, b, 0);
    qv::rigid_coord(nullptr, nullptr, nullptr, kind.P->data(), Sm.data(), U.data(), vm.data(), a, b, 0);
    for (int e = 0; e < 7; e++) EXPECT_NEAR(T[e], (Sp[e] - Sm[e]) / (2 * h), 1e-9) << a << b << " e=" << e;
  }
}

TEST_F(RigidFragments, AtomAgainstAtom) {
  const Vec P = {0.0, 0.0, 0.0};
  Vec v = {1.75}, X(3), dX(3), d2X(3, 7.0), S(7, 5.0);
  qv::rigid_coord(X.data(), dX.data(), d2X.data(), P.data(), S.data(), nullptr, v.data(), 1, 0, 1);
  EXPECT_EQ(X, (Vec{0.0, 0.0, 1.75}));
  EXPECT_EQ(dX, (Vec{0.0, 0.0, 1.0}));
  EXPECT_EQ(d2X, (Vec{0.0, 0.0, 0.0}));
  EXPECT_EQ(S, (Vec{0.0, 0.0, 1.75, 0.0, 0.0, 0.0, 0.0}));
  Vec T(9), R(9, 3.0), dR(9, 3.0);
  qv::x3tr(T.data(), R.data(), dR.data(), X.data(), dX.data(), 1e-4, 1, 1);
  EXPECT_EQ(T, (Vec{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(R, Vec(9, 0.0));
  EXPECT_EQ(dR, Vec(9, 0.0));
}

TEST_F(RigidFragments, LinearFragmentTurnsWithItsAxis) {
  Frag f(kKinds[2]);
  Vec dX;
  const Vec X = f.x(f.v, &dX);
  Vec u(4), M(9), dM(18);
  qv::rot32p(M.data(), dM.data(), nullptr, u.data(), f.U.data(), f.v.data() + 3);
  for (int j = 0; j < f.c; j++)
    for (int k = 0; k < 2; k++)
      for (int e = 0; e < 3; e++)
        EXPECT_NEAR(dX[3 * f.c * (3 + k) + 3 * j + e], kRod[3 * j + 2] * dM[9 * k + 6 + e], 1e-15);
  Vec T(9 * f.c), R(9 * f.c), dR(9 * f.c * f.n);
  qv::x3tr(T.data(), R.data(), dR.data(), X.data(), dX.data(), 1e-4, f.c, f.n);
  int live = 0;
  for (int r = 0; r < 3; r++) {
    double nn = 0;
    for (int e = 0; e < 3 * f.c; e++) nn += R[3 * f.c * r + e] * R[3 * f.c * r + e];
    if (nn > 0) {
      live++;
      EXPECT_NEAR(nn, 1.0, 1e-14);
    }
  }
  EXPECT_EQ(live, 2);
}

// Modes orthonormal, derivatives against differences, for rigid and for
// general (non-rigid) displacements of the atoms.
TEST_F(RigidFragments, ModesOrthonormalAndDerivativesMatchDifferences) {
  for (const Kind& kind : kKinds) {
    Frag f(kind);
    const int c = f.c, n = f.n;
    const int64_t m = 3 * c, m3 = 3 * m;
    Vec dX, d2X;
    const Vec X = f.x(f.v, &dX, &d2X);
    Vec T(m3), R(m3), dR(n * m3), d2R(pairs(n) * m3);
    qv::x3tr(T.data(), R.data(), dR.data(), d2R.data(), X.data(), dX.data(), 1e-4, d2X.data(), c, n);
    Vec modes = T;
    modes.insert(modes.end(), R.begin(), R.end());
    const int rank = kind.b == 3 ? 6 : 5;
    int live = 0;
    for (int i = 0; i < 6; i++) {
      double ii = 0;
      for (int e = 0; e < m; e++) ii += modes[m * i + e] * modes[m * i + e];
      if (ii == 0) continue;
      live++;
      for (int j = 0; j < 6; j++) {
        double s = 0;
        for (int e = 0; e < m; e++) s += modes[m * i + e] * modes[m * j + e];
        double jj = 0;
        for (int e = 0; e < m; e++) jj += modes[m * j + e] * modes[m * j + e];
        if (jj > 0) {
          EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13) << i << j;
        }
      }
    }
    EXPECT_EQ(live, rank);
    const double h = 1e-5;
    for (int p = 0; p < n; p++) {
      Vec vp = f.v, vm = f.v, dXp, dXm;
      vp[p] += h;
      vm[p] -= h;
      const Vec Xp = f.x(vp, &dXp), Xm = f.x(vm, &dXm);
      Vec Tp(m3), Rp(m3), dRp(n * m3), Tm(m3), Rm(m3), dRm(n * m3);
      qv::x3tr(Tp.data(), Rp.data(), dRp.data(), Xp.data(), dXp.data(), 1e-4, c, n);
      qv::x3tr(Tm.data(), Rm.data(), dRm.data(), Xm.data(), dXm.data(), 1e-4, c, n);
      for (int e = 0; e < m3; e++) {
        EXPECT_NEAR(dR[p * m3 + e], (Rp[e] - Rm[e]) / (2 * h), 1e-8) << kind.a << kind.b << " p=" << p;
        for (int q = 0; q < n; q++)
          EXPECT_NEAR(d2R[pidx(p, q) * m3 + e], (dRp[q * m3 + e] - dRm[q * m3 + e]) / (2 * h), 1e-7)
              << kind.a << kind.b << " p=" << p << " q=" << q;
      }
    }
  }
}

// x3tr_test along general displacement directions: every printed deviation small.
TEST_F(RigidFragments, FiniteDifferenceCheckPrintsSmallDeviations) {
  const int c = 4, n = 3;
  Vec dX(3 * c * n);
  for (size_t e = 0; e < dX.size(); e++) dX[e] = std::sin(1.0 + 2.3 * static_cast<double>(e));
  testing::internal::CaptureStdout();
  qv::x3tr_test(kBody.data(), dX.data(), c, n, 1e-4);
  const std::string out = testing::internal::GetCapturedStdout();
  std::istringstream in(out);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    double d;
    if (std::sscanf(line.c_str(), "max=%lf:", &d) == 1) {
      count++;
      EXPECT_LT(d, 1e-6) << line;
    }
  }
  EXPECT_EQ(count, n + n * n);
}

// R^T R over the rows of R (3 rows of m): the projector onto their span.
Vec projector(const double* R, int64_t m) {
  Vec P(m * m, 0.0);
  for (int r = 0; r < 3; r++)
    for (int64_t i = 0; i < m; i++)
      for (int64_t j = 0; j < m; j++) P[i * m + j] += R[r * m + i] * R[r * m + j];
  return P;
}
// Its derivative from R and dR.
Vec projector_derivative(const double* R, const double* dR, int64_t m) {
  Vec P(m * m, 0.0);
  for (int r = 0; r < 3; r++)
    for (int64_t i = 0; i < m; i++)
      for (int64_t j = 0; j < m; j++) P[i * m + j] += dR[r * m + i] * R[r * m + j] + R[r * m + i] * dR[r * m + j];
  return P;
}

// Symmetric modes: orthonormal (a projector of rank 2 for the rod), the span
// and its derivative of the pivoted modes, R R0^T symmetric, and dR against
// central differences along rigid parameters and along general displacements.
TEST_F(RigidFragments, SymmetricModesSpanThePivotedOnesAndDerivativesMatchDifferences) {
  for (const Kind& kind : kKinds) {
    Frag f(kind);
    const int c = f.c;
    const int64_t m = 3 * c, m3 = 3 * m;
    Vec dXr;
    const Vec X = f.x(f.v, &dXr);
    // Rigid parameters first, then two general displacement directions.
    const int nr = f.n, n = nr + 2;
    Vec dX = dXr;
    for (int64_t e = 0; e < 2 * m; e++) dX.push_back(std::sin(0.7 + 1.9 * static_cast<double>(e)));
    Vec T(m3), R(m3), dR(n * m3), Tx(m3), Rx(m3), dRx(n * m3);
    qv::s3tr(T.data(), R.data(), dR.data(), X.data(), dX.data(), 1e-4, c, n);
    qv::x3tr(Tx.data(), Rx.data(), dRx.data(), X.data(), dX.data(), 1e-4, c, n);
    EXPECT_EQ(T, Tx);
    // R R^T: the unit matrix, or for the rod the projector with trace 2.
    double G[9], trace = 0;
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        G[3 * i + j] = 0;
        for (int64_t e = 0; e < m; e++) G[3 * i + j] += R[i * m + e] * R[j * m + e];
      }
    for (int i = 0; i < 3; i++) {
      trace += G[4 * i];
      for (int j = 0; j < 3; j++) {
        double gg = 0;
        for (int k = 0; k < 3; k++) gg += G[3 * i + k] * G[3 * k + j];
        EXPECT_NEAR(gg, G[3 * i + j], 1e-13) << kind.a << kind.b;
        if (kind.b == 3) {
          EXPECT_NEAR(G[3 * i + j], i == j ? 1.0 : 0.0, 1e-13);
        }
      }
    }
    EXPECT_NEAR(trace, kind.b == 3 ? 3.0 : 2.0, 1e-13);
    // R R0^T = S^1/2 (on the kept space) is symmetric.
    Vec R0(m3);
    qv::rot3x(R0.data(), X.data(), c);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < i; j++) {
        double ij = 0, ji = 0;
        for (int64_t e = 0; e < m; e++) {
          ij += R[i * m + e] * R0[j * m + e];
          ji += R[j * m + e] * R0[i * m + e];
        }
        EXPECT_NEAR(ij, ji, 1e-12) << kind.a << kind.b;
      }
    const Vec P = projector(R.data(), m), Px = projector(Rx.data(), m);
    for (int64_t e = 0; e < m * m; e++) EXPECT_NEAR(P[e], Px[e], 1e-13);
    // Off the rigid directions a rod gains a third rotation below the
    // threshold, and the two choices of its two kept modes turn differently.
    for (int p = 0; p < (kind.b == 3 ? n : nr); p++) {
      const Vec dP = projector_derivative(R.data(), dR.data() + p * m3, m);
      const Vec dPx = projector_derivative(Rx.data(), dRx.data() + p * m3, m);
      for (int64_t e = 0; e < m * m; e++) EXPECT_NEAR(dP[e], dPx[e], 1e-11) << kind.a << kind.b << " p=" << p;
    }
    const double h = 1e-5;
    for (int p = 0; p < n; p++) {
      Vec Xp = X, Xm = X;
      if (p < nr) {
        Vec vp = f.v, vm = f.v;
        vp[p] += h;
        vm[p] -= h;
        Xp = f.x(vp);
        Xm = f.x(vm);
      } else {
        for (int64_t e = 0; e < m; e++) {
          Xp[e] += h * dX[p * m + e];
          Xm[e] -= h * dX[p * m + e];
        }
      }
      Vec Rp(m3), Rm(m3), dRp(m3), dRm(m3);
      qv::s3tr(T.data(), Rp.data(), dRp.data(), Xp.data(), dX.data(), 1e-4, c, 1);
      qv::s3tr(T.data(), Rm.data(), dRm.data(), Xm.data(), dX.data(), 1e-4, c, 1);
      for (int64_t e = 0; e < m3; e++)
        EXPECT_NEAR(dR[p * m3 + e], (Rp[e] - Rm[e]) / (2 * h), 1e-8) << kind.a << kind.b << " p=" << p;
    }
  }
  // One atom: unit translations, no rotation, no rotation derivative.
  const Vec X = {0.4, -0.2, 1.3}, dX = {1.0, 0.5, -0.25};
  Vec T(9), R(9, 1.0), dR(9, 1.0);
  qv::s3tr(T.data(), R.data(), dR.data(), X.data(), dX.data(), 1e-4, 1, 1);
  for (int e = 0; e < 9; e++) {
    EXPECT_EQ(T[e], e % 4 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(R[e], 0.0);
    EXPECT_EQ(dR[e], 0.0);
  }
}

TEST_F(RigidFragments, SetFillsOnlyTheFragmentsColumns) {
  const int N = 6, c = 4, off = 2, n = 6;
  const int64_t w = 3 * N;
  Frag f(kKinds[0]);
  const double mark = -7.5;
  Vec X(w, mark), D(n * w, mark), D2(pairs(n) * w, mark), T(3 * w, mark), R(3 * w, mark), dR(3 * n * w, mark),
      d2R(3 * pairs(n) * w, mark);
  qv::rigid_set(X.data(), D.data(), D2.data(), T.data(), R.data(), dR.data(), d2R.data(), kBody.data(), f.U.data(),
                f.v.data(), 3, 3, c, off, N);
  Vec dX, d2X;
  const Vec Xf = f.x(f.v, &dX, &d2X);
  auto check = [&](const Vec& A, const double* B, int rows) {
    for (int r = 0; r < rows; r++)
      for (int e = 0; e < w; e++) {
        const bool mine = e >= 3 * off && e < 3 * (off + c);
        if (!mine) {
          EXPECT_EQ(A[r * w + e], mark);
        }
        if (mine && B) {
          EXPECT_EQ(A[r * w + e], B[r * 3 * c + e - 3 * off]);
        }
      }
  };
  check(X, Xf.data(), 1);
  check(D, dX.data(), n);
  check(D2, d2X.data(), pairs(n));
  check(T, nullptr, 3);
  check(dR, nullptr, 3 * n);
  // The fixed fragment: positions P, modes written, D and D2 untouched.
  Vec D0 = D, D20 = D2, dR0 = dR;
  qv::rigid_set(X.data(), D.data(), D2.data(), T.data(), R.data(), dR.data(), d2R.data(), kRod.data(), nullptr, nullptr,
                3, 2, 2, 0, N);
  EXPECT_EQ(D, D0);
  EXPECT_EQ(D2, D20);
  EXPECT_EQ(dR, dR0);
  for (int e = 0; e < 6; e++) EXPECT_EQ(X[e], kRod[e]);
  EXPECT_NEAR(T[0], 1.0 / std::sqrt(2.0), 1e-15);
}

}  // namespace
