// Record names of the structures folder.
#pragma once

namespace qv::structures_rec {

// 103 doubles (824 bytes): the element table of the pair-repulsion model;
// written by frep_inp (theory FREP), read by frep_en and the ISOGRID task.
inline constexpr const char* kFrep = "frep";
// The input group of that table.
inline constexpr const char* kFrepGroup = kFrep;

}  // namespace qv::structures_rec
