// The theory words of the Hartree-Fock road: the joined method rows decide
// which method a word runs after the SCF, and what it refuses.
#pragma once

#include <string>

#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

// 1 when the Hartree-Fock road knows the (canonical, upper-case) word: the
// words the folders declare and those of their method rows, with their prefixes.
int hf_theory_known(const char* word);

// What hf_method_check does with a word and case: pass silently, stop with
// one line, or stop naming a method not built yet.
struct MethodVerdict {
  enum class Kind { kRuns, kStop, kPending } kind;
  std::string line;  // the stop line, or the not-built text
};
MethodVerdict hf_method_verdict(const char* word, const MethodCase& c);
// Before the SCF: a method row that the word and case select whose method
// is not built yet stops the run with one line naming it; a word of the
// method rows that selects none stops with one line naming the references
// (or the integrals) it runs on; so does a known correlated word that no
// method computes. An SCF class's word is its own method and passes
// silently. A word this road does not know (the input refuses an undeclared
// word, the energy dispatch sends the other roads' words to their drivers)
// stops as a fault of the program.
void hf_method_check(const char* word, const MethodCase& c);
// The row the word and case select when it runs a method, else null.
const MethodRow* hf_method_row(const char* word, const MethodCase& c);
// True when the method the word and case select writes the gradient's
// two-particle density over the integral record itself (the gradient stage
// then adds no SCF terms to it). The SCF classes' own solvers are not rows.
bool hf_method_writes_density(const char* word, const MethodCase& c);

}  // namespace qv
