// Record layout and utilities of the singles-and-doubles methods, and the
// names of their "ci." records (SdBlockRecords), declared once here.
//
// A name is "ci." + a kind (F Fock block, e orbital energies, R two-electron
// integrals, T amplitudes, G residuals, D and P densities, other letters
// intermediates) + one index letter per index (n basis function, c frozen
// core, o correlated occupied, v virtual, u a second virtual range) + an
// optional spin suffix. Fock blocks and orbital energies are whole records
// on the master, first index fastest; the integral blocks are sliced over
// their last index (slice_record.hpp). Integral letters name (13|24): "ci.Rvvoo"
// [a, b, i, j] holds (ai|bj), "ci.Rvovo" [a, b, i, j] holds (ab|ij). Layouts
// of each block: correlation/sd/transform/restricted_transform.hpp. Written by
// rsd_Rnnnn, read by the kernels and methods of the folders above.
#pragma once
#include <cstring>

// rsd_alloc, rsd_local_slices, rsd_slice_owner, rsd_slice_slot, rsd_owns
#include "correlation/sd/records/slice_record.hpp"
// rsd_add_vvoo, rsd_dot_vvoo, rsd_evvoo, rsd_subset_vvoo, rsd_add_voo,
// rsd_zero_vvoo, rsd_n10_vvoo: doubles vector arithmetic; their
// unrestricted forms usd_add_vvoo, usd_dot_vvoo, usd_evvoo and usd_tpos
#include "correlation/sd/records/vector_ops.hpp"
// rsd_add_vo, rsd_dot_vo, rsd_evo: singles vector arithmetic (master)
#include "correlation/sd/records/singles_ops.hpp"
// rsd_eo, rsd_evoo, rsd_dot_o, rsd_dot_voo: the ionised-state vectors
#include "correlation/sd/records/ionised_vector_ops.hpp"
// rsd_dvo, rsd_dvvoo: diagonal densities of amplitude products
#include "correlation/sd/records/diagonal_densities.hpp"
// usd_dvvoo: the same for the unrestricted spin blocks
#include "correlation/sd/records/unrestricted_diagonal_densities.hpp"
// rsd_print_vo, rsd_print_vvoo, rsd_print_o: the largest amplitudes;
// rsd_print: a record dumped block by block
#include "correlation/sd/records/amplitude_print.hpp"

namespace qv::sd_rec {

// Inputs the drivers pass (written by the SCF and the integral step).
inline constexpr const char* kVNNNN = "VNNNN";  // stored AO integrals, per process
inline constexpr const char* kFa = "Fa";        // packed AO Fock matrix, master
inline constexpr const char* kCa = "Ca";        // N x N orbital coefficients, master
inline constexpr const char* kEa = "ea";        // N orbital energies, master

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

// Amplitude and residual blocks of the doubles kernels.
inline constexpr const char* kTvvoo = "ci.Tvvoo";
inline constexpr const char* kGvvoo = "ci.Gvvoo";
// Work vectors of the doubles linear solver (r_T2_it), created and freed by it.
inline constexpr const char* kGvvooTmp = "ci.Gvvoo_tmp";
inline constexpr const char* kXvvooTmp = "ci.Xvvoo_tmp";
inline constexpr const char* kYvvooTmp = "ci.Yvvoo_tmp";
inline constexpr const char* kZvvooTmp = "ci.Zvvoo_tmp";

// Residuals, intermediates and DIIS rings of the singles-doubles iterations.
inline constexpr const char* kTvo = "ci.Tvo";
inline constexpr const char* kGvo = "ci.Gvo";
inline constexpr const char* kZvo = "ci.Zvo";
// Right-hand sides of the multiplier equations after a triples step.
inline constexpr const char* kYvo = "ci.Yvo";
inline constexpr const char* kYvvoo = "ci.Yvvoo";
inline constexpr const char* kZvvoo = "ci.Zvvoo";
inline constexpr const char* kAvvoo = "ci.Avvoo";
inline constexpr const char* kBvvoo = "ci.Bvvoo";
inline constexpr const char* kQoo = "ci.Qoo";
inline constexpr const char* kQvv = "ci.Qvv";
inline constexpr const char* kQvo = "ci.Qvo";
inline constexpr const char* kQoooo = "ci.Qoooo";
inline constexpr const char* kQvooo = "ci.Qvooo";
inline constexpr const char* kQvvoo = "ci.Qvvoo";
inline constexpr const char* kT1K = "ci.T1K";  // K stacked vo vectors, master
inline constexpr const char* kG1K = "ci.G1K";
inline constexpr const char* kT2K = "ci.T2K";  // K stacked vvoo vectors, sliced
inline constexpr const char* kG2K = "ci.G2K";
// AO pair records of the AO-basis ladder: N x N blocks over the pairs (i, j).
inline constexpr const char* kTnnoo = "ci.Tnnoo";
inline constexpr const char* kGnnoo = "ci.Gnnoo";
inline constexpr const char* kZnnoo = "ci.Znnoo";
inline constexpr const char* kYnnoo = "ci.Ynnoo";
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
// CIS states: the n state vectors (vo vectors, master) and the work of the
// subspace solver: the diagonal, trial vectors and their products (n + Kmax
// vo vectors each) and the packed subspace matrix.
inline constexpr const char* kU1 = "ci.U1";
inline constexpr const char* kCisEvo = "cis.Evo";
inline constexpr const char* kCisTK = "cis.TK";
inline constexpr const char* kCisGK = "cis.GK";
inline constexpr const char* kCisH = "cis.H";
// CIS(2) states: the reference coefficients (n doubles, master), the
// subspace vectors and their dressed products (n + Kmax vo vectors each).
inline constexpr const char* kU0 = "ci.U0";
inline constexpr const char* kCisX = "ci.X";
inline constexpr const char* kCisY = "ci.Y";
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
// The rotated-orbital doubles method (CC0D): the starting orbitals, the
// occupied-core and virtual-core rotations with their gradients (master),
// the block rotations of the semicanonical orbitals, the DIIS rings of the
// rotations and the doubles, and the two-electron Fock part (packed AO).
inline constexpr const char* kCcBno = "cc.Bno";
inline constexpr const char* kCcToc = "cc.Toc";
inline constexpr const char* kCcTvc = "cc.Tvc";
inline constexpr const char* kCcGoc = "cc.Goc";
inline constexpr const char* kCcGvc = "cc.Gvc";
inline constexpr const char* kCcCcc = "cc.Ccc";
inline constexpr const char* kCcCoo = "cc.Coo";
inline constexpr const char* kCcCvv = "cc.Cvv";
inline constexpr const char* kCcXoc = "cc.Xoc";
inline constexpr const char* kCcYoc = "cc.Yoc";
inline constexpr const char* kCcXvc = "cc.Xvc";
inline constexpr const char* kCcYvc = "cc.Yvc";
inline constexpr const char* kCcXvo = "cc.Xvo";
inline constexpr const char* kCcYvo = "cc.Yvo";
inline constexpr const char* kCcXvvoo = "cc.Xvvoo";
inline constexpr const char* kCcYvvoo = "cc.Yvvoo";
inline constexpr const char* kJnn = "ci.Jnn";

// The DIIS rings of the unrestricted singles (T1, G1) and doubles (T2, G2):
// 5 stacked vectors per spin block ("ci.T1a", "ci.T2ab", ...).
inline constexpr const char* kT1 = "ci.T1";
inline constexpr const char* kT2 = "ci.T2";
inline constexpr const char* kG1 = "ci.G1";
inline constexpr const char* kG2 = "ci.G2";
// Unrestricted blocks without a closed-shell form: the vovo intermediate
// (spins "aaaa" ... "baba") and the Lagrangian over all basis functions.
inline constexpr const char* kQvovo = "ci.Qvovo";
inline constexpr const char* kWnn = "ci.Wnn";

// A "ci." name of at most 16 characters.
struct SdName {
  char text[17] = {};
  const char* c_str() const { return text; }
  operator const char*() const { return text; }
};

// The spin blocks of an unrestricted record: "a", "b", "aa", "ab", "abab", ...
struct Spin {
  const char* text;
  constexpr Spin(const char* spins) : text(spins) {}  // NOLINT: a spin label reads as its letters
};

// A record of the list above + spin suffix: (kRvvoo, "ab") is "ci.Rvvooab".
inline SdName spin_name(const char* record, Spin spin) {
  SdName r;
  std::strncat(r.text, record, 16);
  std::strncat(r.text, spin.text, 16 - std::strlen(r.text));
  return r;
}

}  // namespace qv::sd_rec
