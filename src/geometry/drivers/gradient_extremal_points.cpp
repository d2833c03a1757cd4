// EXTREMAL: a path of points a fixed distance apart from a stationary
// structure along one Hessian eigenvector, each point on the sphere about
// the previous one where the gradient is an eigenvector of the Hessian
// (H g = lambda g). H g comes from central differences of gradients along the
// gradient; H and S, the derivative of H g, are updated or exact. The path
// ends where the free Newton step to a stationary point falls ahead inside
// the sphere. The new structure is turned onto the previous one (closed-form
// superposition) and kept at its centroid. Tested by the decks
// tests/decks/geometry/extremal_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/energy/energy.hpp"
#include "geometry/structures/structure_distance.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// Status of a point.
constexpr int kGoOn = 0;
constexpr int kPointDone = 1;   // accepted or converged on its sphere: next point
constexpr int kPathEnds = 2;    // stationary point reached: the path ends here
constexpr int kPointLost = 3;   // not stationary at the start, or no convergence

double norm(const double* v, int64_t n) { return std::sqrt(dot(v, v, n)); }

bool finite(const double* v, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// X turned onto Xp (least squares over rotations) with the centroid of Xp.
void orient(double* X, const double* Xp, int n) {
  const int N = n / 3;
  rotdist(nullptr, nullptr, nullptr, X, Xp, nullptr, N, 1);
  double c[3] = {0, 0, 0};
  for (int a = 0; a < N; ++a)
    for (int k = 0; k < 3; ++k) c[k] += Xp[3 * a + k] / N;
  for (int a = 0; a < N; ++a)
    for (int k = 0; k < 3; ++k) X[3 * a + k] += c[k];
}

// C = A B for packed symmetric A and B (full n x n product symmetrised into packed C).
void packed_square(double* C, const double* A, const double* B, int n) {
  auto at = [](const double* M, int64_t i, int64_t j) { return M[packed_index(i, j)]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0, t = 0.0;
      for (int k = 0; k < n; ++k) s += at(A, i, k) * at(B, k, j), t += at(A, j, k) * at(B, k, i);
      C[packed_size(i) + j] = 0.5 * (s + t);
    }
}

void write_structure(MoleculeBlock* mol, const double* X, int n) {
  copy(mol->xyz, X, n);
  wrmol(rec::kMolecule, mol);
}

}  // namespace

void stateq(double* d, const double* g, const double* H, int n, double tol) {
  double* work = arena_alloc<double>(5 * static_cast<int64_t>(n));
  double *r = work, *p = r + n, *q = p + n, *pp = q + n, *qp = pp + n;
  copy(r, g, n);
  clear(d, n, 0.0);
  for (int i = 0; i < n; ++i) {
    if (!(dot(r, r, n) > 0.0)) break;
    copy(p, r, n);
    mulmv(H, p, q, n, n, 0, 1.0, 0.0);
    if (i >= 1) {
      const double qq = dot(qp, qp, n);
      const double beta = qq > 0.0 ? -dot(q, qp, n) / qq : 0.0;
      add(p, pp, n, beta);
      add(q, qp, n, beta);
    }
    const double qq = dot(q, q, n);
    if (!(qq > 0.0)) break;
    const double alpha = -dot(q, r, n) / qq;
    std::printf("it=%3d: g=%12.10lf d=%12.10lf c=%10.8lf\n", i, norm(r, n), norm(p, n), -alpha);
    add(d, p, n, alpha);
    add(r, q, n, alpha);
    if (alpha * alpha * dot(p, p, n) <= tol * tol) break;
    copy(pp, p, n);
    copy(qp, q, n);
  }
  arena_free(work);
}

void extreq(double R, double tol, double decrease, double* d, const double* X, const double* Xp, const double* g,
            const double* y, const double* H, const double* S, int n) {
  const int64_t np = packed_size(n);
  double* work = arena_alloc<double>(np + 14 * static_cast<int64_t>(n) + 4);
  double *M = work, *Xt = M + np, *gD = Xt + n, *gt = gD + n, *yt = gt + n, *w = yt + n, *t1 = w + n;
  double *r = t1 + n, *rr = r + n + 1, *Dl = rr + n + 1, *p = Dl + n, *q = p + n, *pp = q + n + 1, *qp = pp + n;
  clear(d, n, 0.0);
  double last = 0.0, r2prev = 0.0;
  bool within = false;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < n; ++k) Xt[k] = X[k] + d[k];
    double D = 0.0;
    rotdist(&D, gD, t1, Xt, Xp, nullptr, n / 3, 0);
    copy(gt, g, n);
    mulmv(H, d, gt, n, n, 0, 1.0, 1.0);
    copy(yt, y, n);
    mulmv(S, d, yt, n, n, 0, 1.0, 1.0);
    const double gg = dot(gt, gt, n), lam = dot(gt, yt, n) / gg;
    copy(r, yt, n);
    add(r, gt, n, -lam);
    r[n] = D - R * R;
    const double r2 = dot(r, r, n + 1);
    std::printf("It=%2d: x=%12.10lf y=%12.10lf d=%12.10lf\n", i, norm(d, n), std::sqrt(r2), last);
    if (within) {
      std::printf("conv.\n");
      break;
    }
    if (i >= 1 && r2prev - r2 <= decrease * r2prev) {
      std::printf("u\n");
      break;
    }
    r2prev = r2;
    // Jacobian of (H g - lambda g, D): M p + (w . p) g_t and gD . p.
    copy(M, S, np);
    add(M, H, np, -lam);
    mulmv(S, gt, w, n, n, 0, -1.0 / gg, 0.0);
    mulmv(H, yt, w, n, n, 0, -1.0 / gg, 1.0);
    mulmv(H, gt, w, n, n, 0, 2.0 * lam / gg, 1.0);
    double m = annmax(M, n);
    if (!(std::fabs(m) > 0.0)) m = 1.0;  // a zero bound would divide by zero
    copy(rr, r, n + 1);
    clear(Dl, n, 0.0);
    for (int it = 0; it < n; ++it) {
      if (!(dot(rr, rr, n + 1) > 0.0)) break;
      for (int k = 0; k < n; ++k) p[k] = rr[k] / m;
      if (D > 0.0) add(p, gD, n, 0.25 * rr[n] / D);
      mulmv(M, p, q, n, n, 0, 1.0, 0.0);
      add(q, gt, n, dot(w, p, n));
      q[n] = dot(gD, p, n);
      if (it >= 1) {
        const double qq = dot(qp, qp, n + 1);
        const double beta = qq > 0.0 ? -dot(q, qp, n + 1) / qq : 0.0;
        add(p, pp, n, beta);
        add(q, qp, n + 1, beta);
      }
      const double qq = dot(q, q, n + 1);
      if (!(qq > 0.0)) break;
      const double alpha = -dot(q, rr, n + 1) / qq;
      std::printf("it=%3d: g=%12.10lf d=%12.10lf c=%10.8lf\n", it, norm(rr, n + 1), norm(p, n), -alpha);
      add(Dl, p, n, alpha);
      add(rr, q, n + 1, alpha);
      if (alpha * alpha * dot(p, p, n) <= tol * tol) {
        std::printf("d+\n");
        break;
      }
      copy(pp, p, n);
      copy(qp, q, n + 1);
    }
    add(d, Dl, n, 1.0);
    const double dl2 = dot(Dl, Dl, n);
    last = std::sqrt(dl2);
    within = dl2 <= tol * tol;
  }
  arena_free(work);
}

namespace {

// The state of one run: options on the master, sizes and the arrays of the
// eigen-problem on every process.
struct Ext1 {
  MoleculeBlock* mol = nullptr;
  int32_t follow = 0, back = 0;
  double radius[2] = {0, 0}, tol[2] = {0, 0};
  int n = 0, points = 0, exact = 0, max_steps = 0, N = 0, npt = 0;
  int64_t np = 0, nn = 0;
  double* block = nullptr;
  double *H = nullptr, *S = nullptr, *Hc = nullptr, *Hp = nullptr, *Hm = nullptr, *V = nullptr, *e = nullptr;
  double *X = nullptr, *Xp = nullptr, *Xl = nullptr, *v = nullptr, *g = nullptr, *y = nullptr, *gp = nullptr;
  double *gm = nullptr, *gprev = nullptr, *yprev = nullptr, *d = nullptr, *r = nullptr, *t = nullptr;
  double* T = nullptr;  // 6 rows
  double E = 0.0;
};

// Options and their checks (master). head: n, points, exact, MaxSteps.
void read_options(Ext1& ex, int32_t* head) {
  ex.mol = rdmol(0, rec::kMolecule);
  head[0] = 3 * ex.mol->natom;
  head[1] = disk_read_int32(opt::kPoints);
  head[2] = disk_read_int32(opt::kExact);
  head[3] = disk_read_int32(opt::kMaxSteps);
  ex.follow = disk_read_int32(opt::kFollow);
  ex.back = disk_read_int32(opt::kBack);
  disk_read(opt::kRadius, 0, ex.radius, sizeof ex.radius);
  disk_read(opt::kTolerance, 0, ex.tol, sizeof ex.tol);
  if (head[3] < 1) stopf(" EXTREMAL: $optimize steps=%d (1 or more cycles per point)\n", head[3]);
  if (!(ex.radius[0] > 0.0)) stopf(" EXTREMAL: $optimize radius=%g (a positive distance between points)\n", ex.radius[0]);
  if (ex.follow < 0 || ex.follow >= head[0])
    stopf(" EXTREMAL: $optimize follow=%d: %d coordinates\n", ex.follow + 1, head[0]);
}

// Sizes from the broadcast head and the work arrays (every process).
void allocate(Ext1& ex, const int32_t* head) {
  const int n = ex.n = head[0];
  ex.points = head[1], ex.exact = head[2], ex.max_steps = head[3];
  ex.N = n / 3;
  const int64_t np = ex.np = packed_size(n);
  const int64_t nn = ex.nn = static_cast<int64_t>(n) * n;
  ex.npt = ex.points >= 0 ? ex.points + 1 : 1;
  ex.block = arena_alloc<double>(5 * np + nn + 20 * static_cast<int64_t>(n));
  ex.H = ex.block, ex.S = ex.H + np, ex.Hc = ex.S + np, ex.Hp = ex.Hc + np, ex.Hm = ex.Hp + np, ex.V = ex.Hm + np,
  ex.e = ex.V + nn;
  ex.X = ex.e + n, ex.Xp = ex.X + n, ex.Xl = ex.Xp + n, ex.v = ex.Xl + n, ex.g = ex.v + n, ex.y = ex.g + n,
  ex.gp = ex.y + n, ex.gm = ex.gp + n;
  ex.gprev = ex.gm + n, ex.yprev = ex.gprev + n, ex.d = ex.yprev + n, ex.r = ex.d + n, ex.t = ex.r + n,
  ex.T = ex.t + n;
}

// The start Hessian, H H, and the Hessian without rigid motions for the
// start mode (master).
void start(Ext1& ex) {
  const int n = ex.n;
  const int64_t np = ex.np;
  double *H = ex.H, *S = ex.S, *Hc = ex.Hc, *X = ex.X, *T = ex.T;
  if (ex.points >= 0) disk_alloc(opt::kXs, 8 * static_cast<int64_t>(n) * ex.npt);
  copy(X, ex.mol->xyz, n);
  disk_read(rec::kHessian, 0, H, 8 * np);
  disk_write(opt::kHx, 0, H, 8 * np);
  packed_square(S, H, H, n);
  disk_write(opt::kSx, 0, S, 8 * np);
  copy(Hc, H, np);
  const int nt = tr6(T, X, n);
  projm(Hc, T, n, nt, annmax(H, n) + 1.0);
}

// The followed mode as the first direction (master).
void start_mode(Ext1& ex) {
  const int n = ex.n;
  double* v = ex.v;
  copy(v, ex.V + static_cast<int64_t>(ex.follow) * n, n);
  if (v[iamax(v, n)] < 0.0) scale(v, n, -1.0);
  if (ex.back != 0) scale(v, n, -1.0);
  std::printf(" eigenvalue = %11.8lf\n", ex.e[ex.follow]);
  std::printf(" mode:\n");
  for (int a = 0; a < ex.N; ++a) std::printf(" %9.6lf %9.6lf %9.6lf\n", v[3 * a], v[3 * a + 1], v[3 * a + 2]);
  clear(ex.d, n, 0.0);
}

// The results of cycle c of point k and the tests on the gradient (master):
// the start must be stationary, a later stationary point ends the path.
int32_t test_gradient(Ext1& ex, int k, double& gnorm) {
  const int n = ex.n;
  int32_t status = kGoOn;
  double *g = ex.g, *X = ex.X;
  disk_read(rec::kEnergy, 0, &ex.E, sizeof ex.E);
  disk_read(rec::kGradient, 0, g, 8 * static_cast<int64_t>(n));
  if (ex.exact != 0) {
    disk_read(rec::kHessian, 0, ex.H, 8 * ex.np);
    disk_write(opt::kHx, 0, ex.H, 8 * ex.np);
  }
  gnorm = norm(g, n);
  const double gmax = rnmax(g, n, 3);
  if (k == 0) {
    if (gmax <= ex.tol[0]) {
      status = kPointDone;
      copy(ex.gprev, g, n);
      clear(ex.yprev, n, 0.0);
      copy(ex.Xl, X, n);
    } else {
      std::printf(" the start is not stationary: largest atomic gradient %.3e above %.3e\n", gmax, ex.tol[0]);
      status = kPointLost;
    }
  } else if (gmax <= ex.tol[0]) {
    std::printf(" stationary point: largest atomic gradient %.3e\n", gmax);
    status = kPathEnds;
  }
  return status;
}

// H g by central differences of the gradient along the unit gradient, and
// the Hessian derivative along it for exact Hessians. Collective.
void probe_hg(Ext1& ex, double gnorm) {
  const int n = ex.n;
  const double h = master ? 0.001 / gnorm : 0.0;
  for (int side = 0; side < 2; ++side) {
    if (master) {
      copy(ex.t, ex.X, n);
      add(ex.t, ex.g, n, side == 0 ? h : -h);
      write_structure(ex.mol, ex.t, n);
      disk_write_int32(rec::kGridAdapt, 0);
    }
    Energy(ex.exact != 0 ? 2 : 1);
    if (master) {
      disk_read(rec::kGradient, 0, side == 0 ? ex.gp : ex.gm, 8 * static_cast<int64_t>(n));
      if (ex.exact != 0) disk_read(rec::kHessian, 0, side == 0 ? ex.Hp : ex.Hm, 8 * ex.np);
    }
  }
  if (master) {
    for (int i = 0; i < n; ++i) ex.y[i] = (ex.gp[i] - ex.gm[i]) * 0.5 / h;
    if (ex.exact != 0) {
      packed_square(ex.S, ex.H, ex.H, n);
      for (int64_t i = 0; i < ex.np; ++i) ex.S[i] += (ex.Hp[i] - ex.Hm[i]) * 0.5 / h;
      disk_write(opt::kSx, 0, ex.S, 8 * ex.np);
    }
  }
}

// The step of cycle c of point k (master): updates of H and H H, the Newton
// step to the stationary point when it stays ahead within the radius, else
// the step onto the extremal on the sphere; the convergence tests.
int32_t extremal_step(Ext1& ex, int k, int c) {
  const int n = ex.n;
  const int64_t np = ex.np;
  const double* tol = ex.tol;
  double *H = ex.H, *S = ex.S, *X = ex.X, *Xp = ex.Xp, *Xl = ex.Xl, *v = ex.v, *g = ex.g, *y = ex.y;
  double *gprev = ex.gprev, *yprev = ex.yprev, *d = ex.d, *r = ex.r, *t = ex.t;
  int32_t status = kGoOn;
  const double gg = dot(g, g, n), gy = dot(g, y, n), yy = dot(y, y, n);
  const double lam = gy / gg;
  copy(r, y, n);
  add(r, g, n, -lam);
  const double rn = norm(r, n), rmax = rnmax(r, n, 3);
  std::printf("\n Point %3d, optimization cycle %2d:\n", k, c);
  std::printf(" Energy = %16.10lf\n", ex.E);
  std::printf(" eigenvalue = %11.8lf\n", lam);
  std::printf(" g*g = %12.10lf\n", gg);
  std::printf(" g*y = %12.10lf\n", gy);
  std::printf(" y*y = %12.10lf\n", yy);
  std::printf(" (y*y - g*y g*y / g*g) / g*g = %14.12lf\n", (yy - gy * gy / gg) / gg);
  std::printf(" g*y / (|g| |y|) = %13.10lf\n", gy / std::sqrt(gg * yy));
  if (ex.exact == 0) {
    // The step between the last two centres; none yet (or none taken): no update from it.
    for (int i = 0; i < n; ++i) d[i] = X[i] - Xl[i];
    if (dot(d, d, n) > 1e-24) {
      for (int i = 0; i < n; ++i) t[i] = y[i] - yprev[i];
      update(S, d, t, n, 1);
      for (int i = 0; i < n; ++i) t[i] = g[i] - gprev[i];
      update(H, d, t, n, 1);
    }
    update(H, g, y, n, 1);
    disk_write(opt::kHx, 0, H, 8 * np);
    disk_write(opt::kSx, 0, S, 8 * np);
  }
  copy(gprev, g, n);
  copy(yprev, y, n);
  copy(Xl, X, n);
  stateq(d, g, H, n, 0.001 * tol[1]);
  for (int i = 0; i < n; ++i) t[i] = X[i] + d[i] - Xp[i];
  const double ds0 = norm(t, n), ps0 = dot(v, t, n);
  std::printf(" ds0 = %12.8lf ps0 = %12.8lf\n", ds0, ps0);
  const double radius = ex.radius[0];
  const bool newton = ps0 > 0.5 * ds0 && ds0 < radius;
  if (!newton) extreq(radius, 0.001 * tol[1], 0.001, d, X, Xp, g, y, H, S, n);
  const double dn = norm(d, n), dmax = rnmax(d, n, 3);
  const bool gok = rmax <= tol[0], dok = dmax <= tol[1];
  std::printf(" gradient = %10.8lf (%10.8lf max) %c , displacement = %10.8lf (%10.8lf max) %c\n", rn, rmax,
              gok ? '+' : ' ', dn, dmax, dok ? '+' : ' ');
  if (gok && dok) {
    std::printf(" CONVERGED in %2d steps!\n", c);
    status = newton ? kPathEnds : kPointDone;
  } else if (!finite(d, n)) {
    stopf(" EXTREMAL: the step of point %d is not finite\n", k);
  } else {
    add(X, d, n, 1.0);
    orient(X, Xp, n);
    if (c + 1 == ex.max_steps) {
      std::printf(" NO CONVERGENCE in %d cycles\n", ex.max_steps);
      status = kPointLost;
    }
  }
  return status;
}

// Point k into the path record and the report, the direction to the next
// point from the last chord (master).
void store_point(Ext1& ex, int k, double gnorm) {
  const int n = ex.n;
  MoleculeBlock* mol = ex.mol;
  double *X = ex.X, *Xp = ex.Xp, *t = ex.t, *v = ex.v;
  disk_write(opt::kXs, 8 * static_cast<int64_t>(n) * k, X, 8 * static_cast<int64_t>(n));
  copy(mol->xyz, X, n);
  std::printf("RC> point %3d: E = %14.8lf g = %10.8lf\n", k, ex.E, gnorm);
  przmat(stdout, mol, "RC>", 1);
  if (mol->zmat[0] != 0) przmat(stdout, mol, "rc>", 0);
  if (k >= 1) {
    double D2 = 0.0;
    copy(t, X, n);
    rotdist(&D2, nullptr, nullptr, t, Xp, nullptr, ex.N, 0);
    std::printf(" dist = %10.8lf\n", std::sqrt(D2));
    for (int i = 0; i < n; ++i) t[i] = X[i] - Xp[i];
    const double tn = norm(t, n);
    if (tn > 0.0) {
      scale(t, n, 1.0 / tn);
      std::printf(" overlap = %11.8lf\n", dot(t, v, n));
      copy(v, t, n);
    }
  }
  std::fflush(stdout);
}

// The whole path again (master).
void report_path(Ext1& ex, int last) {
  const int n = ex.n;
  MoleculeBlock* mol = ex.mol;
  std::printf("\n\n REACTION PATH:\n");
  const int L = ex.points >= 0 ? last : -1;
  for (int k = 0; k <= L; ++k) {
    disk_read(opt::kXs, 8 * static_cast<int64_t>(n) * k, mol->xyz, 8 * static_cast<int64_t>(n));
    std::printf("RC> point %3d:\n", k);
    przmat(stdout, mol, "RC>", 1);
    if (mol->zmat[0] != 0) przmat(stdout, mol, "rc>", 0);
  }
  for (int k = 0; k <= L; ++k) {
    disk_read(opt::kXs, 8 * static_cast<int64_t>(n) * k, mol->xyz, 8 * static_cast<int64_t>(n));
    std::printf(" path point %3d:\n", k);
    prcoord(mol->z, mol->xyz, ex.N, 0);
  }
  std::fflush(stdout);
}

}  // namespace

void Extremal1() {
  int32_t head[4] = {0, 0, 0, 0};  // n, points, exact, MaxSteps
  Ext1 ex;
  if (master) read_options(ex, head);
  mpi_message(head, 4, kMsgInt32, 0, 'b');
  allocate(ex, head);
  const int n = ex.n;
  if (master) start(ex);
  diagonalize(ex.Hc, ex.V, ex.e, n);
  if (master) start_mode(ex);

  int last = ex.points;
  for (int k = 0; k <= ex.points; ++k) {
    int32_t status = kGoOn;
    double gnorm = 0.0;
    if (master) {
      std::printf("\n Path point %3d:\n", k);
      if (k >= 1) {
        copy(ex.Xp, ex.X, n);
        add(ex.X, ex.v, n, ex.radius[0]);
        orient(ex.X, ex.Xp, n);
      }
    }
    for (int c = 0; c < ex.max_steps && status == kGoOn; ++c) {
      if (master) {
        MoleculeBlock* mol = ex.mol;
        write_structure(mol, ex.X, n);
        przmat(stdout, mol, "mol>", 0);
        prcoord(mol->z, mol->xyz, ex.N, 0);
        disk_write_int32(rec::kGridAdapt, 1);
      }
      Energy(ex.exact != 0 ? 2 : 1);
      if (master) status = test_gradient(ex, k, gnorm);
      mpi_message(&status, 1, kMsgInt32, 0, 'b');
      if (status != kGoOn) break;
      probe_hg(ex, gnorm);
      if (master) status = extremal_step(ex, k, c);
      mpi_message(&status, 1, kMsgInt32, 0, 'b');
    }
    if (master) store_point(ex, k, gnorm);
    mpi_message(&status, 1, kMsgInt32, 0, 'b');
    if (status == kPathEnds) {
      last = k;
      break;
    }
    if (status == kPointLost) {
      last = k - 1;
      break;
    }
  }

  if (master) report_path(ex, last);
  arena_free(ex.block);
  if (master) arena_free(ex.mol);
}

}  // namespace qv
