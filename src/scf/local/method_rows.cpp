// The pair-fitted and sparse local words: fit functions, and the driver each takes.
#include "scf/local/method_rows.hpp"

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr TheoryWord pair_fit(const char* w) { return {.word = w, .road = Road::kPairFit, .fit = true}; }
constexpr TheoryWord local_fit(const char* w) { return {.word = w, .road = Road::kLocalFit, .fit = true}; }
constexpr TheoryWord energies_only(TheoryWord w) {
  w.energies_only = true;
  return w;
}

// The plain words and the robust "_N3" ones fit through their pair blocks;
// LE2HF and the RIL words take the sparse local driver.
constexpr TheoryWord kWords[] = {energies_only(pair_fit("LEHF")),      pair_fit("LEHF_N3"), pair_fit("LEMP2_N3"),
                                 pair_fit("LE2HF_N3"),  pair_fit("LE2MP2_N3"), local_fit("LE2HF"),
                                 local_fit("RILHF"),    local_fit("RILMP2"),   local_fit("RILMP2_NO")};

}  // namespace

void register_local_rows() { add_theory_words(kWords); }

}  // namespace qv
