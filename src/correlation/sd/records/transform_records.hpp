// Names of the transformation stage's "ci." records: the inputs the drivers
// pass, the Fock and orbital-energy blocks and the two-electron integral
// blocks in their restricted, two-space and fitted forms. Written by
// rsd_Rnnnn (and its two-space and fitted forms), read by the kernels and
// methods of the folders above. Naming and layouts: records.hpp.
#pragma once
#include "runtime/records.hpp"

namespace qv::sd_rec {

// Inputs the drivers pass (written by the SCF and the integral step).
inline constexpr const char* kVNNNN = rec::kVNNNN;  // stored AO integrals, per process
inline constexpr const char* kFa = rec::kFa;        // packed AO Fock matrix, master
inline constexpr const char* kCa = rec::kCa;        // N x N orbital coefficients, master
inline constexpr const char* kEa = rec::kEa;        // N orbital energies, master

// Fock and orbital-energy blocks (master, first index fastest).
inline constexpr const char* kFnc = "ci.Fnc";  // N x Nc
inline constexpr const char* kFno = "ci.Fno";  // N x No
inline constexpr const char* kFnv = "ci.Fnv";  // N x Nv
inline constexpr const char* kFcc = "ci.Fcc";  // Nc x Nc
inline constexpr const char* kFoc = "ci.Foc";  // No x Nc
inline constexpr const char* kFvc = "ci.Fvc";  // Nv x Nc
inline constexpr const char* kFoo = "ci.Foo";  // No x No
inline constexpr const char* kFvo = "ci.Fvo";  // Nv x No
inline constexpr const char* kFvv = "ci.Fvv";  // Nv x Nv
inline constexpr const char* kEc = "ci.ec";    // Nc
inline constexpr const char* kEo = "ci.eo";    // No
inline constexpr const char* kEv = "ci.ev";    // Nv

// Integral blocks and their intermediates (sliced over the last index).
inline constexpr const char* kRnnno = "ci.Rnnno";
inline constexpr const char* kRnnnv = "ci.Rnnnv";
inline constexpr const char* kRnnoo = "ci.Rnnoo";
inline constexpr const char* kRnono = "ci.Rnono";
inline constexpr const char* kRnvno = "ci.Rnvno";
inline constexpr const char* kRnvnv = "ci.Rnvnv";
inline constexpr const char* kRnooo = "ci.Rnooo";
inline constexpr const char* kRnvoo = "ci.Rnvoo";
inline constexpr const char* kRnovo = "ci.Rnovo";
inline constexpr const char* kRnvvo = "ci.Rnvvo";
inline constexpr const char* kRnvvv = "ci.Rnvvv";
inline constexpr const char* kRoooo = "ci.Roooo";
inline constexpr const char* kRvooo = "ci.Rvooo";
inline constexpr const char* kRvvoo = "ci.Rvvoo";
inline constexpr const char* kRvovo = "ci.Rvovo";
inline constexpr const char* kRvvvo = "ci.Rvvvo";
inline constexpr const char* kRvvvv = "ci.Rvvvv";

// Two-space forms: capital O and V name the outer occupied and virtual
// ranges (rsd2_Rnnnn), u the whole virtual range of which v is the leading
// part (rsd2p_Rnnnn). Layouts: correlation/sd/transform/two_space_transform.hpp.
inline constexpr const char* kFnO = "ci.FnO";  // N x NO
inline constexpr const char* kFnV = "ci.FnV";  // N x NV
inline constexpr const char* kFOO = "ci.FOO";  // NO x NO
inline constexpr const char* kFVV = "ci.FVV";  // NV x NV
inline constexpr const char* kFnu = "ci.Fnu";  // N x Nu
inline constexpr const char* kFuu = "ci.Fuu";  // Nu x Nu
inline constexpr const char* kEu = "ci.eu";    // Nu
inline constexpr const char* kRnnnO = "ci.RnnnO";
inline constexpr const char* kRnnOO = "ci.RnnOO";
inline constexpr const char* kRnVOO = "ci.RnVOO";
inline constexpr const char* kRVVOO = "ci.RVVOO";
inline constexpr const char* kRnuoo = "ci.Rnuoo";
inline constexpr const char* kRuuoo = "ci.Ruuoo";

// Fit-index blocks of the fitted form (rsd_ri_Roooo): per-process half
// transforms Rmno, Rmnv; sliced Rmoo [m, j, i], Rmvo [m, a, i], Rmvv [m, a, b].
inline constexpr const char* kRmno = "ci.Rmno";
inline constexpr const char* kRmnv = "ci.Rmnv";
inline constexpr const char* kRmoo = "ci.Rmoo";
inline constexpr const char* kRmvo = "ci.Rmvo";
inline constexpr const char* kRmvv = "ci.Rmvv";

}  // namespace qv::sd_rec
