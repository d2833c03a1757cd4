// Grid services used outside the grid code: Lebedev sphere sizes, the
// radial rule, the Grid record and the sGrid record.
#pragma once
#include <cstdint>

namespace qv {

// Number of angular levels a Grid can hold.
constexpr int kGridLevels = 22;

// In-memory molecular integration grid ("Grid"): one description per atom of
// its radial shells and, per shell, the sphere sizes of the fine (entry 0) and
// the coarse (entry 1) grid. 288-byte header; the arrays lie elsewhere.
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

// In-memory sGrid: explicit atom-centred grid with one angular size per
// radial shell. One arena block: this 128-byte header, then the arrays.
struct SGrid {
  int32_t natom;
  int32_t nshell;  // total radial shells (points of the radial grids)
  int32_t ntotal;  // total grid points, the sum of nang
  int32_t reserved;
  double apow;      // power of the atomic partition function
  double afac;      // width factor of the partition function
  double hlog;      // step of the logarithmic radial variable
  double acc;       // accuracy the grid was built for
  double rthr;      // threshold of the radial extent
  int32_t* ishell;  // natom + 1: first shell of each atom
  int32_t* lbase;   // natom: base angular level
  int32_t* nang;    // nshell: angular points of each shell
  double* escale;   // natom: 2 x smallest exponent, bohr^-2
  double* alpha;    // natom: partition-function width
  double* rcut2;    // natom: squared cut-off radius, bohr^2
  double* axes;     // 9 per atom: sphere orientation, row by row
  double* rad;      // nshell: shell radius, bohr
  double* wrad;     // nshell: radial weight including 4 pi r^2
};
static_assert(sizeof(SGrid) == 128, "SGrid is the 128-byte sGrid header");

// Points of the Lebedev sphere of the given degree (2..131, even degrees as
// the next odd one); negative where the degree has no usable rule; 0 outside.
int nsphere(int degree);

// Shell i (from 0) of the n-shell radial rule of scale a (bohr), power 3:
// r = -a ln(1 - c^3), w = dr/di = a/(n + 1) 3c^2/(1 - c^3), c = (i + 1)/(n + 1).
void radq(double* r, double* w, int n, int i, double a);

// Bytes of the sGrid record of natom atoms and nshell shells (64-bit).
int64_t sgrid_bytes(int64_t natom, int64_t nshell);
// One arena block for an sGrid; counts stored, header zeroed, arrays not cleared.
SGrid* sgrid_m(int natom, int nshell);
// Writes the sGrid as a record (master).
void sgrid_w(const char* name, const SGrid* grid);

// Bytes of the Grid record (64-bit).
int64_t grid_bytes(int64_t natom, int64_t nshell, int64_t nlevel);
// Writes the Grid block as a record (master).
void wrgrid(const char* name, const GridBlock* grid);

}  // namespace qv
