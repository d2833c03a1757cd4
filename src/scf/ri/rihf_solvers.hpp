// Density-fitted Hartree-Fock: SCF with fitted Coulomb and exchange for a
// closed shell (restricted, na = nb), a restricted open shell (restricted,
// na > nb, Ca shared) or separate alpha and beta orbitals. Every process
// calls with the same arguments; energies (hartree) on the master: e[0]
// the total, e1, ej, ex its one-electron, Coulomb and exchange parts, enn
// the nuclear repulsion read. Records as in records.hpp; the stored forms
// read the per-process three-index records (index, values).
// With gradient != 0 the final orbitals give the gradient densities: PMM
// (dE/dV, packed) and, stored, the value record overwritten by dE/d(f|mu
// nu) (its integrals are gone), or, recomputed, VmnoA/VmnoB left holding
// the half-transformed density (the caller frees them) beside the fit
// coefficients dJ and total density DJ of the last pass; Vmoo*, Pmoo*,
// Pmno* are work records of that step. ej, ex are then recomputed.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// What the Kohn-Sham form of the solver adds: the fitted-density
// exchange-correlation term and the exact exchange scaled by the
// functional's share (record names; xc receives the three grid energies of
// the last pass, hartree).
struct KohnShamTerms {
  const char *molecule, *basis, *fit, *grid, *weights;
  const char* coulomb_metric;  // inverse Coulomb metric or its factor (slot 0)
  const char *DJ, *dJ;         // 2 packed densities; 3 fit vectors
  const char *da, *db, *fa, *fb, *atomic_d;
  const char *FKa, *FKb;       // exchange matrices
  const FunctionalDescriptor* functional;
  double xmax;
  int grid_adapt;
  double* xc;
  // Range-separated exchange: the record dE/dU of the exchange metric goes
  // to (slot 0; null: the exchange metric is the inverse metric and every
  // two-centre density goes to PMM).
  const char* second = nullptr;
  // C6 term of the fitted density: its coefficient record (null: none), the
  // energy and second value of the last pass (hartree), read with the
  // inverse overlap metric (slot 1 of the Coulomb metric record) and the
  // kernels in slots 2 to 4 of the exchange metric record.
  const char* d6 = nullptr;
  double* c6 = nullptr;
  // Stored road only: non-zero takes the exchange-correlation matrices on
  // the grid from the orbital densities (df_Fnn) instead of the fit.
  int mode = 0;
};

// The record set of one fitted SCF, built once by its caller and handed
// to whichever solver runs (names as in records.hpp). The three-index
// quantities come from the stored records (index, values) or, recomputed,
// from molecule, basis, fit with the plan Kpr, Krr of riintV, the integral
// cut-off and the Hamiltonian code four. e, e1, ej, ex receive the
// energies, enn is read; threshold, iterations: the convergence test;
// gradient != 0: the gradient densities follow.
struct FittedScfRecords {
  const char *index = nullptr, *values = nullptr;
  const char *molecule = nullptr, *basis = nullptr, *fit = nullptr, *Kpr = nullptr, *Krr = nullptr;
  double cut = 0.0;
  int four = 0;
  const char *S = nullptr, *H = nullptr;
  const char* metric = nullptr;  // the Kohn-Sham form: its exchange metric
  const char *Ca = nullptr, *Cb = nullptr, *ea = nullptr, *eb = nullptr, *Da = nullptr, *Db = nullptr;
  const char *Fa = nullptr, *Fb = nullptr, *D = nullptr, *W = nullptr, *DJ = nullptr, *FJ = nullptr;
  const char *FKnoA = nullptr, *FKnoB = nullptr, *VmnoA = nullptr, *VmnoB = nullptr;
  const char *VmooA = nullptr, *VmooB = nullptr, *PmnoA = nullptr, *PmnoB = nullptr;
  const char *PmooA = nullptr, *PmooB = nullptr, *dJ = nullptr, *PMM = nullptr;
  // Work records of the quasi-Newton solvers (the Kohn-Sham form: scfH in
  // place of scfZ) and of the DIIS one.
  const char *scfG = nullptr, *scfX = nullptr, *scfZ = nullptr;
  const char *diisFa = nullptr, *diisFb = nullptr, *diisGa = nullptr, *diisGb = nullptr;
  const char *diisCa = nullptr, *diisCb = nullptr;
  double *e = nullptr, *e1 = nullptr, *ej = nullptr, *ex = nullptr;
  const double* enn = nullptr;
  int na = 0, nb = 0, n = 0, restricted = 0, nfit = 0;
  double threshold = 0.0;
  int depth = 0;  // DIIS: the number of Fock matrices kept
  int iterations = 0, gradient = 0;
};

// Quasi-Newton orbital rotations on stored integrals.
void EHFaI(const FittedScfRecords& r);
// The same with every three-index quantity recomputed (molecule, basis,
// fit, Kpr, Krr, cut, four; DJ, dJ: work records of the direct Coulomb).
void EriHF(const FittedScfRecords& r);
// DIIS extrapolation of depth Fock matrices on stored integrals.
void EriHF_diis(const FittedScfRecords& r);

// Kohn-Sham SCF of the fitted density with fitted exact exchange (theory
// RIDFT), every three-index quantity recomputed (Kpr, Krr: the plan of
// riintV). e[0] the total energy with the grid and C6 terms. With gradient
// != 0 the final orbitals give PMM (and the record `second` of a
// range-separated functional) and the three-index gradient density of the
// Coulomb, exchange-correlation and exact-exchange terms together in
// VmnoA/B, which the caller frees.
// r.metric is the exchange metric; r.scfZ takes the solver's scfH.
void EriDF(const KohnShamTerms& ks, const FittedScfRecords& r);
// The same on the stored three-index records (index, values); ks.mode
// chooses the fitted or the orbital-density exchange-correlation. With
// gradient != 0 the value record ends holding the three-index gradient
// density (its integrals are gone) and VmnoA/B are freed.
void EriDFI(const KohnShamTerms& ks, const FittedScfRecords& r);

}  // namespace qv
