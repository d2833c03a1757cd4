// The DIIS-accelerated Jacobi iteration shared by the closed-shell CID, CCD,
// CISD and CCSD routines: energy quotient, unlinked residual, ring of K
// amplitude and residual vectors, denominator update.
#pragma once

#include <functional>

namespace qv {

// What one run of the iteration works on. Singles names null for the
// doubles-only methods; the ring records are allocated by the caller.
struct AmplitudeIteration {
  const char* eo;
  const char* ev;
  const char* F;   // "ci.Fvo" or null
  const char* K;   // "ci.Rvvoo"
  const char* T1;  // singles amplitudes or null
  const char* T2;
  const char* G1;  // singles residual or null
  const char* G2;
  const char* T1K;  // singles ring or null
  const char* G1K;
  const char* T2K;
  const char* G2K;
  int No, Nv, maxit, slots;
  double thr;
  const char* line;  // the iteration line: it, Ec, |T|, |G|
};

// Scalars of the last iteration, on the master.
struct IterationResult {
  double Ec = 0, TT1 = 0, TT2 = 0, TF = 0, TK = 0;
  bool converged = false;
};

// Runs the iteration; residual() overwrites G1, G2 with H T without the
// energy term. *E = Ec + *Eref on the master after every iteration. A run
// that reaches maxit says so in one line and keeps its last amplitudes.
IterationResult sd_iterate(const AmplitudeIteration& it, const std::function<void()>& residual, const double* Eref,
                           double* E, const char* method);

// The DIIS step of the ring on the master: row s of the packed matrix B takes
// the overlaps r (L of them), r becomes the coefficients, printed newest first.
void sd_diis_step(double* B, double* r, int L, int s);

}  // namespace qv
