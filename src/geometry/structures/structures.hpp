// Structure comparison and the pair-repulsion model: the entry points of the folder.
//
// The folder holds rotations and quaternions, distances and matching of structures, the pair-repulsion model
// (element table and its group, structure energy with derivatives, pair terms, the level surfaces of its one-atom
// field: `frepv`, `frepc`).
#pragma once
#include "geometry/structures/pair_repulsion.hpp"      // frep_in, frep_inp, frep, frep1, frepp, frepv, frepc: the FREP model
#include "geometry/structures/rotation_kernels.hpp"    // rot33q, rotq33, rot33p, umat1n, orth33: rotations and quaternions
#include "geometry/structures/structure_distance.hpp"  // moldist, rotdist: distance of two structures over rotations
#include "geometry/structures/structure_match.hpp"     // molcmp: matching of structures numbered differently
