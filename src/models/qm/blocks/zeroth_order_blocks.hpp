// Zeroth-order energy blocks of the QM model (hartree, bohr): one-centre
// repulsion of the reference shell occupations n_l (int32 per shell, each of
// the 2l + 1 functions holding n_l / (2l + 1)), their two-centre exchange
// part, the same energies straight from the parameter lists, the neighbour
// correction of the one-centre energy, and the three-body energy of a
// triple with its derivatives.
#pragma once

#include <cstdint>

namespace qv {

// From the tensors J and K (iiii): minus sum c(s, s') [(aa|bb) - flag x/2 (ab|ab)].
double qm_e0iiii(double* out, const double* J, const double* K, const int32_t* n, int L, int flag, double x);
// From an ijij tensor (atom j index fastest).
double qm_e0ijij(double* out, const double* T, const int32_t* nj, const int32_t* ni, int Lj, int Li);
// From the "ga" list (iiii order) and the "ha" list (six-index order).
double qm_v0iiii(double* out, const double* ga, const int32_t* n, int L);
double qm_v0iiiiii(double* out, const double* ha, const int32_t* n, int L);
// Adds minus half the weighted neighbour terms of the "vb" list at distance
// r to out (value, first, second by order); fi: the atom's per-shell
// records (factor first, or null), fj: the neighbour's factor.
void qm_v0iiiij(double* out, const char* vb, const double* fi, double fj, const int32_t* n, int L, double r,
                double cutoff, int order);
// Subtracts from acc (value, first, second by order) the monopole
// repulsion of the reference occupations nA, nB of two atoms over the "gb"
// list of the pair (alpha, beta: the "agb" per-shell values of A or null).
void qm_v0iijj(double* acc, const char* gb, const double* alpha, const double* beta, const int32_t* nA,
               const int32_t* nB, double r, double cutoff, int LA, int LB, int order);
// Pair energy of atoms i, j from the "eb" record and the occupation
// repulsion over the "gb" list; order 0 the value, 1 d/dx_i (3), 2 the six
// second derivatives by x_i.
void qm_Eij(double* out, const double* xi, const double* xj, const char* eb, const char* gb, const double* aeb_i,
            double cutoff, const double* aeb_j, const double* agb_i, const double* agb_j, const int32_t* ni,
            const int32_t* nj, int Li, int Lj, int order);
// Three-body energy of (i, j, k) from the "ec" record: order 0 the value;
// 1 d/dx_i (3) then d/dx_j (3); 2 ii packed (6), ij (9, component r of x_j
// and c of x_i at 6 + 3 r + c), jj packed (6).
void qm_Eijk(double* out, const double* xi, const double* xj, const double* xk, const char* ec, int order);

}  // namespace qv
