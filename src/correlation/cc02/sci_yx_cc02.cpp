// Spin-orbital CC02 multiplier product without a core block: the outputs
// cleared, then the core form with no core orbitals (the transpose of the
// right product, its intermediates built once instead of inside the output
// loops). For antisymmetric T and Z_vvoo this equals the term-by-term
// product of the model without core; S_vvoo is antisymmetric, so its
// elements with a = b or i = j are zero.
//
// Tests: tests/correlation/cc02/spin_orbital_products_test.cpp.
#include "correlation/cc02/sci_yx_cc02.hpp"

#include "correlation/cc02/sci_yx_cc02_c.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void sci_YX_CC02(double* S_vo, double* S_vvoo, const double* T, const double* Z_vo, const double* Z_vvoo,
                 const double* h_oo, const double* h_vo, const double* h_vv, const double* V_oooo, const double* V_vooo,
                 const double* V_vovo, const double* V_vvoo, const double* V_vvvo, const double* V_vvvv, int n_o,
                 int n_v) {
  const int64_t v = n_v, o = n_o;
  clear(S_vo, v * o, 0);
  clear(S_vvoo, v * v * o * o, 0);
  const Cc02Counts count{0, n_o, n_v};
  Cc02MoBlocks<const double> mo{};
  const char* names[9] = {"oo", "vo", "vv", "oooo", "vooo", "vovo", "vvoo", "vvvo", "vvvv"};
  const double* blocks[9] = {h_oo, h_vo, h_vv, V_oooo, V_vooo, V_vovo, V_vvoo, V_vvvo, V_vvvv};
  for (int b = 0; b < 9; ++b) cc02_set(mo, names[b], blocks[b], count);
  sci_YX_CC02_c(cc02_vector<double>(nullptr, nullptr, S_vo, S_vvoo, count), {T, cc02_size("vvoo", count)},
                cc02_vector<const double>(nullptr, nullptr, Z_vo, Z_vvoo, count), mo, count);
}

}  // namespace qv
