// Record names of the MM0 model, declared once.
#pragma once

namespace qv::mm0_rec {

// The MM0 parameter block (mm0_block.hpp), mm0b::kBytes bytes; written by
// inpmm0 on every process (or on the master alone for the fitting task, as
// the force field's "mm_data"), read by MM0Energy and MMDimer.
inline constexpr const char* kParameters = "mm0data";

}  // namespace qv::mm0_rec
