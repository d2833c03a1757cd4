// The four-index SCF of the AM model against dense references: a Roothaan
// SCF over the unpacked n^4 tensor (closed shell), the dense energy of the
// returned orbitals and its central differences along every rotation (open
// shell, Coulomb only), and the derivatives with respect to S, h and T
// against central differences of the converged energy.
#include "models/am/scf/am_four_index_scf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "am_scf_model.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::am_four_index_scf_test {
namespace {

using test::kE0;
using test::kN;
using test::Model;
using test::rnd;
using Vec = std::vector<double>;

class AmEscf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool made = false;
    // The static flag keeps the memm call to one per process, even when the suite is set up again,
    // as with --gtest_repeat.
    if (!made) memm(nullptr, uint64_t{16} << 20, 0);
    made = true;
  }
};

using Full = std::vector<double>;  // n x n, (i, j) at i + n j

// Dense energy of function-basis orbitals (columns of X, n x n).
double dense_energy(const Model& m, const Full& X, int Na, int Nb, int coulomb) {
  // Sums over all ordered index quadruples without using any symmetry of the tensor, so it does
  // not depend on how the solver packs or folds its sums. X need not come from a converged run,
  // but its first Na columns must be orthonormal in the metric S for the result to be an SCF
  // energy.
  const int n = m.n;
  Full Da(n * n, 0.0), Db(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < Na; ++k) Da[i + n * j] += X[i + n * k] * X[j + n * k];
      for (int k = 0; k < Nb; ++k) Db[i + n * j] += X[i + n * k] * X[j + n * k];
    }
  // ScfRun::E enters the solver with the same constant, so the two energies can be compared
  // directly.
  double E = kE0;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      const double Dt = Da[a + n * b] + Db[a + n * b];
      E += m.h[packed_index(a, b)] * Dt;
      for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) {
          E += 0.5 * m.t(a, b, c, d) * Dt * (Da[c + n * d] + Db[c + n * d]);
          // Exchange swaps b and c and couples equal spins only. For one electron (Na 1, Nb 0) the
          // density is x x^T, so this term cancels the Coulomb term exactly and E is kE0 + tr(h
          // D); with coulomb set the self-repulsion stays in.
          if (!coulomb) E -= 0.5 * m.t(a, c, b, d) * (Da[a + n * b] * Da[c + n * d] + Db[a + n * b] * Db[c + n * d]);
        }
    }
  return E;
}

// S^-1/2 (full).
Full inv_sqrt(const Model& m) {
  const int n = m.n;
  // jacdiag takes non-const pointers while m is const, hence the packed copy of S.
  Vec A = m.S, V(n * n), e(n);
  jacdiag(A.data(), V.data(), e.data(), n, 0);
  Full R(n * n, 0.0);
  // Sum over k of v_k v_k^T / sqrt(e_k), with the eigenvectors in the columns of V. S must be
  // positive definite: a zero or negative eigenvalue would spread inf or NaN through R. The result
  // is symmetric, so callers use it without a transpose.
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) R[i + n * j] += V[i + n * k] * V[j + n * k] / std::sqrt(e[k]);
  return R;
}

// Plain product A B of column-major n x n matrices; neither factor is assumed symmetric.
Full times(const Full& A, const Full& B, int n) {
  Full C(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) C[i + n * j] += A[i + n * k] * B[k + n * j];
  return C;
}

// Closed-shell Roothaan iterations over the dense tensor, the density mixed
// half and half with the last one (Coulomb only oscillates otherwise).
double roothaan(const Model& m, int No, int coulomb) {
  const int n = m.n;
  const Full R = inv_sqrt(m);
  // R times the unit matrix, which is the start that scf() gives the solver, so both searches set
  // out from the same density.
  Full X = R;  // start: the orthonormal functions in order
  Full D(n * n, 0.0);
  double Eprev = 0.0, E = 0.0;
  for (int it = 0; it < 2000; ++it) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double x = 0.0;
        for (int k = 0; k < No; ++k) x += X[i + n * k] * X[j + n * k];
        // D is the density of one spin, without a factor 2. The first pass takes it whole, because
        // averaging with the initial zeros would halve the electron count; later passes average,
        // which keeps the trace of D S at No.
        D[i + n * j] = it == 0 ? x : 0.5 * (D[i + n * j] + x);
      }
    Full F(n * n);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        double f = m.h[packed_index(a, b)];
        // Because D holds one spin, the closed-shell Fock matrix needs 2 J - K here; with coulomb
        // set only 2 J remains.
        for (int c = 0; c < n; ++c)
          for (int d = 0; d < n; ++d) f += (2.0 * m.t(a, b, c, d) - (coulomb ? 0.0 : m.t(a, c, b, d))) * D[c + n * d];
        F[a + n * b] = f;
      }
    // R is symmetric, so R F R is the Fock matrix in the orthonormal basis and an ordinary
    // eigenproblem is left.
    const Full Fo = times(times(R, F, n), R, n);
    Vec P(packed_size(n)), U(n * n), e(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = Fo[i + n * j];
    jacdiag(P.data(), U.data(), e.data(), n, 0);
    // Back to the function basis. The next pass occupies the first No columns, which relies on
    // jacdiag returning the eigenvalues in ascending order.
    X = times(R, Full(U.begin(), U.end()), n);
    // The energy comes from the new orbitals and not from the mixed D, which is in general no
    // projector before convergence.
    E = dense_energy(m, X, No, No, coulomb);
    // Eprev is still the initial 0 on the first pass, so there is nothing to compare with yet. The
    // limit of 1e-14 lies far below the 1e-10 at which the caller compares.
    if (it > 0 && std::fabs(E - Eprev) < 1e-14) return E;
    Eprev = E;
  }
  ADD_FAILURE() << "dense Roothaan SCF not converged";
  return E;
}

// Inputs and results of one solver call. C is in the orthonormal basis S^-1/2, not in the function
// basis; function_orbitals() converts it. After a run with deriv set, T holds dE/dT in place of
// the tensor.
struct ScfRun {
  Vec C, e, g0, dS, P, T;
  double E = kE0;
  int nfail = 0;
};

// Without a start the orbitals are the unit matrix, that is the columns of S^-1/2 in order. A
// given start must have orthonormal columns in that basis.
ScfRun scf(const Model& m, int Na, int Nb, int coulomb, int maxit, int deriv, const Vec* start = nullptr,
           int print = 0) {
  const int n = m.n;
  ScfRun r;
  r.C.assign(n * n, 0.0);
  if (start)
    r.C = *start;
  else
    for (int i = 0; i < n; ++i) r.C[i + n * i] = 1.0;
  r.e.assign(n, 0.0);
  // One entry per rotation between sets, plus one so that the buffer is never empty. For n 6, Na
  // 3, Nb 2 this is 3 * 3 + 1 * 2 + 1 = 12, of which 11 are rotations.
  r.g0.assign((n - Na) * Na + (Na - Nb) * Nb + 1, 0.0);
  r.dS.assign(packed_size(n), 0.0);
  r.P.assign(packed_size(n), 0.0);
  // A copy, since the solver writes into this array and the same Model is used again afterwards
  // for reference energies.
  r.T = m.T;
  const int offs[2] = {0, n};
  am_EscfN4_1p(m.S.data(), m.h.data(), r.T.data(), r.dS.data(), r.P.data(), r.C.data(), r.e.data(), &r.E, r.g0.data(),
               offs, &r.nfail, Na, Nb, n, 1, coulomb, maxit, deriv, print);
  return r;
}

// Function-basis orbitals R C.
Full function_orbitals(const Model& m, const Vec& C) { return times(inv_sqrt(m), Full(C.begin(), C.end()), m.n); }

// Orthonormal-basis C with the pair (x, y) rotated by theta.
Vec rotated(const Vec& C, int n, int x, int y, double th) {
  // Reads from C and writes to D, so the second column is built from the unrotated first one.
  // Orthonormality is kept for any angle. To first order y gains +th x and x gains -th y, which
  // fixes the sign of the derivatives taken with it.
  Vec D = C;
  for (int i = 0; i < n; ++i) {
    const double cx = C[i + n * x], cy = C[i + n * y];
    D[i + n * x] = std::cos(th) * cx - std::sin(th) * cy;
    D[i + n * y] = std::sin(th) * cx + std::cos(th) * cy;
  }
  return D;
}

// Na must not be below Nb: orbitals below Nb are occupied in both spins, those from Nb to Na - 1
// in the first spin only, the rest are empty.
struct Case {
  int Na, Nb, coulomb;
};
// Covers closed and open shells with and without exchange, an empty doubly occupied set (1, 0) and
// two singly occupied orbitals (3, 1).
const Case kCases[] = {{2, 2, 0}, {3, 2, 0}, {2, 2, 1}, {3, 2, 1}, {1, 0, 0}, {3, 1, 0}};

TEST_F(AmEscf, ClosedShellEqualsDenseRoothaan) {
  for (int coulomb = 0; coulomb < 2; ++coulomb) {
    const Model m(7);
    const ScfRun r = scf(m, 2, 2, coulomb, 200, 0);
    EXPECT_NEAR(r.E, roothaan(m, 2, coulomb), 1e-10) << "coulomb " << coulomb;
    EXPECT_EQ(r.nfail, 0);
  }
}

// Returned energy = dense energy of the returned orbitals; zero derivative
// along every rotation between sets; orbital energies ascending in each set.
TEST_F(AmEscf, ConvergedOrbitalsAreStationary) {
  for (const Case& c : kCases) {
    const Model m(11);
    const int n = m.n;
    const ScfRun r = scf(m, c.Na, c.Nb, c.coulomb, 300, 0);
    SCOPED_TRACE(testing::Message() << "Na " << c.Na << " Nb " << c.Nb << " coulomb " << c.coulomb);
    EXPECT_NEAR(r.E, dense_energy(m, function_orbitals(m, r.C), c.Na, c.Nb, c.coulomb), 1e-12);
    EXPECT_EQ(r.nfail, 0);
    const double d = 1e-4;
    // Starting x at Nb and ending y below Na leaves out pairs that are both doubly occupied or
    // both empty.
    for (int x = c.Nb; x < n; ++x)
      for (int y = 0; y < std::min(x, c.Na); ++y) {
        // What is left to skip are pairs of two singly occupied orbitals, such as (2, 1) for Na 3,
        // Nb 1. Turning them into each other changes no density, so their derivative is zero
        // whatever the solver did.
        if ((x < c.Na) == (y < c.Na) && (x < c.Nb) == (y < c.Nb)) continue;
        const double ep = dense_energy(m, function_orbitals(m, rotated(r.C, n, x, y, d)), c.Na, c.Nb, c.coulomb);
        const double em = dense_energy(m, function_orbitals(m, rotated(r.C, n, x, y, -d)), c.Na, c.Nb, c.coulomb);
        EXPECT_NEAR((ep - em) / (2 * d), 0.0, 1e-7) << x << " " << y;
        // A stationary point could also be a maximum or saddle; the energy must not fall along the
        // rotation. The 1e-12 only absorbs rounding.
        EXPECT_GT(ep, r.E - 1e-12);
      }
    for (int i = 1; i < n; ++i) {
      // Order is required only inside a set. For Na 3, Nb 2 the comparisons at i = 2 and i = 3
      // would cross a set boundary and are left out.
      if (i != c.Nb && i != c.Na) {
        EXPECT_LE(r.e[i - 1], r.e[i]);
      }
    }
  }
}

// One pass: the density of the start is kept, the large gradient is
// printed and counted, and g0 is 1/2, 1/4, 1/2 (closed shell 1/4) of the angle
// derivatives of the returned (canonical) orbitals.
TEST_F(AmEscf, OnePassGradientMatchesDifferences) {
  for (const Case& c : kCases) {
    const Model m(5);
    const int n = m.n;
    SCOPED_TRACE(testing::Message() << "Na " << c.Na << " Nb " << c.Nb << " coulomb " << c.coulomb);
    testing::internal::CaptureStdout();
    const ScfRun r = scf(m, c.Na, c.Nb, c.coulomb, 1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " AM SCF not converged\n");
    Vec I(n * n, 0.0);
    for (int i = 0; i < n; ++i) I[i + n * i] = 1.0;
    // The energy belongs to the unit-matrix start. The returned orbitals may differ from it by
    // rotations inside each set, which leave the densities as they are.
    EXPECT_NEAR(r.E, dense_energy(m, function_orbitals(m, I), c.Na, c.Nb, c.coulomb), 1e-12);
    EXPECT_EQ(r.nfail, 1);
    const int Ns = c.Na - c.Nb, Nu = n - c.Na;
    const double d = 1e-4;
    // Derivatives are taken at r.C and not at the start, because g0 refers to the returned
    // orbitals.
    auto deriv = [&](int x, int y) {
      const double ep = dense_energy(m, function_orbitals(m, rotated(r.C, n, x, y, d)), c.Na, c.Nb, c.coulomb);
      const double em = dense_energy(m, function_orbitals(m, rotated(r.C, n, x, y, -d)), c.Na, c.Nb, c.coulomb);
      return (ep - em) / (2 * d);
    };
    // g0 holds three blocks: double-single, double-empty, single-empty. For n 6, Na 3, Nb 2 they
    // begin at 0, 2 and 8 and end at 11. A closed shell has Ns 0, so only the middle block
    // remains.
    for (int j = 0; j < c.Nb; ++j)
      for (int i = 0; i < Ns; ++i) EXPECT_NEAR(r.g0[j * Ns + i], 0.5 * deriv(c.Nb + i, j), 1e-7);
    // Mixing an empty orbital into a doubly occupied one changes both spin densities, giving 2 (Fa
    // + Fb); a quarter of it is the mean Fock element. The other two kinds change one spin, giving
    // 2 F, hence their factor of one half.
    for (int j = 0; j < c.Nb; ++j)
      for (int a = 0; a < Nu; ++a) EXPECT_NEAR(r.g0[Ns * c.Nb + j * Nu + a], 0.25 * deriv(c.Na + a, j), 1e-7);
    for (int i = 0; i < Ns; ++i)
      for (int a = 0; a < Nu; ++a)
        EXPECT_NEAR(r.g0[(n - c.Nb) * c.Nb + i * Nu + a], 0.5 * deriv(c.Na + a, c.Nb + i), 1e-7);
  }
}

// A pass limit of 5 prints five iteration lines, each step capped at 0.25.
TEST_F(AmEscf, PassLimitAndStepCapHold) {
  const Model m(13);
  testing::internal::CaptureStdout();
  const ScfRun r = scf(m, 3, 2, 0, 5, 0, nullptr, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  int lines = 0;
  for (size_t at = out.find(" it="); at != std::string::npos; at = out.find(" it=", at + 1)) {
    ++lines;
    // The search for the step starts at the current iteration mark, so each value is read from its
    // own line; 3 is the length of " x=".
    const double x = std::stod(out.substr(out.find(" x=", at) + 3));
    EXPECT_LE(x, 0.25 + 1e-10);
  }
  EXPECT_EQ(lines, 5);
  Vec I(m.n * m.n, 0.0);
  for (int i = 0; i < m.n; ++i) I[i + m.n * i] = 1.0;
  // Five capped steps must still lower the energy clearly below that of the unit-matrix start.
  EXPECT_LT(r.E, dense_energy(m, function_orbitals(m, I), 3, 2, 0) - 1e-3);
}

// dE/dh, dE/dS and dE/dT (full sums over ordered indices) against central
// differences of the converged energy along random symmetric directions.
TEST_F(AmEscf, DerivativesMatchDifferencesOfTheEnergy) {
  const Case cases[] = {{3, 2, 0}, {2, 2, 1}, {2, 2, 0}};
  for (const Case& c : cases) {
    const Model m(3);
    const int n = m.n;
    SCOPED_TRACE(testing::Message() << "Na " << c.Na << " Nb " << c.Nb << " coulomb " << c.coulomb);
    const ScfRun r = scf(m, c.Na, c.Nb, c.coulomb, 300, 1);
    uint64_t st = 99;
    Vec dh(m.h.size()), dS(m.S.size()), dT(m.T.size());
    for (auto& x : dh) x = rnd(st);
    for (auto& x : dS) x = rnd(st);
    for (auto& x : dT) x = rnd(st);
    double ah = 0, aS = 0, aT = 0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        // Summing over ordered pairs counts an off-diagonal packed element twice, matching a shift
        // that moves (a, b) and (b, a) together. In the tensor sum a packed element with four
        // different indices is met 8 times.
        ah += r.P[packed_index(a, b)] * dh[packed_index(a, b)];
        aS += r.dS[packed_index(a, b)] * dS[packed_index(a, b)];
        for (int cc = 0; cc < n; ++cc)
          for (int d = 0; d < n; ++d) {
            const int64_t k = packed_index(packed_index(a, b), packed_index(cc, d));
            aT += r.T[k] * dT[k];
          }
      }
    const double eps = 1e-4;
    auto energy = [&](const Vec& h, const Vec& S, const Vec& T) {
      Model p = m;
      p.h = h;
      p.S = S;
      p.T = T;
      // Starting from the converged orbitals keeps the shifted runs on the same solution, so the
      // difference is not taken between two minima. r.C is orthonormal relative to S^-1/2, so it
      // stays a valid start when S itself is shifted.
      return scf(p, c.Na, c.Nb, c.coulomb, 300, 0, &r.C).E;
    };
    auto shifted = [](const Vec& v, const Vec& dv, double x) {
      Vec w = v;
      for (size_t i = 0; i < w.size(); ++i) w[i] += x * dv[i];
      return w;
    };
    EXPECT_NEAR((energy(shifted(m.h, dh, eps), m.S, m.T) - energy(shifted(m.h, dh, -eps), m.S, m.T)) / (2 * eps), ah,
                1e-7);
    EXPECT_NEAR((energy(m.h, shifted(m.S, dS, eps), m.T) - energy(m.h, shifted(m.S, dS, -eps), m.T)) / (2 * eps), aS,
                1e-7);
    EXPECT_NEAR((energy(m.h, m.S, shifted(m.T, dT, eps)) - energy(m.h, m.S, shifted(m.T, dT, -eps))) / (2 * eps), aT,
                1e-7);
  }
}

// The orthonormal-basis form against its dense energy about a reference
// density: E0 + sum_s tr(P_s F0) + 1/2 sum_s tr(dP_s G_s(dP)).
struct Expansion {
  // One reference density serves both spins. Its 0.9 diagonal and random part keep it from being a
  // projector, so dP does not vanish and the quadratic term is really exercised. The metric S
  // plays no part in this form.
  Vec F0, Dref;
  explicit Expansion(const Model& m) : F0(m.h), Dref(m.h.size(), 0.0) {
    uint64_t st = 77;
    for (int i = 0; i < m.n; ++i)
      for (int j = 0; j <= i; ++j) Dref[packed_index(i, j)] = (i == j && i < 2 ? 0.9 : 0.0) + 0.05 * rnd(st);
  }
};

// Spin densities of orthonormal orbitals and G_s of their change.
void expansion_parts(const Model& m, const Expansion& x, const Vec& C, int Na, int Nb, int coulomb, Vec dP[2],
                     Vec G[2]) {
  const int n = m.n;
  for (int sp = 0; sp < 2; ++sp) {
    dP[sp].assign(n * n, 0.0);
    const int occ = sp == 0 ? Na : Nb;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        for (int k = 0; k < occ; ++k) dP[sp][i + n * j] += C[i + n * k] * C[j + n * k];
        dP[sp][i + n * j] -= x.Dref[packed_index(i, j)];
      }
  }
  // A separate loop, because the Coulomb part of either G needs the finished dP of both spins.
  for (int sp = 0; sp < 2; ++sp) {
    G[sp].assign(n * n, 0.0);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int c = 0; c < n; ++c)
          for (int d = 0; d < n; ++d)
            G[sp][a + n * b] += m.t(a, b, c, d) * (dP[0][c + n * d] + dP[1][c + n * d]) -
                                (coulomb ? 0.0 : m.t(a, c, b, d) * dP[sp][c + n * d]);
  }
}

double expansion_energy(const Model& m, const Expansion& x, const Vec& C, int Na, int Nb, int coulomb) {
  const int n = m.n;
  Vec dP[2], G[2];
  expansion_parts(m, x, C, Na, Nb, coulomb, dP, G);
  double E = kE0;
  for (int sp = 0; sp < 2; ++sp)
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        E += (dP[sp][a + n * b] + x.Dref[packed_index(a, b)]) * x.F0[packed_index(a, b)] +
             0.5 * dP[sp][a + n * b] * G[sp][a + n * b];
  return E;
}

// Counterpart of ScfRun for the orthonormal form; here too T is overwritten by dE/dT when deriv is
// set.
struct OrthoRun {
  Vec C, e, Ptot, Gsum, T;
  double E = kE0;
};

OrthoRun scf_ortho(const Model& m, const Expansion& x, int Na, int Nb, int coulomb, int deriv,
                   const Vec* start = nullptr) {
  const int n = m.n;
  OrthoRun r;
  r.C.assign(n * n, 0.0);
  if (start)
    r.C = *start;
  else
    for (int i = 0; i < n; ++i) r.C[i + n * i] = 1.0;
  r.e.assign(n, 0.0);
  r.Ptot.assign(packed_size(n), 0.0);
  r.Gsum.assign(packed_size(n), 0.0);
  r.T = m.T;
  const int offs[2] = {0, n};
  int nfail = 0;
  am_EscfN4s_1p(r.T.data(), x.F0.data(), x.Dref.data(), r.Ptot.data(), r.Gsum.data(), r.C.data(), r.e.data(), &r.E,
                nullptr, offs, &nfail, Na, Nb, n, 1, coulomb, 300, deriv, 0);
  // Checked in every run, so the shifted runs behind the differences must converge as well.
  EXPECT_EQ(nfail, 0);
  return r;
}

TEST_F(AmEscf, OrthonormalFormMatchesItsDenseExpansion) {
  const Case cases[] = {{2, 2, 0}, {3, 2, 0}, {2, 2, 1}, {3, 2, 1}};
  for (const Case& c : cases) {
    const Model m(17);
    const Expansion x(m);
    const int n = m.n;
    SCOPED_TRACE(testing::Message() << "Na " << c.Na << " Nb " << c.Nb << " coulomb " << c.coulomb);
    const OrthoRun r = scf_ortho(m, x, c.Na, c.Nb, c.coulomb, 1);
    EXPECT_NEAR(r.E, expansion_energy(m, x, r.C, c.Na, c.Nb, c.coulomb), 1e-12);
    const double d = 1e-4;
    for (int p = c.Nb; p < n; ++p)
      for (int q = 0; q < std::min(p, c.Na); ++q) {
        if ((p < c.Na) == (q < c.Na) && (p < c.Nb) == (q < c.Nb)) continue;
        const double ep = expansion_energy(m, x, rotated(r.C, n, p, q, d), c.Na, c.Nb, c.coulomb);
        const double em = expansion_energy(m, x, rotated(r.C, n, p, q, -d), c.Na, c.Nb, c.coulomb);
        EXPECT_NEAR((ep - em) / (2 * d), 0.0, 1e-7) << p << " " << q;
      }
    Vec dP[2], G[2];
    expansion_parts(m, x, r.C, c.Na, c.Nb, c.coulomb, dP, G);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b) {
        // Dref was subtracted once per spin, so it comes back twice in the total density.
        EXPECT_NEAR(r.Ptot[packed_index(a, b)], dP[0][a + n * b] + dP[1][a + n * b] + 2 * x.Dref[packed_index(a, b)],
                    1e-12);
        EXPECT_NEAR(r.Gsum[packed_index(a, b)], G[0][a + n * b] + G[1][a + n * b], 1e-12);
      }
    // The tensor derivative against central differences of the converged energy.
    uint64_t st = 31;
    Vec dT(m.T.size());
    for (auto& v : dT) v = rnd(st);
    double aT = 0.0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int cc = 0; cc < n; ++cc)
          for (int dd = 0; dd < n; ++dd) {
            const int64_t k = packed_index(packed_index(a, b), packed_index(cc, dd));
            aT += r.T[k] * dT[k];
          }
    // All elements of T move at once. The error of a central difference grows with the square of
    // the step, so 2e-5 makes it 25 times smaller than 1e-4 would.
    const double eps = 2e-5;
    Model mp = m, mm = m;
    for (size_t i = 0; i < dT.size(); ++i) {
      // The shifts apply to copies of m.T; r.T already holds the derivative by now.
      mp.T[i] += eps * dT[i];
      mm.T[i] -= eps * dT[i];
    }
    // Both runs start from r.C, so they follow the same solution, and they need no derivatives of
    // their own.
    const double fd =
        (scf_ortho(mp, x, c.Na, c.Nb, c.coulomb, 0, &r.C).E - scf_ortho(mm, x, c.Na, c.Nb, c.coulomb, 0, &r.C).E) /
        (2 * eps);
    EXPECT_NEAR(fd, aT, 1e-7);
  }
}

}  // namespace
}  // namespace qv::am_four_index_scf_test
