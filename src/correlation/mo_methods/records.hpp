// Records of the MO-basis benches: dense blocks of doubles, first index
// fastest; a name ending in class letters (o occupied, v virtual) has those
// dimensions in order. Integral blocks R(p,q,r,s) = <pq|rs> = (pr|qs);
// restricted blocks hold the plain integral over spatial orbitals. Density
// blocks D, P are the derivatives of the method's energy by the Fock or
// integral element of the same letters. Written and freed by the bench
// (rCItest) newest first; the preparation (rCIInt) fills F, S and R.
#pragma once

namespace qv::mo {

// Restricted set, in the order the bench allocates it.
inline constexpr const char* kFoo = "ci_Foo";  // 4 blocks No x No: Fock, x, y, z (rCIInt)
inline constexpr const char* kFvo = "ci_Fvo";  // 4 blocks Nv x No
inline constexpr const char* kFvv = "ci_Fvv";  // 4 blocks Nv x Nv
inline constexpr const char* kRoooo = "ci_Roooo";
inline constexpr const char* kRvooo = "ci_Rvooo";
inline constexpr const char* kRvovo = "ci_Rvovo";
inline constexpr const char* kRvvoo = "ci_Rvvoo";
inline constexpr const char* kRvvvo = "ci_Rvvvo";
inline constexpr const char* kRvvvv = "ci_Rvvvv";
inline constexpr const char* kDoo = "ci_Doo";  // one-particle density blocks (the drivers)
inline constexpr const char* kDvo = "ci_Dvo";
inline constexpr const char* kDvv = "ci_Dvv";
inline constexpr const char* kPoooo = "ci_Poooo";  // two-particle density blocks (the drivers)
inline constexpr const char* kPvooo = "ci_Pvooo";
inline constexpr const char* kPvovo = "ci_Pvovo";
inline constexpr const char* kPvvoo = "ci_Pvvoo";
inline constexpr const char* kPvvvo = "ci_Pvvvo";
inline constexpr const char* kPvvvv = "ci_Pvvvv";
inline constexpr const char* kTvo = "ci_Tvo";  // amplitudes (the coupled-cluster drivers)
inline constexpr const char* kTvvoo = "ci_Tvvoo";
inline constexpr const char* kYvo = "ci_Yvo";  // excited-state vectors and multiplier sources
inline constexpr const char* kYvvoo = "ci_Yvvoo";
inline constexpr const char* kSvv = "ci_Svv";  // vv block of the MO overlap (rCIInt)
// Zeroth-order blocks of the MMP2 family: one No x No and one Nv x Nv block;
// MMP2J two of Vvv, MMP2C(CCD) six of each (mmp2_blocks.cpp).
inline constexpr const char* kVoo = "ci_Voo";
inline constexpr const char* kVvv = "ci_Vvv";
inline constexpr const char* kXoo = "ci_Xoo";  // blocks of the PT4(SDQ) drivers
inline constexpr const char* kXvv = "ci_Xvv";

// Scratch records of rCIInt, freed before it returns.
inline constexpr const char* kCnoTmp = "ci_Cno_tmp";  // N x M coefficients
inline constexpr const char* kRnnno = "ci_Rnnno";     // first quarter over the M orbitals

}  // namespace qv::mo

namespace qv::mo {

// Orbital options of the restricted bench, made after the block records.
inline constexpr const char* kLocCno = "loc_Cno";  // N x N: localised occupied, then virtual orbitals (no core columns)
inline constexpr const char* kLocCoo = "loc_Coo";  // No x No: the occupied localising rotation (localCno)
inline constexpr const char* kLocCvv = "loc_Cvv";  // (N-Nc-No)^2: the virtual one
inline constexpr const char* kLocBmm = "loc_Bmm";  // N x N: projected atomic orbitals 1 - Co Co^T S (projCno)
inline constexpr const char* kLocSmm = "loc_Smm";  // packed: their overlap
inline constexpr const char* kLocFmm = "loc_Fmm";  // packed: their Fock matrix
inline constexpr const char* kPtEv = "pt_ev";      // N: semicanonical virtual energies of PT4SDQ_V

}  // namespace qv::mo

namespace qv::mo {

// Scratch records of sCIInt and uCIInt (freed before they return): the
// first quarter of each spin and the second index of each spin pair (a of
// the first spin letter, i of the second): p / a alpha, q / b beta.
inline constexpr const char* kRnnna = "ci_Rnnna";
inline constexpr const char* kRnnnb = "ci_Rnnnb";
inline constexpr const char* kRnana = "ci_Rnana";
inline constexpr const char* kRnbna = "ci_Rnbna";
inline constexpr const char* kRnbnb = "ci_Rnbnb";
inline constexpr const char* kRnanb = "ci_Rnanb";
inline constexpr const char* kRnnnp = "ci_Rnnnp";
inline constexpr const char* kRnnnq = "ci_Rnnnq";
inline constexpr const char* kRnpnp = "ci_Rnpnp";
inline constexpr const char* kRnqnp = "ci_Rnqnp";
inline constexpr const char* kRnqnq = "ci_Rnqnq";
inline constexpr const char* kRnpnq = "ci_Rnpnq";

}  // namespace qv::mo

// The spin-orbital set: the restricted names (spin-orbital blocks,
// antisymmetrised integrals, one block each) and the multipliers.
namespace qv::mo {

inline constexpr const char* kZvo = "ci_Zvo";
inline constexpr const char* kZvvoo = "ci_Zvvoo";

}  // namespace qv::mo

// The unrestricted set (uCItest): one-letter spins of the one-electron
// blocks, spin pairs of the four-index ones (aa, bb antisymmetrised; ab, ba
// positions 1 and 3 of the first letter's spin).
namespace qv::mo::u {

inline constexpr const char* kFock[6] = {"ci_Fooa", "ci_Foob", "ci_Fvoa", "ci_Fvob", "ci_Fvva", "ci_Fvvb"};
// Classes oooo, vooo, vvoo, vovo, vvvo, vvvv, each with aa, ba, bb, ab (uCIInt).
inline constexpr const char* kR[24] = {
    "ci_Rooooaa", "ci_Rooooba", "ci_Roooobb", "ci_Rooooab", "ci_Rvoooaa", "ci_Rvoooba", "ci_Rvooobb", "ci_Rvoooab",
    "ci_Rvvooaa", "ci_Rvvooba", "ci_Rvvoobb", "ci_Rvvooab", "ci_Rvovoaa", "ci_Rvovoba", "ci_Rvovobb", "ci_Rvovoab",
    "ci_Rvvvoaa", "ci_Rvvvoba", "ci_Rvvvobb", "ci_Rvvvoab", "ci_Rvvvvaa", "ci_Rvvvvba", "ci_Rvvvvbb", "ci_Rvvvvab"};
// Amplitudes: singles and doubles.
inline constexpr const char* kT[5] = {"ci_Tvoa", "ci_Tvob", "ci_Tvvooaa", "ci_Tvvoobb", "ci_Tvvooab"};
inline constexpr const char* kD[6] = {"ci_Dooa", "ci_Doob", "ci_Dvoa", "ci_Dvob", "ci_Dvva", "ci_Dvvb"};
// The 21 two-particle densities of the integral blocks the methods use, in
// the drivers' order.
inline constexpr const char* kP[21] = {
    "ci_Pooooaa", "ci_Poooobb", "ci_Pooooab", "ci_Pvoooaa", "ci_Pvooobb", "ci_Pvoooab", "ci_Pvoooba",
    "ci_Pvvooaa", "ci_Pvvoobb", "ci_Pvvooab", "ci_Pvovoaa", "ci_Pvovobb", "ci_Pvovoab", "ci_Pvovoba",
    "ci_Pvvvoaa", "ci_Pvvvobb", "ci_Pvvvoab", "ci_Pvvvoba", "ci_Pvvvvaa", "ci_Pvvvvbb", "ci_Pvvvvab"};

}  // namespace qv::mo::u
