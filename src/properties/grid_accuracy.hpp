// How well a structured grid reproduces the overlap matrix and the
// four-index Coulomb integrals with one electron of each on the grid (print
// keys TEST_PS and TEST_PS1).
#pragma once

namespace qv {

// Collective. mode 0: a grid built from the group "gtest" (two passes: as
// built, then adapted); mode 1: the sGrid record named (one pass). The
// master prints the group's settings, then per pass the point counts, the
// largest overlap error and the largest integral errors of three
// approximations ("dS:", "dR:" lines). Other modes, and a four-component
// Hamiltonian, stop with a line. Every record made is freed.
void test_ps(const char* molecule, const char* basis, const char* grid, const char* density, int hamiltonian,
             int mode);

}  // namespace qv
