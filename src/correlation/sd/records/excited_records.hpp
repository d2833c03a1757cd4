// Names of the excited- and ionised-state records of the singles-and-doubles
// methods: CIS, CIS(2), the ionised states and the CCSD excited state.
// Naming: records.hpp.
#pragma once

namespace qv::sd_rec {

// CIS states: the n state vectors (vo vectors, master) and the packed
// matrix of the subspace solver; its diagonal, trial vectors and their
// products are the exchange-only CIS's (correlation/conventional).
inline constexpr const char* kU1 = "ci.U1";
inline constexpr const char* kCisH = "cis.H";
// CIS(2) states: the reference coefficients (n doubles, master); the
// subspace vectors and their dressed products are the CI solvers' "ci.X"
// and "ci.Y" (correlation/determinant_ci).
inline constexpr const char* kU0 = "ci.U0";
// The CIS vectors the final check of the CIS(2) states finds anew, beyond the start's (vo vectors).
inline constexpr const char* kCis2More = "cis2.U";
// The second state's singles and doubles and the pair's second-order doubles
// of the CIS(2) transition densities (vo, vvoo).
inline constexpr const char* kUvo = "ci.Uvo";
inline constexpr const char* kUvvoo = "ci.Uvvoo";
inline constexpr const char* kVvvoo = "ci.Vvvoo";
// The ionised states: basis vectors, their products and one residual, as
// one-hole parts (No doubles, master) and two-hole-one-particle parts (voo).
inline constexpr const char* kXo = "ci.Xo";
inline constexpr const char* kYo = "ci.Yo";
inline constexpr const char* kGo = "ci.Go";
inline constexpr const char* kXvoo = "ci.Xvoo";
inline constexpr const char* kYvoo = "ci.Yvoo";
inline constexpr const char* kGvoo = "ci.Gvoo";
// The CCSD excited state: the right vector (U, above) and the left (V).
inline constexpr const char* kVvo = "ci.Vvo";
// The AO pair records of U2 and its ladder product, and of V2 and its (direct).
inline constexpr const char* kT1nnoo = "ci.T1nnoo";
inline constexpr const char* kG1nnoo = "ci.G1nnoo";
inline constexpr const char* kZ1nnoo = "ci.Z1nnoo";
inline constexpr const char* kY1nnoo = "ci.Y1nnoo";

}  // namespace qv::sd_rec
