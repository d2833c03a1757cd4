// Model parametrisation and atom typing.
//
//   molecule_paths.hpp  molecule file paths (dfnmol) and the raa plot (plot_raa)
//   training_list.hpp   the training-set list of group "file" (param_list, kfpar, TrainingSetEntry)
//   training_molecule.hpp  a training molecule's reference data (param_inpmol, TrainingMolecule)
//   objective.hpp       the fit objective over processes with its gradient and Gauss-Newton Hessian
//                       (param_func), parameter activity (param_qcheck), scheduling (param_sched),
//                       the restraint penalty (param_fp4)
//   parameter_list.hpp  fit parameters and ties of group "parameter" (param_inpp), restraint
//                       rows of group "function" (param_inpf)
//   potential_report.hpp the report files of reference potentials and errors (param_fesp)
//   property_vector.hpp the per-molecule property vector: layout, family values and derivatives,
//                       reference, weighting and breakdown (param_fmol, param_f0mol, param_wmol,
//                       param_ffmol)
//   reactions.hpp       reactions of group "reaction" and the atomisation reactions (inp_react,
//                       at_react, print_react)
//   environments.hpp    bonded atom environments: radii of group "rb", bond matrices, neighbourhoods,
//                       signatures (abt_rab_r, abt_br, abt_bn, abt_ca, abt_oa, abt_cmpn, abt_pab)
//   atom_types.hpp      the atom-type statistics of task ABT: type table, class names,
//                       the listing and the typing block (mol_abt, abt_sqm, abt_sc)
//   charge_statistics.hpp the reference-charge statistics of task NQ (mol_nq, mol_nq_po) and
//                       the charges as type labels (mol_nqs, abt_snq)
//   fit_iteration.hpp   the restricted-Newton fit with its line search on the radius (param_fit)
//   fit_report.hpp      the report of residuals, reactions and restraints (param_print)
//   parametrize.cpp     Parametrize: the QM, BM, DM, MM0, MM and IM fits (the MM-type families
//                       typing their molecules by the fragment library first), the NQ and
//                       ABT statistics
//   dm_type_distances.hpp orientation-free distances of one- and two-centre density blocks
//                       (dmt_ddii, dmt_ddij and their objectives, the bond frame dmt_dijz)
//   dm_type.hpp         task DMTYPE (DMType): block extraction, grouping, the distance
//                       matrices and their embedding (XdistN3, anndist)
//   fm_test.cpp         task FMTEST (FmTest): minimal-basis matrices of "mbf", their
//                       orbitals, densities and populations, or the QM test bench
#pragma once

namespace qv {

void DMType();                   // task DMTYPE
void FmTest();                   // task FMTEST
void Parametrize(int family);    // 8 QM, 6 DM, 5 BM, 3 IM, 2 MM, 1 MM0, -4 NQ, -5 ABT

}  // namespace qv
