// Record names of the MCSCF driver (EMCSCFI). On the master, made in this
// order at the start and freed in reverse at the end (I = No(No+1)/2 active
// pairs, P = N(N+1)/2, L the length of the orbital vector): CI vectors
// (S NT) and state energies (S); the state-averaged active densities
// (spin-summed gamma, packed I, and the two-particle Gamma as a supermatrix
// over pairs, I(I+1)/2); the active one-electron integrals (packed I) and
// (tu|vw) (supermatrix); the averaged alpha and beta densities (I each); the
// core Fock matrix, the active then total Fock matrix, the core density and
// half the total density (packed P each); the generalised Fock matrix in
// mixed form (N x N, column p for orbital p < Nc + No); gradient with the
// previous gradient and quasi-Newton product (3 L); step (L);
// preconditioner and stored update pairs (2 L Niter); the plain orbital-energy
// differences' preconditioner (L), which the saddle checks take. The core Fock matrix
// and core density take the names of conventional/records.hpp.
// Sliced on every process, in the layouts of range_transforms.hpp over the
// active orbitals: (nn|n t), (nn|t t), (n t|n t), (n t|t t), (t t|t t) and
// the two-particle density.
#pragma once

#include "correlation/casscf/records.hpp"
#include "correlation/conventional/records.hpp"
#include "scf/hartree_fock/records.hpp"
#include "correlation/determinant_ci/records.hpp"

namespace qv::mcscf_rec {

inline constexpr const char* kCiT = rec::ci::kCiT;
inline constexpr const char* kCiE = rec::ci::kCiE;
inline constexpr const char* kCiDw = "ci.Dw";
inline constexpr const char* kCiPw = "ci.Pw";
inline constexpr const char* kCiH = rec::ci::kCiH;
inline constexpr const char* kCiR = rec::ci::kCiR;
inline constexpr const char* kCiDaw = "ci.Daw";
inline constexpr const char* kCiDbw = "ci.Dbw";
inline constexpr const char* kMcFo = "mc.Fo";
inline constexpr const char* kMcDo = "mc.Do";
inline constexpr const char* kMcGno = rec::mc::kGno;
inline constexpr const char* kMcG = "mc.G";
inline constexpr const char* kMcX = "mc.X";
inline constexpr const char* kMcZ = "mc.Z";
inline constexpr const char* kMcZd = "mc.Zd";
// Made at the top of the store where the states need more roots than the
// first count (averages and one excited state of as many alpha as beta
// electrons, counted among the even roots): the CI vectors (count NT) and
// energies (count) of the grown count, in place of kCiT and kCiE to the end
// of the run; grown again in place, freed before the sliced records.
inline constexpr const char* kCiTg = "ci.Tg";
inline constexpr const char* kCiEg = "ci.Eg";
// Made and freed within one orbital step: the step in the layout of mcXvo
// (core-active, active pairs t > u only, core-virtual, active-virtual).
inline constexpr const char* kMcXr = "mc.Xr";
// Made and freed within the rerun at whole active occupations: (mu u|la t) for
// the active pairs t >= u, at N N tu + mu N + la (pair_natural_start's layout).
inline constexpr const char* kMcKt = "mc.Kt";

// Made by the caller: the SCF orbitals (N x N) and their energies (N), the
// second start of a run whose first is the initial guess.
inline constexpr const char* kMcC2 = "mc.C2";

inline constexpr const char* kRnnno = hf::kRnnno;
inline constexpr const char* kRnnoo = hf::kRnnoo;
inline constexpr const char* kRnono = conv_rec::kRnono;
inline constexpr const char* kRnooo = "Rnooo";
inline constexpr const char* kRoooo = "Roooo";
inline constexpr const char* kPoooo = "Poooo";

}  // namespace qv::mcscf_rec
