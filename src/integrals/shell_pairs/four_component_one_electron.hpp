// Scalar four-component one-electron blocks of one atom pair: the overlap
// contracted with the large-component coefficients (first sets) on both
// atoms, and the kinetic-energy integrals T = 1/2 <grad a, grad b> with the
// small-component coefficients (second sets, already divided by c) on the
// first atom (TSL), the second (TLS) or both (TSS).
//
// Each output holds ncomp components of nA x nB doubles (component k at
// k nA nB, the first atom's functions fastest), cleared first:
//   S4bbij   1: value
//   S4bbxij  3: d/dAx, d/dAy, d/dAz
//   S4bbxyij 6: xx, xy, yy, xz, yz, zz (A only; d/dB = -d/dA)
//   S4bbrij  4: S, x_A, y_A, z_A; T, K_x, K_y, K_z with
//               K_c = 1/2 <grad a, (r - A)_c grad b>
//   S4bbxrij 16: 4 d + m (d none, d/dAx, d/dAy, d/dAz; m the four above)
// Primitive pairs with ab R^2/p > -ln thr (50 for thr <= 0) are skipped.
// Units: bohr, hartree; shells l <= 9. The four-component metric is
// S^LL + 1/2 T^SS, the free-particle operator c (T^SL + T^LS) - c^2 T^SS.
#pragma once

namespace qv {

struct AtomicBasisBlock;

void S4bbij(double* SLL, double* TSL, double* TLS, double* TSS, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
            double thr, const double* RA, const double* RB);
void S4bbxij(double* SLL, double* TSL, double* TLS, double* TSS, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
             double thr, const double* RA, const double* RB);
void S4bbrij(double* SLL, double* TSL, double* TLS, double* TSS, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
             double thr, const double* RA, const double* RB);
void S4bbxrij(double* SLL, double* TSL, double* TLS, double* TSS, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
              double thr, const double* RA, const double* RB);
void S4bbxyij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* SLL,
              double* TSL, double thr, double* TLS, double* TSS);

}  // namespace qv
