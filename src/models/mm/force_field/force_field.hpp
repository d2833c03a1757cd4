// The polarisable MM force field: parameter block and text, fragment library,
// bond topology and atom typing.
//
// The folder holds the polarisable MM force field: the parameter block ("mmdata") with its index tables, the
// "$mmdata" text and loader, the fragment library ("$mmfrag"), bond topology, atom typing by subgraph matching,
// per-molecule set-up, radial, angle, bond and electrostatic functions, overlap sums and multipoles, charges, pair,
// three-body, many-body, linear and multipole terms, electrostatics, dispersion, induced dipoles, the serial energy
// with Hessian and dipole derivatives, the MM_1 driver and its check, theories MMA and 6-12, the all-pairs Cartesian
// multipole sums, the distributed energy of theory MM (`mm_energy`).
#pragma once
#include "models/mm/force_field/atom_typing.hpp"       // MMType, mm_type, subgraph: atom types by fragment matching
#include "models/mm/force_field/bond_functions.hpp"    // mm_fqb, mm_fob, mm_fo2b: bond switching functions
#include "models/mm/force_field/bond_topology.hpp"     // mm_Kb, mm_Kb0, mm_bK, mm_mb, mm_bcmp: bond lists
#include "models/mm/force_field/cartesian_multipoles.hpp"  // mm_qnl, mm_Vnn2, mm_Vnn2_8, mm_uqxn, mm_q6: all-pairs multipole sums
#include "models/mm/force_field/charge_electrostatics.hpp"  // mm_V00, mm_V001: charge-charge electrostatics
#include "models/mm/force_field/charge_transfer_function.hpp"  // mm_fqc: three-body transfer functions
#include "models/mm/force_field/charge_walk.hpp"        // mm_charge_pairs, mm_charge_triples: what moves charge
#include "models/mm/force_field/coordination_terms.hpp"  // mm_Es, mm_tt, mm_Et: energies of the overlap quantities
#include "models/mm/force_field/dispersion.hpp"        // mm_V6b, mm_c6, mm_V61, mm_V62: dispersion
#include "models/mm/force_field/distributed_charges.hpp"  // mm_Q0: charges on all processes
#include "models/mm/force_field/distributed_energy.hpp"  // mm_energy: the energy on all processes
#include "models/mm/force_field/electrostatic_functions.hpp"  // mm_fv0, mm_fv6, mm_fvll, mm_fqmb: Coulomb, r^-6, tensors
#include "models/mm/force_field/energy_driver.hpp"     // MMEnergy: theory words MM_1 and MM
#include "models/mm/force_field/energy_functions.hpp"  // mm_fpe, mm_feb1, mm_fec ...: radial and angle functions
#include "models/mm/force_field/fit_hooks.hpp"   // mm_ppar, mm_gpar_1p, mm_plot: the hooks of the parametrisation
#include "models/mm/force_field/fragment_library.hpp"  // MmFragLib, mm_inpfrag: the typing rules, read from "$mmfrag"
#include "models/mm/force_field/im_loader.hpp"  // inpim: the IM parameters and fragment library into records
#include "models/mm/force_field/induced_dipoles.hpp"   // mm_h1, mm_fhq, mm_h1mul: induced dipoles
#include "models/mm/force_field/integer_charges.hpp"   // mm_ne: integer charges by level filling
#include "models/mm/force_field/lennard_jones.hpp"     // En612: theory 6-12
#include "models/mm/force_field/linear_terms.hpp"      // mm_U0b, mm_Umb, mm_U0c: charge- and multipole-linear terms
#include "models/mm/force_field/many_body_terms.hpp"   // mm_Emb: many-body angular energy
#include "models/mm/force_field/molecule_setup.hpp"    // MmSystem, mm_str, mm_Lm, mm_r0: per-atom arrays of an energy
#include "models/mm/force_field/multipole_charges.hpp"  // mm_Qmb, mm_Q0bl: multipoles and their charge transfers
#include "models/mm/force_field/multipole_electrostatics.hpp"  // mm_Vm0, mm_Vmm, mm_Vm01, mm_Vmm1: multipole electrostatics
#include "models/mm/force_field/multipole_terms.hpp"   // mm_Qm, mm_Um, dipole kernels, mm_print_ql
#include "models/mm/force_field/overlap_multipoles.hpp"  // mm_Omb: overlap multipoles
#include "models/mm/force_field/overlap_terms.hpp"     // mm_O, mm_Oa, mm_Ob: overlap sums
#include "models/mm/force_field/pair_charges.hpp"      // mm_Q0b, mm_QQb: pair transfers, serial
#include "models/mm/force_field/pair_energy_terms.hpp"  // mm_E0a, mm_Eq, mm_E0b: atomic and pair energies
#include "models/mm/force_field/pair_models.hpp"       // inpmma, mma_energy: theory MMA
#include "models/mm/force_field/parameter_block.hpp"   // MmData, mm_pmem, mm_pn, mm_ita: the parameter block
#include "models/mm/force_field/parameter_index.hpp"   // mm_index, mm_mbij, slots: rows by atom types
#include "models/mm/force_field/parameter_text.hpp"    // inpmm, mm_input, mm_print: the "$mmdata" text
#include "models/mm/force_field/records.hpp"
#include "models/mm/force_field/serial_energy.hpp"     // mm_energy_1p: the energy on one process
#include "models/mm/force_field/serial_charge_setup.hpp"  // mm_Q0a, mm_cq, mm_yqb, mm_qu: starting charges
#include "models/mm/force_field/three_body_terms.hpp"     // mm_angles, mm_E0c: angle energies
#include "models/mm/force_field/triple_charges.hpp"       // mm_Q0c: three-body transfers, serial           // record names
