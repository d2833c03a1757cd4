// Theory QM_N2F counts the fragments of the molecule and computes nothing.
#include "models/qm/energy/n2f_driver.hpp"

#include <algorithm>
#include <cstdio>

#include "runtime/process.hpp"

namespace qv {

void qm_n2f_energy(QmRun& r) {
  if (r.mult != 1) stop_together(" QM_N2F: multiplicity %d; the fragment count needs 1\n", r.mult);
  if (!master) return;
  // It counts the fragments and computes nothing: zeros, said so.
  if (r.E) *r.E = 0.0;
  if (r.G) std::fill_n(r.G, 3 * int64_t{r.natm}, 0.0);
  if (r.M) std::fill_n(r.M, 3, 0.0);
  std::printf(" M = %d\n", r.natm > 0 ? r.frag[r.natm - 1] + 1 : 0);
  std::printf(" QM_N2F: fragment count only, no energy\n");
  std::fflush(stdout);
}

}  // namespace qv
