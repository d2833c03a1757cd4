// The configuration-list CI words run over the active-space SCF of their
// "$mcscf" group; EGCI then takes the lists of the word's level and solver.
// GSCI runs the spin-orbital driver EGSCI over the same spaces.
#include "correlation/configuration_ci/method_rows.hpp"

#include <cstring>

#include "correlation/configuration_ci/gci_driver.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr TheoryWord active(const char* w, bool pending) {
  return {.word = w,
          .scf = ScfClass::kActiveSpace,
          .tight = true,
          .natural = true,
          .scf_pending = pending,
          .states = true};
}

constexpr TheoryWord kWords[] = {active("GSCI", false), active("GCI_DISK", false), active("GCI", false),
                                 active("GCI1", false), active("GCI2", false),     active("CCI1", false),
                                 active("CCI2", false)};

// Solver and level of each word.
struct Variant {
  const char* theory;
  int mode, level;
};
constexpr Variant kVariants[] = {{"GCI_DISK", 1, 4}, {"GCI", 0, 4},   {"GCI1", 0, 1},
                                 {"GCI2", 0, 2},     {"CCI1", -1, 1}, {"CCI2", -1, 2}};

const Variant& variant(const char* word) {
  for (const Variant& v : kVariants)
    if (std::strcmp(v.theory, word) == 0) return v;
  return kVariants[1];
}

// The spaces of "$mcscf": Nc core, No doubly occupied, Nf = its active orbitals.
struct Space {
  int Nc, No, Nf, Na, Nb;
};
Space space(const MethodStep& s) {
  const int Nc = s.mc[0], No = s.mc[1];
  return {Nc, No, s.mc[4], s.d.na - Nc - No, s.d.nb - Nc - No};
}

void check_gci(const MethodStep& s) {
  if (s.c.direct != 0) stop_together(" theory %s needs the stored integrals, not direct ones\n", s.word);
  if (s.level >= 1) stop_together(" theory %s gives energies only: no gradient\n", s.word);
  if (s.mc == nullptr) return;
  const Space x = space(s);
  gci_space_check(x.Nc, x.No, x.Nf, x.Na, x.Nb, s.d.n, s.nstates, variant(s.word).level);
}

// Every root's energy into the state-energy block; root 0 is the result.
int run_gci(const MethodStep& s) {
  const Space x = space(s);
  const Variant& v = variant(s.word);
  const char* V = s.integrals;
  const double* enn = s.enn;
  double* block = s.block;
  EGCI(hf::kH, V, hf::kCa, enn, nullptr, x.Nc, s.mc_conv[1], x.No, x.Nf, x.Na, x.Nb, s.d.n, s.nstates, s.mc[8], v.mode,
       v.level, block);
  return 0;
}

int run_gsci(const MethodStep& s) {
  const Space x = space(s);
  const char* V = s.integrals;
  const double* enn = s.enn;
  double* block = s.block;
  EGSCI(hf::kH, V, hf::kCa, enn, nullptr, x.Nc, s.mc_conv[1], x.No, x.Nf, x.Na, x.Nb, s.d.n, s.nstates, s.mc[8], block);
  return 0;
}

void check_gsci(const MethodStep& s) {
  if (s.c.direct != 0) stop_together(" theory %s needs the stored integrals, not direct ones\n", s.word);
  if (s.level >= 1) stop_together(" theory %s gives energies only: no gradient\n", s.word);
  if (s.mc == nullptr) return;
  const Space x = space(s);
  gsci_space_check(x.Nc, x.No, x.Nf, x.Na, x.Nb, s.d.n, s.nstates);
}

const MethodRow kRows[] = {
    {{"GSCI"}, false, Serves::kAny, "configuration-list CI", run_gsci, nullptr, false, check_gsci},
    {{"GCI_DISK", "GCI", "GCI1", "GCI2", "CCI1", "CCI2"},
     false,
     Serves::kAny,
     "configuration-list CI",
     run_gci,
     nullptr,
     false,
     check_gci},
};

}  // namespace

void register_configuration_ci_rows() {
  add_theory_words(kWords);
  add_method_rows(kRows);
}

}  // namespace qv
