// The second-order coupling of the set-0 space to shell set 1 after the
// localised-orbital SCF: the coupling F1 = H01 + A1 (A1 the two-electron
// terms of term 1 of the SCF deviation density), folded into the
// correction F_c of the set-0 space with the back-contribution G_c, and the
// energy Ev = 2 tr(F_c D). Hartree. Collective.
#pragma once

#include "models/qm/energy/n2c/n2c_work.hpp"

namespace qv {

// D the SCF density of one spin (by half), left as it was. F_c (by half)
// and G_c (set-0 rows by set-1 columns) new on the arena in this order; Ev
// on every process. Model kind 3 weights the coupling by shell groups.
struct QmN2cCorrection {
  SparseBlockMatrix *Fc = nullptr, *Gc = nullptr;
  double Ev = 0.0;
};
void qm_n2c_F2(QmN2cCorrection* c, SparseBlockMatrix* D, const QmN2cModel& m);

// The orbital relaxation of the correction: its orbital gradient G' =
// c_i' F' c_a (F' = F_c + the term-1 response of G_c in set 0), the
// coupled equations (A + C) X' = -G' solved to the SCF threshold, and the
// relaxation density Dx (by half, new on the arena). The run ends with one
// line when the solve does not converge.
SparseBlockMatrix* qm_n2c_Dx(const QmN2cCorrection& c, const QmN2cOrbitals& o, SparseBlockMatrix* Foo,
                             SparseBlockMatrix* Fvv, const QmN2cModel& m);

}  // namespace qv
