// The molecule group: a line language of its own between "$<group>" and
// "$end" (header items, a mode word, Cartesian or Z-matrix atom lines with
// options, fragment separators and basis-set assignments), read into an
// array of AtomEntry records in bohr.
#pragma once
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

inline constexpr double kBohrAngstrom = 0.529177249;  // angstrom per bohr
inline constexpr double kAngstromToBohr = 1.0 / kBohrAngstrom;
inline constexpr double kDegree = std::numbers::pi / 180.0;  // radians per degree
inline constexpr int kMaxZ = 127;  // basis-set name table by atomic number; atoms and "set" stop at kMaxElement

// Reads the group `group` of the stream: occurrence > 0 rewinds and takes the
// occurrence-th group, <= 0 the next one. Returns the number of atoms (entries
// then the caller's topmost arena block), 0 when the group is absent, -1 on a
// syntax error (a message is printed first, mostly). Outputs: symmetry level
// and tolerance (bohr), print unit (0 angstrom, 1 bohr), radius (bohr), cell
// (a, b, c in bohr; alpha, beta, gamma in radians), periodic repeat counts,
// total charge and multiplicity, connect pair.
int inp_coord(FILE* stream, const char* group, AtomEntry** entries, int* symlevel, double* symtol, int* bohrout,
              double* radius, double cell[6], int repeat[3], int* charge, int* multiplicity, int connect[2],
              int occurrence);

// Optional bond list "k = n1 (order), n2 (order), ..." of one atom into k
// slots: partners 0-based (numbers as written minus 1), order 1 by default,
// unused slots -1 with order 0. Returns the number of partners read.
int inp_conn_1(FILE* stream, int32_t* bonds, int32_t* orders, int k);
// Options " a = <exponent>", " mass = <u>", " type = <text>" of the atom
// entry->z, after setting the defaults (exponent 0, the element's mass, empty
// texts and basis-set name). Returns 1 when a type was read, 0 when not, -1
// when the type text does not fit its 32-byte field, a mass is not positive
// or an exponent negative (message printed).
int inp_at_1(FILE* stream, AtomEntry* entry);
// One Z-matrix line of atom n (counted from 1): Z, then (i, r), (j, theta),
// (k, phi); a null i ends the line after Z, a null j after the first pair, a
// null k after the second. A caret reference ^m is atom n - m (m > 0) or
// -(n + m) (m <= 0). Returns 0, or -1 when a required number is missing
// (nothing consumed then).
int inp_zmt_1(FILE* stream, int* z, int* i, int* j, int* k, double* r, double* theta, double* phi, int n);
// Makes the bond lists of n atoms (k slots each) symmetric; the order given
// on the earlier atom wins. Stops when a partner's row is full.
void inp_conn_n(int32_t* bonds, int32_t* orders, int k, int n);

}  // namespace qv
