// The AO-basis ladder: T_nm(ij) = sum_ab C_na T_abij C_mb, then
// G_nm(ij) = sum_ls (nl|ms) T_ls(ij) for i <= j (the blocks of a symmetric
// pair list are transposes), then G_abij += sum_nm C_na G_nm(ij) C_mb. Timed
// under "vvvvoo terms" like the MO ladder kernel, so the two compare.
//
// With the pair combinations of the integrals (VnnPMI) the AO step is
// FKnnooPM, two products per batch of pairs.
//
// Tests: tests/correlation/sd/residuals_test.cpp (against the MO ladder on
// "ci.Rvvvv").
#include "correlation/sd/ao/ao_ladder.hpp"

#include "correlation/sd/ao/pair_exchange.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "runtime/timer.hpp"

namespace qv {

void r_H22Tnn(const char* I, const char* C, const char* Tnn, const char* Gnn, const char* T, const char* G, int N,
              int Nc, int No, int Nv) {
  timer("vvvvoo terms", '-');
  rsd_CnaCnbXabij(T, Tnn, C, N, Nc, No, Nv);
  FKnnooI(Gnn, Tnn, I, No, No, 1);
  rsd_CnaCnbXnnij(G, Gnn, C, N, Nc, No, Nv);
  timer("vvvvoo terms", '+');
}

void r_H22Tnn(const PairCombinations& W, const char* I, const char* C, const char* Tnn, const char* Gnn, const char* T,
              const char* G, int N, int Nc, int No, int Nv) {
  if (!W.ready()) {
    r_H22Tnn(I, C, Tnn, Gnn, T, G, N, Nc, No, Nv);
    return;
  }
  timer("vvvvoo terms", '-');
  rsd_CnaCnbXabij(T, Tnn, C, N, Nc, No, Nv);
  FKnnooPM(Gnn, Tnn, W, No);
  rsd_CnaCnbXnnij(G, Gnn, C, N, Nc, No, Nv);
  timer("vvvvoo terms", '+');
}

}  // namespace qv
