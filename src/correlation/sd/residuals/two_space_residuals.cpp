// CCD in an inner virtual space v inside MP2 over all virtuals u:
//   Gb = P[Kb + 2 fu Tb - 2 Tb fo] everywhere, and on the inner block in
//   addition P[terms of the CCD residual past the diagonal] - E T,
// P X_abij = (X_abij + X_baji) / 2. The inner block's diagonal part is the
// large-space Fock term, which couples v with the rest of u. The CCD terms
// come from r_HT_CCD on the inner amplitudes with its own diagonal (K + D T)
// taken off again, so the residual of CCD is written once. With Nv = Nu the
// whole is the CCD residual with its energy term; with Nv = 0 it is the
// MP2 residual. The local embedding (r_HT_LCCD_MP2, r_TH_LCCD_MP2) takes
// an inner block of both the occupied and the virtual orbitals and the Fock
// terms of the outer space everywhere; its inner CCD terms come the same
// way from r_HT_CCD and r_TH_CCD. The amplitudes and multipliers stay pair
// symmetric, so D T and D Z are taken off after the symmetrisation.
//
// Tests: tests/correlation/sd/ccd_mp2_test.cpp.
#include "correlation/sd/residuals/two_space_residuals.hpp"

#include <cstdio>

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/doubles_residuals.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

const double kOne[1] = {1.0};

// Gb <- Kb + the Fock terms of X over the outer space (before P).
void outer_first_order(const char* Gb, const char* Kb, const char* X, const char* fo, const char* fv, int NO, int NV) {
  rsd_add_vvoo(Gb, Kb, kOne, 0, 0, 1, 0.0, NO, NV, 0);
  rsd_XcbijYca(Gb, X, fv, NO, NV, 1, 2.0, 1.0);
  rsd_XabkjYki(Gb, X, fo, NO, NV, 1, -2.0, 1.0);
}

// G <- G - D X - E X with E = <K|T>, printed; then the inner block of Gb
// gets G added (Q2 scratch).
void add_inner(const char* Gb, const char* G, const char* X, const char* K, const char* T, const char* eo,
               const char* ev, const char* Q2, int NO, int NV, int No, int Nv) {
  double E = 0.0;
  rsd_dot_vvoo(K, T, &E, 0, 0, 1, No, Nv);
  if (master) {
    std::printf("E(CCD)=%12.8lf\n", E);
    std::fflush(stdout);
  }
  const double minus = -E;
  rsd_add_vvoo(G, X, &minus, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_evvoo(G, X, eo, ev, No, Nv, 1.0, -1.0, 1);
  rsd_subset_vvoo(Gb, Q2, NO, NV, No, Nv, 1);
  rsd_add_vvoo(Q2, G, kOne, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_subset_vvoo(Gb, Q2, NO, NV, No, Nv, 0);
}

}  // namespace

void r_HT_CCD_MP2(const char* fo, const char* fu, const char* eo, const char* eu, const char* Kb, const char* Tb,
                  const char* Gb, const char* W, const char* K, const char* J, const char* V, const char* T,
                  const char* G, const char* Qo, const char* Qv, const char* Q4, const char* Q2, int No, int Nv,
                  int Nu) {
  outer_first_order(Gb, Kb, Tb, fo, fu, No, Nu);
  if (Nv > 0) {
    rsd_subset_vvoo(Tb, T, No, Nu, No, Nv, 1);
    // The leading Nv energies of eu are those of the inner space.
    r_HT_CCD(eo, eu, W, K, J, V, T, G, Qo, Qv, Q4, Q2, No, Nv, 0);
    const double minus[1] = {-1.0};
    rsd_add_vvoo(G, K, minus, 0, 0, 1, 1.0, No, Nv, 0);
    add_inner(Gb, G, T, K, T, eo, eu, Q2, No, Nu, No, Nv);
  }
  rsd_Xbaji(Gb, No, Nu, 0);
}

void r_HT_LCCD_MP2(const char* fo, const char* fv, const char* eo, const char* ev, const char* Kb, const char* Tb,
                   const char* Gb, const char* W, const char* K, const char* J, const char* V, const char* T,
                   const char* G, const char* Qo, const char* Qv, const char* Q4, const char* Q2, int NO, int NV,
                   int No, int Nv) {
  outer_first_order(Gb, Kb, Tb, fo, fv, NO, NV);
  if (No > 0 && Nv > 0) {
    rsd_subset_vvoo(Tb, T, NO, NV, No, Nv, 1);
    r_HT_CCD(eo, ev, W, K, J, V, T, G, Qo, Qv, Q4, Q2, No, Nv, 0);
    const double minus[1] = {-1.0};
    rsd_add_vvoo(G, K, minus, 0, 0, 1, 1.0, No, Nv, 0);
    add_inner(Gb, G, T, K, T, eo, ev, Q2, NO, NV, No, Nv);
  }
  rsd_Xbaji(Gb, NO, NV, 0);
}

void r_TH_LCCD_MP2(const char* fo, const char* fv, const char* eo, const char* ev, const char* Kb, const char* Tb,
                   const char* Zb, const char* Gb, const char* W, const char* K, const char* J, const char* V,
                   const char* T, const char* Z, const char* G, const char* Qo, const char* Qv, const char* Q4,
                   const char* Q2, int NO, int NV, int No, int Nv) {
  outer_first_order(Gb, Kb, Zb, fo, fv, NO, NV);
  if (No > 0 && Nv > 0) {
    rsd_subset_vvoo(Tb, T, NO, NV, No, Nv, 1);
    rsd_subset_vvoo(Zb, Z, NO, NV, No, Nv, 1);
    rsd_add_vvoo(G, K, kOne, 0, 0, 1, 0.0, No, Nv, 0);
    r_TH_CCD(eo, ev, W, K, J, V, T, Z, G, Qo, Qv, Q4, Q2, No, Nv, 0);
    // Kb already holds K on the inner block.
    const double minus[1] = {-1.0};
    rsd_add_vvoo(G, K, minus, 0, 0, 1, 1.0, No, Nv, 0);
    add_inner(Gb, G, Z, K, T, eo, ev, Q2, NO, NV, No, Nv);
  }
  rsd_Xbaji(Gb, NO, NV, 0);
}

}  // namespace qv
