// Operations of the local MP2 amplitude iteration on pair block records
// over atom domains (projected, non-orthogonal functions with overlap S~
// and Fock matrix F~, packed N x N): the pair-canonical basis and its
// preconditioner, the occupied coupling and the Fock action; the addition,
// inner product and symmetrisation are those of the orbital domains.
// Collective; each process works on the pairs of its own orbitals.
#pragma once

namespace qv {

// Per pair: the functions of S~ over the domain with eigenvalue >= thr,
// orthonormalised and made canonical for F~: w energies then the w x w
// vectors (columns past the kept count n zero) into canon (created); n
// into the index's keep counts, printed.
void local_Fvv(const char* canon, const char* index, const char* S, const char* F, double thr);
// out = V H V^T, H = V^T G V / (f_ii + f_jj - e_a - e_b) (out created).
void local_Tvv(const char* out, const char* G, const char* canon, const char* index, const char* Foo);
// Y^il = -2 sum_j f_jl S~ X^ij S~ over the couplings |f_jl| >= thr and
// the atoms S~ couples at thr, restricted to the domain of (i, l) (Y
// created).
void local_TabkjFki(const char* Y, const char* X, const char* index, const char* S, const char* Foo, double thr);
// Y^ij += F~ X^ij S~ + S~ X^ij F~ over the pair domain.
void local_FcaTcbij(const char* Y, const char* X, const char* index, const char* S, const char* F);
// The derivatives of the energy 2<T|K> + <T|A T> at converged T with
// respect to F~ (D = 2 sum T~^T S~ T) and the Fock part of that with respect
// to S~ (W = 2 sum T~^T F~ T), T~ = 2T - T^T, summed over every pair;
// symmetric, packed N x N, written by the master into Dout and Wout
// (existing records) and printed.
void local_TacijTbcij(const char* T, const char* index, const char* S, const char* F, const char* Wout,
                      const char* Dout);
// The occupied coupling's derivatives: with respect to Foo (packed no x no
// into Dout) and with respect to S~, added to W (packed N x N, read and
// written by the master); couplings and atoms screened at thr as in
// local_TabkjFki.
void local_TabikTabjk(const char* T, const char* index, const char* S, const char* Foo, const char* W,
                      const char* Dout, double thr);
// The atom-domain names of the shared operations.
void local_add_Xabij(const char* dst, const char* src, const char* index, double x, double y);
void local_TabGba(const char* A, const char* B, const char* index, double* result);
void local_Xbaji(const char* Y, const char* index);

}  // namespace qv
