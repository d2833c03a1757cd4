// SADDLE: the highest energy on the straight line r(s) = R_a + s (R_b - R_a)
// between two structures in internal coordinates (the first two "molecule"
// groups), by cubic fits of the energy and dE/ds through the highest
// structure and a neighbour; then the path direction and the gradient along
// it at the highest structure. The history is kept sorted by s in the
// "Opt." working records; the next structure is displaced from the highest.
//
// The first convergence test takes the fixed first step 0.05 as its step; a
// cubic without an interior maximum stops the run with one line; fewer than
// one cycle is refused before any evaluation.
// Tested by the decks tests/decks/geometry/saddle_*.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/displace.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// Walks a straight line in internal coordinates towards its energy maximum. The master does all
// the algebra: it displaces a structure, writes it to the records, and after Energy has run on
// every process reads the energy and gradient back. internal_gradient turns the Cartesian gradient
// into dE/ds, cubmin fits two points of the sorted history, and the fitted maximum becomes the
// next s. The other processes only join Energy and the broadcasts. When the loop ends, converged
// or out of cycles, the highest structure found supplies the path direction and the projected
// gradient.
constexpr double kFirstStep = 0.05;
// Eigenvalues of the metric below this count as zero and are left out of the pseudo-inverse, since
// dividing by them would blow up the rigid-motion directions.
constexpr double kMetricEigen = 1e-7;
constexpr double kWStretch = 1.0, kWBend = 0.125, kWTorsion = 0.0625;

// Workspace shared by the steps of the search. Apart from K, the pointers are views into one arena
// block that starts at Ra; on processes other than the master the struct stays empty. Each
// internal_gradient call overwrites q, B, Hm, V, e, t and gq (rs too when s >= 0), so results must
// be used before the next call.
struct Line {
  int n = 0, nk = 0;
  int32_t* K = nullptr;
  double *Ra = nullptr, *Rb = nullptr, *d = nullptr, *w = nullptr, *q = nullptr, *B = nullptr, *B2 = nullptr;
  double *Hm = nullptr, *V = nullptr, *e = nullptr, *t = nullptr, *gq = nullptr, *rs = nullptr;
};

// g_q = W B Hm+ g at x; with s >= 0 the metric carries the curvature term of
// the distance from r(s). Returns dE/ds = g_q . d.
double internal_gradient(Line& L, const double* x, const double* g, double s) {
  const int n = L.n, nk = L.nk;
  CoordVal(L.q, L.B, L.B2, x, L.K);
  const int64_t np = packed_size(n);
  clear(L.Hm, np, 0.0);
  CoordXX(L.Hm, L.B, L.B, L.w, L.K, n, nk, 0);
  if (s >= 0.0) {
    // The residual from r(s) is taken first, ang2pi then works on the plain differences, and only
    // afterwards do the weights go in; weighted angles would no longer be angles.
    for (int k = 0; k < nk; ++k) L.rs[k] = L.q[k] - (L.Ra[k] + s * L.d[k]);
    ang2pi(L.rs, L.K);
    for (int k = 0; k < nk; ++k) L.rs[k] *= L.w[k];
    CoordXXr(L.Hm, L.B2, L.rs, L.K, n, nk, 0);
  }
  diagm(L.Hm, L.V, L.e, n);
  // At most six directions, the overall translations and rotations, may be lost. Three atoms have
  // n = 9, so fewer than 3 usable eigenvalues mean that the coordinates do not span the internal
  // motions, and the run stops.
  int nu = 0;
  for (int i = 0; i < n; ++i)
    if (L.e[i] >= kMetricEigen) ++nu;
  if (nu < n - 6) stopf(" Nx-Nv=%d\n", n - nu);
  // t = Hm+ g, summed over the kept eigenvectors (rows of V): the projection of g on each one,
  // divided by its eigenvalue.
  clear(L.t, n, 0.0);
  for (int i = 0; i < n; ++i)
    if (L.e[i] >= kMetricEigen) add(L.t, L.V + static_cast<int64_t>(i) * n, n, dot(L.V + static_cast<int64_t>(i) * n, g, n) / L.e[i]);
  clear(L.gq, nk, 0.0);
  CoordMul(L.B, L.t, L.gq, L.K, 0);
  for (int k = 0; k < nk; ++k) L.gq[k] *= L.w[k];
  return dot(L.gq, L.d, nk);
}

// The converted copy of values (Angstrom, degrees) for a printed column.
void print_table(const Line& L, const char* t1, const double* v1, int c1, const char* t2, const double* v2, int c2,
                 const char* t3, const double* v3, int c3) {
  princo(L.K, L.nk, {{t1, v1, c1}, {t2, v2, c2}, {t3, v3, c3}});
}

}  // namespace

// Minimum of f(x) = a x^3 + b x^2 + g0 x, the cubic with f(0) = 0, f(h) = D, f'(0) = g0 and f'(h)
// = g1. h may have either sign but not be zero. With h = 1, D = 0, g0 = -1, g1 = 1: a = 0, b = 1,
// root = 1, so x = 0.5 and f = -0.25.
void cubmin(double h, double D, double g0, double g1, double* x, double* f) {
  const double a = (h * (g0 + g1) - 2.0 * D) / (h * h * h);
  const double b = (3.0 * D - 2.0 * h * g0 - h * g1) / (h * h);
  const double disc = b * b - 3.0 * a * g0;
  // The root with f'' = 2 sqrt(disc) > 0, written without the division by a
  // so that a (nearly) vanishing cubic term gives the parabola's vertex.
  const double root = disc > 0.0 ? std::sqrt(disc) : 0.0;
  // Without a minimum (disc <= 0, or a = 0 with b < 0) the lower end point is returned with f = 0,
  // which the caller reads as failure.
  if (disc > 0.0 && (root + b != 0.0 || a != 0.0)) {
    *x = root + b != 0.0 ? -g0 / (root + b) : (root - b) / (3.0 * a);
    *f = ((a * *x + b) * *x + g0) * *x;
  } else {
    *x = D < 0.0 ? h : 0.0;
    *f = 0.0;
  }
}

void Saddle() {
  int32_t steps = 0;
  MoleculeBlock* mol = nullptr;
  Line L;
  double tol = 0.0;
  int32_t grid = 0;
  double* A = nullptr;
  double *s = nullptr, *gs = nullptr, *X = nullptr, *E = nullptr, *G = nullptr, *Xc = nullptr, *Gc = nullptr;
  double Ec = 0.0;
  if (master) {
    std::printf("\n\n Approximate Saddle Point Search\n");
    double tols[2];
    disk_read(opt::kTolerance, 0, tols, sizeof tols);
    tol = tols[0];
    steps = disk_read_int32(opt::kMaxSteps);
    grid = disk_read_int32(rec::kGrid);
    if (steps < 1) stopf(" SADDLE: $optimize steps=%d (1 or more cycles)\n", steps);
    if (disk_read_int32(path::kN0) < 2) stopf(" SADDLE: two \"molecule\" groups (the two structures) are needed\n");
    mol = rdmol(0, rec::kMolecule);
    const int N = mol->natom, n = 3 * N;
    L.n = n;
    const int cap = 64 * n;
    const int32_t nk0 = disk_read_int32(opt::kNK);
    L.K = arena_alloc<int32_t>(kCoordEntry * (static_cast<int64_t>(cap) + 1));
    // Both end structures one after the other, R_a at A and R_b at A + n; the first n doubles are
    // overwritten as scratch in stage 2.
    A = arena_alloc<double>(2 * static_cast<int64_t>(n));
    disk_read(path::kX0, 0, A, 16 * static_cast<int64_t>(n));
    if (nk0 >= 1) {
      disk_read(opt::kK, 0, L.K, 4 * kCoordEntry * (static_cast<int64_t>(nk0) + 1));
      L.nk = CoordCount(L.K);
    } else {
      L.nk = CoordSet2(L.K, A, A + n, mol->z, N, cap);
      disk_write(opt::kK, 0, L.K, 4 * kCoordEntry * static_cast<int64_t>(L.nk));
    }
    const int nk = L.nk;
    const int64_t np = packed_size(n);
    const int M = steps;
    // One block for all real arrays; the terms follow the pointer assignments below, so a new
    // array needs a change in both. X and G have M + 1 slots, s has room for the predicted next
    // point.
    double* W = arena_alloc<double>(nk * (7 + static_cast<int64_t>(kCoordB) + kCoordB2) + np +
                                    static_cast<int64_t>(n) * n + 2 * n + (2 * M + 1) + 2 * M +
                                    2 * (M + 1) * static_cast<int64_t>(n) + M + 2 * n);
    L.Ra = W, L.Rb = L.Ra + nk, L.d = L.Rb + nk, L.w = L.d + nk, L.q = L.w + nk, L.gq = L.q + nk, L.rs = L.gq + nk;
    L.B = L.rs + nk, L.B2 = L.B + kCoordB * static_cast<int64_t>(nk), L.Hm = L.B2 + kCoordB2 * static_cast<int64_t>(nk);
    L.V = L.Hm + np, L.e = L.V + static_cast<int64_t>(n) * n, L.t = L.e + n;
    s = L.t + n, gs = s + 2 * M + 1, X = gs + 2 * M, G = X + (M + 1) * static_cast<int64_t>(n), E = G + (M + 1) * static_cast<int64_t>(n);
    Xc = E + M, Gc = Xc + n;
    CoordW(L.K, L.w, kWStretch, kWBend, kWTorsion);
    CoordVal(L.Ra, nullptr, nullptr, A, L.K);
    CoordVal(L.Rb, nullptr, nullptr, A + n, L.K);
    for (int k = 0; k < nk; ++k) L.d[k] = L.Rb[k] - L.Ra[k];
    ang2pi(L.d, L.K);
    // R_b is rebuilt after ang2pi has worked on d, so that s = 1 on the line is exactly the R_b
    // that is printed and stored.
    for (int k = 0; k < nk; ++k) L.Rb[k] = L.Ra[k] + L.d[k];
    // The first structure is R_a displaced towards the midpoint targets. Its coordinates are then
    // evaluated again, and the column r-rs shows how far they miss those targets.
    copy(X, A, n);
    for (int k = 0; k < nk; ++k) L.rs[k] = L.Ra[k] + 0.5 * L.d[k];
    displace(X, L.rs, L.w, L.K, n, nk, 1);
    CoordVal(L.q, nullptr, nullptr, X, L.K);
    // gq serves as scratch here, as no gradient has been evaluated yet.
    double* diff = L.gq;
    for (int k = 0; k < nk; ++k) diff[k] = L.q[k] - L.rs[k];
    ang2pi(diff, L.K);
    princo(L.K, nk, {{"ra", L.Ra, 1}, {"r", L.q, 1}, {"rb", L.Rb, 1}, {"rb-ra", L.d, 1}, {"r-rs", diff, 1}});
    s[0] = 0.5;
    disk_alloc(opt::kLineS, 8 * (2 * static_cast<int64_t>(M) + 1));
    disk_alloc(opt::kLineGs, 16 * static_cast<int64_t>(M));
    disk_alloc(opt::kE, 8 * static_cast<int64_t>(M));
    disk_alloc(opt::kX, 8 * static_cast<int64_t>(n) * (M + 1));
    disk_alloc(opt::kG, 8 * static_cast<int64_t>(n) * (M + 1));
    disk_alloc(opt::kHighX, 8 * static_cast<int64_t>(n));
    disk_alloc(opt::kHighG, 8 * static_cast<int64_t>(n));
    disk_alloc(opt::kHighE, 8);
    disk_write(opt::kLineA, 0, L.Ra, 8 * static_cast<int64_t>(nk));
    disk_write(opt::kLineB, 0, L.Rb, 8 * static_cast<int64_t>(nk));
    std::printf("\n\n Stage 1: One-Dimensional Maximization:\n\n");
  }
  // The other processes need the cycle count to run the same loop; their n stays 0 and is used
  // only in master branches.
  mpi_message(&steps, 1, kMsgInt32, 0, 'b');
  int32_t converged = 0;
  const int n = L.n;
  for (int c = 0; c < steps && converged == 0; ++c) {
    if (master) {
      copy(mol->xyz, X + static_cast<int64_t>(n) * c, n);
      przmat(stdout, mol, "mol>", 0);
      prcoord(mol->z, mol->xyz, mol->natom, 0);
      wrmol(rec::kMolecule, mol);
      disk_write_int32(rec::kGridAdapt, c == 0 && grid != 0 ? 1 : 0);
    }
    Energy(1);
    if (!master) {
      // Pairs with the master's broadcast at the end of the cycle. Both must happen once per
      // cycle, or the processes leave the loop at different times.
      mpi_message(&converged, 1, kMsgInt32, 0, 'b');
      continue;
    }
    const int nk = L.nk;
    std::printf("\n Cycle %d:\n", c);
    double* xc = X + static_cast<int64_t>(n) * c;
    double* gc = G + static_cast<int64_t>(n) * c;
    disk_read(rec::kEnergy, 0, E + c, sizeof(double));
    disk_read(rec::kGradient, 0, gc, 8 * static_cast<int64_t>(n));
    gs[c] = internal_gradient(L, xc, gc, s[c]);
    // Kept for the printout, because the sort below may move the newest point out of slot c.
    const double pg = gs[c];
    // Copied before the sort, while xc and gc still point to the newest structure. The first cycle
    // always sets Ec, so its starting value 0 is never compared.
    if (c == 0 || E[c] > Ec) {
      Ec = E[c];
      copy(Xc, xc, n);
      copy(Gc, gc, n);
    }
    // Insertion of the newest slot into the s order.
    for (int i = c; i > 0 && s[i - 1] > s[i]; --i) {
      // All five arrays move together so that a slot keeps describing one structure. Slots 0 to c
      // - 1 are already in order: a new 0.52 after 0.50 and 0.55 takes one swap.
      std::swap(s[i - 1], s[i]);
      std::swap(gs[i - 1], gs[i]);
      std::swap(E[i - 1], E[i]);
      swap(X + static_cast<int64_t>(n) * (i - 1), X + static_cast<int64_t>(n) * i, n);
      swap(G + static_cast<int64_t>(n) * (i - 1), G + static_cast<int64_t>(n) * i, n);
    }
    int k = 0;
    for (int i = 1; i <= c; ++i)
      if (E[i] > E[k]) k = i;
    for (int i = 0; i <= c; ++i)
      std::printf(" %2s s = %11.8lf: E = %11.8lf, g = %11.8lf\n", i == k ? "->" : "", s[i], E[i] - E[k], gs[i]);
    std::printf("  p*g = %11.8lf\n", pg);
    double delta = kFirstStep;
    if (c == 0) {
      // A first step uphill: from s = 0.5 to 0.55 if the energy rises with s, otherwise to 0.45.
      s[1] = gs[0] > 0.0 ? s[0] + kFirstStep : s[0] - kFirstStep;
    } else {
      // At an end of the history only one neighbour exists; inside it, the one on the uphill side
      // is taken, since the maximum lies between the two.
      const int j = k == 0 ? 1 : (k == c ? c - 1 : (gs[k] > 0.0 ? k + 1 : k - 1));
      double f = 0.0;
      // Energies and slopes enter with reversed sign, relative to the highest point, so the
      // minimum of the fit is the energy maximum. Points at s = 0.50 and 0.55 of equal energy with
      // slopes 0.2 and -0.2 give delta = 0.025 and f = -0.0025, a predicted rise of 0.0025.
      cubmin(s[j] - s[k], E[k] - E[j], -gs[k], -gs[j], &delta, &f);
      if (f == 0.0)
        stopf(" SADDLE: the cubic through s = %.8lf and %.8lf has no maximum between or beyond them\n", s[k], s[j]);
      std::printf(" cubic fit: ds = %10.8lf, E = %11.8lf\n", delta, -f);
      s[c + 1] = s[k] + delta;
    }
    // The internal gradient of the highest structure for the table.
    internal_gradient(L, X + static_cast<int64_t>(n) * k, G + static_cast<int64_t>(n) * k, s[k]);
    CoordVal(L.q, nullptr, nullptr, X + static_cast<int64_t>(n) * k, L.K);
    print_table(L, "r", L.q, 1, "rb-ra", L.d, 1, "g(r)", L.gq, 0);
    // Slope and predicted step must both be below the tolerance; in cycle 0 the step is 0.05, so a
    // smaller tolerance cannot end the run there.
    if (tol > std::fabs(gs[k]) && tol > std::fabs(delta)) {
      std::printf("\n CONVERGED!\n");
      converged = 1;
    } else if (c + 1 < steps) {
      double* next = X + static_cast<int64_t>(n) * (c + 1);
      copy(next, X + static_cast<int64_t>(n) * k, n);
      for (int i = 0; i < nk; ++i) L.rs[i] = L.Ra[i] + s[c + 1] * L.d[i];
      displace(next, L.rs, L.w, L.K, n, nk, 1);
    }
    disk_write(opt::kLineS, 0, s, 8 * (static_cast<int64_t>(c) + 2));
    disk_write(opt::kLineGs, 0, gs, 8 * (static_cast<int64_t>(c) + 1));
    disk_write(opt::kE, 0, E, 8 * (static_cast<int64_t>(c) + 1));
    // The next structure is included only if another cycle will evaluate it.
    disk_write(opt::kX, 0, X, 8 * static_cast<int64_t>(n) * (c + (c + 1 < steps ? 2 : 1)));
    disk_write(opt::kG, 0, G, 8 * static_cast<int64_t>(n) * (c + 1));
    disk_write(opt::kHighX, 0, Xc, 8 * static_cast<int64_t>(n));
    disk_write(opt::kHighG, 0, Gc, 8 * static_cast<int64_t>(n));
    disk_write(opt::kHighE, 0, &Ec, sizeof Ec);
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  }
  if (!master) return;
  // True only for NaN: if the first energy is NaN, no later comparison can replace it.
  if (!(Ec == Ec)) stopf(" SADDLE: no structure was evaluated\n");
  std::printf("\n\n Stage 2: Two-Dimensional Saddle Point Search:\n\n");
  const int nk = L.nk;
  // The negative s leaves out the curvature term, so Hm is the plain B^T W B. B, V, e and gq of
  // this call are used below.
  internal_gradient(L, Xc, Gc, -1.0);
  // p = Hm+ B^T W d, |p| = 1.
  double* p = L.t;
  double* bw = L.rs;
  for (int k = 0; k < nk; ++k) bw[k] = L.w[k] * L.d[k];
  double* btwd = A;  // Cartesian scratch
  clear(btwd, n, 0.0);
  CoordMul(L.B, btwd, bw, L.K, 1);
  clear(p, n, 0.0);
  for (int i = 0; i < n; ++i)
    if (L.e[i] >= kMetricEigen)
      add(p, L.V + static_cast<int64_t>(i) * n, n, dot(L.V + static_cast<int64_t>(i) * n, btwd, n) / L.e[i]);
  const double pn = std::sqrt(dot(p, p, n));
  // A zero direction is left as it is instead of being divided by its norm.
  if (pn > 0.0) scale(p, n, 1.0 / pn);
  std::printf(" g*p = %11.8lf\n", dot(p, Gc, n));
  double* bp = L.rs;
  clear(bp, nk, 0.0);
  CoordMul(L.B, p, bp, L.K, 0);
  // The same product in internal coordinates. As p lies in the kept eigenvectors and gq = W B Hm+
  // g, it agrees with the Cartesian value above up to rounding.
  std::printf(" g*p = %11.8lf\n", dot(bp, L.gq, nk));
  CoordVal(L.q, nullptr, nullptr, Xc, L.K);
  print_table(L, "r", L.q, 1, "p(r)", bp, 1, "g(r)", L.gq, 0);
  copy(mol->xyz, Xc, n);
  std::printf("\nMOL> Energy = %17.10lf\n", Ec);
  przmat(stdout, mol, "MOL>", 1);
  std::fflush(stdout);
  // Ra is the head of the block, so this releases all the real arrays, the history included.
  arena_free(L.Ra);
  arena_free(A);
  arena_free(L.K);
  arena_free(mol);
}

}  // namespace qv
