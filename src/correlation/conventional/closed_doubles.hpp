// The closed-shell doubles iteration shared by the CID and CCD drivers.
#pragma once

namespace qv {

struct ClosedDoubles {
  const char *ints, *Ca, *ea;
  double thr;  // residual norm for convergence
  int nc, no, n, maxit;
  bool quadratic;  // CCD: the quadratic terms join the residual
  int nv = 0;      // the correlated virtual orbitals from nc + no on; 0: all of them
  // The (cb|da) slices of Rvvvvc for the ladder over orbitals; null: the
  // ladder through the basis functions (TRnnnnc).
  const char* vvvv = nullptr;
  bool first_order = true;  // start from T = -R / Delta (and print its block); else from "Tvovopq" as it stands
  const char* pass_label = " Iteration";
};

// The last pass's energy E and <T|T> (N) on the master, and whether it
// converged (every process).
struct ClosedDoublesEnd {
  double E, N;
  bool converged;
};

// The (nn|no) slices, then the closed-shell (aj|bi), (ab|ji) and (kj|li)
// blocks into "Rvovopq", "Rvvoopq", "Roooopq" (made by the caller); the
// half-transformed slices are made and freed here, on top of the record
// stack. Collective.
void closed_blocks(const char* ints, const char* Ca, int nc, int no, int n);

// Needs "Roooopq", "Rvovopq", "Rvvoopq", "Tvovopq", "Gvovopq" (with nv
// virtual orbitals) and, for CCD,
// "Qoooopq", "Qvovopp", "Qvovop" and the master's "Qoopp", "Qvvpp"
// (records.hpp); makes and frees the DIIS histories. Collective.
ClosedDoublesEnd closed_doubles(const ClosedDoubles& run);

// The response blocks of the converged amplitudes: "Svovopq" = w T, the
// doubles density into the master's Da (DTvvooc), "Poooopq", "Pvovopq" =
// 2 (2 S - S~), "Pvvoopq", and their back-transforms "Pnonopq", "Pnnoopq"
// with the master's Lagrangian "Ynop" (Pvvooc over "Rnonopq", "Rnnoopq").
// nv virtual orbitals from nc + no on. Collective.
void closed_density_blocks(const char* Ca, const char* Da, double w, int nc, int no, int nv, int n);

}  // namespace qv
