// CCD in an inner virtual space v inside MP2 over all virtuals u:
//   Gb = P[Kb + 2 fu Tb - 2 Tb fo] everywhere, and on the inner block in
//   addition P[terms of the CCD residual past the diagonal] - E T,
// P X_abij = (X_abij + X_baji) / 2. The inner block's diagonal part is the
// large-space Fock term, which couples v with the rest of u. The CCD terms
// come from r_HT_CCD on the inner amplitudes with its own diagonal (K + D T)
// taken off again, so the residual of CCD is written once. With Nv = Nu the
// whole is the CCD residual with its energy term; with Nv = 0 it is the
// MP2 residual.
//
// Tests: tests/correlation/sd/ccd_mp2_test.cpp.
#include "correlation/sd/residuals/two_space_residuals.hpp"

#include <cstdio>

#include "control/runtime/process.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/residuals/doubles_residuals.hpp"

namespace qv {

namespace {

const double kOne[1] = {1.0};

}  // namespace

void r_HT_CCD_MP2(const char* fo, const char* fu, const char* eo, const char* eu, const char* Kb, const char* Tb,
                  const char* Gb, const char* W, const char* K, const char* J, const char* V, const char* T,
                  const char* G, const char* Qo, const char* Qv, const char* Q4, const char* Q2, int No, int Nv,
                  int Nu) {
  rsd_add_vvoo(Gb, Kb, kOne, 0, 0, 1, 0.0, No, Nu, 0);
  rsd_XcbijYca(Gb, Tb, fu, No, Nu, 1, 2.0, 1.0);
  rsd_XabkjYki(Gb, Tb, fo, No, Nu, 1, -2.0, 1.0);
  if (Nv > 0) {
    rsd_subset_vvoo(Tb, T, No, Nu, No, Nv, 1);
    // The leading Nv energies of eu are those of the inner space.
    r_HT_CCD(eo, eu, W, K, J, V, T, G, Qo, Qv, Q4, Q2, No, Nv, 0);
    double E = 0.0;
    rsd_dot_vvoo(K, T, &E, 0, 0, 1, No, Nv);
    if (master) {
      std::printf("E(CCD)=%12.8lf\n", E);
      std::fflush(stdout);
    }
    const double minus[2] = {-1.0, -E};
    rsd_add_vvoo(G, K, minus, 0, 0, 1, 1.0, No, Nv, 0);
    rsd_add_vvoo(G, T, minus + 1, 0, 0, 1, 1.0, No, Nv, 0);
    rsd_evvoo(G, T, eo, eu, No, Nv, 1.0, -1.0, 1);
    rsd_subset_vvoo(Gb, Q2, No, Nu, No, Nv, 1);
    rsd_add_vvoo(Q2, G, kOne, 0, 0, 1, 1.0, No, Nv, 0);
    rsd_subset_vvoo(Gb, Q2, No, Nu, No, Nv, 0);
  }
  rsd_Xbaji(Gb, No, Nu, 0);
}

}  // namespace qv
