// Values of the internal coordinates of a few atoms: positions are three
// doubles (x, y, z) in bohr or any one length unit, angles in radians.
#pragma once

namespace qv {

// Stretch: the distance |a - b|, in the unit of the positions.
double coord1(const double* a, const double* b);
// Bend: the angle a-b-c at b, 0 .. pi.
double coord2(const double* a, const double* b, const double* c);
// Torsion a-b-c-d about the bond b-c, -pi .. pi: the negative of the IUPAC
// dihedral (cis 0, trans pi). It is the angle phi with which the Z-matrix
// placement zmrab(a, b, c, d, r, theta, phi) puts a, so printing a Z-matrix
// with it and reading it back gives the same geometry.
double coord3(const double* a, const double* b, const double* c, const double* d);

}  // namespace qv
