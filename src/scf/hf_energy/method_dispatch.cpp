// The correlated-method table of the Hartree-Fock driver: rows tested in
// order, a word matching at most one; each row's condition on the spin case
// and the method it calls. A selected row whose method is not built yet
// stops the run before the SCF with a line naming the method; so does a
// word of the rows whose case selects none, naming the references it runs
// on, and a known correlated word that no method computes. The words of
// the SCF classes run their own SCF as their method.
// Tests: tests/scf/hf_energy/method_dispatch_test.cpp.
#include "scf/hf_energy/method_dispatch.hpp"

#include <cstdio>
#include <cstring>
#include <span>

#include "control/runtime/process.hpp"
#include "correlation/sd/drivers/local_driver.hpp"
#include "correlation/sd/drivers/perturbation_series_driver.hpp"
#include "correlation/sd/drivers/restricted_driver.hpp"
#include "correlation/sd/drivers/unrestricted_driver.hpp"

namespace qv {

namespace {

enum class Guard {
  kAny, kClosed, kUnrestricted, kDirectClosed, kDirectOpen, kStored, kStoredOpen, kDirect, kRestricted, kRestrictedOpen
};

constexpr int kRowWords = 28;

struct Row {
  const char* words[kRowWords];  // exact words, or prefixes when prefix is set; null-terminated
  bool prefix;
  Guard guard;
  const char* method;  // the callee, or null: the run stops with the reason
  const char* what;
  // For a gradient the method writes its own two-particle density over the
  // integral record, which the gradient stage then reads as it stands.
  bool writes_density = false;
};

const Row kRows[] = {
    {{"CIS"}, false, Guard::kDirect, nullptr, "needs the stored integrals, not direct ones"},
    {{"CIS"}, false, Guard::kRestrictedOpen, nullptr,
     "needs a closed-shell or unrestricted reference, not a restricted open shell"},
    {{"CIS"}, false, Guard::kAny, "ECISI", "configuration-interaction singles"},
    {{"CISM"}, false, Guard::kDirect, nullptr, "needs the stored integrals, not direct ones"},
    {{"CISM"}, false, Guard::kAny, "ECISM", "configuration-interaction singles"},
    {{"CCD_OLD"}, false, Guard::kRestrictedOpen, nullptr,
     "needs a closed-shell or unrestricted reference, not a restricted open shell"},
    {{"CCD_OLD"}, false, Guard::kDirect, nullptr, "needs the stored integrals, not direct ones"},
    {{"CCD_OLD"}, false, Guard::kAny, "ECCDI", "coupled-cluster doubles"},
    {{"MP3", "MP4D", "MP4DQ", "MP4SDQ", "MP4SDTQ", "CID", "CCD", "CCD4S", "CCD4ST", "CISD", "CCSD", "CCSD4T",
      "CCSD4T#1", "CCSD4T#2", "CC2", "CCSDSD", "CC0D", "CISDI", "CCSDI", "CC02", "CIS0", "CIS2", "CIS2X", "PT4SDQ",
      "PT4SDTQ"},
     false, Guard::kDirect, nullptr, "needs the stored integrals, not direct ones"},
    {{"CID", "CCD", "CC2", "CCD4S", "CCD4ST", "CCSD4T", "CCSD4T#1", "CCSD4T#2", "CISD", "CCSD", "CCSDSD", "CC0D",
      "CISDI", "CCSDI", "CC02", "CIS0", "CIS2", "CIS2X", "MP3", "MP4D", "MP4DQ", "MP4SDQ", "MP4SDTQ"},
     false, Guard::kClosed, "rsd_Energy", "the closed-shell singles-doubles method", true},
    {{"PT4SDQ", "PT4SDTQ"}, false, Guard::kClosed, "rpt_Energy", "fourth-order perturbation theory", true},
    {{"LMP2_N5", "LCCD"}, false, Guard::kClosed, "rsdl_Energy", "the local correlation method", true},
    {{"CCD&MP2"}, false, Guard::kClosed, "rsd2p_Energy", "the dual-basis correlation method", true},
    {{"LCCD+MP2"}, false, Guard::kClosed, "rsdl2_Energy", "the local correlation method", true},
    {{"MP3", "CID", "CCD", "CCD4S", "CCD4ST", "CISD", "CCSD", "CCSD4T", "CCSD4T#1", "CCSD4T#2"}, false,
     Guard::kUnrestricted, "usd_Energy", "the unrestricted singles-doubles method", true},
    {{"CID_OLD"}, false, Guard::kRestrictedOpen, nullptr,
     "needs a closed-shell or unrestricted reference, not a restricted open shell"},
    {{"CID_OLD"}, false, Guard::kDirect, nullptr, "needs the stored integrals, not direct ones"},
    {{"CID_OLD"}, false, Guard::kAny, "ECIDI", "configuration-interaction doubles", true},
    {{"OMP2", "OCID"}, false, Guard::kDirect, nullptr, "needs the stored integrals, not direct ones"},
    {{"OMP2", "OCID"}, false, Guard::kUnrestricted, nullptr,
     "optimises the virtual space of a closed-shell restricted reference only, not an unrestricted one"},
    {{"OMP2", "OCID"}, false, Guard::kRestrictedOpen, nullptr,
     "optimises the virtual space of a closed-shell restricted reference only, not a restricted open shell"},
    {{"OMP2"}, false, Guard::kAny, "EOMP2", "orbital-optimised MP2"},
    {{"OCID"}, false, Guard::kAny, "EOCID", "orbital-optimised CID"},
    {{"MP2"}, false, Guard::kDirectClosed, "EMP2oo", "the integral-direct MP2"},
    {{"MP2"}, false, Guard::kDirectOpen, nullptr, "needs a closed shell with direct integrals"},
    {{"MP2"}, false, Guard::kStoredOpen, "EMP2I", "restricted open-shell MP2 on stored integrals", true},
    {{"MP2"}, false, Guard::kStored, "EMP2I", "MP2 on stored integrals", true},
    {{"MP2DF", "MP2DF_PARAM"}, false, Guard::kDirect, nullptr, "needs the stored integrals, not direct ones"},
    {{"MP2DF"}, false, Guard::kAny, "EMP2DF", "MP2 with a density-functional part"},
    {{"MP2DF_PARAM"}, false, Guard::kAny, "EMP2DF_param", "MP2 with a density-functional part"},
    {{"LMP2"}, false, Guard::kDirectOpen, nullptr, "needs a closed shell with direct integrals"},
    {{"LMP2"}, false, Guard::kDirect, "ELMP2", "the integral-direct local MP2"},
    {{"GSCI"}, false, Guard::kAny, "EGSCI", "configuration-list CI"},
    {{"GCI_DISK", "GCI", "GCI1", "GCI2", "CCI1", "CCI2"}, false, Guard::kAny, "EGCI", "configuration-list CI"},
    {{"CISPT2"}, false, Guard::kDirect, nullptr, "needs the stored integrals, not direct ones"},
    {{"CISPT2"}, false, Guard::kAny, "ECISPT2", "CI with second-order perturbation"},
    {{"CI("}, true, Guard::kDirect, nullptr, "needs the stored integrals, not direct ones"},
    {{"CI("}, true, Guard::kRestricted, "rCIn_Energy", "the restricted n-fold CI", true},
    {{"S_"}, true, Guard::kAny, "sCItest", "the spin-orbital test bench"},
    {{"U_"}, true, Guard::kAny, "uCItest", "the unrestricted test bench"},
    {{"SN_"}, true, Guard::kAny, "snCItest", "the AO-basis spin-orbital test bench"},
    {{"UN_"}, true, Guard::kAny, "unCItest", "the AO-basis unrestricted test bench"},
    {{"RM_"}, true, Guard::kAny, "rmCItest", "the AO-basis magnetic test bench"},
    {{"RN_"}, true, Guard::kAny, "rnCItest", "the AO-basis restricted test bench"},
    {{"R_"}, true, Guard::kAny, "rCItest", "the restricted test bench"},
};

// The methods that run.
constexpr const char* kBuilt[] = {"EMP2I",   "ECIDI", "ECCDI",  "ECISI", "EOMP2",  "EOCID",        "ECISPT2",
                                  "ECISM",   "EMP2oo", "ELMP2", "EMP2DF", "EMP2DF_param", "rCIn_Energy",
                                  "rsd2p_Energy", "rsdl2_Energy"};

// rsd_Energy, usd_Energy and rpt_Energy run some of their words so far.
bool built(const char* method, const char* word) {
  if (method != nullptr && std::strcmp(method, "rsd_Energy") == 0) return rsd_word_built(word) != 0;
  if (method != nullptr && std::strcmp(method, "usd_Energy") == 0) return usd_word_built(word) != 0;
  if (method != nullptr && std::strcmp(method, "rsdl_Energy") == 0) return rsdl_word_built(word) != 0;
  if (method != nullptr && std::strcmp(method, "rpt_Energy") == 0) return rpt_word_built(word) != 0;
  for (const char* m : kBuilt)
    if (method != nullptr && std::strcmp(method, m) == 0) return true;
  return false;
}

// Words whose method is their SCF class's own solver.
constexpr const char* kScfWords[] = {"HF", "CASSCF", "MCSCF", "TCSCF", "HF2"};

// Correlated words the perturbation-series records know but no energy
// routine follows: their run would leave the SCF energy as the result.
constexpr const char* kNoMethodWords[] = {"PT3", "PT4DQ"};

// The driver turns "CIS01" into "CIS0" with state 0 before this check.
constexpr const char* kAliasWord = "CIS01";
constexpr const char* kAliasOf = "CIS0";

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool listed(const char* word, std::span<const char* const> list) {
  for (const char* w : list)
    if (is(word, w)) return true;
  return false;
}

bool begins(const char* word, const char* prefix) { return std::strncmp(word, prefix, std::strlen(prefix)) == 0; }

bool row_names(const Row& r, const char* word) {
  for (int k = 0; k < kRowWords && r.words[k] != nullptr; ++k)
    if (r.prefix ? begins(word, r.words[k]) : is(word, r.words[k])) return true;
  return false;
}

bool guard_holds(Guard g, const MethodCase& c) {
  switch (g) {
    case Guard::kAny:
      return true;
    case Guard::kClosed:
      return c.closed;
    case Guard::kUnrestricted:
      return c.restricted == 0;
    case Guard::kDirectClosed:
      return c.direct && c.closed;
    case Guard::kDirectOpen:
      return c.direct && !c.closed;
    case Guard::kStored:
      return !c.direct;
    case Guard::kStoredOpen:
      return !c.direct && c.restricted != 0 && !c.closed;
    case Guard::kDirect:
      return c.direct;
    case Guard::kRestricted:
      return c.restricted != 0;
    case Guard::kRestrictedOpen:
      return c.restricted != 0 && !c.closed;
  }
  return false;
}

// The first row that the word and case select, or null.
const Row* selected_row(const char* word, const MethodCase& c) {
  for (const Row& r : kRows)
    if (row_names(r, word) && guard_holds(r.guard, c)) return &r;
  return nullptr;
}

bool names_any_row(const char* word) {
  for (const Row& r : kRows)
    if (row_names(r, word)) return true;
  return false;
}

struct Reference {
  MethodCase stored, direct;
  const char* kind;  // "runs on <kind> reference only"
  const char* not_this;
};

constexpr Reference kReferences[] = {
    {{1, true, false}, {1, true, true}, "a closed-shell", "a closed shell"},
    {{1, false, false}, {1, false, true}, "a restricted open-shell", "a restricted open shell"},
    {{0, false, false}, {0, false, true}, "an unrestricted", "an unrestricted one"},
};

bool serves(const char* word, const MethodCase& c) {
  const Row* r = selected_row(word, c);
  return r != nullptr && r->method != nullptr;
}

// A word of the method rows that no row selects in this case would leave
// the SCF energy as the correlated one: the line says which references (or
// which integrals) the word runs on.
[[noreturn]] void refuse_unserved(const char* word, const MethodCase& c) {
  const int mine = c.restricted == 0 ? 2 : c.closed ? 0 : 1;
  const Reference& here = kReferences[mine];
  if (serves(word, c.direct ? here.stored : here.direct)) {
    if (c.direct) stop_together(" theory %s needs the stored integrals, not direct ones\n", word);
    stop_together(" theory %s needs direct integrals (\"$integral direct=1\"), not stored ones\n", word);
  }
  char kinds[96] = {};
  for (const Reference& r : kReferences) {
    if (!serves(word, r.stored) && !serves(word, r.direct)) continue;
    if (kinds[0] != '\0') std::strncat(kinds, " or ", sizeof kinds - std::strlen(kinds) - 1);
    // The article goes with the first kind only.
    const char* k = kinds[0] == '\0' ? r.kind : std::strchr(r.kind, ' ') + 1;
    std::strncat(kinds, k, sizeof kinds - std::strlen(kinds) - 1);
  }
  if (kinds[0] == '\0') stop_together(" theory %s has no method for %s reference\n", word, here.kind);
  stop_together(" theory %s runs on %s reference only, not %s\n", word, kinds, here.not_this);
}

}  // namespace

int hf_theory_known(const char* word) {
  if (names_any_row(word) || listed(word, kScfWords) || listed(word, kNoMethodWords) || is(word, kAliasWord)) return 1;
  return 0;
}

void hf_method_check(const char* word, const MethodCase& c) {
  if (is(word, kAliasWord)) word = kAliasOf;
  if (listed(word, kNoMethodWords))
    stop_together(" theory %s has no correlated method: the run would give the SCF energy only\n", word);
  if (const Row* r = selected_row(word, c)) {
    if (r->method == nullptr) stop_together(" theory %s %s\n", word, r->what);
    if (built(r->method, word)) return;
    not_available("theory %s: %s (%s)", word, r->what, r->method);
  }
  if (names_any_row(word)) refuse_unserved(word, c);
  if (!hf_theory_known(word) && master) std::printf(" theory '%s' names no method: Hartree-Fock only\n", word);
}

bool hf_method_writes_density(const char* word, const MethodCase& c) {
  if (is(word, kAliasWord)) word = kAliasOf;
  const Row* r = selected_row(word, c);
  return r != nullptr && r->writes_density;
}

}  // namespace qv
