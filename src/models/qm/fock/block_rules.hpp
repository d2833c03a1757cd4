// The J and K rules of one dense block (xy|zw) of the single-process
// streams: what a block adds to a packed Fock matrix from a packed density.
#pragma once

#include "models/qm/fock/stream_blocks.hpp"

namespace qv {

// F(xy) += s w_zw (xy|zw) D(zw) and, for different pairs, F(zw) += s w_xy
// (xy|zw) D(xy); a mixed pair weighs 2.
void qm_jblock(double* F, const double* D, const qmf::Block& b, const double* B, double s);
// The exchange updates of the block with factor f; t: scratch of 2 side^2.
void qm_kblock(double* F, const double* D, const qmf::Block& b, const double* B, double* t, double f);
// The same over the slabs of a block; u: scratch of side^2, t of 2 side^2.
void qm_jslabs(double* F, const double* D, const qmf::Block& b, const qmf::Slabs& S, double* u, double s);
void qm_kslabs(double* F, const double* D, const qmf::Block& b, const qmf::Slabs& S, double* t, double f);
// One exchange update: t(p, q) over P x Q (P fastest) of the block with the
// density over the two other labels, which 1 .. 4 as E1 (x, z from y, w),
// E2 (y, w from x, z), E3 (x, w from y, z), E4 (y, z from x, w); t: 2 side^2.
void qm_kcontract(double* t, const qmf::Block& b, const qmf::Slabs& S, const double* D, int which, qmf::Label& P,
                  qmf::Label& Q);
// The same sum with the dense matrix block g of the two other labels given
// (first label fastest): E1 g(y, w), E2 g(x, z), E3 g(y, z), E4 g(x, w).
void qm_ksum(double* t, const qmf::Block& b, const qmf::Slabs& S, const double* g, int which);
// F(P, Q) += f t; a diagonal block on its lower triangle, symmetrized first when asked.
void qm_kadd(double* F, const double* t, const qmf::Label& P, const qmf::Label& Q, double f, bool symmetrize);

}  // namespace qv
