// Geometry-dependent atomic charges, distributed form.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// Charge pass (g null): clears q and adds, for this process's atoms (i mod
// Nproc), formal charge plus "qa" q, the "qb" increments and transfers of
// its pairs with lower-numbered partners and the "qc" transfers of the
// triples at it; the caller sums q over the processes. Gradient pass (g
// given, q null): adds v times the transfers' coordinate derivatives.
void mm_Q0(double* q, const double* v, double* g, const int32_t* formal_charge, const MmSystem& s);

}  // namespace qv
