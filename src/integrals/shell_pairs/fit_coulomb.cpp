// Fit-function Coulomb contractions with a far-field cut.
//
// Near: the Boys values K sqrt(alpha) (-2 alpha)^n F_n(alpha R^2) (plain) or
// K times those at alpha minus those at alpha omega2/(alpha + omega2)
// (erfc), the Hermite scheme of coulomb_quartet.cpp between the pair record
// and one fit record. Far: F_n(x) ~ (2n-1)!!/2^(n+1) sqrt(pi/x^(2n+1)) makes
// the values independent of alpha, K sqrt(pi/(4 R^2)) (-1)^n (2n-1)!!/R^(2n):
// the interaction of two point multipoles, exact for every later (more
// compact) fit primitive as well, so the cumulative record stands for all of
// them. The fit exponents increase along the list, so alpha R^2 does too and
// the first far record ends the loop.
//
// Guards: a threshold of 0 or less means no cut (-ln would be undefined or
// negative), a pair at the fit atom (R = 0) is always near, where the far
// values would be infinite, and without a cumulative list every record is
// near.
//
// Tests: tests/integrals/shell_pairs/fit_coulomb_test.cpp.
#include "integrals/shell_pairs/fit_coulomb.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "integrals/auxiliary/attenuated.hpp"
#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr double kQuarterPi = 0.7853981633974483;

int max_degree(const PrimitivePair* r, int n) {
  int L = 0;
  for (int k = 0; k < n; ++k) L = std::max(L, r[k].L);
  return L;
}

// Walks the fit records of every pair record, builds the cube of each
// contributing (pair, fit or cumulative) combination and calls
// contribute(w, pair index, record, is_far). rows: doubles of work the
// contribution needs beyond side_values'.
template <class Contribute>
void walk(const PrimitivePair* fits, const PrimitivePair* far, const PrimitivePair* pairs, int nfits, int npairs,
          double omega2, double threshold, int64_t rows_per_ld, Contribute contribute) {
  if (nfits <= 0 || npairs <= 0) return;
  const double g = threshold > 0.0 ? -std::log(threshold) : std::numeric_limits<double>::infinity();
  const double* C = fits[0].centre;
  const int Lp = max_degree(pairs, npairs);
  const int Lf = std::max(max_degree(fits, nfits), far != nullptr ? max_degree(far, nfits) : 0);
  assert(Lp <= kPairMaxDegree && Lf <= kPairMaxDegree && Lp + Lf <= kBoysMaxOrder);
  const int ld = hermite_ld(std::max(Lp, Lf));
  CoulombScratch w(rows_per_ld * ld + std::max(side_work(Lp, Lf), side_work(Lf, Lp)));
  for (int r = 0; r < npairs; ++r) {
    const PrimitivePair& pr = pairs[r];
    const double Q[3] = {pr.centre[0] - C[0], pr.centre[1] - C[1], pr.centre[2] - C[2]};
    const double R2 = Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2];
    for (int k = 0; k < nfits; ++k) {
      const double alpha = pr.p * fits[k].p / (pr.p + fits[k].p);
      if (omega2 > 0.0) {
        const double x = omega2 * alpha / (omega2 + alpha) * R2;
        if (!(R2 == 0.0 || g > x)) break;
        const int m = pr.L + fits[k].L;
        F2int(w.boys, m, R2, alpha, omega2, pr.prefactor, -pr.prefactor);
        Wint(w.cube, w.boys, Q, m);
        contribute(w, r, fits[k], false);
        continue;
      }
      if (R2 == 0.0 || g > alpha * R2 || far == nullptr) {
        const int m = pr.L + fits[k].L;
        Fint(w.boys, m, R2, alpha, pr.prefactor);
        Wint(w.cube, w.boys, Q, m);
        contribute(w, r, fits[k], false);
        continue;
      }
      const int m = pr.L + far[k].L;
      w.boys[0] = pr.prefactor * std::sqrt(kQuarterPi / R2);
      for (int j = 0; j < m; ++j) w.boys[j + 1] = w.boys[j] * (-(2 * j + 1)) / R2;
      Wint(w.cube, w.boys, Q, m);
      contribute(w, r, far[k], true);
      break;
    }
  }
}

}  // namespace

void VkDij(PrimitivePair* fits, PrimitivePair* far, const PrimitivePair* pairs, int nfits, int npairs, int ndens,
           Omega2 omega2, Threshold threshold) {
  if (ndens <= 0) return;
  walk(fits, far, pairs, nfits, npairs, omega2.value, threshold.value, ndens,
       [&](const CoulombScratch& w, int r, const PrimitivePair& fit, bool) {
         const PrimitivePair& pr = pairs[r];
         const int Lr = fit.L, Hr = h3(Lr), ld = hermite_ld(Lr);
         double* A = w.work;
         side_values(A, w.cube, pr.density, h3(pr.L), ndens, pr.L, Lr, Parity::kDestination,
                     A + int64_t{ndens} * ld);
         for (int n = 0; n < ndens; ++n) add(fit.potential + int64_t{n} * Hr, A + int64_t{n} * ld, Hr, 1.0);
       });
}

void VijDk(PrimitivePair* pairs, const PrimitivePair* fits, const PrimitivePair* far, int npairs, int nfits,
           int ndens, Omega2 omega2, Threshold threshold, int clearpot) {
  if (ndens <= 0) return;
  if (clearpot != 0)
    for (int r = 0; r < npairs; ++r) clear(pairs[r].potential, int64_t{ndens} * h3(pairs[r].L), 0.0);
  walk(fits, far, pairs, nfits, npairs, omega2.value, threshold.value, ndens,
       [&](const CoulombScratch& w, int r, const PrimitivePair& fit, bool) {
         const PrimitivePair& pr = pairs[r];
         const int Lp = pr.L, Hp = h3(Lp), ld = hermite_ld(Lp);
         double* A = w.work;
         side_values(A, w.cube, fit.density, h3(fit.L), ndens, fit.L, Lp, Parity::kSource, A + int64_t{ndens} * ld);
         for (int n = 0; n < ndens; ++n) add(pr.potential + int64_t{n} * Hp, A + int64_t{n} * ld, Hp, 1.0);
       });
}

void VkDijx(PrimitivePair* fits, PrimitivePair* far, const PrimitivePair* pairs, int nfits, int npairs, int ndens,
            Threshold threshold, int ia, int ib, int ik, int stride) {
  if (ndens <= 0) return;
  walk(fits, far, pairs, nfits, npairs, 0.0, threshold.value, 6,
       [&](const CoulombScratch& w, int r, const PrimitivePair& fit, bool) {
         const PrimitivePair& pr = pairs[r];
         const int Lr = fit.L, Hr = h3(Lr), ld = hermite_ld(Lr), Hp = h3(pr.L);
         double* A = w.work;
         for (int n = 0; n < ndens; ++n) {
           side_values(A, w.cube, pr.density + 6 * int64_t{n} * Hp, Hp, 6, pr.L, Lr, Parity::kDestination,
                       A + 6 * int64_t{ld});
           double* pot = fit.potential + int64_t{n} * stride * Hr;
           for (int d = 0; d < 3; ++d) {
             add(pot + int64_t{ia + d} * Hr, A + int64_t{d} * ld, Hr, 1.0);
             add(pot + int64_t{ib + d} * Hr, A + int64_t{3 + d} * ld, Hr, 1.0);
           }
           for (int d = 0; d < 3; ++d) add(pot + int64_t{ik + d} * Hr, A + int64_t{d} * ld, Hr, -1.0);
           for (int d = 0; d < 3; ++d) add(pot + int64_t{ik + d} * Hr, A + int64_t{3 + d} * ld, Hr, -1.0);
         }
       });
}

void VDkDij(const PrimitivePair* fits, const PrimitivePair* far, const PrimitivePair* pairs, double* out, int nfits,
            int npairs, Omega2 omega2, Threshold threshold, int ndens, int ncomp) {
  clear(out, ncomp, 0.0);
  if (ndens <= 0 || ncomp <= 0) return;
  walk(fits, far, pairs, nfits, npairs, omega2.value, threshold.value, ncomp,
       [&](const CoulombScratch& w, int r, const PrimitivePair& fit, bool) {
         const PrimitivePair& pr = pairs[r];
         const int Lr = fit.L, Hr = h3(Lr), ld = hermite_ld(Lr), Hp = h3(pr.L);
         double* A = w.work;
         for (int n = 0; n < ndens; ++n) {
           side_values(A, w.cube, pr.density + int64_t{n} * ncomp * Hp, Hp, ncomp, pr.L, Lr, Parity::kDestination,
                       A + int64_t{ncomp} * ld);
           for (int q = 0; q < ncomp; ++q) out[q] += dot(A + int64_t{q} * ld, fit.density + int64_t{n} * Hr, Hr);
         }
       });
}

}  // namespace qv
