// Nuclear gradient of the fitted-density Kohn-Sham energy. Collective; the
// master writes the gradient record (3 per atom, hartree/bohr).
#pragma once

#include "dft/ks_scf/fitted_scf.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

struct BasisBlock;

// One-electron, core-potential and field terms, the three-index and metric
// terms of the fitted Coulomb and potential, and the exchange-correlation
// term of the fitted spin densities (grid weights included), from the
// records the SCF left ("W", "D", "Da", "Db", "da", "db", "fa", "fb").
void DFEx(const FittedScfRecords& r, const char* gradient, const rec::ScfSettings& scf,
          const FunctionalDescriptor& functional, const double* field, int hamiltonian);

// The derivative of the default metric mode beyond that of A^-1: with "invert"=2 (and any mode
// but 0 and 1, which the fit equations solve the same way) the fits are
// x = M b, M = (A+s)^-1 (A+2s) (A+s)^-1, so each metric term X_k^T dA E_k of the exact inverse
// (X_k, E_k fitted vectors) gains -z(X_k)^T dA z(E_k), z(x) = s (A+2s)^-1 x; nothing for the other
// modes or s = 0. X and E: count vectors of m on the master; the factor from record "invA".
// Collective.
void DFExMetricMode(double* G, const double* X, const double* E, const BasisBlock* fit, int count,
                    const char* factor, int invert, double shift);

}  // namespace qv
