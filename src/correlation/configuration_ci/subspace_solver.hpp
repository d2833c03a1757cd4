// The lowest roots of the configuration-list Hamiltonian by a subspace
// iteration that starts from the reference-space (class 0) solution and adds
// one preconditioned correction per iteration; H enters through the class
// products, the class-0 matrix and the diagonal. Vectors live in records on
// the master and are combined by the streaming routines, in slices of at most
// 2^21 doubles.
#pragma once
#include <cstdint>
#include <vector>

#include "correlation/configuration_ci/configuration_lists.hpp"

namespace qv {

// x_{ix+j} = (acc ? x_{ix+j} : 0) + sum_{i<ny} C[j ny + i] y_{iy+i}, vectors of len doubles (Y may be X). Master.
void gci_add(const char* X, const char* Y, const double* C, int ix, int iy, int nx, int ny, int64_t len, int acc);
// S[j ny + i] = x_{ix+j} . y_{iy+i}. Master.
void gci_dot(const char* X, const char* Y, double* S, int ix, int iy, int nx, int ny, int64_t len);
// X and Y restart from the keep Ritz vectors (V, n x n column-wise, lambda) of the
// n vectors and their products, through record W (width vectors); Hs (packed) is
// the restart's matrix, zero beyond them. Master.
void restart_subspace(const char* X, const char* Y, const char* W, const double* V, double* Hs, const double* lambda,
                      int n, int keep, int width, int64_t NT);
// x_ix = y_iy / (d + s) element by element, d the vector of record D. Master.
void gci_div(const char* X, const char* Y, const char* D, int ix, int iy, int64_t len, double s);

// The final check of the two solvers at convergence: the configurations the n
// orthonormal vectors X hardly hold whose diagonal (record A, the energies'
// zero of lambda) lies below the guard's retry bound (guard_retry_bound over
// the asked roots (T) and the diagonals of their largest configurations);
// at most room, lowest first, a set of equal diagonals whole; and on top the
// lowest set of equal diagonals (at most pair members), each member held at
// least kGuardHeld, whose span the vectors miss by more than 1 - kGuardHeld
// of weight (exact symmetry: one combination held, a root on the other). A
// root whose
// weight lies outside the reference space has no start vector, and the
// iteration converges to others (P2 in STO-3G: a pair 0.126 Eh under the
// diagonal of its largest configuration, below the fifth root). None: -1,
// nothing changed. Otherwise X and Y restart from the Ritz vectors of the
// nsolve roots carried (V, n x n column-wise, lambda) and
// their products, through record W (keep + added vectors; the in-core solver
// keeps its residuals there), the configurations follow them orthonormalised,
// Hs (packed) holds the restart's matrix, n its size and nsolve the roots now
// carried; the count added comes back, whose products are still to be formed.
// The solvers call it at every convergence until gci_recheck_idle ends it: each
// pass adds at most room, and a configuration once added (tried, ascending
// positions, which it extends) is not added again, since after a restart the
// roots carried may hold less of it than the subspace did.
// ov: scratch of nsolve + room + pair doubles. Master.
int gci_recheck(const char* T, const char* X, const char* Y, const char* W, const char* A, const double* V, double* Hs,
                const double* lambda, double* ov, std::vector<int64_t>& tried, int& n, int& nsolve, int nroots,
                int room, int pair, int64_t NT);

// Whether the final checks end, at a convergence: the asked roots theta (the energies' zero of
// lambda) against those of the last convergence (before, then set to theta); two passes in a
// row that lowered none by kGuardDegenerate end them (one is not enough: C3 in STO-3G, two
// roots, the first pass took four reference configurations of the lowest diagonal, the second
// the pair's). The bound of the check may hold hundreds of configurations not held (C3, four
// roots: 606 once its fourth root was found), which room at a time would not end. Master.
bool gci_recheck_idle(const double* theta, int nroots, std::vector<double>& before, int& idle);

// Restricted form: roots into T (nroots vectors) and E (energies, E0 included)
// from the records of the active integrals and the o+f list; X, Y, G, A are
// the names of its scratch records; na = No + Na, nb = No + Nb. A root still
// above conv when the iteration ends says so in one line. Collective.
void gci2_En(const char* Fm, const char* Rmm, const char* Ko, const char* Kf, const char* T, const char* E, double E0,
             double conv, const char* X, const char* Y, const char* G, const char* A, const int32_t* NT,
             const int32_t* NTo, const int32_t* NTf, const ExcitationClass* classes, int nclass, int Nm, int na, int nb,
             int No, int Nf, int nroots);
// Spin-orbital form over S spin orbitals (nof internal, entries of nw); also
// writes the class-0 eigenvectors to T0 (nroots x NT0).
void gsci2_En(const char* H, const char* R, const char* Ko, const char* T0, const char* T, const char* E, double E0,
              double conv, const char* X, const char* Y, const char* G, const char* A, const int32_t* NT,
              const int32_t* NTo, const SpinExcitationClass* classes, int nclass, int S, int nof, int nw, int nroots);

}  // namespace qv
