// Stand-alone grids of a few atoms described only by their basis functions:
// one radial rule for all atoms, Becke cells of order 4, sphere sizes from
// the convergence of the squared basis functions; one process, no records.
#pragma once
#include <cstdint>

#include "dft/xc/functional_names.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Axes (9 per atom) and sphere sizes (nr per atom, atom-major) of all atoms
// of the basis, and their total; prints the convergence of every shell.
void gridKa1(double* axes, int32_t* npts, int32_t* ntot, const BasisBlock* basis, int nr, double eps, double rscale);
// Points (3 each) and Becke-weighted quadrature weights of the cluster.
void gridWa1(double* w, double* pts, const double* coords, const double* axes, const int32_t* npts, int nr, int natom,
             double rscale);
// e = sum w (e_x + e_c) and va = sum w V1a . X of the density with
// coefficients d (one spin) over the npt points.
void gridUa1(double* e, double* va, const double* d, const BasisBlock* basis, const double* w, const double* pts,
             const FunctionalDescriptor* functional, int npt);
// The cluster of the leading non-null blocks (up to four, at positions
// p1..p4): grid of 80 shells, scale 7, accuracy 1e-8, then gridUa1.
void gridV2aijkl(double* e, double* va, const double* d, AtomicBasisBlock* b1, AtomicBasisBlock* b2,
                 AtomicBasisBlock* b3, AtomicBasisBlock* b4, const double* p1, const double* p2, const double* p3,
                 const double* p4, const FunctionalDescriptor* functional);
// Weight of centre index at the point among count centres: exp(-r^2) r^-(2^(n+1))
// (1/r^2 for n <= 0) normalised over the centres; 1 or 0 on a centre.
void wpowr(double* out, const double* P, const double* centres, int n, int index, int count);

}  // namespace qv
