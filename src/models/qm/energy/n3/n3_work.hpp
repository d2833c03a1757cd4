// What the steps of the QM_N3 driver share: the set-up, the distributed
// densities and Fock contributions of every process, and the master's dense
// matrices. Packed matrices over the N set-0 functions; set-1 couplings as
// N runs of N1 ((i, a) at i N1 + a); orbitals N runs of N.
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/energy/n3/n3_tensors.hpp"

namespace qv {

struct SparseBlockMatrix;

// One block per atom (rows set 0, columns of the given set), on every process.
struct QmN3Diag {
  std::vector<double> data;
  std::vector<double*> table;
  void layout(const int32_t* col_offsets, const int32_t* row_offsets, int n);
  void zero();
  void sum();        // onto the master
  void broadcast();  // from the master
};

struct QmN3Work {
  const QmN3Setup* s = nullptr;
  const double* xyz = nullptr;
  const int32_t* Z = nullptr;
  const char* qd = nullptr;
  int restricted = 1, direct = 0, exchange1 = 0, kind = 0, print = 0, nit = 0;
  double eps = 0.0;
  QmN3Tensors t;  // stored tensors (direct 0), else null

  // This process's k-list matrices: densities and exchange-type results
  // (set 0 lower blocks; the set-1 ones in pair form).
  SparseBlockMatrix *Pk = nullptr, *Sk = nullptr, *K0 = nullptr, *Ks = nullptr;
  SparseBlockMatrix *Yk = nullptr, *Zk = nullptr, *K1 = nullptr, *K1s = nullptr;
  QmN3Diag Pd, Jd, Yd, J1d;

  // Master.
  double *C = nullptr, *e = nullptr;
  double *H = nullptr, *H1 = nullptr, *p0 = nullptr, *d6 = nullptr, *w = nullptr;
  double *P = nullptr, *S = nullptr, *F = nullptr, *Fs = nullptr, *F1 = nullptr, *F1s = nullptr;
  double *Y = nullptr, *Ys = nullptr;
  std::vector<int32_t> shells;  // set-0 shell lengths, closed by 0
  double E0 = 0.0, E = 0.0;
  int converged = 0;
};

// The SCF passes (collective); E, the densities, Fock matrices, orbitals and
// orbital energies of the last pass stay in w. Returns whether it converged.
bool qm_n3_scf(QmN3Work& w);

// Dipole and gradient of the last pass (collective, results on the master),
// then the analysis the "scf" print asks for.
void qm_n3_after(QmN3Work& w, double* gradient, double* dipole, const double* field);

// A matrix on the k list whose entries (i, k) hold the set-0 rows of i by
// the set-1 columns of k and, for k != i, those of k by i; zeroed, on top of
// the arena.
SparseBlockMatrix* qm_n3_pairs(const QmN2Pattern& p, const int32_t* off0, const int32_t* off1, int n);

// F (packed) += the blocks of D; F1 (N runs of N1) += the blocks of D1.
void qm_n3_add_diag(double* F, const QmN3Diag& D, const int32_t* off0, int n);
void qm_n3_add_diag1(double* F1, const QmN3Diag& D, const int32_t* off0, const int32_t* off1, int N1, int n);

}  // namespace qv
