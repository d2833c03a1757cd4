// r_D_CISDI: the density of an ionised state E = E_ref + <X|H - E_ref|X>.
// X is an eigenvector of r_HT_CISDI, so the energy's derivative is that
// of the matrix elements at fixed X: each block below is the derivative
// of <X|H - E_ref|X> with respect to the Fock block or integral it
// replaces, one ionised kernel per block. The one-hole and the particle
// parts hold one electron less than the reference in all (trace -1).
//
// Tests: tests/decks/correlation/cisdi_gradient_differences.py (the state's gradient
// against central differences of its energy, 1 and 3 processes).
#include "correlation/sd/densities/ionised_density.hpp"

#include "correlation/sd/kernels/ionised.hpp"

namespace qv {

void r_D_CISDI(const char* Doo, const char* Dvo, const char* Dvv, const char* Poooo, const char* Pvooo,
               const char* Pvvoo, const char* Pvovo, const char* X1, const char* X2, int No, int Nv) {
  rsd_XiYj(Doo, X1, X1, No, -1.0);
  rsd_XaijYj(Dvo, X2, X1, No, Nv, 2.0);
  rsd_XajkYi(Pvooo, X2, X1, No, Nv, -2.0);
  rsd_XakiYakj(Doo, X2, X2, No, Nv, -1.0);
  rsd_XaijYbij(Dvv, X2, X2, No, Nv, 1.0);
  rsd_XaijYakl(Poooo, X2, X2, No, Nv, 1.0);
  rsd_XbikYajk(Pvovo, X2, X2, No, Nv, -1.0);
  rsd_XaikYbjk(Pvvoo, X2, X2, No, Nv, 1.0);
}

}  // namespace qv
