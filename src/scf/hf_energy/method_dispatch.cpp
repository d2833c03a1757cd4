// The correlated-method dispatch of the Hartree-Fock driver over the joined
// method rows: rows tested in order, a word matching at most one; each row's
// condition on the spin case and the method it runs. A selected row whose
// method is not built yet stops the run before the SCF with a line naming
// the method; so does a word of the rows whose case selects none, naming
// the references it runs on, and a known correlated word that no method
// computes. The words of the SCF classes run their own SCF as their method.
// A word of no row and of another road never gets here (the input refuses
// an undeclared word, the energy dispatch sends the others to their
// drivers): it stops as a fault of the program.
// Tests: tests/scf/hf_energy/method_dispatch_test.cpp, tests/control/method_rows_test.cpp.
#include "scf/hf_energy/method_dispatch.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/process.hpp"

namespace qv {

namespace {

// The driver turns an alias into its word (with state 0) before this check.
const char* canonical(const char* word) {
  const TheoryWord* t = theory_word(word);
  return t != nullptr && t->alias_of != nullptr ? t->alias_of : word;
}

// The first row that the word and case select, or null.
const MethodRow* selected_row(const char* word, const MethodCase& c) {
  for (const MethodRow* r : method_rows())
    if (row_names(*r, word) && row_serves(r->serves, c)) return r;
  return nullptr;
}

bool names_any_row(const char* word) {
  for (const MethodRow* r : method_rows())
    if (row_names(*r, word)) return true;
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
  const MethodRow* r = selected_row(word, c);
  return r != nullptr && (r->run != nullptr || r->pending != nullptr);
}

__attribute__((format(printf, 2, 3))) MethodVerdict verdict(MethodVerdict::Kind kind, const char* fmt, ...) {
  char line[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  return {kind, line};
}

// A word of the method rows that no row selects in this case would leave
// the SCF energy as the correlated one: the line says which references (or
// which integrals) the word runs on.
MethodVerdict unserved(const char* word, const MethodCase& c) {
  const int mine = c.restricted == 0 ? 2 : c.closed ? 0 : 1;
  const Reference& here = kReferences[mine];
  using K = MethodVerdict::Kind;
  if (serves(word, c.direct ? here.stored : here.direct)) {
    if (c.direct) return verdict(K::kStop, " theory %s needs the stored integrals, not direct ones\n", word);
    return verdict(K::kStop, " theory %s needs direct integrals (\"$integral direct=1\"), not stored ones\n", word);
  }
  char kinds[96] = {};
  for (const Reference& r : kReferences) {
    if (!serves(word, r.stored) && !serves(word, r.direct)) continue;
    if (kinds[0] != '\0') std::strncat(kinds, " or ", sizeof kinds - std::strlen(kinds) - 1);
    // The article goes with the first kind only.
    const char* k = kinds[0] == '\0' ? r.kind : std::strchr(r.kind, ' ') + 1;
    std::strncat(kinds, k, sizeof kinds - std::strlen(kinds) - 1);
  }
  if (kinds[0] == '\0') return verdict(K::kStop, " theory %s has no method for %s reference\n", word, here.kind);
  return verdict(K::kStop, " theory %s runs on %s reference only, not %s\n", word, kinds, here.not_this);
}

}  // namespace

int hf_theory_known(const char* word) {
  const TheoryWord* t = theory_word(word);
  return (t != nullptr && t->road == Road::kHartreeFock) || names_any_row(word) ? 1 : 0;
}

MethodVerdict hf_method_verdict(const char* word, const MethodCase& c) {
  using K = MethodVerdict::Kind;
  word = canonical(word);
  const TheoryWord* t = theory_word(word);
  if (t != nullptr && t->no_method)
    return verdict(K::kStop, " theory %s has no correlated method: the run would give the SCF energy only\n", word);
  if (const MethodRow* r = selected_row(word, c)) {
    if (r->run != nullptr) return {K::kRuns, ""};
    if (r->pending == nullptr) return verdict(K::kStop, " theory %s %s\n", word, r->what);
    return verdict(K::kPending, "theory %s: %s (%s)", word, r->what, r->pending);
  }
  if (names_any_row(word)) return unserved(word, c);
  // The input refuses a word no folder declares, and the energy dispatch
  // sends the words of the other roads to their drivers: one here is a fault
  // of the program, not of the input.
  if (!hf_theory_known(word))
    return verdict(K::kStop, " theory '%s' reached the Hartree-Fock driver, which does not run it\n", word);
  return {K::kRuns, ""};
}

void hf_method_check(const char* word, const MethodCase& c) {
  const MethodVerdict v = hf_method_verdict(word, c);
  switch (v.kind) {
    case MethodVerdict::Kind::kRuns:
      return;
    case MethodVerdict::Kind::kStop:
      stop_together("%s", v.line.c_str());
    case MethodVerdict::Kind::kPending:
      not_available("%s", v.line.c_str());
  }
}

const MethodRow* hf_method_row(const char* word, const MethodCase& c) {
  word = canonical(word);
  const MethodRow* r = selected_row(word, c);
  return r != nullptr && r->run != nullptr ? r : nullptr;
}

bool hf_method_writes_density(const char* word, const MethodCase& c) {
  word = canonical(word);
  const MethodRow* r = selected_row(word, c);
  return r != nullptr && r->writes_density;
}

}  // namespace qv
