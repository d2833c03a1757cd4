// Basis values of a chunk of points that share a neighbour list (the points
// of one sphere of a walk), in bfval0's and bfval1's layout point by point,
// and the walk of the exchange-correlation drivers built on them.
#pragma once
#include <cstdint>

#include "control/runtime/arena.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/point_blocks.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Points of one chunk.
constexpr int kChunkPoints = 32;

// Scratch of chunk_values for values of nc = 1 or 4 components (one arena
// block, freed with arena_free(c.block)).
struct ChunkValues {
  int nc, stride;    // components; doubles of a point's row of values (nbf nc)
  double* values;    // kChunkPoints rows of stride: a point's listed functions
  int32_t* index;    // kChunkPoints rows of nbf: their function numbers
  int32_t* count;    // kChunkPoints: functions listed at each point
  double* xyz;       // kChunkPoints x 3: the chunk's points
  double* u;         // offsets from one atom and their r2, four rows of kChunkPoints
  double* g;         // exponentials of one primitive
  double* arg;       // the exponentials of an atom's primitives, packed
  double* radial;    // radial sums of one atom: per shell nc == 4 ? 2 : 1 rows
  double* harm;      // the harmonics of one point
  double* work;      // monomial stack of the harmonics
  void* block;
};
ChunkValues chunk_values_take(const BasisBlock* basis, int nc);

// Every point p < n <= kChunkPoints of c.xyz gets in row p of c.values and
// c.index, c.count[p] functions, exactly the list and order bfval0 (nc = 1) or
// bfval1 (nc = 4) gives it for the atoms of list (ended by a negative entry)
// with the extents bfsiz set, and their values but for the exponentials,
// which come eight at a time from lane_exp (within 2 ulps of the library's).
void chunk_values(const BasisBlock* basis, const int32_t* list, int n, ChunkValues& c);

// The points of grid entry e, in xc_walk_points order but for the order
// within a sphere, that this process takes and whose weight W[k] is not zero,
// a compact block (point_blocks) of a sphere at a time: visit(w, n, c) with
// the block's n weights and c holding its points' values (nc components),
// centres xyz, the basis's extents r2max.
template <class Visit>
void xc_walk_chunks(const BasisBlock* basis, const double* xyz, const double* r2max, const GridBlock* grid, int e,
                    const double* W, int nc, XcWalk& s, Visit visit) {
  ChunkValues c = chunk_values_take(basis, nc);
  int32_t* ids = arena_alloc<int32_t>(2 * int64_t{kLebedevMaxPoints});
  int32_t* ends = ids + kLebedevMaxPoints;
  double w[kChunkPoints];
  const int natom = grid->natom;
  int64_t base = 0;
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < grid->nr[i]; ++j) {
      const int m = grid->shell[i][2 * j + e];
      double rad, wr;
      radq(&rad, &wr, grid->nr[i], j, grid->rscale[i]);
      int32_t own = 0;
      grid_nadj(s.list, &own, xyz, r2max, i, natom, rad);
      angq(s.pts, s.wts, xyz + 3 * int64_t{i}, grid->axes + 9 * int64_t{i}, m, rad, rad * rad * wr);
      int count = 0;
      for (int k = Iproc; k < m; k += Nproc)
        if (W[base + k] != 0.0) ids[count++] = k;
      // Compact blocks skip the atoms and primitives none of their points reach.
      const int nblock = point_blocks(ids, ends, count, s.pts, kChunkPoints);
      for (int b = 0, at = 0; b < nblock; at = ends[b++]) {
        const int n = ends[b] - at;
        for (int p = 0; p < n; ++p) {
          const int k = ids[at + p];
          for (int a = 0; a < 3; ++a) c.xyz[3 * p + a] = s.pts[3 * k + a];
          w[p] = W[base + k];
        }
        chunk_values(basis, s.list, n, c);
        visit(static_cast<const double*>(w), n, static_cast<const ChunkValues&>(c));
      }
      base += m;
    }
  arena_free(c.block);
}

// xc_walk_chunks point by point: visit(w, nv) with s.values and s.index at
// the nv functions listed at the point.
template <class Visit>
void xc_walk_values(const BasisBlock* basis, const double* xyz, const double* r2max, const GridBlock* grid, int e,
                    const double* W, int nc, XcWalk& s, Visit visit) {
  double* const values = s.values;
  int32_t* const index = s.index;
  xc_walk_chunks(basis, xyz, r2max, grid, e, W, nc, s, [&](const double* w, int n, const ChunkValues& c) {
    for (int p = 0; p < n; ++p) {
      s.values = c.values + int64_t{p} * c.stride;
      s.index = c.index + int64_t{p} * basis->nbf;
      visit(w[p], c.count[p]);
    }
  });
  s.values = values;
  s.index = index;
}

}  // namespace qv
