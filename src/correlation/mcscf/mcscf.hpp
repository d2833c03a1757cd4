// MCSCF on stored integrals.
//
// The folder holds the state-averaged MCSCF over stored integrals in place of the SCF (`EMCSCFI`: determinant CI and
// quasi-Newton orbital rotations) with its generalised Fock matrix, orbital gradient and preconditioner, natural
// orbitals and densities (`mcGnoI`, `mcGvoI`, `mcCno`, `mcWnn`). Its orbital steps are those of correlation/casscf.
#pragma once

// EMCSCFI: state-averaged MCSCF over an active space, in place of the SCF
#include "correlation/mcscf/mcscf_driver.hpp"
// mcGnoI, mcGvoI, mcCno, mcWnn: generalised Fock matrix, orbital gradient and preconditioner, natural orbitals, densities
#include "correlation/mcscf/mcscf_steps.hpp"
// record names
#include "correlation/mcscf/records.hpp"
