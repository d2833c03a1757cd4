// Bond detection and redundant internal-coordinate sets built from bonds.
//
// Positions 3 doubles per atom (bohr), atomic numbers one int per atom (a
// negative number counts as its magnitude, numbers above 105 as 105). Bond
// table: counts[a] and rows of MaxB neighbours, row a at a MaxB; bonds are
// stored in both directions, in the order found.
#pragma once
#include <cstdint>

namespace qv {

// Largest bonded distance (bohr): covalent != 0, ra + rb + 4 s ra rb/(ra + rb)
// from the covalent radii; covalent 0 (hydrogen bond), 2 s rcov(H) + rhyd(Zh)
// when one atom is hydrogen and the other heavier, else 0.
double rbond(int Za, int Zb, int covalent, double s);
// The s of the set builder's bonds (covalent and not), which the optimiser's
// tests of a bond along a linear bend share.
constexpr double kBondSlack = 0.3;
// The factor on the covalent cut up to which a bond of the run's earlier
// structures stays bonded (CoordSetAlong).
constexpr double kBondKeep = 1.2;
// 0 when a, b, c are not collinear within sin(angle at b) <= t; else 1 when
// b lies between a and c, -1 when c is folded back towards a.
int islinear(const double* a, const double* b, const double* c, double t);
// f = u.(v x w)/(|u||v||w|) of the successive differences: 0 when f > t,
// else 1 when f > 0, -1 otherwise.
int isplanar(const double* a, const double* b, const double* c, const double* d, double t);
// Adds the covalent, hydrogen and fragment-joining bonds of one structure
// that are not yet in the table. Stops on " too many bonds." and "connect?".
void bondset(int32_t* neighbours, int32_t* counts, const double* positions, const int32_t* Z, int N, int MaxB);
// The redundant set of one structure (two: every test must hold in both)
// into list (room for MaxK + 1 entries); returns the count. Stops with
// "MaxK=" when more than MaxK entries would be made.
int CoordSet(int32_t* list, const double* positions, const int32_t* Z, int N, int MaxK);
// The set of the last of m structures X (m x 3N) along a run: as CoordSet,
// but a covalent bond within its cut at an earlier structure stays while it
// is within kBondKeep times the cut at every structure since.
int CoordSetAlong(int32_t* list, const double* X, int m, const int32_t* Z, int N, int MaxK);
int CoordSet2(int32_t* list, const double* positions1, const double* positions2, const int32_t* Z, int N, int MaxK);

}  // namespace qv
