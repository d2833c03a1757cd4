// Internal coordinates and restraints: the entry points of the folder.
#pragma once
#include "geometry/coordinates/internal_coordinates.hpp"  // coord1, coord2, coord3: stretch, bend and torsion values

namespace qv {

// Restraints added to every energy (master only).
void Econfine(const char* molecule, const char* energy, const char* gradient, const char* hessian,
              const char* k, const char* o, const char* h, const char* r, const char* g, const char* p,
              const char* L, const char* M, int level, int print);
void Eanchor(const char* molecule, const char* energy, const char* gradient, const char* hessian,
             const char* k, const char* o, const char* h, const char* N, int level, int print);
// The "confine" and "anchor" groups (master only).
void inpcon();

}  // namespace qv
