// Transformations over one range of nr orbitals (first .. first+nr-1 of the
// orbital record: the active orbitals of MCSCF, all orbitals after the core
// for CISPT2), past the two quarters of first_quarter.hpp and
// second_quarter.hpp, and the way back to basis functions. Sliced over the
// range's orbital i (slices.hpp); c = nr(nr+1)/2 range pairs, P = N(N+1)/2;
// (mu nu) and (pk) packed pair indices, larger index first.
//   (mu nu|j i)  (mu nu) + P j                    RnnooI's nnoo output
//   (mu k|j i)   mu + N k + N nr j                RnoooI
//   (p k|j i)    (pk) + c j                       RooooI
//   density      slice j: (pk) + c i holds [(ij), (pk)]   PooooI1
//   supermatrix  master, [R, Q] (R >= Q) at R(R+1)/2 + Q, R and Q pair indices;
//                slot a at a c(c+1)/2
//   RooooI1   the (p k|j i) slices gathered into the master's supermatrix (ij|pk)
//   PooooI1   supermatrix slot a dealt out as density slices
//   PooooI    V[mu, l; j i] = sum_k C(mu, k) [(ji), (kl)]  in the (mu k|j i) layout
//   PnoooI    W[(mu nu); j i] = sum_k V[mu, k; j i] C(nu, k)  in the (mu nu|j i) layout
//   PnnooI    U[(mu nu), la; i] = sum_j W[(mu nu); j i] C(la, j)  in the (mu nu|la i) layout
//   FnnooI    G(g)_mu nu = sum_jl g_jl [(mu nu|j l) - 1/2 (mu j|nu l)], g packed over the range
//   GnoooI    G[mu, m] = sum_jkl (mu k|j l) [(jl), (km)] into columns first .. of an N x N record
//   dumpNNoo  prints blocks of n x n values with their four labels
// Collective; master records are read and written on the master only.
// Test: tests/correlation/conventional/range_transforms_test.cpp.
#pragma once

namespace qv {

void RnoooI(const char* out, const char* nnoo, const char* C, int N, int first, int nr);
void RooooI(const char* out, const char* nooo, const char* C, int N, int first, int nr);
void RooooI1(const char* super, const char* oooo, int nr);
void PooooI1(const char* super, const char* out, int slot, int nr);
void PooooI(const char* density, const char* out, const char* C, int N, int first, int nr);
void PnoooI(const char* nooo, const char* out, const char* C, int N, int first, int nr);
void PnnooI(const char* nnoo, const char* out, const char* C, int N, int first, int nr);
void FnnooI(const char* out, const char* nnoo, const char* nono, const char* gamma, int N, int nr);
void GnoooI(const char* out, const char* nooo, const char* density, int N, int first, int nr);
void dumpNNoo(const double* values, int i0, int n, int m);

}  // namespace qv
