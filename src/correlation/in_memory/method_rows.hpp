// The theory words that only the in-memory path runs.
#pragma once

namespace qv {

// Declares the words CISDT and UCI(K): off the in-memory path they have no
// method, and the Hartree-Fock driver refuses them before its SCF.
void register_in_memory_rows();

}  // namespace qv
