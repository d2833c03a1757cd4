// Records of the four-component drivers. Matrices over the 2N two-spinor
// functions are packed Hermitian complex (slot k(k+1)/2 + l holds row l,
// column k, l <= k; 16 bytes a value), created by Energy_HF4 on the master
// and freed in reverse order at its end; the integral record is per process.
#pragma once
#include "scf/hartree_fock/records.hpp"

namespace qv::rel4 {

inline constexpr const char* kSnn = "Snn";      // overlap (int4STV)
inline constexpr const char* kTnn = "Tnn";      // kinetic part of the Dirac operator (int4STV)
inline constexpr const char* kHnn = "Hnn";      // T + nuclear attraction (int4STV)
inline constexpr const char* kDnn = hf::kDnn;      // density C_o C_o^H (rel4_EHF)
inline constexpr const char* kFnn = hf::kFnn;      // Fock matrix (rel4_EHF)
inline constexpr const char* kWnn = "Wnn";      // energy-weighted density (gradient only)
inline constexpr const char* kQnn = "Qnn";      // shell-pair estimates, S(S+1)/2 doubles (int4VI)
inline constexpr const char* kVnnnn = hf::kVnnnn;  // this process's spinor integral blocks (int4VI)
inline constexpr const char* kRnnnn = "Rnnnn";  // dense N^4 integrals (R4nnnnI, master, TEST_VNNNN)
inline constexpr const char* kRmnn = "Rmnn";    // dense M N^2 three-index integrals (rel4_Vmnn1, master, TEST_VMNN)
// Full arrays of the test bench (s4nCItest, one process): N x N, N^4 complex.
inline constexpr const char* kCiSnn = "ci_Snn";
inline constexpr const char* kCiHnn = "ci_Hnn";
inline constexpr const char* kCiVnnnn = "ci_Vnnnn";
// Records of the fitted driver (Energy_HF4RI), created on the master in
// this order after the five matrices; the three-index records per process.
inline constexpr const char* kSm = "sm";        // 4 M moment values of the fit functions (riVmm)
inline constexpr const char* kVmm = "Vmm";      // 3 packed triangles of M: the inverse fit metric first
inline constexpr const char* kPmm = "Pmm";      // packed M: the fitted MP2's fit-space term
inline constexpr const char* kDm = hf::kFitDm;        // M fit coefficients d = V^-1 v
inline constexpr const char* kVm = hf::kFitVm;        // M values of the fitted Coulomb vector v
inline constexpr const char* kImnn = "Imnn";    // this process's three-index index record (int4riV)
inline constexpr const char* kVmnn = "Vmnn";    // this process's three-index values (m|ba) (int4riV)
inline constexpr const char* kImon = "Imon";    // index of the half-transformed integrals (rel4_RmnnCno)
inline constexpr const char* kRmon = "Rmon";    // half-transformed integrals R(m; a, i) (rel4_RmnnCno)
// Per-occupied slots of the fitted MP2 (rel4_EriMP2), M x V complex each,
// created after "Imon" and "Rmon" in this order.
inline constexpr const char* kRmvo = "Rmvo";    // R_o(m, a) = (m| o a)
inline constexpr const char* kQmvo = "Qmvo";    // V^-1 R_o (active o)
inline constexpr const char* kPmvo = "Pmvo";    // amplitude term P_i, then V^-1 P_i
inline constexpr const char* kJnn = "scf_Jnn";  // packed fitted Coulomb matrix (rel4_EriHF)
// Work records of the complex SCF (rel4_EHF), created in this order.
inline constexpr const char* kGvo = "scf_Gvo";  // 3 vo arrays: gradient, previous gradient, previous step
inline constexpr const char* kXvo = "scf_Xvo";  // the step (vo array)
inline constexpr const char* kAvo = "scf_Avo";  // diagonal preconditioner (V x O doubles)
inline constexpr const char* kZvo = "scf_Zvo";  // update pairs, two vo arrays per iteration
// Records of the MP2 energy (rel4_EMP2), created in this order and freed in
// reverse; "Rnnno" on every process (one N^3 complex slice per active
// occupied spinor i it owns, i mod Nproc = Iproc, at slot i div Nproc).
inline constexpr const char* kYno = "Yno";      // N x N complex intermediate Y (master)
inline constexpr const char* kPo = "po";        // N doubles: MP2 population changes (master)
inline constexpr const char* kDoo = "Doo";      // packed MO density correction (master)
inline constexpr const char* kWoo = "Woo";      // packed MO energy-weighted density (master)
inline constexpr const char* kDvo = "Dvo";      // response solution (vo array, master)
inline constexpr const char* kXvoMp2 = "Xvo";   // two vo slots: direction, previous direction
inline constexpr const char* kYvo = "Yvo";      // two vo slots: A times direction, previous
inline constexpr const char* kZvoMp2 = "Zvo";   // right-hand side, then residual (vo array)
inline constexpr const char* kEv = "ev";        // V virtual orbital energies
inline constexpr const char* kXnn = "Xnn";      // packed AO work density
inline constexpr const char* kYnn = "Ynn";      // packed AO two-electron term of a work density
inline constexpr const char* kRnnno = hf::kRnnno;  // first-quarter slices, then amplitude slices

}  // namespace qv::rel4
