// The QM_N2 start density without diagonalisation: canonical purification
// of a Fock-like matrix on the d list.
#pragma once

namespace qv {

struct QmN2Setup;
struct SparseBlockMatrix;

// P (d lower) from F (d lower) with Ne electrons of one spin: the linear map
// into [0, 1] with trace Ne, then at most steps trace-keeping steps while the
// energy tr(P F) + a tr((P - P^2)^2) falls. P2 (dd lower) and X (d lower) are
// work matrices. Collective; the master prints one line per step.
void qm_n2_D0(SparseBlockMatrix* P, SparseBlockMatrix* F, SparseBlockMatrix* P2, SparseBlockMatrix* X,
              const QmN2Setup& s, double a, int Ne, int steps);

}  // namespace qv
