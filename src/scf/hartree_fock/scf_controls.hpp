// The control values of the SCF drivers, read after "scf_data".
#pragma once

#include <cstdint>

#include "control/runtime/records.hpp"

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

// The master reads "scf_data" into scf (rec::scf_data::kBytes) and the
// control records into c, and prints a field that is not zero; both are
// then broadcast. Collective.
void read_scf_controls(unsigned char* scf, ScfControl& c);

}  // namespace qv
