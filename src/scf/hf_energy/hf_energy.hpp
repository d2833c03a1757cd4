// The Hartree-Fock road's energy: integrals, SCF and the correlated method of
// the theory word, and the table of its theory words. The entry points of the folder.
#pragma once
#include "scf/hf_energy/method_dispatch.hpp"  // hf_theory_known, hf_method_check: theory words of the HF road

namespace qv {

// HF-family energy (integrals, SCF, correlated method of the theory word) for the level asked; hartree.
void Energy_HF2(const char* theory, int level);

}  // namespace qv
