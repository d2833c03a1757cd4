// The Kohn-Sham SCF of the fitted density and the Kohn-Sham checks of the
// post-SCF analysis: the entry points of the folder.
//
// The folder holds the Kohn-Sham SCF of the fitted density (`DFSCF`: second-order and quasi-Newton orbital steps,
// coarse-to-fine grid, closed, unrestricted and restricted open shells), the fit equations with the factorised
// metric (`dfeqn`), the gradient of the fitted model (`DFEx`, with the derivative of the shifted metric mode
// `DFExMetricMode`), the Kohn-Sham checks the post-SCF analysis runs: the molecular C6 prints of the keys C6D and
// C6P (`dfn4_C6_print`, `print_C6p`, `dfn4_C6p`; the C6 builders share the total density and the matrix add,
// `c6_total_density`, `c6_add_matrices`), the exchange-correlation expansion checks of the print keys D2EXC and
// D2EXCNN (`print_d2Exc` over the fit coefficients, `print_d2ExcNN` over the density matrices: Taylor terms about
// the free atoms, whole and in atomic fragments, `xc_expansion_checks`) with the damped inverse power `frmn`, the
// local-response C6 integral report of the print key VDW (`df6_print`, `df6_e`: electrons, molecular C6 as a double
// sum over the coarse points and its separable form, the damped E6; `vdw_print`), the C6 kernel checks of the print
// keys TEST_VA, TEST_V6 and TEST_DF6 (`test_V6`: the analytic erf and damped r^-6 fit-basis integrals `v6_analytic`
// against their double quadrature on the grid `test_sum_V6`, `test_sum_V6ij`; `test_DF6`: the overlap-metric fits of
// the density and the model-4 point quantities, their quality and the pair energy on the grid and from the fits; run
// from the C6 prints `dfn4_c6_prints`).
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
