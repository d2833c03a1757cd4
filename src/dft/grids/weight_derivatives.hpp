// Nuclear derivatives of grid weights: the atomic-density partition's first
// and second derivatives at a point, and three drivers over a window of
// consecutive points (walk index first .. first + count - 1) of the fine or
// coarse grid that deliver weight derivatives for integrands computed
// elsewhere. The window drivers send no messages: the callers divide the
// points and sum.
#pragma once
#include <cstdint>

#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Atomic density of one atom with its derivatives in the atom's position
// (the point held fixed): out = rho, X, Y, Z (4; values with ncomp >= 4) or
// rho, X, Y, Z, XX, YY, ZZ, XY, XZ, YZ (10; ncomp >= 10). Arguments as
// grid_occbb.
void grid_occbbx(double* out, const double* coefficients, const double* occupations, const double* values,
                 const int32_t* functions, int ncomp, int first, int count, int nbfa, int norb);
void grid_occbbxy(double* out, const double* coefficients, const double* occupations, const double* values,
                  const int32_t* functions, int ncomp, int first, int count, int nbfa, int norb);
// grid_wobb with the list-ordered weight gradient dw (3 natoms) and, for
// grid_wobbxy, the lower triangle of d2w (3 natoms square, by rows). The own
// atom's entries are left to gtr1/gtr2.
void grid_wobbx(double* w, double* dw, AtomicBasisBlock* const* blocks, const double* values, const int32_t* atoms,
                const int32_t* offsets, const int32_t* functions, const int32_t* first, int stride, int own,
                int natoms);
void grid_wobbxy(double* w, double* dw, double* d2w, AtomicBasisBlock* const* blocks, const double* values,
                 const int32_t* atoms, const int32_t* offsets, const int32_t* functions, const int32_t* first,
                 int stride, int own, int natoms);
// Row t of the window: coordinates (3), atom, weight and the weight's
// gradient over all 3N nuclear coordinates (row t at t 3N).
void gridWbbx(double* weights, double* gradients, double* coordinates, int32_t* atoms, BasisBlock* basis,
              const GridBlock* grid, int fine, int64_t first, int64_t count);
// gradient (3N) += sum_t e_t dw_t/dR; turns (9N, or null) += each point's
// share of the turn of its sphere through the weight (xc_turn_add with
// xc_weight_in_point's gradient).
void gridEWbbx(double* gradient, double* turns, const double* e, BasisBlock* basis, const GridBlock* grid, int fine,
               int64_t first, int64_t count);
// hessian (packed, 3N) += sum_t dw_t (x) g_t + g_t (x) dw_t + e_t d2w_t, g_t
// the nuclear gradient of e_t (3N per row).
void gridEWbbxy(double* hessian, const double* e, const double* g, BasisBlock* basis, const GridBlock* grid, int fine,
                int64_t first, int64_t count);

}  // namespace qv
