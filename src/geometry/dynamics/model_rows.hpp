// The theory word FREP: the pair-repulsion energy.
#pragma once

namespace qv {

// Joins this folder's model rows.
void register_pair_repulsion_rows();

}  // namespace qv
