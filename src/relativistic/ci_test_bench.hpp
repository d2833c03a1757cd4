// The one-process test bench of the Dirac-Coulomb road (theory words "SN_"):
// HF, MP2 and CISD recomputed from full in-memory spinor arrays, printed
// beside the production paths. Arrays are full complex, column-major;
// (pq|rs) at p + N q + N^2 r + N^3 s; antisymmetrised blocks R(w, x, y, z)
// = <wx||yz> = (wy|xz) - (xy|wz), w fastest; T2(a, b, j, i) pairs with
// <ab||ji>. Energies in hartree.
#pragma once

namespace qv {

// The bench after the SCF of Energy_HF4: replaces the orbitals in C by its
// own converged ones and prints only. One process.
void s4nCItest(const char* S, const char* H, const char* integrals, const char* C, const char* word, int N,
               double enn, int Nc, int No);
// Full S and H from the packed Hermitian records and the full integral array.
void s4nCIInt(const char* S_full, const char* H_full, const char* V_full, const char* S, const char* H,
              const char* integrals, int N);
// HF by pairwise occupied-virtual rotations; E (E_nuc on entry) the HF
// energy; writes the orbitals back to C.
void s4n_EHF(const char* S, const char* H, const char* V, const char* C, double* E, int O, int N);
// Prints E0 and the MP2 correlation energy E2; E gains E2.
void s4n_E2(const char* S, const char* H, const char* V, const char* C, double* E, int Nc, int No, int N);
// Prints E0, E2, E1, the CISD iterations and the CISD energy; E gains the
// correlation energy.
void s4n_ECISD(const char* S, const char* H, const char* V, const char* C, double* E, int Nc, int No, int N);

// Kernels over full arrays (double* holds complex pairs).
// F(p, q) += sum_rs (pq|sr) conj(D(s, r)).
void s4nci_FJnn(double* F, const double* D, const double* V, int N);
// F(p, q) -= sum_rs (pr|sq) conj(D(s, r)).
void s4nci_FKnn(double* F, const double* D, const double* V, int N);
// out = A^H F B (na x nb).
void s4nci_Fij(double* out, const double* F, const double* A, const double* B, int N, int na, int nb);
// out(l, i) += sum_j conj(B(l, j)) sum_k A(j, k) C(i, k): out na x nb, B
// na x nk, A nk x nk, C nb x nk. A kernel of the bench's set that none of
// its stages uses.
void s4nci_Dij(const double* A, double* out, const double* B, const double* C, int na, int nb, int nk);
// out(w, x, y, z) = sum_pqrs conj(A1(p, w)) conj(A2(r, x)) A3(q, y) A4(s, z)
// [(pq|rs) - (rq|ps)].
void s4nci_Rijkl(double* out, const double* V, const double* A1, const double* A2, const double* A3,
                 const double* A4, int N, int n1, int n2, int n3, int n4);
// Canonicalises the n orbitals X (N x n) in F: X^H F X diagonalised, X
// rotated, each orbital's largest coefficient made real positive, ascending
// energies into e. Nothing for n < 1.
void s4nci_diagnn(const double* F, double* X, double* e, int N, int n);
// Rotates every occupied-virtual pair by X(a, i) (exp of the pair's
// generator); a zero element leaves its pair untouched.
void s4nci_rotvo(double* Co, double* Cv, const double* X, int N, int no, int nv);
// T1(a, i) += s1(a, i) / (f_i - f_a), f the real diagonals of Foo, Fvv.
void s4ci_T1(double* T1, const double* s1, const double* Foo, const double* Fvv, int no, int nv);
// T2(a, b, j, i) += s2(a, b, j, i) / (f_i + f_j - f_a - f_b).
void s4ci_T2(double* T2, const double* s2, const double* Foo, const double* Fvv, int no, int nv);

}  // namespace qv
