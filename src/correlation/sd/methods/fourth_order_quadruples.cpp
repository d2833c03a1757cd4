// The quadruples terms of the fourth-order gradients' third-order doubles,
// one sequence for the MP4 and the non-canonical series (they differ only
// in the names of their work records).
//
// Tests: the MP4 gradient decks and tests/decks/correlation/pt4_checks.py.
#include "correlation/sd/methods/fourth_order_quadruples.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/residuals/excited_state_terms.hpp"

namespace qv {

void sd_quadruples_doubles(const char* U23, const char* Q23, const char* G, const char* T, const char* K,
                           const char* eo, const char* ev, const char* Qoooo, const char* Qvvoo, const char* Qoo,
                           const char* Qvv, double e2, double nrm, int No, int Nv) {
  rsd_add_vvoo(G, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0);
  sd::cc_quadratic_terms(G, T, T, K, 1.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  sd::cc_quadratic_terms(G, K, T, T, 1.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  rsd_Xbaji(G, No, Nv, 0);
  rsd_evvoo(U23, G, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_evvoo(Q23, T, eo, ev, No, Nv, 0.0, -1.0, -1);
  const double w = -nrm;
  rsd_add_vvoo(Q23, T, &w, 0, 0, 1, -e2, No, Nv, 0);
  rsd_add_vvoo(G, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0);
  sd::cc_quadratic_terms(G, T, T, T, 1.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  rsd_Xbaji(G, No, Nv, 0);
}

}  // namespace qv
