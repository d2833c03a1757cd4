// The magnetic bench: mixed second derivatives of the closed-shell
// Hartree-Fock energy with respect to a uniform field B and the magnetic
// moments m of the nuclei, by central differences of complex Hartree-Fock
// over London orbitals. For every displaced (B, m) the complex arrays are
// assembled from the driver's derivative records and solved again.
//
// Complex numbers are pairs of doubles, real part first. Complex arrays are
// row-major, the last index fastest: X[p][q] at p N + q, V[p][q][r][s] at
// ((p N + q) N + r) N + s, V[p][q][r][s] the integral of the charge
// distributions conj(w_p) w_q and conj(w_r) w_s. Orbitals C orbital-major,
// row k = orbital k; D[u][w] = sum_k conj(c_k[u]) c_k[w]. Packed triangles:
// element (u, w), u >= w, at u (u + 1) / 2 + w; M = N (N + 1) / 2 pairs.
#pragma once
#include <cstdint>

namespace qv {

// X (N x N complex) += x v on both triangles, v the real symmetric packed
// triangle.
void rmci_ann(double* X, const double* packed, int N, double x);
// X += i x v over u > w and -i x v over the mirror, v the antisymmetric
// packed triangle (diagonal slots not read).
void rmci_bnn(double* X, const double* packed, int N, double x);
// V (N^4 complex) = the unique (pq|rs) (pair P >= R at P (P + 1) / 2 + R),
// real, under all eight index permutations.
void rmci_annnn(double* V, const double* unique, int N);
// V += i x (T_c[P(i, j)][P(k, l)] odd in (k, l)), placed at (ij|kl) and
// (kl|ij) and their even images; T_c an M x M field-derivative array.
void rmci_bnnnn(double* V, const double* T, int N, double x);

// F[i][j] += 2 sum_kl V[k][l][i][j] conj(D[k][l]).
void rm_FJ(double* F, const double* D, const double* V, int N);
// F[i][j] -= sum_kl V[i][l][k][j] conj(D[k][l]).
void rm_FK(double* F, const double* D, const double* V, int N);

// Closed-shell complex Hartree-Fock with DIIS over Nocc doubly occupied
// orbitals: C holds the start and receives the solution (canonical, in
// ascending order, largest coefficient real and positive); *E (nuclear
// repulsion Enuc included) is stored in every iteration, whose line is
// printed. Converged when the largest element of the orbital gradient is at
// most threshold; false when the limit is reached first.
bool rm_EHF(const double* S, const double* H, const double* V, double* C, double* E, int N, double Enuc,
            double threshold, int Nocc, int limit);
// "HF" solves from C (threshold 2^-20, 32 iterations); another word does
// nothing and returns true.
bool rmCIEnergy(const double* S, const double* H, const double* V, double* C, const char* method, double* E,
                double Enuc, int N, int Nc, int No);

// The complex S, H, V at field B[3] and moments m[3 Natom] from the records
// "S", "H" (packed), "Sh", "Hh" (3 antisymmetric triangles), "Vqm" (3 Natom
// antisymmetric, placed with the opposite sign: its orientation is the
// other one), "Vqmh" (9 Natom symmetric, nucleus A field b moment a at
// 9 A + 3 b + a), the integral record and the field-derivative record.
void rmCIInt(double* S, double* H, double* V, const char* S_name, const char* H_name, const char* Sh_name,
             const char* Hh_name, const char* Vqm_name, const char* Vqmh_name, const char* V_name,
             const char* Vh_name, const double* B, const double* m, int N, int Natom);

// The bench: 7 + 36 Natom solutions with steps of 1/32, then the 3 Natom x 3
// matrix d2E / dm_j dB_i printed (line j: i = x, y, z), the shielding
// tensors in atomic units without the factor 1/c^2 (element (j, i): moment
// j, field i). Stops with one line on more than one process and when a
// solution does not converge.
void rmCItest(const char* S_name, const char* H_name, const char* Sh_name, const char* Hh_name, const char* Vqm_name,
              const char* Vqmh_name, double Enuc, const char* V_name, const char* Vh_name, const char* orbitals,
              const char* method, int Natom, int N, int Nc, int No);

}  // namespace qv
