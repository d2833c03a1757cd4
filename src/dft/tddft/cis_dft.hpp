// CIS-DFT: singlet excited states of a closed-shell Kohn-Sham reference as
// normalised single-excitation amplitudes t_k, each state's energy twice the
// frozen-orbital Kohn-Sham energy of its mixed configuration minus that of
// its triplet one, all states optimised together (preconditioned steps, DIIS,
// each state orthogonal to the lower ones); with degenerate orbitals the asked
// states then one at a time by trust-region Newton steps. Collective; records
// on the master.
#pragma once

#include "dft/tddft/configuration_energies.hpp"
#include "dft/xc/functional_names.hpp"

namespace qv {

// r: the records of FroDFa (the metric factorised in mode 0); Ca, ea the SCF
// orbitals and energies; Enuc the nuclear energy, Escf the ground-state
// energy; E (asked, master) the lowest state energies, ascending (more states
// are solved where the asked count would split a degenerate set). iterations
// < 1 stops the run.
void EDFCIS(const ConfigurationRecords& r, const char* Ca, const char* ea, const FunctionalDescriptor& functional,
            double Enuc, double Escf, double* E, double thr_ints, int asked, int Na, int N, int iterations,
            double thr);

// The 2c + 1 base densities (packed): Co Co^T, then per state the hole
// -Co t^T t Co^T and the particle density Cv t t^T Cv^T.
void dfcisDnn(const char* D, const char* Ca, const char* T, int N, int n, int c);
// G_k = Fvv t_k - t_k Foo (Foo from the hole slot, Fvv from the particle slot
// of F), less its parts along t_k and the states below it in order (order[0]
// the lowest; null: the index order); g (master) the norms. project false:
// the whole G_k (the amplitudes need not be of length 1 or orthogonal).
void dfcisFnn(const char* F, const char* Ca, const char* T, const char* G, double* g, int N, int n, int c,
              const int* order = nullptr, bool project = true);

}  // namespace qv
