// The configuration-list CI words run over an active-space SCF; their
// methods are not built yet, so a run stops naming them.
#include "correlation/configuration_ci/method_rows.hpp"

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr TheoryWord active(const char* w) {
  return {.word = w, .scf = ScfClass::kActiveSpace, .tight = true, .natural = true, .scf_pending = true};
}

constexpr TheoryWord kWords[] = {active("GSCI"), active("GCI_DISK"), active("GCI"), active("GCI1"),
                                 active("GCI2"), active("CCI1"),     active("CCI2")};

const MethodRow kRows[] = {
    {{"GSCI"}, false, Serves::kAny, "configuration-list CI", nullptr, "EGSCI"},
    {{"GCI_DISK", "GCI", "GCI1", "GCI2", "CCI1", "CCI2"},
     false,
     Serves::kAny,
     "configuration-list CI",
     nullptr,
     "EGCI"},
};

}  // namespace

void register_configuration_ci_rows() {
  add_theory_words(kWords);
  add_method_rows(kRows);
}

}  // namespace qv
