// Orbital models of the QM model: the bench dispatcher `qm_n3_test` and the
// tests it reaches (the others pending: they stop with one line naming them).
#pragma once

#include "models/qm/orbital_models/bench_dispatcher.hpp"    // qm_n3_test: the door into the test bench
#include "models/qm/orbital_models/fock_powers.hpp"         // qm_t_Dn_test, qm_t_Dn_test0: masked Fock powers
#include "models/qm/orbital_models/fragment_energy.hpp"     // qm_t_Emm: fragment orbitals, E0 and E2
#include "models/qm/orbital_models/lagrangian_density.hpp"  // qm_t_testEDCBU, qm_t_testYDCBU, qm_t_testDCBU: D = P^2 by an augmented Lagrangian
#include "models/qm/orbital_models/local_domains.hpp"       // qm_t_testDCoK, qm_t_testCiCj, qm_t_testDnnij: domain natural orbitals and overlaps
#include "models/qm/orbital_models/purification_test.hpp"   // qm_t_Dtest, qm_t_D0test, qm_t_testDD, qm_t_testDo, qm_t_Dtest0ii: the D test
#include "models/qm/orbital_models/sparse_orbitals.hpp"     // qm_t_testDC, qm_t_testDHC: density zero beyond the cutoff
