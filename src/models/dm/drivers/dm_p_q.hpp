// Listings of the DM state for inspection (print levels above 0).
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// Per atom: atomic number, type name, u (when given), q and v, then per
// multipole order the norm and the components of m (when given, orders L).
void dm_p_q(const double* u, const double* q, const double* v, const double* m, const int32_t* L, const int32_t* elem,
            const int32_t* types, const DmData* b, int n);

}  // namespace qv
