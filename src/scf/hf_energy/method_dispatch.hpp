// The theory words of the Hartree-Fock road and the correlated method each
// one runs after the SCF.
#pragma once

namespace qv {

// What the method rows test besides the word.
struct MethodCase {
  int restricted;  // "restrict"
  bool closed;     // restricted and Na = Nb
  bool direct;     // no stored four-index integrals
};

// 1 when the Hartree-Fock road knows the (canonical, upper-case) word: the
// words of the SCF classes and of the method rows, with their prefixes.
int hf_theory_known(const char* word);
// Before the SCF: a method row that the word and case select whose method
// is not built yet stops the run with one line naming it; a word of the
// method rows that selects none stops with one line naming the references
// (or the integrals) it runs on; so does a known correlated word that no
// method computes. An SCF class's word is its own method and passes
// silently; an unknown word prints one line and the run goes on with
// Hartree-Fock.
void hf_method_check(const char* word, const MethodCase& c);
// True when the method the word and case select writes the gradient's
// two-particle density over the integral record itself (the gradient stage
// then adds no SCF terms to it). The SCF classes' own solvers are not rows.
bool hf_method_writes_density(const char* word, const MethodCase& c);

}  // namespace qv
