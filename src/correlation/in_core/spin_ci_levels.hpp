// The spin-orbital CI states over the excitation levels of CISDT and
// CISDTQ: the vector (c0, c1 ... c_top) and, for CI12345, a quintuples
// block that no term reaches; the several-state subspace iteration from the
// CIS guess, its sigma G = (H - E_ref) c block by block and corrections by
// the orbital-energy diagonals of each level; then one line a state with
// the norm of each level. What differs between the drivers stays in the
// description: the top level, the thresholds, the residual test, the
// subspace size and the form of the triples weight.
#pragma once

namespace qv {

struct SpinCiLevels {
  const char* driver;  // named by the not-converged line
  int top;             // the highest level: 3 (CISDT) or 4 (CISDTQ)
  bool five;           // the quintuples block (weight 1/14400) that stays zero
  double converged;    // on the largest residual (square, or norm with norms)
  double keep;         // a correction's norm above this enters
  bool norms;          // the test on residual norms, not their squares
  int most;            // the subspace size before it collapses (0: 3 NE slots)
  // CISDT weighs the triples by the product with 1/36, CISDTQ divides their
  // products by 36: the two differ in the last bits, so each keeps its own.
  bool triples_by_product;
};

// The NE lowest states of the nine spin-orbital records in (Foo, Fvo, Fvv,
// Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv); the caller has refused the
// sizes its kernels cannot index and printed its title.
void spin_ci_levels(const SpinCiLevels& d, const char* const in[9], int No, int Nv, int NE);

}  // namespace qv
