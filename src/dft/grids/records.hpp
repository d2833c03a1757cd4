// Record names of the grid folder: the molecular integration grid "Grid"
// (layout in grid_record.hpp) with its companion records, and the sGrid of the
// pseudo-spectral methods (sgrid.hpp).
#pragma once

namespace qv::rec {

inline constexpr const char* kGridRecord = "Grid";    // the grid (grid_record.hpp; wrgrid, rdgrid)
inline constexpr const char* kGridW = "grid_W";       // ngrid[0] doubles: fine-grid weights, walk order
inline constexpr const char* kGridW1 = "grid_W1";     // ngrid[1] doubles: coarse-grid weights
inline constexpr const char* kNgrid = "Ngrid";        // 2 int32: ngrid at input
inline constexpr const char* kGridFine = "grid_fine"; // int32: 1 fine, 0 coarse
inline constexpr const char* kAtomicD = "atomic_d";   // nfit doubles: free-atom densities in the fit basis
inline constexpr const char* kSGrid = "sGrid";        // the sGrid (sgrid.hpp; sgrid_w, sgrid_r)

}  // namespace qv::rec
