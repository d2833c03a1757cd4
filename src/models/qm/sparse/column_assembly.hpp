// Target blocks assembled from the columns of source blocks: source entry k
// of row i is a block of rows(i) x m columns whose column l belongs to
// column g of target block (i, c), the pairs (g, c) of its map row.
#pragma once

#include <cstdint>

namespace qv {

// For every target row i the blocks (i, c) are zeroed, then for every
// source entry k of row i (map row srows[k]) column l of the source block
// goes to column g of target block (i, c), where (g, c) is pair l of the
// map row (cmap: two int32 per pair, g first). ncols bounds the block
// columns. A pair naming a block absent from row i stops with one line.
void mi_amcr(double** target, double** source, const int32_t* co, const int32_t* map_rs, const int32_t* ro,
             const int32_t* cmap, const int32_t* tcols, const int32_t* trs, const int32_t* srows, const int32_t* srs,
             const int32_t* unused, int ncols, int n);

}  // namespace qv
