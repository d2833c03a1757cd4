// r_E_CCSDI: each step takes the Rayleigh quotient E = <X|HX> / <X|X> in the
// spin-adapted metric, the residual r = HX - E X, and moves X by -r over the
// diagonal (-eo_i and ev_a - eo_i - eo_j): at a fixed point r = 0, so X is
// a right eigenvector of the non-symmetric product. The vector is never
// normalised. Decisions are the master's, broadcast as flags.
//
// Tests: tests/correlation/sd/ccsdi_product_test.cpp (the last vector an
// eigenvector of the brute-force transformed Hamiltonian, 1-3 processes);
// decks tests/decks/correlation/ccsdi_water.in (a determinant-space
// reference from psi4's integrals) and ccsdi_water_dz.in (NWChem's IP-EOM-CCSD).
#include "correlation/sd/methods/ccsdi_states.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/residuals/ccsdi_residuals.hpp"

namespace qv {

using namespace sd_rec;

namespace {

// Y = e Y + w X on both parts (w read on the master).
void ion_axpy(const char* Y1, const char* Y2, const char* X1, const char* X2, const double* w, double e, int No,
              int Nv) {
  rsd_add_vo(Y1, X1, w, 0, 0, w != nullptr ? 1 : 0, e, 1, No);
  usd_add_vvoo(Y2, X2, w, 0, 0, w != nullptr ? 1 : 0, e, No, No, 1, Nv);
}

// <X|Y> in the spin-adapted metric (master).
double ion_dot(const char* X1, const char* X2, const char* Y1, const char* Y2, int No, int Nv) {
  double s = 0.0;
  rsd_dot_o(X1, Y1, &s, 0, 0, 1, No);
  rsd_dot_voo(X2, Y2, &s, 0, 0, 1, No, Nv);
  return s;
}

}  // namespace

void r_E_CCSDI(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
               double thr, const char* Rvovo, const char* Rvvvo, const char* T1, const char* T2, const char* X1,
               const char* X2, const double* Eref, double* E, int No, int Nv, int maxit) {
  rsd_alloc(kGo, No, 1, 0, 0, 1);
  rsd_alloc(kGvoo, Nv, No, 1, No, 1);
  const double one = 1.0;
  ion_axpy(X1, X2, X1, X2, nullptr, 0.0, No, Nv);
  if (master && No > 0) disk_write(X1, 8 * static_cast<int64_t>(No - 1), &one, 8);
  // The elements of the transformed Hamiltonian depend on T only.
  const CcsdiHbar hbar = ccsdi_hbar(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, T1, T2, No, Nv);
  double lambda = 0.0;
  bool converged = false;
  int it = 0;
  for (; it < maxit && !converged; ++it) {
    r_HT_CCSDI(hbar, X1, X2, kGo, kGvoo);
    const double xy = ion_dot(X1, X2, kGo, kGvoo, No, Nv), xx = ion_dot(X1, X2, X1, X2, No, Nv);
    if (master) lambda = xy / xx;
    const double ml = -lambda;
    ion_axpy(kGo, kGvoo, X1, X2, &ml, 1.0, No, Nv);
    const double g = std::sqrt(ion_dot(kGo, kGvoo, kGo, kGvoo, No, Nv));
    int32_t flag = master && thr >= g ? 1 : 0;
    if (master) {
      std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf\n", it, lambda, g);
      std::fflush(stdout);
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged) break;
    rsd_eo(X1, kGo, eo, No, -1, 1.0, -1.0);
    rsd_evoo(X2, kGvoo, eo, ev, No, Nv, 1.0, -1.0, -1);
  }
  // The step after the last product is undone: X stays the vector whose
  // product gave lambda.
  if (!converged && it > 0) {
    rsd_eo(X1, kGo, eo, No, -1, 1.0, 1.0);
    rsd_evoo(X2, kGvoo, eo, ev, No, Nv, 1.0, 1.0, -1);
  }
  if (master) {
    if (!converged) std::printf(" CCSDI did not converge in %d iterations; the last energy stands\n", maxit);
    *E = *Eref + lambda;
    std::fflush(stdout);
  }
  rsd_print_o(X1, 0, No, 16, 0.1);
  disk_free(kGvoo);
  disk_free(kGo);
}

}  // namespace qv
