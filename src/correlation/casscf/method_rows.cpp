// CASSCF runs as its own SCF class; the two-configuration SCF runs its
// two-electron CI after the closed-shell SCF.
#include "correlation/casscf/method_rows.hpp"

#include "correlation/casscf/two_configuration.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

int run_tcscf(const MethodStep& s) {
  double t1 = 0.0, t2 = 0.0;
  ETCSCFI(hf::kS, hf::kH, s.integrals, hf::kCa, hf::kEa, s.e, s.threshold, &t1, &t2, s.enn, s.d.na - 1, s.d.n,
          s.d.iterations);
  return 0;
}

constexpr WordEntry kMethods[] = {
    {.word = {.word = "CASSCF", .scf = ScfClass::kActiveSpace, .stored_gradient = true, .states = true}},
    {.word = {.word = "TCSCF", .scf = ScfClass::kTwoConfiguration, .dipole = WordDipole::kNone},
     .cases = {{Serves::kAny, "the two-configuration SCF", run_tcscf}}},
};

constexpr auto kWords = method_words_of<word_count(kMethods)>(kMethods);
constexpr auto kRows = method_rows_of<case_count(kMethods)>(kMethods);

}  // namespace

void register_casscf_rows() {
  add_theory_words(kWords);
  add_method_rows(kRows);
}

}  // namespace qv
