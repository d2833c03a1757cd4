// The uncoupled virtual-occupied rotation equations of the distributed QM
// drivers, X Fvv - Foo X = -B, solved by preconditioned conjugate
// gradients on all processes: X and B occupied x virtual (block (I, J) the
// occupied orbitals of I by the virtual ones of J, row by row, one
// pattern), Foo and Fvv symmetric by half in their own patterns;
// virtOff/occOff the orbital offsets per block. The preconditioner is
// the orbital-energy difference from the diagonals, shifted so that no
// denominator falls below dmin; every step is bounded by tmax in its
// largest row norm. Collective.
#pragma once

#include <cstdint>

namespace qv {

// Status of qm_n1_Xvo.
constexpr int kXvoConverged = 1;  // largest residual row norm below gconv
constexpr int kXvoStopped = -1;   // X beyond tmax, a clipped step, or no positive curvature
constexpr int kXvoLimit = 0;      // the iteration limit reached without a verdict

// X overwritten, B unchanged; the products screened by screen and divided
// over the domains (domain of each block, process of each domain).
int qm_n1_Xvo(double** X, double** B, double** Foo, double** Fvv, const int32_t* virtOff, const int32_t* occOff,
              double dmin, double tmax, double screen, double gconv, const int32_t* xcols, const int32_t* oocols,
              const int32_t* vvcols, const int32_t* xrows, const int32_t* oorows, const int32_t* vvrows,
              const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, int limit, int print);

}  // namespace qv
