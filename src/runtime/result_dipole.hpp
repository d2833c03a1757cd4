// Which density the dipole of the result block ("Dipole") belongs to. The
// dipole of an energy is its derivative by the field (the field adds +f.mu to
// the energy): the SCF's for the SCF, the relaxed density's for a correlated
// energy or a state. A method whose energy has no such density at this task
// says so, and "Dipole" keeps the SCF reference's for the callers that read it.
#pragma once

#include <cstdint>

namespace qv {

enum class DipoleOf : int32_t {
  kEnergy = 0,     // the derivative of the result block's energy
  kReference = 1,  // the SCF reference's, beside a correlated energy: printed and named so
  kNone = 2,       // none of this energy: the result block leaves the dipole out
  kExpectation = 3,  // the expectation value of the state's own (unrelaxed) density: printed and named so
};

// Master: every evaluation starts as kEnergy (the energy dispatch sets it).
void set_dipole_of(DipoleOf kind);
// Master: kEnergy where nothing was set.
DipoleOf dipole_of();
// Master: kReference with the line naming it, beside theory word's energy.
void dipole_of_reference(const char* word);
// Master: kExpectation with the line naming it, and saying that task GRADIENT
// gives the relaxed dipole where at_gradient is set.
void dipole_of_expectation(const char* word, bool at_gradient);
// Master: kNone with the line saying why (why: the rest of the sentence,
// e.g. "its relaxed density comes with task GRADIENT").
void no_dipole_of_energy(const char* word, const char* why);

}  // namespace qv
