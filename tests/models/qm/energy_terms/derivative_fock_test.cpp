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
  for (int p = 0; p < 12; ++p) {
    double xp[12], xm[12];
    for (int q = 0; q < 12; ++q) xp[q] = xm[q] = kR4[q];
    xp[p] += 1e-4;
    xm[p] -= 1e-4;
    std::vector<double> Fp(size, 0.0), Fm(size, 0.0), Gp(size, 0.0), Gm(size, 0.0);
    build(Fp, Gp, xp);
    build(Fm, Gm, xm);
    for (int64_t e = 0; e < size; ++e) {
      const double d = (Fp[e] - Fm[e]) / 2e-4;
      EXPECT_NEAR(M[p * size + e], d, 1e-7 * std::max(1.0, std::fabs(d))) << what << " " << p << " " << e;
      if (second) {
        const double d2 = (Gp[e] - Gm[e]) / 2e-4;
        EXPECT_NEAR(M2[p * size + e], d2, 1e-7 * std::max(1.0, std::fabs(d2))) << what << " F2 " << p;
      }
    }
  }
}

TEST_F(QmDerivativeFock, AgainstDifferencesOfTheContractions) {
  alike_ = true;
  char* b = make("m 1 0 0 0", false);
  qmp::seti(b, qmp::kTwoCentre, 4);
  qmp::setd(b, qmp::kRx, 1.9);
  int32_t off[9], T0, T1;
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, 4);
  qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ4, b, 4);
  const int N = T0 + T1;
  const int64_t size = int64_t{N} * (N + 1) / 2;
  std::mt19937 g(31);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> D(size), D2(size);
  for (auto& x : D) x = u(g);
  for (auto& x : D2) x = u(g);
  const double x = 0.7;
  int32_t n0, n1;
  qm_numR(&n0, &n1, off, 4, 4, 4);
  for (int screened = 0; screened < 2; ++screened) {
    std::vector<double> M(12 * size, 0.0), M2(12 * size, 0.0);
    qm_RxDn_1p(M.data(), screened ? M2.data() : nullptr, D.data(), screened ? D2.data() : nullptr, kR4, kZ4, x, b, 4);
    check(
        [&](std::vector<double>& F, std::vector<double>& F2, const double* X) {
          std::vector<double> R(n0 + n1 + 1), R2(n0 + 1), R1(n1 + 1);
          qm_R0n_1p(R.data(), R2.data(), X, kZ4, b, 4, 0);
          qm_R1n_1p(R1.data(), X, kZ4, b, 4, 4, 0);
          qm_FJ0_1p(F.data(), D.data(), R.data(), off, 4, 4);
          qm_FJ1_1p(F.data(), D.data(), R1.data(), off, 4);
          qm_FK0_1p(F.data(), D.data(), screened ? R2.data() : R.data(), off, 4, 4, x);
          qm_FK1_1p(F.data(), D.data(), R1.data(), off, 4, x);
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
  qm_R6xDn_1p(M6.data(), M62.data(), D0.data(), D02.data(), kR4, kZ4, x, b, s0, 4);
  check(
      [&](std::vector<double>& F, std::vector<double>& F2, const double* X) {
        F.assign(s0, 0.0);
        F2.assign(s0, 0.0);
        std::vector<double> G6(s0);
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
