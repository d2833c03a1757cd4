// The SCF iterations of the localised-orbital SCF on all processes: the
// density of the occupied rows, the energy E0 + 2 tr(Heff D) + EJ + EK,
// the Fock matrix, its occupied-virtual block as the convergence measure,
// the Newton-like rotation of the coupled response and the first-order
// rotation of the rows with their orthonormalisation. Collective.
#pragma once

#include "models/qm/energy/n2c/n2c_work.hpp"

namespace qv {

// What the correction stage reads of the last evaluation, on the arena in
// this order above Co and Cv: the density D (by half), Foo and Fvv.
struct QmN2cScfResult {
  SparseBlockMatrix *D = nullptr, *Foo = nullptr, *Fvv = nullptr;
};

// One evaluation at the rows Co, Cv (print: the energy lines): the energy
// and the largest row norm of G on every process; on the arena in this
// order D (by half, the full density of one spin), G (occupied x virtual,
// every block kept), Foo and Fvv (by half).
struct QmN2cEval {
  double E = 0.0, g = 0.0;
  SparseBlockMatrix *D = nullptr, *G = nullptr, *Foo = nullptr, *Fvv = nullptr;
};
void qm_n2c_eval(QmN2cEval* v, SparseBlockMatrix* Co, SparseBlockMatrix* Cv, const QmN2cModel& m, int print);

// o->Co and o->Cv are replaced; o->E and o->g hold the last evaluation
// (E on every process). At most m.iterations evaluations: one that has not
// reached m.conv by then ends the run with one line (no result).
void qm_n2c_scf(QmN2cOrbitals* o, QmN2cScfResult* r, const QmN2cModel& m);

}  // namespace qv
