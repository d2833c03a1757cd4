// The words of the in-memory path not declared elsewhere. The others it
// classifies (RIHF, RIMP2, CIS, CID, CCD, CISD, CI(K)) are declared by the
// folders of their stored and fitted forms.
#include "correlation/in_memory/method_rows.hpp"

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr TheoryWord kWords[] = {
    {.word = "CISDT", .no_method = true},
    {.word = "UCI(", .prefix = true, .no_method = true, .states = true},
};

}  // namespace

void register_in_memory_rows() { add_theory_words(kWords); }

}  // namespace qv
