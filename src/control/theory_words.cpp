// Theory-word predicates: the Kohn-Sham, grid, fit and dual-basis words from
// fixed lists, the correlated ones from the method rows; the joining of the
// folders' method and model rows.
#include "control/theory_words.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "control/energy/model_rows.hpp"
#include "correlation/casscf/method_rows.hpp"
#include "correlation/configuration_ci/method_rows.hpp"
#include "correlation/conventional/method_rows.hpp"
#include "correlation/mcscf/method_rows.hpp"
#include "correlation/sd/drivers/method_rows.hpp"
#include "geometry/dynamics/model_rows.hpp"
#include "geometry/model_hessian/model_rows.hpp"
#include "models/am/model_rows.hpp"
#include "models/bm/model_rows.hpp"
#include "models/dm/model_rows.hpp"
#include "models/mm/force_field/model_rows.hpp"
#include "models/qm/energy/model_rows.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/ri/grid_xc_matrices.hpp"

namespace qv {

namespace {

constexpr std::array<std::string_view, 7> kDft = {"DFT",    "TDDFT", "DFT_CNO", "LEDFT",
                                                   "LE1DFT", "RIDFT", "DFCIS"};
constexpr std::array<std::string_view, 11> kGrid = {"DFT",   "TDDFT",  "DFT_N4", "DFT_CNO",
                                                    "RIDFT", "LEDFT",  "LE1DFT", "RIHFDF",
                                                    "RIMP2DF", "RIMP2DF_PARAM", "DFCIS"};
constexpr std::array<std::string_view, 15> kFit = {
    "DFT",      "TDDFT",     "OSDFT",      "DFT_CNO",   "LEDFT",     "LE1DFT",    "LEHF",      "LE2HF",
    "LEHF_N3",  "LEMP2_N3",  "LE2HF_N3",   "LE2MP2_N3", "TEST_VMNN", "TEST_VNNNN", "DFCIS"};
constexpr std::array<std::string_view, 3> kDual = {"CCD&MP2", "SN_CCD&MP2", "SN_CCSD&MP2"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  for (const auto& w : list)
    if (w == word) return true;
  return false;
}

}  // namespace

int ntheory(const char* theory, const char* property) {
  const std::string_view word(theory);
  const std::string_view prop(property);
  if (prop == "DFT") {
    if (word == "DFT_N4") return 2;
    return listed(kDft, word) ? 1 : 0;
  }
  if (prop == "GRID") return listed(kGrid, word) || word.starts_with("R_") ? 1 : 0;
  if (prop == "FIT") return listed(kFit, word) || word.starts_with("RI") ? 1 : 0;
  if (prop == "CI") {
    const TheoryWord* t = theory_word(theory);
    return t != nullptr && t->ci_input ? 1 : 0;
  }
  if (prop == "DUAL") return listed(kDual, word) ? 1 : 0;
  return 0;
}

void register_method_rows() {
  static bool joined = false;
  if (joined) return;
  joined = true;
  register_hartree_fock_rows();
  register_conventional_rows(XcGridTerms{df_F0nn, df_F0nn_g});
  register_sd_rows();
  register_casscf_rows();
  register_mcscf_rows();
  register_configuration_ci_rows();
  register_energy_rows();
  register_pair_repulsion_rows();
  register_model_hessian_rows();
  register_force_field_rows();
  register_dm_rows();
  register_bm_rows();
  register_qm_rows();
  register_am_rows();
}

}  // namespace qv
