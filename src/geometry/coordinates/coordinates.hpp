// Internal coordinates: the entry points of the folder.
#pragma once
#include "geometry/coordinates/b_matrix.hpp"               // CoordMul, CoordMul3, CoordX6, CoordInv, CoordGr, CoordXr, CoordXX, CoordXXr: B-matrix products and transformations
#include "geometry/coordinates/coordinate_list.hpp"        // CoordVal, CoordAdd, CoordW, ang2pi, CoordPrn, princo: whole coordinate lists
#include "geometry/coordinates/coordinate_sets.hpp"        // rbond, islinear, isplanar, bondset, CoordSet, CoordSet2: bonds and redundant sets
#include "geometry/coordinates/displace.hpp"               // displace: internal step to Cartesian structure
#include "geometry/coordinates/fixed_coordinates.hpp"      // inpfix, fix_opt, fix_proj, CoordSolv (fix_opt1, fix_opt2, fix_opt21, CoordSolv1, CoordSolv2): fixed coordinates
#include "geometry/coordinates/hessian_transport.hpp"      // CoordHdR, CoordHxxn, CoordVN3: gradient change, Hessian transport, non-redundant directions
#include "geometry/coordinates/internal_coordinates.hpp"   // coord1 .. coord5 with x and xx: one coordinate with first and second derivatives (bohr, radians)
#include "geometry/coordinates/model_force_constants.hpp"  // hbond, CoordH: diagonal model force constants (hartree/bohr^2, /rad^2)
