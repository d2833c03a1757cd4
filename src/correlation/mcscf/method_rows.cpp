// MCSCF runs as its own SCF class.
#include "correlation/mcscf/method_rows.hpp"

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr TheoryWord kWords[] = {
    {.word = "MCSCF", .scf = ScfClass::kMultiConfiguration, .stored_gradient = true, .states = true},
};

}  // namespace

void register_mcscf_rows() { add_theory_words(kWords); }

}  // namespace qv
