// TRANSIT: path points between a reactant A and a product B, point i on the
// surface where the transit parameter sigma = |q - R0| / (|q - R0| + |q - R1|)
// of its internal coordinates equals i / (P - 1), each interior point
// optimised on its surface: a Lagrange multiplier for the sigma condition,
// a shifted restricted step in the directions that keep sigma, then a move
// along the constraint direction that restores sigma exactly. Points are
// taken in order, each starting from the last structure of the one before.
//
// Options from the "Opt." records ("points", "tolerance", "trust", "exact",
// "steps" = evaluations per point, "coordinates"). Records "Path.X", "Path.E",
// "Path.G", "Path.R0", "Path.R1", "Path.S", "Opt.K", "Opt.Hx", "Opt.Vx",
// "Opt.X", "Opt.G", "Opt.kgrid". Tested by tests/decks/geometry/transit_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/displace.hpp"
#include "geometry/coordinates/hessian_transport.hpp"
#include "geometry/coordinates/model_force_constants.hpp"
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


double amax(const double* v, int64_t n) {
  double a = 0.0;
  for (int64_t i = 0; i < n; ++i) a = std::fmax(a, std::fabs(v[i]));
  return a;
}

}  // namespace

void rrrt(const double* P0, const double* P1, double* sigma, double* Pr, double* Ps, double* alpha, double* beta,
          double* gamma, int nk) {
  const double a0 = dot(P0, P0, nk), a1 = dot(P1, P1, nk);
  const double r0 = std::sqrt(a0), r1 = std::sqrt(a1);
  *sigma = r0 + r1 > 0.0 ? r0 / (r0 + r1) : 0.0;
  const double f = *sigma * (1.0 - *sigma);
  if (f > 1e-9) {
    for (int k = 0; k < nk; ++k) {
      Pr[k] = f / a0 * P0[k] - f / a1 * P1[k];
      Ps[k] = f / a0 * P0[k] + f / a1 * P1[k];
    }
    *alpha = f / a0 - f / a1;
    *beta = (1.0 - 2.0 * *sigma) / f;
    *gamma = -1.0 / f;
  } else if (a0 >= a1) {
    for (int k = 0; k < nk; ++k) Pr[k] = a0 > 0.0 ? P0[k] / a0 : 0.0;
  } else {
    for (int k = 0; k < nk; ++k) Pr[k] = -P1[k] / a1;
  }
}

void trrr(const double* P0, const double* P1, const double* d, double* delta, int nk, double s, double s1) {
  const double u = s1 * s1, v = s * s;
  const double c0 = u * dot(P0, P0, nk) - v * dot(P1, P1, nk);
  const double c1 = u * dot(P0, d, nk) - v * dot(P1, d, nk);
  const double c2 = (u - v) * dot(d, d, nk);
  std::printf(" c=%16.10lf,%16.10lf,%16.10lf\n", c0, c1, c2);
  if (c2 * c2 <= 1e-9) {
    if (c1 == 0.0) {
      std::printf(" TRANSIT: sigma does not change along the direction, no move\n");
      *delta = 0.0;
    } else {
      *delta = -c0 / (2.0 * c1);
    }
    return;
  }
  const double D = c1 * c1 - c0 * c2;
  if (D < 0.0) {
    // No move along d reaches s: go to the nearest approach instead.
    std::printf(" TRANSIT: no move along the direction reaches s=%10.6lf, the nearest is taken\n", s);
    *delta = -c1 / c2;
    return;
  }
  *delta = c1 > 0.0 ? -(c1 - std::sqrt(D)) / c2 : -(c1 + std::sqrt(D)) / c2;
}

namespace {

// The state of one TRANSIT run: options and arrays on the master; P,
// maxSteps and exact on every process.
struct Transit {
  int32_t P = 0, maxSteps = 0, exact = 0, grid = 0;
  double tol = 1e-4, trust[3] = {0.125, 0.015625, 0.03125};
  MoleculeBlock* mol = nullptr;
  int N = 0, n = 0, nk = 0;
  int32_t* K = nullptr;
  double *R0 = nullptr, *R1 = nullptr, *S = nullptr, *w = nullptr, *q = nullptr, *B = nullptr, *P0 = nullptr,
         *P1 = nullptr, *Pr = nullptr, *Ps = nullptr, *Hx = nullptr, *V = nullptr, *x = nullptr, *g = nullptr,
         *xs = nullptr, *qs = nullptr, *t1 = nullptr, *t2 = nullptr, *Hv = nullptr, *Y = nullptr, *h = nullptr,
         *gv = nullptr, *d = nullptr, *dx = nullptr, *BV = nullptr, *gq = nullptr, *tq = nullptr, *E = nullptr;
  int32_t* kgrid = nullptr;
  // along the path
  double R = 0.0, Eprev = 0.0, pred = 0.0, alpha = 0.0, beta = 0.0, gamma = 0.0;
  int level = 0;
  int64_t np = 0;
};

// Options, the two ends, the coordinate list, work arrays, the transit
// parameters of the points and the model Hessian of the reactant (master).
void setup(Transit& tr) {
  std::printf("\n -------------------------------------------\n Synchronous Transit in Internal Coordinates\n"
              " -------------------------------------------\n");
  tr.P = disk_read_int32(opt::kPoints);
  double tols[2];
  disk_read(opt::kTolerance, 0, tols, sizeof tols);
  tr.tol = tols[0];
  disk_read(opt::kTrust, 0, tr.trust, sizeof tr.trust);
  tr.exact = disk_read_int32(opt::kExact);
  tr.maxSteps = disk_read_int32(opt::kMaxSteps);
  tr.grid = disk_read_int32(rec::kGrid);
  tr.mol = rdmol(0, rec::kMolecule);
  MoleculeBlock* mol = tr.mol;
  const int P = tr.P;
  const int N = mol->natom;
  const int n = 3 * N;
  tr.N = N;
  tr.n = n;
  const int N0 = disk_read_int32(path::kN0);
  if (N0 < 2) stopf(" TRANSIT: two \"molecule\" groups (reactant and product) are needed\n");
  if (P < 2) stopf(" TRANSIT: $optimize points=%d (2 or more path points)\n", P);
  const int64_t t = static_cast<int64_t>(P) * n;
  disk_alloc(path::kX, 8 * t);
  disk_alloc(path::kE, 8 * static_cast<int64_t>(P));
  disk_alloc(path::kG, 8 * t);
  double* X0 = arena_alloc<double>(static_cast<int64_t>(n) * N0);
  disk_read(path::kX0, 0, X0, 8 * static_cast<int64_t>(n) * N0);
  disk_write(path::kX, 0, X0, 8 * static_cast<int64_t>(n));
  disk_write(path::kX, 8 * static_cast<int64_t>(n) * (P - 1), X0 + static_cast<int64_t>(n) * (N0 - 1),
             8 * static_cast<int64_t>(n));
  const int cap = 64 * n;
  int32_t* K = tr.K = arena_alloc<int32_t>(kCoordEntry * (static_cast<int64_t>(cap) + 1));
  int& nk = tr.nk;
  const int nK = disk_read_int32(opt::kNK);
  if (nK >= 1) {
    disk_read(opt::kK, 0, K, 4 * kCoordEntry * (static_cast<int64_t>(nK) + 1));
    nk = CoordCount(K);
  } else {
    nk = CoordSet2(K, X0, X0 + static_cast<int64_t>(n) * (N0 - 1), mol->z, N, cap);
  }
  if (nK < 1) disk_write(opt::kK, 0, K, 4 * (kCoordEntry * static_cast<int64_t>(nk) + 1));
  CoordPrn(K);
  const int64_t nn = static_cast<int64_t>(n) * n, np = packed_size(n);
  const int64_t steps = tr.maxSteps > 0 ? tr.maxSteps : 1;
  const int64_t sizes[] = {nk, nk, P, nk, nk, static_cast<int64_t>(kCoordB) * nk, nk, nk, nk, nk, np, nn, n, n, n,
                           nk, n + nk, n + nk, nn, nn, n, n, n, n, nk * static_cast<int64_t>(n), nk, nk, P};
  double** slots[] = {&tr.R0, &tr.R1, &tr.S, &tr.w, &tr.q, &tr.B, &tr.P0, &tr.P1, &tr.Pr, &tr.Ps,
                      &tr.Hx, &tr.V, &tr.x, &tr.g, &tr.xs, &tr.qs, &tr.t1, &tr.t2, &tr.Hv, &tr.Y,
                      &tr.h, &tr.gv, &tr.d, &tr.dx, &tr.BV, &tr.gq, &tr.tq, &tr.E};
  int64_t total = 0;
  for (int64_t size : sizes) total += size;
  double* next = arena_alloc<double>(total);
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    *slots[i] = next;
    next += sizes[i];
  }
  tr.kgrid = arena_alloc<int32_t>(steps);
  double *R0 = tr.R0, *R1 = tr.R1, *S = tr.S, *t1 = tr.t1, *t2 = tr.t2, *Hx = tr.Hx;
  CoordW(K, tr.w, 1.0, 0.25, 0.125);
  CoordVal(R0, nullptr, nullptr, X0, K);
  CoordVal(R1, nullptr, nullptr, X0 + static_cast<int64_t>(n) * (N0 - 1), K);
  for (int k = 0; k < nk; ++k) t1[k] = R1[k] - R0[k];
  ang2pi(t1, K);
  for (int k = 0; k < nk; ++k) R1[k] = R0[k] + t1[k];
  princo(K, nk, {{"Mol. 1", R0, 1}, {"Mol. 2", R1, 1}, {"delta", t1, 1}});
  for (int i = 0; i < P; ++i) S[i] = static_cast<double>(i) / (P - 1);
  disk_write(path::kR0, 0, R0, 8 * static_cast<int64_t>(nk));
  disk_write(path::kR1, 0, R1, 8 * static_cast<int64_t>(nk));
  disk_write(path::kS, 0, S, 8 * static_cast<int64_t>(P));
  CoordVal(tr.q, tr.B, nullptr, X0, K);
  CoordH(K, X0, mol->z, t2);
  clear(Hx, np, 0.0);
  CoordXX(Hx, tr.B, tr.B, t2, K, n, nk, 0);
  disk_write(opt::kHx, 0, Hx, 8 * np);
  clear(tr.E, P, 0.0);
  clear(tr.Ps, nk, 0.0);
}

// Internal differences of x to both ends (wrapped), with q and B at x.
void ends(Transit& tr, const double* at) {
  CoordVal(tr.q, tr.B, nullptr, at, tr.K);
  for (int k = 0; k < tr.nk; ++k) tr.P0[k] = tr.q[k] - tr.R0[k], tr.P1[k] = tr.q[k] - tr.R1[k];
  ang2pi(tr.P0, tr.K);
  ang2pi(tr.P1, tr.K);
}

// The first structure of point i (master): an end as given; an interior
// point from the last structure of the one before, moved onto its sigma.
void start_point(Transit& tr, int i, bool end) {
  const int n = tr.n, nk = tr.nk;
  double *x = tr.x, *q = tr.q, *Pr = tr.Pr, *tq = tr.tq, *S = tr.S;
  if (end) {
    disk_read(path::kX, 8 * static_cast<int64_t>(n) * i, x, 8 * static_cast<int64_t>(n));
  } else {
    disk_read(path::kX, 8 * static_cast<int64_t>(n) * (i - 1), x, 8 * static_cast<int64_t>(n));
    double sigma = 0.0;
    for (int it = 0; it < 16; ++it) {
      ends(tr, x);
      rrrt(tr.P0, tr.P1, &sigma, Pr, tr.Ps, &tr.alpha, &tr.beta, &tr.gamma, nk);
      princo(tr.K, nk,
             {{"R0", tr.R0, 1}, {"R", q, 1}, {"R1", tr.R1, 1}, {"P0", tr.P0, 1}, {"P1", tr.P1, 1}, {"Pr", Pr, 1}});
      double delta = 0.0;
      trrr(tr.P0, tr.P1, Pr, &delta, nk, S[i], 1.0 - S[i]);
      std::printf(" s=%10.6lf, ds=%10.6lf\n", S[i], delta);
      if (std::fabs(delta) < tr.tol) break;
      for (int k = 0; k < nk; ++k) tq[k] = q[k] + delta * Pr[k];
      displace(x, tq, tr.w, tr.K, n, nk, 1);
    }
  }
  disk_write(path::kX, 8 * static_cast<int64_t>(n) * i, x, 8 * static_cast<int64_t>(n));
}

// The energy, gradient (and exact Hessian) of cycle k of point i into the
// path and history records (master).
void store_evaluation(Transit& tr, int i, int k) {
  const int n = tr.n;
  disk_read(rec::kEnergy, 0, tr.E + i, sizeof(double));
  disk_read(rec::kGradient, 0, tr.g, 8 * static_cast<int64_t>(n));
  disk_write(path::kE, 8 * static_cast<int64_t>(i), tr.E + i, sizeof(double));
  disk_write(path::kG, 8 * static_cast<int64_t>(n) * i, tr.g, 8 * static_cast<int64_t>(n));
  disk_write(opt::kX, 8 * static_cast<int64_t>(n) * k, tr.x, 8 * static_cast<int64_t>(n));
  disk_write(opt::kG, 8 * static_cast<int64_t>(n) * k, tr.g, 8 * static_cast<int64_t>(n));
  if (tr.exact != 0) {
    disk_read(rec::kHessian, 0, tr.Hx, 8 * tr.np);
    disk_write(opt::kHx, 0, tr.Hx, 8 * tr.np);
  }
}

// The cycle header, the trust radius from the energy change, and the
// Hessian updated from the history since the last new grid (master).
void update_cycle(Transit& tr, int i, int k, int32_t adapt) {
  const int n = tr.n;
  const double Ek = tr.E[i];
  double& R = tr.R;
  int32_t* kgrid = tr.kgrid;
  if (k == 0) {
    kgrid[0] = 0;
    std::printf("\n\n Optimization Cycle %2d for Point %2d:\n Energy = %16.8lf, Change = %12.8lf/%12.8lf\n"
                " Trust Radius = %10.8lf\n",
                k, i, Ek, 0.0, 0.0, R);
  } else {
    const double dE = Ek - tr.Eprev;
    if (adapt == 0) {
      if (dE > 0.25 * tr.pred) R *= 0.5;
      if (dE < 0.95 * tr.pred) R *= 1.5;
      R = std::fmin(tr.trust[0], std::fmax(tr.trust[1], R));
    }
    std::printf("\n\n Optimization Cycle %2d for Point %2d:\n Energy = %16.8lf, Change = %12.8lf/%12.8lf\n"
                " Trust Radius = %10.8lf\n",
                k, i, Ek, dE, tr.pred, R);
    kgrid[k] = kgrid[k - 1] + (adapt != 0 ? 1 : 0);
    int j = 0;
    while (j < k && kgrid[k - 1 - j] == kgrid[k]) ++j;
    if (tr.exact == 0 && j >= 1) {
      const int mm = j < 4 ? j : 4;
      double* Xh = arena_alloc<double>(2 * static_cast<int64_t>(n) * (mm + 1));
      double* Gh = Xh + static_cast<int64_t>(n) * (mm + 1);
      disk_read(opt::kX, 8 * static_cast<int64_t>(n) * (k - mm), Xh, 8 * static_cast<int64_t>(n) * (mm + 1));
      disk_read(opt::kG, 8 * static_cast<int64_t>(n) * (k - mm), Gh, 8 * static_cast<int64_t>(n) * (mm + 1));
      updateHr(tr.Hx, Xh, Gh, tr.w, tr.K, n, tr.nk, mm + 1, 0);
      arena_free(Xh);
      disk_write(opt::kHx, 0, tr.Hx, 8 * tr.np);
    }
  }
  tr.Eprev = Ek;
}

// The constraint and the nv directions that keep sigma (the constraint
// direction last), rotated to the eigenvectors of the Lagrangian Hessian in
// the first nv - 1; their curvatures in h and gradients in gv (master).
// Returns nv.
int surface_directions(Transit& tr) {
  const int n = tr.n, nk = tr.nk;
  double *B = tr.B, *V = tr.V, *BV = tr.BV, *t1 = tr.t1, *t2 = tr.t2, *gv = tr.gv, *h = tr.h, *Hx = tr.Hx;
  double *Hv = tr.Hv, *Y = tr.Y, *Pr = tr.Pr, *Ps = tr.Ps, *g = tr.g;
  double sigma = 0.0;
  ends(tr, tr.x);
  rrrt(tr.P0, tr.P1, &sigma, Pr, Ps, &tr.alpha, &tr.beta, &tr.gamma, nk);
  const double alpha = tr.alpha, beta = tr.beta, gamma = tr.gamma;
  int nv = 0;
  CoordVN3(V, B, tr.w, Pr, tr.K, &nv, n, nk, 1);
  std::printf("  %3d independent variables\n", nv);
  disk_write(opt::kVx, 0, V, 8 * static_cast<int64_t>(n) * nv);
  // B V_k, Pr.BV_k, Ps.BV_k, V_k^T g.
  for (int a = 0; a < nv; ++a) {
    double* bv = BV + static_cast<int64_t>(nk) * a;
    clear(bv, nk, 0.0);
    CoordMul(B, V + static_cast<int64_t>(n) * a, bv, tr.K, 0);
    t1[a] = dot(Pr, bv, nk);
    t2[a] = dot(Ps, bv, nk);
    gv[a] = dot(V + static_cast<int64_t>(n) * a, g, n);
  }
  const double lambda = t1[nv - 1] != 0.0 ? -gv[nv - 1] / t1[nv - 1] : 0.0;
  if (t1[nv - 1] == 0.0) std::printf(" TRANSIT: the constraint direction does not change sigma, no multiplier\n");
  // Lagrangian Hessian in the directions.
  for (int a = 0; a < nv; ++a) {
    const double* va = V + static_cast<int64_t>(n) * a;
    double* col = h;
    for (int r = 0; r < n; ++r) {
      double s = 0.0;
      for (int c = 0; c < n; ++c) s += Hx[packed_index(r, c)] * va[c];
      col[r] = s;
    }
    for (int b = 0; b <= a; ++b) {
      const double* vb = V + static_cast<int64_t>(n) * b;
      const double value = dot(vb, col, n) +
                           lambda * (alpha * dot(BV + static_cast<int64_t>(nk) * a, BV + static_cast<int64_t>(nk) * b, nk) +
                                     beta * t1[a] * t1[b] + gamma * (t1[a] * t2[b] + t2[a] * t1[b]));
      Y[static_cast<int64_t>(nv) * a + b] = value;
      Y[static_cast<int64_t>(nv) * b + a] = value;
    }
  }
  const int nf = nv - 1;
  for (int a = 0; a < nf; ++a)
    for (int b = 0; b <= a; ++b) Hv[packed_index(a, b)] = Y[static_cast<int64_t>(nv) * a + b];
  const double hlast = Y[static_cast<int64_t>(nv) * nf + nf];
  double* Z = Y;  // eigenvectors of the leading block, nf x nf
  double* hv = Hv + packed_size(nf) + 1;
  if (nf > 0) diagm(Hv, Z, hv, nf);
  // Rotated directions into BV's room as Cartesian vectors (n each).
  double* W2 = arena_alloc<double>(static_cast<int64_t>(n) * nv);
  for (int a = 0; a < nf; ++a) {
    double* out = W2 + static_cast<int64_t>(n) * a;
    clear(out, n, 0.0);
    for (int b = 0; b < nf; ++b) add(out, V + static_cast<int64_t>(n) * b, n, Z[static_cast<int64_t>(nf) * a + b]);
  }
  copy(W2 + static_cast<int64_t>(n) * nf, V + static_cast<int64_t>(n) * nf, n);
  copy(V, W2, static_cast<int64_t>(n) * nv);
  arena_free(W2);
  for (int a = 0; a < nf; ++a) h[a] = hv[a];
  h[nf] = hlast;
  for (int a = 0; a < nv; ++a) gv[a] = dot(V + static_cast<int64_t>(n) * a, g, n);
  return nv;
}

// The largest internal gradient within the surface (the first nf
// directions), weighted; into gq (master).
double surface_gradient(Transit& tr, int nf) {
  const int n = tr.n, nk = tr.nk;
  double *dx = tr.dx, *gq = tr.gq, *t1 = tr.t1;
  clear(dx, n, 0.0);
  for (int a = 0; a < nf; ++a) add(dx, tr.V + static_cast<int64_t>(n) * a, n, tr.gv[a]);
  clear(gq, nk, 0.0);
  CoordMul(tr.B, dx, gq, tr.K, 0);
  for (int c = 0; c < nk; ++c) gq[c] *= tr.w[c];
  clear(t1, n, 0.0);
  CoordMul(tr.B, t1, gq, tr.K, 1);
  const double gmax = amax(gq, nk);
  std::printf(" Gradient     = %9.7lf, %9.7lf (cart)\n", gmax, amax(t1, n));
  return gmax;
}

// The shifted step d of the first nf directions with shift mu; returns its
// largest internal change (dx, tq hold the step).
double shifted_step(Transit& tr, int nf, double mu) {
  const int n = tr.n;
  clear(tr.dx, n, 0.0);
  for (int a = 0; a < nf; ++a) {
    tr.d[a] = -tr.gv[a] / (tr.h[a] + mu);
    add(tr.dx, tr.V + static_cast<int64_t>(n) * a, n, tr.d[a]);
  }
  clear(tr.tq, tr.nk, 0.0);
  CoordMul(tr.B, tr.dx, tr.tq, tr.K, 0);
  return amax(tr.tq, tr.nk);
}

// x moved from the saved structure xs by the step d of all nv directions,
// through the internal targets tq.
void move_structure(Transit& tr, int nv) {
  const int n = tr.n;
  clear(tr.dx, n, 0.0);
  for (int a = 0; a < nv; ++a) add(tr.dx, tr.V + static_cast<int64_t>(n) * a, n, tr.d[a]);
  copy(tr.tq, tr.qs, tr.nk);
  CoordMul(tr.B, tr.dx, tr.tq, tr.K, 0);
  copy(tr.x, tr.xs, n);
  add(tr.x, tr.dx, n, 1.0);
  displace(tr.x, tr.tq, tr.w, tr.K, n, tr.nk, 1);
}

// The step of point i on its surface (master): the restricted shifted step
// within the surface, then the move along the constraint direction that
// puts sigma back on target; the predicted change and the new structure.
void surface_step(Transit& tr, int i, int nv) {
  const int n = tr.n, nk = tr.nk, nf = nv - 1;
  double *x = tr.x, *xs = tr.xs, *q = tr.q, *qs = tr.qs, *d = tr.d, *h = tr.h, *gv = tr.gv, *dx = tr.dx;
  double *t1 = tr.t1, *t2 = tr.t2, *tq = tr.tq, *B = tr.B, *V = tr.V, *S = tr.S;
  int32_t* K = tr.K;
  const double R = tr.R;
  double hmin = 0.0;
  for (int a = 0; a < nf; ++a) hmin = std::fmin(hmin, h[a]);
  const double len0 = hmin < 0.0 ? 0.0 : shifted_step(tr, nf, 0.0);
  if (hmin >= 0.0) std::printf(" Displacement = %9.7lf, %9.7lf (cart)\n", len0, amax(dx, n));
  if (hmin < 0.0 || len0 > R) {
    double lo = hmin < 0.0 ? 1.0000001 * std::fabs(hmin) : 0.0, hi = 1e7 + lo, mid = lo;
    while (hi - lo > 1e-7 * hi) {
      mid = 0.5 * (lo + hi);
      if (shifted_step(tr, nf, mid) > R)
        lo = mid;
      else
        hi = mid;
    }
    shifted_step(tr, nf, mid);
    std::printf(" Lagrangian = %10.6lf\n", mid);
  }
  d[nf] = 0.0;
  // Back onto sigma = s along the last direction.
  copy(xs, x, n);
  copy(qs, q, nk);
  double* bl = tr.BV + static_cast<int64_t>(nk) * nf;
  clear(bl, nk, 0.0);
  CoordMul(B, V + static_cast<int64_t>(n) * nf, bl, K, 0);
  move_structure(tr, nv);
  for (int it = 0; it < 16; ++it) {
    ends(tr, x);
    double delta = 0.0;
    trrr(tr.P0, tr.P1, bl, &delta, nk, S[i], 1.0 - S[i]);
    std::printf(" s=%10.6lf, ds=%10.6lf\n", S[i], delta);
    if (std::fabs(delta) < tr.tol || !std::isfinite(delta)) break;
    d[nf] += delta;
    move_structure(tr, nv);
  }
  CoordVal(q, B, nullptr, xs, K);  // B of the saved structure again
  double& pred = tr.pred;
  pred = 0.0;
  std::printf("    i     g(i)       h(i)       d(i)   \n");
  for (int a = 0; a < nv; ++a) {
    pred += 0.5 * h[a] * d[a] * d[a] + gv[a] * d[a];
    std::printf("%5d %10.6lf %10.6lf %10.6lf \n", a + 1, gv[a], h[a], d[a]);
  }
  clear(dx, n, 0.0);
  for (int a = 0; a < nv; ++a) add(dx, V + static_cast<int64_t>(n) * a, n, d[a]);
  clear(t1, nk, 0.0);
  CoordMul(B, dx, t1, K, 0);
  std::printf(" Displacement = %9.7lf, %9.7lf (cart)\n", amax(t1, nk), amax(dx, n));
  move_structure(tr, nv);
  CoordVal(t2, nullptr, nullptr, x, K);
  for (int c = 0; c < nk; ++c) t2[c] -= qs[c];
  ang2pi(t2, K);
  for (int c = 0; c < n; ++c) dx[c] = x[c] - xs[c];
  std::printf(" Displacement = %9.7lf, %9.7lf (cart)\n", amax(t2, nk), amax(dx, n));
  princo(K, nk, {{"Old value", qs, 1}, {"Gradient", tr.gq, 0}, {"Change", t2, 1}, {"New value", tq, 1}});
  bool finite = true;
  for (int c = 0; c < n; ++c) finite = finite && std::isfinite(x[c]);
  if (!finite) stopf(" TRANSIT: the step of point %d is not finite\n", i);
  disk_write(path::kX, 8 * static_cast<int64_t>(n) * i, x, 8 * static_cast<int64_t>(n));
}

// The grid of the next evaluation from the gradient level (master): a new
// grid once the gradient has fallen a decade below the level so far.
int32_t next_grid(Transit& tr, int k, double gmax) {
  int32_t adapt = 0;
  const int L = static_cast<int>(std::log10(gmax + 1e-10));
  if (k == 0) {
    tr.level = L;
    adapt = 0;
  } else {
    adapt = tr.grid != 0 && L < tr.level ? 1 : 0;
    const int low = tr.level < L ? tr.level : L;
    tr.level = L > low + 1 ? L : low;
  }
  return adapt;
}

// The final path (master).
void report_path(Transit& tr) {
  const int n = tr.n, P = tr.P;
  MoleculeBlock* mol = tr.mol;
  double* X = arena_alloc<double>(static_cast<int64_t>(n) * P);
  disk_read(path::kX, 0, X, 8 * static_cast<int64_t>(n) * P);
  for (int i = 0; i < P; ++i) {
    copy(mol->xyz, X + static_cast<int64_t>(n) * i, n);
    przmat(stdout, mol, "PATH>", 0);
  }
  for (int i = 0; i < P; ++i) prcoord(mol->z, X + static_cast<int64_t>(n) * i, tr.N, 0);
  if (tr.maxSteps > 0) prscan(tr.S, tr.E, nullptr, P);
  std::fflush(stdout);
  arena_free(mol);
}

}  // namespace

void TransitR() {
  Transit tr;
  if (master) setup(tr);
  int32_t head[2] = {tr.P, tr.maxSteps};
  mpi_message(head, 2, kMsgInt32, 0, 'b');
  tr.P = head[0], tr.maxSteps = head[1];

  tr.R = tr.trust[2];
  tr.np = static_cast<int64_t>(tr.n) * (tr.n + 1) / 2;
  for (int i = 0; i < tr.P; ++i) {
    const bool end = i == 0 || i == tr.P - 1;
    int32_t adapt = 0;
    if (master) {
      start_point(tr, i, end);
      adapt = tr.grid;
    }
    for (int k = 0; k < tr.maxSteps; ++k) {
      if (master) {
        MoleculeBlock* mol = tr.mol;
        copy(mol->xyz, tr.x, tr.n);
        wrmol(rec::kMolecule, mol);
        przmat(stdout, mol, "mol>", 0);
        prcoord(mol->z, mol->xyz, tr.N, 0);
        disk_write_int32(rec::kGridAdapt, adapt);
      }
      mpi_message(&tr.exact, 1, kMsgInt32, 0, 'b');
      Energy(tr.exact != 0 ? 2 : 1);
      int32_t converged = 0;
      if (master) store_evaluation(tr, i, k);
      if (end) {
        if (master) std::printf("\n\n Point %2d:\n Energy = %16.8lf, no optimization\n\n", i, tr.E[i]);
        break;
      }
      if (master) {
        update_cycle(tr, i, k, adapt);
        const int nv = surface_directions(tr);
        const double gmax = surface_gradient(tr, nv - 1);
        converged = tr.tol > gmax ? 1 : 0;
        if (converged == 0)
          surface_step(tr, i, nv);
        else
          std::printf(" CONVERGED in %d steps!\n", k);
        adapt = next_grid(tr, k, gmax);
        MoleculeBlock* mol = tr.mol;
        copy(mol->xyz, tr.x, tr.n);
        przmat(stdout, mol, "MOL>", 0);
        prcoord(mol->z, mol->xyz, tr.N, 0);
        if (converged != 0) std::printf("MOL> Energy = %17.10lf\n", tr.E[i]);
        std::fflush(stdout);
      }
      mpi_message(&converged, 1, kMsgInt32, 0, 'b');
      if (converged != 0) break;
    }
  }

  if (master) report_path(tr);
}

}  // namespace qv
