// Record names of the molecular basis functions. Each line: the name, its
// layout, who writes it and who reads it.
#pragma once

namespace qv::mbf_rec {

// 9 packed N x N: x, y, z, xx, yy, zz, xy, xz, yz about the origin; written by
// the post-SCF analysis for the projection, read in projection_analysis.cpp
inline constexpr const char* kSx = "mbf_Sx";
// packed M x M Fock matrices in the final MBF set (restricted: both alpha);
// written in projection_analysis.cpp
inline constexpr const char* kFa = "mbf_Fa";
inline constexpr const char* kFb = "mbf_Fb";
// natoms (natoms - 1) / 2 bond orders; written in projection_analysis.cpp
inline constexpr const char* kO = "mbf_O";
// M x N final function sets, function after function; written in
// projection_analysis.cpp for the Kohn-Sham driver
inline constexpr const char* kCa = "mbf_Ca";
inline constexpr const char* kCb = "mbf_Cb";

}  // namespace qv::mbf_rec
