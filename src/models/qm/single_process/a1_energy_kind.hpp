// Model kind -16 of the single-process QM energy: the a1 block density of
// the start matrix F0 solved to the charge model's per-atom populations,
// its model energy and the nuclear gradient with the density's response
// (through F0 and through the charge-model targets).
#pragma once

#include <cstdint>

#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {

// c as given to qm_energy_1p (results cleared, sizes and counts checked);
// offsets and wgrp the function offsets and weighted-form groups of the
// first set, n and m the two sets' sizes.
void qm_a1_energy_1p(const Qm1pCall& c, const int32_t* offsets, const int32_t* wgrp, int n, int m, int nalpha,
                     int nbeta);

}  // namespace qv
