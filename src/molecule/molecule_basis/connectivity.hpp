// Bonds from interatomic distances, chemical formulas and default atomic
// masses, over atomic numbers.
#pragma once
#include <cstdint>

namespace qv {

// Atomic radius of element Z in bohr in its two forms: for bond detection
// (mol_conn; 0.10 angstrom at Z <= 0) and for the bonded-distance listing
// (0 at Z <= 0). Z above kMaxElement takes the radius of kMaxElement.
double bond_radius(int z);
double listing_radius(int z);

// Bond lists of n atoms from distances: bonds and orders are K slots per
// atom (0-based partners, -1 / 0 in unused slots), xyz 3n coordinates in
// bohr, z the atomic numbers. Overwrites both arrays.
void mol_conn(int32_t* bonds, int32_t* orders, int k, const double* xyz, const int32_t* z, int n);

// Chemical formula of n atoms in order of atomic number ("H2O", "?C"): one
// static buffer that holds the longest possible formula, overwritten by the
// next call.
const char* chemf(const int32_t* z, int n);

// Default mass of element Z in unified atomic mass units; 0 outside 1 .. 105.
double atmass(int z);

}  // namespace qv
