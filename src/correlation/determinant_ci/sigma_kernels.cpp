// The thirteen sigma kernels: one per pair of blocks that the Hamiltonian
// couples, each named by its excitation class (a digit first: into the lower
// block; letters first: into the higher block). All go through one frame and
// one coupling engine (block_coupling.cpp); the one-electron terms come from
// the reference Fock matrix the class is given.
#include "correlation/determinant_ci/sigma_kernels.hpp"

#include "correlation/determinant_ci/block_coupling.hpp"

namespace qv {

using ci::sigma_frame;

void cin_H00(double* sigma, const double* C, const double* Fa, const double*, const double* V, int Na, int Nb, int n,
             int ia, int ib) {
  sigma_frame(sigma, C, Fa, 0, V, Na, Nb, n, ia, ib, ia, ib);
}
void cin_Ha0(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia, int ib) {
  sigma_frame(target, source, nullptr, -1, V, Na, Nb, n, ia, ib, ia + 1, ib - 1);
}
void cin_Hb0(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia, int ib) {
  sigma_frame(target, source, nullptr, -1, V, Na, Nb, n, ia, ib, ia - 1, ib + 1);
}
void cin_H1a(double* target, const double* source, const double* Fa, const double* V, int Na, int Nb, int n, int ia,
             int ib) {
  sigma_frame(target, source, Fa, 0, V, Na, Nb, n, ia, ib, ia - 1, ib);
}
void cin_Ha1(double* target, const double* source, const double* Fa, const double* V, int Na, int Nb, int n, int ia,
             int ib) {
  sigma_frame(target, source, Fa, 0, V, Na, Nb, n, ia - 1, ib, ia, ib);
}
void cin_H1b(double* target, const double* source, const double* Fb, const double* V, int Na, int Nb, int n, int ia,
             int ib) {
  sigma_frame(target, source, Fb, 1, V, Na, Nb, n, ia, ib, ia, ib - 1);
}
void cin_Hb1(double* target, const double* source, const double* Fb, const double* V, int Na, int Nb, int n, int ia,
             int ib) {
  sigma_frame(target, source, Fb, 1, V, Na, Nb, n, ia, ib - 1, ia, ib);
}
void cin_H2aa(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia, int ib) {
  sigma_frame(target, source, nullptr, -1, V, Na, Nb, n, ia, ib, ia - 2, ib);
}
void cin_H2ab(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia, int ib) {
  sigma_frame(target, source, nullptr, -1, V, Na, Nb, n, ia, ib, ia - 1, ib - 1);
}
void cin_H2bb(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia, int ib) {
  sigma_frame(target, source, nullptr, -1, V, Na, Nb, n, ia, ib, ia, ib - 2);
}
void cin_Haa2(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia, int ib) {
  sigma_frame(target, source, nullptr, -1, V, Na, Nb, n, ia - 2, ib, ia, ib);
}
void cin_Hab2(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia, int ib) {
  sigma_frame(target, source, nullptr, -1, V, Na, Nb, n, ia - 1, ib - 1, ia, ib);
}
void cin_Hbb2(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia, int ib) {
  sigma_frame(target, source, nullptr, -1, V, Na, Nb, n, ia, ib - 2, ia, ib);
}

}  // namespace qv
