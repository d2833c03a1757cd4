// How well a grid reproduces the overlap matrix and the
// four-index Coulomb integrals with one electron of each on the grid (print
// keys TEST_PS, TEST_PS1 and TEST_PS2).
#pragma once

namespace qv {

// Collective. mode 0: a grid built from the group "gtest" (two passes: as
// built, then adapted); mode 1: the sGrid record named (one pass); mode -1:
// the integration grid record named, rebuilt on half the density record
// (one pass). The master prints the group's settings, then per pass the
// point counts, the largest overlap error and the largest integral errors of
// three approximations ("dS:", "dR:" lines). The integrals are those of the
// non-relativistic Hamiltonian whatever the code given. Every record made is
// freed; the grid record is left as it was.
void test_ps(const char* molecule, const char* basis, const char* grid, const char* density, int hamiltonian,
             int mode);

}  // namespace qv
