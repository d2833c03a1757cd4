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

// The MMA model (MmaData, pair_models.hpp), 2,672 bytes; written by inpmma,
// read by mma_energy.
inline constexpr const char* kMma = "mma_data";

}  // namespace qv::mm_rec
