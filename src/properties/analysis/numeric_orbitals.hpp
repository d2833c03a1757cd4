// Task NUMERIC: the occupied orbitals as numeric atom-centred functions on
// a geometric radial grid per atom (components up to l = 3 of each atom's
// own basis functions), checked by sphere integrals of their products.
#pragma once
#include <cstdint>
#include <vector>

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// One atom's radial grid (32 bytes as stored in the record "Radial"; the
// pointers are rebuilt on reading).
struct RadialGrid {
  int32_t k;        // intervals: knots 0 .. k
  int32_t b;        // interpolation half-width (1: four nodes)
  int32_t lmax;     // 3
  int32_t entries;  // (lmax + 1)^2 (k + 1) table entries per orbital
  double* r;        // knot radii
  int32_t* spare;   // k + 1 reserved integers per knot
};

void Numeric();
// The record "Radial": the 32-byte headers, then the knot radii of every
// atom, then k + 1 reserved integers per atom. wrnum on the master; rdnum on
// every process (the master reads and broadcasts), the pointers rebuilt into
// radii; returns the table entries per orbital.
void wrnum(const char* record, const RadialGrid* grids, int atoms);
int rdnum(const char* record, RadialGrid* grids, std::vector<double>& radii, int atoms);
// The grids, atom by atom (master).
void numprn(const RadialGrid* grids, const double* coords, const int32_t* z, int atoms);
// The table of the Na orbitals C (nbf x Na) at the knots, printed (master).
void NumBas(const RadialGrid* grids, const BasisBlock* bas, double* table, const double* C, int Na, int atoms);
// The products of the tabulated orbitals integrated over 26-point spheres at
// the inner knots of each atom, printed by the process owning the atom
// (atoms dealt out in turn); S is scratch of Na(Na+1)/2. Collective.
void numSff(const RadialGrid* grids, const double* coords, const double* table, double* S, int Na, int atoms);
// Knots r_j = rmax (q^j - 1)/(q^k - 1), k = ceil(ln(0.1 rmax Z / h + 1) / ln q):
// first step at most h/Z; radii (sum k + 1) into r. Returns the total of entries.
int numset(RadialGrid* grids, double* r, const int32_t* z, int lmax, int b, int atoms, double h, double rmax,
           double q);
// Values of the Na tabulated orbitals at P (4-point Lagrange in r, harmonics
// of the direction); an atom adds nothing at or beyond its last knot.
void numfval(const RadialGrid* grids, const double* coords, const double* P, const double* table, double* values,
             int Na, int atoms);
// Becke's cell weight of P for the atom (no size adjustment).
double wcell(const double* coords, const double* P, int atom, int atoms);

}  // namespace qv
