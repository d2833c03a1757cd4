// The fixed terms of the single-process SCF kinds at one geometry: the
// zeroth-order energy, reference populations, level energies, the
// one-electron and coupling matrices with their dipole matrices, the
// repulsion, coupling, one-centre and r^-6 stores and the c6 sums; a field
// enters the one-electron and coupling matrices (field . dipole matrices)
// and the energy (minus field . dipole of the reference populations).
#pragma once

#include <cstdint>

#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {

// Outputs the caller cleared; Zs and c6 may be null (not formed). n: the
// first-set functions; ncpl: the coupling size; layout: the coupling layout (-1
// atom-diagonal, 1 full). Eout is assigned.
struct QmFixedTerms {
  double *H0, *H1, *pop0, *elev, *Hr0, *Hr1, *R0, *R1, *Zs, *R6, *c6;
};
void qm_fixed_terms_1p(const Qm1pCall& c, const QmFixedTerms& t, int n, int64_t ncpl, int layout);

// Start orbitals of the first set: the caller's (c.Cstart, every set), else
// the ordered eigenvectors of the start matrix (the model's own when its flag
// asks, else H0), copied to the beta set. S: np doubles of scratch.
void qm_start_orbitals_1p(const Qm1pCall& c, const double* H0, double* S, double* C, double* e, int n, int sets);

}  // namespace qv
