// Entry check of the core-potential drivers. Internal to the one-electron
// integrals.
#pragma once

namespace qv {

struct BasisBlock;
struct EcpEntry;

// Stops the run with one line naming `who`, the atom and the limit when an
// entry of ecp that will be used exceeds what the kernels hold: more than 8
// terms in a part, more than 4 channels, a local power other than 1 or 2,
// or a basis degree plus the derivative order above 9. Every process checks
// the same data before any message; the master prints the line.
void ecp_check(const char* who, const BasisBlock* basis, const EcpEntry* ecp, int order);

}  // namespace qv
