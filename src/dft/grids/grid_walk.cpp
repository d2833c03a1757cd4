// The grid walk's shared pieces. The neighbour test of a sphere uses the
// distance from a neighbour to the nearest point of the sphere,
// |R_j - R_i| - r, so one list serves every point of the sphere.
// Tests: tests/dft/grids/grid_walk_test.cpp and grid_mpi_test.cpp.
#include "dft/grids/grid_walk.hpp"

#include <cmath>

#include "dft/grids/lebedev.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

int grid_nadj(int32_t* list, int32_t* pos, const double* coords, const double* ext2, int iatom, int natom, double r) {
  int n = 0;
  const double* Ri = coords + 3 * int64_t{iatom};
  for (int j = 0; j < natom; ++j) {
    bool in = j == iatom;
    if (!in) {
      const double* Rj = coords + 3 * int64_t{j};
      const double dx = Rj[0] - Ri[0], dy = Rj[1] - Ri[1], dz = Rj[2] - Ri[2];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz) - r;
      in = d < 0.0 || d * d < ext2[j];
    } else {
      *pos = n;
    }
    if (in) list[n++] = j;
  }
  list[n] = -1;
  return n;
}

int grid_nadj1(int32_t* list, int32_t* pos, const double* coords, const double* point, const double* ext2, int iatom,
               int natom) {
  int n = 0;
  for (int j = 0; j < natom; ++j) {
    const double* Rj = coords + 3 * int64_t{j};
    const double dx = Rj[0] - point[0], dy = Rj[1] - point[1], dz = Rj[2] - point[2];
    const bool own = j == iatom;
    if (own) *pos = n;
    if (own || dx * dx + dy * dy + dz * dz < ext2[j]) list[n++] = j;
  }
  list[n] = -1;
  return n;
}

void gridX(double* xyz, const MoleculeBlock* molecule, const GridBlock* grid, int fine) {
  const int e = grid_entry(fine);
  double* sphere = arena_alloc<double>(4 * int64_t{kLebedevMaxPoints});
  double* wts = sphere + 3 * kLebedevMaxPoints;
  int64_t base = 0;
  for (int i = 0; i < grid->natom; ++i)
    for (int j = 0; j < grid->nr[i]; ++j) {
      double r, wr;
      radq(&r, &wr, grid->nr[i], j, grid->rscale[i]);
      const int n = grid->shell[i][2 * j + e];
      angq(sphere, wts, molecule->xyz + 3 * int64_t{i}, grid->axes + 9 * int64_t{i}, n, r, r * r * wr);
      for (int64_t k = 0; k < 3 * int64_t{n}; ++k) xyz[3 * base + k] = sphere[k];
      base += n;
    }
  arena_free(sphere);
}

void grid_check_accuracy(const char* who, const GridBlock* grid, int e) {
  // L = -log2(accuracy) must exceed -12 for the partition power, and the
  // accuracy tests of the constructions need a positive target.
  const double a = grid->accuracy[e];
  if (!(a > 0.0 && a < 1.0))
    stopf("\n %s: grid accuracy %g (entry %d) must lie between 0 and 1\n", who, a, e + 1);
}

}  // namespace qv
