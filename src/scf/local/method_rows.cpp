// The pair-fitted words read fit functions.
#include "scf/local/method_rows.hpp"

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr TheoryWord fitted(const char* w) { return {.word = w, .road = Road::kOther, .fit = true}; }

constexpr TheoryWord kWords[] = {fitted("LEHF"),     fitted("LE2HF"),    fitted("LEHF_N3"),
                                 fitted("LEMP2_N3"), fitted("LE2HF_N3"), fitted("LE2MP2_N3")};

}  // namespace

void register_local_rows() { add_theory_words(kWords); }

}  // namespace qv
