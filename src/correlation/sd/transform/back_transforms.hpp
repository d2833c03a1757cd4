// The kernels of the density back-transformation, each the adjoint of one
// slice kernel of the forward transformation (slice_transforms.hpp), and
// the contractions of an intermediate with the density of its shape into
// the Lagrangian W (N x N on the master, W[p, first+x]). Layouts as in
// slice_transforms.hpp; x the orbital index, (pq) a packed pair. A packed
// result is symmetrised; sums over a packed pair run over all N^2 ordered
// pairs. Collective: the orbital columns are broadcast, each process works
// on its own slices; the contractions sum their block onto the master.
#pragma once

namespace qv {

// Master only: out[p, first+j] = factor sum_i F[p, i] D[i, j], j < count
// (F N x count, D count x count; out N x N).
void rsd_FnjDji(const char* out, const char* F, const char* D, int N, int first, int count, double factor);
// Master only: out (packed) = keep out + factor/2 (M + M^T), M = C1 D C2^T
// over the columns first1.. (count1) and first2.. (count2).
void rsd_CniDijCnj(const char* out, const char* orbitals, const char* D, int N, int first1, int first2,
                   double factor, int keep, int count1, int count2);

// Back-transformations (acc != 0 adds to the output slice).
// G[p, y, z] (+)= sum_x C_p,x P[x, y, z], y < m1, z < m2.
void rsd_CmiPijkl(const char* P, const char* G, const char* orbitals, int N, int first, int count, int m1, int m2,
                  int slices, int acc);
// G3[(pq), k] (+)= 1/2 sum_x (G4[p, k, x] C_q,x + C_p,x G4[q, k, x]), k < m1.
void rsd_CmjPnijk(const char* G4, const char* G3, const char* orbitals, int N, int first, int m1, int count,
                  int slices, int acc);
// G3[(pq), k] (+)= 1/2 sum_x (C_p,x G4[q, x, k] + G4[p, x, k] C_q,x), k < m1.
void rsd_CmiPnijk(const char* G4, const char* G3, const char* orbitals, int N, int first, int count, int m1,
                  int slices, int acc);
// G3[p, r, k] (+)= sum_x G4[p, x, k] C_r,x, k < m1.
void rsd_CmiPnjik(const char* G4, const char* G3, const char* orbitals, int N, int first, int count, int m1,
                  int slices, int acc);
// G2[(pq), r] (+)= sum_x G3[(pq), x] C_r,x.
void rsd_CmiPnnij(const char* G3, const char* G2, const char* orbitals, int N, int first, int count, int slices,
                  int acc);
// G2[(pq), r] (+)= 1/2 sum_x (C_p,x G3[q, r, x] + G3[p, r, x] C_q,x).
void rsd_CmiPninj(const char* G3, const char* G2, const char* orbitals, int N, int first, int count, int slices,
                  int acc);

// Contractions into W[., first+x], x < count.
// W[p, x] += sum X[p, y, z, s] P[x, y, z, s].
void rsd_RmjklPijkl(const char* P, const char* X, const char* W, int N, int first, int count, int m1, int m2,
                    int slices);
// W[p, x] += sum X[(pq), k, s] G[q, k, x, s], k < m1.
void rsd_RnmikPnijk(const char* G, const char* X, const char* W, int N, int first, int m1, int count, int slices);
// W[p, x] += sum X[(pq), k, s] G[q, x, k, s], k < m1.
void rsd_RnmjkPnijk(const char* G, const char* X, const char* W, int N, int first, int count, int m1, int slices);
// W[p, x] += sum X[r, p, k, s] G[r, x, k, s], k < m1.
void rsd_RnjmkPnijk(const char* G, const char* X, const char* W, int N, int first, int count, int m1, int slices);
// W[r, x] += sum X[(pq), r, s] G[(pq), x, s].
void rsd_RnnmjPnnij(const char* G, const char* X, const char* W, int N, int first, int count, int slices);
// W[p, x] += sum X[(pq), r, s] G[q, r, x, s].
void rsd_RnmnjPnnij(const char* G, const char* X, const char* W, int N, int first, int count, int slices);

// The exchange twins of the unrestricted same-spin blocks, adjoints of
// usd_RmiklCmj (P [y, x, z], y < m1, x < count, z < m2):
// W[p, x] -= sum X[p, y, z, s] P[y, x, z, s];
void rsd_RmiklPijkl(const char* P, const char* X, const char* W, int N, int first, int m1, int count, int m2,
                    int slices);
// G[p, y, z] -= sum_x C_p,x P[y, x, z] (G always read).
void rsd_CmjPijkl(const char* P, const char* G, const char* orbitals, int N, int first, int m1, int count, int m2,
                  int slices);

}  // namespace qv
