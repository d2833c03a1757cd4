// r_D_CIS: the CIS state's density blocks as products of its vector, in the
// closed-shell normalisation 2 sum T^2 = 1 that r_E_CIS leaves: the
// one-particle blocks are the hole and particle densities of the singly
// excited determinants, the two-particle blocks the Coulomb (4 T_ai T_bj)
// and exchange (-2 T_bi T_aj) products the gradient code contracts with
// (ai|bj) and (ab|ij).
//
// Tests: tests/correlation/sd/cis_test.cpp (traces and blocks against direct
// products, the refused pair) and the CIS0 gradient decks against central
// differences.
#include "correlation/sd/densities/cis_density.hpp"

#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/two_index.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "runtime/process.hpp"

namespace qv {

void r_D_CIS(const char* Doo, const char* Dvv, const char* Dvo, const char* Pvvoo, const char* Pvovo, const char* T,
             const char* U, int No, int Nv, int s1, int s2) {
  const bool reference = s1 == 0 && s2 == 0, transition = s1 == 0 && s2 > 0, state = s1 > 0 && s1 == s2;
  if (!reference && !transition && !state)
    stopf(" CIS density: the pair of states %d, %d is not the reference, a transition from it or one state\n", s1,
          s2);
  if (!state) {
    rsd_add_vo(Doo, nullptr, nullptr, 0, 0, 0, 0.0, No, No);
    rsd_add_vo(Dvv, nullptr, nullptr, 0, 0, 0, 0.0, Nv, Nv);
    if (transition) {
      const double two = 2.0;
      rsd_add_vo(Dvo, U, &two, 0, s2 - 1, 1, 0.0, No, Nv);
    } else {
      rsd_add_vo(Dvo, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv);
    }
    rsd_add_vvoo(Pvvoo, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0);
    rsd_add_vvoo(Pvovo, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0);
    return;
  }
  rsd_add_vo(Dvo, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv);
  const double one = 1.0;
  rsd_add_vo(T, U, &one, 0, s1 - 1, 1, 0.0, No, Nv);
  rsd_XaiYaj(Doo, T, T, No, Nv, -2.0, 0.0);
  rsd_XaiYbi(Dvv, T, T, No, Nv, 2.0, 0.0);
  rsd_XaiYbj(Pvvoo, T, T, No, Nv, 1, 2.0, 0.0);
  rsd_XaiYbj(Pvovo, T, T, No, Nv, -1, -1.0, 0.0);
}

}  // namespace qv
