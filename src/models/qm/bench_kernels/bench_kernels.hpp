// The kernels the QM model's two test benches share: the entry points of the
// folder (none built yet): pair weights and block scaling (`qm_n3_O1`,
// `qm_n3_sO`), the occupation print of a density (`qm_t_oD_print`) and the
// block similarity transform (`qm_t_CnmFnnCnm`). The orbital-model bench
// holds them and its dispatcher calls the density-model bench, which uses
// them: below both, no bench calls the other upwards.
#pragma once
