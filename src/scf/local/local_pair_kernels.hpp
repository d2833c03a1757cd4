// Operations of the local MP2 amplitude iteration on pair block records
// over orbital domains (sparse_records.hpp): scaled addition, the inner
// product sum A (2B - B^T), pair symmetrisation, the orbital-energy
// preconditioner, the occupied Fock coupling and the virtual Fock action.
// Collective; each process works on the pairs of its own orbitals.
#pragma once

namespace qv {

// dst := y dst + x src (dst created, or reused at its size).
void local_add_vvoo(const char* dst, const char* src, const char* index, double x, double y);
// result (master) := sum over all pairs of sum_pq A(p, q) (2 B(p, q) - B(q, p)).
void local_dot_vvoo(const char* A, const char* B, const char* index, double* result);
// Y^ij := (Y^ij + (Y^ji)^T) / 2 and Y^ji its transpose, for every pair.
void local_sym_vvoo(const char* Y, const char* index);
// out := y out + x G / (fvv(c, c) + fvv(r, r) - f_jj - f_ii) (out created).
void local_evvoo(const char* out, const char* G, const char* index, const char* Foo, const char* Fvv, double x,
                 double y);
// Y^il = -2 sum_j f_jl X^ij over the couplings |f_jl| >= thr, carried to
// the domain of (i, l) (Y created).
void local_TvvooFoo(const char* Y, const char* X, const char* index, const char* Foo, double thr);
// Y^ij += Fvv X^ij + X^ij Fvv over the pair domain.
void local_FvvTvvoo(const char* Y, const char* X, const char* index, const char* Fvv);

}  // namespace qv
