// Names of the amplitude stage's "ci." records: amplitudes and residuals of
// the doubles and singles, the linear solver's work, the multipliers'
// right-hand sides, the intermediates, the DIIS rings and the AO pair
// records of the AO-basis ladder. Written and read by the methods and
// residuals of the singles-and-doubles folders. Naming: records.hpp.
#pragma once

namespace qv::sd_rec {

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
// The multiplier residual's intermediates of K and T2 alone (CcsdLeftFixed),
// formed once per multiplier solve.
inline constexpr const char* kKT1vvoo = "ci.KT1vvoo";
inline constexpr const char* kKT2vvoo = "ci.KT2vvoo";
inline constexpr const char* kKToooo = "ci.KToooo";
inline constexpr const char* kKToo = "ci.KToo";
inline constexpr const char* kKTvv = "ci.KTvv";
inline constexpr const char* kKTvooo = "ci.KTvooo";
inline constexpr const char* kKT1vo = "ci.KT1vo";
inline constexpr const char* kKT2vo = "ci.KT2vo";
// The CCSD residual's two singles-dressed intermediates sum_c Rv T1
// (r_HT_CCSD), kept from the singles-dressed terms to the quadratic rings.
inline constexpr const char* kRT1vvoo = "ci.RT1vvoo";
inline constexpr const char* kRT2vvoo = "ci.RT2vvoo";
// The multiplier residual's two rings of Z2 and T2 (r_TH_CCSD), formed once
// per residual for the terms on A = T2 - 2/3 T1 T1 and on T2 alike.
inline constexpr const char* kZT1vvoo = "ci.ZT1vvoo";
inline constexpr const char* kZT2vvoo = "ci.ZT2vvoo";
inline constexpr const char* kT1K = "ci.T1K";  // K stacked vo vectors, master
inline constexpr const char* kG1K = "ci.G1K";
inline constexpr const char* kT2K = "ci.T2K";  // K stacked vvoo vectors, sliced
inline constexpr const char* kG2K = "ci.G2K";
// The widened ring (sd_ring_widen): kRingWide slots of each.
inline constexpr const char* kT1W = "ci.T1W";  // stacked vo vectors, master
inline constexpr const char* kG1W = "ci.G1W";
inline constexpr const char* kT2W = "ci.T2W";  // stacked vvoo vectors, sliced
inline constexpr const char* kG2W = "ci.G2W";
// The slots a CCSD excited state's subspace step adds beyond its ring's K
// (r_E_CCSDSD), made when a vector first takes the step and kept for the
// next: the basis in the t records, its products in the g records.
inline constexpr const char* kT1S = "ci.T1S";  // stacked vo vectors, master
inline constexpr const char* kG1S = "ci.G1S";
inline constexpr const char* kT2S = "ci.T2S";  // stacked vvoo vectors, sliced
inline constexpr const char* kG2S = "ci.G2S";
// The slots a subspace step whose start is split over several states adds
// beyond those (r_E_CCSDSD): the same layouts.
inline constexpr const char* kT1B = "ci.T1B";  // stacked vo vectors, master
inline constexpr const char* kG1B = "ci.G1B";
inline constexpr const char* kT2B = "ci.T2B";  // stacked vvoo vectors, sliced
inline constexpr const char* kG2B = "ci.G2B";
// The states a CCSD excited state's count finds (r_E_CCSDSD), one slot
// per distinct state, in the order found: the right vectors' singles and
// doubles.
inline constexpr const char* kF1S = "ci.F1S";  // stacked vo vectors, master
inline constexpr const char* kF2S = "ci.F2S";  // stacked vvoo vectors, sliced
// One vvoo vector, sliced: the pair transpose X_baji of a CCSD excited
// state's doubles, taking each vector onto the pairs X_abij = X_baji
// (r_E_CCSDSD).
inline constexpr const char* kP2S = "ci.P2S";
// AO pair records of the AO-basis ladder: N x N blocks over the pairs (i, j).
inline constexpr const char* kTnnoo = "ci.Tnnoo";
inline constexpr const char* kGnnoo = "ci.Gnnoo";
inline constexpr const char* kZnnoo = "ci.Znnoo";
inline constexpr const char* kYnnoo = "ci.Ynnoo";
// The DIIS rings of the unrestricted singles (T1, G1) and doubles (T2, G2):
// 5 stacked vectors per spin block ("ci.T1a", "ci.T2ab", ...).
inline constexpr const char* kT1 = "ci.T1";
inline constexpr const char* kT2 = "ci.T2";
inline constexpr const char* kG1 = "ci.G1";
inline constexpr const char* kG2 = "ci.G2";
// Unrestricted blocks without a closed-shell form: the vovo intermediate
inline constexpr const char* kQvovo = "ci.Qvovo";

}  // namespace qv::sd_rec
