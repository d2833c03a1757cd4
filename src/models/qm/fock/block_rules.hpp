// The J and K rules of one dense block (xy|zw) of the single-process
// streams: what a block adds to a packed Fock matrix from a packed density.
#pragma once

#include "models/qm/fock/stream_blocks.hpp"

namespace qv {

// F(xy) += s w_zw (xy|zw) D(zw) and, for different pairs, F(zw) += s w_xy
// (xy|zw) D(xy); a mixed pair weighs 2.
void qm_jblock(double* F, const double* D, const qmf::Block& b, const double* B, double s);
// The exchange updates of the block with factor f; t: scratch of side^2.
void qm_kblock(double* F, const double* D, const qmf::Block& b, const double* B, double* t, double f);

}  // namespace qv
