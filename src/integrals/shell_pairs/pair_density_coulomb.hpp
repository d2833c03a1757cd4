// Coulomb interaction of the Hermite pair densities of two atom pairs'
// lists (ijbbset layout, lextra 0, ndens density and ndens potential blocks
// of h3(L) per record): potential block k of a receiving record gains
//   sum over t' of (-1)^deg(t') R_(t+t')(P_recv - P_src) D_src,k(t')
// from every source record of the other list, scaled by K K'/(2 pi^(5/2)),
// so that ijVbb of the potentials gives the Coulomb matrix blocks. A record
// pair is skipped when threshold > |sqrt(alpha) K K'| M, M the source's
// density_max (the larger of the two when both receive). The derivative
// kernels below screen on max(1, M) max(1, M'). The bra list always receives; the ket list receives too
// when `same` is 0 (VijDkl) or `twoway` is non-zero (VaaijDkl). The ket's
// arrays are sign-flipped and restored during the call, so bra and ket must
// be distinct lists (two copies when an atom pair meets itself).
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

void VijDkl(PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec, int ndens, int same, double threshold);
void VaaijDkl(PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec, int ndens, int twoway,
              double threshold);

// Derivative potentials of two lists built with lextra 1, seven density
// blocks (as for VaaxDijDkl) and seven potential blocks per record, both
// directions: block 0 gets the potential of the partner's plain densities
// (degree L), blocks 1-6 those of the partner's six derivative densities
// (degree L - 1); cleared first. ijVbbx with six values turns them into the
// derivative matrix blocks.
void VaaxijDkl(PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec, double threshold);

// Gradient of the Coulomb energy of two lists built with lextra 1, seven
// density blocks (ijDbbx with the value: the plain density, then its
// derivatives by the first and the second centre) and one potential block
// per record. out (cleared first): the bra's first and second centres, then
// the ket's. With twoway 0 only the bra's derivatives are formed (the ket's
// six values stay 0): an atom pair meeting itself counts once. The
// potential blocks are overwritten.
void VaaxDijDkl(QuartetGradient* out, PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec, int twoway,
                double threshold);

// Second derivatives of the Coulomb energy of two lists built with lextra
// 2, 28 density blocks (ijDbbxy with the value) and seven potential blocks
// per record, both directions: out (QuartetHessian, cleared first) with A,
// B the bra's centres and C, D the ket's. The potentials of the
// first-derivative densities are formed on the list with fewer Hermite
// terms. The potential blocks are overwritten.
void VaaxyDijDkl(QuartetHessian* out, PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec,
                 double threshold);

}  // namespace qv
