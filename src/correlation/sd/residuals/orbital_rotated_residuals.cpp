// The orbital gradient of the rotated-orbital doubles methods is the singles
// residual at T1 = 0: the Fock block F_ai and the doubles' couplings to the
// singles through F, (ij|ka) and (ab|cj). Their doubles residual is CCD's
// with the occupied and virtual Fock blocks in place of orbital energies,
// since the rotated orbitals are not canonical.
//
// Tests: the deck cc0d_water (the converged energy against psi4's
// Brueckner doubles, whose singles vanish exactly when this gradient does).
#include "correlation/sd/residuals/orbital_rotated_residuals.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/doubles_residuals.hpp"

namespace qv {

namespace {

// The singles residual at T1 = 0: G1 = F + the doubles' couplings.
void orbital_gradient(const char* F, const char* Ro, const char* Rv, const char* T2, const char* G1, int No, int Nv) {
  const double one = 1.0;
  rsd_add_vo(G1, F, &one, 0, 0, 1, 0.0, No, Nv);
  rsd_XabijYbj(T2, F, G1, No, Nv, -2, 1.0, 1.0);
  rsd_XbijkYbajk(Ro, T2, G1, No, Nv, -1.0, 1.0);
  rsd_XbcajYbcij(Rv, T2, G1, No, Nv);
}

}  // namespace

void r_HT_CC0D(const char* fo, const char* fv, const char* F, const char* W, const char* Ro, const char* K,
               const char* J, const char* Rv, const char* V, const char* T2, const char* G1, const char* G2,
               const char* Qo, const char* Qv, const char* Q4, const char* Q2, int No, int Nv) {
  orbital_gradient(F, Ro, Rv, T2, G1, No, Nv);
  r_HT_CCD(fo, fv, W, K, J, V, T2, G2, Qo, Qv, Q4, Q2, No, Nv, 1);
}

void r_HT_CC02(const char* eo, const char* ev, const char* F, const char* Ro, const char* K, const char* Rv,
               const char* T2, const char* G1, const char* G2, int No, int Nv) {
  const double one = 1.0;
  rsd_add_vvoo(G2, K, &one, 0, 0, 1, 0.0, No, Nv, 0);
  orbital_gradient(F, Ro, Rv, T2, G1, No, Nv);
  rsd_evvoo(G2, T2, eo, ev, No, Nv, 1.0, 1.0, 1);
}

}  // namespace qv
