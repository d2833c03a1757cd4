// Molecular basis functions and fragment density fitting.
#pragma once

namespace qv {

void MolBFn();  // task MOLBF
void MolDF();   // task MOLDF

}  // namespace qv
