// Point-charge and point-potential contractions of a list of Gaussian records
// (primitive pairs, or the fit primitives of one atom) with charges or
// evaluation points. A charge of exponent zeta != 0 is the normalised
// Gaussian (zeta/pi)^(3/2) exp(-zeta r^2); zeta = 0 is a point. No screening.
// Record fields read: p, prefactor (any kind: it multiplies the Hermite
// array as it stands), centre, L and the arrays named below. Orders up to
// the Boys limit 40, degrees up to 22.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

// Adds to potential block i of every pair (h3(L) terms) -charges[i] times the
// Hermite derivatives at the pair centre of charge i's potential, with the
// pair's prefactor; clearpot != 0 zeroes the npoints blocks first.
void Vijq(PrimitivePair* pairs, const double* points, const double* zetas, const double* charges, int npairs,
          int npoints, int clearpot);
// out[q] = factor sum over pairs of (potential at point of density block q),
// q < ncomp; out zeroed first.
void Vqij(double* out, const double* point, const PrimitivePair* pairs, int npairs, int ncomp, double zeta,
          double factor);
// out (h3(lout), accumulated) += (-1)^deg(t) sum over t' of R(t + t') D(t')
// with R from Boys values scaled by -factor K/pi^(3/2): the interaction of
// each record's density block 0 with a charge at point and its derivatives
// with respect to the point up to lout.
void Vqxij(double* out, const double* point, const PrimitivePair* fits, int nfits, int lout, double zeta,
           double factor);
// out block i (h3(lout), accumulated) += the potential of every pair's
// density block 0 at point i and its derivatives with respect to the point
// up to lout (zetas null: points).
void DijVn(double* out, const double* points, const double* zetas, const PrimitivePair* pairs, int npairs,
           int npoints, int lout);
// out[n npoints + i] += potential of density n of every pair at point i.
void V0kDij(double* out, const double* points, const PrimitivePair* pairs, int npoints, int npairs, int ndens);

}  // namespace qv
