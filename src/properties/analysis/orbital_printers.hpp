// Orbitals in the report: two-block (four-component) coefficient tables and
// Molden files written behind a line prefix.
#pragma once

namespace qv {

// Orbitals whose coefficients come in two blocks of rows x columns (column j,
// row k at j rows + k), four columns a block, each row the first block's
// value then the second's; e (one per column) or null.
void pr4vec(const double* first, const double* second, const double* e, int rows, int columns);
// Master (others return): a Molden file on standard output, every line
// behind prefix. C (and, when restricted is 0, C2) hold the orbitals,
// na (nb) columns with occupied_only, else Nbasis. energy_mode 0: e holds
// occupations and energies print as 0; > 0: e holds energies; < 0: energies
// print as 0; occupations then follow na and nb.
void prnmorb(const char* molecule, const char* basis, const char* C, const char* C2, const char* e, const char* e2,
             const char* prefix, int na, int nb, int restricted, int occupied_only, int energy_mode);

}  // namespace qv
