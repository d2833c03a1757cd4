// Coulomb contractions between the pair densities or potentials of one atom
// pair's list (ijbbset layout) and the fit primitives of one atom (the
// primitive list `fits` and cumulative list `far` of kDb, exponents
// non-decreasing). Per pair record (p, K, P, L) and fit record k (exponent w,
// alpha = p w/(p + w), R = |P - C|, C the fit atom):
//   plain operator: near when R = 0 or -ln(threshold) > alpha R^2, else the
//     rest of the atom goes through cumulative record k as point multipoles
//     (Boys values K sqrt(pi/(4 R^2)), times -(2j+1)/R^2 per order) and the
//     loop over fit records ends;
//   omega2 > 0 (erfc(omega r)/r): near when R = 0 or -ln(threshold) >
//     omega2 alpha/(omega2 + alpha) R^2, else the loop ends with nothing.
// A threshold of 0 or less is exact: every record near; so is every record
// when far is null. The prefactor is K
// alone (the fit arrays carry their normalisation). Lists other than the
// ones filled are only read.
//   VkDij   fit (or cumulative) potential n += potential at C of pair density n
//   VijDk   pair potential n += potential at P of fit density n (clearpot:
//           zero the pair's ndens blocks first)
//   VkDijx  for the six derivative densities 6n + c of the pair (d/dA, d/dB):
//           fit potential blocks n stride + ia + d += c = d, ib + d += c = 3 + d,
//           ik + d -= both (translational invariance); plain operator only
//   VDkDij  out[q] = sum over records and n of (fit density n | pair density
//           n ncomp + q), zeroed first
#pragma once

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

void VkDij(PrimitivePair* fits, PrimitivePair* far, const PrimitivePair* pairs, int nfits, int npairs, int ndens,
           Omega2 omega2, Threshold threshold);
void VijDk(PrimitivePair* pairs, const PrimitivePair* fits, const PrimitivePair* far, int npairs, int nfits,
           int ndens, Omega2 omega2, Threshold threshold, int clearpot);
void VkDijx(PrimitivePair* fits, PrimitivePair* far, const PrimitivePair* pairs, int nfits, int npairs, int ndens,
            Threshold threshold, int ia, int ib, int ik, int stride);
void VDkDij(const PrimitivePair* fits, const PrimitivePair* far, const PrimitivePair* pairs, double* out, int nfits,
            int npairs, Omega2 omega2, Threshold threshold, int ndens, int ncomp);

}  // namespace qv
