// The MM0 model in the parametrisation: the selectors that bind fit
// parameters to reals of the "mm0data" block, and the properties of one
// molecule with their central differences over groups of parameters.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/molecule_record.hpp"

#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Binds params[0..count-1] by their names "column(items)": the column picks
// the first section (atom, bond, pair, bo, ec, uc, vc, qc, et, ut, ez, uz)
// with a real column of that name; the items, joined by ',', are type names
// in the even places and variants in the odd ones: 1 (atom), 3 (a, k, b:
// bond, pair, bo), 5 (a, k1, c, k2, b: a triple about c), 7 (a star about
// the last type, or a torsion). "cr0(i)" binds r0 value i (0 .. 2). Keys
// 2k and 2k+1 receive the number after a type's "@" name. Returns count
// when all were bound, else -1 - i for the first name i that binds nothing
// (those before it bound); 0 for count <= 0.
int mm0_ppar(FitParameter* params, unsigned char* block, int count);

// The properties of the molecule (its coordinates, atomic numbers, type
// labels, bonds and charge) through one property request without a field:
// energy, gradient, block10 (dipole, packed polarisability, C6), the
// potentials at the npts points (and their packed matrix after them when
// switch >= 2), and dipolex, hessian, multipoles, pairs when given. When dE
// is given, element k of each property for row i at k G + i: the central
// difference over group groups[i], whose parameters lists[g] .. lists[g+1]
// move by +h (sign > 0) or -h, put back exactly afterwards. dDX, dH, dM,
// dPair are formed when their properties are asked.
void mm0_gpar_1p(double* energy, double* gradient, double* dipolex, double* hessian, double* block10,
                 double* potentials, double h, double* multipoles, double* pairs, double* dE, double* dG,
                 double* dDX, double* dH, double* dB, double* dP, double* dM, double* dPair, const MoleculeBlock* mol,
                 const unsigned char* block, const FitParameter* params, const int32_t* signs,
                 const int32_t* const* lists, const int32_t* groups, const double* points, int npts, int matrix_switch,
                 int G, int print);

}  // namespace qv
