// Energies of the QM model: the entry points of the folder.
#pragma once

namespace qv {

void QMEnergy(int level, int variant, int counter);

}  // namespace qv
