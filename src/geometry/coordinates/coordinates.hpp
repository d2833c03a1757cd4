// Internal coordinates and restraints: the entry points of the folder.
#pragma once
#include "geometry/coordinates/b_matrix.hpp"               // CoordMul, CoordMul3, CoordX6, CoordInv, CoordGr, CoordXr, CoordXX, CoordXXr: B-matrix products and transformations
#include "geometry/coordinates/coordinate_list.hpp"        // CoordVal, CoordAdd, CoordW, ang2pi, CoordPrn, princo: whole coordinate lists
#include "geometry/coordinates/coordinate_sets.hpp"        // rbond, islinear, isplanar, bondset, CoordSet, CoordSet2: bonds and redundant sets
#include "geometry/coordinates/displace.hpp"               // displace: internal step to Cartesian structure
#include "geometry/coordinates/fixed_coordinates.hpp"      // inpfix, fix_opt, fix_proj, CoordSolv (fix_opt1, fix_opt2, fix_opt21, CoordSolv1, CoordSolv2): fixed coordinates
#include "geometry/coordinates/hessian_transport.hpp"      // CoordHdR, CoordHxxn, CoordVN3: gradient change, Hessian transport, non-redundant directions
#include "geometry/coordinates/internal_coordinates.hpp"   // coord1 .. coord5 with x and xx: one coordinate with first and second derivatives (bohr, radians)
#include "geometry/coordinates/model_force_constants.hpp"  // hbond, CoordH: diagonal model force constants (hartree/bohr^2, /rad^2)

namespace qv {

// Restraints added to every energy (master only): energy, gradient (level >= 1)
// and, for the confinement, Hessian (level >= 2) added to the named records.
void Econfine(const char* molecule, const char* energy, const char* gradient, const char* hessian,
              const char* k, const char* o, const char* h, const char* r, const char* g, const char* p,
              const char* L, const char* M, int level, int print);
void Eanchor(const char* molecule, const char* energy, const char* gradient, const char* hessian,
             const char* k, const char* o, const char* h, const char* N, int level, int print);
// The "confine" and "anchor" groups into the confine.* and anchor.* records (master only).
void inpcon();

}  // namespace qv
