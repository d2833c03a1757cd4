// The QM_N2 Newton step: the model operator and its approximate inverse by
// preconditioned conjugate gradients.
#pragma once

namespace qv {

struct QmN2Setup;
struct SparseBlockMatrix;

// H = the model second derivative along the symmetric Y (all on d lower):
// Yt = Y cut by the distance switch, H = A1 Yt P + P Yt A1 + A2 Yt + Yt A2
// on the d list, cut by the switch, plus b times the complementary switch
// times Y in the switching zone, on-site blocks symmetrised. Yt (d lower)
// and PY (dd full, P Yt) are written too. Collective.
void qm_n2_H(SparseBlockMatrix* H, SparseBlockMatrix* Y, SparseBlockMatrix* Yt, SparseBlockMatrix* PY,
             SparseBlockMatrix* P, SparseBlockMatrix* A1, SparseBlockMatrix* A2, const double* xyz,
             const QmN2Setup& s, double b);
// X (d lower) with H(X) close to -G: at most steps conjugate-gradient steps
// preconditioned elementwise by Z, ended once the largest residual element
// is at most t. The master prints one line per step. Collective.
void qm_n2_X(SparseBlockMatrix* X, SparseBlockMatrix* G, SparseBlockMatrix* P, SparseBlockMatrix* A1,
             SparseBlockMatrix* A2, SparseBlockMatrix* Z, const double* xyz, const QmN2Setup& s, double b, double t,
             int steps);

}  // namespace qv
