// The state the second QM_N3 driver (model kind 4) carries from its set-up
// through the first-order SCF, the second-order correction and its
// response, to the dipole and gradient; and the small dense and storage
// helpers its stages share. Dense matrices live on the master: packed
// symmetric over the N set-0 functions, orbitals as N runs of N, set-1
// couplings as N runs of N1; rotation blocks (a, i) at i nv + a.
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/energy/n3/n3_work.hpp"
#include "models/qm/energy/n3/n3_tensors.hpp"

namespace qv {

struct SparseBlockMatrix;

// A block-diagonal store over every atom (rows set 0, columns co).
// A block of occupied-virtual rotations: orbitals o0 .. o0+no-1 against
// v0 .. v0+nv-1 of orbital set `set`, whose occupations differ by nP in the
// density and nS in the spin density (closed vd: 2, 0; restricted open sd:
// 1, -1, vd: 2, 0, vs: 1, 1; unrestricted alpha 1, 1 and beta 1, -1). Its
// gradient is Cv^T (nP F + nS Fs) Co, half the energy's derivative.
struct QmN3bBlock {
  int set, o0, no, v0, nv;
  double nP, nS;
  int64_t at;  // first element in the rotation vectors, (a, i) at at + i nv + a
};

struct QmN3bWork {
  // Inputs.
  const double* xyz = nullptr;
  const double* field = nullptr;
  const int32_t* Z = nullptr;
  const char* qd = nullptr;
  int n = 0, restricted = 1;
  double eps = 0.0;
  int Nit = 0, exchange1 = 0;
  // Orbital sets: 1 restricted (closed or open), 2 alpha and beta.
  int sets = 1, rohf = 0;
  std::vector<QmN3bBlock> blocks;
  QmN3Setup s;
  QmN3Tensors t;
  SparseBlockMatrix *Hs = nullptr, *H2s = nullptr, *H1s = nullptr;
  SparseBlockMatrix *Pk = nullptr, *Sk = nullptr, *K0 = nullptr, *Ks = nullptr;
  SparseBlockMatrix *Yk = nullptr, *Zk = nullptr, *K1 = nullptr, *K1s = nullptr;
  QmN3Diag Pd, Jd, Yd, J1d;
  // Master.
  std::vector<double> H, H1, p0, d6, w, P, S, dP, F, Fs, C, e;
  std::vector<double> X, Xs, Y, Ys, Dz, Dzs;
  double E0 = 0.0, E = 0.0, sigma = 0.0;
  bool open() const { return sets == 2 || rohf != 0; }
  const double* orbitals(int set, int first) const { return C.data() + set * int64_t{s.N} * s.N + int64_t{first} * s.N; }
};

// Dense helpers (master, no messages). Packed A of order N: element (i, j)
// at max(i,j)(max+1)/2 + min.
namespace n3b {
// tr(A B) of packed symmetric A and B.
double trace_pp(const double* A, const double* B, int N);
// R (nv x no, (a, i) at i nv + a) = Cv^T A Co for packed A; Cv, Co runs of N.
void vao(double* R, const double* Cv, int nv, const double* A, const double* Co, int no, int N);
// Packed A += x (U V^T + V U^T) for U, V of k runs of N.
void sym_outer(double* A, const double* U, const double* V, int k, int N, double x);
// T (no runs of N) = Cv B for B nv x no.
void vmul(double* T, const double* Cv, int nv, const double* B, int no, int N);
double absmax(const double* v, int64_t n);
// Diagonal atom blocks of the packed A into the store (and back).
void take_diag(const double* A, QmN3Diag& D, const int32_t* off, int n);
}  // namespace n3b

// Set-0 Fock terms of the trial densities on Pd, Pk (and Sk): G = J + K
// (packed, master) and, open, Gs = Ks. Collective.
void qm_n3b_fock0(QmN3bWork& w, double* G, double* Gs);
// The occupied-virtual gradient blocks Cv^T (nP F + nS Fs) Co for the
// orbitals C (master).
void qm_n3b_ovgradient(const QmN3bWork& w, double* g, const double* F, const double* Fs);
// q = g / (nP (e_a - e_i + sigma)) block by block (master).
void qm_n3b_precondition(const QmN3bWork& w, double* q, const double* g);

// Stages of qm_n3_energy2 (collective).
void qm_n3b_scf(QmN3bWork& w);
void qm_n3b_response(QmN3bWork& w);
void qm_n3b_gradient(QmN3bWork& w, double* gradient, double* dipole);

}  // namespace qv
