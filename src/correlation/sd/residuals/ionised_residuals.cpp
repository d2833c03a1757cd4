// r_HT_CISDI: one fixed list of kernel calls, linear in X. The one-hole
// rows first (orbital energy, F and vooo couplings to X2), then the
// two-hole-one-particle rows (F and vooo couplings to X1, the diagonal, the
// hole-hole and particle-hole ladders).
//
// Tests: tests/correlation/sd/ionised_states_test.cpp (the matrix against a
// spin-orbital determinant Hamiltonian built from the same integrals).
#include "correlation/sd/residuals/ionised_residuals.hpp"

#include "correlation/sd/kernels/ionised.hpp"
#include "correlation/sd/records/ionised_vector_ops.hpp"

namespace qv {

void r_HT_CISDI(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                const char* J, const char* X1, const char* X2, const char* G1, const char* G2, int No, int Nv) {
  rsd_eo(G1, X1, eo, No, 1, 0.0, 1.0);
  rsd_XaijYai(X2, F, G1, No, Nv, 1.0, 1.0);
  rsd_XaijkYajk(X2, Ro, G1, No, Nv, -1.0);
  rsd_XaiYj(G2, F, X1, No, Nv, 1.0, 0.0);
  rsd_XakijYk(G2, Ro, X1, No, Nv, -1.0, 1.0);
  rsd_evoo(G2, X2, eo, ev, No, Nv, 1.0, 1.0, 1);
  rsd_XijklYakl(G2, W, X2, No, Nv);
  rsd_XabikYbkj(G2, K, X2, No, Nv);
  rsd_XabkjYbik(G2, J, X2, No, Nv);
  rsd_XabkiYbkj(G2, J, X2, No, Nv);
}

}  // namespace qv
