// Lists of internal coordinates and the routines that work on a whole list.
//
// CoordList: entries of five int32 (type, i, j, k, l), entry n at 5n, closed
// by an entry of type 0 (only its type word is read). Types: 1 stretch (i, j),
// 2 bend (i, j, k, angle at j), 3 torsion, 4 bend-1, 5 bend-2 (i, j, k, l).
// Atoms are 0-based; slots a type does not use hold -1. Coordinate n is the
// n-th entry; printed numbers are n + 1.
// CoordB: 12 doubles per entry (first derivatives at atoms i, j, k, l);
// CoordB2: 78 doubles per entry (second derivatives, atom blocks; see
// internal_coordinates.hpp). Positions 3 doubles per atom, bohr; values bohr
// and radians.
#pragma once
#include <cstdint>
#include <initializer_list>

namespace qv {

constexpr int kCoordEntry = 5;  // int32 per entry
constexpr int kCoordB = 12;     // doubles per CoordB row
constexpr int kCoordB2 = 78;    // doubles per CoordB2 row

// Bohr per Angstrom and radians per degree for input values; Angstrom per
// bohr and degrees per radian for printed tables.
constexpr double kCoordBohrPerAngstrom = 1.8897259885789233;
constexpr double kCoordRadPerDegree = 0.017453292519943295;
constexpr double kCoordAngstromPerBohr = 0.529177249;
constexpr double kCoordDegreePerRad = 57.29577951308232;

// Names of the types for printing: "", "stretch", "bend", "torsion", "bend-1", "bend-2".
extern const char coordtype[6][16];

// Number of entries before the terminator.
int CoordCount(const int32_t* list);
// Number of atoms an entry of this type uses (2, 3 or 4; 4 for other types).
int CoordAtoms(int type);

// Values of every entry; B (CoordB rows) and B2 (CoordB2 rows) when not null;
// second derivatives only when both are given. Entries of types outside 1..5
// get zero rows and keep their value.
void CoordVal(double* values, double* B, double* B2, const double* positions, const int32_t* list);
// type > 0 adds the coordinate unless it is there (stretch in either order,
// bend with i and k swapped, torsion reversed, linear bends exactly) and
// returns its position; type < 0 removes the coordinate of type -type and
// returns the number of entries left (unchanged list: the count). -1 for
// type 0 or |type| >= 6. capacity: the entries the list has room for (5
// capacity + 1 int32); an addition to a full list stops the run.
int CoordAdd(int32_t* list, int capacity, int type, int i, int j, int k, int l);
// weights[n] = w_stretch, w_bend or w_torsion (torsions and both linear bends).
void CoordW(const int32_t* list, double* weights, double w_stretch, double w_bend, double w_torsion);
// Wraps the torsion entries (type 3) of values into -pi .. pi in place.
void ang2pi(double* values, const int32_t* list);
// Prints " coord=" and the list in input syntax, grouped by atom.
void CoordPrn(const int32_t* list);

// One value column of the table "INTERNAL COORDINATES": convert != 0 prints
// stretches in Angstrom and every other type in degrees.
struct CoordColumn {
  const char* title;
  const double* values;
  int convert;
};
// Prints the first count entries with the given columns.
void princo(const int32_t* list, int count, std::initializer_list<CoordColumn> columns);
void princo(const int32_t* list, int count, int ncol, const CoordColumn* columns);

}  // namespace qv
