// Grid construction and weights on an orbital-basis density, and the
// atomic-density partition.
#pragma once
#include <cstdint>

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Chooses the sphere sizes of every shell from the exchange-correlation
// energy of the packed density matrices Da, Db (restricted != 0: Da for both
// spins), integrating levels 1, 2, ... and fixing a shell at the level before
// the first change within the accuracy; sets axes, counts and maxdeg on every
// process and prints one line per pass. ngrids: 2 reports the coarse grid
// too; 0 uses accuracy[1] and cutoff[1] for the fine entries. Collective.
void gridKbb(BasisBlock* basis, GridBlock* grid, const double* Da, const double* Db, int restricted, int ngrids,
             FunctionalDescriptor functional);
// Weights (and, when not null, coordinates and owning atoms) of every point
// of the fine or coarse grid, on the master. Collective.
void gridWbb(double* weights, double* points, int32_t* atoms, BasisBlock* basis, const GridBlock* grid, int fine);
// w times the share of the atom at list position own in the atomic-density
// partition rho_B^(4/3) / sum, rho_B from the atoms' own SCF orbitals and the
// values at the point (value component of each ncomp block); returns w.
double grid_wobb(double* w, AtomicBasisBlock* const* blocks, const double* values, const int32_t* atoms,
                 const int32_t* offsets, const int32_t* functions, const int32_t* first, int ncomp, int own,
                 int natoms);
// The unfloored atomic density of one atom from its norb orbitals (rows of
// nbfa coefficients) at a point: values and functions its part of the lists.
void grid_occbb(double* out, const double* coefficients, const double* occupations, const double* values,
                const int32_t* functions, int ncomp, int first, int count, int nbfa, int norb);

}  // namespace qv
