// Four-component relativistic HF and MP2.
#pragma once

namespace qv {

void Energy_HF4(const char* molecule, const char* basis, const char* orbitals, const char* energies,
                const char* gradient, const char* save, const char* theory, int level, int n2, int c2,
                int active, int iterations, const double* convergence, const double* cutoffs);
void Energy_HF4RI(const char* molecule, const char* basis, const char* fit_basis, const char* orbitals,
                  const char* energies, const char* gradient, const char* save, const char* theory, int level,
                  int n2, int c2, int active, int nfit, int iterations, const double* convergence,
                  const double* cutoffs, double fit_cutoff);

}  // namespace qv
