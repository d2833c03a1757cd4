// The words of the fitted Hartree-Fock driver: every one reads fit functions;
// the MP2 words with a functional's part also read its grid. The words it
// does not run (the local fitted ones) are declared by their own folder.
#include "scf/ri/method_rows.hpp"

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr TheoryWord fitted(const char* w) { return {.word = w, .road = Road::kOther, .fit = true}; }
// Energies only: the fitted correlated words, the benches and the tests.
constexpr TheoryWord fitted_energy(const char* w, bool states = false) {
  return {.word = w, .road = Road::kOther, .fit = true, .states = states, .energies_only = true};
}

constexpr TheoryWord kWords[] = {
    fitted("RIHF"),
    fitted("RIMP2"),
    {.word = "RIHFDF", .road = Road::kOther, .grid = true, .fit = true},
    {.word = "RIMP2DF", .road = Road::kOther, .grid = true, .fit = true, .energies_only = true},
    {.word = "RIMP2DF_PARAM", .road = Road::kOther, .grid = true, .fit = true, .energies_only = true},
    fitted_energy("RICIS", true),
    fitted_energy("RIMP4"),
    fitted_energy("RIMP3"),
    fitted_energy("RIMP4D"),
    fitted_energy("RIMP4DQ"),
    fitted_energy("RIMP4SDQ"),
    fitted_energy("RIMP4SDTQ"),
    fitted_energy("RICID"),
    fitted_energy("RICISD"),
    fitted_energy("RICCD"),
    fitted_energy("RICCSD"),
    fitted_energy("RICCSDSD", true),
    {.word = "RI_R_", .prefix = true, .road = Road::kOther, .fit = true, .energies_only = true},
};

}  // namespace

void register_ri_rows() { add_theory_words(kWords); }

}  // namespace qv
