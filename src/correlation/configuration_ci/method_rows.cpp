// The configuration-list CI words run over the active-space SCF of their
// "$mcscf" group; EGCI then takes the lists of the word's level and solver.
// GSCI runs the spin-orbital driver EGSCI over the same spaces.
#include "correlation/configuration_ci/method_rows.hpp"

#include <array>
#include <cstring>

#include "correlation/configuration_ci/gci_driver.hpp"
#include "runtime/process.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr TheoryWord active(const char* w) {
  return {.word = w, .scf = ScfClass::kActiveSpace, .tight = true, .natural = true, .states = true};
}

// An EGCI word: its entry, and the solver and level of its lists.
struct Variant {
  WordEntry entry;
  int mode, level;
};

const Variant& variant(const char* word);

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

// Every root's energy into the state-energy block; root k of "state=k,n" is
// the result (root 0 stood for any k, with no line).
int run_gci(const MethodStep& s) {
  const Space x = space(s);
  const Variant& v = variant(s.word);
  const char* V = s.integrals;
  const double* enn = s.enn;
  double* block = s.block;
  EGCI(hf::kH, V, hf::kCa, enn, nullptr, x.Nc, s.mc_conv[1], x.No, x.Nf, x.Na, x.Nb, s.d.n, s.nstates, s.mc[8], v.mode,
       v.level, block);
  return s.c.state[0];
}

int run_gsci(const MethodStep& s) {
  const Space x = space(s);
  const char* V = s.integrals;
  const double* enn = s.enn;
  double* block = s.block;
  EGSCI(hf::kH, V, hf::kCa, enn, nullptr, x.Nc, s.mc_conv[1], x.No, x.Nf, x.Na, x.Nb, s.d.n, s.nstates, s.mc[8], block);
  return s.c.state[0];
}

void check_gsci(const MethodStep& s) {
  if (s.c.direct != 0) stop_together(" theory %s needs the stored integrals, not direct ones\n", s.word);
  if (s.level >= 1) stop_together(" theory %s gives energies only: no gradient\n", s.word);
  if (s.mc == nullptr) return;
  const Space x = space(s);
  gsci_space_check(x.Nc, x.No, x.Nf, x.Na, x.Nb, s.d.n, s.nstates);
}

constexpr const char* kListCi = "configuration-list CI";

constexpr Variant gci(const char* w, int mode, int level) {
  return {{.word = active(w), .cases = {{Serves::kAny, kListCi, run_gci, false, check_gci}}}, mode, level};
}

constexpr Variant kVariants[] = {gci("GCI_DISK", 1, 4), gci("GCI", 0, 4),   gci("GCI1", 0, 1),
                                 gci("GCI2", 0, 2),     gci("CCI1", -1, 1), gci("CCI2", -1, 2)};

const Variant& variant(const char* word) {
  for (const Variant& v : kVariants)
    if (std::strcmp(v.entry.word.word, word) == 0) return v;
  return kVariants[1];
}

constexpr int kVariantCount = sizeof kVariants / sizeof kVariants[0];

// GSCI first, then the EGCI words.
constexpr std::array<WordEntry, 1 + kVariantCount> methods_of() {
  std::array<WordEntry, 1 + kVariantCount> m{};
  m[0] = {.word = active("GSCI"), .cases = {{Serves::kAny, kListCi, run_gsci, false, check_gsci}}};
  for (int i = 0; i < kVariantCount; ++i) m[i + 1] = kVariants[i].entry;
  return m;
}

constexpr auto kMethods = methods_of();
constexpr auto kWords = method_words_of<word_count(kMethods)>(kMethods);
constexpr auto kRows = method_rows_of<case_count(kMethods)>(kMethods);

}  // namespace

void register_configuration_ci_rows() {
  add_theory_words(kWords);
  add_method_rows(kRows);
}

}  // namespace qv
