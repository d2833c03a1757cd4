// Record names of the configuration-list CI driver. All on the master unless
// said; made by EGCI in this order and freed in the reverse order. The
// quarters of the integral transformation are the conventional folder's
// ("Rnnnm", "Rnnmm", "Rnmmm", "Rmmmm", sliced over the last active index);
// the solvers' scratch "ci.X", "ci.Y" and "ci.G" are the determinant CI's names.
#pragma once
#include "correlation/determinant_ci/records.hpp"

namespace qv::rec::gci {

inline constexpr const char* kDnn = "ci.Dnn";  // packed N: the core density of one spin
inline constexpr const char* kFnn = "ci.Fnn";  // packed N: G(Dc), then the core Fock operator H + G(Dc)
inline constexpr const char* kFm = "ci.Fm";    // packed Nm: the active core Fock matrix
inline constexpr const char* kRmm = "ci.Rmm";  // pairs of pairs over Nm: the active (ij|kl)
inline constexpr const char* kE = rec::ci::kCiE;      // nroots: root energies, E0 included
inline constexpr const char* kT = rec::ci::kCiT;      // nroots x NT: the CI vectors
inline constexpr const char* kKf = "ci.Kf";    // NTf x Wf ints: the f list
inline constexpr const char* kKo = "ci.Ko";    // NTo x Wn ints: the o+f list
inline constexpr const char* kKn = "ci.Kn";    // NT x Wn ints: the full list (record-store solver only)
inline constexpr const char* kHI = "ci.HI";    // every process: its share of the stored matrix elements
inline constexpr const char* kY = rec::ci::kCiY;  // solver scratch: H times the basis vectors
inline constexpr const char* kA = rec::ci::kCiA;      // solver scratch: the class-0 matrix, then the diagonal
inline constexpr const char* kGw = "ci.Gw";  // solver scratch: the residuals once the final check adds configurations
// Scratch of the contracted iteration (gci2_ECCI).
inline constexpr const char* kH0 = "ci_H0";  // packed NT0: the class-0 matrix
inline constexpr const char* kC0 = "ci_C0";  // NT0 x NT0: its eigenvectors, the references
inline constexpr const char* kX = "ci_X";    // nroots x L: the amplitudes of each root
inline constexpr const char* kXI = "ci_XI";  // (K+1) x L: the basis vectors
inline constexpr const char* kSX = "ci_SX";  // (K+1) x L: C^T C times them
inline constexpr const char* kHX = "ci_HX";  // (K+1) x L: C^T H C times them
inline constexpr const char* kT1 = "ci_T1";  // NT: C times a basis vector
inline constexpr const char* kG1 = "ci_G1";  // NT: H times that
// Of the spin-orbital driver (EGSCI); its transformation quarters carry the "ci." prefix,
// its core density is the singles-doubles "ci.D0nn".
inline constexpr const char* kT0 = "ci.T0";      // nroots x NT0: the class-0 eigenvectors
inline constexpr const char* kHs = rec::ci::kCiH;       // packed over 2Nm spin orbitals: the one-electron operator
inline constexpr const char* kRs = rec::ci::kCiR;       // pairs of pairs over spin orbitals: (pq|rs)
inline constexpr const char* kHm = "ci.Hm";      // packed Nm: the active core Fock matrix
inline constexpr const char* kRm = "ci.Rm";      // pairs of pairs over Nm: the active (ij|kl)
inline constexpr const char* kF0nn = "ci.F0nn";  // packed N: G(Dc), then the core Fock operator
inline constexpr const char* kCiHnm = "ci.Hnm";
inline constexpr const char* kCiHmm = "ci.Hmm";
inline constexpr const char* kCiRnnnm = "ci.Rnnnm";
inline constexpr const char* kCiRnnmm = "ci.Rnnmm";
inline constexpr const char* kCiRnmmm = "ci.Rnmmm";
inline constexpr const char* kCiRmmmm = "ci.Rmmmm";
// Scratch of the contracted fit (gsci2_XT).
inline constexpr const char* kFitY = "ci_Y";
inline constexpr const char* kFitG = "ci_G";
inline constexpr const char* kFitS = "ci_S";
inline constexpr const char* kHnm = "Hnm";  // N x Nm: core Fock times the active orbitals
inline constexpr const char* kHmm = "Hmm";  // Nm x Nm: its active block

}  // namespace qv::rec::gci
