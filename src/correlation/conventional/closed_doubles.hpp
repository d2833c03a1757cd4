// The closed-shell doubles iteration shared by the CID and CCD drivers.
#pragma once

namespace qv {

struct ClosedDoubles {
  const char *ints, *Ca, *ea;
  double thr;  // residual norm for convergence
  int nc, no, n, maxit;
  bool quadratic;  // CCD: the quadratic terms join the residual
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

// Needs "Roooopq", "Rvovopq", "Rvvoopq", "Tvovopq", "Gvovopq" and, for CCD,
// "Qoooopq", "Qvovopp", "Qvovop" and the master's "Qoopp", "Qvvpp"
// (records.hpp); makes and frees the DIIS histories. Collective.
ClosedDoublesEnd closed_doubles(const ClosedDoubles& run);

}  // namespace qv
