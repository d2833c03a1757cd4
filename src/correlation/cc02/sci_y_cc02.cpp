// Spin-orbital CC02 energy derivatives without a core block: the core form
// with no core orbitals (its Fock part 2 f_ai written as the two halves
// <aj||ij> - <aj||ji> over the antisymmetric integrals).
//
// Tests: tests/correlation/cc02/spin_orbital_residuals_test.cpp.
#include "correlation/cc02/sci_y_cc02.hpp"

#include "correlation/cc02/sci_y_cc02_c.hpp"

namespace qv {

void sci_Y_CC02(double* Y_vo, double* Y_vvoo, const double* h_vo, const double* V_vooo, const double* V_vvoo,
                const double* V_vvvo, const double* T, int n_o, int n_v) {
  const Cc02Counts count{0, n_o, n_v};
  Cc02MoBlocks<const double> mo{};
  const char* names[4] = {"vo", "vooo", "vvoo", "vvvo"};
  const double* blocks[4] = {h_vo, V_vooo, V_vvoo, V_vvvo};
  for (int b = 0; b < 4; ++b) cc02_set(mo, names[b], blocks[b], count);
  sci_Y_CC02_c(cc02_vector<double>(nullptr, nullptr, Y_vo, Y_vvoo, count), {T, cc02_size("vvoo", count)}, mo, count);
}

}  // namespace qv
