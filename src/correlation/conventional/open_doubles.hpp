// The unrestricted doubles iteration shared by the CID and CCD drivers, in
// the three-record form of doubles_records.hpp (pp, qq, pq with beta outer).
#pragma once

namespace qv {

struct OpenDoubles {
  const char *ints, *Ca, *Cb, *ea, *eb;
  double thr;  // residual norm for convergence
  int nc, noa, nob, n, maxit;
  bool quadratic;  // CCD: the quadratic terms join the residual
};

// The last pass's energy E and <T|T> (N) on the master, and whether it
// converged (every process).
struct OpenDoublesEnd {
  double E, N;
  bool converged;
};

// The (nn|n o) slices of both spins and the ten blocks of RvvoouI, made here
// in that order (freed by free_open_blocks). Collective.
void open_blocks(const char* ints, const char* Ca, const char* Cb, int nc, int noa, int nob, int n);
void free_open_blocks();

// First-order amplitudes and their second-order block, then passes of the
// residual G = R + (H - E0) T (+ the quadratic terms), the Rayleigh quotient
// E = (<T|G> + <T|R>) / (1 + <T|T>), G - E T and the update T <- T - G / Delta.
// Amplitudes, residuals and intermediates are made and freed here, on top of
// the blocks. Collective.
OpenDoublesEnd open_doubles(const OpenDoubles& run);

}  // namespace qv
