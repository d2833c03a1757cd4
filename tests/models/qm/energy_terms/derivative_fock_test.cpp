// Derivative Fock-type matrices against central differences of the Fock
// contractions of the stores rebuilt at displaced geometries: J(D) - x/2
// K(D) over term 0 (plain; screened exchange with a second density) and
// term 1, and the r^-6 terms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/two_electron_derivatives_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"

namespace qv {
namespace {

using test::kR4;
using test::kZ4;

using QmDerivativeFock = test::RandomSet;

// d F / d X_p against differences, for every coordinate.
void check(const std::function<void(std::vector<double>&, std::vector<double>&, const double*)>& build,
           const std::vector<double>& M, const std::vector<double>& M2, int64_t size, bool second, const char* what) {
  // Twelve coordinates, three for each of the four atoms. M holds one matrix of size elements per
  // coordinate, one after the other, so element e of the derivative by coordinate p is at p * size
  // + e.
  for (int p = 0; p < 12; ++p) {
    double xp[12], xm[12];
    for (int q = 0; q < 12; ++q) xp[q] = xm[q] = kR4[q];
    xp[p] += 1e-4;
    xm[p] -= 1e-4;
    // Fresh zeros for each coordinate, since the contractions that build calls add into their
    // target.
    std::vector<double> Fp(size, 0.0), Fm(size, 0.0), Gp(size, 0.0), Gm(size, 0.0);
    build(Fp, Gp, xp);
    build(Fm, Gm, xm);
    for (int64_t e = 0; e < size; ++e) {
      const double d = (Fp[e] - Fm[e]) / 2e-4;
      // The bound is 1e-7 absolute for derivatives up to 1 and relative above that. The error of a
      // central difference falls with the square of the step, here 1e-8 times a third derivative.
      EXPECT_NEAR(M[p * size + e], d, 1e-7 * std::max(1.0, std::fabs(d))) << what << " " << p << " " << e;
      if (second) {
        const double d2 = (Gp[e] - Gm[e]) / 2e-4;
        EXPECT_NEAR(M2[p * size + e], d2, 1e-7 * std::max(1.0, std::fabs(d2))) << what << " F2 " << p;
      }
    }
  }
}

TEST_F(QmDerivativeFock, AgainstDifferencesOfTheContractions) {
  // Set before make builds the parameter block. The fixture object is new for each test, so the
  // setting does not reach the cross-term test.
  alike_ = true;
  char* b = make("m 1 0 0 0", false);
  qmp::seti(b, qmp::kTwoCentre, 4);
  qmp::setd(b, qmp::kRx, 1.9);
  // Nine offsets for four atoms in two sets: set 0 runs from off[0] to off[4], set 1 from off[4]
  // to off[8].
  int32_t off[9], T0, T1;
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, 4);
  qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ4, b, 4);
  const int N = T0 + T1;
  // Matrices are symmetric and stored as a packed lower triangle over both sets together.
  const int64_t size = int64_t{N} * (N + 1) / 2;
  std::mt19937 g(31);
  std::uniform_real_distribution<double> u(-1, 1);
  // Random numbers serve as densities because the contractions are linear in D, so the derivative
  // relation must hold for any matrix, not just a converged one.
  std::vector<double> D(size), D2(size);
  for (auto& x : D) x = u(g);
  for (auto& x : D2) x = u(g);
  const double x = 0.7;
  int32_t n0, n1;
  qm_numR(&n0, &n1, off, 4, 4, 4);
  // The first pass has one density and one store for Coulomb and exchange. The second takes the
  // term 0 exchange from the second store and also fills F2 from D2.
  for (int screened = 0; screened < 2; ++screened) {
    std::vector<double> M(12 * size, 0.0), M2(12 * size, 0.0);
    qm_RxDn_1p(M.data(), screened ? M2.data() : nullptr, D.data(), screened ? D2.data() : nullptr, kR4, kZ4, x, b, 4);
    check(
        [&](std::vector<double>& F, std::vector<double>& F2, const double* X) {
          // Lengths come from qm_numR and do not depend on the geometry; the extra element keeps
          // the arrays non-empty when a count is zero.
          std::vector<double> R(n0 + n1 + 1), R2(n0 + 1), R1(n1 + 1);
          // The stores are rebuilt at the displaced coordinates while the densities stay fixed, so
          // the difference holds only the movement of the integrals.
          qm_R0n_1p(R.data(), R2.data(), X, kZ4, b, 4, 0);
          qm_R1n_1p(R1.data(), X, kZ4, b, 4, 4, 0);
          qm_FJ0_1p(F.data(), D.data(), R.data(), off, 4, 4);
          qm_FJ1_1p(F.data(), D.data(), R1.data(), off, 4);
          // Only the exchange switches to R2; the Coulomb part above keeps R in both passes. Term
          // 1 has a single store, used for both.
          qm_FK0_1p(F.data(), D.data(), screened ? R2.data() : R.data(), off, 4, 4, x);
          qm_FK1_1p(F.data(), D.data(), R1.data(), off, 4, x);
          // F2 receives exchange alone, with no Coulomb part from D2.
          if (screened) qm_FK0_1p(F2.data(), D2.data(), R2.data(), off, 4, 4, x);
          if (screened) qm_FK1_1p(F2.data(), D2.data(), R1.data(), off, 4, x);
        },
        M, M2, size, screened, screened ? "screened" : "plain");
  }
  // r^-6 over the set-0 functions.
  const int64_t s0 = int64_t{T0} * (T0 + 1) / 2;
  std::vector<double> M6(12 * s0, 0.0), M62(12 * s0, 0.0), D0(s0), D02(s0);
  for (auto& v : D0) v = u(g);
  for (auto& v : D02) v = u(g);
  // s0 is passed as the length of one matrix, the same stride that check uses to read M6 and M62.
  qm_R6xDn_1p(M6.data(), M62.data(), D0.data(), D02.data(), kR4, kZ4, x, b, s0, 4);
  check(
      [&](std::vector<double>& F, std::vector<double>& F2, const double* X) {
        F.assign(s0, 0.0);
        F2.assign(s0, 0.0);
        std::vector<double> G6(s0);
        // One store serves both matrices here: F gets Coulomb and exchange from D0, F2 only
        // exchange from D02.
        qm_R6n_1p(G6.data(), X, kZ4, b, 4);
        qm_F6J_1p(F.data(), D0.data(), G6.data(), T0);
        qm_F6K_1p(F.data(), D0.data(), G6.data(), T0, x);
        qm_F6K_1p(F2.data(), D02.data(), G6.data(), T0, x);
      },
      M6, M62, s0, true, "r^-6");
  arena_free(b);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The cross term: the mixed and set-0 derivative matrices against
// differences of the cross-stream contractions J10 + K10 and J01 + K01.
TEST_F(QmDerivativeFock, CrossTermAgainstDifferences) {
  char* b = make("m 1 0 0 0", false);
  int32_t off[9];
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, 4);
  const int N0 = off[4], N1 = off[8] - N0;
  // The set-0 matrices are packed triangles, but the mixed ones are full N0 by N1 rectangles,
  // since their two indices run over different sets.
  const int64_t s0 = int64_t{N0} * (N0 + 1) / 2, s10 = int64_t{N0} * N1;
  std::mt19937 g(51);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> D0(s0), D0b(s0), D10(s10), D10b(s10);
  for (auto& v : D0) v = u(g);
  for (auto& v : D0b) v = u(g);
  for (auto& v : D10) v = u(g);
  for (auto& v : D10b) v = u(g);
  const double x = 0.6;
  std::vector<double> F0(12 * s0, 0.0), F0b(12 * s0, 0.0), F10(12 * s10, 0.0), F10b(12 * s10, 0.0);
  // The densities cross over: D0 and D0b produce the mixed matrices F10 and F10b, D10 and D10b the
  // set-0 matrices F0 and F0b.
  qm_R10xDn_1p(F0.data(), F0b.data(), F10.data(), F10b.data(), D0.data(), D0b.data(), x, D10.data(), D10b.data(), kR4,
               kZ4, b, s0, s10, 4, 1);
  int32_t n0, n1;
  qm_numR(&n0, &n1, off, 4, 0, 1);
  for (int p = 0; p < 12; ++p) {
    double xp[12], xm[12];
    for (int q = 0; q < 12; ++q) xp[q] = xm[q] = kR4[q];
    xp[p] += 1e-4;
    xm[p] -= 1e-4;
    std::vector<double> G[2], Gb[2], H[2], Hb[2];
    // Side 0 is the forward displacement and side 1 the backward one, so the differences below are
    // [0] minus [1].
    for (int side = 0; side < 2; ++side) {
      std::vector<double> R10(n1 + 1);
      qm_R1n_1p(R10.data(), side ? xm : xp, kZ4, b, 4, 1, 0);
      G[side].assign(s10, 0.0);
      Gb[side].assign(s10, 0.0);
      H[side].assign(s0, 0.0);
      Hb[side].assign(s0, 0.0);
      qm_FJ10_1p(G[side].data(), D0.data(), R10.data(), off, 4, 1);
      qm_FK10_1p(G[side].data(), D0.data(), R10.data(), off, 4, x);
      qm_FK10_1p(Gb[side].data(), D0b.data(), R10.data(), off, 4, x);
      qm_FJ01_1p(H[side].data(), D10.data(), R10.data(), off, 4, 1);
      // The last argument differs from that of qm_FK10_1p: there it is x = 0.6, here the finished
      // factor -x/2 = -0.3. Exchanging the two would change both sign and size of the exchange
      // part.
      qm_FK01_1p(H[side].data(), D10.data(), R10.data(), off, 4, -x / 2);
      qm_FK01_1p(Hb[side].data(), D10b.data(), R10.data(), off, 4, -x / 2);
    }
    // The one-centre cross blocks do not move: their parts cancel in the differences.
    for (int64_t e = 0; e < s10; ++e) {
      // Unlike in check, the bound is absolute whatever the size of the element.
      EXPECT_NEAR(F10[p * s10 + e], (G[0][e] - G[1][e]) / 2e-4, 1e-7) << p << " " << e;
      EXPECT_NEAR(F10b[p * s10 + e], (Gb[0][e] - Gb[1][e]) / 2e-4, 1e-7) << p << " b " << e;
    }
    // The set-0 matrices have their own stride s0, so they need a loop apart from the s10 one.
    for (int64_t e = 0; e < s0; ++e) {
      EXPECT_NEAR(F0[p * s0 + e], (H[0][e] - H[1][e]) / 2e-4, 1e-7) << p << " " << e;
      EXPECT_NEAR(F0b[p * s0 + e], (Hb[0][e] - Hb[1][e]) / 2e-4, 1e-7) << p << " b " << e;
    }
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
