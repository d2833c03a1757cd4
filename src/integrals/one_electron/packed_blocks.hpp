// Blocks of atom pairs in packed matrices (element (mu, nu), mu >= nu, at
// mu(mu+1)/2 + nu) and the entry check of the one-electron drivers.
// Internal to the one-electron integrals.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

namespace packed {

// Stops with a one-line reason naming `who` when a shell of the basis has
// l > 9 or a pair of its shells with `extra` added degrees exceeds the
// Hermite degree 22.
void check_limits(const char* who, const BasisBlock* basis, int extra);

// Puts (add == false) or adds the block of rows r0 .. r0 + nr - 1 and columns
// c0 .. c0 + nc - 1 (blk row-major, nc values per row, r0 >= c0 + nc or
// r0 == c0) into the packed matrix: the elements with row >= column;
// antisymmetric (anti) matrices keep row > column and get zero diagonals.
void put(double* out, const double* blk, int r0, int nr, int c0, int nc, bool anti, bool add);

// The same block taken out of a packed symmetric (anti false) or
// antisymmetric matrix, both triangles, row-major.
void take(const double* in, double* blk, int r0, int nr, int c0, int nc, bool anti);

}  // namespace packed
}  // namespace qv
