// Every word beginning with RI reads fit functions; the MP2 words with a
// functional's part also read its grid.
#include "scf/ri/method_rows.hpp"

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr TheoryWord kWords[] = {
    {.word = "RI", .prefix = true, .road = Road::kOther, .fit = true},
    {.word = "RIHFDF", .road = Road::kOther, .grid = true, .fit = true},
    {.word = "RIMP2DF", .road = Road::kOther, .grid = true, .fit = true},
    {.word = "RIMP2DF_PARAM", .road = Road::kOther, .grid = true, .fit = true},
};

}  // namespace

void register_ri_rows() { add_theory_words(kWords); }

}  // namespace qv
