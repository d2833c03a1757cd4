// PATHR: a chain of P structures optimised in redundant internal coordinates
// into a minimum-energy path. Each point has its own coordinate list; the
// equations of every point (its gradient across the tangent, or the whole
// gradient for a free point: the climbing one and relaxed ends) and the equal
// spacing of neighbours form one least-squares system, solved by one
// restricted Gauss-Newton step per cycle in the non-redundant variables of
// every point (eigenvectors of B^T W B scaled by 1/sqrt(e)), so that the
// trust radius bounds the weighted internal length of the chain's step.
// Hessians: the model ones, BFGS-updated along the chain and over the cycle,
// carried to each new structure in their internal form, or the exact ones.
//
// Options from the "Opt." records as for PATHX. Records "Path.X", "Path.E",
// "Path.G", "Path.Xo", "Path.Go", "Path.H", "Path.W", "Path.V", "Path.K",
// "Path.NK", "Path.wx". Tested by the decks tests/decks/geometry/pathr_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/displace.hpp"
#include "geometry/coordinates/model_force_constants.hpp"
#include "geometry/drivers/chain_options.hpp"
#include "geometry/drivers/chain_steps.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kVariable = 1e-7;


// Per point of a cycle (master).
struct ChainPoint {
  int32_t* K;
  int nk;
  double *w, *q, *B, *B2, *gq, *V, *Ginv;
  int l;
};


// The master's working state of the chain; options on every process.
struct ChainR {
  ChainOptions o;
  int64_t np = 0, nn = 0, t = 0, rows = 0;
  int cap = 0;
  int64_t kslot = 0;
  double *X = nullptr, *E = nullptr, *G = nullptr, *H = nullptr, *Xo = nullptr, *Go = nullptr, *m = nullptr,
         *F = nullptr, *A = nullptr, *S = nullptr, *s = nullptr, *Fn = nullptr, *M = nullptr, *U = nullptr,
         *lam = nullptr, *b = nullptr, *gam = nullptr, *d = nullptr, *dX = nullptr, *Jx = nullptr, *Jp = nullptr,
         *Jf = nullptr, *v = nullptr, *work = nullptr;
  int32_t *flags = nullptr, *Kall = nullptr, *NK = nullptr;
  ChainPoint* pts = nullptr;
  double R = 0.0, s0 = 0.0;
  int climb = -1;
};

// Records, work arrays, point slots, masses and the starting chain (master).
void setup(ChainR& ch) {
  const int P = ch.o.P, n = ch.o.n, N = ch.o.N, cap = ch.cap;
  const int64_t np = ch.np, nn = ch.nn, t = ch.t, rows = ch.rows, kslot = ch.kslot;
  disk_alloc(path::kX, 8 * t);
  disk_alloc(path::kE, 8 * static_cast<int64_t>(P));
  disk_alloc(path::kG, 8 * t);
  disk_alloc(path::kXo, 8 * t);
  disk_alloc(path::kGo, 8 * t);
  disk_alloc(path::kH, 8 * np * P);
  disk_alloc(path::kW, 8 * np * P);
  disk_alloc(path::kV, 8 * nn * P);
  disk_alloc(path::kK, 4 * kslot * P);
  disk_alloc(path::kNK, 4 * static_cast<int64_t>(P));
  disk_alloc(path::kWx, 8 * static_cast<int64_t>(n));
  const int64_t perPoint = 2 * static_cast<int64_t>(cap) + 2 * cap + static_cast<int64_t>(kCoordB) * cap +
                           static_cast<int64_t>(kCoordB2) * cap + nn + np;
  const int64_t sizes[] = {t, P, t, np * P, t, t, n, rows, rows * t, P * t, P, P, packed_size(t), t * t,
                           t, t, t, t, t, nn, nn, nn, 12 * static_cast<int64_t>(n), perPoint * P};
  double** slots[] = {&ch.X, &ch.E, &ch.G, &ch.H, &ch.Xo, &ch.Go, &ch.m, &ch.F, &ch.A, &ch.S, &ch.s, &ch.Fn,
                      &ch.M, &ch.U, &ch.lam, &ch.b, &ch.gam, &ch.d, &ch.dX, &ch.Jx, &ch.Jp, &ch.Jf, &ch.v, &ch.work};
  carve_block(slots, sizes, sizeof sizes / sizeof sizes[0]);
  ch.Kall = arena_alloc<int32_t>(kslot * P + 2 * static_cast<int64_t>(P));
  ch.NK = ch.Kall + kslot * P;
  ch.flags = ch.NK + P;
  ch.pts = static_cast<ChainPoint*>(memm(nullptr, static_cast<int64_t>(sizeof(ChainPoint)) * P, 1));
  for (int i = 0; i < P; ++i) {
    ChainPoint& c = ch.pts[i];
    c.K = ch.Kall + kslot * i;
    double* base = ch.work + perPoint * i;
    c.w = base, c.q = c.w + cap, c.gq = c.q + cap, c.B = c.gq + cap, c.B2 = c.B + static_cast<int64_t>(kCoordB) * cap;
    c.V = c.B2 + static_cast<int64_t>(kCoordB2) * cap, c.Ginv = c.V + nn;
    ch.flags[i] = 1;
  }
  if (ch.o.minimize[0] != 0) ch.flags[0] = 0;
  if (ch.o.minimize[1] != 0) ch.flags[P - 1] = 0;
  for (int a = 0; a < N; ++a)
    for (int k = 0; k < 3; ++k) ch.m[3 * a + k] = ch.o.massw != 0 ? ch.o.mol->mass[a] : 1.0;
  ch.R = ch.o.trust[2];

  disk_write(path::kWx, 0, ch.m, 8 * static_cast<int64_t>(n));
  start_chain(ch.X, ch.m, ch.o.mol, n, P, cap);
  std::fflush(stdout);
}

// Point data of a cycle (master): lists, weights, metric and the variables
// (eigenvectors of the metric over 1/sqrt(e)); model Hessians at cycle 0.
void point_variables(ChainR& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n, N = ch.o.N, cap = ch.cap;
  const int64_t np = ch.np, nn = ch.nn, kslot = ch.kslot;
  MoleculeBlock* mol = ch.o.mol;
  ChainPoint* pts = ch.pts;
  double *X = ch.X, *H = ch.H, *Jx = ch.Jx, *Jp = ch.Jp, *lam = ch.lam;
  int32_t *Kall = ch.Kall, *NK = ch.NK;
  if (cycle == 0) {
    for (int i = 0; i < P; ++i) {
      for (int64_t k = 0; k < kslot; ++k) pts[i].K[k] = 0;
      NK[i] = CoordSet(pts[i].K, X + static_cast<int64_t>(n) * i, mol->z, N, cap);
    }
    disk_write(path::kK, 0, Kall, 4 * kslot * P);
    disk_write(path::kNK, 0, NK, 4 * static_cast<int64_t>(P));
  } else {
    disk_read(path::kK, 0, Kall, 4 * kslot * P);
    disk_read(path::kNK, 0, NK, 4 * static_cast<int64_t>(P));
  }
  for (int i = 0; i < P; ++i) {
    ChainPoint& c = pts[i];
    c.nk = NK[i];
    CoordW(c.K, c.w, 1.0, 0.25, 0.125);
    CoordVal(c.q, c.B, c.B2, X + static_cast<int64_t>(n) * i, c.K);
    double* Gm = Jx;  // packed metric, then eigenvectors in Jp
    clear(Gm, np, 0.0);
    CoordXX(Gm, c.B, c.B, c.w, c.K, n, c.nk, 0);
    diagm(Gm, Jp, lam, n);
    c.l = 0;
    clear(c.V, nn, 0.0);
    clear(c.Ginv, np, 0.0);
    for (int k = 0; k < n; ++k) {
      if (!(lam[k] > kVariable)) continue;
      const double* e = Jp + static_cast<int64_t>(n) * k;
      add(c.V + static_cast<int64_t>(n) * c.l, e, n, 1.0 / std::sqrt(lam[k]));
      for (int r = 0; r < n; ++r)
        for (int q = 0; q <= r; ++q) c.Ginv[packed_index(r, q)] += e[r] * e[q] / lam[k];
      ++c.l;
    }
    std::printf(" %4d internal coordinates, %3d variables for structure %2d\n", c.nk, c.l, i);
    if (c.l < n - 6) stopf(" PATHR: the coordinates of structure %d span %d of %d directions\n", i, c.l, n - 6);
    disk_write(path::kW, 8 * np * i, c.Ginv, 8 * np);
    disk_write(path::kV, 8 * nn * i, c.V, 8 * nn);
  }
  if (cycle == 0) {
    for (int i = 0; i < P; ++i) {
      ChainPoint& c = pts[i];
      CoordH(c.K, X + static_cast<int64_t>(n) * i, mol->z, c.gq);
      double* Hi = H + np * i;
      clear(Hi, np, 0.0);
      CoordXX(Hi, c.B, c.B, c.gq, c.K, n, c.nk, 0);
    }
    disk_write(path::kH, 0, H, 8 * np * P);
  }
}

// Energies (and exact Hessians) of all points into the path records. Collective.
void evaluate_points(ChainR& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n;
  const int64_t np = ch.np;
  MoleculeBlock* mol = ch.o.mol;
  for (int i = 0; i < P; ++i) {
    if (master) {
      std::printf("\n\n Structure #%2d:\n\n", i);
      copy(mol->xyz, ch.X + static_cast<int64_t>(n) * i, n);
      wrmol(rec::kMolecule, mol);
      disk_write_int32(rec::kGridAdapt, ch.o.grid != 0 && cycle == 0 ? 1 : 0);
    }
    Energy(ch.o.exact != 0 ? 2 : 1);
    if (master) {
      double e = 0.0;
      disk_read(rec::kEnergy, 0, &e, sizeof e);
      disk_read(rec::kGradient, 0, ch.v, 8 * static_cast<int64_t>(n));
      disk_write(path::kE, 8 * static_cast<int64_t>(i), &e, sizeof e);
      disk_write(path::kG, 8 * static_cast<int64_t>(n) * i, ch.v, 8 * static_cast<int64_t>(n));
      if (ch.o.exact != 0) {
        disk_read(rec::kHessian, 0, ch.Jx, 8 * np);
        disk_write(path::kH, 8 * np * i, ch.Jx, 8 * np);
      }
    }
    nextmol(i, cycle == 0 ? (i + 1 < P ? i : 0) : (i + 1 < P ? i + 1 : 0));
  }
}

// The chain of this cycle from the records, the last one kept, the climbing
// point chosen at cycle 0, internal gradients of every point (master).
void read_cycle(ChainR& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n;
  const int64_t np = ch.np, t = ch.t;
  double *X = ch.X, *E = ch.E, *G = ch.G, *H = ch.H, *lam = ch.lam;
  std::printf("\n\n Optimization Cycle %2d:\n", cycle);
  disk_read(path::kX, 0, X, 8 * t);
  disk_read(path::kE, 0, E, 8 * static_cast<int64_t>(P));
  disk_read(path::kG, 0, G, 8 * t);
  disk_read(path::kH, 0, H, 8 * np * P);
  if (cycle > 0) {
    disk_read(path::kXo, 0, ch.Xo, 8 * t);
    disk_read(path::kGo, 0, ch.Go, 8 * t);
  }
  disk_write(path::kXo, 0, X, 8 * t);
  disk_write(path::kGo, 0, G, 8 * t);
  if (cycle == 0 && ch.o.maximize != 0) {
    ch.climb = static_cast<int>(imax(E, P));
    ch.flags[ch.climb] = 0;
    std::printf(" point %2d is chosen for maximization\n", ch.climb);
    if (ch.climb == 0 || ch.climb == P - 1) stopf("\n nmax=%d!\n", ch.climb);
  }
  for (int i = 0; i < P; ++i) {
    ChainPoint& c = ch.pts[i];
    const double* xi = X + static_cast<int64_t>(n) * i;
    CoordVal(c.q, c.B, c.B2, xi, c.K);
    CoordGr(c.gq, G + static_cast<int64_t>(n) * i, xi, c.B, c.w, c.K, n, c.nk);
    if (ch.o.exact != 0) {
      for (int k = 0; k < c.nk; ++k) lam[k] = -c.gq[k];
      CoordXXr(H + np * i, c.B2, lam, c.K, n, c.nk, 0);
    }
  }
}

// Internal differences of point i between two structures, in point i's
// coordinates: dq, dgq; then dx, h = H dx, hq and y.
struct Differences {
  double *dq, *dgq, *qj, *hq, *dx, *h, *y;
};

void differences(const ChainR& ch, const Differences& df, int i, const double* xa, const double* ga,
                 const double* xb, const double* gb) {
  const int n = ch.o.n;
  const ChainPoint& c = ch.pts[i];
  double *dq = df.dq, *dgq = df.dgq, *qj = df.qj;
  double* Brow = arena_alloc<double>(static_cast<int64_t>(kCoordB) * c.nk + 2 * static_cast<int64_t>(c.nk));
  double* gqa = Brow + static_cast<int64_t>(kCoordB) * c.nk;
  double* gqb = gqa + c.nk;
  CoordVal(dq, Brow, nullptr, xb, c.K);
  CoordGr(gqb, gb, xb, Brow, c.w, c.K, n, c.nk);
  CoordVal(qj, Brow, nullptr, xa, c.K);
  CoordGr(gqa, ga, xa, Brow, c.w, c.K, n, c.nk);
  for (int k = 0; k < c.nk; ++k) dq[k] -= qj[k], dgq[k] = gqb[k] - gqa[k];
  ang2pi(dq, c.K);
  arena_free(Brow);
  const double* xi = ch.X + static_cast<int64_t>(n) * i;
  CoordXr(df.dx, dq, xi, c.B, c.w, c.K, n, c.nk);
  chain_packed_times(df.h, ch.H + ch.np * i, df.dx, n);
  CoordGr(df.hq, df.h, xi, c.B, c.w, c.K, n, c.nk);
  clear(df.y, n, 0.0);
  CoordMul(c.B, df.y, dgq, c.K, 1);
}

// BFGS updates of the point Hessians along the chain and over the cycle,
// and the trust radius from the ratios of the last cycle (master).
void update_hessians(ChainR& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n, N = ch.o.N, cap = ch.cap, exact = ch.o.exact;
  const int64_t np = ch.np;
  const double tol = ch.o.tol;
  const double* trust = ch.o.trust;
  double *X = ch.X, *G = ch.G, *H = ch.H, *Xo = ch.Xo, *Go = ch.Go, *v = ch.v;
  double& R = ch.R;
  Differences df{};
  df.dq = arena_alloc<double>(4 * static_cast<int64_t>(cap));
  df.dgq = df.dq + cap;
  df.qj = df.dgq + cap;
  df.hq = df.qj + cap;
  df.dx = v;
  df.h = v + n;
  df.y = v + 2 * static_cast<int64_t>(n);
  const double *dgq = df.dgq, *hq = df.hq, *dx = df.dx, *h = df.h, *y = df.y;
  for (int i = 0; i < P; ++i) {
    const int a = i == 0 ? 0 : i - 1, c2 = i == P - 1 ? P - 1 : i + 1;
    differences(ch, df, i, X + static_cast<int64_t>(n) * a, G + static_cast<int64_t>(n) * a,
                X + static_cast<int64_t>(n) * c2, G + static_cast<int64_t>(n) * c2);
    const int nk = ch.pts[i].nk;
    const double hh = dot(hq, hq, nk);
    if (hh >= tol * tol) std::printf(" pt. %2d:     ratio    = %9.6lf\n", i, dot(dgq, hq, nk) / hh);
    if (exact == 0 && dot(dx, dx, n) >= tol * tol) bfgs_update(H + np * i, dx, y, h, n, false);
  }
  if (cycle > 0) {
    double D = 0.0;
    for (int i = 0; i < P; ++i) {
      const int64_t o = static_cast<int64_t>(n) * i;
      differences(ch, df, i, Xo + o, Go + o, X + o, G + o);
      const int nk = ch.pts[i].nk;
      const double hh = dot(hq, hq, nk);
      if (hh > tol * tol) {
        const double ratio = dot(dgq, hq, nk) / hh;
        std::printf(" pt. %2d: trust test   = %9.6lf\n", i, ratio);
        if (std::fabs(ratio - 1.0) > D) D = std::fabs(ratio - 1.0);
      }
      if (exact == 0) {
        std::printf("dx:\n");
        prmat(dx, 3, N, 0);
        std::printf("yx:\n");
        prmat(y, 3, N, 0);
        std::printf("zx:\n");
        prmat(h, 3, N, 0);
        if (dot(dx, dx, n) >= tol * tol) {
          std::printf(" update H\n");
          bfgs_update(H + np * i, dx, y, h, n, false);
        }
      }
    }
    if (D < 0.2) R *= 2.0;
    if (D > 0.4) R *= 0.5;
    R = std::fmin(trust[0], std::fmax(trust[1], R));
  }
  arena_free(df.dq);
  std::printf(" trust radius = %9.6lf\n", R);
}

// The chain equations (master): per point its equations F and their
// Jacobian rows A, the spacings s to its neighbours and their derivatives
// S, then one spacing row per point that is not free.
void chain_equations(ChainR& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n;
  const int64_t np = ch.np, t = ch.t, rows = ch.rows;
  double *X = ch.X, *E = ch.E, *G = ch.G, *H = ch.H, *m = ch.m, *F = ch.F, *A = ch.A, *S = ch.S, *s = ch.s;
  double *Fn = ch.Fn, *Jx = ch.Jx, *Jp = ch.Jp, *Jf = ch.Jf, *v = ch.v;
  const int32_t* flags = ch.flags;
  double& s0 = ch.s0;
  clear(F, rows, 0.0);
  clear(A, rows * t, 0.0);
  clear(S, P * t, 0.0);
  clear(s, P, 0.0);
  double* dspx = v;
  double* dsfx = v + n;
  double* dspp = v + 2 * static_cast<int64_t>(n);
  double* dsff = v + 3 * static_cast<int64_t>(n);
  for (int i = 0; i < P; ++i) {
    ChainPoint& c = ch.pts[i];
    const int64_t o = static_cast<int64_t>(n) * i;
    const bool prev = i > 0, next = i < P - 1;
    double sp = 0.0, sf = 0.0;
    PathEqR(F + o, Jx, Jp, Jf, &sp, &sf, dspx, dsfx, dspp, dsff, X + o, G + o, H + np * i,
            prev ? X + o - n : nullptr, next ? X + o + n : nullptr, m, c.w, c.K, n, c.nk, prev ? 1 : 0,
            next ? 1 : 0, flags[i]);
    Fn[i] = std::sqrt(dot(F + o, F + o, n));
    for (int r = 0; r < n; ++r) {
      double* row = A + (o + r) * t;
      copy(row + o, Jx + static_cast<int64_t>(n) * r, n);
      if (prev) copy(row + o - n, Jp + static_cast<int64_t>(n) * r, n);
      if (next) copy(row + o + n, Jf + static_cast<int64_t>(n) * r, n);
    }
    if (prev) {
      add(S + t * i + o, dspx, n, 0.5);
      add(S + t * i + o - n, dspp, n, 0.5);
      s[i] += 0.5 * sp;
    }
    if (next) {
      add(S + t * (i + 1) + o, dsfx, n, 0.5);
      add(S + t * (i + 1) + o + n, dsff, n, 0.5);
      s[i + 1] += 0.5 * sf;
    }
  }
  if (cycle == 0) {
    s0 = 0.0;
    for (int j = 1; j < P; ++j) s0 += s[j];
    s0 /= P - 1;
    std::printf(" s0=%12.8lf\n", s0);
  }
  for (int i = 0; i < P; ++i) {
    if (flags[i] == 0) continue;
    double* row = A + (t + i) * t;
    if (i == 0) {
      F[t] = s[1] - s0;
      copy(row, S + t, t);
    } else if (i < P - 1) {
      F[t + i] = s[i + 1] - s[i];
      copy(row, S + t * (i + 1), t);
      add(row, S + t * i, t, -1.0);
    } else {
      F[t + i] = s0 - s[P - 1];
      add(row, S + t * (P - 1), t, -1.0);
    }
  }
  // A relaxed end no longer couples to the rest of the chain.
  for (int end = 0; end < 2; ++end) {
    const int e = end == 0 ? 0 : P - 1;
    if (flags[e] != 0 || e == ch.climb) continue;
    const int64_t o = static_cast<int64_t>(n) * e;
    for (int64_t r = 0; r < rows; ++r) {
      if (r >= o && r < o + n) continue;
      clear(A + r * t + o, n, 0.0);
    }
  }
  for (int i = 0; i < P; ++i)
    std::printf(" pt. %2d: s = %12.8lf, E = %14.9lf, g = %12.9lf\n", i, s[i], E[i], Fn[i]);
}

// The restricted Gauss-Newton step of the chain in the variables of every
// point, back in Cartesian coordinates in dX (master).
void chain_step(ChainR& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n;
  const int64_t t = ch.t, rows = ch.rows;
  double *F = ch.F, *A = ch.A, *M = ch.M, *U = ch.U, *lam = ch.lam, *b = ch.b, *gam = ch.gam, *d = ch.d;
  double* dX = ch.dX;
  const ChainPoint* pts = ch.pts;
  // Normal equations in the variables of every point.
  for (int64_t i = 0; i < t; ++i) {
    double sb = 0.0;
    for (int64_t r = 0; r < rows; ++r) sb += A[r * t + i] * F[r];
    b[i] = sb;
  }
  // AV = A times the block-diagonal variable vectors (columns by point).
  double* AV = arena_alloc<double>(rows * t);
  for (int64_t r = 0; r < rows; ++r)
    for (int j = 0; j < P; ++j) {
      const double* Vj = pts[j].V;
      const double* a = A + r * t + static_cast<int64_t>(n) * j;
      double* out = AV + r * t + static_cast<int64_t>(n) * j;
      for (int k = 0; k < n; ++k) out[k] = dot(a, Vj + static_cast<int64_t>(n) * k, n);
    }
  for (int64_t i = 0; i < t; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      double sa = 0.0;
      for (int64_t r = 0; r < rows; ++r) sa += AV[r * t + i] * AV[r * t + j];
      M[packed_size(i) + j] = sa;
    }
  arena_free(AV);
  diagm(M, U, lam, static_cast<int>(t));
  int L = 0;
  for (int i = 0; i < P; ++i) L += pts[i].l;
  const int64_t low = t - L;
  // Back to Cartesian vectors, block by block.
  for (int64_t k = 0; k < t; ++k) {
    double* u = U + t * k;
    for (int j = 0; j < P; ++j) {
      double* uj = u + static_cast<int64_t>(n) * j;
      clear(dX, n, 0.0);
      for (int c = 0; c < n; ++c) add(dX, pts[j].V + static_cast<int64_t>(n) * c, n, uj[c]);
      copy(uj, dX, n);
    }
  }
  std::printf("h0:\n");
  prmat(lam, 6, static_cast<int>((low + 5) / 6), 0);
  for (int64_t k = 0; k < L; ++k) gam[k] = dot(U + t * (low + k), b, t);
  rstep(d, gam, lam + low, nullptr, nullptr, L, ch.R);
  std::printf("h:\n");
  prmat(lam + low, L, 1, 0);
  std::printf("g:\n");
  prmat(gam, L, 1, 0);
  std::printf("d:\n");
  prmat(d, L, 1, 0);
  clear(dX, t, 0.0);
  for (int64_t k = 0; k < L; ++k) add(dX, U + t * (low + k), t, d[k]);
  std::printf("dx:\n");
  prmat(dX, 3, static_cast<int>(t / 3), 0);
  bool finite = true;
  for (int64_t i = 0; i < t; ++i) finite = finite && std::isfinite(dX[i]);
  if (!finite) stopf(" PATHR: the chain step is not finite (cycle %d)\n", cycle);
}

// The point Hessians carried to the new structures in their internal form
// (master): H = T^T G+ H G+ T with T the B-matrix product of old and new.
void carry_hessians(ChainR& ch) {
  const int P = ch.o.P, n = ch.o.n;
  const int64_t np = ch.np, nn = ch.nn;
  double *X = ch.X, *H = ch.H, *Jx = ch.Jx, *Jp = ch.Jp, *Jf = ch.Jf;
  for (int i = 0; i < P; ++i) {
    ChainPoint& c = ch.pts[i];
    double* Hi = H + np * i;
    std::printf("H(%2d):\n", i);
    prmat(Hi, n, 0, 0);
    double* Bn = arena_alloc<double>(static_cast<int64_t>(kCoordB) * c.nk);
    CoordVal(c.gq, Bn, nullptr, X + static_cast<int64_t>(n) * i, c.K);
    double* T = Jx;
    clear(T, nn, 0.0);
    CoordXX(T, c.B, Bn, c.w, c.K, n, c.nk, 1);  // (r, q) at q n + r
    arena_free(Bn);
    // Jp = G+ H G+ (full), Jf = Jp T, then H = T^T Jf.
    for (int r = 0; r < n; ++r)
      for (int q = 0; q < n; ++q) {
        double a = 0.0;
        for (int k = 0; k < n; ++k) a += c.Ginv[packed_index(r, k)] * Hi[packed_index(k, q)];
        Jf[static_cast<int64_t>(n) * r + q] = a;
      }
    for (int r = 0; r < n; ++r)
      for (int q = 0; q < n; ++q) {
        double a = 0.0;
        for (int k = 0; k < n; ++k) a += Jf[static_cast<int64_t>(n) * r + k] * c.Ginv[packed_index(k, q)];
        Jp[static_cast<int64_t>(n) * r + q] = a;
      }
    for (int r = 0; r < n; ++r)
      for (int q = 0; q < n; ++q) {
        double a = 0.0;
        for (int k = 0; k < n; ++k) a += Jp[static_cast<int64_t>(n) * r + k] * T[static_cast<int64_t>(n) * q + k];
        Jf[static_cast<int64_t>(n) * r + q] = a;
      }
    for (int r = 0; r < n; ++r)
      for (int q = 0; q <= r; ++q) {
        double a = 0.0;
        for (int k = 0; k < n; ++k) a += T[static_cast<int64_t>(n) * r + k] * Jf[static_cast<int64_t>(n) * k + q];
        Hi[packed_index(r, q)] = a;
      }
    prmat(Hi, n, 0, 0);
  }
}

// New structures through the internal targets and the convergence test
// (master); an unconverged chain is written with its carried Hessians.
// Returns 1 when converged.
int32_t move_chain(ChainR& ch) {
  const int P = ch.o.P, n = ch.o.n;
  const int64_t np = ch.np, t = ch.t;
  const double tol = ch.o.tol;
  double *X = ch.X, *Xo = ch.Xo, *dX = ch.dX, *Fn = ch.Fn;
  int32_t converged = 0;
  copy(Xo, X, t);
  for (int i = 0; i < P; ++i) {
    ChainPoint& c = ch.pts[i];
    double* xi = X + static_cast<int64_t>(n) * i;
    copy(c.gq, c.q, c.nk);
    CoordMul(c.B, dX + static_cast<int64_t>(n) * i, c.gq, c.K, 0);
    displace(xi, c.gq, c.w, c.K, n, c.nk, 1);
  }
  for (int64_t i = 0; i < t; ++i) dX[i] = X[i] - Xo[i];
  std::printf("dx:\n");
  prmat(dX, 3, static_cast<int>(t / 3), 0);
  double gnorm = 0.0;
  for (int i = 0; i < P; ++i) gnorm += Fn[i] * Fn[i];
  gnorm = std::sqrt(gnorm);
  const double dnorm = std::sqrt(dot(dX, dX, t));
  std::printf(" gradient = %10.8lf%s displacement = %10.8lf%s\n", gnorm,
              gnorm <= tol ? " (converged)" : "            ", dnorm, dnorm <= tol ? " (converged)" : "            ");
  if (gnorm <= tol && dnorm <= tol) {
    std::printf("\n OPTIMIZATION CONVERGED!\n");
    converged = 1;
    copy(X, Xo, t);
  } else {
    carry_hessians(ch);
    disk_write(path::kX, 0, X, 8 * t);
    disk_write(path::kH, 0, ch.H, 8 * np * P);
    print_new_chain(X, ch.o.mol, n, P);
  }
  return converged;
}

}  // namespace

int PathR() {
  ChainR ch;
  ch.o = read_chain_options("PATHR",
                            "\n ================================\n Minimum Energy Path Optimization\n"
                            " ================================\n");
  const int P = ch.o.P, n = ch.o.n;
  ch.np = packed_size(n);
  ch.nn = static_cast<int64_t>(n) * n;
  ch.t = static_cast<int64_t>(P) * n;
  ch.rows = ch.t + P;
  ch.cap = 64 * n;
  ch.kslot = 320 * static_cast<int64_t>(n) + 1;
  if (master) setup(ch);

  int32_t converged = 0;
  for (int cycle = 0; cycle < ch.o.maxSteps; ++cycle) {
    if (master) point_variables(ch, cycle);
    evaluate_points(ch, cycle);
    converged = 0;
    if (master) {
      read_cycle(ch, cycle);
      update_hessians(ch, cycle);
      chain_equations(ch, cycle);
      chain_step(ch, cycle);
      converged = move_chain(ch);
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0) break;
  }

  if (master) {
    print_final_chain(ch.X, ch.E, ch.o.mol, n, P);
    memm(ch.pts, 0, -1);
    arena_free(ch.X);
    arena_free(ch.o.mol);
    if (converged == 0)
      say_at_limit(" PATHR: PATH NOT CONVERGED in %d cycles; raise \"steps\" in $optimize\n", ch.o.maxSteps);
  }
  return converged != 0 ? 0 : 1;
}

}  // namespace qv
