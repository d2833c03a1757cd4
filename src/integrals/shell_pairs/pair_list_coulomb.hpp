// Coulomb blocks between whole pair lists whose Hermite arrays carry the
// contraction (every record holds its share of each function's expansion,
// so a block is a plain sum over record pairs; no coefficient is applied).
// All records of a list have the degree of its first record. A record pair
// is skipped when threshold > sqrt(mu) K1 K2/(2 pi^(5/2)) (equality keeps
// it), mu = p1 p2/(p1 + p2). Outputs are zeroed, then summed; the lists are
// only read. Values in hartree (per unit charge for the point forms).
//   Vaijakl   out[j nbra + i] = (bra function i | ket function j)
//   Vaijaxkl  12 planes of that: d/d bra first centre x, y, z, bra second
//             centre, ket first centre, ket second centre (7-set lists)
//   Vaijaklx  13 planes: the value, then the 12 derivatives
//   VaijaxklD grad[12] += the 12 planes of Vaijaxkl dotted with a density
//             block d[j nbra + i] (added to, not zeroed; same record screen,
//             the sums in another order; class_density_gradient.cpp)
//   Vakahij   out[c][j nk + i]: field component c = x, y, z of (fit i | pair
//             function j) for a magnetic pair list (4 sets), fits one-centre
//   Vaijq     out[j]: potential of a unit charge at point over function j
//   Vaxijq    out[d nf + j]: the value and d/dA, d/dB of the pair's centres
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

void Vaijakl(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbrarec, int nketrec, int nbra,
             Threshold threshold, int nket);
void Vaijaxkl(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbrarec, int nketrec, int nbra,
              Threshold threshold, int nket);
void VaijaxklD(double* grad, const double* density, const PrimitivePair* bra, const PrimitivePair* ket,
               int nbrarec, int nketrec, int nbra, Threshold threshold, int nket);
void Vaijaklx(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbrarec, int nketrec, int nbra,
              Threshold threshold, int nket);
void Vakahij(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, int nfits, int npairs, int nk,
             int nab);
void Vaijq(double* out, const double* point, const PrimitivePair* pairs, int npairs, int nf);
void Vaxijq(double* out, const double* point, const PrimitivePair* pairs, int npairs, int nf);

}  // namespace qv
