// Atomic-orbital terms of the singles-and-doubles methods and their solvers.
//
// The folder holds their atomic-orbital terms and solvers: the particle-particle ladder through the AO integrals
// `r_H22Tnn`, the doubles linear solver `r_T2_it`, the exchange-type contractions of pair matrices with the stored
// integrals and the density update (`FKnnooI`, `DKnnooI`), the contraction of three-index back-transformed densities
// (`YnnnoI`, `mVPo`), the restricted, two-space and unrestricted density back-transformations (`rsd_Pnnno`,
// `rsd2_Pnnno`, `rsd_Pnnnn`, `usd_Pnnno`, `usd_Pnnnn`; here since they call `YnnnoI` and `DKnnooI`), the orbital
// relaxation of relaxed densities (`divoo2`, `rsd_Yno`, `rsd_F1nn`, `rsd_D1vo`, `rsd_F1vo`, the response solver
// `rsd_Xvo_leq`, `rsd_W1vo`, `rsd_W1oo`).
#pragma once

// r_T2_it: first-order doubles with non-diagonal Fock blocks
#include "correlation/sd/ao/doubles_solver.hpp"
// r_H22Tnn: the particle-particle ladder through the AO integrals
#include "correlation/sd/ao/ao_ladder.hpp"
// FKnnooI, DKnnooI: pair matrices against the stored AO integrals, and the density update
#include "correlation/sd/ao/pair_exchange.hpp"
// YnnnoI, mVPo: AO integrals against three-index back-transformed densities
#include "correlation/sd/ao/three_index_density.hpp"
// rsd_Pnnno: the restricted density back-transformation with its Lagrangian
#include "correlation/sd/ao/density_back_transform.hpp"
// usd_Pnnno, usd_Pnnnn: the unrestricted density back-transformation
#include "correlation/sd/ao/unrestricted_back_transform.hpp"
// divoo2, rsd_Yno, rsd_F1nn, rsd_D1vo, rsd_F1vo, rsd_Xvo_leq, rsd_W1vo, rsd_W1oo: orbital relaxation
#include "correlation/sd/ao/orbital_relaxation.hpp"
// u_H22nn: the unrestricted AO-basis ladder
#include "correlation/sd/ao/unrestricted_ao_ladder.hpp"
