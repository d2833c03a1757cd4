// Energies of the QM model: the frame `QMEnergy` over the variant rows, and
// the driver families in the folders below.
#pragma once

#include <cstdint>

#include "models/qm/energy/n2/n2.hpp"           // The QM_N2 driver family of the QM model
#include "models/qm/energy/n2b/n2b.hpp"         // The QM_N2B and QM_N2B3 driver family of the QM model
#include "models/qm/energy/n2c/n2c.hpp"         // The QM_N2C and QM_N2C0 driver family of the QM model
#include "models/qm/energy/n2d/n2d.hpp"         // The QM_N2D driver of the QM model
#include "models/qm/energy/n3/n3.hpp"           // The QM_N3 driver family of the QM model
#include "models/qm/energy/pairs/pairs.hpp"     // Pair shares, compact cells, density maxima and pair plots of the QM model's distributed drivers
#include "models/qm/energy/n2f_driver.hpp"                 // qm_n2f_energy: the QM_N2F fragment count
#include "models/qm/energy/parameter_derivatives_1p.hpp"  // qm_gpar_1p: the fit's parameter derivatives
#include "models/qm/energy/variant_rows.hpp"              // QmVariant, QmRun: the variants as rows

namespace qv {

// The QM model's energy for the theory word of row v (variant_rows.hpp) at
// derivative level (0, 1, 2; 2 for QM only) after counter evaluations:
// writes "Energy", "Gradient", "Dipole" (hartree, bohr, atomic units) and,
// for level 2, "Hessian", "DipoleX", "Polariz". The rows whose driver is not
// built stop with one line naming the word.
void QMEnergy(int level, int counter, const QmVariant& v);

}  // namespace qv
