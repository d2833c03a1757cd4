// Theory QM_N2F: the fragment count.
#pragma once

#include "models/qm/energy/variant_rows.hpp"

namespace qv {

// Prints the fragment count " M = <last fragment + 1>" and computes nothing
// (energy, gradient and dipole zero). Refuses a multiplicity other than 1.
void qm_n2f_energy(QmRun& r);

}  // namespace qv
