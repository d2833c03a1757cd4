// Spin-orbital CC02 energies and residuals without a core block: the core
// form with no core orbitals, whose core blocks and core sums are then empty
// (the terms and their order are those of sci_G_CC02_c).
//
// Tests: tests/correlation/cc02/spin_orbital_residuals_test.cpp.
#include "correlation/cc02/sci_g_cc02.hpp"

#include "correlation/cc02/sci_g_cc02_c.hpp"

namespace qv {

void sci_G_CC02(double* E0, double* E2, double* G_vo, double* G_vvoo, double* f_oo, double* f_vv, const double* h_oo,
                const double* h_vo, const double* h_vv, const double* V_oooo, const double* V_vooo,
                const double* V_vovo, const double* V_vvoo, const double* V_vvvo, const double* T, int n_o, int n_v) {
  const Cc02Counts count{0, n_o, n_v};
  Cc02MoBlocks<const double> mo{};
  const char* names[8] = {"oo", "vo", "vv", "oooo", "vooo", "vovo", "vvoo", "vvvo"};
  const double* blocks[8] = {h_oo, h_vo, h_vv, V_oooo, V_vooo, V_vovo, V_vvoo, V_vvvo};
  for (int b = 0; b < 8; ++b) cc02_set(mo, names[b], blocks[b], count);
  const Cc02Fock<double> F{{}, {f_oo, cc02_size("oo", count)}, {f_vv, cc02_size("vv", count)}, {}, {}, {}};
  sci_G_CC02_c(E0, E2, cc02_vector<double>(nullptr, nullptr, G_vo, G_vvoo, count), F, {T, cc02_size("vvoo", count)}, mo,
               count);
}

}  // namespace qv
