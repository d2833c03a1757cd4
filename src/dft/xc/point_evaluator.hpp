// The exchange-correlation functional at one grid point: damped form
// variables, the exchange and correlation forms, and the chain rule back to
// the raw point densities.
#pragma once
#include "dft/xc/functional_names.hpp"

namespace qv {

// Higher derivative blocks of GGA, in this order (lengths 10, 16, 10, 20, 40,
// 40, 20 doubles): v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb.
enum GgaHigher { kV2aa, kV2ab, kV2bb, kV3aaa, kV3aab, kV3abb, kV3bbb, kGgaHigherCount };

// e[3]: exchange (times dft_frac), correlation and local C6 energy densities.
// v1a, v1b: first derivatives (density, x, y, z) of each spin; higher: seven
// block pointers (see GgaHigher) or null for order <= 1. da, db: (rho, drho/dx,
// drho/dy, drho/dz) of each spin; one record may be passed for both.
// order: 0 energies only, 1 to 3 derivatives up to that order (others stop the
// run). Codes that the tables do not list contribute 0.
void GGA(double* e, double* v1a, double* v1b, double* const* higher, const double* da, const double* db,
         const FunctionalDescriptor* f, int order);

}  // namespace qv
