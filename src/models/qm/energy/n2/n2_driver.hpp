// The QM_N2 energy on all processes: set-up, stored blocks, core Fock
// matrix, start density, SCF.
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// The closed-shell QM_N2 energy of n atoms at xyz (bohr) with atomic
// numbers z, the parameter block qmdata and the "scf" controls ctrl. On the master: *energy, with level 1 the
// gradient (3 n doubles), and the dipole's three zeros (none is computed).
// With restart 1 the SCF starts from the density an earlier evaluation of
// the run kept (record qm_n2_rec::kDensity), mapped onto this geometry's
// lists; every evaluation keeps its own. An SCF that uses up its
// evaluations gives no result: the run stops with one line. Collective.
void qm_n2_energy(double* energy, double* gradient, double* dipole, const double* xyz, const int32_t* z,
                  const char* qmdata, const qm_rec::QmControl& ctrl, int n, int charge, int mult, int level,
                  int restart);

}  // namespace qv
