// The Kohn-Sham words: the energy dispatch sends them to the Kohn-Sham
// driver; the input reads their functional, grid and fit functions.
// DFT_CNO reads the same groups but takes another road.
#include "dft/ks/method_rows.hpp"

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr TheoryWord ks(const char* w) { return {.word = w, .road = Road::kKohnSham, .dft = 1, .grid = true, .fit = true}; }

constexpr TheoryWord kWords[] = {
    {.word = "DFT",
     .road = Road::kKohnSham,
     .dft = 1,
     .grid = true,
     .fit = true,
     .analytic_scalar = true,
     .direct_by_default = true,
     .no_exact_exchange = true,
     .polarizabilities = true},
    {.word = "TDDFT",
     .road = Road::kKohnSham,
     .dft = 1,
     .grid = true,
     .fit = true,
     .excited = true,
     .density_sets = 3,
     .no_exact_exchange = true},
    {.word = "RIDFT",
     .road = Road::kKohnSham,
     .dft = 1,
     .grid = true,
     .fit = true,
     .first_order_scf = true,
     .functional = "PBE1",
     .hybrids = true},
    {.word = "DFT_N4",
     .road = Road::kKohnSham,
     .dft = 2,
     .grid = true,
     .analytic = true,
     .hybrids = true,
     .four_index_grid = true},
    {.word = "OSDFT",
     .road = Road::kKohnSham,
     .fit = true,
     .first_order_scf = true,
     .density_sets = 2,
     .no_exact_exchange = true},
    {.word = "DFCIS",
     .road = Road::kKohnSham,
     .dft = 1,
     .grid = true,
     .fit = true,
     .states = true,
     .energies_only = true,
     .no_exact_exchange = true},
    ks("LE1DFT"),
    ks("LEDFT"),
    {.word = "DFT_CNO", .road = Road::kOther, .dft = 1, .grid = true, .fit = true},
};

}  // namespace

void register_ks_rows() { add_theory_words(kWords); }

}  // namespace qv
