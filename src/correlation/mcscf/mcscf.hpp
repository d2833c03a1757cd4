// MCSCF on stored integrals.
#pragma once

// EMCSCFI: state-averaged MCSCF over an active space, in place of the SCF
#include "correlation/mcscf/mcscf_driver.hpp"
// mcGnoI, mcGvoI, mcCno, mcWnn: generalised Fock matrix, orbital gradient and preconditioner, natural orbitals, densities
#include "correlation/mcscf/mcscf_steps.hpp"
// record names
#include "correlation/mcscf/records.hpp"
