// Derivative matrices of the one-electron terms against central differences
// of the matrices (every correction kind, the translation sum rule), and the
// dipole-operator matrices: their position part, zeros between atoms, and
// their derivative for a fixed density against differences.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/dipole_1p.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/one_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"

namespace qv {
namespace {

using test::kR4;
using test::kZ4;

using QmDerivativeMatrices = test::RandomSet;

// M holds twelve packed triangles one after another, one per coordinate of the four atoms, so the
// derivative of entry e by coordinate p sits at p * size + e.
TEST_F(QmDerivativeMatrices, AgainstDifferencesOfTheMatrices) {
  const struct {
    const char* m;
    bool set2;
    int ukind;
  } kinds[] = {{"m 1 0 0 0", false, -1}, {"m 1 0 fs uo", true, 2}, {"m 1 0 fc uc", false, -1}};
  for (const auto& k : kinds) {
    char* b = make(k.m, k.set2);
    // A ukind of -1 keeps what the m line set. The override must come before the builders read the
    // block.
    if (k.ukind >= 0) qmp::seti(b, qmp::kUKind, k.ukind);
    int32_t T0, T1;
    qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ4, b, 4);
    const int N = T0 + T1;
    const int64_t size = int64_t{N} * (N + 1) / 2;
    std::vector<double> M(12 * size, 0.0);
    qm_Hxn_1p(M.data(), kR4, kZ4, b, 4);
    for (int p = 0; p < 12; ++p) {
      double xp[12], xm[12];
      for (int q = 0; q < 12; ++q) xp[q] = xm[q] = kR4[q];
      xp[p] += 1e-4;
      xm[p] -= 1e-4;
      std::vector<double> Hp(size), Hm(size);
      qm_Hn_1p(Hp.data(), xp, kZ4, b, 4, 0);
      qm_Hn_1p(Hm.data(), xm, kZ4, b, 4, 0);
      for (int64_t e = 0; e < size; ++e) {
        // A step of 1e-4 to each side gives the divisor 2e-4 and an error of the order of the step
        // squared, 1e-8, which leaves room under the tolerance below.
        const double d = (Hp[e] - Hm[e]) / 2e-4;
        EXPECT_NEAR(M[p * size + e], d, 1e-7 * std::max(1.0, std::fabs(d))) << k.m << " " << p << " " << e;
      }
    }
    for (int x = 0; x < 3; ++x)
      for (int64_t e = 0; e < size; ++e) {
        double s = 0;
        // Moving all four atoms together along one axis leaves the matrix as it is, so the
        // derivatives by that axis must cancel over the atoms, entry by entry.
        for (int a = 0; a < 4; ++a) s += M[(3 * a + x) * size + e];
        EXPECT_NEAR(s, 0.0, 1e-11);
      }
    arena_free(b);
  }
}

TEST_F(QmDerivativeMatrices, DipoleOperator) {
  char* b = make("m 1 0 0 0", false);
  // off[0..4] bound the atoms' functions in set 0 and off[4..8] those in set 1: off[4] ends one
  // set and starts the other, and off[8] is the total.
  int32_t off[9];
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, 4);
  const int N = off[8];
  const int64_t step = int64_t{N} * (N + 1) / 2;
  std::vector<double> M(3 * step), Mv(3 * step);
  qm_Hrn_1p(M.data(), kR4, kZ4, b, 4);
  double shifted[12];
  const double v[3] = {0.3, -0.2, 0.5};
  for (int q = 0; q < 12; ++q) shifted[q] = kR4[q] + v[q % 3];
  qm_Hrn_1p(Mv.data(), shifted, kZ4, b, 4);
  auto atom_of = [&](int f) {
    for (int a = 0; a < 4; ++a)
      if ((f >= off[a] && f < off[a + 1]) || (f >= off[4 + a] && f < off[5 + a])) return a;
    return -1;
  };
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < N; ++r)
      for (int q = 0; q <= r; ++q) {
        const int64_t e = c * step + r * (r + 1) / 2 + q;
        if (atom_of(r) != atom_of(q)) {
          EXPECT_EQ(M[e], 0.0);
        }
        const bool diagonal_of_a_set = r == q;
        // The position enters with a minus sign: a shift by v lowers the diagonal by v[c], 0.3 for
        // c = 0, and leaves the other entries unchanged.
        EXPECT_NEAR(Mv[e] - M[e], diagonal_of_a_set ? -v[c] : 0.0, 1e-15) << c << " " << r << "," << q;
      }
  // For a fixed density the dipole sum_c sum M_c D moves as minus the own-block traces.
  std::mt19937 g(2);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> D(step);
  for (auto& x : D) x = u(g);
  std::vector<double> dr(36, 0.0);
  qm_HrxDn_1p(dr.data(), D.data(), kR4, kZ4, b, 4);
  for (int a = 0; a < 4; ++a)
    for (int c = 0; c < 3; ++c) {
      double xp[12], xm[12];
      for (int q = 0; q < 12; ++q) xp[q] = xm[q] = kR4[q];
      xp[3 * a + c] += 1e-4;
      xm[3 * a + c] -= 1e-4;
      std::vector<double> Mp(3 * step), Mm(3 * step);
      qm_Hrn_1p(Mp.data(), xp, kZ4, b, 4);
      qm_Hrn_1p(Mm.data(), xm, kZ4, b, 4);
      for (int comp = 0; comp < 3; ++comp) {
        double s = 0;
        for (int r = 0; r < N; ++r)
          for (int q = 0; q <= r; ++q) {
            const int64_t e = r * (r + 1) / 2 + q;
            // The triangle stores an off-diagonal pair once, so it counts twice in the full sum.
            s += (r == q ? 1.0 : 2.0) * (Mp[comp * step + e] - Mm[comp * step + e]) / 2e-4 * D[e];
          }
        // dr runs over atom, then dipole component, then displaced axis: a = 1, comp = 2, c = 0 is
        // dr[15]. The matrices are linear in the positions, so the difference carries rounding
        // error alone.
        EXPECT_NEAR(dr[9 * a + 3 * comp + c], s, 1e-9) << a << c << comp;
      }
    }
  arena_free(b);
}

}  // namespace
}  // namespace qv
