// Plot files of the MM0 two-body pair potential, one per pair row.
#pragma once

namespace qv {

// For every type pair ti >= tj and each bond kind g with a row (g = 0 the
// plain row), the file "bond%02d:%01d:%02d" (tj + 1, g, ti + 1) in the
// working directory: 250 lines of r (bohr, 0.02 .. 5.00) and
// -cq_i cq_j V_scr + F - c6_i c6_j V6 (hartree). A file that cannot be
// opened is named in one line and skipped; returns the number skipped.
int mm0_plot(const unsigned char* block);

}  // namespace qv
