// Fixed internal coordinates: their input, moving a geometry onto the
// constraint surface and projecting vectors onto its tangent space.
//
// A constraint list is a CoordList of L entries; fixed values are in bohr and
// radians. Cartesian vectors have n = 3 N doubles. The per-atom size of a
// Cartesian vector is its largest atomic length (rnmax with pieces of 3).
// The Gram operator A p = Bt (Bt^T p), Bt the CoordB rows (with the row v
// appended when an extra vector is given), is applied matrix-free.
#pragma once
#include <cstdint>

namespace qv {

// Reads definitions (type and four 1-based atoms per coordinate, 0 where the
// type needs fewer), the number of value sets, the values (Angstrom and
// degrees; -1000 in set 1 is the current value at coordinates) and force
// constants of the named group; an empty key name is never read. Returns L;
// *list and *values (L M doubles, then L force constants when fc_key is not
// empty) are arena blocks taken in that order, released with the list. No
// definitions or M <= 0: 0 and null outputs. M_out and fc may be null;
// params (3 doubles) may be null when param_key is empty. A type outside
// 1..5, an atom outside 1..natom or an atom named twice stops the run.
int inpfix(int* M_out, int32_t** list, double** values, double** fc, double* params, const double* coordinates,
           const char* group, const char* count_key, const char* def_key, const char* values_key,
           const char* fc_key, const char* param_key, int natom);
// Moves x onto the surface q(x) = t (and v.(x - x0) = 0 with v). mode 0:
// least-norm corrections from the current point; mode 1: also undoes the
// tangent part of the displacement from the start. Returns 0 when converged
// (residual and step below tol), 1 when max_iterations were used up (or <= 0).
int fix_opt(double* x, const double* v, const double* t, const int32_t* list, int n, int L, double tol, int mode,
            int max_iterations);
// g <- g - B^T (B B^T)^-1 B g at x. Returns 0.
int fix_proj(double* g, const double* x, const int32_t* list, int n, int L, double tol);
// Conjugate gradients for A h = b (L entries, L + 1 with v). 0 converged
// (largest residual <= tol), 1 otherwise, also when a search direction has no
// curvature (dependent constraints); h holds the last iterate.
int CoordSolv(double* h, const double* b, const double* v, const double* B, const int32_t* list, int n, double tol,
              int L, int max_iterations);

// Schemes that stand apart (no task calls them). 0 converged, 1 not.
// fix_opt1: rows of the start kept; steps of at most 1 bohr per atom.
int fix_opt1(double* x, const double* t, const int32_t* list, int n, int L, int max_iterations, double tol);
// fix_opt2: the point of the surface closest to the start, Newton steps on the Lagrangian.
int fix_opt2(double* x, const double* t, const int32_t* list, int n, int L, int max_iterations, double tol);
// fix_opt21: mode-0 corrections alternating with tangent moves back towards the start.
int fix_opt21(double* x, const double* t, const int32_t* list, int n, int L, int max_iterations, double tol);
// Conjugate residuals for B1 (B2^T h) = b.
int CoordSolv1(double* h, const double* b, const double* B1, const double* B2, const int32_t* list, int n,
               double tol, int L, int max_iterations);
// K (s, y) = (g, r) with K = [[I + sum_k lambda_k D2q_k, B^T], [B, 0]], by
// conjugate gradients on K^2.
int CoordSolv2(double* s, double* y, const double* g, const double* r, const double* lambda, const double* B,
               double tol, const double* B2, const int32_t* list, int n, int L, int max_iterations);

}  // namespace qv
