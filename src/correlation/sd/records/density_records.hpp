// Names of the density stage's "ci." records: the back-transformation's
// Lagrangian and AO densities, the orbital relaxation's vectors, the
// one- and two-particle densities of the methods. Written by the density
// folders, read by the gradient drivers. Naming: records.hpp.
#pragma once

namespace qv::sd_rec {

// Density back-transformation (rsd_Pnnno): the Lagrangian W [p, orbital]
// (N x N, master), the AO one-particle density (packed, master); the MO
// two-particle densities take the shapes of the integral blocks
// (kPvvoo and so on) or are written over them.
inline constexpr const char* kWno = "ci.Wno";
inline constexpr const char* kD0nn = "ci.D0nn";  // AO densities of the separable part
inline constexpr const char* kD1nn = "ci.D1nn";
// Orbital relaxation (orbital_relaxation.hpp): the right-hand side and the
// solution of the response equations (vo vectors, master), the two-electron
// Fock part of a density (packed, master), the solver's three work vectors.
inline constexpr const char* kWvo = "ci.Wvo";
inline constexpr const char* kXvo = "ci.Xvo";
inline constexpr const char* kF1nn = "ci.F1nn";
inline constexpr const char* kZvoTmp = "tmp.Zvo";

// One-particle densities of the methods (master).
inline constexpr const char* kDoo = "ci.Doo";
inline constexpr const char* kDvo = "ci.Dvo";
inline constexpr const char* kDvv = "ci.Dvv";
inline constexpr const char* kDo = "ci.do";
inline constexpr const char* kDv = "ci.dv";
// Two-particle density blocks kept apart from the integrals (layouts of the
// vvoo, vooo and vvvo integral blocks).
inline constexpr const char* kPvvoo = "ci.Pvvoo";
inline constexpr const char* kPvooo = "ci.Pvooo";
inline constexpr const char* kPvvvo = "ci.Pvvvo";
// The Lagrangian over all basis functions of the unrestricted methods.
inline constexpr const char* kWnn = "ci.Wnn";

}  // namespace qv::sd_rec
