// Spin-dependent four-component one-electron blocks of one atom pair over
// two-spinor functions: the scalar primitive-pair overlap and kinetic
// blocks turned into spinor sub-blocks (Snn_spinor) and contracted with the
// coefficient set of each j group (sets 1, 2: large and small of j = l -
// 1/2; sets 3, 4: of j = l + 1/2; an s shell has only the second group).
//   S44bbij  S^LL (overlap, large sets), S^SS (1/2 kinetic, small sets)
//   T44bbij  T^LS, T^SL, T^SS (kinetic; first letter the first atom's set)
//   S44bbxij, T44bbxij  the same, three components each: d/dAx, d/dAy,
//            d/dAz (component k at k (2nA)(2nB) complex numbers)
// Outputs: complex (two doubles), 2nA x 2nB each, element (spinor of A,
// spinor of B) at iA + 2nA iB; an atom's spinors follow its shells, 4l + 2
// per shell, the j - 1/2 group first. Cleared, then accumulated. Primitive
// pairs with ab R^2/p > -ln thr (50 for thr <= 0) are skipped. Shells l <= 9.
#pragma once

namespace qv {

struct AtomicBasisBlock;

void S44bbij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* SLL,
             double* SSS, double thr);
void T44bbij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* TLS,
             double* TSL, double thr, double* TSS);
void S44bbxij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* SLL,
              double* SSS, double thr);
void T44bbxij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* TLS,
              double* TSL, double thr, double* TSS);

}  // namespace qv
