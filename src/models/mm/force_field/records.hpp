// Record names of the MM force field, declared once.
#pragma once

namespace qv::mm_rec {

// The parameter block (layout in parameter_block.hpp), nd bytes; written by
// inpmm on the master, read and broadcast by the energy driver. The fitting
// task keeps its working copy under kParametersFit.
inline constexpr const char* kParameters = "mmdata";
inline constexpr const char* kParametersFit = "mm_data";
// The fragment library (layout in fragment_library.hpp), kFragLibBytes bytes;
// written by inpmm, read by MMType on the master.
inline constexpr const char* kFragments = "mmfrag";
inline constexpr const char* kFragmentsFit = "mm_frag";

}  // namespace qv::mm_rec
