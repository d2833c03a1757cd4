// Analyses of a density on grids: atomic partitions of the fitted density,
// a density plot on a lattice, and the cubic-cell index of atom spheres.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Stockholder charges and spins of the fitted density (records a_name and
// b_name: n coefficient vectors each, later ones changes to the first) with
// the free-atom densities of atd_name as promolecule, integrated on each
// atom's part of the fine grid of "Grid"; prints the table. Collective.
void Grid1q(const char* atd_name, const char* a_name, const char* b_name, int n);
// Prints rho and four reduced-gradient functions on a 0.005-step lattice
// along the principal axes of the molecule: mode 1 the sum of two fitted
// coefficient records over basis_name, else the packed total density matrix
// of first. Collective.
void Plot(const char* molecule_name, const char* basis_name, const char* first, const char* second, int mode);
// rho, gradient, second derivatives (xx, xy, yy, xz, yz, zz) at r of the
// fitted density c (out: 10) or of the packed matrix D (out: 11, with
// t = sum grad phi D grad phi).
void plotval1(const BasisBlock* basis, const double* c, const double* r, double* out);
void plotval2(const BasisBlock* basis, const double* D, const double* r, double* out);
// The same from second-order values (n blocks of 10, ascending list); t may
// be null.
void rho2_xy(double* rho, double* grad, double* H, double* t, const double* D, const double* values,
             const int32_t* list, int n);
// Cells (ix, iy, iz) of edge h whose centre lies within ra + sqrt(3)/2 h of the
// atom at x; returns their count and writes them when cells is not null.
int gr2_ixat(int32_t* cells, const double* x, double ra, double h);
// The sorted union of the cells of natom atoms: *out receives an arena block
// of the m distinct triples (order iz, iy, ix); prints " L=%d M=%d".
int gr2_ixn(int32_t** out, const double* positions, const double* radii, int natom, double h);
// Prints the atoms and the cell centres in angstrom.
void gr2_print_xi(const int32_t* z, const double* positions, const int32_t* cells, int natom, int m, double h);
// The diagnostic of the print key TEST_GRID2: radii, cells, listing.
void gr2_test(const char* molecule_name, const char* basis_name, const char* unused1, const char* unused2);

}  // namespace qv
