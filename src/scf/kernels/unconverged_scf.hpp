// The end of a run whose SCF reached its iteration limit: no method is built
// on the orbitals of the last pass.
#pragma once

namespace qv {

// Collective, after an SCF loop: when the loop wrote 0 to "scf_conv" (its
// last pass missed the threshold), every process ends with the one line of
// stop_at_limit (" SCF not converged in <iterations> iterations: no energy is
// given as a result; raise "iterations" in $scf") and status 1: called after
// the SCF's report, before the correlated step, the response and the
// gradient. Returns when the SCF converged or the loop keeps no such record.
void refuse_unconverged_scf();

}  // namespace qv
