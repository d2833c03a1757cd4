// The density-fitted Hartree-Fock energy driver and the three-index set-up.
#pragma once

namespace qv {

// Density-fitted HF-family energy over the fit basis "Basis2" for the theory
// word and level (0 energy); hartree. Collective.
void Energy_HF2RI(const char* theory, int level);
// Shell-pair estimates, the atom-to-process plan (Kpr, Krr; master) and,
// when named, the fit-shell table (every process), the nuclear attraction
// of every fit function (master), each process's two-centre fit records
// (pair_index, pair_values: charge and potentials conserved, metric
// eigenvalues below eps dropped), three-index records (index, values) and
// their magnetic-field derivatives (magnetic_index, magnetic_values; not
// with four != 0). Collective.
void riintV(const char* molecule, const char* basis, const char* fit, const char* estimates, const char* Kpr,
            const char* Krr, double tau, double eps, const char* fit_shells, const char* nuclear,
            const char* pair_index, const char* pair_values, const char* index, const char* values,
            const char* magnetic_index, const char* magnetic_values, int four, int by_degree);

}  // namespace qv
