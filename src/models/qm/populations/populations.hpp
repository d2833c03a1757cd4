// Charges, populations, bond indices and orbital print of the QM model on
// atom-blocked matrices: the entry points of the folder. The single-process
// energy, the density-model bench (`qm_bond`), the DM model and the
// parametrisation (`qm_D3nn`, `qm_d0Cno`, `qm_D0o`) call them; QM_N3, FMTEST and
// the orbital bench the analyses of a converged density (`qm_n3_pop`, ...).
#pragma once

#include "models/qm/populations/analysis_kernels.hpp"  // qm_qu, qm_qn, qm_mab, qm_bond, qm_dpop, qm_qq, qm_D3nn, qm_d0Cno, qm_D0o, qm_ceprint
#include "models/qm/populations/n3_analyses.hpp"  // qm_n3_pop, qm_n3_bond2, qm_bondmm, qm_n3_Cpop, qm_bond11: analyses of a converged density and its orbitals
