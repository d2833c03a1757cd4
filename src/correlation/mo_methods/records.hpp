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
inline constexpr const char* kVoo = "ci_Voo";  // zeroth-order blocks of the MMP2 family
inline constexpr const char* kVvv = "ci_Vvv";
inline constexpr const char* kXoo = "ci_Xoo";  // blocks of the PT4(SDQ) drivers
inline constexpr const char* kXvv = "ci_Xvv";

// Scratch records of rCIInt, freed before it returns.
inline constexpr const char* kCnoTmp = "ci_Cno_tmp";  // N x M coefficients
inline constexpr const char* kRnnno = "ci_Rnnno";     // first quarter over the M orbitals
inline constexpr const char* kRnono = "ci_Rnono";     // (mu a|la i), M^2 slices of N^2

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
