// Record names of the drivers created and freed within one call: those of
// the determinant CI driver over a frozen core (rCIn_Energy), then those of
// the two-space words. CI: packed matrices over the N basis functions; "a"
// the active orbitals (every orbital above the core).
#pragma once

namespace qv::sd_rec::cin {

// Master only.
inline constexpr const char* kCoreDensity = "ci_D0nn";  // packed: sum over the core orbitals of C C^T
inline constexpr const char* kCoreFock = "ci_Fnn";      // packed: H + 2 J(D0) - K(D0)
inline constexpr const char* kH = "ci_H";               // packed over a: the active one-electron Hamiltonian
inline constexpr const char* kR = "ci_R";               // pairs of pairs over a: the active integrals
inline constexpr const char* kDa = "ci_Da";             // packed over a: alpha density of the state
inline constexpr const char* kDb = "ci_Db";             // packed over a: beta density
inline constexpr const char* kD = "ci_D";               // packed over a: the state's density
inline constexpr const char* kP = "ci_P";               // pairs of pairs over a: its two-particle density
inline constexpr const char* kVectors = "ci_TI";        // nstates x NK: the CI vectors
inline constexpr const char* kEnergies = "ci_EI";       // nstates: the state energies
// Every process (whole blocks on the master, the integrals sliced).
inline constexpr const char* kHno = "ci_Hno";      // N x a: core Fock times the active orbitals
inline constexpr const char* kHoo = "ci_Hoo";      // a x a: its active block (then the state's density)
inline constexpr const char* kRnnno = "ci_Rnnno";  // (nn|n a)
inline constexpr const char* kRnnoo = "ci_Rnnoo";  // (nn|a a)
inline constexpr const char* kRnooo = "ci_Rnooo";  // (n a|a a)
inline constexpr const char* kRoooo = "ci_Roooo";  // (a a|a a)
// The gradient's (whole on the master); o, v the active occupied and virtual.
inline constexpr const char* kYno = "ci_Yno";    // N x N: dE/dC of the two-particle rest
inline constexpr const char* kDoo = "ci_Doo";    // o x o: the state's density less the reference's
inline constexpr const char* kDvv = "ci_Dvv";    // v x v
inline constexpr const char* kDocc = "ci_Docc";  // packed: C C^T over the occupied orbitals
inline constexpr const char* kD1nn = "ci_D1nn";  // packed: half the relaxed density
inline constexpr const char* kF1nn = "ci_F1nn";  // packed: the response's Fock work matrix
inline constexpr const char* kXvo = "ci_Xvo";    // 2 vo vectors of the response
inline constexpr const char* kWvo = "ci_Wvo";    // 3 vo vectors

}  // namespace qv::sd_rec::cin

// The amplitudes, multipliers and residual over the whole space of the
// two-space words (LCCD+MP2, the density of CCD&MP2), the inner ones being
// "ci.Tvvoo", "ci.Zvvoo", "ci.Gvvoo".
namespace qv::sd_rec::two_space {

inline constexpr const char* kTVVOO = "ci.TVVOO";
inline constexpr const char* kZVVOO = "ci.ZVVOO";
inline constexpr const char* kGVVOO = "ci.GVVOO";

}  // namespace qv::sd_rec::two_space

// The fourth-order series' two-particle densities apart from the integrals
// (the coefficient check), in the layouts of the integral blocks.
namespace qv::sd_rec::pt4 {

inline constexpr const char* kPoooo = "ci.PT4Poooo";
inline constexpr const char* kPvooo = "ci.PT4Pvooo";
inline constexpr const char* kPvvoo = "ci.PT4Pvvoo";
inline constexpr const char* kPvovo = "ci.PT4Pvovo";
inline constexpr const char* kPvvvo = "ci.PT4Pvvvo";
inline constexpr const char* kPvvvv = "ci.PT4Pvvvv";

}  // namespace qv::sd_rec::pt4
