// Records of the Kohn-Sham drivers beside those of the SCF road and of the
// fitted SCF (dft/ks_scf/records.hpp). Master only.
#pragma once

#include "dft/ks4/records.hpp"
#include "dft/ks_scf/records.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/local/records.hpp"

namespace qv::ks {

inline constexpr const char* kScfGmax = hf::kScfGmax;  // hf::ScfGmax: largest orbital gradient of the last SCF
inline constexpr const char* kNevalF = ks4::kNevalF;   // 8: 2 int32, Kohn-Sham and response builds so far
inline constexpr const char* kVAlg = hf::kVAlg;        // 4: fit-integral algorithm code
// Two-centre records of theory RIDFT (packed triangles of the fit basis, P
// doubles each): "UMM" slot 0 the exchange metric of a range-separated
// functional, slot 1 its attenuated metric, slots 2 to 4 the C6 kernels;
// "WMM" the derivatives of the energy by them (gradient runs). One double
// when unused.
inline constexpr const char* kExchangeMetric = "UMM";
inline constexpr const char* kExchangeMetricDensity = "WMM";
inline constexpr const char* kD6 = "d6";  // 8 m: C6 coefficients c and S^-1 dE6/dc (written by the SCF input)

}  // namespace qv::ks

// Work records of the DFT_N4 SCF (master; reserved and freed in stack order).
namespace qv::ks {

inline constexpr const char* kKll = "Kll";  // int32 per block pair: exchange process table
inline constexpr const char* kDJ = hf::kDJ;             // npack: total density of the Coulomb build
inline constexpr const char* kScfH = local_dft::kScfH;  // 2 R maxit: preconditioner, then update pairs
// npack each: the densities of the exchange matrices in "FKa", "FKb", and
// the changes since then that the next exchange build adds.
inline constexpr const char* kDaBuilt = "Da_built";
inline constexpr const char* kDbBuilt = "Db_built";
inline constexpr const char* kDaChange = "Da_change";
inline constexpr const char* kDbChange = "Db_change";
// DFT_N4's Coulomb matrix on density changes (master, packed N(N+1)/2
// doubles each, allocated and freed by dfn4_Energy): the total density of
// the last build, the change since it, the Coulomb matrix of the last build.
inline constexpr const char* kDJBuilt = "DJ_built";
inline constexpr const char* kDJChange = "DJ_change";
inline constexpr const char* kJBuilt = "J_built";
// The two-body valence model (dfn4_E2B; master, allocated and freed there
// when absent): the valence Kohn-Sham matrix (packed No), the kernel rows
// (r x r, then packed r: Coulomb, later the total-density kernel R;
// exchange, later V; exchange-correlation alike and opposite; C6), the pair
// densities, their negatives and the response stacks (r packed matrices),
// r = No(No+1)/2.
inline constexpr const char* kFo = "Fo";
inline constexpr const char* kRJo = "RJo";
inline constexpr const char* kRKo = "RKo";
inline constexpr const char* kRxo = "Rxo";
inline constexpr const char* kRzo = "Rzo";
inline constexpr const char* kR6o = "R6o";
inline constexpr const char* kDax = "Dax";
inline constexpr const char* kDbx = "Dbx";
inline constexpr const char* kFax = "Fax";
inline constexpr const char* kFbx = "Fbx";
// The DFT_N4 second derivatives (dfn4_Hessian; master, allocated and freed
// there, P = 3N + 3 perturbations, R rotations, O the packed occupied
// blocks): right-hand sides and solutions (R P), occupied-occupied energy-
// weighted blocks (O P; the overlap blocks go to "Sx"), the subspace matrix
// (packed over the trial vectors) and its right-hand sides (trial vectors x
// P). "Fax", "Dax" ("Fbx", "Dbx") hold P packed matrices there.
inline constexpr const char* kYx = "Yx";
inline constexpr const char* kXx = "Xx";
inline constexpr const char* kWx = "Wx";
inline constexpr const char* kScfXAX = "scfXAX";
inline constexpr const char* kScfXY = "scfXY";

}  // namespace qv::ks

// Scratch records of the DFT_N4 finite-difference checks (master; created
// and freed in stack order inside each check).
namespace qv::ks {

inline constexpr const char* kCheckH = "H_tmp";      // analytic second derivatives, or a displaced matrix
inline constexpr const char* kCheckG = "G_tmp";      // 3A: gradient at a displaced geometry
inline constexpr const char* kCheckHx = "Hx_tmp";    // 3A npack: analytic derivative matrices
inline constexpr const char* kCheckSx = "Sx_tmp";    // 3A npack: analytic overlap derivatives (not compared)
inline constexpr const char* kCheckS = "S_tmp";      // npack: overlap at a displaced geometry
inline constexpr const char* kCheckFax = "Fax_tmp";  // 3A npack: analytic alpha derivative matrices
inline constexpr const char* kCheckFbx = "Fbx_tmp";  // 3A npack: analytic beta derivative matrices
inline constexpr const char* kCheckFa = "Fa_tmp";    // npack: alpha matrix at a displaced geometry
inline constexpr const char* kCheckFb = "Fb_tmp";    // npack: beta matrix at a displaced geometry
inline constexpr const char* kCheckDa = "Da_tmp";    // npack: density copied from the argument
inline constexpr const char* kCheckDb = "Db_tmp";
inline constexpr const char* kCheckDax = "Dax_tmp";  // nvec npack: first-order densities copied from the argument
inline constexpr const char* kCheckDbx = "Dbx_tmp";
inline constexpr const char* kCheckEx = "Ex_tmp";    // 3A: analytic C6 gradient
inline constexpr const char* kCheckW = "wg_tmp";     // point weights at a displaced geometry, first point set

}  // namespace qv::ks
