// The Kohn-Sham SCF of the fitted density and the Kohn-Sham checks of the
// post-SCF analysis: the entry points of the folder.
#pragma once

#include "dft/ks_scf/c6_grid_integral.hpp"     // df6_print, df6_e, vdw_print: the local-response C6 integral report (print key VDW)
#include "dft/ks_scf/c6_kernel_tests.hpp"      // test_V6, test_DF6, c6_kernel_tests: the C6 kernel checks (print keys TEST_VA, TEST_V6, TEST_DF6)
#include "dft/ks_scf/fitted_equations.hpp"     // dfeqn: the fit equations with the factorised metric
#include "dft/ks_scf/fitted_gradient.hpp"      // DFEx: the nuclear gradient of the fitted model (hartree/bohr)
#include "dft/ks_scf/fitted_scf.hpp"           // DFSCF, FittedScfRecords: the Kohn-Sham SCF of the fitted density (hartree)
#include "dft/ks_scf/n4_c6_matrices.hpp"       // c6_total_density, c6_add_matrices: what the C6 builders share
#include "dft/ks_scf/n4_c6_prints.hpp"         // dfn4_C6_print, print_C6p, dfn4_C6p, dfn4_c6_prints: molecular C6 (print keys C6D, C6P)
#include "dft/ks_scf/records.hpp"              // record names the Kohn-Sham SCF and the drivers above it share
#include "dft/ks_scf/xc_expansion_checks.hpp"  // print_d2Exc, print_d2ExcNN, frmn, xc_expansion_checks (print keys D2EXC, D2EXCNN)
