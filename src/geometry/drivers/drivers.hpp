// Geometry optimisation, reaction paths and vibrations: the entry points of the folder.
//
// The folder holds optimiser, steps and Hessian updates, numerical Hessian, vibrations and thermochemistry, scans,
// paths and chains, IRC, saddles, transits, gradient extremals, conical intersections, anharmonic corrections.
#pragma once
#include <cstdint>

#include "geometry/drivers/rigid_motions.hpp"  // tr6, rot3_H, rot3_A, rot3_ng: rigid motions, rotated derivative arrays
#include "geometry/drivers/vibrational_analysis.hpp"  // inertxx, rama, roa, prnfreq, locmode, thermo: pieces of vibran

namespace qv {

// Tasks. Every process calls them; the master reads, writes and prints.
int Optimize();   // 0 converged, 1 stopped at the step limit
int NumHess();    // 0: Hessian present (computed, assembled or given); 1: only a range of displacements
void vibran();    // frequencies, normal modes, intensities, thermochemistry of "Hessian"
void check_thermo();  // reads "$thermo" and refuses a bad value (master): before the Hessian's work
int Scan();       // 0, or 1 when a point did not converge
int Stretch();    // 0, or 1 when the target energy was not reached
int Chain();      // 0, or 1 when an optimisation did not converge
void ForceConst();  // force constants of the coordinates of the group "coord" (master)
void Anharmonic();
void Conical();
void Loop();
void Optim1();
void Path0();
void PathN1();
void Press();
void Steric();
void IRCX();
void IRCX4();
void Extremal1();
void Extremal();
int PathR();  // 0 converged, 1 stopped at the cycle limit ($optimize steps)
int PathX();  // the same
void Saddle();
void TransitR();

// The group "optimize" into the "Opt." records (master only).
void inpopt();

// One step of the optimisation loop in internal (OptimRN3) or Cartesian
// (OptimX) coordinates; state in the "Opt." records.
void OptimRN3();
void OptimX();

// BFGS (saddle 0) or PSB update of the packed Cartesian Hessian H (n = 3N)
// from np points X, G (n doubles each, oldest first), differences measured in
// the coordinates K with weights w (NK of them).
void updateHr(double* H, const double* X, const double* G, const double* w, const int32_t* K, int n, int NK, int np,
              int saddle);
// BFGS update of the packed H (order n) by the step dx, the gradient change y
// and h = H dx. A denominator that is rounding noise against the norms of its
// vectors leaves H as it is, with one line; with positive, so does a
// curvature dx.y or dx.h not above zero, which would leave H indefinite.
// Returns whether H changed.
bool bfgs_update(double* H, const double* dx, const double* y, const double* h, int n, bool positive);

// Energy profile of a series: table of s, E(s), E(s) - E(0) (and g(s) when
// given) and a character plot. Nothing for np < 2.
void prscan(const double* s, const double* E, const double* g, int np);

// Path interpolation of PATH0 over M structures X0 (3N doubles each, bohr)
// with per-atom distance weights w: interp31n gives the four spline weights
// w and their derivatives dw at the parameter x and returns the index of the
// first of the four structures (its window may start at -1 for M = 3, with
// weight 0); PathFDiv the points (X may be null), the n - 2 spacing residuals
// f_c = r_{c+2} - r_{c+1} and, when J is given, df_c/dt_p at J[p (n - 2) + c];
// PathDiv n equally spaced points into X.
int interp31n(double* w, double* dw, int M, double x);
void PathFDiv(double* f, double* J, const double* t, double* X, const double* X0, const double* w, int N, int M,
              int n);
void PathDiv(double* X, const double* X0, const double* w, int N, int M, int n);
// Checks without a caller: interp31n_test prints sin x sampled at n points
// over one period, its interpolation and derivative at 64 sub-steps per
// interval beside sin and cos; PathFDiv_test prints each row p of the spacing
// Jacobian ("g:") and its difference from central differences of step 1e-4
// in t_p ("d:").
void interp31n_test(int n);
void PathFDiv_test(const double* t, const double* X0, const double* w, int N, int M, int n);

// Points of a chain. nextmol saves the method's state (orbitals, orbital
// energies, molecular grid) as point save and loads that of point restore
// (negative: neither), collective, returns 0; nextmolc and nextmolg do it for
// one record of count doubles or for a grid record (master). PathEn evaluates
// the n points of the coordinates record into the energy and gradient
// records, each point from its own saved state once one evaluation is done.
int nextmol(int save, int restore);
void nextmolc(const char* name, int64_t count, int save, int restore);
void nextmolg(const char* name, int save, int restore);
void PathEn(const char* energy, const char* gradient, const char* coordinates, int n);

// Chain terms of n structures X (3N each) with per-atom weights w: tension ws
// times the summed superposition distances (its part into Fs when given) plus
// springs wr/2 (r_l - r_{l-1})^2; G (n 3N, when given) its gradient.
// PathFr_test prints the gradient beside its difference from central
// differences (X is moved and restored).
void PathFr(double* F, double* Fs, double* G, double* X, const double* w, int N, double wr, double ws, int n);
void PathFr_test(double* X, const double* w, int N, int n, double wr, double ws);

// Structure X (N atoms, bohr) moved rigidly in place: with ref null into its
// principal-axes frame about its weighted centroid, else onto ref by least
// weighted squares; w 3N weights, the first of each atom used.
void collimate(const double* ref, double* X, const double* w, int N);

// Starting chain of n structures of m = 3N coordinates in X between the given
// first and last ones: straight in internal coordinates (the list K of nK, or
// with nK = 0 one built from the bonds of both ends, Z atomic numbers), the
// points spaced equally in weighted superposed distance (w, 3N weights); the
// first structure is oriented and the last rebuilt on the line.
void PathInit(double* X, const double* w, const int32_t* Z, int32_t* K, int m, int n, int nK);

// The infinitesimal rotations of structure q (n = 3N) about the axes through
// the origin: V holds 3 rows of n, per atom (0, z, -y), (-z, 0, x), (y, -x, 0).
void vect3(double* V, const double* q, int n);

// One point of a chain in internal coordinates (list K of nk, weights w,
// per-coordinate masses m; n = 3N): the residual F (the gradient g, with its
// part along the path tangent taken out when projected), and when Jx is given
// its Jacobians (row-major n x n) with respect to x, the previous point xp
// and the next one xf, and the gradients of the segment lengths *sp, *sf
// (always written) with respect to x and to that neighbour. H: the packed
// Hessian of the point. PathTestR prints the same derivatives beside central
// differences.
void PathEqR(double* F, double* Jx, double* Jp, double* Jf, double* sp, double* sf, double* dsp_x, double* dsf_x,
             double* dsp_p, double* dsf_f, const double* x, const double* g, const double* H, const double* xp,
             const double* xf, const double* m, const double* w, const int32_t* K, int n, int nk, int has_prev,
             int has_next, int projected);
void PathTestR(const double* x, const double* g, const double* H, const double* xp, const double* xf, const double* m,
               const double* w, const int32_t* K, int n, int nk, int has_prev, int has_next, int projected);
// The rigid-motion term sum T T^T + sum R R^T of the metric of PathEqR (T the
// weighted translations, R the rotations of m (x - weighted centre)) added to
// the packed A; inertx adds the Jacobian d(I(x) u)/dx to the full
// (column-major) J.
void inert(double* A, const double* x, const double* m, int n);
void inertx(double* J, const double* x, const double* m, const double* u, int n);

// Transit parameter sigma = |P0| / (|P0| + |P1|) of the internal
// differences P0, P1 (nk) to the two ends, its gradient Pr and the companion
// Ps, and alpha, beta, gamma of its Hessian alpha I + beta Pr Pr^T +
// gamma (Pr Ps^T + Ps Pr^T); at an end (sigma (1 - sigma) <= 1e-9) only Pr.
// trrr: the move delta along d with sigma(q + delta d) = s (s1 = 1 - s), the
// root nearer zero; no real root: the nearest approach, with one line.
void rrrt(const double* P0, const double* P1, double* sigma, double* Pr, double* Ps, double* alpha, double* beta,
          double* gamma, int nk);
void trrr(const double* P0, const double* P1, const double* d, double* delta, int nk, double s, double s1);

// Position r (3) and frame F (rows T, N, B, 3 x 3 row-major) at arc length s
// of the curve of curvature k + k' sigma and torsion tau that starts at the
// origin along (1, 0, 0) bending towards (0, 1, 0); when dr is given also dr
// (row p = dr/dparameter p: k, k', tau) and dF (block p of 9).
void torsp(double* r, double* F, double* dr, double* dF, double k, double kp, double tau, double s);

// Fits of a path segment of arc length ds from the centre along the unit
// tangent P0 (n coordinates, gradient g0 at the centre, packed Hessian H or
// null, tension b0): pcurv0 a circular arc (res[0] its curvature; K the unit
// start normal with the start curvature k_in, or null/zero), pcurv1 a planar
// curve with curvature growing from zero (res[1] its rate), pcurv2 a curve of
// start curvature res[0] along K with fitted rate res[1] and torsion res[2].
// Out: D the displacement to the end, P the end tangent. Newton iterations to
// the step tolerance eps, at most 32 evaluations, one "It=" line each.
void pcurv0(double* D, double* P, const double* P0, const double* K, double* res, const double* g0, const double* H,
            int n, double k_in, double ds, double b0, double eps);
void pcurv1(double* D, double* P, const double* P0, double* res, const double* g0, const double* H, int n, double ds,
            double b0, double eps);
void pcurv2(double* D, double* P, const double* P0, const double* K, double* res, const double* g0, const double* H,
            int n, double ds, double b0, double eps);
// Their residuals y (the end's perpendicular gradient against the tension
// times the curvature) at the unknown vector u (orthogonal to P0, and to K in
// pcurv2f, with the scalar k' beside it), with D and P; when W1 is given also
// the Jacobian b v + a H v + sum_i W2_i (W1_i . v) (2 rows of n each) and in
// pcurv2f the column c of k'.
void pcurv0f(double* D, double* P, double* y, double* a, double* b, double* W1, double* W2, const double* P0,
             const double* u, const double* K, const double* g0, const double* H, int n, double k_in, double ds,
             double b0);
void pcurv1f(double* D, double* P, double* y, double* a, double* b, double* W1, double* W2, const double* P0,
             const double* u, const double* g0, const double* H, int n, double ds, double b0);
void pcurv2f(double* D, double* P, double* y, double* c, double* a, double* b, double* W1, double* W2,
             const double* P0, const double* K, const double* u, const double* g0, const double* H, int n, double k,
             double kp, double ds, double b0);
// The same residuals with the Jacobian J dense, n x n column by column (n + 1
// columns for pcurv2f_0, the last one that of k'): for directions orthogonal
// to P0 (and K) it is the derivative of y.
void pcurv0f_0(double* D, double* P, double* y, double* J, const double* P0, const double* u, const double* K,
               const double* g0, const double* H, int n, double k_in, double ds, double b0);
void pcurv1f_0(double* D, double* P, double* y, double* J, const double* P0, const double* u, const double* g0,
               const double* H, int n, double ds, double b0);
void pcurv2f_0(double* D, double* P, double* y, double* J, const double* P0, const double* K, const double* u,
               const double* g0, const double* H, int n, double k, double kp, double ds, double b0);
// Checks without a caller, each printing its tables and returning the
// largest difference printed: pcurv0ftest, pcurv1ftest, pcurv2ftest the
// residual ("y:"), the dense Jacobian ("Yc:", "Yd:" with the k' column) and
// central differences of step 1e-4 in every unknown ("Ycn:", "Ydn:"; only
// directions orthogonal to P0, and K, can agree); torsp_test the point and
// frame at s with r' and T' from differences in s (r' = T, |T'| = k + k' s);
// torsp_test1 the derivatives by k, k', tau against differences.
double pcurv0ftest(const double* P0, const double* u, const double* K, const double* g0, const double* H, int n,
                   double k_in, double ds, double b0);
double pcurv1ftest(const double* P0, const double* u, const double* g0, const double* H, int n, double ds,
                   double b0);
double pcurv2ftest(const double* P0, const double* K, const double* u, const double* g0, const double* H, int n,
                   double k, double kp, double ds, double b0);
double torsp_test(double k, double kp, double tau, double s);
double torsp_test1(double k, double kp, double tau, double s);
// x (n, or n + 1 with the column c) with J x ~ -y for the factored Jacobian
// of mW rank-one pairs, the first n entries kept orthogonal to the mQ
// orthonormal rows of Q, |x| <= R when R > 0; minimal-residual iterations
// preconditioned by the Gershgorin bound of a H + b, stopped at step size
// eps or when the residual no longer falls (theta).
void pcurveq(double* x, const double* y, const double* H, const double* W1, const double* W2, const double* c,
             const double* Q, int n, int mW, int mQ, double a, double b, double R, double eps, double theta);

// Stationary point of the cubic f(t) = a t^3 + b t^2 + g0 t with f(h) = D and
// f'(h) = g1 where f has its minimum: *x and *f; none (no real root, or a
// parabola opening downwards): *x = h when D < 0 else 0, *f = 0.
void cubmin(double h, double D, double g0, double g1, double* x, double* f);

// Gradient-extremal points: stateq solves H d = -g (packed H) by minimal
// residuals to the step tolerance tol; extreq the correction d of X on the
// sphere of radius R about Xp where H g is parallel to g, from the linear
// models g + H d and y + S d of the gradient and of y = H g.
void stateq(double* d, const double* g, const double* H, int n, double tol);
void extreq(double R, double tol, double decrease, double* d, const double* X, const double* Xp, const double* g,
            const double* y, const double* H, const double* S, int n);

// At the structure of "Molecule": E, the gradient without rigid motions, H,
// F = g.g/2, y = H g and the Hessian of F (H H plus the derivative of H along
// g) into the six named records, from Hessians at the centre and 0.002 bohr
// either way along the gradient. Collective; returns 0.
int Gradient2(const char* Ename, const char* Gname, const char* Hname, const char* Fname, const char* HGname,
              const char* HHname);

// The two-state tasks with the evaluation they call (Energy for CONICAL and
// LOOP; a model of two crossing surfaces may stand in for it). The states
// of each call go into the record "state" as the pair (i, j): (i, i) the
// energy and gradient of state i, i != j the coupling vector in "Gradient".
using EnergyCall = int (*)(int level);
int conical_search(EnergyCall energy);
void loop_points(EnergyCall energy);

// One-dimensional vibrational problem of ANHARMONIC: pes1fit puts the
// natural cubic spline through the np points (px, pv) on the m grid points x
// from -c to c (values v); Hoscil1 the packed K x K Hamiltonian on that grid
// in the harmonic-oscillator functions of angular frequency sqrt(h) (unit
// mass); plotf a character plot of count points.
void pes1fit(double* x, double* v, const double* px, const double* pv, int m, int np, double c);
void Hoscil1(double* H, const double* x, const double* V, int m, int K, double h);
void plotf(const double* x, const double* y, int count);

// Transition graph of the sequence seq of L classes 0 .. K - 1: occ (K) the
// occurrences; the distinct successors of class c at succ[row[c] ..
// row[c + 1] - 1], ascending, each with its count in cnt; succ and cnt hold
// L - 1 entries (cnt is also the sort's scratch), row K + 1.
void trajgraph(int32_t* cnt, int32_t* succ, int32_t* row, int32_t* occ, const int32_t* seq, int K, int L);

// Valence model Hessian (packed, 3N, hartree/bohr^2) of N atoms at X (bohr).
void HGuess(double* H, const double* X, const int32_t* Z, int N);
// k u v^T into the 3 x 3 block of atoms (a, b) of the packed Hessian H.
void addH3i3j(double* H, const double* u, const double* v, int a, int b, double k);

}  // namespace qv
