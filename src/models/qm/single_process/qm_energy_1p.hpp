// The QM model's energy of one geometry on one process: energy, gradient,
// dipole and, on request, Hessian, dipole derivatives and polarisability,
// with an optional uniform field. Energies in hartree, coordinates bohr,
// field and dipole atomic units.
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// The arguments of qm_energy_1p; absent arrays are null pointers. Every
// result array given is cleared on entry (the energy is assigned).
struct Qm1pCall {
  double* Eout = nullptr;    // total energy
  double* Gout = nullptr;    // gradient, 3 natm
  double* Mout = nullptr;    // dipole, 3
  double* Hout = nullptr;    // packed Hessian, 3 natm (3 natm + 1) / 2
  double* MXout = nullptr;   // dipole derivatives, 9 natm
  double* Aout = nullptr;    // packed polarisability, 6
  const double* Cstart = nullptr;  // start orbitals (n x n per set); all zero counts as absent
  double* Cout = nullptr;    // final orbitals, n x n per set (kinds 1 to 4)
  double* eout = nullptr;    // their orbital energies, n per set (kinds 2 and 3)
  // Analyses of kinds 2 and 3 over the first-set functions (n of them):
  double* Hcopy = nullptr;   // Fock matrix: restricted C diag(e) C', else F + Fs and F - Fs (packed)
  double* Dcopy = nullptr;   // density: restricted P / 2, else (P + Ds) / 2 and (P - Ds) / 2 (packed)
  int64_t nHcopy = 0;        // packed size n (n + 1) / 2 the caller reserved per matrix, 0 for none
  // Kind 1 over N1 = n + m functions: nHcopy N1 (N1 + 1) / 2 copies its Fock
  // matrices, n (n + 1) / 2 the Fock matrices of the minimal orthonormal set
  // of the occupied orbitals and the first n functions. Its tensor copies
  // are pair supermatrices over the first set (length p (p + 1) / 2, p =
  // n (n + 1) / 2) or over both sets (p = N1 (N1 + 1) / 2): the repulsion
  // tensors with the three-body term of the net density, and the one-centre
  // spin-coupling tensors. The second repulsion copy is no kind's.
  double* Rcopy = nullptr;
  double* R0copy = nullptr;
  double* Zcopy = nullptr;
  int64_t nRcopy = 0, nR0copy = 0, nZcopy = 0;
  // Bit value 2: every atom-pair block B of the density copies becomes
  // B (B'B), or B (B'B)^(1/2) when (dflags & 3) = 2.
  int dflags = 0;
  double* Bout = nullptr;    // bond indices, natm (natm - 1) / 2
  double* Qout = nullptr;    // atomic populations, natm
  double* c6out = nullptr;   // dispersion sum, sum of c6_i P_ii over the first set
  double* Vout = nullptr;    // electrostatic potential at the npt points ptxyz (bohr), atomic units
  const double* ptxyz = nullptr;
  int npt = 0;
  int* notconv = nullptr;    // 1 when the SCF stopped at its limit, 2 when the response did, 3 at a saddle
  const double* occ0 = nullptr;  // pmode -4: the occupations (0..1) of the first n orbitals
  const double* xyz = nullptr;
  const double* field = nullptr;
  const int32_t* Zat = nullptr;
  const char* qd = nullptr;    // the "qmdata" block
  const qm_rec::QmControl* ctrl = nullptr;  // the "scf" controls, or null (defaults)
  // pmode -4: the model SCF with DIIS over both sets (J and three-body terms)
  // with the occupations occ0 kept, smear and qshift its smearing controls;
  // its Fock matrix, repulsion and spin-coupling copies as kind 1's.
  // pmode -5, -8: the energy of the reference density diag(d0) without SCF
  // (-5 the one-electron terms of the molecule's size class, -8 with the
  // r^-6 term), with its Fock-type and supermatrix copies.
  int natm = 0, charge = 0, mult = 1, restricted = 1, iterate = 1, pmode = 0, iprint = 0;
  double smear = 0.25, qshift = 0.0, wpen = 0.0;
};

// Products of the orbital Hessian the second-derivative response may take
// per perturbation.
constexpr int kQmResponseProducts = 32;

// The SCF limits taken from the controls (clamped) or their defaults.
struct Qm1pLimits {
  double convthr, convthr2;
  int maxit, nsub;
};
Qm1pLimits qm_limits_1p(const qm_rec::QmControl* ctrl);

// Electron counts: nbeta = (Ne - charge - mult + 1) / 2 truncated towards
// zero, nalpha = nbeta + mult - 1.
void qm_occupations(int* nalpha, int* nbeta, int Ne, int charge, int mult);

void qm_energy_1p(const Qm1pCall& c);

// Central differences of the single-process energy and its first
// derivatives against the gradient, dipole and second derivatives (atomic
// numbers Z, coordinates xyz, the field or null, the block qd, the controls
// ctrl with their threshold tightened in a copy), printing every comparison and
// the largest deviations "gmax=", "hmax=", "qmax=", "amax=".
void qm_test_E_1p(const int32_t* Z, const double* xyz, double* field, const char* qd, const qm_rec::QmControl& ctrl,
                  int natm, int charge, int mult, int restricted, int iterate);

}  // namespace qv
