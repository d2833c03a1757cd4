// The local terms of the turn of the spheres in the DFT_N4 C6 Hessian.
#pragma once
#include <cstdint>

#include "dft/grids/grid_record.hpp"
#include "dft/xc/functional_names.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Over the points of the set (fine as gridWbbx), this process's share of the
// walk: dudp (12 per point: d(rho, grad rho)_c / dp_a at 4 a + c) and wp (3
// per point: dw/dp), the point moving and the nuclei held, summed over the
// processes (every process holds all); T (xc_turn_size doubles, summed by
// xc_turn_hessian) += the point functions P.q(u, w)'s shares of the turn's
// second derivative, P and q (c6_type per point) the pair potential and the
// point quantities of all points, D the packed total density.
// With T null only dudp and wp.
void gridC6turns(double* T, double* dudp, double* wp, const double* P, const double* q, const double* D,
                 const FunctionalDescriptor* f, BasisBlock* basis, const GridBlock* grid, int fine);
// Z (3 natom packed matrices, turn k of atom a at (3 a + k) nbf(nbf+1)/2) +=
// this process's share of the change of sum_i w_i v_i.X_i along the turns of
// the spheres through the basis products X (as gridVbb's) alone, w v held:
// v (4 per point) and w of all points.
void gridC6turnsF(double* Z, const double* v, const double* w, BasisBlock* basis, const GridBlock* grid, int fine);

}  // namespace qv
