// Point-group detection of a nuclear frame: candidate axes and mirror planes
// from pairs of like atoms, each confirmed by applying it to every atom, and
// the Schoenflies symbol with the standard orientation classified from the
// counts. Coordinates are 3 doubles per atom in bohr, centred on the origin;
// the tolerance is a length in bohr. A 3 x 3 operation is stored by rows and
// acts on row vectors from the right (x'_j = sum_i x_i M_ij); an orienting
// matrix holds the new x, y and z axes as its rows.
#pragma once
#include <cstdint>

namespace qv {

// Point-group code: letter 'C', 'D', 'S', 'T', 'O', 'I' ('?' before a group
// is found), order n (-1 for the infinite axis, 0 where the symbol has none),
// suffix 0 or 'h', 'v', 'd', 's', 'i'.
constexpr int kSymMaxOrient = 6;  // orienting matrices symdet may write
// Highest axis order the axial search tries whatever nmax says: an axis of
// higher order makes a group whose operations cannot be listed (at most 120).
constexpr int kSymMaxAxisOrder = 120;

// Point group and standard orientation of natoms atoms (types: one integer
// per atom that must match under every operation, or null). orient receives
// room for six 3 x 3 matrices. Returns the number of orienting matrices
// written (1, 2 or 6), or -1 when the confirmed elements fit no group. Stops
// on a tolerance that is negative or not finite and on coordinates that are
// not finite. Needs the memory arena.
int symdet(int32_t* letter, int32_t* order, int32_t* suffix, double* orient, const int32_t* types, const double* xyz,
           double tol, int natoms, int nmax);
// Symbol text of a code ("C2v", "D*h", "Cs", "S4"); one static buffer of 8
// bytes overwritten by each call; a negative letter gives "".
const char* symstr(int letter, int order, int suffix);

// 1 when every atom's image under M lies within tol of an atom of its type.
int symtr(const int32_t* types, const double* xyz, const double* M, int natoms, double tol);
// symtr with M = -I.
int syminv(const int32_t* types, const double* xyz, int natoms, double tol);
// 1 for a linear frame (its unit direction into axis when not null), 0 for a
// non-linear one, -1 when every atom lies within tol of the origin.
int symlin(double* axis, const double* xyz, int natoms, double tol);
// 1 for a frame planar through the origin (unit normal into normal when not
// null), 0 otherwise, -1 when the atoms lie at the origin or on one line.
int sympln(double* normal, const double* xyz, int natoms, double tol);
// Confirmed distinct n-fold proper rotation axes (at most max, unit vectors
// into axes); perp not null keeps only axes perpendicular to it.
int symrot(double* axes, const int32_t* types, const double* xyz, const double* perp, int n, int natoms, double tol,
           int max);
// Confirmed distinct mirror planes (at most max, unit normals into normals);
// perp not null keeps only planes that contain it.
int symref(double* normals, const int32_t* types, const double* xyz, const double* perp, int natoms, int max,
           double tol);
// Candidate n-fold axes through the origin about which atoms j and i are
// neighbouring corners of a regular n-gon (n = 2: the axis through their
// midpoint): returns 0, 1 or 2 candidates written to c, or -1 when the pair
// straddles the origin.
int symax2(double* c, const double* rj, const double* ri, int n, double tol);
// Fallback two-fold candidates from atoms j and i: their common normal, and
// the direction of atom i when the two are perpendicular. Returns 0, 1 or 2.
int symax23(double* c, const double* rj, const double* ri, double tol);
// Candidate mirror normal from atoms j and k: returns 1 and writes it, or 0.
int sympl2(double* n, const double* rj, const double* rk, double tol);

// Rotation by angle (radians) about the unit direction of u, right-handed for
// row vectors acting from the right; sign < 0 appends the reflection through
// the plane perpendicular to u. A zero u gives the identity.
void a3rot(double* M, const double* u, int sign, double angle);
// Reflection I - 2 n n^T through the plane with normal n (normalised here);
// a zero n gives the identity.
void a3ref(double* M, const double* n);
// Right-handed orthonormal frame (x, y, z/|z|) completed from the direction z;
// z = (0, 0, 1) gives the identity; a zero z gives x and y of the identity.
void a3vec(double* x, double* y, const double* z);
// Frame axes from count candidate directions (3 doubles each): zc >= 0 picks
// z by its largest |component zc|; xc >= 0 then picks x among the others by
// |component xc| and makes it orthogonal to z, negated when the chosen vector
// points away from z (its line then passes through positive x and z); an x
// along z is completed by a3vec.
void symu2(double* z, double* x, const double* list, int zc, int xc, int count);

}  // namespace qv
