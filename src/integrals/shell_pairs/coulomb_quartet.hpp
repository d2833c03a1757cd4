// Electron-repulsion integrals of one primitive quartet (McMurchie-Davidson):
// a bra and a ket PrimitivePair whose density arrays hold, per function pair,
// S Hermite sets of h3(L) doubles (stride S h3(L)); the values are
// (bra pair | ket pair) in hartree for the operator of the attenuation record
// (null: 1/r).
//
// Screening: a quartet is skipped when threshold >= sqrt(alpha) K_bra K_ket /
// (2 pi^(5/2)), alpha = p_bra p_ket/(p_bra + p_ket): the returning kernels
// then give 1 and write nothing, the D kernels add nothing. The pair arrays
// are only read; one record may be bra and ket at once. Degrees: each pair
// at most 22, the Boys order used at most 40.
//
// Sets per function pair and degree: Vaiajakal 1 (la + lb); the first
// derivative kernels 7 (value of degree L-1, then d/dA x, y, z, d/dB x, y,
// z); VaiajakaxylD 28 (value L-2, first derivatives L-1, then AA xx, xy, yy,
// xz, yz, zz, BB the same, AB with A's direction fastest); Vhaiajakal 4
// (value, field derivative x, y, z).
#pragma once

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

// out[j + nbra k] = (bra pair j | ket pair k); returns 1 when screened.
int Vaiajakal(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
              int nbra, int nket, Threshold threshold);
// 12 blocks of nbra nket: d/d bra first centre x, y, z, bra second centre,
// ket first centre, ket second centre; returns 1 when screened.
int Vaiajakaxl(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
               int nbra, int nket, Threshold threshold);
// grad += sum over j, k of density[j + nbra k] times those 12 derivatives.
void VaiajakaxlD(QuartetGradient* grad, const double* density, const CoulombAttenuation* att,
                 const PrimitivePair* bra, const PrimitivePair* ket, int nbra, Threshold threshold, int nket);
// hess += the 78 second derivatives weighted the same way.
void VaiajakaxylD(QuartetHessian* hess, const double* density, const CoulombAttenuation* att,
                  const PrimitivePair* bra, const PrimitivePair* ket, int nbra, Threshold threshold, int nket);
// 6 blocks of nbra nket: field derivatives x, y, z carried by the bra pair,
// then by the ket pair (operator 1/r); returns 1 when screened.
int Vhaiajakal(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbra, int nket,
               Threshold threshold);

}  // namespace qv
