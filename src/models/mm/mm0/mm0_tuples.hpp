// What the MM0 many-body terms share: the arms of a centre atom towards its
// neighbour-row partners, the rows of their triples, and the scattering of
// a tuple's blocks into the molecule's gradient and packed Hessian.
#pragma once
#include <cstdint>

#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "models/mm/mm0/mm0_block.hpp"

namespace qv {

// An arm of centre c towards partner p with bond code k: its slot in c's
// list and its arm row (the plain bond row for k = 0, the slot's extra bond
// row otherwise); usable when both exist.
struct Mm0Arm {
  int slot = -1;
  const double* row = nullptr;
  bool usable() const { return row != nullptr; }
};

inline Mm0Arm mm0_arm(const unsigned char* b, int tc, int tp, int k) {
  Mm0Arm a;
  const int T = mm0_header(b)->ntypes;
  a.slot = mm0_at<int32_t>(b, mm0b::kSlotTable)[(int64_t{tc} * T + tp) * mm0b::kVariants + k];
  if (a.slot < 0) return a;
  if (k == 0) {
    a.row = mm0_plain_bond(b, tc, tp);
  } else {
    const int v = mm0_at<int32_t>(b, mm0b::kBondVariant)[mm0b::kSlots * tc + a.slot];
    if (v >= 0)
      a.row = reinterpret_cast<const double*>(b + mm0b::kBond + (int64_t{T} * (T + 1) / 2 + v) * mm0b::kBondRow);
  }
  return a;
}

// The flagged row of a triple section (0 ec, 1 uc, 2 vc, 3 qc) of centre
// type tc with arm slots sJ, sK, or null.
inline const double* mm0_triple_row(const unsigned char* b, int section, int tc, int sJ, int sK) {
  const int t = mm0_at<int32_t>(b, mm0b::kTripleIndex)[sJ + mm0b::kSlots * sK + int64_t{mm0b::kSlots} * mm0b::kSlots * tc];
  if (t < 0) return nullptr;
  const unsigned char* row = b + mm0b::kTriple[section] + int64_t{t} * mm0b::kTripleRow;
  if (*reinterpret_cast<const int32_t*>(row + mm0b::kTripleFlag) == 0) return nullptr;
  return reinterpret_cast<const double*>(row);
}

// Adds a tuple's blocks (m atoms, lower block triangle row by row: diagonal
// blocks packed in six, off-diagonal nine rows of the later atom) times w.
inline void mm0_scatter(double* H, const double* const* blocks, const int* atoms, int m, double w) {
  int k = 0;
  for (int p = 0; p < m; ++p) {
    for (int q = 0; q < p; ++q) mm_add9c(H, blocks[k++], atoms[q], atoms[p], w);
    mm_add6c(H, blocks[k++], atoms[p], atoms[p], w);
  }
}

// Adds B (rows of atom b, columns of atom a, row by row) into the packed
// Hessian, transposed when a > b, B + B^T on the diagonal block when a = b.
inline void mm_add9(double* H, const double* B, int a, int b) { mm_add9c(H, B, a, b, 1.0); }

// Every tuple of a triple section: vertex I, partners J before K in I's
// neighbour row, both arms usable, the row flagged; fn(I, J, K, arm J, arm
// K, code J, code K, row).
template <class Fn>
void mm0_for_triples(const unsigned char* b, int section, const int32_t* types, const int32_t* partners,
                     const int32_t* codes, int W, int N, Fn fn) {
  if (N < 1 || W < 1) return;
  for (int I = 0; I < N; ++I) {
    const int32_t* row = partners + int64_t{I} * W;
    const int32_t* code = codes + int64_t{I} * W;
    for (int pK = 0; pK < W && row[pK] >= 0; ++pK) {
      const int K = row[pK];
      const Mm0Arm aK = mm0_arm(b, types[I], types[K], code[pK]);
      if (!aK.usable()) continue;
      for (int pJ = 0; pJ < pK; ++pJ) {
        const int J = row[pJ];
        const Mm0Arm aJ = mm0_arm(b, types[I], types[J], code[pJ]);
        if (!aJ.usable()) continue;
        const double* t = mm0_triple_row(b, section, types[I], aJ.slot, aK.slot);
        if (t != nullptr) fn(I, J, K, aJ, aK, code[pJ], code[pK], t);
      }
    }
  }
}

}  // namespace qv
