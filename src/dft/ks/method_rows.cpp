// The Kohn-Sham words: the energy dispatch sends them to the Kohn-Sham
// driver; the input reads their functional, grid and fit functions.
// DFT_CNO reads the same groups but takes another road.
#include "dft/ks/method_rows.hpp"

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr TheoryWord ks(const char* w, int dft, bool grid, bool fit, bool excited = false, bool analytic = false) {
  return {.word = w,
          .road = Road::kKohnSham,
          .dft = dft,
          .grid = grid,
          .fit = fit,
          .excited = excited,
          .analytic = analytic};
}

constexpr TheoryWord kWords[] = {
    ks("DFT", 1, true, true),
    ks("TDDFT", 1, true, true, true),
    ks("RIDFT", 1, true, true),
    ks("DFT_N4", 2, true, false, false, true),
    ks("OSDFT", 0, false, true),
    ks("DFCIS", 1, true, true),
    ks("LE1DFT", 1, true, true),
    ks("LEDFT", 1, true, true),
    {.word = "DFT_CNO", .road = Road::kOther, .dft = 1, .grid = true, .fit = true},
};

}  // namespace

void register_ks_rows() { add_theory_words(kWords); }

}  // namespace qv
