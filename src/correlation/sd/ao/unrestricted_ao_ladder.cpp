// The AO-basis ladder per spin block: T_nm(ij) = sum_ab C_na T_abij C_mb,
// G_nm(ij) = sum_ls (nl|ms) T_ls(ij), G_abij += sum_nm C_na G_nm(ij) C_mb.
// The same-spin pair lists are symmetric (block (j, i) the transpose of
// (i, j)), so only i <= j is contracted; the mixed block has no such
// symmetry. Timed under "vvvvoo terms" like the MO ladder kernel.
//
// Tests: the decks tests/decks/correlation/usd_*_v4 (energies with the AO
// ladder against those over the stored four-virtual integrals).
#include "correlation/sd/ao/unrestricted_ao_ladder.hpp"

#include "correlation/sd/ao/pair_exchange.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "runtime/timer.hpp"

namespace qv {

void u_H22nn(const char* I, const char* Ca, const char* Cb, const char* Taa_nn, const char* Tbb_nn, const char* Tab_nn,
             const char* Gaa_nn, const char* Gbb_nn, const char* Gab_nn, const char* Taa, const char* Tbb,
             const char* Tab, const char* Gaa, const char* Gbb, const char* Gab, int N, int Nc, int Noa, int Nob,
             int Nva, int Nvb) {
  timer("vvvvoo terms", '-');
  usd_CnaCnbXabij(Taa, Taa_nn, Ca, Ca, N, Nc, Noa, Noa, Nva, Nva);
  usd_CnaCnbXabij(Tbb, Tbb_nn, Cb, Cb, N, Nc, Nob, Nob, Nvb, Nvb);
  usd_CnaCnbXabij(Tab, Tab_nn, Ca, Cb, N, Nc, Noa, Nob, Nva, Nvb);
  FKnnooI(Gaa_nn, Taa_nn, I, Noa, Noa, 1);
  FKnnooI(Gbb_nn, Tbb_nn, I, Nob, Nob, 1);
  FKnnooI(Gab_nn, Tab_nn, I, Noa, Nob, 0);
  usd_CnaCnbXnnij(Gaa, Gaa_nn, Ca, Ca, N, Nc, Noa, Noa, Nva, Nva);
  usd_CnaCnbXnnij(Gbb, Gbb_nn, Cb, Cb, N, Nc, Nob, Nob, Nvb, Nvb);
  usd_CnaCnbXnnij(Gab, Gab_nn, Ca, Cb, N, Nc, Noa, Nob, Nva, Nvb);
  timer("vvvvoo terms", '+');
}

}  // namespace qv
