// Kohn-Sham energies with frozen orbitals of configurations whose spin
// densities combine a few base densities, the state energies they weight,
// and the derivative of the sum of the state energies with respect to each
// base density. Collective; arrays and records on the master.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

struct ConfigurationRecords {
  const char* molecule;
  const char* basis;
  const char* fit;
  const char* grid;
  const char* H0;       // core Hamiltonian, packed
  const char* metric;   // the factorised fit metric ("invA")
  const char* weights;  // the grid weights of the fine point set
};

// n base densities (packed, one after another in `in`); p (n x 2m,
// column-major): column 2j the alpha, 2j + 1 the beta density of
// configuration j; q (m x s): state k = sum_j q(j, k) E_j + Enuc. Out: E (s),
// the configuration terms Eh, EJ, Ex, Ec (m each), and in `out` the n packed
// derivative matrices dE_total/dD_d, E_total the sum of the state energies.
// invert, shift: the metric mode and parameter of the SCF (dfeqn).
void FroDFa(const ConfigurationRecords& r, const char* out, const char* in, double* E, const double* p,
            const double* q, const double* Enuc, double* Eh, double* EJ, double* Ex, double* Ec,
            const FunctionalDescriptor& functional, int n, int m, int s, double thr, int invert, double shift);

}  // namespace qv
