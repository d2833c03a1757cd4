// Density-fitted Hartree-Fock and MP2: the fit metric, fitted Coulomb and exchange, the RI drivers.
#pragma once

#include "scf/fitted/fit_coulomb.hpp"      // riVmmDm, riDmDm, riFJmnn, riVmnnDnn_d, riVmnnDm_d, riVmnnCno_d: fitted Coulomb
#include "scf/fitted/fit_metric.hpp"       // riVmm, riVinv, rif1ij, riXnn: the fit metric and its inverse
#include "scf/fitted/fitted_energy.hpp"    // Energy_HF2RI, riintV: the density-fitted HF driver and three-index set-up
#include "scf/fitted/fitted_exchange.hpp"  // riRmon, riFKnn_mon, riFKnn2_mon, riFKno_mon, riFKno2_mon, FnoSno: fitted exchange
#include "scf/fitted/mo_transforms.hpp"    // riRmvo, riPmvo: (m|no) to (m|vo) and back
#include "scf/fitted/records.hpp"          // record names of the fitted road
#include "scf/fitted/rihf_solvers.hpp"     // EHFaI, EriHF, EriHF_diis: density-fitted SCF (hartree)

namespace qv {}  // namespace qv
