// The MM0 model in the parametrisation: the selectors that bind fit
// parameters to reals of the "mm0data" block.
#pragma once

#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Binds params[0..count-1] by their names "column(items)": the column picks
// the first section (atom, bond, pair, bo, ec, uc, vc, qc, et, ut, ez, uz)
// with a real column of that name; the items, joined by ',', are type names
// in the even places and variants in the odd ones: 1 (atom), 3 (a, k, b:
// bond, pair, bo), 5 (a, k1, c, k2, b: a triple about c), 7 (a star about
// the last type, or a torsion). "cr0(i)" binds r0 value i (0 .. 2). Keys
// 2k and 2k+1 receive the number after a type's "@" name. Returns count
// when all were bound, else -1 - i for the first name i that binds nothing
// (those before it bound); 0 for count <= 0.
int mm0_ppar(FitParameter* params, unsigned char* block, int count);

}  // namespace qv
