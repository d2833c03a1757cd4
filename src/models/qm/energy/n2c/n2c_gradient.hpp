// The nuclear gradient of the corrected localised-orbital SCF energy on all
// processes: the derivatives of the one-electron matrices of terms 0, 1 and
// 2 contracted with the relaxed densities, of the zeroth-order energy, and
// of the two-electron terms (one-centre tensors, near pairs, multipoles
// between domains, r^-6) with their two-particle densities. Hartree/bohr.
#pragma once

#include "models/qm/energy/n2c/n2c_correction.hpp"
#include "models/qm/energy/n2c/n2c_scf.hpp"

namespace qv {

// g (3 natoms) summed on every process. D the SCF density (by half), Dx
// the relaxation density, c the correction's matrices. Overwrites the data
// of f->H00, f->H02 and f->H01 with the densities of their derivatives.
void qm_n2c_gradient(double* g, SparseBlockMatrix* D, SparseBlockMatrix* Dx, const QmN2cCorrection& c,
                     const QmN2cModel& m);

}  // namespace qv
