// The full-CI engines of the complete determinant layout (alpha rank
// fastest): the Hamiltonian times a vector, the explicit Hamiltonian and its
// diagonal, one- and two-particle densities, <S^2>. Integrals and densities
// packed as in the determinant CI (h and D1 over n(n+1)/2 pairs, (pq|rs)
// and D2 over pairs of pairs); energies in hartree, no constant energy.
// Every routine is collective but for ciLMMT and ciLNNT; arrays are read and written on the master.
#pragma once
#include <cstdint>
#include <vector>

namespace qv {

// sigma += H c (NE doubles each).
void ciHMMT(double* sigma, const double* c, const double* h1, const double* h2, int na, int nb, int n);
// The same for ne electrons of each spin and c of flip parity parity (> 0: C^T = C, < 0: C^T = -C, exactly).
void ciHMMTp(double* sigma, const double* c, const double* h1, const double* h2, int ne, int n, int parity);
// H = the packed lower triangle of the Hamiltonian, H_IJ (J <= I) at I(I+1)/2 + J, 64-bit positions.
void ciHMM(double* H, const double* h, const double* V, int Na, int Nb, int n);
// d_I = H_II.
void ciEMM(double* d, const double* h, const double* V, int Na, int Nb, int n);
// Densities of the packed symmetric determinant matrix C: D1(p,q) = gamma_pq,
// D2(P,R) = (Gamma_pqrs + Gamma_qprs)/4, so that E = sum w h D1 + sum w w w (pq|rs) D2.
void ciDMM(const double* C, double* D1, double* D2, int na, int nb, int n);
// The same for C = (x y^T + y x^T)/2 (x and y may be one array).
void ciDMMT(const double* x, const double* y, double* D1, double* D2, int na, int nb, int n);
// S2[k] = <v_k|S^2|v_k> for nvec vectors of NE doubles (vector k at k NE).
void ciLMMTT(double* S2, const double* V, int na, int nb, int n, int nvec);
// sigma += f (S^2 - s) c (NE doubles each), on the master alone (not collective).
void ciLMMT(double* sigma, const double* c, double f, double s, int na, int nb, int n);
// The same two over the level layout of level K (NT doubles a vector,
// determinant_layouts.hpp), built from its own strings: the complete
// operator carried over and back (P S^2 P), at no cost of the complete
// layout's size. The strings of one spin at levels 0 .. K (first: each
// level's first string; place among its level's, sort parity; single: the
// string each a+(q) a(p) reaches, N (n - N) a string, -1 above K) and the
// layout's block offsets (ka + (K + 1) kb), built once by level_spin.
// ciLNNTT is collective (S2 on every process, V on the master); ciLNNT is
// the master's alone.
struct SpinSide {
  int N = 0;
  std::vector<int32_t> first;
  std::vector<uint64_t> mask;
  std::vector<int64_t> place;
  std::vector<int8_t> parity;
  std::vector<int32_t> single;
};
struct LevelSpin {
  int n = 0, K = 0;
  int64_t NT = 0;
  std::vector<int64_t> at;
  SpinSide alpha, beta;
};
LevelSpin level_spin(int na, int nb, int n, int K);
void ciLNNTT(double* S2, const double* V, int na, int nb, int n, int K, int nvec);
void ciLNNT(double* sigma, const double* c, double f, double s, const LevelSpin& L);

}  // namespace qv
