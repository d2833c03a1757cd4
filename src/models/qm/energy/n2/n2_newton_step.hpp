// The QM_N2 Newton step: the model operator and its approximate inverse by
// preconditioned conjugate gradients.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "models/qm/energy/n2/n2_second_order.hpp"
#include "models/qm/sparse/sparse_products.hpp"

namespace qv {

struct QmN2Setup;
struct SparseBlockMatrix;

// The five products of the model operator prepared over the setup's lists
// (PY = P Yt; H += A1 PY^T, PY A1, A2 Yt, Yt A2), and the blocks of P, A1
// and A2 they read kept on domain blocks and gathered for the Newton steps
// of one evaluation.
struct QmN2Model {
  DomainFrame f;
  DomainProduct p[5];
  SparseBlockMatrix* kept = nullptr;  // first of the kept matrices (arena)
  SparseBlockMatrix* fixed[5] = {};   // Y of product 0 (P), Y of 1 and X of 2 (A1), Y of 3 and X of 4 (A2)
  MoveExchange kx, yx, px;            // the exchanges of the kept blocks, of Yt and of P Yt
  QmN2Coupling coupling;              // the products of the curvature's coupling response
  // The further products of the SCF, prepared at their first use (every
  // process reaches them in the same order), by lists and words.
  std::vector<std::pair<std::vector<int>, std::unique_ptr<DomainProduct>>> more;
  std::vector<std::pair<std::vector<int>, std::unique_ptr<MoveExchange>>> batches;  // the exchanges of qm_n2_mul
};

// The setup's lists a product's operands lie on: d lower, dd lower, dd full.
enum class QmN2List { d, ddl, ddf };
// One term alpha B A of qm_n2_mul, with the lists and storage words of A and B.
struct QmN2Term {
  SparseBlockMatrix *A, *B;
  QmN2List la, lb;
  int wa, wb;
  double alpha;
};
// C (list lc, word wc) += the terms in order, as mi_mulmmo one after the
// other (the same numbers): each operand moved onto domain blocks once, C
// moved on once and taken back once, all the blocks the terms need fetched
// in one exchange. Collective.
void qm_n2_mul(QmN2Model* m, const QmN2Setup& s, SparseBlockMatrix* C, QmN2List lc, int wc,
               std::initializer_list<QmN2Term> terms);
// The products of m over the lists of s; collective.
void qm_n2_Hp(QmN2Model* m, const QmN2Setup& s);
// P, A1 and A2 onto m's domain blocks, laid out on top of the arena (freed
// with m->kept); collective.
void qm_n2_Hk(QmN2Model* m, SparseBlockMatrix* P, SparseBlockMatrix* A1, SparseBlockMatrix* A2);

// H = the model second derivative along the symmetric Y (all on d lower):
// Yt = Y cut by the distance switch, H = A1 Yt P + P Yt A1 + A2 Yt + Yt A2
// on the d list, cut by the switch, plus b times the complementary switch
// times Y in the switching zone, on-site blocks symmetrised. Yt (d lower)
// and PY (dd full, P Yt) are written too; P, A1 and A2 as m keeps them.
// Collective.
void qm_n2_H(SparseBlockMatrix* H, SparseBlockMatrix* Y, SparseBlockMatrix* Yt, SparseBlockMatrix* PY,
             QmN2Model& m, const double* xyz, const QmN2Setup& s, double b);
// X (d lower) with H(X) close to -G: at most steps conjugate-gradient steps
// preconditioned elementwise by Z, ended once the largest residual element
// is at most t, or (truncate) at the first direction of no positive model
// curvature, before its step (the first: X = -Z * G). The master prints one
// line per step. P, A1 and A2 as m keeps them (null m: prepared and kept
// here). Collective.
void qm_n2_X(SparseBlockMatrix* X, SparseBlockMatrix* G, SparseBlockMatrix* P, SparseBlockMatrix* A1,
             SparseBlockMatrix* A2, SparseBlockMatrix* Z, const double* xyz, const QmN2Setup& s, double b, double t,
             int steps, QmN2Model* m = nullptr, bool truncate = false);

}  // namespace qv
