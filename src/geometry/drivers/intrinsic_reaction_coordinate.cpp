// IRC: the reaction path followed down from a saddle point (or from any
// structure along the steepest descent) in mass-weighted Cartesian
// coordinates, as points at a fixed step distance. Each point is optimised
// on a hypersphere: about a pivot half a step ahead along the path tangent
// ("circle" 1 and <= -2) or about the previous point ("circle" 0), with a
// BFGS Hessian kept along the whole path; "circle" -1 takes one evaluation
// per point and reflects the last chord about the new tangent; "circle" 2
// and more predict and correct each segment by fitting a circular arc, or a
// curve of growing curvature and torsion, to the surface. The path
// ends at the point limit, when a minimum has been passed, or near another
// stationary point; the whole path is printed again with its maxima and
// minima from parabolas through three neighbouring points.
//
// The rigid motions are removed from the start direction with the
// orthonormalised mass-weighted translations and rotations (a true
// projector whatever the masses), and the gradient stored for the first
// Hessian update is that of the start structure. Divisions that could put a
// non-finite number into a structure are guarded and reported on one line.
// Tested by the decks tests/decks/geometry/irc_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/drivers/units.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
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

constexpr double kSaddleEigen = -1e-6;   // lowest eigenvalue that still counts as a saddle
constexpr double kRadialShift = 100.0;   // eigenvalue given to the radial direction on the sphere
constexpr double kTiny = 1e-12;          // relative size of a denominator taken as zero
constexpr double kStraight = 1e-8;       // angle below which the pivot arc is a straight line

// Status of a point.
constexpr int kGoOn = 0;
constexpr int kDone = 1;
constexpr int kMinimumPassed = 2;
constexpr int kNoConvergence = -1;
constexpr int kNearStationary = -2;

double norm(const double* v, int64_t n) { return std::sqrt(dot(v, v, n)); }

// Orthonormal mass-weighted rigid motions of x (rows of n at R); returns their number.
int rigid_rows(double* R, const double* x, const double* w, int n) {
  const int nt = tr6(R, x, n);
  for (int k = 0; k < nt; ++k) muln(R + static_cast<int64_t>(k) * n, R + static_cast<int64_t>(k) * n, w, n);
  return orthv(nullptr, R, n, nt, 1e-8);
}

void project_out(double* v, const double* R, int nr, int n) {
  for (int k = 0; k < nr; ++k) add(v, R + static_cast<int64_t>(k) * n, n, -dot(R + static_cast<int64_t>(k) * n, v, n));
}

bool finite(const double* v, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

void print_fit(int circle, const double* fit, double k, double ds) {
  if (circle == 2)
    std::printf(" curvature = %10.8lf\n", fit[0]);
  else
    std::printf(" curvature = %10.8lf, %11.8lf torsion = %11.8lf\n", k, k + fit[1] * ds, fit[2]);
}

// Curvature fit of the next segment from X0 along P0: "circle" 2 a circular
// arc, else a curve of growing curvature (K null) or one that starts with
// curvature k along K and may twist. D and P: the end of the segment.
void fit_segment(int circle, double* D, double* P, const double* P0, const double* K, double* fit, double k,
                 const double* G, const double* H, int n, double ds, double b0, double eps) {
  if (circle == 2) {
    pcurv0(D, P, P0, K, fit, G, H, n, k, ds, b0, eps);
  } else if (K == nullptr) {
    pcurv1(D, P, P0, fit, G, H, n, ds, b0, eps);
  } else {
    fit[0] = k;
    pcurv2(D, P, P0, K, fit, G, H, n, ds, b0, eps);
  }
}

void print_point(MoleculeBlock* mol, const double* X, const double* winv, int n, int i, double s, double E,
                 double g) {
  muln(mol->xyz, X, winv, n);
  std::printf("IRC> point %3d: distance = %12.8lf E = %14.8lf g = %10.8lf\n", i, s, E, g);
  przmat(stdout, mol, "IRC>", 1);
  if (mol->zmat[0] != 0) przmat(stdout, mol, "irc>", 0);
}

// The state of one IRC run. Options and the start are the master's; the
// sizes, H, V and e are on every process (the eigensolver is collective).
struct Irc {
  MoleculeBlock* mol = nullptr;
  int N = 0;
  // options
  int32_t massw = 1, follow = 0, back = 0, down = 1, localize[2] = {-1, 0}, grid = 0;
  double tol[2] = {0, 0}, radius[2] = {0, 0}, bend[2] = {0, 0}, trust[3] = {0, 0, 0}, de0 = 0.0;
  int bmode = 0;
  double B = 0.0, Rmax = 0.0, Rmin = 0.0, R = 0.0;
  // broadcast head: n, points, circle, MaxSteps, exact, saddle
  int n = 0, points = 0, circle = 0, max_steps = 0, exact = 0, saddle = 0;
  int64_t np = 0, nn = 0;
  int npt = 0;
  double* block = nullptr;
  double *H = nullptr, *V = nullptr, *e = nullptr, *s = nullptr, *E = nullptr, *Gn = nullptr;
  double *w = nullptr, *winv = nullptr, *X = nullptr, *P = nullptr, *G = nullptr, *X0 = nullptr, *P0 = nullptr;
  double *K = nullptr, *D = nullptr, *Gprev = nullptr, *Hd = nullptr, *y = nullptr, *gam = nullptr;
  double *dstep = nullptr, *Gt = nullptr, *u = nullptr, *Hu = nullptr, *T = nullptr;  // T: 6 rows
  int nr = 0;
  // along the path
  bool sphere = false, fitted = false;
  double fit[3] = {0.0, 0.0, 0.0};  // curvature, its rate and the torsion of the last fit
  double kstart = 0.0;
  bool has_K = false;
  int final_grid = 1;
  double dmax = 0.0;
};

// Options from the "Opt." records, checked, into head (master).
void read_options(Irc& irc, int32_t* head) {
  std::printf("\n -----------------------------\n Intrinsic Reaction Coordinate\n -----------------------------\n");
  irc.mol = rdmol(0, rec::kMolecule);
  irc.N = irc.mol->natom;
  head[0] = 3 * irc.N;
  head[1] = disk_read_int32(opt::kPoints);
  head[2] = disk_read_int32(opt::kCircle);
  head[3] = disk_read_int32(opt::kMaxSteps);
  head[4] = disk_read_int32(opt::kExact);
  head[5] = disk_read_int32(opt::kSaddle);
  irc.massw = disk_read_int32(opt::kMassWeight);
  irc.follow = disk_read_int32(opt::kFollow);
  irc.back = disk_read_int32(opt::kBack);
  irc.down = disk_read_int32(opt::kDown);
  disk_read(opt::kLocalize, 0, irc.localize, sizeof irc.localize);
  disk_read(opt::kTolerance, 0, irc.tol, sizeof irc.tol);
  disk_read(opt::kRadius, 0, irc.radius, sizeof irc.radius);
  disk_read(opt::kBend, 0, irc.bend, sizeof irc.bend);
  disk_read(opt::kTrust, 0, irc.trust, 2 * sizeof(double));
  disk_read(opt::kDe0, 0, &irc.de0, sizeof irc.de0);
  irc.grid = disk_read_int32(rec::kGrid);
  // A Hessian given in part counts as none; its zeros must not start a path.
  int32_t given = 0;
  disk_read(rec::kHaveE, 8, &given, sizeof given);
  if (head[5] != 0 && given == 0)
    stopf(" $energy h: no complete Hessian given; IRC starts from it (e, g and all %d values of h)\n",
          head[0] * (head[0] + 1) / 2);
  const int circle = head[2];
  double* bend = irc.bend;
  double* radius = irc.radius;
  if (bend[0] <= 0.0) {
    bend[0] = bend[1] = 0.0;
    if (circle == -1 || circle >= 2)
      stopf(" IRC: $optimize circle=%d needs a positive bend (tension of the path)\n", circle);
  } else if (bend[1] == 0.0) {
    irc.bmode = 1;
    irc.B = circle == 1 ? 0.5 * bend[0] : bend[0];
  } else {
    if (circle != -1) stopf(" IRC: a second bend value needs $optimize circle=-1, not %d\n", circle);
    irc.bmode = 2;
    irc.B = bend[0];
  }
  if (head[3] < 1) stopf(" IRC: $optimize steps=%d (1 or more cycles per point)\n", head[3]);
  if (!(radius[0] > 0.0) || !(radius[1] > 0.0))
    stopf(" IRC: $optimize radius=%g %g (positive step radii)\n", radius[0], radius[1]);
  if (circle < 0) radius[1] = radius[0];
  irc.Rmax = irc.trust[0] < 0.5 * radius[0] ? irc.trust[0] : 0.5 * radius[0];
  irc.Rmin = irc.trust[1] < irc.Rmax / 32 ? irc.trust[1] : irc.Rmax / 32;
  irc.R = 0.25 * irc.Rmax;
  std::printf(" n = %d, back = %d, down = %d\n", irc.follow + 1, irc.back, irc.down);
  if (bend[0] > 0.0) std::printf(" bend = %12.10lf, %12.10lf\n", bend[0], bend[1]);
  std::printf(" r = %12.10lf\n", radius[0]);
  if (irc.de0 != 0.0) std::printf(" de0 = %12.10lf\n", irc.de0);
}

// Sizes from the broadcast head and the work arrays (every process).
void allocate(Irc& irc, const int32_t* head) {
  irc.n = head[0];
  irc.points = head[1];
  irc.circle = head[2];
  irc.max_steps = head[3];
  irc.exact = head[4];
  irc.saddle = head[5];
  const int n = irc.n;
  irc.np = packed_size(n);
  irc.nn = static_cast<int64_t>(n) * n;
  irc.npt = irc.points >= 0 ? irc.points + 1 : 1;
  irc.block = arena_alloc<double>(irc.np + irc.nn + n + 3 * static_cast<int64_t>(irc.npt) +
                                  23 * static_cast<int64_t>(n));
  irc.H = irc.block;
  irc.V = irc.H + irc.np;
  irc.e = irc.V + irc.nn;
  irc.s = irc.e + n;
  irc.E = irc.s + irc.npt;
  irc.Gn = irc.E + irc.npt;
  irc.w = irc.Gn + irc.npt;
  irc.winv = irc.w + n;
  irc.X = irc.winv + n;
  irc.P = irc.X + n;
  irc.G = irc.P + n;
  irc.X0 = irc.G + n;
  irc.P0 = irc.X0 + n;
  irc.K = irc.P0 + n;
  irc.D = irc.K + n;
  irc.Gprev = irc.D + n;
  irc.Hd = irc.Gprev + n;
  irc.y = irc.Hd + n;
  irc.gam = irc.y + n;
  irc.dstep = irc.gam + n;
  irc.Gt = irc.dstep + n;
  irc.u = irc.Gt + n;
  irc.Hu = irc.u + n;
  irc.T = irc.Hu + n;
  irc.sphere = irc.circle != -1 && irc.circle < 2;
  irc.fitted = irc.circle >= 2;
}

// Mass weights, path records and the start Hessian (master): the model one,
// or the given one (mass-weighted) whose modes give the start direction.
void start(Irc& irc) {
  MoleculeBlock* mol = irc.mol;
  const int n = irc.n, N = irc.N;
  const int64_t np = irc.np;
  double *H = irc.H, *w = irc.w, *winv = irc.winv, *X = irc.X, *P = irc.P, *T = irc.T;
  for (int a = 0; a < N; ++a)
    for (int k = 0; k < 3; ++k) w[3 * a + k] = irc.massw != 0 ? std::sqrt(mol->mass[a]) : 1.0;
  for (int i = 0; i < n; ++i) winv[i] = 1.0 / w[i];
  muln(X, mol->xyz, w, n);
  if (irc.points >= 0) {
    disk_alloc(opt::kXs, 8 * static_cast<int64_t>(n) * irc.npt);
    disk_alloc(opt::kGs, 8 * static_cast<int64_t>(n) * irc.npt);
    disk_alloc(opt::kPs, 8 * static_cast<int64_t>(n) * irc.npt);
  }
  clear(irc.Gprev, n, 0.0);
  clear(irc.D, n, 0.0);
  clear(irc.K, n, 0.0);
  irc.s[0] = 0.0;
  if (irc.saddle == 0) {
    disk_read(rec::kGradient, 0, P, 8 * static_cast<int64_t>(n));
    muln(P, P, winv, n);
    HGuess(H, mol->xyz, mol->z, N);
    disk_write(opt::kHx, 0, H, 8 * np);
  } else {
    disk_read(rec::kHessian, 0, H, 8 * np);
    disk_write(opt::kHx, 0, H, 8 * np);
    if (irc.down <= 0) {
      const int nt = tr6(T, mol->xyz, n);
      projm(H, T, n, nt, n * absmax(H, static_cast<int>(np)) + 1.0);
    }
    mulnn(H, winv, n);
  }
}

// The start direction (master, after the modes of a given Hessian): the
// followed mode, or the gradient, without rigid motions, normalised downhill.
void start_direction(Irc& irc) {
  MoleculeBlock* mol = irc.mol;
  const int n = irc.n, N = irc.N;
  double *V = irc.V, *e = irc.e, *P = irc.P, *T = irc.T;
  const int32_t* localize = irc.localize;
  int32_t& follow = irc.follow;
  if (irc.saddle != 0) {
    if (localize[0] >= 0 && localize[1] > 0) {
      if (localize[0] + localize[1] > n) stopf(" $optimize local: modes %d to %d of %d\n", localize[0] + 1,
                                                localize[0] + localize[1], n);
      std::printf(" localize modes: %d, %d\n", localize[0] + 1, localize[1]);
      std::printf(" h:");
      prmat(e + localize[0], 1, localize[1], 0);
      locmode(V + static_cast<int64_t>(localize[0]) * n, mol->xyz, e + localize[0], N, localize[1]);
      std::printf(" h:");
      prmat(e + localize[0], 1, localize[1], 0);
    }
    if (irc.down > 0) {
      follow = 0;
      if (e[0] >= kSaddleEigen) stopf(" lowest eigenvalue = %8.1e: is it a saddle point?\n", e[0]);
    }
    if (follow >= n) stopf(" $optimize follow=%d: %d coordinates\n", follow + 1, n);
    copy(P, V + static_cast<int64_t>(follow) * n, n);
    if (P[iamax(P, n)] < 0.0) scale(P, n, -1.0);
    if (irc.back != 0) scale(P, n, -1.0);
    if (irc.massw == 0)
      std::printf(" eigenvalue = %10.8lf\n", e[follow]);
    else
      std::printf(" frequency = %7.2lfi cm^-1:\n",
                  kHartreeInverseCm * std::sqrt(std::fabs(e[follow]) / kElectronMassesPerAmu));
  }
  irc.nr = rigid_rows(T, mol->xyz, irc.w, n);
  project_out(P, T, irc.nr, n);
  const double pn = norm(P, n);
  if (!(pn > 0.0)) stopf(" IRC: the start direction is a rigid motion or zero\n");
  scale(P, n, -1.0 / pn);
  std::printf(" mode components:\n");
  for (int a = 0; a < N; ++a) std::printf(" %10.6lf %10.6lf %10.6lf\n", P[3 * a], P[3 * a + 1], P[3 * a + 2]);
}

// The predictor of point i (master): its step radius r (returned), its path
// length, and the first structure of the point.
double start_point(Irc& irc, int i) {
  const int n = irc.n, circle = irc.circle;
  double *X = irc.X, *P = irc.P, *G = irc.G, *X0 = irc.X0, *P0 = irc.P0, *K = irc.K, *D = irc.D, *H = irc.H;
  double* s = irc.s;
  const double* bend = irc.bend;
  double r = 0.0;
  if (i >= 1) {
    r = i == 1 ? irc.radius[1] : irc.radius[0];
    if (circle < 0)
      std::printf("\n Path Point %2d:\n  radius=%10.8lf\n\n", i, r);
    else
      std::printf("\n Constrained Optimization for Path Point %2d:\n  radius=%10.8lf\n\n", i, r);
    copy(X0, X, n);
    copy(P0, P, n);
    if (irc.bmode == 1) {
      copy(K, G, n);
      add(K, P0, n, -dot(P0, G, n));
      const double kn = norm(K, n);
      irc.kstart = kn / bend[0];
      irc.has_K = kn > irc.tol[0];
      if (irc.has_K) {
        std::printf(" curvature = %10.8lf (%c)\n", irc.kstart, '+');
        scale(K, n, -1.0 / kn);
      } else {
        std::printf(" curvature = %10.8lf (%c)\n", irc.kstart, '-');
        irc.kstart = 0.0;
        clear(K, n, 0.0);
      }
    }
    if (circle == -1) {
      s[i] = s[i - 1] + (irc.back != 0 ? -r : r);
    } else if (irc.fitted) {
      const double ds = 2.0 * r;
      s[i] = s[i - 1] + (irc.back != 0 ? -ds : ds);
      const double* Hm = nullptr;
      if (irc.exact != 0) {
        disk_read(opt::kHx, 0, H, 8 * irc.np);
        mulnn(H, irc.winv, n);
        Hm = H;
      }
      fit_segment(circle, D, P, P0, irc.has_K ? K : nullptr, irc.fit, irc.kstart, G, Hm, n, ds, bend[0],
                  1e-3 * irc.tol[1]);
      print_fit(circle, irc.fit, irc.kstart, ds);
    } else {
      copy(D, P0, n);
      if (irc.bmode != 0) {
        add(D, G, n, -r / irc.B);
        const double dn = norm(D, n);
        if (dn > 0.0)
          scale(D, n, 1.0 / dn);
        else {
          std::printf(" predictor: the bend cancels the tangent, the tangent is taken\n");
          copy(D, P0, n);
        }
      }
      scale(D, n, r);
      if (circle != 0) {
        add(X0, P0, n, r);
        add(D, P0, n, r);
      }
    }
    std::printf(" displacement = %10.8lf\n", norm(D, n));
    add(X, D, n, 1.0);
  } else {
    std::printf("\n Single Point Calculation:\n");
  }
  return r;
}

// The structure of cycle j of point i into the molecule record, and the grid
// the evaluation takes (master); returns the grid-adapt flag written.
int32_t place_structure(Irc& irc, int i, int j) {
  MoleculeBlock* mol = irc.mol;
  int32_t adapt = 0;
  muln(mol->xyz, irc.X, irc.winv, irc.n);
  wrmol(rec::kMolecule, mol);
  przmat(stdout, mol, "mol>", 0);
  prcoord(mol->z, mol->xyz, irc.N, 0);
  if (j == 0) {
    irc.final_grid = irc.grid == 0 ? 1 : 0;
    adapt = i == 0 ? irc.grid : 0;
  } else if (irc.final_grid == 0 && 10.0 * irc.tol[1] > irc.dmax) {
    std::printf("\n resetting the grid\n");
    irc.final_grid = 1;
    adapt = irc.grid;
  }
  disk_write_int32(rec::kGridAdapt, adapt);
  return adapt;
}

// One evaluation per point ("circle" -1, master): the next chord from the
// bent tangent, reflected about the new tangent.
void chord_step(Irc& irc, int i) {
  const int n = irc.n;
  double *P = irc.P, *G = irc.G, *K = irc.K, *D = irc.D, *Gprev = irc.Gprev, *u = irc.u, *T = irc.T;
  const double* radius = irc.radius;
  const double* bend = irc.bend;
  int& nr = irc.nr;
  nr = rigid_rows(T, irc.mol->xyz, irc.w, n);
  double coef[6] = {0, 0, 0, 0, 0, 0};
  if (i == 0) {
    copy(K, G, n);
    add(K, P, n, -dot(P, G, n));
    copy(D, P, n);
    add(D, K, n, -radius[0] / (2.0 * bend[0]));
  } else {
    copy(K, G, n);
    if (irc.bmode == 2) {
      for (int k = 0; k < n; ++k) K[k] += (bend[1] / radius[0]) * (G[k] - Gprev[k]);
    }
    copy(u, P, n);  // the old tangent
    copy(P, D, n);
    add(P, K, n, -radius[0] * radius[0] / (2.0 * bend[0]));
  }
  double* v = i == 0 ? D : P;
  for (int k = 0; k < nr; ++k) coef[k] = dot(T + static_cast<int64_t>(k) * n, v, n);
  project_out(v, T, nr, n);
  const double vn = norm(v, n);
  if (!(vn > 0.0)) stopf(" IRC: the path direction vanished at point %d\n", i);
  if (i == 0) {
    scale(D, n, radius[0] / vn);
  } else {
    scale(P, n, 1.0 / vn);
    const double pd = dot(P, D, n);
    for (int k = 0; k < n; ++k) D[k] = 2.0 * pd * P[k] - D[k];
    double c = dot(u, P, n);
    std::printf(" angle = %10.6lf\n", std::acos(c < 1.0 ? (c > -1.0 ? c : -1.0) : 1.0) * kDegreesPerRadian);
  }
  copy(Gprev, G, n);
  std::printf(" p6=");
  prmat(coef, 1, 6, 0);
}

// BFGS update of the mass-weighted Hessian by the last step and the trust
// radius from the ratio of the actual to the predicted gradient change
// (master); returns the ratio.
double update_hessian(Irc& irc, int j, int32_t adapt) {
  const int n = irc.n;
  const int64_t np = irc.np;
  double *H = irc.H, *G = irc.G, *D = irc.D, *Gprev = irc.Gprev, *Hd = irc.Hd, *y = irc.y;
  double& R = irc.R;
  std::printf("\n Optimization Cycle %2d:\n", j);
  if (irc.exact != 0) {
    disk_read(rec::kHessian, 0, H, 8 * np);
  } else {
    disk_read(opt::kHx, 0, H, 8 * np);
  }
  mulnn(H, irc.winv, n);
  for (int k = 0; k < n; ++k) y[k] = G[k] - Gprev[k];
  mulmv(H, D, Hd, n, n, 0, 1.0, 0.0);
  const double dy = dot(D, y, n), dHd = dot(D, Hd, n), HdHd = dot(Hd, Hd, n);
  const double nd = norm(D, n);
  if (irc.exact == 0 && (adapt == 0 || j == 0)) {
    std::printf(" update H");
    if (std::fabs(dy) > kTiny * nd * norm(y, n) && std::fabs(dHd) > kTiny * nd * std::sqrt(HdHd) && nd > 0.0) {
      mulvm(H, y, y, n, n, 0, 1.0 / dy, 1.0);
      mulvm(H, Hd, Hd, n, n, 0, -1.0 / dHd, 1.0);
    } else {
      std::printf(" skipped: the step and the gradient change are (nearly) orthogonal");
    }
    std::printf("\n");
  }
  double rho = 1.2;  // keeps the radius when the ratio is undefined
  if (HdHd > 0.0) {
    rho = dot(y, Hd, n) / HdHd;
  } else {
    std::printf(" trust test skipped: no step\n");
  }
  copy(Gprev, G, n);
  if (std::fabs(rho - 1.0) < 0.15)
    R *= 2.0;
  else if (std::fabs(rho - 1.0) > 0.3)
    R *= 0.5;
  R = R < irc.Rmin ? irc.Rmin : R;
  R = R > irc.Rmax ? irc.Rmax : R;
  mulnn(H, irc.w, n);
  disk_write(opt::kHx, 0, H, 8 * np);
  mulnn(H, irc.winv, n);
  return rho;
}

// Fit corrector (master): the segment fitted again with the gradient at this
// point referred back to the centre through the Hessian.
void fit_corrector(Irc& irc, int i, int j, double r, double& e_last, int32_t& status) {
  const int n = irc.n;
  double *H = irc.H, *X = irc.X, *P = irc.P, *G = irc.G, *X0 = irc.X0, *P0 = irc.P0, *D = irc.D;
  double *Gt = irc.Gt, *u = irc.u, *E = irc.E;
  const double* tol = irc.tol;
  std::printf(" Energy = %14.8lf, change = %11.8lf\n", E[i], E[i] - (j == 0 ? E[i - 1] : e_last));
  e_last = E[i];
  for (int k = 0; k < n; ++k) u[k] = X[k] - X0[k];
  copy(Gt, G, n);
  mulmv(H, u, Gt, n, n, 0, -1.0, 1.0);
  fit_segment(irc.circle, D, P, P0, irc.has_K ? irc.K : nullptr, irc.fit, irc.kstart, Gt, H, n, 2.0 * r,
              irc.bend[0], 1e-3 * tol[1]);
  add(D, u, n, -1.0);
  const double d2 = dot(D, D, n);
  irc.dmax = rnmax(D, n, 3);
  if (d2 < tol[1] * tol[1] && irc.final_grid != 0) {
    status = kDone;
  } else if (j + 1 == irc.max_steps) {
    status = kNoConvergence;
  } else if (finite(D, n)) {
    add(X, D, n, 1.0);
  } else {
    stopf(" IRC: the step of point %d is not finite\n", i);
  }
  print_fit(irc.circle, irc.fit, irc.kstart, 2.0 * r);
  std::printf(" displacement = %10.8lf\n", std::sqrt(d2));
  if (status == kDone) std::printf("\n OPTIMIZATION CONVERGED in %d steps!\n", j);
  if (status == kNoConvergence) std::printf("\n NO CONVERGENCE!\n");
}

// Sphere step, first half (master): the path length, the tangential gradient
// and the Hessian on the sphere about X0 (the radial direction shifted up).
void sphere_gradient(Irc& irc, int i, int j, double r, double rho, double& e_last) {
  const int n = irc.n, circle = irc.circle;
  double *H = irc.H, *X = irc.X, *P = irc.P, *G = irc.G, *X0 = irc.X0, *P0 = irc.P0;
  double *Gt = irc.Gt, *u = irc.u, *Hu = irc.Hu, *E = irc.E, *s = irc.s;
  const double B = irc.B;
  std::printf(" trust test = %8.5lf, trust radius = %7.5lf\n", rho, irc.R);
  for (int k = 0; k < n; ++k) u[k] = X[k] - X0[k];
  const double delta2 = dot(u, u, n), delta = std::sqrt(delta2);
  scale(u, n, 1.0 / delta);
  const double c = dot(u, P0, n);
  const double Eb = (1.0 - c) * B;
  const double Ec = E[i] + Eb;
  const double theta = c < 1.0 ? std::acos(c > -1.0 ? c : -1.0) : 0.0;
  double ds = r;
  if (circle != 0) ds = theta > kStraight ? r * theta * std::cos(0.5 * theta) / std::sin(0.5 * theta) : 2.0 * r;
  s[i] = s[i - 1] + (irc.back != 0 ? -ds : ds);
  std::printf(" Energy = %14.8lf, change = %11.8lf\n", Ec, Ec - (j == 0 ? E[i - 1] : e_last));
  e_last = Ec;
  if (irc.bmode != 0) std::printf(" E(bend) = %13.8lf\n", Eb);
  if (circle == 0)
    std::printf(" angle = %9.4lf (deg)\n", theta * kDegreesPerRadian);
  else
    std::printf(" angle = %9.4lf (deg), arc length = %8.6lf, curvature = %8.6lf\n", theta * kDegreesPerRadian, ds,
                std::sin(0.5 * theta) / (r * std::cos(0.5 * theta)));
  copy(Gt, G, n);
  add(Gt, P0, n, -B / delta);
  if (irc.down > 0) {
    const double gn = norm(Gt, n);
    if (gn > 0.0) {
      copy(P, Gt, n);
      scale(P, n, -1.0 / gn);
    } else {
      std::printf(" tangent kept: zero gradient\n");
    }
  } else {
    copy(P, u, n);
  }
  mulmv(H, u, Hu, n, n, 0, 1.0, 0.0);
  const double uHu = dot(u, Hu, n);
  mulvm(H, Hu, u, n, n, 0, -2.0, 1.0);
  mulvm(H, u, u, n, n, 0, 2.0 * uHu + kRadialShift, 1.0);
}

// Sphere step, second half (master, after the modes of the sphere Hessian):
// the restricted step on the sphere, the convergence tests, and the stop
// near another stationary point.
void sphere_step(Irc& irc, int i, int j, int32_t& status) {
  const int n = irc.n;
  double *V = irc.V, *e = irc.e, *X = irc.X, *X0 = irc.X0, *P0 = irc.P0, *D = irc.D;
  double *Gt = irc.Gt, *u = irc.u, *gam = irc.gam, *dstep = irc.dstep;
  const double* tol = irc.tol;
  for (int k = 0; k < n; ++k) u[k] = X[k] - X0[k];
  const double delta2 = dot(u, u, n), delta = std::sqrt(delta2);
  scale(u, n, 1.0 / delta);
  const double c = dot(u, P0, n);
  const double theta = c < 1.0 ? std::acos(c > -1.0 ? c : -1.0) : 0.0;
  int kstar = 0;
  double amax = -1.0, astar = 0.0;
  for (int k = 0; k < n; ++k) {
    const double a = dot(V + static_cast<int64_t>(k) * n, u, n);
    if (std::fabs(a) > amax) amax = std::fabs(a), astar = a, kstar = k;
  }
  if (kstar != n - 1) {
    swap(V + static_cast<int64_t>(kstar) * n, V + static_cast<int64_t>(n - 1) * n, n);
    const double t = e[kstar];
    e[kstar] = e[n - 1];
    e[n - 1] = t;
  }
  e[n - 1] -= kRadialShift;
  if (astar < 0.0) scale(V + static_cast<int64_t>(n - 1) * n, n, -1.0);
  for (int k = 0; k < n; ++k) gam[k] = dot(V + static_cast<int64_t>(k) * n, Gt, n);
  const double gr = gam[n - 1];
  clear(Gt, n, 0.0);
  for (int k = 0; k < n - 1; ++k) add(Gt, V + static_cast<int64_t>(k) * n, n, gam[k]);
  const double lambda = -gr / delta;
  for (int k = 0; k < n - 1; ++k) e[k] += lambda;
  rstep(dstep, gam, e, nullptr, nullptr, n - 1, irc.R);
  const double rest = delta2 - dot(dstep, dstep, n - 1);
  dstep[n - 1] = std::sqrt(rest > 0.0 ? rest : 0.0) - delta;
  clear(D, n, 0.0);
  for (int k = 0; k < n; ++k) add(D, V + static_cast<int64_t>(k) * n, n, dstep[k]);
  for (int k = 0; k < n; ++k) std::printf(" %3d g=%10.7lf h=%10.7lf d=%10.7lf\n", k, gam[k], e[k], dstep[k]);
  const double g2 = dot(Gt, Gt, n), d2 = dot(D, D, n);
  irc.dmax = rnmax(D, n, 3);
  const bool gok = g2 < tol[0] * tol[0], dok = d2 < tol[1] * tol[1];
  if (gok && dok && irc.final_grid != 0) status = kDone;
  std::printf(" gradient = %10.8lf%s displacement = %10.8lf%s\n", std::sqrt(g2),
              gok ? " (converged)" : "            ", std::sqrt(d2), dok ? " (converged)" : "            ");
  if (status == kDone) {
    std::printf("\n OPTIMIZATION CONVERGED in %d steps!\n", j);
  } else if (j + 1 == irc.max_steps) {
    std::printf("\n NO CONVERGENCE!\n");
    status = kNoConvergence;
  }
  const double quarter = 0.25 * M_PI, half = 0.5 * M_PI;
  const bool first_case = irc.down > 0 && gr > 0.0;
  if ((first_case && theta > quarter) || (!first_case && theta >= half)) {
    std::printf("\n Vicinity of a Stationary Point(?) --- STOP.\n");
    status = kNearStationary;
  }
  if (status == kGoOn) {
    if (finite(D, n))
      add(X, D, n, 1.0);
    else
      stopf(" IRC: the step of point %d is not finite\n", i);
  }
}

// Point i into the path records and the report (master); the stop once the
// energy has risen after three falls.
void store_point(Irc& irc, int i, int32_t& status) {
  const int n = irc.n;
  const double* E = irc.E;
  const double de0 = irc.de0;
  disk_write(opt::kXs, 8 * static_cast<int64_t>(n) * i, irc.X, 8 * static_cast<int64_t>(n));
  disk_write(opt::kGs, 8 * static_cast<int64_t>(n) * i, irc.G, 8 * static_cast<int64_t>(n));
  disk_write(opt::kPs, 8 * static_cast<int64_t>(n) * i, irc.P, 8 * static_cast<int64_t>(n));
  irc.Gn[i] = norm(irc.G, n);
  print_point(irc.mol, irc.X, irc.winv, n, i, irc.s[i], E[i], irc.Gn[i]);
  if (irc.down != 0 && irc.down <= 1 && i >= 4 && E[i - 3] > E[i - 2] + de0 && E[i - 2] > E[i - 1] + de0 &&
      E[i] > E[i - 1] + de0) {
    std::printf("\n Energy Minimum Passed --- STOP.\n");
    status = kMinimumPassed;
  }
}

// The whole path again, its maxima and minima from parabolas through three
// neighbouring points, and the scan table (master).
void report_path(Irc& irc, int last) {
  MoleculeBlock* mol = irc.mol;
  const int n = irc.n;
  double *X = irc.X, *s = irc.s, *E = irc.E, *Gn = irc.Gn;
  const double* winv = irc.winv;
  const int back = irc.back;
  std::printf("\n\n REACTION PATH:");
  std::printf("\n");
  const int L = irc.points >= 0 ? last : -1;
  for (int q = 0; q <= L; ++q) {
    const int k = back != 0 ? L - q : q;
    disk_read(opt::kXs, 8 * static_cast<int64_t>(n) * k, X, 8 * static_cast<int64_t>(n));
    print_point(mol, X, winv, n, k, s[k], E[k], Gn[k]);
  }
  for (int k = 2; L > 2 && k <= L - 1; ++k) {
    if ((E[k] - E[k + 1]) * (E[k - 1] - E[k]) > 0.0) continue;
    const double hs = 2.0 * ((E[k + 1] - E[k]) / (s[k + 1] - s[k]) - (E[k - 1] - E[k]) / (s[k - 1] - s[k])) /
                      (s[k + 1] - s[k - 1]);
    const double gs = ((s[k] - s[k - 1]) * (E[k + 1] - E[k]) / (s[k + 1] - s[k]) -
                       (E[k - 1] - E[k]) * (s[k] - s[k + 1]) / (s[k - 1] - s[k])) /
                      (s[k + 1] - s[k - 1]);
    const char* tag = hs < 0.0 ? "R_MAX>" : "R_MIN>";
    std::printf("%s %2d: s= %12.8lf E= %14.8lf g= %10.8lf gs= %11.8lf hs= %11.8lf -gs/hs= %11.8lf\n", tag, k, s[k],
                E[k], Gn[k], gs, hs, hs != 0.0 ? -gs / hs : 0.0);
    disk_read(opt::kXs, 8 * static_cast<int64_t>(n) * k, X, 8 * static_cast<int64_t>(n));
    muln(mol->xyz, X, winv, n);
    przmat(stdout, mol, tag, 1);
    if (mol->zmat[0] != 0) przmat(stdout, mol, hs < 0.0 ? "r_max>" : "r_min>", 0);
  }
  for (int q = 0; q <= L; ++q) {
    const int k = back != 0 ? L - q : q;
    std::printf(" path point %3d: distance = %12.8lf E = %14.8lf\n", k, s[k], E[k]);
    disk_read(opt::kXs, 8 * static_cast<int64_t>(n) * k, X, 8 * static_cast<int64_t>(n));
    muln(mol->xyz, X, winv, n);
    prcoord(mol->z, mol->xyz, irc.N, 0);
  }
  prscan(s, E, Gn, L + 1);
  std::fflush(stdout);
}

}  // namespace

void IRCX() {
  Irc irc;
  int32_t head[6] = {0, 0, 0, 0, 0, 0};
  if (master) read_options(irc, head);
  mpi_message(head, 6, kMsgInt32, 0, 'b');
  allocate(irc, head);
  if (master) start(irc);
  if (irc.saddle != 0) diagonalize(irc.H, irc.V, irc.e, irc.n);
  if (master) start_direction(irc);

  int32_t status = kGoOn;
  int last = irc.points;
  for (int i = 0; i <= irc.points; ++i) {
    double r = 0.0;
    if (master) r = start_point(irc, i);
    status = kGoOn;
    double e_last = 0.0;
    for (int j = 0; j < irc.max_steps; ++j) {
      int32_t adapt = 0;
      if (master) adapt = place_structure(irc, i, j);
      Energy(irc.exact != 0 ? 2 : 1);
      if (master) {
        disk_read(rec::kEnergy, 0, irc.E + i, sizeof(double));
        disk_read(rec::kGradient, 0, irc.G, 8 * static_cast<int64_t>(irc.n));
        muln(irc.G, irc.G, irc.winv, irc.n);
      }
      if (i == 0 && irc.circle != -1) {
        if (master) copy(irc.Gprev, irc.G, irc.n);
        break;
      }
      double rho = 0.0;  // trust ratio of this cycle
      if (master && irc.circle == -1) {
        chord_step(irc, i);
        status = kDone;
      } else if (master) {
        rho = update_hessian(irc, j, adapt);
      }
      if (master && irc.fitted)
        fit_corrector(irc, i, j, r, e_last, status);
      else if (master && irc.sphere)
        sphere_gradient(irc, i, j, r, rho, e_last);
      if (irc.sphere) diagonalize(irc.H, irc.V, irc.e, irc.n);
      if (master && irc.sphere) sphere_step(irc, i, j, status);
      mpi_message(&status, 1, kMsgInt32, 0, 'b');
      if (status != kGoOn) break;
    }
    if (master) store_point(irc, i, status);
    mpi_message(&status, 1, kMsgInt32, 0, 'b');
    if (status == kMinimumPassed) {
      last = i;
      break;
    }
    if (status == kNoConvergence || status == kNearStationary) {
      last = i - 1;
      break;
    }
  }

  if (master) report_path(irc, last);
  arena_free(irc.block);
  if (master) arena_free(irc.mol);
}

}  // namespace qv
