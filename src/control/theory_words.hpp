// Theory-word predicates: what a method needs, from its word alone.
#pragma once

#include <string>

namespace qv {

// property "DFT", "GRID", "FIT", "CI" or "DUAL" (exact, upper case); 1 when
// the theory has it (2 for the "DFT" of DFT_N4), else 0.
int ntheory(const char* theory, const char* property);
// Joins the theory words, method rows and model rows of every method and
// model folder (start-up; a second call does nothing).
void register_method_rows();
// True when a folder's word, method row or model row names the (upper-case) word.
bool theory_word_known(const char* theory);
// False when the word has no nuclear gradient in any case: a task over
// gradients would take zeros, or the SCF's, for its result.
bool theory_has_gradient(const char* theory);
// True when "$control state" chooses among the states the word computes
// (direct: "$integral direct", whose -2047 is the in-memory path).
bool theory_reads_states(const char* theory, int direct);
// True when the word's run reads "$dft" (its functional, parameters or
// thresholds): a model word, a Kohn-Sham word, one with a functional or an
// integration grid, or one whose row says it reads the group.
bool theory_reads_dft(const char* theory);
// True when the run takes the in-memory path: "$integral direct" -2047
// with a word of the Hartree-Fock road (not Kohn-Sham, grid-projected or a
// guess) and the one- or scalar-component Hamiltonian ("four" 0 or 1).
bool theory_runs_in_memory(const char* theory, int direct, int four);
// The words that read "$dft", as the rows declare them: the Kohn-Sham
// words, then the others (a prefix word with "..."), comma-separated.
std::string dft_reader_words(bool kohn_sham);

}  // namespace qv
