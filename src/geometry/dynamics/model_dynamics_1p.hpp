// The one-process dynamics of the model Hamiltonians: an energy-ramped
// velocity-Verlet trajectory inside a spherical wall whose regularly spaced
// snapshots are minimised by a restricted Newton minimiser. The energy is
// MM0's serial evaluation (model 0) or the QM model's (model 1).
#pragma once
#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// What the energy of one geometry needs besides the coordinates.
struct ModelContext {
  const int32_t* z = nullptr;
  const char* labels = nullptr;  // 32 characters per atom
  const int32_t* bonds = nullptr;
  const int32_t* bond_orders = nullptr;
  double* work = nullptr;                 // the QM model's orbitals, 2 n0 x n0 (n0 set-0 functions), kept
  const unsigned char* block = nullptr;   // "mm0data" or "qmdata"
  const qm_rec::QmControl* ctrl = nullptr;  // the QM model's "scf" controls
  int model = 0;                          // 0 MM0, non-zero QM
  int charge = 0, multiplicity = 1, width = 0, n = 0;
};

// Energy, gradient and (H not null) packed Hessian of the geometry x.
void m_energy_1p(double* E, double* g, double* H, const double* x, const ModelContext& c);
// The spherical wall of radius r about the origin: (d - r)^2/2 per atom
// beyond it, added to E and g.
void mm_vlim(double* E, double* g, const double* x, int N, double r);
// Minimises x in place (at most nit Newton iterations, steps within the trust
// radius, converged when the largest step component is at most threshold);
// returns 1 when converged, else 0; *E the last energy evaluated.
int mm_optim_1p(double* x, double* E, const ModelContext& c, double trust, double threshold, int nit, int print);
// Nt steps of the trajectory from x, v; every interval-th step's snapshot,
// minimised, goes into the store (geometries 3N each, energies) when it
// converged. Returns the number kept; *dropped counts those that did not.
int mm_dynam_1p(double* minima, double* energies, double* x, double* v, double* lowest, int* dropped, double r,
                double Estart, double Eend, double dt, double threshold, const ModelContext& c, int Nt, int interval,
                int nit, int print);

}  // namespace qv
