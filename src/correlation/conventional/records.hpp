// Record names of the conventional correlated methods and the builder of the
// sliced families. A sliced name is a family letter (R integrals, P their
// back-transformed partners, T amplitudes, G residuals, D densities ...),
// the index letters in chemists' order with the slicing orbital last
// (n basis functions, o occupied, v virtual), and the spin of the slicing
// orbital (p alpha, q beta) or of both pairs ("pq": first pair alpha,
// second beta, sliced over beta). Layouts: slices.hpp for the dealing of
// blocks, first_quarter.hpp and second_quarter.hpp for the blocks.
#pragma once
#include <cstring>
#include "scf/hartree_fock/records.hpp"

namespace qv::conv_rec {

// Names of the MP2 driver, which spells the spins a and b.
inline constexpr const char* kRnnna = "Rnnna";  // (nn|n o) slices of the alpha occupied orbitals (RnnnoI)
inline constexpr const char* kRnnnb = "Rnnnb";  // the beta ones
// Master-only, created by the driver in this order and freed in reverse.
inline constexpr const char* kDa0 = hf::kGradDa0;  // N(N+1)/2: alpha reference density C_o C_o^T (DMP2I)
inline constexpr const char* kDb0 = hf::kGradDb0;  // the beta one
inline constexpr const char* kWa = hf::kWa;    // N(N+1)/2: starting energy-weighted matrix, orbital basis (DMP2I)
inline constexpr const char* kWb = hf::kWb;
inline constexpr const char* kYa = hf::kYa;  // N x N: Lagrangian Y(mu, p), column p for orbital p (E2cNNNoI)
inline constexpr const char* kYb = hf::kYb;
inline constexpr const char* kLzab = "lzab";  // N: shift derivatives of the restricted open-shell energy

// Scratch of the restricted open-shell relaxed density (DMP2rI, master only),
// created in this order and freed in reverse: right-hand side, residual and
// product (3 nz); solution and direction; the Fock blocks over the orbitals
// (b beta, a alpha, no letter the average; oo, ss, vv packed, the others
// rectangular, first index fastest); the trial densities in basis functions
// and their two-electron matrices.
inline constexpr const char* kRoZ = "tmp.Z";
inline constexpr const char* kRoX = "tmp.X";
inline constexpr const char* kRoFoob = "tmp.Foob";
inline constexpr const char* kRoFssb = "tmp.Fssb";
inline constexpr const char* kRoFssa = "tmp.Fssa";
inline constexpr const char* kRoFvva = "tmp.Fvva";
inline constexpr const char* kRoFvob = "tmp.Fvob";
inline constexpr const char* kRoFvsb = "tmp.Fvsb";
inline constexpr const char* kRoFsoa = "tmp.Fsoa";
inline constexpr const char* kRoFvoa = "tmp.Fvoa";
inline constexpr const char* kRoFso = "tmp.Fso";
inline constexpr const char* kRoFvs = "tmp.Fvs";
inline constexpr const char* kRoXa = "tmp.Xa";
inline constexpr const char* kRoXb = "tmp.Xb";
inline constexpr const char* kRoZa = "tmp.Za";
inline constexpr const char* kRoZb = "tmp.Zb";

// Records of MP2 on a density-functional reference (EMP2DF, master only),
// created in this order and freed in reverse: the reference densities,
// the Fock matrices with the exchange-correlation matrix added, the occupied
// blocks of the correlation densities in basis functions; "Da0", "Db0",
// "Ya", "Yb" above complete the set. "g_xc": the derivatives of the grid
// term by the functional's parameters (EMP2DF_param).
inline constexpr const char* kFa0 = hf::kFa0;
inline constexpr const char* kFb0 = hf::kFb0;
inline constexpr const char* kDa1 = hf::kGradDa1;
inline constexpr const char* kDb1 = hf::kGradDb1;
inline constexpr const char* kGxc = hf::kGxc;

// Records of the CIS driver (ECISI, master only), created in this order
// and freed in reverse: Ritz vectors, their products (then the response
// right-hand sides) with the diagonal, response solutions, expansion
// vectors and their products, two-electron matrices of a pass's densities,
// the response densities.
inline constexpr const char* kTCIS = "TCIS";
inline constexpr const char* kYCIS = "YCIS";
inline constexpr const char* kXCIS = "XCIS";
inline constexpr const char* kTCISM = "TCISM";
inline constexpr const char* kYCISM = "YCISM";
inline constexpr const char* kFaT = "FaT";
inline constexpr const char* kFbT = "FbT";
inline constexpr const char* kDaX = "DaX";
inline constexpr const char* kDbX = "DbX";
// The caller's state records the CIS driver fills (slot r for state r + 1).
inline constexpr const char* kDaT = "DaT";
inline constexpr const char* kDbT = "DbT";
inline constexpr const char* kDaN = "DaN";
inline constexpr const char* kDbN = "DbN";
inline constexpr const char* kWaCIS = "WaCIS";
inline constexpr const char* kWbCIS = "WbCIS";

// Records of the exchange-only CIS (ECISM, master only): trial vectors,
// their products, the diagonal and the subspace matrix. The first three are
// also the work of the singles-doubles CIS states' subspace solver.
inline constexpr const char* kCisTrial = "cis.TK";
inline constexpr const char* kCisProducts = "cis.GK";
inline constexpr const char* kCisDiagonal = "cis.Evo";
inline constexpr const char* kCisSubspace = "cis.HKK";

// Scratch of cis_pair_integrals (master; made and freed there): the packed
// densities of the occupied orbitals and zero ones beside them, and the
// matrices J - K and J of their one unrestricted build.
inline constexpr const char* kPairDa = "pair.Da";
inline constexpr const char* kPairDb = "pair.Db";
inline constexpr const char* kPairFa = "pair.Fa";
inline constexpr const char* kPairFb = "pair.Fb";

// Records of the integral-direct MP2 (every process): the half-transformed
// blocks of the process's atom pairs, the pair-sorted blocks of its orbitals
// (read by E2cNNoo), and the sort's scratch name.
inline constexpr const char* kRonon = "Ronon";
inline constexpr const char* kRnono = "Rnono";
inline constexpr const char* kRtmp = "R_tmp";
// Master-only, made by ELMP2 in this order for its localised orbitals (not filled yet).
inline constexpr const char* kLocCno = "locCno";
inline constexpr const char* kXCo = "xCo";

// Records of the closed-shell CID driver (ECIDI, every process, sliced over
// the occupied orbitals, doubles layout of doubles_records.hpp), created in
// this order and freed in reverse: the integral blocks (kj|li), (aj|bi),
// (ab|ji); amplitudes, residual; the DIIS histories of four vectors each;
// the half-transformed records of the transformations in between. The
// scratch names of the basis-function ladder (per process, then master).
inline constexpr const char* kRoooopq = "Roooopq";
inline constexpr const char* kRvovopq = "Rvovopq";
inline constexpr const char* kRvvoopq = "Rvvoopq";
inline constexpr const char* kTvovopq = "Tvovopq";
inline constexpr const char* kGvovopq = "Gvovopq";
inline constexpr const char* kTpqK = "TpqK";
inline constexpr const char* kGpqK = "GpqK";
inline constexpr const char* kRnnnop = "Rnnnop";
inline constexpr const char* kRnonopq = "Rnonopq";
inline constexpr const char* kRnnoopq = "Rnnoopq";
// The closed-shell CCD driver (ECCDI): the quadratic intermediates, sliced
// over the occupied orbitals (no^3, nv^2 no, nv^2 no per slice), and on the
// master, made first and freed last, the one-index ones (no^2, nv^2).
inline constexpr const char* kQoooopq = "Qoooopq";
inline constexpr const char* kQvovopp = "Qvovopp";
inline constexpr const char* kQvovop = "Qvovop";
inline constexpr const char* kQoopp = "Qoopp";
inline constexpr const char* kQvvpp = "Qvvpp";
// The closed-shell response part: scaled amplitudes S = w T, the density
// blocks of (kj|li), (aj|bi), (ab|ji), their back-transformed forms; on the
// master, made first and freed last, the Lagrangian Y (n x n, column p for
// orbital p), the starting energy-weighted matrix and the reference density
// (packed) of DMP2I.
inline constexpr const char* kSvovopq = "Svovopq";
inline constexpr const char* kPoooopq = "Poooopq";
inline constexpr const char* kPvovopq = "Pvovopq";
inline constexpr const char* kPvvoopq = "Pvvoopq";
inline constexpr const char* kPnonopq = "Pnonopq";
inline constexpr const char* kPnnoopq = "Pnnoopq";
inline constexpr const char* kYnop = "Ynop";
inline constexpr const char* kWoop = "Woop";
inline constexpr const char* kD0p = "D0p";
// The unrestricted path: the group of outer alpha ("..pp" same spin,
// "..qp" inner beta) and of outer beta ("..qq", "..pq"), blocks then
// amplitudes and residuals; the beta (nn|n o) slices.
inline constexpr const char* kRoooopp = "Roooopp";
inline constexpr const char* kRooooqp = "Rooooqp";
inline constexpr const char* kRvovopp = "Rvovopp";
inline constexpr const char* kRvovoqp = "Rvovoqp";
inline constexpr const char* kRvvoopp = "Rvvoopp";
inline constexpr const char* kRvvooqp = "Rvvooqp";
inline constexpr const char* kRooooqq = "Rooooqq";
inline constexpr const char* kRvovoqq = "Rvovoqq";
inline constexpr const char* kRvvooqq = "Rvvooqq";
inline constexpr const char* kTvovopp = "Tvovopp";
inline constexpr const char* kTvovoqp = "Tvovoqp";
inline constexpr const char* kTvovoqq = "Tvovoqq";
inline constexpr const char* kGvovopp = "Gvovopp";
inline constexpr const char* kGvovoqp = "Gvovoqp";
inline constexpr const char* kGvovoqq = "Gvovoqq";
inline constexpr const char* kRnnnoq = "Rnnnoq";
// The DIIS histories of the unrestricted doubles iteration, four vectors
// each, amplitudes then residuals (the "..pq" ones are kTpqK and kGpqK).
inline constexpr const char* kTppK = "TppK";
inline constexpr const char* kTqqK = "TqqK";
inline constexpr const char* kGppK = "GppK";
inline constexpr const char* kGqqK = "GqqK";
// The unrestricted CCD driver (three-record form, beta outer in "..pq"): the
// oooo intermediates (rows of each process's own slices, every outer orbital)
// and the ring intermediates, made by the quadratic kernels; the scratch
// pair matrices of the basis-function ladder.
inline constexpr const char* kQoooopp = "Qoooopp";
inline constexpr const char* kQooooqq = "Qooooqq";
inline constexpr const char* kQvovoqq = "Qvovoqq";
inline constexpr const char* kQvovopq = "Qvovopq";
inline constexpr const char* kQvovoqp = "Qvovoqp";
inline constexpr const char* kQvovoq = "Qvovoq";
inline constexpr const char* kAnonopp = "Anonopp";
inline constexpr const char* kAnonoqq = "Anonoqq";
inline constexpr const char* kAnonopq = "Anonopq";
inline constexpr const char* kAnn = "Ann";
inline constexpr const char* kDnn = hf::kDnn;
inline constexpr const char* kFnn = hf::kFnn;

// The optimised-virtual-space drivers (EOMP2, EOCID): the (nn|n v) slices
// of the space v, their (mu b|la a) and (mu nu|b a) second quarters, the
// (cb|da) block and its density (sliced over v), the back-transformed
// (vv|vv) density; on the master, per cycle, made in this order and freed in
// reverse: the subspace matrix and right-hand sides of LinEq1, the orbital
// gradient, step and preconditioner (nu nv each), the trial vectors and
// their Hessian products (33 slots), the first-order orbitals and their
// Lagrangian (N x N, orbital columns).
inline constexpr const char* kRnnnvp = "Rnnnvp";
inline constexpr const char* kRnvnvpq = "Rnvnvpq";
inline constexpr const char* kRnnvvpq = "Rnnvvpq";
inline constexpr const char* kRvvvvpq = "Rvvvvpq";
inline constexpr const char* kPvvvvpq = "Pvvvvpq";
inline constexpr const char* kPnvnvpq = "Pnvnvpq";
inline constexpr const char* kOciXY = "ociXY";
inline constexpr const char* kOciXG = "ociXG";
inline constexpr const char* kGuv = "Guv";
inline constexpr const char* kXuv = "Xuv";
inline constexpr const char* kAuv = "Auv";
inline constexpr const char* kY1uv = "Y1uv";
inline constexpr const char* kX1uv = "X1uv";
inline constexpr const char* kC1p = "C1p";
inline constexpr const char* kY1p = "Y1p";

// CISPT2 (ECISPT2): on the master, made in this order and freed in reverse,
// the core density and core Fock matrix (packed N(N+1)/2), the core Fock
// matrix over the M orbitals after the core (packed) and their integrals
// (pq|rs) as a supermatrix over pairs (range_transforms.hpp); on every
// process the transformation chain over the M orbitals, sliced.
inline constexpr const char* kMcDc = "mc.Dc";
inline constexpr const char* kMcFc = "mc.Fc";
inline constexpr const char* kMcHm = "mc.Hm";
inline constexpr const char* kMcRmm = "mc.Rmm";
inline constexpr const char* kRnnnm = "Rnnnm";
inline constexpr const char* kRnmnm = "Rnmnm";
inline constexpr const char* kRnnmm = "Rnnmm";
inline constexpr const char* kRnmmm = "Rnmmm";
inline constexpr const char* kRmmmm = "Rmmmm";

// A record name of at most 16 characters.
struct RecordName {
  char text[17] = {};
  const char* c_str() const { return text; }
};

// family + letters + spin, cut at 16 characters: ("R", "vovo", "pq") is "Rvovopq".
inline RecordName record_name(const char* family, const char* letters, const char* spin) {
  RecordName r;
  std::strncat(r.text, family, 16);
  std::strncat(r.text, letters, 16 - std::strlen(r.text));
  std::strncat(r.text, spin, 16 - std::strlen(r.text));
  return r;
}

}  // namespace qv::conv_rec
