// Filling of the AO-basis bench records from the Hartree-Fock driver's
// compact records: packed triangles unpacked to full matrices, the
// per-process integral block record expanded to the full four-index array.
#pragma once

namespace qv {

// ci_Snn, ci_Hnn from the packed "S", "H"; ci_Vnnnn from the integral block
// record (all eight positions of each integral); with M > 0 ci_Snm as a
// copy of the mixed overlap (N M values) and ci_Smm unpacked from the packed
// second-basis overlap. One process; work from the arena.
void rnCIInt(const char* Snn, const char* Hnn, const char* Vnnnn, const char* Snm, const char* Smm, const char* S,
             const char* H, const char* integrals, const char* Sfp, const char* Spp, int N, int M);

}  // namespace qv
