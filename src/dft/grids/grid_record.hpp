// The molecular integration grid "Grid": per atom its radial shells and, per
// shell, the sphere sizes of the fine (entry 0) and the coarse (entry 1) grid;
// the names of it and its companion records are in records.hpp.
#pragma once
#include <cstdint>

#include "dft/grids/records.hpp"

namespace qv {

// Number of angular levels a Grid can hold.
constexpr int kGridLevels = 22;

// In-memory Grid: this 288-byte header; the arrays lie elsewhere (rdgrid puts
// them behind the header in one arena block).
struct GridBlock {
  double accuracy[2];  // target accuracy of the sphere choice: fine, coarse
  double cutoff[2];    // basis-function value threshold: fine, coarse
  int32_t type;        // partition scheme: 0 "OLD", -1 "NEW", 4 "B4"
  int32_t natom;
  int32_t nshell;               // total radial shells, the sum of nr
  int32_t ngrid[2];             // total points: fine, coarse
  int32_t maxdeg[2];            // degree of the largest sphere used: fine, coarse
  int32_t degree[kGridLevels];  // angular degree of each level
  int32_t npoint[kGridLevels];  // points of the sphere of each level
  int32_t nlevel;               // levels used, at most kGridLevels
  int32_t use43;                // non-zero: adapt on Slater exchange
  int32_t* nr;                  // natom: radial shells per atom
  double* axes;                 // 9 per atom: sphere orientation, row by row
  double* rscale;               // natom: radial length scale, bohr
  int32_t** shell;              // natom pointers; shell[i] -> 2 sizes per shell of atom i
  int32_t* natpt;               // 2 per atom: points of the fine and the coarse grid
};
static_assert(sizeof(GridBlock) == 288, "GridBlock is the 288-byte grid header");

// Ends a grid construction: makes the sphere sizes of every shell positive
// (the search marks settled shells negative), then sets natpt, ngrid and
// maxdeg from them and the last levels used (level[0] fine, level[1] coarse).
void grid_totals(GridBlock* g, const int level[2]);
// Bytes of the Grid record (64-bit).
int64_t grid_bytes(int64_t natom, int64_t nshell, int64_t nlevel);
// Writes the Grid block as a record (master).
void wrgrid(const char* name, const GridBlock* grid);
// Reads the record into one new arena block (header and arrays); flag != 0:
// collective, every process gets the same content; flag 0: master only. A
// record whose counts or sphere sizes are not those of a grid stops the run.
GridBlock* rdgrid(int flag, const char* name);

}  // namespace qv
