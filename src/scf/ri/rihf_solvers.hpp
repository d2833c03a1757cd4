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
  const char *coulomb_metric;  // inverse Coulomb metric (slot 0)
  const char *DJ, *dJ;         // 2 packed densities; 3 fit vectors
  const char *da, *db, *fa, *fb, *atomic_d;
  const char *FKa, *FKb;       // exchange matrices
  const FunctionalDescriptor* functional;
  double xmax;
  int grid_adapt;
  double* xc;
};

// Quasi-Newton orbital rotations on stored integrals.
void EHFaI(const char* S, const char* H, const char* index, const char* values, const char* metric, const char* Ca,
           double threshold, const char* Cb, const char* ea, const char* eb, const char* Da, const char* Db,
           const char* Fa, const char* Fb, const char* D, const char* W, const char* FJ, const char* FKnoA,
           const char* FKnoB, const char* VmnoA, const char* VmnoB, const char* VmooA, const char* VmooB,
           const char* PmnoA, const char* PmnoB, const char* PmooA, const char* PmooB, const char* PMM,
           const char* scfG, const char* scfX, const char* scfZ, double* e, double* e1, double* ej, double* ex,
           const double* enn, int na, int nb, int n, int restricted, int nfit, int iterations, int gradient);
// The same with every three-index quantity recomputed (Kpr, Krr: the plan of riintV).
void EriHF(const char* molecule, const char* basis, const char* fit, const char* Kpr, const char* Krr, const char* S,
           double cut, double threshold, const char* H, const char* metric, const char* Ca, const char* Cb,
           const char* ea, const char* eb, const char* Da, const char* Db, const char* Fa, const char* Fb,
           const char* D, const char* W, const char* DJ, const char* FJ, const char* FKnoA, const char* FKnoB,
           const char* VmnoA, const char* VmnoB, const char* VmooA, const char* VmooB, const char* PmooA,
           const char* PmooB, const char* dJ, const char* PMM, const char* scfG, const char* scfX, const char* scfZ,
           double* e, double* e1, double* ej, double* ex, const double* enn, int na, int nb, int n, int restricted,
           int nfit, int four, int iterations, int gradient);
// DIIS extrapolation of depth Fock matrices on stored integrals.
void EriHF_diis(const char* S, const char* H, const char* index, const char* values, const char* metric,
                const char* Ca, double threshold, const char* Cb, const char* ea, const char* eb, const char* Da,
                const char* Db, const char* Fa, const char* Fb, const char* D, const char* W, const char* FJ,
                const char* FKnoA, const char* FKnoB, const char* VmnoA, const char* VmnoB, const char* VmooA,
                const char* VmooB, const char* PmnoA, const char* PmnoB, const char* PmooA, const char* PmooB,
                const char* PMM, const char* diisFa, const char* diisFb, const char* diisGa, const char* diisGb,
                const char* diisCa, const char* diisCb, double* e, double* e1, double* ej, double* ex,
                const double* enn, int na, int nb, int n, int restricted, int nfit, int depth, int iterations,
                int gradient);

// Kohn-Sham SCF of the fitted density with fitted exact exchange (theory
// RIDFT): index null recomputes the three-index integrals (Kpr, Krr), else
// reads the stored records. e[0] the total energy with the grid terms. With
// gradient != 0 the final orbitals give PMM and the three-index gradient
// density as the Hartree-Fock forms do (Coulomb, exchange-correlation and
// exact exchange together; recomputed: in VmnoA/B, freed by the caller).
void EriDF(const KohnShamTerms& ks, const char* index, const char* values, const char* Kpr, const char* Krr,
           const char* S, double cut, double threshold, const char* H, const char* exchange_metric, const char* Ca,
           const char* Cb, const char* ea, const char* eb, const char* Da, const char* Db, const char* Fa,
           const char* Fb, const char* D, const char* W, const char* FJ, const char* FKnoA, const char* FKnoB,
           const char* VmnoA, const char* VmnoB, const char* VmooA, const char* VmooB, const char* PmnoA,
           const char* PmnoB, const char* PmooA, const char* PmooB, const char* PMM, const char* scfG,
           const char* scfX, const char* scfH, double* e, double* e1, double* ej, double* ex, const double* enn,
           int na, int nb, int n, int restricted, int nfit, int four, int iterations, int gradient);

}  // namespace qv
