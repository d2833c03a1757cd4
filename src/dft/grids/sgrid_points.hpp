// Points and weights of an sGrid, and the test that chooses each shell's
// sphere from a matrix of basis-function products.
#pragma once
#include <cstdint>

#include "dft/grids/sgrid.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Every point's weight (ntotal, and points 3 ntotal when not null) on the
// master: shell weight wrad/4pi times the Lebedev weight times the partition
// of the shell's atom: apfe (kw < 1) or Becke's cells of order 4 over all
// atoms (kw >= 1). Collective: point k of a shell goes to process k mod Nproc.
void sgridW(double* weights, double* points, const double* coords, const SGrid* grid, int kw);
// The points and Becke weights of the shells with owner[shell] == me, one
// after another; no messages.
void sgrid_W(double* weights, double* points, const double* coords, const SGrid* grid, const int32_t* owner, int me);
// Replaces every shell's sphere (and ntotal) on every process by the first
// degree from the atom's base on at which the partition- and potential-
// weighted product matrix of the basis functions changes by no more than
// eps1 hlog. Collective.
void sgrid_KSbb(SGrid* grid, BasisBlock* basis, int kw, double eps1, double b);
// 1 + sum over the n listed atoms of e^(-a r^2)/sqrt(r^2 + b).
void grid_ua(double* out, const double* P, const double* coords, const int32_t* list, int n, double a, double b);
// 1/sqrt(|P - R_{n-1}|^2 + 2^-64); 2^32 for n <= 0.
double sgrid_umax(const double* P, const double* coords, int n);

}  // namespace qv
