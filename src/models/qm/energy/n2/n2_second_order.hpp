// The damped second-order coupling of the QM_N2 orbital basis (set 0) to
// shell set 1 and its linear response.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_products.hpp"

namespace qv {

struct QmN2Setup;
struct SparseBlockMatrix;

// The products of qm_n2_F2x on domain blocks, prepared at the first call and
// kept with their block exchanges for the calls of one SCF: the four outer
// products into dF (o), the four density-times-coupling products into dT2
// in two pairs (t).
struct QmN2Coupling {
  bool ready = false;
  DomainFrame fo, ft;  // columns, inner, rows: set 0, set 1, set 0; set 1, set 0, set 0
  DomainProduct po, pt;
  MoveExchange xo, xt[2];
};

// F (d lower) += the correction of the coupling F1 (f full, set-0 rows,
// set-1 columns) with the energies e0 (N) and e1 (N1) and the set-0 shell
// sizes (shells, closed by 0); T2 (f full) = the set-1 "density" through
// which it reaches the two-electron terms; A (f full, or null) = the
// undamped amplitude. R: the density (d lower). Collective.
void qm_n2_F2(SparseBlockMatrix* F, SparseBlockMatrix* R, SparseBlockMatrix* F1, SparseBlockMatrix* T2,
              SparseBlockMatrix* A, const double* e0, const double* e1, const int32_t* shells, const QmN2Setup& s);
// The change of both along dR (d lower) and dF1 (f full): dF += the change
// of F, dT2 = the change of T2; A as qm_n2_F2 left it; the products as kc
// keeps them (null: prepared here). Collective.
void qm_n2_F2x(SparseBlockMatrix* dF, SparseBlockMatrix* R, SparseBlockMatrix* dR, SparseBlockMatrix* F1,
               SparseBlockMatrix* dF1, SparseBlockMatrix* dT2, SparseBlockMatrix* A, const double* e0,
               const double* e1, const int32_t* shells, const QmN2Setup& s, QmN2Coupling* kc = nullptr);

}  // namespace qv
