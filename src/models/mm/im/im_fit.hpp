// The IM model in the parametrisation: the selectors that bind fit
// parameters to doubles of the block.
#pragma once

#include "models/mm/im/im_data.hpp"
#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Binds params[0..count-1] by their names to doubles of the block and sets
// their keys to -1. Names: "c[F]k", "d[F]k", "a[F]k", "b[F]k" for row k (from
// 1) of fragment F, "b[A:B]k" for element k (from 1, storage order) of the
// pair block of A and B. Returns count when all were bound, else -1 - i for
// the first name i that is no selector (those before it bound), so that a
// failing first name is told from an empty list; 0 for count <= 0. The block
// must not move afterwards.
int im_ppar(FitParameter* params, ImData* b, int count);

}  // namespace qv
