// Bonds from interatomic distances, chemical formulas and default masses.
//
// Bond test: atoms i and k (radii R_i, R_k in bohr) are bonded when their
// distance d <= R_i + R_k + 1.2 R_i R_k / (R_i + R_k). The listing of bonded
// distances uses the same radii, in true bohr, with the factor 2 in place of
// 1.2.
//
// Tests: tests/molecule/molecule_basis/connectivity_test.cpp.
#include "molecule/molecule_basis/connectivity.hpp"

#include <cmath>
#include <cstdio>

#include "molecule/molecule_basis/elements.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr int kRows = kMaxElement + 1;

// Atomic radii in angstrom, Z = 1 .. 105. Slot 0 holds 0.10, the
// bond-detection radius of atoms with Z <= 0 (the listing uses 0 there).
constexpr double kRadius[kRows] = {0.10,                                                        //
                                   0.35, 0.20, 1.45, 1.05, 0.85, 0.70, 0.65, 0.60, 0.50, 0.40,  // 1-10
                                   1.80, 1.50, 1.25, 1.10, 1.00, 1.00, 1.00, 0.90, 2.20, 1.80,  // 11-20
                                   1.60, 1.40, 1.35, 1.40, 1.40, 1.40, 1.35, 1.35, 1.35, 1.35,  // 21-30
                                   1.30, 1.25, 1.15, 1.15, 1.15, 1.00, 2.35, 2.00, 1.80, 1.55,  // 31-40
                                   1.45, 1.45, 1.35, 1.30, 1.35, 1.40, 1.60, 1.55, 1.55, 1.45,  // 41-50
                                   1.45, 1.40, 1.40, 1.30, 2.35, 1.98, 1.69, 1.65, 1.65, 1.64,  // 51-60
                                   1.65, 1.66, 1.85, 1.61, 1.59, 1.59, 1.58, 1.57, 1.56, 1.70,  // 61-70
                                   1.56, 1.44, 1.34, 1.30, 1.28, 1.26, 1.26, 1.29, 1.34, 1.44,  // 71-80
                                   1.55, 1.54, 1.52, 1.53, 1.53, 1.50, 2.70, 2.23, 1.87, 1.78,  // 81-90
                                   1.61, 1.40, 1.40, 1.40, 1.40, 1.40, 1.40, 1.40, 1.40, 1.40,  // 91-100
                                   1.40, 1.40, 1.40, 1.40, 1.40};                               // 101-105

// Bond detection scales angstrom by this rounded factor; the listing by the
// exact bohr.
constexpr double kBondScale = 1.89;
constexpr double kBohrAngstrom = 0.529177249;

// Default masses (u), Z = 1 .. 105, as stored in the element data of the
// program: mostly the mass of the most abundant (for unstable elements a
// long-lived) isotope, for Ar the standard atomic weight; slot 0 unused.
constexpr double kMass[kRows] = {
    0.0,                                                                                                 //
    1.007825, 4.0026,   7.016,    9.01218,  11.00931, 12.0,     14.00307, 15.99491, 18.9984,  19.99244,  //
    22.9898,  23.98504, 26.98153, 27.97693, 30.97376, 31.97207, 34.96885, 39.948,   38.96371, 39.96259,  //
    44.95592, 47.9,     50.944,   51.9405,  54.9381,  55.9349,  58.9332,  57.9353,  62.9298,  63.9291,   //
    68.9257,  73.9219,  74.9216,  79.9165,  78.9183,  83.9115,  84.9117,  87.9056,  89.9054,  89.9043,   //
    92.906,   97.9055,  97.0,     101.9037, 102.9048, 105.9032, 106.9041, 113.9036, 114.9041, 119.9022,  //
    120.9038, 129.9067, 126.9044, 131.9042, 132.9054, 137.9052, 138.9063, 139.9054, 140.9076, 141.9077,  //
    144.9127, 151.9197, 152.9212, 157.9241, 158.9253, 163.9292, 164.9303, 165.9303, 168.9342, 173.9389,  //
    174.9408, 179.9465, 180.948,  183.9509, 186.9557, 191.9615, 192.9629, 194.9648, 196.9665, 201.9706,  //
    204.9744, 207.9766, 208.9804, 208.9824, 209.9871, 222.0176, 223.0197, 226.0254, 227.0278, 232.0381,  //
    231.0359, 238.0508, 237.0482, 244.0642, 243.0614, 247.0703, 247.0703, 251.0796, 252.0829, 257.0751,  //
    258.0986, 259.1009, 260.1053, 261.1087, 262.0};

// Longest formula: every slot Z = 0 .. 105 present, each symbol of at most
// two letters followed by a count of at most ten digits (a 32-bit atom
// count), and the terminating zero.
constexpr int kSymbolMax = 2;
constexpr int kCountDigitsMax = 10;
constexpr int kFormulaSize = kRows * (kSymbolMax + kCountDigitsMax) + 1;

char formula[kFormulaSize];

int clamp_z(int z) { return z < 0 ? 0 : z > kMaxElement ? kMaxElement : z; }

}  // namespace

double bond_radius(int z) { return kRadius[clamp_z(z)] * kBondScale; }

double listing_radius(int z) { return z <= 0 ? 0.0 : kRadius[clamp_z(z)] / kBohrAngstrom; }

void mol_conn(int32_t* bonds, int32_t* orders, int k, const double* xyz, const int32_t* z, int n) {
  for (int64_t s = 0; s < static_cast<int64_t>(k) * n; s++) {
    bonds[s] = -1;
    orders[s] = 0;
  }
  if (k <= 0) return;
  for (int i = 0; i < n; i++) {
    int32_t* row = bonds + static_cast<int64_t>(k) * i;
    int32_t* order = orders + static_cast<int64_t>(k) * i;
    double ri = bond_radius(z[i]);
    int found = 0;
    for (int j = 0; j < n && found < k; j++) {
      if (j == i) continue;
      double rj = bond_radius(z[j]);
      double d = std::sqrt(dist2(xyz + 3 * static_cast<int64_t>(i), xyz + 3 * static_cast<int64_t>(j), 3));
      if (d <= (ri + rj) + 1.2 * ri * rj / (ri + rj)) {
        row[found] = j;
        order[found] = 1;
        found++;
      }
    }
  }
}

const char* chemf(const int32_t* z, int n) {
  int count[kRows] = {};
  for (int i = 0; i < n; i++) count[clamp_z(z[i])]++;
  int used = 0;
  formula[0] = 0;
  for (int e = 0; e < kRows; e++) {
    if (count[e] == 0) continue;
    const char* symbol = atsymb(e);
    if (count[e] >= 2)
      used += std::snprintf(formula + used, kFormulaSize - used, "%s%d", symbol, count[e]);
    else
      used += std::snprintf(formula + used, kFormulaSize - used, "%s", symbol);
  }
  return formula;
}

double atmass(int z) { return z >= 1 && z <= kMaxElement ? kMass[z] : 0.0; }

}  // namespace qv
