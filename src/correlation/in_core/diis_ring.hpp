// One DIIS step over a ring of stored vectors and residuals, as the
// excited- and ionised-state drivers of this folder take it: x and r join
// the ring at its slot, the weights solve the residuals' overlap, and x and
// r become their weighted sums. The weights print after label (not where
// it is null).
#pragma once

#include <cstdint>
#include <cstdio>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

// The ring the CCSD solvers of this folder open where their passes stall:
// the closed-shell amplitudes and multipliers at their limit (CS at 2.60 A
// in STO-3G: |G| 4e-9 after 256, 2e-7 after 128), the spin-orbital CCSDSD
// ground state where |R| creeps (the same CS, frozen core: its passes turn
// at pass 4 and run away to T 4.2; from there 5 or 6 slots stall, 8
// converge in 74 passes, 12 and 16 in 38, 24 in 45, 32 in 55).
inline constexpr int kStallRing = 16;

struct DiisRing {
  double *Xs, *Rs, *B, *w;  // K L, K L, packed K, K
  int64_t L;
  int K;
  int n = 0, slot = 0;
  int most = 0;  // pairs the store holds beyond K: the ring widens to them when it restarts
};

// dot(a, b): the residuals' inner product; overlap != 0 prints it first.
template <class Dot>
void ic_diis_step(DiisRing& d, double* x, double* r, const char* label, bool overlap, Dot dot) {
  copy(d.Xs + d.L * d.slot, x, d.L);
  copy(d.Rs + d.L * d.slot, r, d.L);
  if (d.n < d.K) ++d.n;
  d.slot = (d.slot + 1) % d.K;
  for (int j = 0; j < d.n; ++j)
    for (int k = 0; k <= j; ++k) d.B[packed_size(j) + k] = dot(d.Rs + d.L * k, d.Rs + d.L * j);
  if (overlap) {
    std::printf("A:\n");
    prmat(d.B, d.n, 0, 0);
  }
  diiseq(d.B, d.w, d.n);
  if (label != nullptr) {
    std::printf("%s", label);
    prmat(d.w, 1, d.n, 0);
    std::fflush(stdout);
  }
  clear(x, d.L, 0.0);
  clear(r, d.L, 0.0);
  for (int j = 0; j < d.n; ++j) {
    add(x, d.Xs + d.L * j, d.L, d.w[j]);
    add(r, d.Rs + d.L * j, d.L, d.w[j]);
  }
}

}  // namespace qv
