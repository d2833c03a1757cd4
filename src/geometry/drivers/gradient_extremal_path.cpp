// EXTREMAL2: a gradient extremal (the curve on which the gradient is an
// eigenvector of the Hessian) traced as points a fixed distance apart. Each
// point is predicted along the tangent, then corrected on its own energy
// level until the part of H g across the tangent vanishes; the next tangent
// comes from the second derivatives of F = g.g/2. Gradient2 gives at the
// current structure E, the gradient, H, F, y = H g and the Hessian of F from
// three Hessian evaluations (the centre and 0.002 bohr either way along the
// gradient). At a stationary point (zero gradient) the quantities that divide
// by the gradient are left at zero and the tangent is kept, with one line.
// The six "OPT." records stay in the store after the task: the store frees
// only its newest record, and the evaluations may have made newer ones.
// Tested by the decks tests/decks/geometry/extremal2_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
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

constexpr double kProbe = 0.002;  // bohr, the displacement of the Hessian differences

double norm(const double* v, int64_t n) { return std::sqrt(dot(v, v, n)); }

bool finite(const double* v, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// v minus its parts along the nt orthonormal rows of T.
void rigid_out(double* v, const double* T, int nt, int n) {
  for (int k = 0; k < nt; ++k) add(v, T + static_cast<int64_t>(k) * n, n, -dot(T + static_cast<int64_t>(k) * n, v, n));
}

}  // namespace

int Gradient2(const char* Ename, const char* Gname, const char* Hname, const char* Fname, const char* HGname,
              const char* HHname) {
  MoleculeBlock* mol = nullptr;
  int n = 0;
  double *block = nullptr, *X0 = nullptr, *g = nullptr, *y = nullptr, *H = nullptr, *Hp = nullptr, *T = nullptr;
  int64_t np = 0;
  double gn = 0.0;
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    n = 3 * mol->natom;
    np = packed_size(n);
    block = arena_alloc<double>(2 * np + 9 * static_cast<int64_t>(n));
    H = block, Hp = H + np, X0 = Hp + np, g = X0 + n, y = g + n, T = y + n;
    copy(X0, mol->xyz, n);
    disk_write_int32(rec::kGridAdapt, 1);
  }
  Energy(2);
  if (master) {
    double E = 0.0;
    disk_read(rec::kEnergy, 0, &E, sizeof E);
    disk_read(rec::kGradient, 0, g, 8 * static_cast<int64_t>(n));
    disk_read(rec::kHessian, 0, H, 8 * np);
    const int nt = tr6(T, X0, n);
    rigid_out(g, T, nt, n);
    const double F = 0.5 * dot(g, g, n);
    mulmv(H, g, y, n, n, 0, 1.0, 0.0);
    rigid_out(y, T, nt, n);
    disk_write(Ename, 0, &E, sizeof E);
    disk_write(Fname, 0, &F, sizeof F);
    disk_write(Gname, 0, g, 8 * static_cast<int64_t>(n));
    disk_write(HGname, 0, y, 8 * static_cast<int64_t>(n));
    disk_write(Hname, 0, H, 8 * np);
    gn = norm(g, n);
    for (int i = 0; i < n; ++i) mol->xyz[i] = X0[i] + (gn > 0.0 ? kProbe * g[i] / gn : 0.0);
    wrmol(rec::kMolecule, mol);
    disk_write_int32(rec::kGridAdapt, 0);
  }
  Energy(2);
  if (master) {
    disk_read(rec::kHessian, 0, Hp, 8 * np);
    for (int i = 0; i < n; ++i) mol->xyz[i] = X0[i] - (gn > 0.0 ? kProbe * g[i] / gn : 0.0);
    wrmol(rec::kMolecule, mol);
    disk_write_int32(rec::kGridAdapt, 0);
  }
  Energy(2);
  if (master) {
    double* HHm = arena_alloc<double>(np);
    disk_read(rec::kHessian, 0, HHm, 8 * np);
    copy(mol->xyz, X0, n);
    wrmol(rec::kMolecule, mol);
    // H H (packed) plus the derivative of H along g times |g|.
    auto at = [](const double* M, int64_t i, int64_t j) { return M[packed_index(i, j)]; };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double s = 0.0;
        for (int k = 0; k < n; ++k) s += at(H, i, k) * at(H, k, j);
        const int64_t ij = packed_size(i) + j;
        Hp[ij] = s + (Hp[ij] - HHm[ij]) * gn * 0.5 / kProbe;
      }
    disk_write(HHname, 0, Hp, 8 * np);
    arena_free(HHm);
    arena_free(block);
    arena_free(mol);
  }
  return 0;
}

namespace {

// The master's state of the path: options, points, tangents and the
// arrays of a point's corrector.
struct Ext {
  MoleculeBlock* mol = nullptr;
  int32_t back = 0, follow = -1;
  double radius[2] = {0, 0}, tol[2] = {0, 0}, trust[3] = {0, 0, 0};
  int n = 0, N = 0, P = 0;
  int64_t np = 0;
  double *block = nullptr, *X = nullptr, *Vt = nullptr, *Ek = nullptr;
  double *H = nullptr, *HH = nullptr, *W = nullptr, *A = nullptr, *V = nullptr, *e = nullptr, *T = nullptr;
  double *g = nullptr, *y = nullptr, *s0 = nullptr, *s1 = nullptr, *gl = nullptr, *yl = nullptr, *t = nullptr;
  double *q = nullptr, *r = nullptr, *z = nullptr, *Wv = nullptr, *U = nullptr, *mu = nullptr, *u = nullptr;
};

// Options, checks, work arrays, the start tangent from the given Hessian
// and the records of the evaluations (master). head: P, the first point
// (1 when the start tangent is given), MaxSteps, n.
void setup(Ext& ex, int32_t* head) {
  ex.P = disk_read_int32(opt::kPoints);
  ex.back = disk_read_int32(opt::kBack);
  ex.follow = disk_read_int32(opt::kFollow);
  disk_read(opt::kRadius, 0, ex.radius, sizeof ex.radius);
  disk_read(opt::kTolerance, 0, ex.tol, sizeof ex.tol);
  disk_read(opt::kTrust, 0, ex.trust, sizeof ex.trust);
  head[2] = disk_read_int32(opt::kMaxSteps);
  MoleculeBlock* mol = ex.mol = rdmol(0, rec::kMolecule);
  const int P = ex.P, follow = ex.follow;
  const int N = ex.N = mol->natom;
  const int n = ex.n = 3 * N;
  std::printf("\n\n ======================\n Gradient Extremal Path\n ======================\n");
  if (P < 1) stopf(" EXTREMAL2: $optimize points=%d (1 or more path points)\n", P);
  if (head[2] < 1) stopf(" EXTREMAL2: $optimize steps=%d (1 or more iterations per point)\n", head[2]);
  if (!(ex.radius[0] > 0.0)) stopf(" EXTREMAL2: $optimize radius=%g (a positive distance between points)\n", ex.radius[0]);
  if (!(ex.trust[0] > 0.0)) stopf(" EXTREMAL2: $optimize trust=%g (a positive step bound)\n", ex.trust[0]);
  if (follow >= n) stopf(" EXTREMAL2: $optimize follow=%d: %d coordinates\n", follow + 1, n);
  const int64_t np = ex.np = packed_size(n);
  const int64_t nn = static_cast<int64_t>(n) * n;
  ex.block = arena_alloc<double>(2 * static_cast<int64_t>(n) * P + P + 4 * np + 3 * nn + 22 * static_cast<int64_t>(n));
  ex.X = ex.block, ex.Vt = ex.X + static_cast<int64_t>(n) * P, ex.Ek = ex.Vt + static_cast<int64_t>(n) * P;
  ex.H = ex.Ek + P, ex.HH = ex.H + np, ex.A = ex.HH + np, ex.W = ex.A + np, ex.V = ex.W + np, ex.U = ex.V + nn,
  ex.Wv = ex.U + nn, ex.e = ex.Wv + nn;
  ex.T = ex.e + n, ex.g = ex.T + 6 * static_cast<int64_t>(n), ex.y = ex.g + n, ex.s0 = ex.y + n, ex.s1 = ex.s0 + n,
  ex.gl = ex.s1 + n, ex.yl = ex.gl + n;
  ex.t = ex.yl + n, ex.q = ex.t + n, ex.r = ex.q + n, ex.z = ex.r + n, ex.mu = ex.z + n, ex.u = ex.mu + n;
  double *X = ex.X, *A = ex.A, *T = ex.T, *V = ex.V, *e = ex.e, *Vt = ex.Vt;
  copy(X, mol->xyz, n);
  head[1] = 0;
  if (follow >= 0) {
    disk_read(rec::kEnergy, 0, ex.Ek, sizeof(double));
    disk_read(rec::kHessian, 0, A, 8 * np);
    const int nt = tr6(T, X, n);
    projm(A, T, n, nt, 2.0 * n * absmax(A, static_cast<int>(np)));
    diagm(A, V, e, n);
    std::printf(" eigenvalues of H:\n");
    prmat(e, 1, n, 0);
    std::printf(" eigenvectors of H:\n");
    prmat(V, n, n, 0);
    copy(Vt, V + static_cast<int64_t>(follow) * n, n);
    if (ex.back != 0) scale(Vt, n, -1.0);
    head[1] = 1;
  }
  disk_write_int32(rec::kGridAdapt, 1);
  disk_alloc(opt::kExtremalF, 8);
  disk_alloc(opt::kExtremalE, 8);
  disk_alloc(opt::kExtremalHG, 8 * static_cast<int64_t>(n));
  disk_alloc(opt::kExtremalG, 8 * static_cast<int64_t>(n));
  disk_alloc(opt::kExtremalHH, 8 * np);
  disk_alloc(opt::kExtremalH, 8 * np);
  head[0] = P;
  head[3] = n;
}

// The predictor of point k (master): a step of the point distance along
// the last tangent, into the molecule record.
void predict_point(Ext& ex, int k) {
  const int n = ex.n;
  MoleculeBlock* mol = ex.mol;
  double* Xk = ex.X + static_cast<int64_t>(n) * k;
  if (k > 0) {
    copy(Xk, Xk - n, n);
    add(Xk, ex.Vt + static_cast<int64_t>(n) * (k - 1), n, ex.radius[0]);
  }
  std::printf("\n --------------------------------\n Optimization of Path Point #%3d:\n"
              " --------------------------------\n",
              k);
  copy(mol->xyz, Xk, n);
  wrmol(rec::kMolecule, mol);
  przmat(stdout, mol, "mol>", 0);
  prcoord(mol->z, mol->xyz, ex.N, 0);
}

// One corrector iteration i of point k (master): the level step s0 back to
// the point's energy, the tangent, the step s1 across it that brings H g
// onto the tangent; the structure moved. Returns 1 when converged.
int32_t correct_point(Ext& ex, int k, int i) {
  const int n = ex.n;
  const int64_t np = ex.np;
  MoleculeBlock* mol = ex.mol;
  const double* trust = ex.trust;
  double *H = ex.H, *HH = ex.HH, *W = ex.W, *A = ex.A, *V = ex.V, *e = ex.e, *T = ex.T;
  double *g = ex.g, *y = ex.y, *s0 = ex.s0, *s1 = ex.s1, *gl = ex.gl, *yl = ex.yl, *t = ex.t;
  double *q = ex.q, *r = ex.r, *z = ex.z, *Wv = ex.Wv, *U = ex.U, *mu = ex.mu, *u = ex.u;
  double* Xk = ex.X + static_cast<int64_t>(n) * k;
  double* Vk = ex.Vt + static_cast<int64_t>(n) * k;
  const double* Vprev = k > 0 ? ex.Vt + static_cast<int64_t>(n) * (k - 1) : nullptr;
  int32_t converged = 0;
  std::printf("\n --- Iteration %2d ---\n", i + 1);
  double E = 0.0, F = 0.0;
  disk_read(opt::kExtremalE, 0, &E, sizeof E);
  disk_read(opt::kExtremalF, 0, &F, sizeof F);
  disk_read(opt::kExtremalG, 0, g, 8 * static_cast<int64_t>(n));
  disk_read(opt::kExtremalHG, 0, y, 8 * static_cast<int64_t>(n));
  disk_read(opt::kExtremalH, 0, H, 8 * np);
  disk_read(opt::kExtremalHH, 0, HH, 8 * np);
  if (i == 0) ex.Ek[k] = E;
  const double dE = E - ex.Ek[k];
  std::printf(" dE=%13.10lf\n", dE);
  const double gg = dot(g, g, n), gn = std::sqrt(gg);
  // Level step back to the energy of the point, bounded by trust.
  double tau = 0.0;
  if (gg > 0.0) {
    if (dE * dE / gg > trust[0] * trust[0])
      tau = (dE > 0.0 ? -trust[0] : trust[0]) / gn;
    else
      tau = -dE / gg;
  }
  copy(s0, g, n);
  scale(s0, n, tau);
  copy(gl, g, n);
  mulmv(H, s0, gl, n, n, 0, 1.0, 1.0);
  copy(yl, y, n);
  mulmv(HH, s0, yl, n, n, 0, 1.0, 1.0);
  const int nt = tr6(T, Xk, n);
  rigid_out(gl, T, nt, n);
  const double gln = norm(gl, n);
  if (gln > 0.0) {
    copy(t, gl, n);
    scale(t, n, 1.0 / gln);
    if (k >= 1 ? dot(t, Vprev, n) < 0.0 : ex.back != 0) scale(t, n, -1.0);
  } else {
    std::printf(" zero gradient: the tangent is kept\n");
    if (k >= 1)
      copy(t, Vprev, n);
    else
      copy(t, Vk, n);
  }
  copy(Vk, t, n);
  const double c1 = dot(gl, t, n), c2 = dot(yl, t, n);
  const double lt = c1 != 0.0 ? c2 / c1 : 0.0;
  // Directions across the tangent: eigenvectors of H with the rigid
  // motions and the tangent shifted to the top.
  const double m = absmax(H, static_cast<int>(np));
  copy(A, H, np);
  projm(A, T, n, nt, 4.0 * n * m);
  copy(u, t, n);
  projm(A, u, n, 1, 2.0 * n * m);
  diagm(A, V, e, n);
  const int nx = n - nt - 1;  // transverse directions
  double* vt = V + static_cast<int64_t>(nx) * n;
  if (dot(vt, t, n) < 0.0) scale(vt, n, -1.0);
  clear(s1, n, 0.0);
  double rn = 0.0;
  if (nx > 0) {
    // K = V^T HH V over the transverse block, minus lambda_t lambda_j on its diagonal.
    for (int a = 0; a < nx; ++a) {
      mulmv(HH, V + static_cast<int64_t>(a) * n, q, n, n, 0, 1.0, 0.0);
      for (int b = 0; b <= a; ++b) W[packed_size(a) + b] = dot(V + static_cast<int64_t>(b) * n, q, n);
      W[packed_size(a) + a] -= lt * e[a];
    }
    diagm(W, U, mu, nx);
    for (int j = 0; j < nx; ++j) {
      double* w = Wv + static_cast<int64_t>(j) * n;
      clear(w, n, 0.0);
      for (int a = 0; a < nx; ++a) add(w, V + static_cast<int64_t>(a) * n, n, U[static_cast<int64_t>(j) * nx + a]);
      r[j] = dot(w, yl, n);
    }
    rn = norm(r, nx);
    for (int j = 0; j < nx; ++j) q[j] = mu[j] * r[j], z[j] = mu[j] * mu[j];
    double* zz = u;
    rstep(zz, q, z, nullptr, nullptr, nx, trust[0]);
    for (int j = 0; j < nx; ++j) add(s1, Wv + static_cast<int64_t>(j) * n, n, zz[j]);
    // Keep the energy level to second order.
    mulmv(H, s1, q, n, n, 0, 1.0, 0.0);
    const double den = c1 + dot(t, q, n);
    if (den != 0.0) add(s1, t, n, -0.5 * dot(s1, q, n) / den);
  }
  double* s = gl;
  copy(s, s0, n);
  add(s, s1, n, 1.0);
  const double sn = norm(s, n);
  std::printf(" function=%12.10lf, gradient=%12.10lf, step=%12.10lf\n", F, rn, sn);
  if (sn <= ex.tol[0]) {
    converged = 1;
    std::printf("\n Converged in %d cycles!\n\n", i);
    copy(mol->xyz, Xk, n);
    przmat(stdout, mol, "path>", 0);
  } else {
    if (!finite(s, n)) stopf(" EXTREMAL2: the step of point %d is not finite\n", k);
    add(Xk, s, n, 1.0);
    copy(mol->xyz, Xk, n);
    wrmol(rec::kMolecule, mol);
    przmat(stdout, mol, "mol>", 0);
  }
  std::fflush(stdout);
  return converged;
}

// The next tangent after point k (master): M^-1 u without the rigid
// motions, M = (g.y) H - (g.g) HH, u the unit gradient.
void next_tangent(Ext& ex, int k) {
  const int n = ex.n;
  const int64_t np = ex.np;
  double *H = ex.H, *HH = ex.HH, *A = ex.A, *V = ex.V, *e = ex.e, *T = ex.T, *g = ex.g, *y = ex.y;
  double *q = ex.q, *u = ex.u;
  double* Xk = ex.X + static_cast<int64_t>(n) * k;
  double* Vk = ex.Vt + static_cast<int64_t>(n) * k;
  const double* Vprev = k > 0 ? ex.Vt + static_cast<int64_t>(n) * (k - 1) : nullptr;
  disk_read(opt::kExtremalG, 0, g, 8 * static_cast<int64_t>(n));
  disk_read(opt::kExtremalHG, 0, y, 8 * static_cast<int64_t>(n));
  disk_read(opt::kExtremalH, 0, H, 8 * np);
  disk_read(opt::kExtremalHH, 0, HH, 8 * np);
  const double gg = dot(g, g, n), yy = dot(y, y, n), gy = dot(g, y, n);
  std::printf(" gg = %13.10lf\n", gg);
  std::printf(" |g*y| - |g||y| = %13.10lf\n", std::fabs(gy) - std::sqrt(gg * yy));
  const int nt = tr6(T, Xk, n);
  if (gg > 0.0) {
    copy(u, g, n);
    scale(u, n, 1.0 / std::sqrt(gg));
    for (int64_t i = 0; i < np; ++i) A[i] = gy * H[i] - gg * HH[i];
    projm(A, T, n, nt, 2.0 * n * absmax(A, static_cast<int>(np)));
    diagm(A, V, e, n);
    clear(q, n, 0.0);
    for (int j = 0; j < n - nt; ++j)
      if (e[j] != 0.0) add(q, V + static_cast<int64_t>(j) * n, n, dot(V + static_cast<int64_t>(j) * n, u, n) / e[j]);
    const double qn = norm(q, n);
    if (qn > 0.0 && std::isfinite(qn)) {
      scale(q, n, 1.0 / qn);
      if (k >= 1) {
        if (dot(q, Vprev, n) < 0.0) scale(q, n, -1.0);
      } else {
        if (dot(q, g, n) < 0.0) scale(q, n, -1.0);
        if (ex.back != 0) scale(q, n, -1.0);
      }
      copy(Vk, q, n);
    } else {
      std::printf(" the tangent is kept: no direction from the second derivatives\n");
    }
  } else {
    std::printf(" zero gradient: the tangent is kept\n");
  }
}

// The whole path (master).
void report_path(Ext& ex) {
  const int n = ex.n;
  MoleculeBlock* mol = ex.mol;
  std::printf("\n GRADIENT EXTREMAL PATH:\n");
  for (int k = 0; k < ex.P; ++k) {
    std::printf("PATH> n=%2d, E=%15.8lf\n", k, ex.Ek[k]);
    copy(mol->xyz, ex.X + static_cast<int64_t>(n) * k, n);
    przmat(stdout, mol, "PATH>", 1);
    prcoord(mol->z, mol->xyz, ex.N, 0);
  }
  std::fflush(stdout);
  arena_free(ex.block);
  arena_free(mol);
}

}  // namespace

void Extremal() {
  int32_t head[4] = {0, 0, 0, 0};  // P, k0, MaxSteps, n
  Ext ex;
  if (master) setup(ex, head);
  mpi_message(head, 4, kMsgInt32, 0, 'b');
  ex.P = head[0];
  const int k0 = head[1], max_steps = head[2];
  ex.n = head[3];

  for (int k = k0; k < ex.P; ++k) {
    if (master) predict_point(ex, k);
    for (int i = 0; i < max_steps; ++i) {
      Gradient2(opt::kExtremalE, opt::kExtremalG, opt::kExtremalH, opt::kExtremalF, opt::kExtremalHG,
                opt::kExtremalHH);
      int32_t converged = 0;
      if (master) converged = correct_point(ex, k, i);
      mpi_message(&converged, 1, kMsgInt32, 0, 'b');
      if (converged != 0) break;
    }
    if (master) next_tangent(ex, k);
  }

  if (master) report_path(ex);
}

}  // namespace qv
