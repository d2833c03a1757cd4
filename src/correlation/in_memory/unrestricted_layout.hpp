// The unrestricted CI over alpha and beta excitation strings: counts, the
// sub-block layout and the walk that every coupling block of it shares.
//
// A determinant of sub-block (ka, kb) has alpha hole and particle strings of
// length ka and beta ones of length kb; it sits at
// ((rank(hB) C(NoA,ka) + rank(hA)) C(NvB,kb) + rank(pB)) C(NvA,ka) + rank(pA).
// Level block k holds the sub-blocks (k,0), (k-1,1), .., (0,k). Orbital
// indices within a spin: occupied 0 .. No-1, virtual a at No + a. Integrals
// (UnrestrictedMOIntegrals of uRNNNNmem): fA, fB packed; AA, BB packed over
// packed pairs; AB[pair_B t + pair_A] = (alpha pair | beta pair).
#pragma once
#include <cstdint>

#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/string_lists.hpp"

namespace qv {

struct UciDims {
  int NoA, NoB, NvA, NvB;
};

// Doubles of sub-block (ka, kb); 0 when it cannot exist.
int64_t uci_sub_size(const UciDims& d, int ka, int kb);
// Doubles of level block k (every sub-block (k - j, j)).
int64_t uci_level_size(const UciDims& d, int k);
// Offset of sub-block (ka, kb) inside its level block.
int64_t uci_sub_offset(const UciDims& d, int ka, int kb);

// The integrals a block reads (null where it reads none).
struct UciIntegrals {
  const double *fA, *fB, *AA, *BB, *AB;
  int64_t t;  // pairs of one spin: n(n+1)/2
};

// An orbital of one spin: spin 0 alpha, 1 beta; index within the spin's
// active orbitals (a virtual at No + a).
struct UciOrbital {
  int spin, index;
};

// (pq|rs), zero unless p, q share a spin and r, s share one. Inline: the
// blocks evaluate it in their innermost loops.
inline double uci_g(const UciIntegrals& v, UciOrbital p, UciOrbital q, UciOrbital r, UciOrbital s) {
  if (p.spin != q.spin || r.spin != s.spin) return 0.0;
  const int64_t pq = packed_index(p.index, q.index), rs = packed_index(r.index, s.index);
  if (p.spin == 0 && r.spin == 0) return v.AA[packed_index(pq, rs)];
  if (p.spin == 1 && r.spin == 1) return v.BB[packed_index(pq, rs)];
  if (p.spin == 0) return v.AB[rs * v.t + pq];
  return v.AB[pq * v.t + rs];
}
// <pq||rs> = (pr|qs) - (ps|qr).
inline double uci_anti(const UciIntegrals& v, UciOrbital p, UciOrbital q, UciOrbital r, UciOrbital s) {
  return uci_g(v, p, r, q, s) - uci_g(v, p, s, q, r);
}
// f(p,q) of one spin.
inline double uci_f(const UciIntegrals& v, UciOrbital p, UciOrbital q) {
  if (p.spin != q.spin) return 0.0;
  const double* f = p.spin == 0 ? v.fA : v.fB;
  return f[packed_index(p.index, q.index)];
}

// One coupling between the walked sub-block (ka, kb) and the other one: for
// each class (alpha holes, alpha particles, beta holes, beta particles) how
// many orbitals the walked strings give up and take on.
struct UciMove {
  int out[4], in[4];
};

// The orbitals that a move changes, in combined spin-orbital order (alpha
// before beta): holes out, holes in, particles out, particles in (-1
// unused), with the determinant sign of the move.
struct UciChange {
  UciOrbital hole_out[2], hole_in[2], part_out[2], part_in[2];
};

// Walks every determinant of sub-block (ka, kb) and every move: calls
// value(change) for the element (without sign) and adds sign value x into
// y, gathering into the walked sub-block (gather) or scattering into the
// other one. Nothing when either sub-block cannot exist.
template <class V>
void uci_couple(double* Y, const double* X, const UciDims& d, int ka, int kb, const UciMove& mv, bool gather, V value);

}  // namespace qv

#include "correlation/in_memory/unrestricted_walk.hpp"
