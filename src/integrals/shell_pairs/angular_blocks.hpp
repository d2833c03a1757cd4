// The angular block table of the pair transforms: entry 10 lB + lA (shell
// degrees 0..9) points at ndens sub-blocks of (2lB + 1)(2lA + 1) doubles,
// 2lB + 1 rows of 2lA + 1 values (A's index fastest), one per density or
// component, for one primitive pair.
#pragma once

namespace qv {

struct AngularBlockTable {
  double* block[100];
};

// Lays the blocks for lB = 0..LB (outer), lA = 0..LA out from the address in
// block[0], each ndens (2lB+1)(2lA+1) doubles, and zeroes them; nothing when
// LA or LB is negative. The area must hold 10000 ndens doubles.
void LLNmem(AngularBlockTable* table, int LA, int LB, int ndens);

}  // namespace qv
