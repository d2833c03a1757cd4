// Densities of blocks of nearby points: the points of a sphere split into
// spatially compact blocks, and the density (with its gradient) of a block
// from one matrix product over the functions listed at any of its points.
#pragma once
#include <cstdint>

namespace qv {

// Orders the count point numbers ids (coordinates at pts + 3 id) into blocks
// of at most bmax points, halving a set along its widest coordinate (inside a
// block too, so that its halves are compact); ends[b] is one past the last
// position of block b. Returns the number of blocks.
int point_blocks(int32_t* ids, int32_t* ends, int count, const double* pts, int bmax);

// Scratch of block_densities for blocks of at most bmax points (one arena
// block, freed with arena_free(block)).
struct DensityBlock {
  int32_t* column;     // nbf: column of a function in the block, -1 when absent
  int32_t* functions;  // the block's functions, ascending
  double* D;           // the block's part of a density matrix (mmax x mmax)
  double* phi;         // values, one column of the block's functions per point
  double* X;           // D phi
  int nbf, bmax, mmax;
  void* block;
};
DensityBlock density_block_take(int nbf, int bmax);
// rho (nc 1) or rho, rho_x, rho_y, rho_z (nc 4) of the packed density
// matrices Da and, when Db is not null, Db at npt points: point p's bfval
// output (count[p] functions, values at values[p] with nc doubles each,
// function numbers at index[p]) gives ua[4 p ...] and ub[4 p ...]. Points
// in point_blocks order keep the halves of a block compact (any order gives
// the same densities, only more slowly).
// Blocks whose functions overlap little are halved, and small ones go point
// by point through grid_D0bbNN and grid_D1bbNN; the routes differ only in
// rounding. Returns true when the product served every point.
bool block_densities(double* ua, double* ub, const double* Da, const double* Db, const double* const* values,
                     const int32_t* const* index, const int32_t* count, int npt, int nc, DensityBlock& s);

// Lane groups of the quadratic form: kFormLanes points side by side, rows of
// the triangle padded to a multiple of kFormRows.
constexpr int kFormLanes = 8;
constexpr int kFormRows = 4;
// rho of npt points by the quadratic form (no gradient) into s.X: s.functions
// holds the m functions of the block (ascending, m <= s.mmax), s.phi their
// values, function l of point p at (p / kFormLanes) gs + kFormLanes l + p %
// kFormLanes with gs = kFormLanes times m rounded up to kFormRows, zero where
// the point does not list the function, in the padding rows and past npt.
void block_form(const double* D, int npt, DensityBlock& s, int m);

}  // namespace qv
