// One step of a geometry optimisation in redundant internal coordinates
// (OptimRN3), called by the optimisation loop before the first evaluation
// and after every evaluation.
//
// Variables: the coordinates K (the user's list or a set built from the
// bonds, with the fixed coordinates added), their values q, first and second
// derivatives B, B2 and weights w (100 for fixed coordinates) give the
// metric G = B^T W B. V holds nvar Cartesian directions with V^T G V = 1, the
// constraint directions last (CoordVN3); a step d of the variables moves the
// atoms by V d. The Cartesian Hessian H is kept in "Opt.Hx": a model
// Hessian B^T diag(f) B, the given one, or the exact one, updated in internal
// coordinates (updateHr) and carried to each new structure (CoordHxxn); a
// Hessian without the gradient term gets it before its first transport when
// the set holds linear bends. A model-Hessian minimisation whose rebuilt set
// differs from the last step's, with covalent chains of two or more linear
// centres in either, starts again from the model Hessian of the new set,
// updated by the last steps in it; while such a chain still holds plain
// bends inside the linear window, a negative curvature of the step takes the
// model Hessian's along its mode, but for a weak one after a step that did
// as predicted (a chain bent at its minimum leaving the straight line), and
// the carried Hessian takes it with the step.
//
// A step: gradient gamma = V^T g and Hessian V^T (H - sum gq_i D2q_i) V in
// the free block, diagonalised; d_k = -gamma_k / (lambda_k + mu) with mu = 0
// when the Newton step fits the trust radius (measured as the largest
// internal change) and otherwise bisected; a saddle search follows the mode
// of largest overlap with the previous followed direction uphill; fixed
// coordinates are put on target by a least-squares step in the constraint
// block. The internal step goes back to Cartesian positions by `displace`
// (its first-order Cartesian step V d where that iteration diverges) and the
// new structure is superposed on the old one, but for a set with linear bends
// on a coordinate axis. A rebuilt set short of 3N-6 directions takes its step
// in Cartesian directions without the rigid motions, on the Cartesian
// Hessian (BFGS-updated in Cartesian coordinates, not carried).
//
// The master reads and writes every record and prints; the eigen-problems
// are collective calls of `diagonalize`, entered by all processes with the
// sizes the master broadcasts after the set-up.
// Tested end to end by the decks tests/decks/geometry/opt_* (straight and
// nearly straight molecules: opt_linear_*, opt_bent_to_linear*; a chain bent
// at its minimum from nearly straight: opt_chain_bent_minimum).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/energy/energy.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/displace.hpp"
#include "geometry/coordinates/hessian_transport.hpp"
#include "geometry/coordinates/model_force_constants.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/drivers/step_options.hpp"
#include "geometry/structures/structure_distance.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr const char* kTimerName = "Geometry Optimization";
constexpr double kFixedWeight = 100.0;
constexpr int kListPerAtom = 3072;  // coordinates the list has room for, per atom
constexpr int kBisections = 128;
constexpr double kDependent = 1e-8;

// The master's working state of one call.
struct Step : StepOptions {
  MoleculeBlock* mol = nullptr;
  int N = 0, n = 0;
  // coordinates
  int32_t* K = nullptr;
  int NK = 0;
  int32_t* kfix = nullptr;
  int32_t* fixidx = nullptr;
  double *q = nullptr, *B = nullptr, *B2 = nullptr, *w = nullptr;
  double* V = nullptr;
  int nvar = 0, nfree = 0;
  bool cartesian = false;  // this step in Cartesian directions: the set is short
  bool built = false;      // the set is CoordSet's of the structure, not the user's list
  // energies of this and the previous evaluation, and the change the last step predicted
  double E = 0.0, dE = 0.0, predicted = 0.0;
};

// V^T A V over the m columns of V from column first: packed m x m into Av.
void project(double* Av, const double* A, const double* V, int n, int first, int m, double* t) {
  for (int j = 0; j < m; ++j) {
    mulmv(A, V + static_cast<int64_t>(n) * (first + j), t, n, n, 0, 1.0, 0.0);
    for (int i = j; i < m; ++i) Av[packed_size(i) + j] = dot(V + static_cast<int64_t>(n) * (first + i), t, n);
  }
}

// Columns first .. first+m-1 of V become V times the eigenvectors U (m of m).
void rotate_columns(double* V, const double* U, int n, int first, int m, double* scratch) {
  const int64_t nn = n;
  clear(scratch, nn * m, 0.0);
  for (int k = 0; k < m; ++k)
    for (int i = 0; i < m; ++i) add(scratch + nn * k, V + nn * (first + i), nn, U[static_cast<int64_t>(m) * k + i]);
  copy(V + nn * first, scratch, nn * m);
}

// Orthonormal Cartesian directions without the rigid motions, in V: the
// variables of a step whose set misses some motion of the molecule.
void cartesian_directions(Step& st) {
  const int n = st.n;
  const int64_t nn = n;
  double* R = arena_alloc<double>(6 * nn + packed_size(nn) + nn);
  double* P = R + 6 * nn;
  double* lambda = P + packed_size(nn);
  int m = 0;
  CoordX6(R, st.mol->xyz, &m, n);
  clear(P, packed_size(nn), 0.0);
  for (int i = 0; i < n; ++i) P[packed_size(i) + i] = 1.0;
  for (int k = 0; k < m; ++k) mulvm(P, R + nn * k, R + nn * k, n, n, 0, -1.0, 1.0);
  diagm(P, st.V, lambda, n);
  copy(st.V, st.V + nn * m, nn * (n - m));
  st.nvar = n - m;
  st.nfree = st.nvar;
  st.cartesian = true;
  arena_free(R);
}

// Whether the list holds linear-bend components.
bool linear_bends(const int32_t* list) {
  for (int n = 0; list[kCoordEntry * n] != 0; ++n)
    if (list[kCoordEntry * n] == 4 || list[kCoordEntry * n] == 5) return true;
  return false;
}

// The set of structure x of step s (x null: the current one), built along
// the run's structures before it so that a stretching bond stays (list room
// cap).
int run_set(const Step& st, int32_t* list, const double* x, int s, int cap) {
  if (s <= 0) return CoordSet(list, x != nullptr ? x : st.mol->xyz, st.mol->z, st.N, cap);
  const int64_t nn = st.n;
  double* X = arena_alloc<double>(nn * (s + 1));
  disk_read(opt::kX, 0, X, 8 * nn * s);
  copy(X + nn * s, x != nullptr ? x : st.mol->xyz, nn);
  const int count = CoordSetAlong(list, X, s + 1, st.mol->z, st.N, cap);
  arena_free(X);
  return count;
}

// Set-up of every call (master): energies, coordinates, metric, directions.
void setup(Step& st) {
  static_cast<StepOptions&>(st) = read_step_options(StepKind::kInternal);
  st.mol = rdmol(0, rec::kMolecule);
  st.N = st.mol->natom;
  st.n = 3 * st.N;
  const int n = st.n;
  const int64_t nn = n;
  std::printf("\n Geometry Optimization Step %d:\n", st.step + 1);
  if (st.step >= 0) {
    disk_read(rec::kEnergy, 0, &st.E, sizeof st.E);
    disk_write(opt::kE, 8 * static_cast<int64_t>(st.step), &st.E, sizeof st.E);
    std::printf(" Energy:        %15.8lf\n", st.E);
    if (st.step >= 1) {
      double previous = 0.0, predicted = 0.0;
      disk_read(opt::kE, 8 * static_cast<int64_t>(st.step - 1), &previous, sizeof previous);
      disk_read(opt::kDE, 0, &predicted, sizeof predicted);
      st.dE = st.E - previous;
      st.predicted = predicted;
      std::printf(" Energy change:     %11.8lf (actual)\n                    %11.8lf (predicted)\n", st.dE,
                  predicted);
    }
  }

  const int cap = kListPerAtom * st.N;
  st.K = arena_alloc<int32_t>(kCoordEntry * (static_cast<int64_t>(cap) + st.nfix + 2) + st.nfix + 1);
  st.kfix = st.K + kCoordEntry * (static_cast<int64_t>(cap) + 1);
  st.fixidx = st.kfix + kCoordEntry * (static_cast<int64_t>(st.nfix) + 1);
  for (int a = 0; a < kCoordEntry; ++a) st.kfix[kCoordEntry * st.nfix + a] = 0;
  const int nk0 = disk_read_int32(opt::kNK);
  if (nk0 > 0) {
    disk_read(opt::kK, 0, st.K, 4 * kCoordEntry * (static_cast<int64_t>(nk0) + 1));
    st.NK = nk0;
  } else {
    st.NK = run_set(st, st.K, nullptr, st.step, cap);
    st.built = true;
  }
  if (st.nfix > 0) disk_read(opt::kKfix, 0, st.kfix, 4 * kCoordEntry * static_cast<int64_t>(st.nfix));
  for (int k = 0; k < st.nfix; ++k) {
    const int32_t* e = st.kfix + kCoordEntry * k;
    st.fixidx[k] = CoordAdd(st.K, cap, e[0], e[1], e[2], e[3], e[4]);
  }
  st.NK = CoordCount(st.K);
  std::printf("  %4d cartesian, %4d internal coordinates\n", n, st.NK);

  const int64_t nk = st.NK;
  st.q = arena_alloc<double>(nk * (3 + kCoordB + kCoordB2) + nk * (st.nfix > 0 ? st.nfix : 0) + nn * nn +
                             packed_size(nn) + 1);
  st.B = st.q + nk;
  st.B2 = st.B + kCoordB * nk;
  st.w = st.B2 + kCoordB2 * nk;
  double* C = st.w + nk;
  st.V = C + nk * st.nfix;
  double* XX = st.V + nn * nn;
  CoordVal(st.q, st.B, st.B2, st.mol->xyz, st.K);
  CoordW(st.K, st.w, st.wr[0], st.wr[1], st.wr[2]);
  clear(C, nk * st.nfix, 0.0);
  for (int k = 0; k < st.nfix; ++k) {
    st.w[st.fixidx[k]] = kFixedWeight;
    C[nk * k + st.fixidx[k]] = 1.0;
  }
  CoordVN3(st.V, st.B, st.w, C, st.K, &st.nvar, n, st.NK, st.nfix, st.mol->xyz);
  st.nfree = st.nvar - st.nfix;
  clear(XX, packed_size(nn), 0.0);
  for (int j = 0; j < st.nvar; ++j) mulvm(XX, st.V + nn * j, st.V + nn * j, n, n, 0, 1.0, 1.0);
  disk_write(opt::kVx, 0, st.V, 8 * nn * st.nvar);
  disk_write(opt::kXX, 0, XX, 8 * packed_size(nn));
  std::printf("  %4d independent variables\n", st.nvar);
  if (st.nvar < n - 6) {
    if (st.nfix > 0 || st.saddle != 0) {
      princo(st.K, st.NK, {{"Value", st.q, 1}});
      stopf("\n too few.\n");
    }
    // A rebuilt set can miss a motion (a chain bent at the edge of the
    // linear window); the next structure gets a set of its own.
    std::printf(" %d independent variables for %d: this step in Cartesian coordinates\n", st.nvar, n - 6);
    cartesian_directions(st);
  }
  if (st.saddle != 0 && st.follow >= st.nfree)
    stopf(" $optimize follow: mode %d asked, %d independent variables\n", st.follow + 1, st.nfree);
}

// Cartesian gradient g into the internal one of the coordinates (K values).
void internal_gradient(const Step& st, double* gq, const double* g) {
  CoordGr(gq, g, st.mol->xyz, st.B, st.w, st.K, st.n, st.NK);
}

// H - sum_i gq_i D2q_i: the Cartesian Hessian without the curvature of the coordinates.
void remove_gradient_term(const Step& st, double* H, const double* g) {
  double* gq = arena_alloc<double>(st.NK + 1);
  internal_gradient(st, gq, g);
  scale(gq, st.NK, -1.0);
  CoordXXr(H, st.B2, gq, st.K, st.n, st.NK, 0);
  arena_free(gq);
}

// H + sum_i gq_i D2q_i: a Hessian without the curvature of the coordinates
// (a model one) made the Cartesian Hessian the transport expects. Without
// it the transport takes out a term that was never in: along a straight
// chain, whose bending has no gradient by symmetry and is never updated,
// the stretches' term (g_r / r across each bond) can turn the bending
// curvature negative for good, and the shifted step then blows rounding
// noise up into a bend. Only sets with linear bends take it; elsewhere the
// update repairs the curvature and the runs keep their numbers.
void gradient_term_in(const Step& st, double* H, const double* g) {
  double* gq = arena_alloc<double>(st.NK + 1);
  internal_gradient(st, gq, g);
  CoordXXr(H, st.B2, gq, st.K, st.n, st.NK, 0);
  arena_free(gq);
}

// Word 2 of "haveE": where the first Hessian comes from (master).
int32_t given_hessian() {
  int32_t have = 0;
  disk_read(rec::kHaveE, 8, &have, sizeof have);
  return have;
}

// Phase of the preparation call before its eigen-problem (master). Returns
// the packed variable-basis Hessian of a saddle search, else null.
double* prepare(Step& st) {
  const int n = st.n;
  const int64_t nn = n;
  const int32_t have = given_hessian();
  double* H = arena_alloc<double>(packed_size(nn) + nn);
  double* g = H + packed_size(nn);
  clear(H, packed_size(nn) + nn, 0.0);
  if (have > 0) {
    disk_read(rec::kHessian, 0, H, 8 * packed_size(nn));
    disk_read(rec::kGradient, 0, g, 8 * nn);
  } else if (have < 0) {
    disk_read(opt::kHx, 0, H, 8 * packed_size(nn));
    disk_read(opt::kG, 0, g, 8 * nn);
  } else if (st.exact == 0) {
    double* f = arena_alloc<double>(st.NK + 1);
    CoordH(st.K, st.mol->xyz, st.mol->z, f);
    CoordXX(H, st.B, st.B, f, st.K, n, st.NK, 0);
    arena_free(f);
    st.gterm = 0;
    disk_write_int32(opt::kGterm, 0);
  }
  disk_write(opt::kHx, 0, H, 8 * packed_size(nn));
  disk_write(opt::kG, 0, g, 8 * nn);

  if (st.saddle == 0) {
    if (st.print != 0) {
      CoordPrn(st.K);
      princo(st.K, st.NK, {{"Value", st.q, 1}});
    }
    return nullptr;
  }
  if (have == 0 && st.exact != 0) {
    // The followed mode comes from the first exact Hessian (step 0); a zero
    // direction marks it as not chosen yet.
    clear(g, nn, 0.0);
    disk_write(opt::kTx, 0, g, 8 * nn);
    std::printf(" followed mode: from the first exact Hessian\n");
    return nullptr;
  }
  if (have == 0)
    stopf(" H for saddle: a saddle search in internal coordinates starts from a Hessian; give it in $energy h="
          " (task HESSIAN with $control derivative=numeric computes it by differences of gradients), or write"
          " $optimize exact=1 for a theory with analytic second derivatives\n");
  if (st.gterm != 0) {
    std::printf(" include g\n");
    remove_gradient_term(st, H, g);
  }
  double* Hv = arena_alloc<double>(packed_size(st.nvar) + nn);
  project(Hv, H, st.V, n, 0, st.nvar, Hv + packed_size(st.nvar));
  return Hv;
}

// Phase after the eigen-problem of a saddle search (master).
void choose_followed(Step& st, const double* U, const double* lambda) {
  const int n = st.n;
  const int64_t nn = n;
  double* T = arena_alloc<double>(nn + st.NK);
  double* t = T + nn;
  clear(T, nn, 0.0);
  for (int i = 0; i < st.nvar; ++i) add(T, st.V + nn * i, nn, U[static_cast<int64_t>(st.nvar) * st.follow + i]);
  disk_write(opt::kTx, 0, T, 8 * nn);
  std::printf(" Lowest eigenvalues:");
  for (int k = 0; k <= st.follow + 1 && k < st.nvar; ++k) std::printf(" %8.5lf", lambda[k]);
  std::printf("\n chosen: %8.5lf\n", lambda[st.follow]);
  if (st.print != 0) {
    clear(t, st.NK, 0.0);
    CoordMul(st.B, T, t, st.K, 0);
    princo(st.K, st.NK, {{"Value", st.q, 1}, {"Trans.Vec.", t, 0}});
  }
  arena_free(T);
}

void finish_preparation(Step& st) {
  disk_write_int32(opt::kNewGrid, st.grid);
  disk_write_int32(rec::kGridAdapt, st.grid);
  st.step = 0;
  const int32_t exits = st.maxsteps == 0 ? opt::kStepLimit : opt::kGoOn;
  if (exits == opt::kStepLimit) say_at_limit(" OPTIMIZATION NOT CONVERGED in %d steps\n", st.maxsteps);
  disk_write_int32(opt::kExits, exits);
  disk_write_int32(opt::kStep, st.step);
}

// Working arrays of a step call (master).
struct StepWork {
  double* H;   // Cartesian Hessian (with the curvature of the coordinates)
  double* Hs;  // the same without it
  double* g;   // Cartesian gradient
  double* gq;  // internal gradient
  double* Hv;  // packed free block
  double* Hc;  // packed constraint block
  double* Uv;
  double* Uc;
  double* lambda;
  double* gamma;
  double* d;
  double* t;  // n doubles of scratch
  double* scratch;
  int m;  // points of the update history besides the present one
};

// The trust ratio and a BFGS update of the Cartesian Hessian from the last
// point, in Cartesian coordinates: the update through a set that misses a
// motion divides by its zero metric (master).
void cartesian_update(const Step& st, StepWork& sw, double& rho, bool& have_rho) {
  const int n = st.n;
  const int64_t nn = n;
  double* X = arena_alloc<double>(4 * nn);
  double* G = X + nn;
  double* dx = G + nn;
  double* p = dx + nn;
  disk_read(opt::kX, 8 * nn * (st.step - 1), X, 8 * nn);
  disk_read(opt::kG, 8 * nn * (st.step - 1), G, 8 * nn);
  for (int64_t k = 0; k < nn; ++k) {
    dx[k] = st.mol->xyz[k] - X[k];
    G[k] = sw.g[k] - G[k];
  }
  mulmv(sw.H, dx, p, n, n, 0, 1.0, 0.0);
  const double pp = dot(p, p, nn);
  rho = pp > 0.0 ? dot(G, p, nn) / pp - 1.0 : 0.0;
  have_rho = true;
  if (st.exact == 0 && bfgs_update(sw.H, dx, G, p, n, true)) disk_write(opt::kHx, 0, sw.H, 8 * packed_size(nn));
  arena_free(X);
}

// A minimisation on a model Hessian updated step by step, in sets built
// from the structure.
bool model_minimisation(const Step& st) { return st.built && st.exact == 0 && st.saddle == 0 && given_hessian() == 0; }

// Centres with linear bends in the list. A chain of two or more has its
// pairs tied to each other through the chain's ends; a single centre (a
// triatomic) carries its Hessian across the window well.
int linear_centres(const int32_t* list) {
  int count = 0;
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    if (e[0] != 4) continue;
    bool seen = false;
    for (int m = 0; m < n && !seen; ++m) seen = list[kCoordEntry * m] == 4 && list[kCoordEntry * m + 3] == e[3];
    if (!seen) ++count;
  }
  return count;
}

// Whether every linear bend of the list (positions x) runs along covalent
// bonds. A hydrogen bond swings through the window step after step (water
// clusters), and starting its Hessian again each time loses more than the
// model gains; a chain of covalent centres straightens once.
bool covalent_chains(const Step& st, const int32_t* list, const double* x) {
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    if (e[0] != 4 && e[0] != 5) continue;
    double d2 = 0.0;
    for (int c = 0; c < 3; ++c) d2 += (x[3 * e[3] + c] - x[3 * e[4] + c]) * (x[3 * e[3] + c] - x[3 * e[4] + c]);
    if (!(std::sqrt(d2) <= rbond(st.mol->z[e[3]], st.mol->z[e[4]], 1, kBondSlack))) return false;
  }
  return true;
}

// Whether the set built at the last structure x differs from this step's,
// one of them with linear bends: a centre crossed the linear window. The
// last set is built in the unused room of this step's list (fixed entries
// after it), so the run's memory stays as it was.
bool window_crossed(const Step& st, const double* x) {
  const int room = kListPerAtom * st.N - st.NK - 1;
  int32_t* L = st.K + kCoordEntry * (static_cast<int64_t>(st.NK) + 1);
  run_set(st, L, x, st.step - 1, room);
  for (int k = 0; k < st.nfix; ++k) {
    const int32_t* e = st.kfix + kCoordEntry * k;
    CoordAdd(L, room, e[0], e[1], e[2], e[3], e[4]);
  }
  const int nl = CoordCount(L);
  bool differ = nl != st.NK;
  for (int64_t i = 0; !differ && i < kCoordEntry * static_cast<int64_t>(nl); ++i) differ = L[i] != st.K[i];
  return differ && (linear_centres(L) >= 2 || linear_centres(st.K) >= 2) && covalent_chains(st, L, x) &&
         covalent_chains(st, st.K, st.mol->xyz);
}

// The model Hessian of this step's set in place of the carried one, with
// the gradient term a carried Hessian holds.
void model_of_set(const Step& st, StepWork& sw, const char* why) {
  double* f = arena_alloc<double>(st.NK + 1);
  CoordH(st.K, st.mol->xyz, st.mol->z, f);
  clear(sw.H, packed_size(st.n), 0.0);
  CoordXX(sw.H, st.B, st.B, f, st.K, st.n, st.NK, 0);
  arena_free(f);
  gradient_term_in(st, sw.H, sw.g);
  std::printf("%s", why);
}

// Where a centre crossed the window, the carried Hessian Hc is kept along
// the stretches both sets share: U (orthonormal columns) spans their
// Cartesian images B^T e, and with M the model of the new set
// H = M + U U^T (Hc - M) U U^T. The model alone threw the updated bond
// curvature away (HNCS straightening at H-N-C restarts twice: 24 steps,
// 23 with it). Kept along every shared coordinate, the near-straight bends'
// gradient term of the old set stayed in the torsions and left a chain
// bent from the straight line (opt_chain_bent_minimum) stuck at -0.3.
void model_along_changes(const Step& st, StepWork& sw, const int32_t* L) {
  const int n = st.n;
  const int64_t nn = n;
  const int nl = CoordCount(L);
  const int64_t nk = st.NK;
  double* D = arena_alloc<double>(packed_size(nn) + 2 * nn * nk + nk * nk + nk + nn + 1);
  double* U = D + packed_size(nn);
  double* DU = U + nn * nk;
  double* UDU = DU + nn * nk;
  double* e = UDU + nk * nk;
  double* v = e + nk;
  copy(D, sw.H, packed_size(nn));
  model_of_set(st, sw, " new set with linear bends: the model Hessian, the carried one along the bonds\n");
  int r = 0;
  for (int k = 0; k < st.NK; ++k) {
    const int32_t* c = st.K + kCoordEntry * k;
    bool shared = false;
    for (int m = 0; m < nl && !shared && c[0] == 1; ++m) {
      shared = true;
      for (int a = 0; a < kCoordEntry && shared; ++a) shared = L[kCoordEntry * m + a] == c[a];
    }
    if (!shared) continue;
    // The k-th coordinate alone: its Cartesian image, orthogonal to those
    // before it (twice, for rounding).
    clear(e, nk, 0.0);
    clear(v, nn, 0.0);
    e[k] = 1.0;
    CoordMul(st.B, v, e, st.K, 1);
    const double size = std::sqrt(dot(v, v, nn));
    for (int pass = 0; pass < 2; ++pass)
      for (int j = 0; j < r; ++j) {
        const double o = dot(U + nn * j, v, nn);
        for (int64_t i = 0; i < nn; ++i) v[i] -= o * U[nn * j + i];
      }
    const double left = std::sqrt(dot(v, v, nn));
    if (!(left > 1e-6 * size)) continue;
    for (int64_t i = 0; i < nn; ++i) U[nn * r + i] = v[i] / left;
    ++r;
  }
  for (int64_t i = 0; i < packed_size(nn); ++i) D[i] -= sw.H[i];
  for (int j = 0; j < r; ++j) mulmv(D, U + nn * j, DU + nn * j, n, n, 0, 1.0, 0.0);
  for (int a = 0; a < r; ++a)
    for (int j = 0; j < r; ++j) UDU[nk * a + j] = dot(U + nn * a, DU + nn * j, nn);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double q = 0.0;
      for (int a = 0; a < r; ++a)
        for (int c = 0; c < r; ++c) q += U[nn * a + i] * UDU[nk * a + c] * U[nn * c + j];
      sw.H[packed_index(i, j)] += q;
    }
  arena_free(D);
}

// Phase of a step call before its eigen-problems (master): grid history,
// gradient, trust test, update and the variable-basis Hessian blocks.
void step_first(Step& st, StepWork& sw, double& rho, bool& have_rho) {
  const int n = st.n;
  const int64_t nn = n;
  const int s = st.step;
  const int nv = st.nvar;

  // Grid generations: the update history stops at a change of grid.
  int32_t* kgrid = arena_alloc<int32_t>(st.maxsteps > 0 ? st.maxsteps : 1);
  disk_read(opt::kKgrid, 0, kgrid, 4 * static_cast<int64_t>(st.maxsteps));
  if (s == 0) {
    kgrid[0] = 0;
    sw.m = 0;
  } else {
    kgrid[s] = kgrid[s - 1] + (st.noise != 0 && st.newgrid != 0 ? 1 : 0);
    int j = 0;
    while (s - 1 - j >= 0 && kgrid[s - 1 - j] == kgrid[s]) ++j;
    sw.m = j < 2 ? j : 2;
  }
  disk_write(opt::kKgrid, 0, kgrid, 4 * static_cast<int64_t>(st.maxsteps));
  arena_free(kgrid);

  sw.H = arena_alloc<double>(2 * packed_size(nn) + 2 * packed_size(nv) + 2 * static_cast<int64_t>(nv) * nv +
                             3 * static_cast<int64_t>(nv) + 2 * nn + st.NK + nn * nv + 1);
  sw.Hs = sw.H + packed_size(nn);
  sw.Hv = sw.Hs + packed_size(nn);
  sw.Hc = sw.Hv + packed_size(nv);
  sw.Uv = sw.Hc + packed_size(nv);
  sw.Uc = sw.Uv + static_cast<int64_t>(nv) * nv;
  sw.lambda = sw.Uc + static_cast<int64_t>(nv) * nv;
  sw.gamma = sw.lambda + nv;
  sw.d = sw.gamma + nv;
  sw.g = sw.d + nv;
  sw.t = sw.g + nn;
  sw.gq = sw.t + nn;
  sw.scratch = sw.gq + st.NK;

  disk_read(rec::kGradient, 0, sw.g, 8 * nn);
  disk_write(opt::kX, 8 * nn * s, st.mol->xyz, 8 * nn);
  disk_write(opt::kG, 8 * nn * s, sw.g, 8 * nn);
  if (st.exact != 0) {
    disk_read(rec::kHessian, 0, sw.H, 8 * packed_size(nn));
    disk_write(opt::kHx, 0, sw.H, 8 * packed_size(nn));
  } else {
    disk_read(opt::kHx, 0, sw.H, 8 * packed_size(nn));
  }
  have_rho = false;
  if (st.cartesian) {
    if (sw.m >= 1) cartesian_update(st, sw, rho, have_rho);
    project(sw.Hv, sw.H, st.V, n, 0, st.nfree, sw.t);
    return;
  }
  internal_gradient(st, sw.gq, sw.g);
  // A centre that crossed the linear window: the carried Hessian holds the
  // bends and torsions of the old set, whose curvature blows up as a bend
  // straightens, and is far too stiff along the new pairs (HC5N bent to 164
  // degrees crawled 84 steps on it). The trust test still judges the Hessian
  // that made the step; the model of the new set then takes its place (the
  // carried curvature kept along the shared bonds), and the update brings
  // the last steps back in.
  const bool model = model_minimisation(st);

  if (sw.m >= 1) {
    const int64_t nk = st.NK;
    double* X = arena_alloc<double>(2 * nn * (sw.m + 1) + 4 * nk + kCoordB * nk);
    double* G = X + nn * (sw.m + 1);
    double* dq = G + nn * (sw.m + 1);
    double* dg = dq + nk;
    double* p = dg + nk;
    double* qp = p + nk;
    double* Bp = qp + nk;
    disk_read(opt::kX, 8 * nn * (s - sw.m), X, 8 * nn * (sw.m + 1));
    disk_read(opt::kG, 8 * nn * (s - sw.m), G, 8 * nn * (sw.m + 1));
    const double* xprev = X + nn * (sw.m - 1);
    const double* gprev = G + nn * (sw.m - 1);
    const bool fresh = model && window_crossed(st, xprev);
    CoordVal(qp, Bp, nullptr, xprev, st.K);
    CoordGr(dg, gprev, xprev, Bp, st.w, st.K, n, st.NK);
    for (int64_t k = 0; k < nk; ++k) {
      dq[k] = st.q[k] - qp[k];
      dg[k] = sw.gq[k] - dg[k];
    }
    ang2pi(dq, st.K);
    CoordHdR(p, dq, sw.H, sw.g, nullptr, st.mol->xyz, st.B, st.B2, st.w, st.K, n, st.NK);
    const double pp = dot(p, p, nk);
    rho = pp > 0.0 ? dot(dg, p, nk) / pp - 1.0 : 0.0;
    have_rho = true;
    if (fresh) model_along_changes(st, sw, st.K + kCoordEntry * (static_cast<int64_t>(st.NK) + 1));
    if (st.exact == 0) {
      updateHr(sw.H, X, G, st.w, st.K, n, st.NK, sw.m + 1, st.saddle);
      disk_write(opt::kHx, 0, sw.H, 8 * packed_size(nn));
    }
    arena_free(X);
  }

  copy(sw.Hs, sw.H, packed_size(nn));
  if (st.gterm != 0 || st.exact != 0 || s > 0) {
    std::printf(" include g\n");
    remove_gradient_term(st, sw.Hs, sw.g);
  }
  // Cartesian directions take the Cartesian Hessian itself.
  project(sw.Hv, st.cartesian ? sw.H : sw.Hs, st.V, n, 0, st.nfree, sw.t);
  if (st.nfix > 0) project(sw.Hc, sw.Hs, st.V, n, st.nfree, st.nfix, sw.t);
}

// Largest internal change of the step V d.
double internal_length(const Step& st, const StepWork& sw, const double* d, double* dq) {
  clear(sw.t, st.n, 0.0);
  for (int k = 0; k < st.nvar; ++k) add(sw.t, st.V + static_cast<int64_t>(st.n) * k, st.n, d[k]);
  clear(dq, st.NK, 0.0);
  CoordMul(st.B, sw.t, dq, st.K, 0);
  return st.cartesian ? absmax(sw.t, st.n) : absmax(dq, st.NK);
}

void shifted_step(const StepWork& sw, double* d, int nv, double mu) {
  for (int k = 0; k < nv; ++k) d[k] = sw.gamma[k] != 0.0 ? -sw.gamma[k] / (sw.lambda[k] + mu) : 0.0;
}

// Vectors of the phase after the eigen-problems: the constraint gradient set
// aside (nfix), the free internal gradient, the internal step, the
// Cartesian step, the new positions, their internal values and changes.
struct StepVectors {
  double *aside, *qfree, *dq, *xcart, *xnew, *qnew, *dqn;
};

// The directions rotated to the eigenvectors, the gradient in the variables
// with the constraint part set aside, and its largest internal component
// (master); returns that component, and in gcart the largest Cartesian one.
double variable_gradient(Step& st, StepWork& sw, StepVectors& sv, double& gcart) {
  const int n = st.n;
  const int64_t nn = n;
  const int64_t nk = st.NK;
  const int nv = st.nvar;
  const int nf = st.nfree;
  rotate_columns(st.V, sw.Uv, n, 0, nf, sw.scratch);
  if (st.nfix > 0) rotate_columns(st.V, sw.Uc, n, nf, st.nfix, sw.scratch);

  // Gradient in the variables; the constraint part set aside.
  for (int k = 0; k < nv; ++k) sw.gamma[k] = dot(st.V + nn * k, sw.g, nn);
  sv.aside = arena_alloc<double>(st.nfix + 4 * nk + 2 * nn + 1);
  sv.qfree = sv.aside + st.nfix;
  sv.dq = sv.qfree + nk;
  sv.xcart = sv.dq + nk;
  sv.xnew = sv.xcart + nn;
  sv.qnew = sv.xnew + nn;
  sv.dqn = sv.qnew + nk;
  double *qfree = sv.qfree, *xcart = sv.xcart;
  for (int k = nf; k < nv; ++k) {
    sv.aside[k - nf] = sw.gamma[k];
    sw.gamma[k] = 0.0;
  }
  clear(sw.t, nn, 0.0);
  for (int k = 0; k < nf; ++k) add(sw.t, st.V + nn * k, nn, sw.gamma[k]);
  clear(qfree, nk, 0.0);
  CoordMul(st.B, sw.t, qfree, st.K, 0);
  muln(qfree, qfree, st.w, nk);
  clear(xcart, nn, 0.0);
  CoordMul(st.B, xcart, qfree, st.K, 1);
  const double gmax = absmax(qfree, st.NK);
  gcart = absmax(xcart, n);
  std::printf(" max. gradient     = %9.7lf (internal), %9.7lf (cartesian)\n", gmax, gcart);
  // The set misses a direction of the gradient: the test takes the Cartesian one.
  if (st.cartesian) gcart = std::fmax(gcart, absmax(sw.t, n));
  return st.cartesian ? std::fmax(gmax, absmax(sw.t, n)) : gmax;
}

// Whether the last step lowered the energy by at least kAsPredicted of its
// prediction: a model too stiff along the step does better than predicted.
constexpr double kAsPredicted = 0.75;
bool as_predicted(const Step& st) { return st.step >= 1 && st.dE < 0.0 && st.dE <= kAsPredicted * st.predicted; }

// Whether the last step lowered the energy at least as predicted while the
// gradient changed less than the model's (rho below -1): the surface is
// softer than the model along the step (a nearly free methyl rotor), so
// the gradient test says the step was too short, not too long: the radius
// grows. Halving it held 2-butyne's rotor steps at the floor.
bool softer_than_model(const Step& st, double rho) { return as_predicted(st) && rho < -1.0; }

// The trust radius from the ratio of the last step (master).
double trust_radius(const Step& st, const StepWork& sw, const StepVectors& sv, double rho, bool have_rho) {
  const double R0 = st.trust[opt::kTrustNow];
  double R = R0;
  if (sw.m >= 1 && have_rho) {
    const double t = std::fabs(rho);
    if (st.saddle != 0) {
      if (t > 0.5 && absmax(sv.xcart, st.n) != 0.0)
        R = R0 / 2.0;
      else if (t < 0.25)
        R = R0 * std::sqrt(2.0);
    } else if (st.dE > 0.0) {
      R = R0 / 2.0;
      if (t < 0.25) R *= std::sqrt(2.0);
    } else if (t > 1.5 && !softer_than_model(st, rho)) {
      R = R0 / 2.0;
    } else if (st.dE < 0.0) {
      if (t < 1.0 || softer_than_model(st, rho)) R = R0 * std::sqrt(2.0);
    } else if (t < 0.25) {
      R = R0 * std::sqrt(2.0);
    }
    R = std::fmin(std::fmax(R, st.trust[opt::kTrustMin]), st.trust[opt::kTrustMax]);
    std::printf(" trust test =%10.7lf, trust radius =%10.7lf\n", rho, R);
  }
  return R;
}

// Saddle search (master): the mode closest to the followed direction goes
// first, uphill.
void follow_saddle(Step& st, StepWork& sw, StepVectors& sv) {
  const int n = st.n;
  const int64_t nn = n;
  const int64_t nk = st.NK;
  const int nf = st.nfree;
  double* qfree = sv.qfree;
  disk_read(opt::kTx, 0, sw.t, 8 * nn);
  double* u = sv.xnew;
  clear(qfree, nk, 0.0);
  CoordMul(st.B, sw.t, qfree, st.K, 0);
  muln(qfree, qfree, st.w, nk);
  clear(u, nn, 0.0);
  CoordMul(st.B, u, qfree, st.K, 1);
  int best = 0;
  double obest = -1.0;
  for (int k = 0; k < nf; ++k) {
    const double o = std::fabs(dot(st.V + nn * k, u, nn));
    if (o > obest) {
      obest = o;
      best = k;
    }
  }
  if (!(obest > 0.0)) {
    // No direction yet: the mode asked for, of this (first exact) Hessian.
    best = st.follow;
    obest = 1.0;
    std::printf(" Lowest eigenvalues:");
    for (int k = 0; k <= st.follow + 1 && k < nf; ++k) std::printf(" %8.5lf", sw.lambda[k]);
    std::printf("\n chosen: %8.5lf\n", sw.lambda[st.follow]);
  }
  if (best != 0) {
    std::swap(sw.lambda[0], sw.lambda[best]);
    std::swap(sw.gamma[0], sw.gamma[best]);
    swap(st.V, st.V + nn * best, n);
  }
  std::printf(" curvature = %8.5lf, overlap = %6.4lf\n", sw.lambda[0], obest);
  sw.lambda[0] = -sw.lambda[0];
  sw.gamma[0] = -sw.gamma[0];
}

// Whether the set holds a plain bend inside the linear window (sine below
// 0.25, the set builder's).
bool straightening(const Step& st) {
  for (int k = 0; k < st.NK; ++k)
    if (st.K[kCoordEntry * k] == 2 && std::sin(st.q[k]) < 0.25) return true;
  return false;
}

// The carried Hessian H takes the curvature the step took along mode k:
// with P = G V_k (G = B^T W B, so V^T P = e_k) H + delta P P^T changes the
// step's Hessian V^T H V by delta along mode k alone. Left in H, the
// negative curvature met the update with s.Hs near 0 or below, and BFGS's
// -x_H x_H^T / s.Hs put a curvature of 32.9 along another mode of
// propadienone MP2 (its next 11 steps crept by 1e-8 Eh each: 30 steps, 23
// with it) and a negative one back into the model of the set HNCS's chain
// straightened into (-5.2 at step 9: 18 steps, 17 with it) (master).
void carry_curvature(const Step& st, StepWork& sw, int k, double delta) {
  const int64_t nn = st.n;
  double* q = arena_alloc<double>(st.NK + nn + 1);
  double* P = q + st.NK;
  clear(q, st.NK, 0.0);
  CoordMul(st.B, st.V + nn * k, q, st.K, 0);
  muln(q, q, st.w, st.NK);
  clear(P, nn, 0.0);
  CoordMul(st.B, P, q, st.K, 1);
  mulvm(sw.H, P, P, st.n, st.n, 0, delta, 1.0);
  arena_free(q);
}

// A weak negative curvature against the model's: at most this fraction of it.
constexpr double kWeakCurvature = 0.02;

// A minimisation's Hessian can turn indefinite through the update while a
// covalent chain has linear bends in the set: the curvature of a plain bend
// inside the window grows as it straightens (HC5N at 167 degrees reached
// -45), a pair whose frame comes through a nearly straight bend turns with
// it (HNCS, pair at C against H with H-N-C at 163 degrees: -1.03, and the
// step predicted -12.2 mEh went up 0.36), and the model of a set rebuilt at
// the window, updated by the last steps, can start so (HNCS at 171 degrees:
// -5.2). The shifted step then climbs that mode to the trust radius. A
// negative curvature takes the model Hessian's along its mode instead
// (master; the directions are the eigenvectors by now): with a plain bend
// inside the window (inside) every one, otherwise only one deeper than the
// model's is high (a chain bent at its minimum, C3O2 in cc-pVDZ, went from
// 28 to 31 steps with its -0.08 taken too). A weak one after a step that
// did as predicted is the surface's own: a chain bent at its minimum has
// a maximum at the straight line (C3O2 in cc-pVDZ, 139 degrees at the
// centre), and the model's stiff curvature there held each step to some
// 0.04 degrees. It stays, and the step goes to the trust radius. A replaced
// curvature goes into the carried Hessian too (carry_curvature), so that
// the update starts from the Hessian that made the step.
void model_curvature(const Step& st, StepWork& sw, bool inside) {
  const int64_t nn = st.n;
  double* Hm = nullptr;
  for (int k = 0; k < st.nfree; ++k) {
    if (!(sw.lambda[k] < 0.0)) continue;
    if (Hm == nullptr) {
      Hm = arena_alloc<double>(packed_size(nn) + st.NK + 1);
      double* f = Hm + packed_size(nn);
      CoordH(st.K, st.mol->xyz, st.mol->z, f);
      clear(Hm, packed_size(nn), 0.0);
      CoordXX(Hm, st.B, st.B, f, st.K, st.n, st.NK, 0);
    }
    mulmv(Hm, st.V + nn * k, sw.t, st.n, st.n, 0, 1.0, 0.0);
    const double c = dot(st.V + nn * k, sw.t, nn);
    if (!inside && -sw.lambda[k] <= c) continue;
    if (as_predicted(st) && -sw.lambda[k] <= kWeakCurvature * c) {
      std::printf(" curvature %9.6lf of mode %d kept: the model's %9.6lf\n", sw.lambda[k], k + 1, c);
      continue;
    }
    std::printf(" curvature %9.6lf of mode %d: the model's %9.6lf\n", sw.lambda[k], k + 1, c);
    carry_curvature(st, sw, k, c - sw.lambda[k]);
    sw.lambda[k] = c;
  }
  if (Hm != nullptr) arena_free(Hm);
}

// Shifted Newton step inside the trust radius R, its length the new trust
// radius, and the predicted energy change (master).
void shifted_newton(Step& st, StepWork& sw, StepVectors& sv, double R) {
  const int nv = st.nvar;
  if (!st.cartesian && model_minimisation(st) && linear_bends(st.K) && covalent_chains(st, st.K, st.mol->xyz))
    model_curvature(st, sw, straightening(st) && linear_centres(st.K) >= 2);
  double lmin = sw.lambda[0];
  for (int k = 1; k < nv; ++k) lmin = std::fmin(lmin, sw.lambda[k]);
  shifted_step(sw, sw.d, nv, 0.0);
  double len = internal_length(st, sw, sw.d, sv.dq);
  if (!(lmin >= 0.0 && len <= R)) {
    double c = lmin < 0.0 ? -1.0000000001 * lmin : 0.0;
    double e = lmin < 0.0 ? 1e10 + c : 1e10;
    double mu = c;
    for (int it = 0; it < kBisections; ++it) {
      mu = 0.5 * (c + e);
      shifted_step(sw, sw.d, nv, mu);
      len = internal_length(st, sw, sw.d, sv.dq);
      if (len > R)
        c = mu;
      else
        e = mu;
      if (e - c <= 1e-10 * e) break;
    }
    std::printf(" Lagrangian multiplier = %10.6lf\n", mu);
  }
  st.trust[opt::kTrustNow] = len;
  disk_write(opt::kTrust, 0, st.trust, sizeof st.trust);
  if (st.saddle != 0) {
    sw.lambda[0] = -sw.lambda[0];
    sw.gamma[0] = -sw.gamma[0];
  }
  double predicted = 0.0;
  for (int k = 0; k < nv; ++k) predicted += sw.gamma[k] * sw.d[k] + 0.5 * sw.lambda[k] * sw.d[k] * sw.d[k];
  disk_write(opt::kDE, 0, &predicted, sizeof predicted);
}

// Fixed coordinates back on target by the constraint directions: the
// least-squares step d_c = -(A^T A)^-1 A^T r (master).
void fixed_on_target(Step& st, StepWork& sw, StepVectors& sv) {
  const int64_t nn = st.n;
  const int64_t nk = st.NK;
  const int nf = st.nfree;
  double* dqn = sv.dqn;
  const int L = st.nfix;
  double* target = arena_alloc<double>(2 * L + L * L + packed_size(L) + L * L + L + 1);
  double* r = target + L;
  double* A = r + L;
  double* AtA = A + L * L;
  double* U = AtA + packed_size(L);
  double* s = U + L * L;
  disk_read(opt::kRfix, 0, target, 8 * static_cast<int64_t>(L));
  for (int k = 0; k < L; ++k) r[k] = st.q[st.fixidx[k]] - target[k];
  ang2pi(r, st.kfix);
  for (int k = 0; k < L; ++k) {
    clear(dqn, nk, 0.0);
    CoordMul(st.B, st.V + nn * (nf + k), dqn, st.K, 0);
    for (int i = 0; i < L; ++i) A[L * k + i] = dqn[st.fixidx[i]];
  }
  for (int i = 0; i < L; ++i)
    for (int j = 0; j <= i; ++j) AtA[packed_size(i) + j] = dot(A + L * i, A + L * j, L);
  jacdiag(AtA, U, s, L, 0);
  if (!(s[0] > kDependent)) {
    std::printf("s:\n");
    prmat(s, 1, L, 0);
    double* AU = arena_alloc<double>(L * L);
    clear(AU, L * L, 0.0);
    for (int k = 0; k < L; ++k)
      for (int j = 0; j < L; ++j) add(AU + L * k, A + L * j, L, U[L * k + j]);
    std::printf("v:\n");
    prmat(AU, L, L, 0);
    stopf("\n Constraints are not independent!\n");
  }
  // d_c = -(A^T A)^-1 A^T r in the eigenbasis of A^T A.
  for (int k = 0; k < L; ++k) {
    double atr = 0.0;
    for (int i = 0; i < L; ++i) atr += U[L * k + i] * dot(A + L * i, r, L);
    s[k] = atr / s[k];
  }
  for (int i = 0; i < L; ++i) {
    double v = 0.0;
    for (int k = 0; k < L; ++k) v += U[L * k + i] * s[k];
    sw.d[nf + i] = -v;
    sw.gamma[nf + i] = sv.aside[i];
  }
  arena_free(target);
}

// The step in Cartesian and internal coordinates, back to Cartesian
// positions superposed on the old structure (master); returns the largest
// internal change reached.
double new_positions(Step& st, StepWork& sw, StepVectors& sv) {
  const int n = st.n;
  const int64_t nn = n;
  const int64_t nk = st.NK;
  const int nv = st.nvar;
  double *dq = sv.dq, *xcart = sv.xcart, *xnew = sv.xnew, *qnew = sv.qnew, *dqn = sv.dqn;
  clear(xcart, nn, 0.0);
  for (int k = 0; k < nv; ++k) add(xcart, st.V + nn * k, nn, sw.d[k]);
  clear(dq, nk, 0.0);
  CoordMul(st.B, xcart, dq, st.K, 0);
  std::printf(" max. displacement = %9.7lf (internal), %9.7lf (cartesian)\n", absmax(dq, st.NK), absmax(xcart, n));
  if (st.print != 0) {
    std::printf("    i     g(i)       h(i)       d(i)   \n");
    for (int k = 0; k < nv; ++k) std::printf("%5d %10.6lf %10.6lf %10.6lf \n", k + 1, sw.gamma[k], sw.lambda[k], sw.d[k]);
  }

  // Back to Cartesian positions, superposed on the old structure.
  for (int64_t k = 0; k < nk; ++k) qnew[k] = st.q[k] + dq[k];
  copy(xnew, st.mol->xyz, nn);
  if (st.cartesian) {
    add(xnew, xcart, nn, 1.0);
  } else if (displace(xnew, qnew, st.w, st.K, n, st.NK, 1) == 2) {
    // A back-transformation that lost its way: the first-order step V d,
    // which the trust radius measured, rather than a step of nothing.
    copy(xnew, st.mol->xyz, nn);
    add(xnew, xcart, nn, 1.0);
    std::printf(" back-transformation diverged: the Cartesian step taken\n");
  }
  double d2 = 0.0;
  // Linear bends on an axis see the orientation: a turn after the step would
  // change them behind the update's back (the Hessian of NCCN bent by 10
  // degrees went to -80 that way), and about the axis of a nearly straight
  // chain the fit is ill-conditioned. Their steps hold no rigid motion already.
  if (!CoordAxisBends(st.K)) moldist(&d2, nullptr, nullptr, xnew, st.mol->xyz, nullptr, st.N, 1);
  CoordVal(qnew, nullptr, nullptr, xnew, st.K);
  for (int64_t k = 0; k < nk; ++k) dqn[k] = qnew[k] - st.q[k];
  ang2pi(dqn, st.K);
  const double dqmax = absmax(dqn, st.NK);
  double dxmax = 0.0;
  for (int64_t k = 0; k < nn; ++k) dxmax = std::fmax(dxmax, std::fabs(xnew[k] - st.mol->xyz[k]));
  std::printf(" max. displacement = %9.7lf (internal), %9.7lf (cartesian)\n", dqmax, dxmax);
  if (st.print != 0) {
    double* gcol = arena_alloc<double>(nk);
    internal_gradient(st, gcol, sw.g);
    princo(st.K, st.NK, {{"Old value", st.q, 1}, {"Gradient", gcol, 0}, {"Change", dqn, 1}, {"New value", qnew, 1}});
    arena_free(gcol);
  }
  return st.cartesian ? std::fmax(dqmax, dxmax) : dqmax;
}

// The convergence test; otherwise the Hessian carried to the new structure,
// the followed direction kept, the grid of the next evaluation and the new
// structure written; the counters of the loop (master). The gradient test
// holds on the Cartesian image of the gradient as well: redundant
// coordinates share a force among them (the bends and torsions through the
// hydrogens of a methyl group), so that the largest internal component can
// be five times below the Cartesian one with the energy still some 1e-9 Eh
// above the minimum at a tolerance of 1e-5.
void finish_call(Step& st, StepWork& sw, StepVectors& sv, double gmax, double gcart, double dqmax) {
  const int n = st.n;
  const int64_t nn = n;
  const int64_t nk = st.NK;
  const int s = st.step;
  double *dqn = sv.dqn, *xnew = sv.xnew, *qnew = sv.qnew;
  int32_t exits = opt::kGoOn;
  if (st.tol[0] > gmax && st.tol[0] > gcart && st.tol[1] > dqmax) {
    std::printf(" OPTIMIZATION CONVERGED in %d steps!\n", s);
    przmat(stdout, st.mol, "MOL>", 0);
    std::printf("MOL> Energy = %17.10lf\n", st.E);
    exits = opt::kConverged;
  } else {
    double* Bn = arena_alloc<double>((kCoordB + kCoordB2) * nk + packed_size(nn) + packed_size(nn) + 1);
    double* B2n = Bn + kCoordB * nk;
    double* Hn = B2n + kCoordB2 * nk;
    double* XX = Hn + packed_size(nn);
    CoordVal(qnew, Bn, B2n, xnew, st.K);
    disk_read(opt::kXX, 0, XX, 8 * packed_size(nn));
    if (st.cartesian) {
      // A Cartesian Hessian needs no carrying across a Cartesian step.
      copy(Hn, sw.H, packed_size(nn));
    } else {
      if (s == 0 && st.gterm == 0 && st.exact == 0 && linear_bends(st.K)) gradient_term_in(st, sw.H, sw.g);
      CoordHxxn(Hn, sw.H, sw.g, XX, st.q, st.B, st.B2, qnew, Bn, B2n, st.w, st.K, n, st.NK);
    }
    disk_write(opt::kHx, 0, Hn, 8 * packed_size(nn));
    if (st.saddle != 0) {
      clear(dqn, nk, 0.0);
      CoordMul(st.B, st.V, dqn, st.K, 0);
      CoordXr(sw.t, dqn, xnew, Bn, st.w, st.K, n, st.NK);
      disk_write(opt::kTx, 0, sw.t, 8 * nn);
    }
    const int e = static_cast<int>(std::log10(gmax + 1e-10));
    int32_t newgrid = 0;
    if (s == 0) {
      st.loggmin = e;
    } else if (e < st.loggmin) {
      newgrid = st.grid;
      st.loggmin = e;
    } else if (e > st.loggmin + 1) {
      st.loggmin = e;
    }
    disk_write_int32(opt::kLogGmin, st.loggmin);
    disk_write_int32(opt::kNewGrid, newgrid);
    disk_write_int32(rec::kGridAdapt, newgrid);
    copy(st.mol->xyz, xnew, nn);
    wrmol(rec::kMolecule, st.mol);
    przmat(stdout, st.mol, "mol>", 0);
  }
  prcoord(st.mol->z, st.mol->xyz, st.N, 0);
  if (st.print != 0) preng(nullptr, nullptr, opt::kHx, nullptr, nullptr, nullptr, nullptr, nullptr, st.N, "opt>", -1);
  st.step = s + 1;
  if (exits == opt::kGoOn && st.step == st.maxsteps) {
    exits = opt::kStepLimit;
    say_at_limit(" OPTIMIZATION NOT CONVERGED in %d steps\n", st.step);
  }
  disk_write_int32(opt::kExits, exits);
  disk_write_int32(opt::kStep, st.step);
}

// Phase of a step call after the eigen-problems (master).
void step_second(Step& st, StepWork& sw, double rho, bool have_rho) {
  StepVectors sv{};
  double gcart = 0.0;
  const double gmax = variable_gradient(st, sw, sv, gcart);
  const double R = trust_radius(st, sw, sv, rho, have_rho);
  if (st.saddle != 0) follow_saddle(st, sw, sv);
  shifted_newton(st, sw, sv, R);
  if (st.nfix > 0) fixed_on_target(st, sw, sv);
  const double dqmax = new_positions(st, sw, sv);
  finish_call(st, sw, sv, gmax, gcart, dqmax);
}

}  // namespace

void OptimRN3() {
  timer(kTimerName, '-');
  Step st;
  int32_t sizes[4] = {0, 0, 0, 0};  // step, saddle, nvar, nfix
  if (master) {
    setup(st);
    sizes[0] = st.step;
    // A saddle search on exact Hessians without a given one chooses its mode
    // at step 0, so its preparation has no eigen-problem.
    sizes[1] = st.saddle != 0 && !(st.step < 0 && st.exact != 0 && given_hessian() == 0) ? 1 : 0;
    sizes[2] = st.nvar;
    sizes[3] = st.nfix;
  }
  mpi_message(sizes, 4, kMsgInt32, 0, 'b');
  const int nvar = sizes[2];
  const int nfix = sizes[3];

  if (sizes[0] < 0) {
    double* Hv = master ? prepare(st) : nullptr;
    if (sizes[1] != 0) {
      double* U = master ? arena_alloc<double>(static_cast<int64_t>(nvar) * nvar + nvar) : nullptr;
      double* lambda = master ? U + static_cast<int64_t>(nvar) * nvar : nullptr;
      diagonalize(Hv, U, lambda, nvar);
      if (master) choose_followed(st, U, lambda);
    }
    if (master) finish_preparation(st);
  } else {
    StepWork sw{};
    double rho = 0.0;
    bool have_rho = false;
    if (master) step_first(st, sw, rho, have_rho);
    diagonalize(sw.Hv, sw.Uv, sw.lambda, nvar - nfix);
    if (nfix > 0) diagonalize(sw.Hc, sw.Uc, master ? sw.lambda + (nvar - nfix) : nullptr, nfix);
    if (master) step_second(st, sw, rho, have_rho);
  }
  if (master) {
    std::fflush(stdout);
    arena_free(st.mol);
  }
  timer(kTimerName, '+');
  timer(kTimerName, 'r');
}

}  // namespace qv
