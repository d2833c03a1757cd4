// The kernels the QM model's two test benches share: pair weights and
// block scaling (`qm_n3_O1`, `qm_n3_sO`), index and neighbour lists and
// populations (`qm_n3_kDtest`, `qm_n3_ijDtest`, `qm_pop`), the occupation
// print of a density (`qm_t_oD_print`) and the block similarity transform
// (`qm_t_CnmFnnCnm`). The orbital-model bench
// holds them and its dispatcher calls the density-model bench, which uses
// them: below both, no bench calls the other upwards.
#pragma once

#include "models/qm/bench_kernels/bench_utilities.hpp"  // qm_n3_O1, qm_n3_sO, qm_n3_kDtest, qm_n3_ijDtest, qm_pop
#include "models/qm/bench_kernels/occupation_print.hpp"  // qm_t_oD_print
#include "models/qm/bench_kernels/block_transform.hpp"  // qm_t_CnmFnnCnm
