// Two-electron gradient and energy from two-particle density records: a
// record in the integral block format (integral_block_record.hpp) whose
// values are Gamma, without the coincidence factor, over the quartets this
// process stored. The drivers recompute the integrals (or their first
// derivatives) of every entry and contract them with f Gamma, f the
// coincidence factor of the entry. Collective (one sum onto the master).
#pragma once

namespace qv {

struct BasisBlock;

// gradient (3 A doubles, master's) += sum f Gamma d(ij|kl)/dx; returns the
// CPU time of "Two-Electron Gradient" summed over the processes.
double VbbbbxDI(const char* record, double* gradient, const BasisBlock* basis, double tau);
// energy = sum f Gamma (ij|kl), complete on the master (elsewhere this
// process's share); returns the timer's result as VbbbbxDI.
double VbbbbDI(const char* record, double* energy, const BasisBlock* basis, double tau);

}  // namespace qv
