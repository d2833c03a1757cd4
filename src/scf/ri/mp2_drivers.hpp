// Density-fitted MP2 on a Hartree-Fock reference: the pair energies, the
// orbital-relaxed density by the response (Z-vector) equations and the
// energy-weighted density. Integral-direct (EriMP2) or on the stored
// three-index records (EMP2aI). Closed shell (restricted) or unrestricted.
// Energies in hartree; the master's energy buffer holds E(SCF) on entry and
// E(SCF) + E2 on return. "Da", "Db", "D" and "W" receive the relaxed AO
// densities (packed). With the gradient flag they leave the gradient
// densities: "PMM" and either "dJ"/"DJ" with the half transforms
// "VmnoA"/"VmnoB" (EriMP2; the caller frees them) or the value record
// overwritten (EMP2aI). Collective.
#pragma once

namespace qv {

double EriMP2(const char* molecule, const char* basis, const char* fit, const char* Kpr, const char* Krr,
              const char* metric, double cut, double eemin, double convergence, const char* PMM, const char* dJ,
              const char* Ca, const char* Cb, const char* ea, const char* eb, const char* Da, const char* Db,
              const char* D, const char* W, const char* DJ, double* energy, int nc, int oa, int ob, int N,
              int restricted, int M, int four, int gradient, int iterations);
double EMP2aI(const char* index, const char* values, const char* metric, const char* PMM, const char* Ca,
              const char* Cb, double eemin, double convergence, const char* ea, const char* eb, const char* Da,
              const char* Db, const char* D, const char* W, double* energy, int nc, int oa, int ob, int N,
              int restricted, int M, int gradient, int iterations);

}  // namespace qv
