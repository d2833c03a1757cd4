// Correlated methods.
#pragma once

namespace qv {

void InCore();  // in-memory SCF and correlated methods for small systems
void RIOpt();   // task RIOPT
void RITest();  // task RITEST

}  // namespace qv
