// Density-fitted Hartree-Fock and MP2: the fit metric, fitted Coulomb and exchange, the RI drivers.
#pragma once

namespace qv {}  // namespace qv
