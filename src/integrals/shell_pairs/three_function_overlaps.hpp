// Overlaps of three functions, one on a first centre R1 and two on a second
// centre R2 (the product of the two is one Gaussian there), and the check of
// the overlap-metric fit of orbital products built on them. Bohr; only the
// first coefficient set is used.
#pragma once

#include "integrals/shell_pairs/monomial_tables.hpp"

namespace qv {

struct AtomicBasisBlock;

// One primitive triple of degrees L1 (first centre), L2, L3 (second) from
// the overlap tables of (a1 on R1, a2 + a3 on R2): (2L2+1)(2L1+1)(2L3+1)
// values, element (m2 (2L1+1) + m1)(2L3+1) + m3. Lx may be null.
void Saaaij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees Lx, int L1, int L2,
            int L3);
// out (N1 N2 N3, cleared) = <f1 | f2 f3>, f1 of B1 on R1, f2 of B2 and f3 of
// B3 on R2; flag 1: (f2 N1 + f1) N3 + f3, else (f1 N2 + f2) N3 + f3. A
// primitive triple with a1 b R^2/P > -ln thr (50 for thr <= 0) is skipped.
void Sbbbij(const double* R1, const double* R2, const AtomicBasisBlock* B1, const AtomicBasisBlock* B2,
            const AtomicBasisBlock* B3, double* out, double thr, int flag);

// Fit of every product of the orbital functions of one atom by the atom's
// fit functions in the overlap metric: result (nF nA^2, element (f2 nA + f1)
// nF + k); prints the overlaps "Q:", the three-function overlaps "P:" and
// the residual charges "Q:" (master). Metric eigenvalues below 1e-12 of the
// largest are dropped, with one line saying how many.
void Cabbii(const double* xyz, const AtomicBasisBlock* basis, const AtomicBasisBlock* fit, double* result,
            double threshold);
// The same for the products of a function of atom i and one of atom j over
// the fit functions of both (those of i first): result (nF ni nj, element
// (fj ni + fi) nF + k); prints the residual charges "Q:", ni rows of nj.
void Cabbij(const double* xyz_i, const double* xyz_j, const AtomicBasisBlock* basis_i,
            const AtomicBasisBlock* basis_j, const AtomicBasisBlock* fit_i, const AtomicBasisBlock* fit_j,
            double* result, double threshold);

}  // namespace qv
