// The several-state subspace iteration of the CI state drivers: trial and
// sigma vectors in the scratch records "ci_TN" and "ci_GN" (3 NE slots of L
// doubles), the subspace collapsed every pass to the NE Ritz vectors (or
// once it holds `most` vectors), corrections by the driver's preconditioner, one modified Gram-Schmidt
// pass (a second for a correction mostly inside the space), none for a residual at the rounding level,
// convergence on the largest squared residual norm.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

struct StateIteration {
  const char* driver = "";
  int64_t L = 0;                                                 // doubles of one state vector
  std::function<double(const double*, const double*)> product;  // the weighted inner product
  std::function<void()> load, unload;                            // the blocks of one pass
  std::function<void(const double* T, double* G)> sigma;         // G = H T
  std::function<void(const double* r, double* X)> precondition;  // X = D^-1 r, X cleared first
  double converged = 1e-6;                                       // on the largest squared residual
  double keep = 1e-7;                                            // a correction's norm above this enters
  int passes = 32;
  bool print_size = false;  // " L=" after the " g:" line
  bool jacobi = false;      // the subspace matrix by jacdiag rather than diagm
  bool norms = false;       // " g:" and the test on residual norms, not their squares
  int most = 0;             // above 2 NE: the space grows to this many vectors before it collapses
  int asked = 0;            // above 0: convergence on the lowest `asked` roots alone, the rest help them
  bool quiet = false;       // no " E:" and " g:" lines
  bool stop = true;         // false: a run short of the threshold returns false, without the driver's line
};

// The slots of "ci_TN" and "ci_GN" the iteration needs (3 NE, or most + NE).
inline int state_slots(const StateIteration& s, int NE) { return s.most > 2 * NE ? s.most + NE : 3 * NE; }

// Runs the iteration from the NE trial vectors the caller wrote to slots 0
// to NE - 1 of "ci_TN" (created with "ci_GN" by the caller); E receives the
// NE energies of the last diagonalisation, each passed to `seen` too. Ritz
// vectors are left in slots 0 to NE - 1. A run that ends short of the
// threshold stops with the driver's not-converged line (ic_not_converged),
// after one naming the roots short of it with their residuals, unless
// s.stop is false; true means it converged.
bool state_iteration(const StateIteration& s, int NE, double* E, const std::function<void(const double*)>& seen);

// The spin-orbital guess: slot 0 of "ci_TN" the reference, slots 1 to
// NE - 1 the lowest CIS vectors (sci_H11) in the singles, all else zero;
// prints " E:" and their NE - 1 energies.
void sci_state_guess(const char* Foo, const char* Fvv, const char* Rvovo, int No, int Nv, int NE, int64_t L);
// The closed-shell guess: the singlet CIS vectors (rci_H11 by jacdiag) over
// spatial orbitals, scaled by 1/sqrt(2) to a restricted norm of 1.
void rci_state_guess(const char* Foo, const char* Fvv, const char* Rvovo, const char* Rvvoo, int No, int Nv, int NE,
                     int64_t L);
// The unrestricted guess (uci_H11 by diagm): F Fooa, Foob, Fvva, Fvvb and R
// Rvovoaa, Rvovobb, Rvvooab; the CIS vectors fill c1a, then c1b.
void uci_state_guess(const char* const F[4], const char* const R[3], int Noa, int Nob, int Nva, int Nvb, int NE,
                     int64_t L);

}  // namespace qv
