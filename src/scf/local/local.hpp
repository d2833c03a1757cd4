// Local fitted-density methods: the pair-fit family and the sparse local transforms the sparse local HF and MP2.
//
// The folder holds the pair-fit family: the kernels over the pair-atomic fit coefficients (`le_CmnnDnn`, `le_VmmDm`,
// `le_CmnnDm`, `le_Cmon`, `le_Pmon`, `le_Ymon`, `le_DmDnn`, `le_VmmPmvo`, `riDmoo`), the plain and robust pair-fit
// exchange and its gradient densities (`le_FKnn_n3`, `le2_FKnn_n3`, `le_FKnn2_n3`, `le_PKmoo`, `le2_PKmoo`), the SCF
// drivers `le_EHF_n3`, `le2_EHF_n3`, the pair-fit MP2 kernels (`le_E2mvoc`, `le2_E2mvoc`, `le_F1Kno`, `le2_F1Kno`,
// `le_PKmon`, `le2_PKmon`, `riDmDnn`) and drivers `le_EMP2_n3`, `le2_EMP2_n3` (closed shell, relaxed density), the
// energy of theories LEHF_N3, LEHF, LE2HF_N3, LEMP2_N3 and LE2MP2_N3 with the gradients of the four "_N3" words
// (`Energy_LE`) ; the sparse local methods: the half transforms with local orbitals and their back transform and
// contraction (`le_RmnnCno`, `le_QmnnCno`, `le_PmonCno`, `le_RmnnYno`), the per-orbital sorts and their reverses
// (`le_Rmon_sort`, `le_Rmno_sort`, `le_Pmno_sort`, `le_Pmon_sort`, `insert_Rmn`, `insert_Rmo`, `insert_Pmn`,
// `move_ni1`), the transforms to orbital sets and AO blocks (`le_RmnoCnv`, `le_RmnoCnn`, `le_RmnoYnv`, `le_RmnoYnn`,
// `le_PmvoCnv`, `le_Pmvo`), the local exchange (`ri_EKoo`, `le_EKoo`, `ri_FKnn`, `ri_EKvo`, `ri_PJKmoo`, `le_Qno`;
// `ri_EKoo` and `ri_FKnn` also over the inverse metric the SCF holds on every process, `hold_inverse_metric`), the
// SCF drivers `ri_EHF`, `le2_EHF`, the local MP2 over orbital domains (`localFoo`, `localKvo`, `ri_Rvvoo`,
// `local_add_vvoo`, `local_dot_vvoo`, `local_sym_vvoo`, `local_evvoo`, `local_TvvooFoo`, `local_FvvTvvoo`,
// `ri_ELMP2r`), the local MP2 over projected atom domains (`projCno`, `Sno_select`, `sno_select`, `ri_Rnnoo`,
// `local_Fvv`, `local_Tvv`, `local_TabkjFki`, `local_FcaTcbij`, `local_add_Xabij`, `local_TabGba`, `local_Xbaji`,
// its orbital gradient: the density intermediates `local_TacijTbcij`, `local_TabikTabjk`, `ri_Pnnoo`, `projYno`, and
// `ri_ELMP2r_no` with its check by differences), the energy of theories RILHF (with its closed-shell gradient, also
// with four=1, and the term of the shifted metric inverse, `riVxDmm_shift`), RILMP2, RILMP2_NO and LE2HF
// (`Energy_RIL`), also with four=1; the local fitted-density Kohn-Sham SCF `le_EDF` with the integral-direct metric
// terms `le_VmmDm_dir`, `le_VxDmDm_dir` and the energy and gradient of theories LEDFT and LE1DFT (`le_Energy_DFT`,
// called by the DFT driver of dft/ks).
#pragma once

#include "scf/local/local_atom_kernels.hpp"  // local_Fvv, local_Tvv, local_TabkjFki, local_FcaTcbij, local_add_Xabij, local_TabGba, local_Xbaji: atom-domain pair kernels
#include "scf/local/local_dft.hpp"  // le_EDF, le_VmmDm_dir, le_VxDmDm_dir, le_Energy_DFT: local fitted-density DFT (LEDFT, LE1DFT)
#include "scf/local/local_domains.hpp"  // localFoo, localKvo, projCno, Sno_select, sno_select, projYno: local Fock blocks, domains, projectors
#include "scf/local/local_energy.hpp"  // Energy_RIL: the energy of RILHF, RILMP2, RILMP2_NO and LE2HF (hartree)
#include "scf/local/local_exchange.hpp"  // ri_EKoo, le_EKoo, ri_FKnn, ri_EKvo, ri_PJKmoo, le_Qno: local exchange energies and Fock blocks
#include "scf/local/local_hf.hpp"  // ri_EHF, le2_EHF: local sparse RI-HF
#include "scf/local/local_mp2.hpp"  // ri_ELMP2r, local_amplitudes: local MP2 over orbital domains (hartree)
#include "scf/local/local_mp2_projected.hpp"  // ri_ELMP2r_no: local MP2 over projected atom domains with its gradient check
#include "scf/local/local_pair_integrals.hpp"  // ri_Rvvoo, ri_Rnnoo, ri_Pnnoo: pair integrals and their back-contraction
#include "scf/local/local_pair_kernels.hpp"  // local_add_vvoo, local_dot_vvoo, local_sym_vvoo, local_evvoo, local_TvvooFoo, local_FvvTvvoo
#include "scf/local/pair_fit_blocks.hpp"  // le_CmnnDnn, le_VmmDm, le_CmnnDm, le_Cmon, le_Pmon, le_Ymon, le_DmDnn, le_VmmPmvo, riDmoo: pair-fit blocks
#include "scf/local/pair_fit_energy.hpp"  // Energy_LE: the energy of LEHF_N3, LEHF, LE2HF_N3, LEMP2_N3, LE2MP2_N3 (hartree)
#include "scf/local/pair_fit_hf.hpp"      // le_EHF_n3, le2_EHF_n3, le_FKnn_n3, le2_FKnn_n3, le_FKnn2_n3, le_PKmoo, le2_PKmoo: pair-fit HF
#include "scf/local/records.hpp"          // record names of the pair-fit methods
#include "scf/local/sparse_orbital_transforms.hpp"  // le_RmnoCnv, le_RmnoCnn, le_RmnoYnv, le_RmnoYnn, le_PmvoCnv, le_Pmvo: to orbital sets and back
#include "scf/local/sparse_sorts.hpp"  // le_Rmon_sort, le_Rmno_sort, le_Pmno_sort, le_Pmon_sort, insert_Rmn, insert_Rmo, insert_Pmn, move_ni1: per-orbital sorts
#include "scf/local/sparse_transforms.hpp"  // le_RmnnCno, le_QmnnCno, le_PmonCno, le_RmnnYno: sparse half transforms with local orbitals
