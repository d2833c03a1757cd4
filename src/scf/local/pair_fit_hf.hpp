// Hartree-Fock with the pair-atomic fit: le_EHF_n3 fits every product with
// the pair-fit coefficients alone (J = C V C^T D, exchange from the
// pair-fitted (m|mu i)); le2_EHF_n3 combines them with the stored
// three-index integrals so that the fitting error enters only to second
// order. Closed shell (restricted, na = nb), restricted open shell
// (restricted, na > nb, the beta orbitals the first nb of Ca) and
// unrestricted. Every process calls with the same arguments; energies
// (hartree) on the master. With gradient != 0 the last orbitals leave the
// gradient densities: PMM (dE/dV^-1 of the metric term), the pair-fit block
// record overwritten by dE/dC and, robust form, the stored value record by
// dE/d(m|mu nu).
#pragma once

namespace qv {

// Record names and counts of one pair-fit SCF (records.hpp and the
// density-fitted road's names).
struct PairFitScf {
  const char *S, *H, *pair_index, *pair_blocks, *index, *values, *metric, *PMM;
  const char *Ca, *Cb, *ea, *eb, *Da, *Db, *D, *W, *Fa, *Fb, *FJ;
  double* e;  // e[0] the total energy (master)
  double *e1, *ej, *ex;
  const double* enn;
  double threshold;
  int na, nb, n, nfit, restricted, iterations, gradient;
  // Plain form: if set, the robust energy of the last orbitals (every
  // process); index and values then hold the stored three-index records.
  double* estimate;
};

// The two drivers; they return the reading of timer "SCF Equations".
double le_EHF_n3(const PairFitScf& s);
double le2_EHF_n3(const PairFitScf& s);

// Exchange of one spin, -sum_i Q(m|mu i) V_mn Q(n|nu i) over the n
// orbitals of the atom-blocked record Q (packed, master).
void le_FKnn_n3(const char* out, const char* Q, const char* metric, int n);
// The robust exchange -sum_i [(mu i|~nu i) + (~mu i|nu i) - (~mu i|~nu i)],
// R the exact half-transformed record of the same orbitals.
void le2_FKnn_n3(const char* out, const char* R, const char* Q, const char* metric, int n);
// Both spins of a restricted open shell from one record of na orbitals:
// alpha over all of them, beta over the first nb (R null: the plain fit).
void le_FKnn2_n3(const char* alpha, const char* beta, const char* R, const char* Q, const char* metric, int na,
                 int nb);
// Exchange parts of the gradient densities from the orbital-distributed
// (m|j i) (slices of h x M for n orbitals): PMM += -b/2 sum_i Q_i Q_i^T,
// P_i += -b V Q_i.
void le_PKmoo(const char* P, const char* PMM, const char* Q, const char* metric, int n, int h, double b, int M);
// Robust form: PMM += b/2 sum_i Q_i Q_i^T, D_i -= b Q_i, P_i -= b R_i, P_i += b V Q_i.
void le2_PKmoo(const char* D, const char* P, const char* PMM, const char* R, const char* Q, const char* metric,
               double b, int n, int h, int M);

}  // namespace qv
