// The density-fitted Hartree-Fock energy driver and the three-index set-up.
#pragma once

namespace qv {

// The steps of the electrostatic potential at the "$espmap" points live on
// a floor above this driver: its caller hands them in.
struct EspSteps {
  // After the one-electron integrals, with n > 0 placed points: the charges
  // "esp_q" into "H" and their energy with the nuclei into *enn.
  void (*charges)(double* enn, int n, double cut, int four);
  // After the SCF: n < 0 places the points on the surface (level and probe
  // exponent) and makes "esp_n" positive; then the potential into "esp_v".
  void (*potential)(const double* surface, int n, double cut, int four);
};

// The fitted singles-doubles methods live on a floor above this driver:
// its caller hands them in. serves(method) is 1 for the method names (the
// theory word without "RI") that run; run takes the three-index index and
// value records, the metric, "Fa", the sorted orbitals, {ESCF, 0}, the
// energy block, the method name, Nc, No, Nv, N, the number of states and
// the chosen one, the fit size and the two thresholds, and leaves the total
// energy in the block's slot 0 (master; the excited state "CCSDSD" in the
// slot of the chosen state).
struct FittedSd {
  int (*serves)(const char* method);
  void (*run)(const char* index, const char* values, const char* metric, const char* fock, const char* cmo,
              const double* eref, double* E, const char* method, int Nc, int No, int Nv, int N, int nstates,
              int state, int M, const double* conv);
};

// The density-fitted AO-basis bench ("RI_R_<method>") lives on a floor
// above this driver: its caller hands it in. check refuses, before any
// integral, what the bench cannot run (word, level, restricted, na, nb, nc,
// n, fit size, direct); run takes the driver's records after the SCF with
// the orbitals core first (master: word, nuclear repulsion, atoms, fit
// size, n, nc, na).
struct FittedBench {
  void (*check)(const char* word, int level, int restricted, int na, int nb, int nc, int n, int nfit, int direct);
  void (*run)(const char* word, double enn, int natom, int nfit, int n, int nc, int na);
};

// Density-fitted HF-family energy over the fit basis "Basis2" for the theory
// word and level (0 energy); hartree. With auxiliary charges of "Basis3"
// ("esp_na" > 0) it adds their potential to "H", writes their metric
// "esp_V" and the projections "esp_va" of the density. Without esp steps an
// "$espmap" stops; without sd the fitted singles-doubles words stop before
// the SCF, without bench the words "RI_R_". Collective.
void Energy_HF2RI(const char* theory, int level, const EspSteps* esp = nullptr, const FittedSd* sd = nullptr,
                  const FittedBench* bench = nullptr);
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
