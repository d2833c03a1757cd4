// The QM_N2 SCF: density-matrix minimisation by Newton steps on the d list.
#pragma once

namespace qv {

struct QmN2Model;
struct QmN2Setup;
struct QmN2Far;
struct QmN2Terms;
struct SparseBlockMatrix;

// What the SCF leaves for the gradient: the last evaluation's matrices.
struct QmN2State {
  SparseBlockMatrix *P, *P2, *R, *F, *F1, *T2, *A, *G;
  SparseBlockMatrix *A1, *A2, *Z;  // the Newton model (qm_n2_Z)
  double E;        // total energy E' + Eo (master)
  double g;        // largest element of the last gradient
  double ne;       // electrons of one spin in the last R, 3 tr(P^2) - 2 tr(P^3)
  double Q;        // idempotency error of both spins in the last P, 2 tr((P - P^2)^2)
  int converged;   // 1: g at most the threshold; 0: the evaluations ran out; -1: still a saddle
  int evaluations;
  int restarts;      // the restarts from saddles
  double curvature;  // the lowest curvature at the last saddle
};

// Minimises the energy over D (d lower, one spin; changed in place) with
// the "scf" controls a, b (penalties), eps (threshold on the largest
// gradient element), at most nit evaluations and nn Newton steps after
// each. st receives the last evaluation's matrices (laid out here, on top of
// the arena, after everything the caller had; above them, while the SCF
// runs, the far-pair tensors when they fit). A converged point where the
// energy falls at second order is left along that direction and the SCF
// converges again (st->restarts times, at most four; converged -1 if still a
// saddle). Collective; the master prints the iteration lines.
void qm_n2_scf(QmN2State* st, SparseBlockMatrix* D, const QmN2Terms& t, const QmN2Setup& s, const double* xyz,
               double a, double b, double eps, int nit, int nn);

// The far-pair tensors of the geometry (direct 1 and 2) in far, laid out on
// top of the arena, when they fit there beside twice the SCF's storage
// estimate (room for the SCF's own scratch above them): returns far, else
// null (direct 0, or no room: every Fock build forms them again).
const QmN2Far* qm_n2_far(QmN2Far* far, const QmN2Terms& t, const QmN2Setup& s);

// HX (d lower) = the exact second derivative of the energy along X (d
// lower) at the last evaluation of st: the model part of qm_n2_H plus the
// change of the gradient through the Fock response; the model part with m
// (null m: prepared here). Collective.
void qm_n2_HX(SparseBlockMatrix* HX, SparseBlockMatrix* X, const QmN2State& st, const QmN2Terms& t,
              const QmN2Setup& s, const double* xyz, double b, QmN2Model* m = nullptr);

}  // namespace qv
