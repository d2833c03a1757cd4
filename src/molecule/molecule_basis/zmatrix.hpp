// Placement of one new atom X from atoms already placed and the three
// numbers of a Z-matrix line. X, A, B, C are coordinate triples (X written,
// the others read); lengths in any one unit, angles in radians. `atom` is the
// number of the new atom as the input counts it; impossible data stop with a
// one-line reason naming it.
#pragma once

namespace qv {

// Stops unless r is a finite positive distance; the check every placement
// makes, and the whole placement of the second atom.
void zmrdist(double r, int atom);
// |XA| = r, angle X-A-B = theta, torsion of X about A->B measured from C = phi
// (right-handed about B - A; phi = 0 eclipses C). C null: third atom, A-B on z.
void zmrab(double* x, const double* a, const double* b, const double* c, double r, double theta, double phi, int atom);
// |XA| = r, angle X-A-B = alpha, angle X-A-C = beta; the mirror image on the
// side of (B - A) x (C - A).
void zmraa(double* x, const double* a, const double* b, const double* c, double r, double alpha, double beta, int atom);
// |XA| = r1, |XB| = r2, torsion phi as in zmrab; C may be null.
void zmrrb(double* x, const double* a, const double* b, const double* c, double r1, double r2, double phi, int atom);
// |XA| = r1, |XB| = r2, |XC| = r3.
void zmrrr(double* x, const double* a, const double* b, const double* c, double r1, double r2, double r3, int atom);

}  // namespace qv
