// PATH: a chain of structures between two fixed ends relaxed as one function,
// the energies of the moving structures plus a tension on the chain length
// plus springs on the differences of neighbouring segment lengths (lengths
// are superposition distances). Nonlinear conjugate gradients (Hestenes-
// Stiefel) with a secant line search, a fixed number of chain evaluations.
//
// Group "path": "spring" (0.25 hartree/bohr^2), "tension" (0.25 hartree/bohr),
// "tolerance" (1e-4 bohr: a line ends when its next step moves no atom
// farther), "trust" (0.25 bohr: largest atom move of a step), "steps" (10).
// Tested by tests/geometry/drivers/chain_springs_test.cpp and the decks
// tests/decks/geometry/path_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/structures/structure_distance.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// Below this curvature of the line the secant step is not defined.
constexpr double kFlat = 1e-14;

struct LinePoint {
  double x, f, g;
};

}  // namespace

void PathFr(double* F, double* Fs, double* G, double* X, const double* w, int N, double wr, double ws, int n) {
  const int64_t m = 3 * static_cast<int64_t>(N);
  if (G) clear(G, m * (n > 0 ? n : 0), 0.0);
  *F = 0.0;
  if (Fs) *Fs = 0.0;
  if (n < 2) return;
  // Per segment l: r_l, dr_l/dX_{l+1} at D + 2 m l, dr_l/dX_l at D + 2 m l + m.
  double* r = arena_alloc<double>((n - 1) * (1 + 2 * m));
  double* D = r + (n - 1);
  for (int l = 0; l + 1 < n; ++l) {
    double d2 = 0.0;
    double* a = D + 2 * m * l;
    double* b = a + m;
    rotdist(&d2, a, b, X + m * (l + 1), X + m * l, w, N, 0);
    r[l] = std::sqrt(d2 > 0.0 ? d2 : 0.0);
    // Coinciding structures: the distance has no direction, take none.
    scale(a, 2 * m, r[l] > 0.0 ? 0.5 / r[l] : 0.0);
  }
  double fs = 0.0;
  for (int l = 0; l + 1 < n; ++l) {
    fs += ws * r[l];
    if (G) {
      add(G + m * (l + 1), D + 2 * m * l, m, ws);
      add(G + m * l, D + 2 * m * l + m, m, ws);
    }
  }
  double fr = 0.0;
  for (int l = 1; l + 1 < n; ++l) {
    const double delta = r[l] - r[l - 1];
    fr += 0.5 * wr * delta * delta;
    if (G) {
      add(G + m * (l + 1), D + 2 * m * l, m, wr * delta);
      add(G + m * l, D + 2 * m * l + m, m, wr * delta);
      add(G + m * l, D + 2 * m * (l - 1), m, -wr * delta);
      add(G + m * (l - 1), D + 2 * m * (l - 1) + m, m, -wr * delta);
    }
  }
  *F = fs + fr;
  if (Fs) *Fs = fs;
  arena_free(r);
}

void PathFr_test(double* X, const double* w, int N, int n, double wr, double ws) {
  const int64_t m = 3 * static_cast<int64_t>(N);
  double* G = arena_alloc<double>(m * n);
  double F = 0.0, Fp = 0.0, Fm = 0.0;
  PathFr(&F, nullptr, G, X, w, N, wr, ws, n);
  for (int i = 0; i < n; ++i)
    for (int64_t k = 0; k < m; ++k) {
      double& x = X[m * i + k];
      const double x0 = x;
      x = x0 + 1e-4;
      PathFr(&Fp, nullptr, nullptr, X, w, N, wr, ws, n);
      x = x0 - 1e-4;
      PathFr(&Fm, nullptr, nullptr, X, w, N, wr, ws, n);
      x = x0;
      const double g = G[m * i + k];
      std::printf("g:%3d:%3d: %12.8lf (%12.8lf)\n", static_cast<int>(k), i, g, g - (Fp - Fm) / 2e-4);
    }
  arena_free(G);
}

void PathN1() {
  int32_t N0 = 0, steps = 10;
  double spring = 0.25, tension = 0.25, tolerance = 1e-4, trust = 0.25;
  MoleculeBlock* mol = nullptr;
  int N = 0;
  int64_t m = 0, nx = 0;
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    N = mol->natom;
    m = 3 * static_cast<int64_t>(N);
    N0 = disk_read_int32(path::kN0);
    if (namelist(stdin, "path",
                 {{"spring", kGroupReal, 1, &spring},
                  {"tension", kGroupReal, 1, &tension},
                  {"tolerance", kGroupReal, 1, &tolerance},
                  {"trust", kGroupReal, 1, &trust},
                  {"steps", kGroupInt, 1, &steps}}) != 0)
      stop();
    if (N0 < 3) stopf(" PATH: %d structures given, the chain needs 3 or more \"molecule\" groups\n", N0);
    if (steps < 0) stopf(" $path steps: %d (0 or more allowed)\n", steps);
    if (!(trust > 0.0)) stopf(" $path trust: %g (positive values allowed)\n", trust);
    std::printf("\n\n Path Optimization:\n");
    std::printf(" wr=%11.8lf ws=%11.8lf\n", spring, tension);
    nx = m * (N0 - 2);
    double* X0 = arena_alloc<double>(m * N0);
    disk_read(path::kX0, 0, X0, 8 * m * N0);
    disk_alloc(path::kInnerX, 8 * nx);
    disk_alloc(path::kE, 8 * static_cast<int64_t>(N0 - 2));
    disk_alloc(path::kG, 8 * nx);
    disk_alloc(path::kInnerXo, 8 * nx);
    disk_alloc(path::kInnerGo, 8 * nx);
    disk_alloc(path::kInnerD, 8 * nx);
    disk_write(path::kInnerX, 0, X0 + m, 8 * nx);
    arena_free(X0);
  }
  mpi_message(&N0, 1, kMsgInt32, 0, 'b');
  mpi_message(&steps, 1, kMsgInt32, 0, 'b');

  // Master work arrays: the whole chain, its energies, the chain gradient,
  // the total gradient g, x, xo, go, d.
  double *X = nullptr, *E = nullptr, *Gc = nullptr, *g = nullptr, *x = nullptr, *xo = nullptr, *go = nullptr,
         *d = nullptr, *w = nullptr;
  if (master) {
    X = arena_alloc<double>(3 * m * N0 + N0 + 6 * nx + N);
    Gc = X + m * N0;
    E = Gc + m * N0;
    g = E + N0;
    x = g + nx;
    xo = x + nx;
    go = xo + nx;
    d = go + nx;
    w = d + nx;
    clear(w, N, 1.0);
  }
  int k = 0;
  double xb = 0.0, f0 = 0.0, habs = 0.0, dn = 0.0;
  LinePoint A{0.0, 0.0, 0.0}, C{0.0, 0.0, 0.0};

  for (int c = 0; c < steps; ++c) {
    PathEn(path::kE, path::kG, path::kInnerX, N0 - 2);
    if (!master) continue;
    disk_read(path::kX0, 0, X, 8 * m * N0);
    disk_read(path::kInnerX, 0, X + m, 8 * nx);
    disk_read(path::kE, 0, E, 8 * static_cast<int64_t>(N0 - 2));
    disk_read(path::kG, 0, g, 8 * nx);
    copy(x, X + m, nx);
    double F = 0.0, Fs = 0.0;
    PathFr(&F, &Fs, Gc, X, w, N, spring, tension, N0);
    add(g, Gc + m, nx, 1.0);
    const double fe = sumn(E, N0 - 2);
    const double f = fe + F;
    std::printf("\n\n Path Optimization:\n");
    std::printf(" fe=%17.8lf\n fr=%17.8lf\n fs=%17.8lf\n f =%17.8lf\n", fe, F - Fs, Fs, f);
    std::printf(" gm=%11.8lf\n", rnmax(g, nx, 3));
    for (int i = 1; i + 1 < N0; ++i)
      std::printf(" %3d %14.8lf %10.8lf\n", i, E[i - 1], std::sqrt(dot(g + m * (i - 1), g + m * (i - 1), m)));

    // A new line from x along d (unit length) with slope s0; xb its first step.
    auto start_line = [&](double s0) {
      disk_write(path::kInnerXo, 0, x, 8 * nx);
      disk_write(path::kInnerGo, 0, g, 8 * nx);
      disk_write(path::kInnerD, 0, d, 8 * nx);
      copy(xo, x, nx);
      dn = rnmax(d, nx, 3);
      k = 0;
      A = {0.0, f, s0};
      f0 = f;
    };
    if (c == 0) {
      const double gnorm = std::sqrt(dot(g, g, nx));
      copy(d, g, nx);
      scale(d, nx, gnorm > 0.0 ? -1.0 / gnorm : 0.0);
      start_line(dot(d, g, nx));
      xb = gnorm;
      if (xb * dn > trust) xb = trust / dn;
      std::printf(" dmax=%11.8lf\n", xb * dn);
    } else {
      ++k;
      disk_read(path::kInnerXo, 0, xo, 8 * nx);
      disk_read(path::kInnerD, 0, d, 8 * nx);
      const LinePoint B{xb, f, dot(d, g, nx)};
      double h = 0.0;
      if (k == 1 || std::fabs(B.x - C.x) > std::fabs(B.x - A.x)) {
        h = B.x != A.x ? (B.g - A.g) / (B.x - A.x) : 0.0;
        C = B;
      } else {
        h = C.x != B.x ? (C.g - B.g) / (C.x - B.x) : 0.0;
        A = B;
      }
      // Equal slopes (or positions) leave the secant undefined: take the
      // trust-limited step downhill along the line instead.
      const bool flat = !(std::fabs(h) > kFlat) || !std::isfinite(h);
      if (!flat) habs = std::fabs(h);
      double dx = flat ? (B.g > 0.0 ? -1.0 : 1.0) * trust / (dn > 0.0 ? dn : 1.0) : -B.g / habs;
      if (std::fabs(dx) * dn > trust) dx *= trust / (std::fabs(dx) * dn);
      std::printf(" x= %11.8lf f=%12.8lf g=%12.8lf\n", A.x, A.f - f0, A.g);
      std::printf(" x= %11.8lf f=%12.8lf g=%12.8lf\n", C.x, C.f - f0, C.g);
      std::printf(" dx=%11.8lf h=%12.8lf\n", dx, h);
      std::printf(" dmax=%11.8lf\n", std::fabs(dx) * dn);
      if (std::fabs(dx) * dn > tolerance) {
        xb += dx;
      } else {
        disk_read(path::kInnerGo, 0, go, 8 * nx);
        double* y = go;  // y = g - go
        scale(y, nx, -1.0);
        add(y, g, nx, 1.0);
        const double a = -dot(g, y, nx);
        const double b = xb * dot(d, y, nx);
        // s . y = 0 gives no conjugate direction: restart along -g.
        const double cc = b != 0.0 ? -a / b : 0.0;
        std::printf(" d*y=%12.8lf\n", a);
        std::printf(" x*y=%12.8lf\n", b);
        std::printf("   c=%12.8lf\n", cc);
        scale(d, nx, cc * xb);
        add(d, g, nx, -1.0);
        const double dnorm = std::sqrt(dot(d, d, nx));
        scale(d, nx, dnorm > 0.0 ? 1.0 / dnorm : 0.0);
        start_line(dot(d, g, nx));
        if (habs > 0.0) {
          xb = -A.g / habs;
        } else {
          xb = (A.g > 0.0 ? -1.0 : 1.0) * trust / (dn > 0.0 ? dn : 1.0);
        }
      }
    }
    copy(x, xo, nx);
    add(x, d, nx, xb);
    disk_write(path::kInnerX, 0, x, 8 * nx);
    copy(X + m, x, nx);
    for (int i = 0; i < N0; ++i) prcoord(mol->z, X + m * i, N, 0);
    for (int i = 0; i < N0; ++i) {
      copy(mol->xyz, X + m * i, m);
      przmat(stdout, mol, "mol>", 1);
    }
    std::fflush(stdout);
  }
  if (master) {
    arena_free(X);
    arena_free(mol);
  }
}

}  // namespace qv
