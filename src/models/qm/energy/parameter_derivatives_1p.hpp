// Derivatives of the single-process QM results with respect to the fit's
// free parameters, by central differences of whole evaluations with the
// parameters moved in place through their bound doubles.
#pragma once

#include <cstdint>

#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Result blocks of one molecule of R atoms and their derivative matrices:
// derivative of element r of a block by free parameter i at r n + i.
struct QmGparCall {
  double* E = nullptr;     // energy, 1
  double* G = nullptr;     // gradient, 3R
  double* MX = nullptr;    // dipole derivatives, 9R, or null
  double* H = nullptr;     // packed Hessian, 3R (3R + 1) / 2, or null
  double* prop = nullptr;  // dipole 3, packed polarisability 6, C6 1
  // Matrix block, five parts: V Fock copies (V = V0 restricted, else 2 V0),
  // V density copies with second, then the repulsion (J), second repulsion
  // (K) and spin-coupling (L) supermatrices (qm_energy_1p's copies).
  double* mat = nullptr;
  double* bond = nullptr;  // bond indices, R (R - 1) / 2, or null
  double* pts = nullptr;   // potential at the P points
  const double* ptxyz = nullptr;  // the P points, bohr
  double* pop = nullptr;   // atomic populations, R, or null
  double smear = 0.25, qshift = 0.0, wpen = 0.0;  // passed to every evaluation
  double h = 1.0e-4;       // absolute step of the parameters
  double* dE = nullptr;    // n; null: only the base evaluation
  double *dG = nullptr, *dMX = nullptr, *dH = nullptr, *dprop = nullptr;
  double *dmat = nullptr, *dbond = nullptr, *dpts = nullptr, *dpop = nullptr;
  int32_t* status = nullptr;  // 0 when the base SCF converged; needed with dE
  const int32_t* Zat = nullptr;
  const double* xyz = nullptr;  // bohr, 3R
  int natm = 0, charge = 0, mult = 1, restricted = 1;
  char* qd = nullptr;  // the "qmdata" block the descriptors point into
  FitParameter* fp = nullptr;
  const int32_t* sign = nullptr;          // per descriptor: >= 1 moves with its group, else against
  const int32_t* const* lists = nullptr;  // group g: descriptors lists[g] .. lists[g + 1]
  const int32_t* groups = nullptr;        // the n free parameters of this molecule
  int n = 0;
  int P = 0, V0 = 0, second = 0, J = 0, K = 0, L = 0;
  // The density copies' block transform: 0 clears the atom-diagonal blocks,
  // bit value 2 set gives B (B'B)^(1/2) ((dmode & 3) = 2) or B (B'B), other
  // values keep them.
  int dmode = 1;
  // The parts the fit weighs (1 J, 2 K, 4 L, 8 the densities): those the
  // model kind does not write are refused; the others stay as it leaves them.
  int need = 15;
  int iprint = 0;
};

// Base evaluation into the result blocks, then 2 n displaced ones; the
// block holds bit for bit its entry values on return. A non-zero status
// leaves every derivative zero. Weighed matrix parts no model kind writes
// (the second repulsion copy; the supermatrices outside kind 1) are refused
// before any work.
void qm_gpar_1p(const QmGparCall& c);

}  // namespace qv
