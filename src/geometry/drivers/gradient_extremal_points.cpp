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

#include "control/energy/energy.hpp"
#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/structures/structure_distance.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"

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
  auto at = [](const double* M, int64_t i, int64_t j) { return i >= j ? M[i * (i + 1) / 2 + j] : M[j * (j + 1) / 2 + i]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0, t = 0.0;
      for (int k = 0; k < n; ++k) s += at(A, i, k) * at(B, k, j), t += at(A, j, k) * at(B, k, i);
      C[static_cast<int64_t>(i) * (i + 1) / 2 + j] = 0.5 * (s + t);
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
  const int64_t np = static_cast<int64_t>(n) * (n + 1) / 2;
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

void Extremal1() {
  int32_t head[4] = {0, 0, 0, 0};  // n, points, exact, MaxSteps
  MoleculeBlock* mol = nullptr;
  int32_t follow = 0, back = 0;
  double radius[2] = {0, 0}, tol[2] = {0, 0};
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    head[0] = 3 * mol->natom;
    head[1] = disk_read_int32(opt::kPoints);
    head[2] = disk_read_int32(opt::kExact);
    head[3] = disk_read_int32(opt::kMaxSteps);
    follow = disk_read_int32(opt::kFollow);
    back = disk_read_int32(opt::kBack);
    disk_read(opt::kRadius, 0, radius, sizeof radius);
    disk_read(opt::kTolerance, 0, tol, sizeof tol);
    if (head[3] < 1) stopf(" EXTREMAL: $optimize steps=%d (1 or more cycles per point)\n", head[3]);
    if (!(radius[0] > 0.0)) stopf(" EXTREMAL: $optimize radius=%g (a positive distance between points)\n", radius[0]);
    if (follow < 0 || follow >= head[0]) stopf(" EXTREMAL: $optimize follow=%d: %d coordinates\n", follow + 1, head[0]);
  }
  mpi_message(head, 4, kMsgInt32, 0, 'b');
  const int n = head[0], points = head[1], exact = head[2], max_steps = head[3];
  const int N = n / 3;
  const int64_t np = static_cast<int64_t>(n) * (n + 1) / 2, nn = static_cast<int64_t>(n) * n;
  const int npt = points >= 0 ? points + 1 : 1;
  double* block = arena_alloc<double>(5 * np + nn + 20 * static_cast<int64_t>(n));
  double *H = block, *S = H + np, *Hc = S + np, *Hp = Hc + np, *Hm = Hp + np, *V = Hm + np, *e = V + nn;
  double *X = e + n, *Xp = X + n, *Xl = Xp + n, *v = Xl + n, *g = v + n, *y = g + n, *gp = y + n, *gm = gp + n;
  double *gprev = gm + n, *yprev = gprev + n, *d = yprev + n, *r = d + n, *t = r + n, *T = t + n;  // T: 6 rows
  double E = 0.0;
  if (master) {
    if (points >= 0) disk_alloc(opt::kXs, 8 * static_cast<int64_t>(n) * npt);
    copy(X, mol->xyz, n);
    disk_read(rec::kHessian, 0, H, 8 * np);
    disk_write(opt::kHx, 0, H, 8 * np);
    packed_square(S, H, H, n);
    disk_write(opt::kSx, 0, S, 8 * np);
    copy(Hc, H, np);
    const int nt = tr6(T, X, n);
    projm(Hc, T, n, nt, annmax(H, n) + 1.0);
  }
  diagonalize(Hc, V, e, n);
  if (master) {
    copy(v, V + static_cast<int64_t>(follow) * n, n);
    if (v[iamax(v, n)] < 0.0) scale(v, n, -1.0);
    if (back != 0) scale(v, n, -1.0);
    std::printf(" eigenvalue = %11.8lf\n", e[follow]);
    std::printf(" mode:\n");
    for (int a = 0; a < N; ++a) std::printf(" %9.6lf %9.6lf %9.6lf\n", v[3 * a], v[3 * a + 1], v[3 * a + 2]);
    clear(d, n, 0.0);
  }

  int last = points;
  for (int k = 0; k <= points; ++k) {
    int32_t status = kGoOn;
    double gnorm = 0.0;
    if (master) {
      std::printf("\n Path point %3d:\n", k);
      if (k >= 1) {
        copy(Xp, X, n);
        add(X, v, n, radius[0]);
        orient(X, Xp, n);
      }
    }
    for (int c = 0; c < max_steps && status == kGoOn; ++c) {
      if (master) {
        write_structure(mol, X, n);
        przmat(stdout, mol, "mol>", 0);
        prcoord(mol->z, mol->xyz, N, 0);
        disk_write_int32(rec::kGridAdapt, 1);
      }
      Energy(exact != 0 ? 2 : 1);
      if (master) {
        disk_read(rec::kEnergy, 0, &E, sizeof E);
        disk_read(rec::kGradient, 0, g, 8 * static_cast<int64_t>(n));
        if (exact != 0) {
          disk_read(rec::kHessian, 0, H, 8 * np);
          disk_write(opt::kHx, 0, H, 8 * np);
        }
        gnorm = norm(g, n);
        const double gmax = rnmax(g, n, 3);
        if (k == 0) {
          if (gmax <= tol[0]) {
            status = kPointDone;
            copy(gprev, g, n);
            clear(yprev, n, 0.0);
            copy(Xl, X, n);
          } else {
            std::printf(" the start is not stationary: largest atomic gradient %.3e above %.3e\n", gmax, tol[0]);
            status = kPointLost;
          }
        } else if (gmax <= tol[0]) {
          std::printf(" stationary point: largest atomic gradient %.3e\n", gmax);
          status = kPathEnds;
        }
      }
      mpi_message(&status, 1, kMsgInt32, 0, 'b');
      if (status != kGoOn) break;

      // H g by central differences of the gradient along the unit gradient.
      const double h = master ? 0.001 / gnorm : 0.0;
      for (int side = 0; side < 2; ++side) {
        if (master) {
          copy(t, X, n);
          add(t, g, n, side == 0 ? h : -h);
          write_structure(mol, t, n);
          disk_write_int32(rec::kGridAdapt, 0);
        }
        Energy(exact != 0 ? 2 : 1);
        if (master) {
          disk_read(rec::kGradient, 0, side == 0 ? gp : gm, 8 * static_cast<int64_t>(n));
          if (exact != 0) disk_read(rec::kHessian, 0, side == 0 ? Hp : Hm, 8 * np);
        }
      }
      if (master) {
        for (int i = 0; i < n; ++i) y[i] = (gp[i] - gm[i]) * 0.5 / h;
        if (exact != 0) {
          packed_square(S, H, H, n);
          for (int64_t i = 0; i < np; ++i) S[i] += (Hp[i] - Hm[i]) * 0.5 / h;
          disk_write(opt::kSx, 0, S, 8 * np);
        }
        const double gg = dot(g, g, n), gy = dot(g, y, n), yy = dot(y, y, n);
        const double lam = gy / gg;
        copy(r, y, n);
        add(r, g, n, -lam);
        const double rn = norm(r, n), rmax = rnmax(r, n, 3);
        std::printf("\n Point %3d, optimization cycle %2d:\n", k, c);
        std::printf(" Energy = %16.10lf\n", E);
        std::printf(" eigenvalue = %11.8lf\n", lam);
        std::printf(" g*g = %12.10lf\n", gg);
        std::printf(" g*y = %12.10lf\n", gy);
        std::printf(" y*y = %12.10lf\n", yy);
        std::printf(" (y*y - g*y g*y / g*g) / g*g = %14.12lf\n", (yy - gy * gy / gg) / gg);
        std::printf(" g*y / (|g| |y|) = %13.10lf\n", gy / std::sqrt(gg * yy));
        if (exact == 0) {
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
        const bool newton = ps0 > 0.5 * ds0 && ds0 < radius[0];
        if (!newton) extreq(radius[0], 0.001 * tol[1], 0.001, d, X, Xp, g, y, H, S, n);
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
          if (c + 1 == max_steps) {
            std::printf(" NO CONVERGENCE in %d cycles\n", max_steps);
            status = kPointLost;
          }
        }
      }
      mpi_message(&status, 1, kMsgInt32, 0, 'b');
    }
    if (master) {
      disk_write(opt::kXs, 8 * static_cast<int64_t>(n) * k, X, 8 * static_cast<int64_t>(n));
      copy(mol->xyz, X, n);
      std::printf("RC> point %3d: E = %14.8lf g = %10.8lf\n", k, E, gnorm);
      przmat(stdout, mol, "RC>", 1);
      if (mol->zmat[0] != 0) przmat(stdout, mol, "rc>", 0);
      if (k >= 1) {
        double D2 = 0.0;
        copy(t, X, n);
        rotdist(&D2, nullptr, nullptr, t, Xp, nullptr, N, 0);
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

  if (master) {
    std::printf("\n\n REACTION PATH:\n");
    const int L = points >= 0 ? last : -1;
    for (int k = 0; k <= L; ++k) {
      disk_read(opt::kXs, 8 * static_cast<int64_t>(n) * k, mol->xyz, 8 * static_cast<int64_t>(n));
      std::printf("RC> point %3d:\n", k);
      przmat(stdout, mol, "RC>", 1);
      if (mol->zmat[0] != 0) przmat(stdout, mol, "rc>", 0);
    }
    for (int k = 0; k <= L; ++k) {
      disk_read(opt::kXs, 8 * static_cast<int64_t>(n) * k, mol->xyz, 8 * static_cast<int64_t>(n));
      std::printf(" path point %3d:\n", k);
      prcoord(mol->z, mol->xyz, N, 0);
    }
    std::fflush(stdout);
  }
  arena_free(block);
  if (master) arena_free(mol);
}

}  // namespace qv
