// ANHARMONIC: for each chosen normal mode, energies along the mode until the
// potential has risen 6.5 harmonic levels (at most 7 points a side), a
// natural cubic spline through them on a grid of 51 points, and the levels of
// the one-dimensional problem in eight harmonic-oscillator functions, with
// the zero-point energies compared to the harmonic ones. Every intermediate
// result is printed as a "surf>" group "surface", so that a run can be
// continued from them. A mode with a negative eigenvalue has no oscillator
// basis: it is scanned but left out of the fit, the levels and the totals,
// with one line. Tested by the decks tests/decks/geometry/anharmonic_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/drivers/units.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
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

// Stride of one mode in the point arrays, not a number of points: a scan stores at most 2 * 7 + 1
// = 15 per mode. The input arrays x and vx carry one stride more, because mode 1 starts at x(101)
// there.
constexpr int kPointsPerMode = 100;
constexpr int kSide = 7;            // points on each side at most
constexpr double kLevels = 6.5;     // a side ends beyond this many harmonic levels
constexpr int kGrid = 51;
constexpr int kFunctions = 8;
// Eigenvalues smaller than this in magnitude count as rigid motions left at zero by the
// projection.
constexpr double kRigid = 1e-12;

double norm(const double* v, int64_t n) { return std::sqrt(dot(v, v, n)); }

}  // namespace

// Samples the spline through the np points (px, pv) on m equidistant positions from -c to c, ends
// included; m must be at least 2. px has to ascend. With a single point the curve is the constant
// pv[0], with none it is 0.
void pes1fit(double* x, double* v, const double* px, const double* pv, int m, int np, double c) {
  double* s = arena_alloc<double>(np > 0 ? np : 1);
  if (np >= 2) cspline(px, pv, s, np - 1);
  for (int i = 0; i < m; ++i) {
    // With m = 51, i = 0 gives -50 c / 50 = -c, i = 25 gives 0 and i = 50 gives c.
    x[i] = (2.0 * i + 1 - m) * c / (m - 1);
    v[i] = np >= 2 ? fspline(px, pv, s, np - 1, x[i]) : (np == 1 ? pv[0] : 0.0);
  }
  arena_free(s);
}

// Builds the packed lower triangle of the Hamiltonian in the K lowest oscillator functions of
// eigenvalue h = w^2, x being the mass-weighted coordinate. The potential is integrated
// numerically over the grid, the kinetic energy is added in closed form. h must be positive and m
// at least 2.
void Hoscil1(double* H, const double* x, const double* V, int m, int K, double h) {
  const double w = std::sqrt(h), a = std::sqrt(w);
  clear(H, packed_size(K), 0.0);
  double* phi = arena_alloc<double>(K);
  for (int i = 0; i < m; ++i) {
    // Trapezoidal weights: half the gap to the neighbour at either end, half the distance between
    // both neighbours inside. An even step s gives s/2, s, ..., s, s/2.
    const double W = i == 0 ? 0.5 * (x[1] - x[0]) : (i == m - 1 ? 0.5 * (x[m - 1] - x[m - 2]) : 0.5 * (x[i + 1] - x[i - 1]));
    const double xi = a * x[i], g = std::exp(-0.5 * xi * xi);
    // p0 and p1 start as the Hermite polynomials H0 and H1, and Nj as the norm of the lowest
    // function, (w/pi)^(1/4).
    double p0 = 1.0, p1 = 2.0 * xi, Nj = std::sqrt(a / std::sqrt(M_PI));
    for (int j = 0; j < K; ++j) {
      double P = 0.0;
      if (j == 0) {
        P = 1.0;
      } else if (j == 1) {
        P = p1;
      } else {
        // Recurrence H_j = 2 xi H_(j-1) - 2 (j-1) H_(j-2); for j = 2 it gives 4 xi^2 - 2. The pair
        // p0, p1 moves on only from here, since j = 0 and 1 use the starting values.
        P = 2.0 * xi * p1 - 2.0 * (j - 1) * p0;
        p0 = p1, p1 = P;
      }
      // The norm is carried from function to function, N_j = N_(j-1) / sqrt(2j), which avoids
      // forming 2^j j! itself.
      if (j > 0) Nj *= std::sqrt(0.5 / j);
      phi[j] = Nj * P * g;
    }
    for (int j = 0; j < K; ++j)
      for (int k = 0; k <= j; ++k) H[packed_size(j) + k] += W * V[i] * phi[j] * phi[k];
  }
  // Kinetic energy of the oscillator functions: (2j + 1) w/4 on the diagonal and -w/4 sqrt(j
  // (j-1)) two places to the left. A harmonic potential contributes the same diagonal and the
  // opposite off-diagonal, so the sum is then diagonal with (j + 1/2) w.
  for (int j = 0; j < K; ++j) {
    H[packed_size(j) + j] += (0.5 * j + 0.25) * w;
    if (j >= 2) H[packed_size(j) + j - 2] -= 0.25 * w * std::sqrt(static_cast<double>(j) * (j - 1));
  }
  arena_free(phi);
}

// Prints the points as stars in a frame of 33 lines by 65 columns, scaled to their own smallest
// and largest x and y. Extreme points overwrite the border, and no points leave an empty frame.
void plotf(const double* x, const double* y, int count) {
  char frame[33][66];
  for (int l = 0; l < 33; ++l) {
    for (int c = 0; c < 65; ++c) frame[l][c] = (l == 0 || l == 32) ? (c == 0 || c == 64 ? ' ' : '-') : (c == 0 || c == 64 ? '|' : ' ');
    frame[l][65] = '\0';
  }
  if (count > 0) {
    double x0 = x[0], x1 = x[0], y0 = y[0], y1 = y[0];
    for (int i = 1; i < count; ++i) {
      x0 = x[i] < x0 ? x[i] : x0, x1 = x[i] > x1 ? x[i] : x1;
      y0 = y[i] < y0 ? y[i] : y0, y1 = y[i] > y1 ? y[i] : y1;
    }
    for (int i = 0; i < count; ++i) {
      // Adding 0.5 rounds to the nearest column: the largest x gives 64.5 and so column 64, the
      // last one. If all x or all y are equal the index is 0, which also avoids dividing by zero.
      const int c = x1 > x0 ? static_cast<int>(64.0 * (x[i] - x0) / (x1 - x0) + 0.5) : 0;
      const int l = y1 > y0 ? static_cast<int>(32.0 * (y[i] - y0) / (y1 - y0) + 0.5) : 0;
      frame[32 - l][c] = '*';
    }
  }
  for (int l = 0; l < 33; ++l) std::printf("%s\n", frame[l]);
  std::fflush(stdout);
}

namespace {

// The master's state of one run: the modes, their scans and the values of
// the group "surface".
struct Anh {
  MoleculeBlock* mol = nullptr;
  int n = 0;
  // Only block is an allocation here; the other pointers of this line and the next are slices of
  // it, as are nu, sv and xl. On ranks other than the master all of them stay null.
  double *block = nullptr, *h = nullptr, *R = nullptr, *px = nullptr, *pv = nullptr, *w = nullptr, *X0 = nullptr;
  double *gx = nullptr, *gv = nullptr, *T = nullptr, *Hm = nullptr, *U = nullptr;
  // One allocation, owned by mv. After read_surface mv no longer holds the input list but a 0/1
  // flag per mode.
  int32_t *mv = nullptr, *nx = nullptr, *npts = nullptr;
  // Per mode: the harmonic frequency sqrt(|h|), the scan step 1/sqrt(nu), and the length of the
  // Cartesian displacement vector.
  double *nu = nullptr, *sv = nullptr, *xl = nullptr;
  double E0 = 0.0;
  bool have_E0 = false;
  int Nv = 0;
  int32_t nv = -1;  // modes given in "surface" (-1: from the Hessian)
  double vo = 0.0;  // the reference energy given
};

// Work arrays and the group "surface" with its mode selection (master).
void read_surface(Anh& an) {
  std::printf("\n ==============================================\n Anharmonic Corrections to Vibrational Energies\n"
              " ==============================================\n");
  MoleculeBlock* mol = an.mol = rdmol(0, rec::kMolecule);
  const int n = an.n = 3 * mol->natom;
  const int64_t nn = static_cast<int64_t>(n) * n;
  // The 12 n part holds h, w, X0, nu, sv, xl and the six rows of T. A slice added below needs its
  // room added here too.
  an.block = arena_alloc<double>(nn + 2 * nn + 4 * static_cast<int64_t>(kPointsPerMode) * (n + 1) +
                                 12 * static_cast<int64_t>(n) + packed_size(n) + 16);
  an.h = an.block, an.R = an.h + n, an.px = an.R + nn, an.pv = an.px + static_cast<int64_t>(kPointsPerMode) * (n + 1);
  an.gx = an.pv + static_cast<int64_t>(kPointsPerMode) * (n + 1);
  an.gv = an.gx + static_cast<int64_t>(kPointsPerMode) * (n + 1);
  an.w = an.gv + static_cast<int64_t>(kPointsPerMode) * (n + 1), an.X0 = an.w + n, an.nu = an.X0 + n,
  an.sv = an.nu + n, an.xl = an.sv + n;
  an.T = an.xl + n;  // 6 rows
  an.Hm = an.T + 6 * static_cast<int64_t>(n);
  an.U = an.Hm + packed_size(n);
  int32_t* mv = an.mv = arena_alloc<int32_t>(3 * static_cast<int64_t>(n) + 3);
  an.nx = mv + n, an.npts = an.nx + n;
  for (int i = 0; i < 3 * n; ++i) mv[i] = 0;
  // Inverse square root of the mass in electron masses, the same for x, y and z of an atom.
  for (int a = 0; a < mol->natom; ++a)
    for (int k = 0; k < 3; ++k) an.w[3 * a + k] = 1.0 / std::sqrt(kElectronMassesPerAmu * mol->mass[a]);
  // The scan overwrites mol->xyz with displaced geometries, so the starting one is kept apart.
  copy(an.X0, mol->xyz, n);
  an.nv = -1;
  an.vo = 0.0;
  clear(an.h, n, 0.0);
  clear(an.R, nn, 0.0);
  clear(an.gx, static_cast<int64_t>(kPointsPerMode) * (n + 1), 0.0);
  clear(an.gv, static_cast<int64_t>(kPointsPerMode) * (n + 1), 0.0);
  // NaN marks "vo not given"; normal_modes tests for it with isfinite, so that 0 remains a valid
  // reference energy.
  an.vo = std::nan("");
  const int rc = namelist(stdin, "surface",
                          {{"mv", kGroupInt, n, mv},
                           {"nv", kGroupInt, 1, &an.nv},
                           {"vo", kGroupReal, 1, &an.vo},
                           {"h", kGroupReal, n, an.h},
                           {"r", kGroupReal, static_cast<int>(nn), an.R},
                           {"nx", kGroupInt, n, an.nx},
                           {"x", kGroupReal, kPointsPerMode * (n + 1), an.gx},
                           {"vx", kGroupReal, kPointsPerMode * (n + 1), an.gv}});
  if (rc != 0) stop();
  // The selection: every mode, or the listed ones up to the first outside 1..n.
  int32_t* selected = an.npts;  // reused below after the selection is known
  // The flags are built in a second array because mv is still being read as a list. Input mv = 2,
  // 5 ends as flags 1 at indices 1 and 4; a mode listed twice does no harm, and a first entry
  // outside 0..n selects nothing.
  for (int v = 0; v < n; ++v) selected[v] = mv[0] == 0 ? 1 : 0;
  if (mv[0] != 0)
    for (int i = 0; i < n && mv[i] >= 1 && mv[i] <= n; ++i) selected[mv[i] - 1] = 1;
  for (int v = 0; v < n; ++v) mv[v] = selected[v];
}

// The modes (master): the mass-weighted normal modes of the Hessian record
// without the rigid motions, or the nv modes of "surface"; then printed as
// a "surface" group with their harmonic frequencies and kept in the record.
void normal_modes(Anh& an) {
  const int n = an.n;
  const int64_t nn = static_cast<int64_t>(n) * n;
  double *h = an.h, *R = an.R, *w = an.w, *Hm = an.Hm, *U = an.U, *T = an.T;
  if (an.nv < 0) {
    disk_read(rec::kEnergy, 0, &an.E0, sizeof an.E0);
    an.have_E0 = true;
    disk_read(rec::kHessian, 0, Hm, 8 * (packed_size(n)));
    // tr6 returns the number a of rigid motions, which leaves n - a vibrations. They are projected
    // out before the mass weighting and the diagonalisation.
    const int a = tr6(T, an.X0, n);
    an.Nv = n - a;
    projm(Hm, T, n, a, 0.0);
    mulnn(Hm, w, n);
    jacdiag(Hm, U, h, n, 0);
    for (int v = 0; v < n; ++v) {
      // Multiplying the eigenvector by w turns it into the Cartesian displacement per unit of the
      // mass-weighted coordinate. It is therefore not of unit length, and must not be normalised:
      // the scan and the fit both rely on this scale.
      muln(R + static_cast<int64_t>(v) * n, U + static_cast<int64_t>(v) * n, w, n);
      // The large value sorts a rigid motion behind the vibrations, outside the first Nv modes
      // that the rest of the run uses.
      if (std::fabs(h[v]) < kRigid) h[v] = 1000.0;
    }
    ordev(R, h, n, n, 1);
  } else {
    an.Nv = an.nv > n ? n : an.nv;
    // Without vo the reference stays unset, and Anharmonic has to compute it or stop.
    if (std::isfinite(an.vo)) an.E0 = an.vo, an.have_E0 = true;
  }
  const int Nv = an.Nv;
  std::printf("\n\nsurf>$surface\nsurf> Nv=%2d\n", Nv);
  for (int v = 0; v < Nv; ++v) {
    const double* x = R + static_cast<int64_t>(v) * n;
    // Indices are printed from 1, as the group reader expects: with n = 9 the second mode starts
    // at r(10).
    std::printf("surf> h(%2d)=%15.8e\nsurf> r(%4d)=%15.8e %15.8e %15.8e\n", v + 1, h[v], v * n + 1, x[0], x[1], x[2]);
    for (int k = 3; k < n; k += 3) std::printf("surf>         %15.8e %15.8e %15.8e\n", x[k], x[k + 1], x[k + 2]);
  }
  std::printf("surf>$end\n");
  for (int v = 0; v < Nv; ++v) {
    an.nu[v] = std::sqrt(std::fabs(h[v]));
    // One scan step is the oscillator's own length unit, xi = 1. A harmonic mode then rises by
    // k^2/2 levels at step k, whatever its frequency.
    an.sv[v] = 1.0 / std::sqrt(an.nu[v]);
    an.xl[v] = norm(R + static_cast<int64_t>(v) * n, n);
    std::printf(" mode %2d: harmonic frequency = %7.2lf%c cm^-1\n", v + 1, an.nu[v] * kHartreeInverseCm,
                h[v] < 0.0 ? 'i' : ' ');
  }
  // scan_mode reads its displacement vector back from this record.
  disk_write(opt::kModes, 0, R, 8 * nn);
}

// Points given in the input, mode by mode from the first (master); returns
// the first mode still to be scanned.
int given_points(Anh& an) {
  const int n = an.n;
  int32_t *nx = an.nx, *npts = an.npts;
  int r = 0;
  // The first mode without points ends the loop; points given for modes after such a gap are not
  // taken over, and scanning resumes at the gap.
  for (; r < an.Nv && nx[r] > 0; ++r) {
    npts[r] = nx[r] < 2 * kSide + 1 ? nx[r] : 2 * kSide + 1;
    for (int j = 0; j < npts[r]; ++j) {
      // The input arrays are numbered from x(101) for mode 1, px from 0, hence the shift by one
      // stride.
      an.px[static_cast<int64_t>(kPointsPerMode) * r + j] = an.gx[static_cast<int64_t>(kPointsPerMode) * (r + 1) + j];
      an.pv[static_cast<int64_t>(kPointsPerMode) * r + j] = an.gv[static_cast<int64_t>(kPointsPerMode) * (r + 1) + j];
    }
  }
  // npts still holds the selection flags from read_surface, so the modes yet to be scanned must be
  // cleared.
  for (int v = r; v < n; ++v) npts[v] = 0;
  return r;
}

// Energies along mode v, on each side until the potential has risen
// kLevels harmonic levels or kSide points, printed as a "surface" group.
// Collective.
void scan_mode(Anh& an, int v) {
  const int n = an.n;
  MoleculeBlock* mol = an.mol;
  double* x = nullptr;
  double *tx = nullptr, *tv = nullptr;
  if (master) {
    x = arena_alloc<double>(n);
    disk_read(opt::kModes, 8 * static_cast<int64_t>(n) * v, x, 8 * static_cast<int64_t>(n));
    tx = an.px + static_cast<int64_t>(kPointsPerMode) * v;
    tv = an.pv + static_cast<int64_t>(kPointsPerMode) * v;
  }
  int K = 0;
  for (int side = -1; side <= 1; side += 2) {
    double side_x[kSide], side_v[kSide];
    int count = 0;
    // The loop has no bound of its own: the master clears more at k = kSide at the latest, which
    // also keeps side_x and side_v within their size.
    for (int k = 1;; ++k) {
      const double t = master ? side * k * an.sv[v] : 0.0;
      if (master) {
        for (int i = 0; i < n; ++i) mol->xyz[i] = an.X0[i] + t * x[i];
        // Energy takes the displaced geometry from the record, so it must be written before the
        // call.
        wrmol(rec::kMolecule, mol);
        std::printf("\n\n mode %2d: cartesian displacement = %12.9lf\n\n", v + 1, an.xl[v] * t);
      }
      // Runs on all ranks, hence outside the master blocks.
      Energy(0);
      int32_t more = 0;
      if (master) {
        double E = 0.0;
        disk_read(rec::kEnergy, 0, &E, sizeof E);
        // Height above the potential minimum in units of nu, counted from the zero-point level
        // 1/2. A harmonic mode gives 0.5 + k^2/2: 5.0 at k = 3 and 8.5 at k = 4, so it stops after
        // four points a side.
        const double Ek = E - an.E0, L = (0.5 * an.nu[v] + Ek) / an.nu[v];
        std::printf("\n\n Energy = %11.8lf (%10.3lf cm^-1) = %5.2lf harmonic levels\n", Ek, Ek * kHartreeInverseCm, L);
        side_x[count] = t, side_v[count] = Ek, ++count;
        if (L > kLevels)
          std::printf(" enough.\n");
        else if (k == kSide)
          std::printf(" point number limit reached.\n");
        else
          more = 1;
      }
      // Only the master knows the energy; the broadcast makes all ranks leave the loop at the same
      // step, or the next Energy call would hang.
      mpi_message(&more, 1, kMsgInt32, 0, 'b');
      if (more == 0) break;
    }
    if (master) {
      if (side < 0) {
        // The negative side was walked outwards, so it is reversed to give ascending x for the
        // spline: -1, -2, -3 steps become -3, -2, -1, followed by the reference point (0, 0).
        for (int j = 0; j < count; ++j) tx[j] = side_x[count - 1 - j], tv[j] = side_v[count - 1 - j];
        tx[count] = 0.0, tv[count] = 0.0;
        K = count + 1;
      } else {
        for (int j = 0; j < count; ++j) tx[K + j] = side_x[j], tv[K + j] = side_v[j];
        K += count;
      }
    }
  }
  if (master) {
    an.npts[v] = K;
    std::printf("\n\nsurf>$surface\nsurf> nx(%2d)=%2d\n", v + 1, K);
    for (int j = 0; j < K; ++j)
      std::printf("surf>  x(%4d)=%15.8e  vx(%4d)=%17.10e\n", kPointsPerMode * (v + 1) + j + 1, tx[j],
                  kPointsPerMode * (v + 1) + j + 1, tv[j]);
    std::printf("surf>$end\n\n");
    for (int j = 0; j < K; ++j) std::printf(" x = %10.6lf  E = %11.8lf (%10.3lf cm^-1)\n", tx[j], tv[j], tv[j] * kHartreeInverseCm);
    plotf(tx, tv, K);
    arena_free(x);
  }
}

// Fits and levels of the selected modes, and the zero-point energies
// against the harmonic ones (master).
void fit_levels(Anh& an) {
  const int Nv = an.Nv;
  const int32_t *mv = an.mv, *npts = an.npts;
  const double *h = an.h, *px = an.px, *pv = an.pv, *sv = an.sv, *nu = an.nu;
  const int64_t hk = packed_size(kFunctions);
  // Holds one packed matrix per mode, then the grid, a print table, the eigenvectors, the
  // eigenvalues and a working copy. The table of 2 * 51 numbers is used again for the 4 * 8 vector
  // coefficients.
  double* Hs = arena_alloc<double>(hk * (Nv > 0 ? Nv : 1) + 4 * kGrid + kFunctions * kFunctions + kFunctions + hk);
  double *gxs = Hs + hk * (Nv > 0 ? Nv : 1), *gvs = gxs + kGrid, *tab = gvs + kGrid, *C = tab + 2 * kGrid;
  double *e = C + kFunctions * kFunctions, *A = e + kFunctions;
  int32_t* fitted = arena_alloc<int32_t>(Nv > 0 ? Nv : 1);
  for (int v = 0; v < Nv; ++v) {
    fitted[v] = 0;
    if (mv[v] == 0) continue;
    std::printf(" mode %2d:\n", v + 1);
    if (h[v] < 0.0) {
      std::printf(" negative eigenvalue %.6e: no oscillator basis, the mode is left out of the levels\n", h[v]);
      continue;
    }
    if (npts[v] < 2) {
      std::printf(" fewer than two points: the mode is left out of the levels\n");
      continue;
    }
    // The grid runs to 8 steps on each side, xi = -8 .. 8, while a scan ends at 7 or earlier; the
    // outer values are the spline's continuation beyond its end points.
    pes1fit(gxs, gvs, px + static_cast<int64_t>(kPointsPerMode) * v, pv + static_cast<int64_t>(kPointsPerMode) * v, kGrid,
            npts[v], 8.0 * sv[v]);
    for (int i = 0; i < kGrid; ++i) tab[2 * i] = gxs[i], tab[2 * i + 1] = gvs[i];
    std::printf("x,v:\n");
    prmat(tab, kGrid, -2, 0);
    plotf(gxs, gvs, kGrid);
    Hoscil1(Hs + hk * v, gxs, gvs, kGrid, kFunctions, h[v]);
    std::printf("H:\n");
    prmat(Hs + hk * v, kFunctions, 0, 0);
    fitted[v] = 1;
  }
  double anh = 0.0, har = 0.0;
  for (int v = 0; v < Nv; ++v) {
    if (fitted[v] == 0) continue;
    std::printf(" mode %2d:\n", v + 1);
    std::printf("H:\n");
    prmat(Hs + hk * v, kFunctions, 0, 0);
    copy(A, Hs + hk * v, hk);
    jacdiag(A, C, e, kFunctions, 0);
    std::printf("e:");
    prmat(e, 1, 4, 0);
    std::printf("C:\n");
    // Vectors are stored one after another in C; the table turns the first four into columns, one
    // line per oscillator function.
    for (int j = 0; j < kFunctions; ++j) tab[4 * j] = C[j], tab[4 * j + 1] = C[kFunctions + j],
                                            tab[4 * j + 2] = C[2 * kFunctions + j], tab[4 * j + 3] = C[3 * kFunctions + j];
    prmat(tab, kFunctions, -4, 0);
    for (int j = 0; j < 4; ++j)
      std::printf(" %2d: e = %8.2lf (%8.2lf)\n", j, e[j] * kHartreeInverseCm, (j + 0.5) * nu[v] * kHartreeInverseCm);
    // Both sums run over the fitted modes only, so the difference compares like with like even
    // when modes were left out.
    anh += e[0];
    har += 0.5 * nu[v];
  }
  std::printf("\n Anharmonic = %10.7lf au = %10.5lf kcal/mol\n   Harmonic = %10.7lf au = %10.5lf kcal/mol\n"
              " Difference = %10.7lf au = %10.5lf kcal/mol\n",
              anh, anh * kHartreeKcalMol, har, har * kHartreeKcalMol, anh - har, (anh - har) * kHartreeKcalMol);
  std::fflush(stdout);
  arena_free(fitted);
  arena_free(Hs);
}

}  // namespace

// The master reads the input, finds the modes and does the fits; all ranks must follow the same
// path through the broadcasts and the Energy calls between these steps.
void Anharmonic() {
  int32_t head[4] = {0, 0, 0, 0};  // Nv, resume mode, NEval, n
  Anh an;
  if (master) {
    read_surface(an);
    normal_modes(an);
    const int r = given_points(an);
    head[0] = an.Nv, head[1] = r, head[2] = disk_read_int32(rec::kNEval), head[3] = an.n;
  }
  // The other ranks have no Anh data, so the counts that steer the branches and loops below are
  // sent to them.
  mpi_message(head, 4, kMsgInt32, 0, 'b');
  an.Nv = head[0];
  const int Nv = an.Nv;
  const int resume = head[1], neval = head[2];
  an.n = head[3];
  // The reference energy is computed only if a mode is left to scan and the evaluation counter is
  // still 0. It then replaces any E0 set before.
  if (resume < Nv && neval == 0) {
    if (master) {
      std::printf("\n Energy at Equilibrium Geometry:");
      disk_write_int32(rec::kGridAdapt, 1);
    }
    Energy(0);
    if (master) disk_read(rec::kEnergy, 0, &an.E0, sizeof an.E0), an.have_E0 = true;
  }
  if (master) {
    // Scan energies are differences from E0, so a missing reference is fatal only when there is
    // something to scan.
    if (!an.have_E0 && resume < Nv) stopf(" $surface: the reference energy \"vo\" is needed with \"nv\"\n");
    std::printf("\n\nsurf>$surface\nsurf> vo=%17.10e\nsurf>$end\n\n\n", an.E0);
    disk_write_int32(rec::kGridAdapt, 0);
  }
  for (int v = resume; v < Nv; ++v) {
    // mv is null off the master, so the flag is broadcast; all ranks must agree on skipping a mode
    // because scan_mode is collective.
    int32_t chosen = master ? an.mv[v] : 0;
    mpi_message(&chosen, 1, kMsgInt32, 0, 'b');
    if (chosen == 0) continue;
    scan_mode(an, v);
  }
  if (master) {
    fit_levels(an);
    // Releases nx and npts along with mv, and the next line all slices of block.
    arena_free(an.mv);
    arena_free(an.block);
    arena_free(an.mol);
  }
}

}  // namespace qv
