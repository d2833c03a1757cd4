// Theory-word predicates from the words the folders declare (what a word
// is, whether it has a gradient, whether it reads "$control state"); the
// joining of the folders' method and model rows.
#include "control/theory_words.hpp"

#include <string_view>

#include "correlation/casscf/method_rows.hpp"
#include "correlation/configuration_ci/method_rows.hpp"
#include "correlation/conventional/method_rows.hpp"
#include "correlation/in_memory/in_core_words.hpp"
#include "correlation/in_memory/method_rows.hpp"
#include "correlation/mcscf/method_rows.hpp"
#include "correlation/mo_methods/method_rows.hpp"
#include "correlation/sd/drivers/method_rows.hpp"
#include "dft/ks/method_rows.hpp"
#include "geometry/dynamics/model_rows.hpp"
#include "geometry/energy/model_rows.hpp"
#include "geometry/model_hessian/model_rows.hpp"
#include "models/am/model_rows.hpp"
#include "models/bm/model_rows.hpp"
#include "models/dm/model_rows.hpp"
#include "models/mm/force_field/model_rows.hpp"
#include "models/mm/model_rows.hpp"
#include "models/qm/energy/model_rows.hpp"
#include "runtime/model_rows.hpp"
#include "scf/hartree_fock/hf_gradient.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/hf_energy/method_dispatch.hpp"
#include "scf/local/method_rows.hpp"
#include "scf/ri/grid_xc_matrices.hpp"
#include "scf/ri/method_rows.hpp"

namespace qv {

namespace {

// The guess densities (the atoms' SCF takes the functional), and the test
// tasks' fitted words.
constexpr TheoryWord kWords[] = {
    {.word = "GUESS", .road = Road::kGuess, .energies_only = true, .no_field = true, .reads_dft = true},
    {.word = "TEST_VMNN", .road = Road::kOther, .fit = true, .energies_only = true},
    {.word = "TEST_VNNNN", .road = Road::kOther, .fit = true, .energies_only = true},
};

}  // namespace

int ntheory(const char* theory, const char* property) {
  const std::string_view prop(property);
  const TheoryWord* t = theory_word(theory);
  if (t == nullptr) return 0;
  if (prop == "DFT") return t->dft;
  if (prop == "GRID") return t->grid ? 1 : 0;
  if (prop == "FIT") return t->fit ? 1 : 0;
  if (prop == "CI") return t->ci_input ? 1 : 0;
  if (prop == "DUAL") return t->dual ? 1 : 0;
  return 0;
}

bool theory_word_known(const char* theory) {
  return model_row(theory) != nullptr || theory_word(theory) != nullptr || hf_theory_known(theory) != 0;
}

bool theory_has_gradient(const char* theory) {
  if (const ModelRow* m = model_row(theory)) return m->gradient;
  const TheoryWord* t = theory_word(theory);
  // The Hartree-Fock road's words (and those only a method row names) have
  // the gradient its stage gives them.
  if (t == nullptr || t->road == Road::kHartreeFock) return hf_word_gradient(theory);
  return !t->energies_only;
}

bool theory_reads_states(const char* theory, int direct) {
  if (model_row(theory) != nullptr) return false;
  if (direct == -2047 && in_core_follows_states(in_core_method(theory).word)) return true;
  const TheoryWord* t = theory_word(theory);
  return t != nullptr && (t->excited || t->states);
}

bool theory_runs_in_memory(const char* theory, int direct, int four) {
  if (direct != -2047 || four >= 2 || model_row(theory) != nullptr) return false;
  const TheoryWord* t = theory_word(theory);
  const Road road = t != nullptr ? t->road : Road::kHartreeFock;
  return road != Road::kKohnSham && road != Road::kGridProjected && road != Road::kGuess;
}

namespace {

bool row_reads_dft(const TheoryWord& t) {
  return t.dft > 0 || t.grid || t.road == Road::kKohnSham || t.reads_dft;
}

}  // namespace

bool theory_reads_dft(const char* theory) {
  if (model_row(theory) != nullptr) return true;
  const TheoryWord* t = theory_word(theory);
  // A word only a method row names runs the Hartree-Fock road's SCF and
  // that method, which take no functional.
  return t != nullptr && row_reads_dft(*t);
}

std::string dft_reader_words(bool kohn_sham) {
  std::string list;
  for (const TheoryWord* w : theory_words()) {
    if (!row_reads_dft(*w) || (w->road == Road::kKohnSham) != kohn_sham) continue;
    if (!list.empty()) list += ", ";
    list += w->word;
    if (w->prefix) list += "...";
  }
  return list;
}

void register_method_rows() {
  static bool joined = false;
  if (joined) return;
  joined = true;
  register_hartree_fock_rows();
  register_conventional_rows(XcGridTerms{df_F0nn, df_F0nn_g});
  register_sd_rows();
  register_mo_methods_rows();
  register_casscf_rows();
  register_mcscf_rows();
  register_configuration_ci_rows();
  register_in_memory_rows();
  register_ri_rows();
  register_local_rows();
  register_ks_rows();
  add_theory_words(kWords);
  register_energy_rows();
  register_pair_repulsion_rows();
  register_model_hessian_rows();
  register_force_field_rows();
  register_mm_rows();
  register_dm_rows();
  register_bm_rows();
  register_qm_rows();
  register_am_rows();
}

}  // namespace qv
