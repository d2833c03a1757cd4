// Element data by atomic number Z: symbols, default shell structure and
// core definitions of the atomic calculations, the Gaussian finite-nucleus
// model and a Gaussian model of the screening charge of a neutral atom.
// Compiled-in constants only; nothing is read or allocated.
#pragma once
#include <cstdint>

namespace qv {

constexpr int kMaxElement = 105;  // symbols, shell tables and masses cover Z = 0 .. 105
constexpr int kMaxNucleus = 118;  // the mass-number tables cover Z = 0 .. 118
constexpr int kMaxScreening = 6;  // Gaussians per screening density, at most

// Symbol of element Z ("H", "He", ..., "Lr", "Ku", "Ns"); "?" outside 1 .. 105.
const char* atsymb(int z);

// Fills rows 0 .. zmax (rows of ten) of the default shell table: minimal-basis
// shells, core shells and electrons per l = 0 .. 3, entries 4 .. 9 zero.
// zmax < 0 does nothing; zmax above kMaxElement stops.
void atp10(int32_t* shells, int32_t* core, int32_t* electrons, int zmax);

// Core shells per l of core type 0 .. 5 for element Z; writes only the
// entries of the core-type table (1 to 4 of them), type < 0 counts as 0,
// type > 5 writes nothing.
void ncore(int32_t* row, int z, int type);

// Gaussian nucleus coefficient * exp(-b r^2) of charge Z (b in bohr^-2):
// kind < 0 keeps the b in *exponent, kind 0 takes b from the first
// mass-number table, kind > 0 from the second; *coefficient = Z (b/pi)^(3/2).
// A table look-up outside Z = 0 .. kMaxNucleus stops.
void anuc(double* exponent, double* coefficient, int z, int kind);

// Screening density of element Z (clamped to 1 .. 102) as normalised s
// Gaussians, with `removed` electrons taken from the tightest ones first:
// writes up to kMaxScreening exponents (bohr^-2) and coefficients
// (electrons * (a/pi)^(3/2)) and returns their number, 0 for hydrogen.
int atcv(double* exponents, double* coefficients, int z, int removed);

}  // namespace qv
