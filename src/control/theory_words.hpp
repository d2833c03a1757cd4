// Theory-word predicates: what a method needs, from its word alone.
#pragma once

namespace qv {

// property "DFT", "GRID", "FIT", "CI" or "DUAL" (exact, upper case); 1 when
// the theory has it (2 for the "DFT" of DFT_N4), else 0.
int ntheory(const char* theory, const char* property);
// Joins the theory words, method rows and model rows of every method and
// model folder (start-up; a second call does nothing).
void register_method_rows();

}  // namespace qv
