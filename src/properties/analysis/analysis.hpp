// SCF analysis and density properties: the entry points of the folder.
//
// The folder holds the post-SCF summary and the print-key analyses (orbital energies, spin, Mulliken charges and
// Mayer bond orders, density and Fock matrices as groups, orbitals and Molden files, natural and localised orbitals,
// fit populations, grid shape, density at points and its level surfaces, isodensity ESP with ESP charges, field
// gradients and spin densities at the nuclei, excitation table, density fits), minimal-basis projections, the grid
// accuracy test, the finite-field tasks DIPOLE*, COMPARE, Lagrange tables, critical points of the density (DENSITY),
// the HF error profile (HFERROR), the polarizable gas model (PGMODEL), the tasks POTENTIAL, FUNCTIONAL, ISOGRID (the
// density and the FREP surfaces), NSS_NUM, NUMERIC, TEST_V and TEST_VINV<mode>, multipoles of regularised fits
// (AFIT), the fit response (D2F1) and the task D1FIT, atomic fragments (CHARGE_N, NEWCHARGE: fragment functions,
// their grid integrals, solvers (fixed point, penalised and projected Newton), report and difference check;
// CHARGE_F, CHARGE_B: basis-adapted grids, Laguerre and fit-basis model densities) (pending: the other property
// tasks).
#pragma once

#include "properties/analysis/atomic_fragments.hpp"        // AtPartN, NewCharge, atpart_nums/npar/grid/densff/print/plot/testf: atomic fragments (CHARGE_N, NEWCHARGE)
#include "properties/analysis/atomic_multipoles.hpp"       // atfit, atfitVnn, atfitpl, atfitLm, atfitXn: multipoles of regularised Coulomb fits (AFIT)
#include "properties/analysis/basis_adapted_fragments.hpp" // AtPart, AtPartB, atpart_nbgrid/sbgrid/wgrid, atpart_pval, fepoly, cepoly, atpart_optf_nn: fragments on basis-adapted grids (CHARGE_F, CHARGE_B)
#include "properties/analysis/bond_orders.hpp"             // bonds, bonds_add, bonds_print: Mulliken charges and spins, Mayer bond orders (BONDS)
#include "properties/analysis/critical_points.hpp"         // Density, densext1, densext2: critical points of the density (DENSITY)
#include "properties/analysis/density_comparison.hpp"      // Dnn_compare, vxc_param: Coulomb distance of two density matrices (COMPARE)
#include "properties/analysis/density_fit.hpp"             // fit_Dnn: fit metric, projections and moments of densities (DFIT)
#include "properties/analysis/density_points.hpp"          // densfunc, densval, denscurv, dens1func: density at points, level-surface search
#include "properties/analysis/electrostatic_potential.hpp" // espnuc, esp_v, esp_q, esptest, espfit, fitesp, print_esp, print_vmol: ESP and charges
#include "properties/analysis/excitation_table.hpp"        // scf_evo: one-electron excitation energies and transition dipoles (DIPOLE key)
#include "properties/analysis/field_gradients.hpp"         // EFG: densities and field-gradient tensors at the nuclei (EFG, ESR)
#include "properties/analysis/finite_field.hpp"            // Dipole, print_dip3n, print_apt, dip_sym2, dip_sym3: finite-field dipole, polarisability (au)
#include "properties/analysis/fragment_basis_fit.hpp"      // atpart_optfb, atpart_intfb, atpart_intfqrb, atpart_intqlb, add_bibi ...: model densities of a fit basis
#include "properties/analysis/fragment_functions.hpp"      // atpart_f, atpart_g, atpart_int*: fragment functions and their grid integrals
#include "properties/analysis/fragment_optimisation.hpp"   // atpart_proj, atpart_minf: self-consistent and least-distance fragment functions
#include "properties/analysis/grid_accuracy.hpp"           // test_ps: grid accuracy of the pseudo-spectral integrals (TEST_PS, TEST_PS1, TEST_PS2)
#include "properties/analysis/hf_error.hpp"                 // HFError, he_*: residuals of the HF equations on a divided atomic grid (HFERROR)
#include "properties/analysis/isodensity.hpp"              // isodens, surfx: points on an isodensity surface with weights and normals
#include "properties/analysis/isogrid.hpp"                 // IsoGrid, ig_opt, ig_dens, ig_rep, ig_step, ig_dist, ig_print: even point sets on the isodensity surface (ISOGRID)
#include "properties/analysis/lagrange_interpolation.hpp"  // cpolint4..8, fpolint4..8, gpolint8: interpolation of equidistant tables
#include "properties/analysis/numeric_orbitals.hpp"        // numset, numfval, wcell: occupied orbitals on radial tables (task NUMERIC)
#include "properties/analysis/orbital_printers.hpp"        // pr4vec, prnmorb: two-block orbitals, Molden files
#include "properties/analysis/report_printers.hpp"         // prfit, prgrid: fit-function populations, the grid shape
#include "properties/analysis/polarizable_gas.hpp"         // PGModel, pgm_*, fexp1lim, fexpstep: the polarizable gas model (PGMODEL)
#include "properties/analysis/records.hpp"                 // names of the records the analyses read, write and free

namespace qv {

void NSS_num();
void Potential();
void D1fit();
void DFunc();
// Post-SCF printing and analyses selected by the print keys (with the
// Kohn-Sham checks of dft/ks_scf: keys "C6D", "C6P", "D2EXC", "D2EXCNN",
// "VDW" and the C6 kernel checks).
void scfprint(const char* theory, const char* print_keys);
void test_v_lineq(const char* molecule, const char* fit_basis);
void test_Vinv(const char* molecule, const char* fit_basis, int n);

}  // namespace qv
