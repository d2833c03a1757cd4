// The control values of the SCF drivers, read after "scf_data".
#pragma once

#include <cstdint>

#include "runtime/records.hpp"

namespace qv {

struct ScfControl {
  int32_t state[3];  // requested state, current state, number of states
  int32_t dual, nb1, n_lead, nactive, na_lead, nb_lead, ncore_lead;
  int32_t v_typ, v_alg, direct, esp_n, magnetic, ci_v4, ci_niter, ci_ndiis[2];
  double field[3];
  double esp_d[2];
  double ci_ecut;
  char keys[rec::kWordBytes];
};

// The fields of "scf_data" the drivers use.
struct ScfData {
  int32_t n, nfit, na, nb, nc, natom;  // functions, fit functions, electrons by spin, core orbitals, atoms
  int32_t four, necp, restricted;      // relativistic level, ECP count, restricted switch
  int32_t iterations, procedure, invert;
  double cut, threshold, vcut;  // integral cut-off, convergence, fit cut-off
  double eemin;                 // smallest orbital-energy difference of the correlated methods
  double wv;                    // top weight of the correlation-potential ladder
};

// The master reads "scf_data" and the control records into c, and prints a
// field that is not zero; both are then broadcast and the view of
// "scf_data" is returned. Collective.
ScfData read_scf_controls(ScfControl& c);

}  // namespace qv
