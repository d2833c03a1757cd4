// Starting orbitals of the QM_N3 SCF: given orbitals orthonormalised, or the
// eigenvectors of the core matrix, optionally with a highest occupied and a
// virtual orbital mixed by an angle (the "scf" keys amix and ijmix), which
// leads an unrestricted SCF away from a symmetric start.
#pragma once

#include "models/qm/parameters/records.hpp"

namespace qv {

// C: N orbitals of N (unrestricted: the alpha, then the beta set); e: N
// orbital energies (unrestricted: alpha, then beta; hartree). given != 0:
// C is orthonormalised in the unit metric, each set apart; given == 0: C
// and e from the packed core matrix A (destroyed), the beta set a copy, then
// the mixing of the "scf" controls ctrl (amix, ijmix). Refuses, with one
// line, an ijmix that names an orbital outside 0 .. N-1 or one orbital
// twice. Collective.
void qm_n3_start(double* C, double* e, double* A, const qm_rec::QmControl& ctrl, int N, int Na, int Nb, int restricted,
                 int given);
// The same refusal of the mixing keys alone, which the drivers make as soon
// as the counts are known, before the tensors and the core matrix: nothing
// when given != 0 (no mixing then) or the angle of a set is 0. Collective.
void qm_n3_mixing(const qm_rec::QmControl& ctrl, int N, int Na, int Nb, int restricted, int given);

}  // namespace qv
