// Records of the AO-basis benches: full arrays over the N basis functions,
// created by the bench on its one process, filled by rnCIInt, read whole by
// its methods and freed newest first before the bench returns. Matrices
// N x N with (p, q) at p N + q; four-index arrays N^4 with (pq|rs) at
// ((p N + q) N + r) N + s, every one of the eight equivalent positions filled.
#pragma once

namespace qv::ao_bench {

inline constexpr const char* kSnn = "ci_Snn";      // N^2: overlap (rnCIInt)
inline constexpr const char* kHnn = "ci_Hnn";      // N^2: core Hamiltonian (rnCIInt)
inline constexpr const char* kVnnnn = "ci_Vnnnn";  // N^4: two-electron integrals, chemists' order (rnCIInt)
inline constexpr const char* kWnn = "ci_Wnn";      // N^2: dE/dS of the method, zero when it gives none
inline constexpr const char* kDnn = "ci_Dnn";      // N^2: dE/dH of the method, zero when it gives none
inline constexpr const char* kPnnnn = "ci_Pnnnn";  // N^4: dE/dV of the method, zero when it gives none
inline constexpr const char* kCno = "ci_Cno";      // (2N)^2: spin orbitals of the spin-orbital bench (snCIInt)
inline constexpr const char* kT = "ci_T";          // N^4: work record of the ground-to-singles coupling
inline constexpr const char* kSnm = "ci_Snm";      // N M: overlap with the second basis, (p, q) at p + N q
inline constexpr const char* kSmm = "ci_Smm";      // M^2: overlap of the second basis
inline constexpr const char* kWnm = "ci_Wnm";      // N M: dE/dSnm of the second-basis methods
inline constexpr const char* kWmm = "ci_Wmm";      // M^2: dE/dSmm of the second-basis methods
// The packed unique two-particle density on its way into the integral block
// record (rnCIDen, freed there): T (T + 1) / 2 doubles, T = N (N + 1) / 2.
inline constexpr const char* kPtmp = "P_tmp";

}  // namespace qv::ao_bench
