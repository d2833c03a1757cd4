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
inline constexpr const char* kWmm = "ci_Wmm";      // M^2: dE/dSmm of the second-basis methods// The attraction of each nucleus alone (natom packed triangles), made by
// the restricted bench's row for its option S12 and freed after it.
inline constexpr const char* kVq = "Vq";

// The packed unique two-particle density on its way into the integral block
// record (rnCIDen, freed there): T (T + 1) / 2 doubles, T = N (N + 1) / 2.
inline constexpr const char* kPtmp = "P_tmp";
// The atom-projected local orbitals of the option ATLOC (rn_atloc writes,
// rn_ELMP2 reads, the bench frees them newest first): running counts per
// atom (natom + 1 int32) and the orbitals (N doubles each), occupied and
// virtual.
inline constexpr const char* kLocalNo = "ci_no";
inline constexpr const char* kLocalCo = "ci_Co";
inline constexpr const char* kLocalNv = "ci_nv";
inline constexpr const char* kLocalCv = "ci_Cv";

// The density-fitted bench (rirCIInt writes them, its methods read them,
// rirCItest frees them newest first); nN = N (N + 1) / 2 pairs, M fit
// functions.
inline constexpr const char* kRiSnn = "ri_Snn";    // N^2: overlap
inline constexpr const char* kRiHnn = "ri_Hnn";    // N^2: core Hamiltonian
inline constexpr const char* kRiRnnm = "ri_Rnnm";  // M nN: (pq|m) at m nN + pq
inline constexpr const char* kRiRmnn = "ri_Rmnn";  // M N^2: (pq|m) at (p N + q) M + m, both orders of p, q
inline constexpr const char* kRiAmm = "ri_Amm";    // M^2: the inverse Coulomb metric of the fit basis

// The magnetic bench's integral assembly (rmCIInt), created and freed, newest
// first, for every displaced field: the unique (pq|rs) and the three dense
// field-derivative arrays.
inline constexpr const char* kTmpV = "tmp_V";
inline constexpr const char* kTmpVh = "tmp_Vh";
// The moment integrals of the nuclei (intVqh) for the magnetic bench, made
// after the SCF and freed after it: 3 Natom antisymmetric and 9 Natom
// symmetric packed triangles.
inline constexpr const char* kVqm = "Vqm";
inline constexpr const char* kVqmh = "Vqmh";

}  // namespace qv::ao_bench
