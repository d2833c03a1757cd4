// The common walk over a molecular grid: neighbour lists of a sphere or a
// point, the coordinates of every point, and the checks the walking drivers
// share. Point index: atoms ascending, shells outwards, sphere points in
// placement order; process p takes points p, p + Nproc, ... of every sphere.
#pragma once
#include <cstdint>

#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// Atoms whose functions can reach the sphere of radius r about atom iatom:
// those whose nucleus lies inside it (|R_j - R_i| < r) or whose squared
// extent ext2[j] exceeds the squared distance to the sphere; iatom always.
// list ends with -1; pos receives iatom's position; returns the length.
int grid_nadj(int32_t* list, int32_t* pos, const double* coords, const double* ext2, int iatom, int natom, double r);
// The same for a point: atom j enters when |R_j - P|^2 < ext2[j]; iatom
// always, unless iatom = -1 (then pos is not written and may be null).
int grid_nadj1(int32_t* list, int32_t* pos, const double* coords, const double* point, const double* ext2, int iatom,
               int natom);
// Coordinates of every point of the fine (fine != 0) or coarse grid, 3 per
// point in point order (every process computes all of them).
void gridX(double* xyz, const MoleculeBlock* molecule, const GridBlock* grid, int fine);
// Entry of the grid pairs that fine selects (0 fine, 1 coarse).
inline int grid_entry(int fine) { return fine != 0 ? 0 : 1; }
// Stops the run unless the accuracy of entry e lies in (0, 1), where the
// accuracy formulas are defined (the caller names itself).
void grid_check_accuracy(const char* who, const GridBlock* grid, int e);

}  // namespace qv
