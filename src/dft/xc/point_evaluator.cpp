// The exchange-correlation functional at one grid point.
//
// Steps: damp each spin's density and gradient (D, G p), clear the blocks up
// to the order, exchange form per spin (times dft_frac, before correlation
// adds to the same within-spin blocks), correlation, local C6 term, then the
// chain rule from the form variables back to the raw point densities. Where
// beta's form variables equal alpha's bit for bit (every point of a closed
// shell) beta's exchange is alpha's, not evaluated again: the same numbers.
//
// Tests: tests/dft/xc/point_evaluator_test.cpp (central differences of the
// energies and of each block over the eight point-density variables, in both
// damping modes and with dft_frac != 1).
#include "dft/xc/point_evaluator.hpp"

#include "dft/xc/attenuated_exchange.hpp"
#include "dft/xc/bit_equality.hpp"
#include "dft/xc/density_damping.hpp"
#include "dft/xc/exchange_forms.hpp"
#include "dft/xc/functional_codes.hpp"
#include "dft/xc/gradient_blocks.hpp"
#include "dft/xc/gradient_correlation.hpp"
#include "dft/xc/local_correlation.hpp"
#include "dft/xc/model_hole_exchange.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Densities above this many thresholds are not damped (density_damping.cpp).
constexpr double kLargeDensity = 64.0;

// Exchange energy density of one spin from its form variables u; writes the
// derivatives into that spin's blocks.
double exchange(const FunctionalDescriptor* f, const double* u, double* v1, double* v2, double* v3, int order) {
  switch (f->xcode) {
    case xc::kSlater:
      return exS(u, v1, v2, v3, order);
    case xc::kPbeExchange:
      return exPBE(u, v1, v2, v3, order);
    case xc::kModifiedPbe:
      return exMPBE(u, v1, v2, v3, order);
    case xc::kRpw86:
      return exGGA(v1, v2, v3, u, f->pw86, fsPW86, order);
    case xc::kBecke88:
      return exB(u, v1, v2, v3, f->p, order);
    case xc::kBeckePbe:
      return exB1(u, v1, v2, v3, f->p, order);
    case xc::kOptx:
      return exO(u, v1, v2, v3, order);
    case xc::kAExchange:
      return exA(u, v1, v2, v3, f->p, order);
    case xc::kPbeAdjusted:
      return exPBEa0(v1, v2, v3, u, f->p, order, 0.0);
    case xc::kAttenuatedSlater:
      return exSa(v1, v2, v3, u, order, f->range);
    case xc::kAttenuatedPbeAdjusted:
      return exPBEa0(v1, v2, v3, u, f->p, order, f->range);
    case xc::kAttenuatedPbe:
      return exPBEa(v1, v2, v3, u, order, f->range);
    case xc::kLongRangePbe:
      return exLa(v1, v2, v3, u, 0, order, f->range);
    case xc::kLongRangeRpbe:
      return exLa(v1, v2, v3, u, 1, order, f->range);
    default:
      return 0.0;
  }
}

// Correlation energy density of both spins; adds into all blocks.
double correlation(const FunctionalDescriptor* f, const double* ua, const double* ub, double* v1a, double* v1b,
                   double* v2aa, double* v2ab, double* v2bb, double* v3aaa, double* v3aab, double* v3abb,
                   double* v3bbb, int order) {
  const double w = f->p[2];  // weight of the gradient-corrected part (codes 5 to 7)
  switch (f->ccode) {
    case xc::kLsd:
      return corLSD(ua, ub, v1a, v1b, v2aa, v2ab, 1.0, v2bb, v3aaa, v3aab, v3abb, v3bbb, 0, order);
    case xc::kVwn:
      return corLSD(ua, ub, v1a, v1b, v2aa, v2ab, 1.0, v2bb, v3aaa, v3aab, v3abb, v3bbb, 1, order);
    case xc::kPbeCorrelation:
      return corPBE(ua, ub, v1a, v1b, v2aa, v2ab, 1.0, v2bb, v3aaa, v3aab, v3abb, v3bbb, order);
    case xc::kLyp:
      return corLYP(ua, ub, v1a, v1b, v2aa, v2ab, 1.0, v2bb, v3aaa, v3aab, v3abb, v3bbb, order);
    case xc::kPbeScaled:
      return corPBE(ua, ub, v1a, v1b, v2aa, v2ab, w, v2bb, v3aaa, v3aab, v3abb, v3bbb, order);
    case xc::kLypVwn:
    case xc::kLypLsd:
      return corLYP(ua, ub, v1a, v1b, v2aa, v2ab, w, v2bb, v3aaa, v3aab, v3abb, v3bbb, order) +
             corLSD(ua, ub, v1a, v1b, v2aa, v2ab, 1.0 - w, v2bb, v3aaa, v3aab, v3abb, v3bbb, f->ccode == xc::kLypVwn ? 1 : 0,
                    order);
    case xc::kVwn5:
      return corLSD(ua, ub, v1a, v1b, v2aa, v2ab, 1.0, v2bb, v3aaa, v3aab, v3abb, v3bbb, 2, order);
    case xc::kLypLocal:
      return corLYP0(ua, ub, v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb, order);
    default:
      return 0.0;
  }
}

// ---- orders 0 to 2: everything in (rho_a, rho_b, s_aa, s_ab, s_bb) ----

// Exchange of one spin as (rho, sigma) partials; false where the form
// contributes nothing.
bool exchange_partials(const FunctionalDescriptor* f, double rho, double rho13, double sigma, double* d, int order) {
  switch (f->xcode) {
    case xc::kSlater:
      return exS_partials(d, rho, rho13, sigma, order);
    case xc::kPbeExchange:
      return exPBE_partials(d, rho, rho13, sigma, order);
    case xc::kModifiedPbe:
      return exMPBE_partials(d, rho, rho13, sigma, order);
    case xc::kRpw86:
      return exGGA_partials(d, rho, rho13, sigma, f->pw86, fsPW86, order);
    case xc::kBecke88:
      return exB_partials(d, rho, rho13, sigma, f->p, order);
    case xc::kBeckePbe:
      return exB1_partials(d, rho, rho13, sigma, f->p, order);
    case xc::kOptx:
      return exO_partials(d, rho, rho13, sigma, order);
    case xc::kAExchange:
      return exA_partials(d, rho, rho13, sigma, f->p, order);
    case xc::kPbeAdjusted:
      return exPBEa0_partials(d, rho, rho13, sigma, f->p, order, 0.0);
    case xc::kAttenuatedSlater:
      return exSa_partials(d, rho, rho13, sigma, order, f->range);
    case xc::kAttenuatedPbeAdjusted:
      return exPBEa0_partials(d, rho, rho13, sigma, f->p, order, f->range);
    case xc::kAttenuatedPbe:
      return exPBEa_partials(d, rho, rho13, sigma, order, f->range);
    case xc::kLongRangePbe:
      return exLa_partials(d, rho, rho13, sigma, 0, order, f->range);
    case xc::kLongRangeRpbe:
      return exLa_partials(d, rho, rho13, sigma, 1, order, f->range);
    default:
      return false;
  }
}

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool same_bits4(const double* a, const double* b) {
  return same_bits(a[0], b[0]) && same_bits(a[1], b[1]) && same_bits(a[2], b[2]) && same_bits(a[3], b[3]);
}

double correlation_low(const FunctionalDescriptor* f, const double* ua, const double* ub, const CubeRoots& c,
                       LowPartials& P, int order) {
  const double w = f->p[2];
  const double ra = ua[0], rb = ub[0];
  auto pbe = [&](double weight) {
    const double g[3] = {ua[1] + ub[1], ua[2] + ub[2], ua[3] + ub[3]};
    return corPBE_partials(P, ra, rb, g[0] * g[0] + g[1] * g[1] + g[2] * g[2], weight, order, c);
  };
  auto lyp = [&](double weight, bool gradient) {
    return corLYP_partials(P, ra, rb, dot3(ua + 1, ua + 1), dot3(ua + 1, ub + 1), dot3(ub + 1, ub + 1), weight,
                           gradient, order, c);
  };
  switch (f->ccode) {
    case xc::kLsd:
      return corLSD_partials(P, ra, rb, 1.0, 0, order, c);
    case xc::kVwn:
      return corLSD_partials(P, ra, rb, 1.0, 1, order, c);
    case xc::kPbeCorrelation:
      return pbe(1.0);
    case xc::kLyp:
      return lyp(1.0, true);
    case xc::kPbeScaled:
      return pbe(w);
    case xc::kLypVwn:
    case xc::kLypLsd:
      return lyp(w, true) + corLSD_partials(P, ra, rb, 1.0 - w, f->ccode == xc::kLypVwn ? 1 : 0, order, c);
    case xc::kVwn5:
      return corLSD_partials(P, ra, rb, 1.0, 2, order, c);
    case xc::kLypLocal:
      return lyp(1.0, false);
    default:
      return 0.0;
  }
}

// The local C6 terms depend on the densities alone: their density entries.
double c6_local_low(const FunctionalDescriptor* f, const double* ua, const double* ub, LowPartials& P, int order) {
  double v1a[4] = {0, 0, 0, 0}, v1b[4] = {0, 0, 0, 0}, v2aa[10] = {}, v2ab[16] = {}, v2bb[10] = {};
  const double e = f->c6_local == 1
                       ? corVV1(ua, ub, v1a, v1b, v2aa, v2ab, f->c6_par[3], v2bb, nullptr, nullptr, nullptr, nullptr, order)
                       : corVV0(ua, ub, v1a, v1b, order, f->c6_par[1]);
  if (order >= 1) {
    P.d1[kRa] += v1a[0];
    P.d1[kRb] += v1b[0];
  }
  if (order >= 2) {
    P.d2[kRa][kRa] += v2aa[0];
    P.d2[kRa][kRb] += v2ab[0];
    P.d2[kRb][kRb] += v2bb[0];
  }
  return e;
}

// GGA for orders 0 to 2: the forms add (rho, sigma) partials of the damped
// variables, one chain rule takes them to the raw densities and gradient
// products, and one more to the Cartesian blocks.
void gga_low(double* e, double* v1a, double* v1b, double* const* higher, const double* da, const double* db,
             const FunctionalDescriptor* f, int order) {
  const bool two_spin = f->zero[1] > 0.0;
  const double top = kLargeDensity * (two_spin ? f->zero[0] + f->zero[1] : f->zero[0]);
  const bool identity = da[0] > top && db[0] > top;
  LowDamping w;
  double ua[4], ub[4];
  if (identity) {
    for (int k = 0; k < 4; ++k) {
      ua[k] = da[k];
      ub[k] = db[k];
    }
  } else {
    damp_low(w, order, da[0], db[0], f->zero[0], two_spin ? f->zero[1] : 0.0, f->rho_floor, two_spin);
    ua[0] = w.d[0][0];
    ub[0] = w.d[1][0];
    for (int k = 1; k < 4; ++k) {
      ua[k] = w.g[0][0] * da[k];
      ub[k] = w.g[1][0] * db[k];
    }
  }
  // The entries read, d1 and the upper triangle of d2, cleared one by one:
  // P{} clears all 30 by a string store that costs more than the stores.
  LowPartials P;
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i) {
    P.d1[i] = 0.0;
#pragma GCC unroll 5
    for (int j = i; j < 5; ++j) P.d2[i][j] = 0.0;
  }
  const CubeRoots c = cube_roots(ua[0], ub[0]);
  // Exchange, alpha then beta, weighted by dft_frac.
  const double frac = f->dft_frac;
  const double* u[2] = {ua, ub};
  const double roots[2] = {c.a, c.b};
  double ex[2] = {0.0, 0.0}, d[10], sigma[2];
  bool live = false;
  for (int s = 0; s < 2; ++s) {
    sigma[s] = dot3(u[s] + 1, u[s] + 1);
    // Where beta's variables are alpha's bit for bit (a closed shell), so are
    // its partials: d still holds them.
    const bool repeat =
        s == 1 && same_bits(u[1][0], u[0][0]) && same_bits(roots[1], roots[0]) && same_bits(sigma[1], sigma[0]);
    if (!repeat) live = exchange_partials(f, u[s][0], roots[s], sigma[s], d, order);
    if (!live) continue;
    ex[s] = d[0];
    const int r = s ? kRb : kRa, g = s ? kSbb : kSaa;
    if (order >= 1) {
      P.d1[r] += frac * d[1];
      P.d1[g] += frac * d[2];
    }
    if (order >= 2) {
      P.d2[r][r] += frac * d[3];
      P.d2[r][g] += frac * d[4];
      P.d2[g][g] += frac * d[5];
    }
  }
  e[0] = ex[0] + ex[1];
  if (frac != 1.0) e[0] *= frac;
  e[1] = correlation_low(f, ua, ub, c, P, order);
  e[2] = f->c6_type != 0 ? c6_local_low(f, ua, ub, P, order) : 0.0;
  if (order < 1) return;
  if (!identity) damp_chain_low(P, w, dot3(da + 1, da + 1), dot3(da + 1, db + 1), dot3(db + 1, db + 1), order);
  low_pair_blocks(v1a, v1b, order >= 2 ? higher[kV2aa] : nullptr, order >= 2 ? higher[kV2ab] : nullptr,
                  order >= 2 ? higher[kV2bb] : nullptr, P, da + 1, db + 1, order, false);
}

}  // namespace

void GGA(double* e, double* v1a, double* v1b, double* const* higher, const double* da, const double* db,
         const FunctionalDescriptor* f, int order) {
  // The damping arrays are sized for third order, and the forms write only
  // into blocks cleared here.
  if (order < 0 || order > 3) stopf(" GGA: derivative order %d is not 0 to 3\n", order);
  if (order <= 2) {
    gga_low(e, v1a, v1b, higher, da, db, f, order);
    return;
  }

  // 1. Damping: D arrays of 15 and G arrays of 10 hold the two-spin partials
  // to third order. Where both densities exceed 64 times the largest
  // threshold, D = rho and G = 1 with no other derivative: the form variables
  // are the raw ones and the chain rule is the identity, so both are skipped.
  const bool two_spin = f->zero[1] > 0.0;
  const double top = kLargeDensity * (two_spin ? f->zero[0] + f->zero[1] : f->zero[0]);
  const bool identity = da[0] > top && db[0] > top;
  double Da[15], Db[15], Ga[10], Gb[10];
  double ua[4], ub[4];
  if (identity) {
    for (int k = 0; k < 4; ++k) {
      ua[k] = da[k];
      ub[k] = db[k];
    }
  } else {
    if (two_spin) {
      f_dg2(Da, Db, Ga, Gb, order, da[0], db[0], f->zero[0], f->zero[1], f->rho_floor);
    } else {
      f_d0(Da, da[0], f->zero[0], f->rho_floor);
      f_d0(Db, db[0], f->zero[0], f->rho_floor);
      f_g0(Ga, da[0], f->zero[0]);
      f_g0(Gb, db[0], f->zero[0]);
    }
    // 2. Form variables.
    ua[0] = Da[0];
    ub[0] = Db[0];
    for (int k = 1; k < 4; ++k) {
      ua[k] = Ga[0] * da[k];
      ub[k] = Gb[0] * db[k];
    }
  }

  // 3. Blocks up to the order, cleared.
  double* v2aa = order >= 2 ? higher[kV2aa] : nullptr;
  double* v2ab = order >= 2 ? higher[kV2ab] : nullptr;
  double* v2bb = order >= 2 ? higher[kV2bb] : nullptr;
  double* v3aaa = order >= 3 ? higher[kV3aaa] : nullptr;
  double* v3aab = order >= 3 ? higher[kV3aab] : nullptr;
  double* v3abb = order >= 3 ? higher[kV3abb] : nullptr;
  double* v3bbb = order >= 3 ? higher[kV3bbb] : nullptr;
  if (order >= 1) {
    clear(v1a, 4, 0.0);
    clear(v1b, 4, 0.0);
  }
  if (order >= 2) {
    clear(v2aa, 10, 0.0);
    clear(v2ab, 16, 0.0);
    clear(v2bb, 10, 0.0);
  }
  if (order >= 3) {
    clear(v3aaa, 20, 0.0);
    clear(v3aab, 40, 0.0);
    clear(v3abb, 40, 0.0);
    clear(v3bbb, 20, 0.0);
  }

  // 4. Exchange, alpha then beta (where beta's form variables are alpha's bit
  // for bit, its cleared blocks take alpha's); 5. its weight.
  const double exa = exchange(f, ua, v1a, v2aa, v3aaa, order);
  double exb;
  if (same_bits4(ub, ua)) {
    exb = exa;
    if (order >= 1) copy(v1b, v1a, 4);
    if (order >= 2) copy(v2bb, v2aa, 10);
    if (order >= 3) copy(v3bbb, v3aaa, 20);
  } else {
    exb = exchange(f, ub, v1b, v2bb, v3bbb, order);
  }
  e[0] = exa + exb;
  if (f->dft_frac != 1.0) {
    const double w = f->dft_frac;
    e[0] *= w;
    if (order >= 1) {
      scale(v1a, 4, w);
      scale(v1b, 4, w);
    }
    if (order >= 2) {
      scale(v2aa, 10, w);
      scale(v2bb, 10, w);
    }
    if (order >= 3) {
      scale(v3aaa, 20, w);
      scale(v3bbb, 20, w);
    }
  }
  // 6. Correlation.
  e[1] = correlation(f, ua, ub, v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb, order);
  // 7. The local term that goes with a C6 model.
  e[2] = 0.0;
  if (f->c6_type != 0) {
    e[2] = f->c6_local == 1
               ? corVV1(ua, ub, v1a, v1b, v2aa, v2ab, f->c6_par[3], v2bb, v3aaa, v3aab, v3abb, v3bbb, order)
               : corVV0(ua, ub, v1a, v1b, order, f->c6_par[1]);
  }

  // 8. Chain rule back to the raw point densities.
  if (identity) return;
  if (two_spin)
    g_v2(v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb, da, db, Da, Db, Ga, Gb, order);
  else
    g_v1(v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb, da, db, Da, Db, Ga, Gb, order);
}

}  // namespace qv
