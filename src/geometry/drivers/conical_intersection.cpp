// CONICAL: the lowest point of the crossing seam of two electronic states.
// Each step evaluates both states and their coupling vector; a Newton step
// along the gradient difference closes the energy gap while a restricted
// quasi-Newton step lowers the mean energy in the directions that keep the
// states degenerate to first order. LOOP: energies of the upper state on a
// circle in the branching plane (gradient difference and coupling vector)
// about the input structure. The states are chosen through the record
// "state"; the evaluation is passed in, so that a model of two crossing
// surfaces can stand in for a method with excited states. A gradient
// difference or coupling vector that vanishes, or a coupling vector parallel
// to the gradient difference, is left out of the constraints with one line
// (CONICAL) or stops LOOP with one line. Tested by
// tests/geometry/drivers/conical_intersection_test.cpp.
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
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kParallel = 1e-8;  // relative length below which a projected direction is dropped

double norm(const double* v, int64_t n) { return std::sqrt(dot(v, v, n)); }

bool finite(const double* v, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Writes the state pair (i, j), keeping the third word (the number of states).
void select_states(int i, int j) {
  int32_t words[3] = {0, 0, 0};
  if (disk_inquire(rec::kState)) disk_read(rec::kState, 0, words, sizeof words);
  words[0] = i, words[1] = j;
  disk_write(rec::kState, 0, words, sizeof words);
}

// One evaluation of the pair (i, j) by all processes; E (may be null) and
// the gradient record into g on the master.
void evaluate(EnergyCall energy, int level, int i, int j, double* E, double* g, int n) {
  if (master) select_states(i, j);
  energy(level);
  if (master) {
    if (E != nullptr) disk_read(rec::kEnergy, 0, E, sizeof(double));
    if (g != nullptr) disk_read(rec::kGradient, 0, g, 8 * static_cast<int64_t>(n));
  }
}

// v minus its parts along the m orthonormal rows of T; the m overlaps into o.
void project(double* v, const double* T, int m, int n, double* o) {
  for (int k = 0; k < m; ++k) {
    o[k] = dot(T + static_cast<int64_t>(k) * n, v, n);
    add(v, T + static_cast<int64_t>(k) * n, n, -o[k]);
  }
}

}  // namespace

int conical_search(EnergyCall energy) {
  int32_t head[2] = {0, 0};  // n, MaxSteps
  MoleculeBlock* mol = nullptr;
  int32_t states[2] = {0, 1};
  double tol[2] = {0, 0}, trust[3] = {0, 0, 0};
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    head[0] = 3 * mol->natom;
    head[1] = disk_read_int32(opt::kMaxSteps);
    disk_read(opt::kState, 0, states, sizeof states);
    disk_read(opt::kTolerance, 0, tol, sizeof tol);
    disk_read(opt::kTrust, 0, trust, sizeof trust);
    if (!(trust[0] > 0.0)) stopf(" CONICAL: $optimize trust=%g (a positive step bound)\n", trust[0]);
    std::printf("\n Conical intersection (%d,%d)\n", states[0], states[1]);
  }
  mpi_message(head, 2, kMsgInt32, 0, 'b');
  const int n = head[0], max_steps = head[1], N = n / 3;
  const int64_t np = packed_size(n), nn = static_cast<int64_t>(n) * n;
  double* block = nullptr;
  double *H = nullptr, *A = nullptr, *C = nullptr, *lam = nullptr, *T = nullptr, *g1 = nullptr, *g2 = nullptr;
  double *h = nullptr, *x = nullptr, *gm = nullptr, *gprev = nullptr, *dx = nullptr, *gp = nullptr, *yp = nullptr;
  double *gs = nullptr, *d = nullptr, *Hs = nullptr, *ov = nullptr, *UV = nullptr;
  if (master) {
    block = arena_alloc<double>(2 * np + 2 * nn + 24 * static_cast<int64_t>(n) + 16);
    H = block, A = H + np, C = A + np, UV = C + nn, lam = UV + nn, T = lam + n;  // T: up to 8 rows
    g1 = T + 8 * static_cast<int64_t>(n), g2 = g1 + n, h = g2 + n, x = h + n, gm = x + n, gprev = gm + n, dx = gprev + n;
    gp = dx + n, yp = gp + n, gs = yp + n, d = gs + n, Hs = d + n, ov = Hs + n;
    clear(H, np, 0.0);
    idenm(H, n, 0, 1.0);
  }
  int32_t converged = 0;
  for (int step = 0; step < max_steps && converged == 0; ++step) {
    double E1 = 0.0, E2 = 0.0;
    evaluate(energy, 1, states[0], states[0], &E1, g1, n);
    evaluate(energy, 1, states[1], states[1], &E2, g2, n);
    evaluate(energy, 1, states[0], states[1], nullptr, h, n);
    if (master) {
      std::printf("\n Optimization step %d\n", step + 1);
      const int c = tr6(T, mol->xyz, n);
      for (int i = 0; i < n; ++i) gm[i] = 0.5 * (g1[i] + g2[i]), x[i] = g2[i] - g1[i];
      const double Em = 0.5 * (E1 + E2), dE = E2 - E1;
      const double xh = std::sqrt(dot(x, x, n) * dot(h, h, n));
      std::printf("p*q = %11.8lf\n", xh > 0.0 ? dot(x, h, n) / xh : 0.0);
      // The constraint rows: rigid motions, then the gap and coupling directions.
      int m = c;
      const double xsize = norm(x, n), hsize = norm(h, n);
      project(x, T, c, n, ov);
      std::printf("pp:");
      prmat(ov, 1, c, 0);
      const double xn = norm(x, n);
      int gap_row = -1;
      if (xn > kParallel * (xsize > 0.0 ? xsize : 1.0) && xn > 0.0) {
        copy(T + static_cast<int64_t>(m) * n, x, n);
        scale(T + static_cast<int64_t>(m) * n, n, 1.0 / xn);
        gap_row = m++;
      } else {
        std::printf(" no gradient difference: the gap is not a constraint\n");
      }
      project(h, T, m, n, ov);
      std::printf("pp:");
      prmat(ov, 1, m, 0);
      const double hn = norm(h, n);
      std::printf("a=%12.8lf\n", hn > 0.0 ? 1.0 / hn : 0.0);
      if (hn > kParallel * (hsize > 0.0 ? hsize : 1.0) && hn > 0.0) {
        copy(T + static_cast<int64_t>(m) * n, h, n);
        scale(T + static_cast<int64_t>(m) * n, n, 1.0 / hn);
        ++m;
      } else {
        std::printf(" the coupling vector is zero or along the gradient difference: it is not a constraint\n");
      }
      const int k = n - m;  // intersection space
      if (step > 0) {
        for (int i = 0; i < n; ++i) yp[i] = gm[i] - gprev[i];
        mulmv(H, dx, Hs, n, n, 0, 1.0, 0.0);
        const double sy = dot(dx, yp, n), sHs = dot(dx, Hs, n);
        const double size = norm(dx, n);
        if (std::fabs(sy) > 1e-12 * size * norm(yp, n) && std::fabs(sHs) > 1e-12 * size * norm(Hs, n)) {
          mulvm(H, yp, yp, n, n, 0, 1.0 / sy, 1.0);
          mulvm(H, Hs, Hs, n, n, 0, -1.0 / sHs, 1.0);
        } else {
          std::printf(" update skipped: the step and the gradient change are (nearly) orthogonal\n");
        }
        for (int i = 0; i < n; ++i) UV[2 * i] = Hs[i], UV[2 * i + 1] = yp[i];
        std::printf("ux,vx:\n");
        prmat(UV, n, -2, 0);
      }
      copy(gprev, gm, n);
      // M = T' H T'^T, and H' = (1 - P) H (1 - P) + T'^T D T'.
      for (int a = 0; a < m; ++a) {
        mulmv(H, T + static_cast<int64_t>(a) * n, Hs, n, n, 0, 1.0, 0.0);
        for (int b = 0; b <= a; ++b) UV[packed_size(a) + b] = dot(T + static_cast<int64_t>(b) * n, Hs, n);
      }
      std::printf("hp:\n");
      prmat(UV, m, 0, 0);
      copy(A, H, np);
      for (int a = 0; a < m; ++a) {
        const double* t = T + static_cast<int64_t>(a) * n;
        mulmv(A, t, Hs, n, n, 0, 1.0, 0.0);
        const double tHt = dot(t, Hs, n);
        const double D = a < c ? 1000.0 : (a == gap_row ? 500.0 : 600.0);
        add(Hs, t, n, -0.5 * (tHt + D));
        mulvm(A, t, Hs, n, n, 0, -2.0, 1.0);
      }
      diagm(A, C, lam, n);
      // The gap direction: the eigenvector of the value 500 (next after the intersection space).
      const double* r = gap_row >= 0 ? C + static_cast<int64_t>(k) * n : nullptr;
      for (int j = 0; j < n; ++j) gs[j] = dot(C + static_cast<int64_t>(j) * n, gm, n);
      const double gmeasure = norm(gs, k);
      double gpv = 0.0, dp = 0.0;
      if (r != nullptr) {
        gpv = dot(r, x, n);
        if (gpv != 0.0) {
          dp = -dE / gpv;
        } else {
          std::printf(" no gap step: the gap does not change along its direction\n");
        }
        if (dp > trust[0]) dp = trust[0];
        if (dp < -trust[0]) dp = -trust[0];
        mulmv(H, r, Hs, n, n, 0, 1.0, 0.0);
        for (int j = 0; j < n; ++j) yp[j] = dot(C + static_cast<int64_t>(j) * n, Hs, n);
      } else {
        clear(yp, n, 0.0);
      }
      for (int j = 0; j < n; ++j) gp[j] = gs[j] + dp * yp[j];
      std::printf(" fp=%11.8lf gp=%11.8lf dp=%11.8lf\n", dE, gpv, dp);
      clear(d, n, 0.0);
      rstep(d, gp, lam, nullptr, nullptr, k, trust[0]);
      if (r != nullptr) d[k] = dp;
      clear(dx, n, 0.0);
      for (int j = 0; j < n; ++j) add(dx, C + static_cast<int64_t>(j) * n, n, d[j]);
      const double dmeasure = norm(d, r != nullptr ? k + 1 : k);
      const char* labels[5] = {" g:", " y:", " g1:", " d:", " h:"};
      const double* rows[5] = {gs, yp, gp, d, lam};
      for (int l = 0; l < 5; ++l) {
        std::printf("%s", labels[l]);
        prmat(rows[l], 1, n, 0);
      }
      std::printf(" C:\n");
      prmat(C, n, n, 0);
      std::printf("\n E=%13.10lf gradient=%10.8lf displacement=%10.8lf\n", Em, gmeasure, dmeasure);
      if (tol[0] >= gmeasure && tol[1] >= dmeasure) {
        converged = 1;
        std::printf(" CONVERGED in %d steps\n", step);
        przmat(stdout, mol, "MOL>", 0);
      } else {
        if (!finite(dx, n)) stopf(" CONICAL: the step %d is not finite\n", step + 1);
        add(mol->xyz, dx, n, 1.0);
        wrmol(rec::kMolecule, mol);
        przmat(stdout, mol, "mol>", 0);
      }
      prcoord(mol->z, mol->xyz, N, 0);
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  }
  if (master) {
    arena_free(block);
    arena_free(mol);
  }
  return 0;
}

void loop_points(EnergyCall energy) {
  int32_t head[2] = {0, 0};  // n, points
  MoleculeBlock* mol = nullptr;
  double radius[2] = {0, 0};
  double* block = nullptr;
  double *X0 = nullptr, *g0 = nullptr, *g1 = nullptr, *h = nullptr, *T = nullptr, *ov = nullptr;
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    head[0] = 3 * mol->natom;
    head[1] = disk_read_int32(opt::kPoints);
    disk_read(opt::kRadius, 0, radius, sizeof radius);
    std::printf("\n\n radius = %10.8lf\n points = %d\n\n", radius[0], head[1]);
  }
  mpi_message(head, 2, kMsgInt32, 0, 'b');
  const int n = head[0], points = head[1];
  if (master) {
    block = arena_alloc<double>(11 * static_cast<int64_t>(n) + 8);
    X0 = block, g0 = X0 + n, g1 = g0 + n, h = g1 + n, T = h + n, ov = T + 6 * static_cast<int64_t>(n);
    copy(X0, mol->xyz, n);
  }
  evaluate(energy, 1, 0, 0, nullptr, g0, n);
  evaluate(energy, 1, 1, 1, nullptr, g1, n);
  evaluate(energy, 1, 0, 1, nullptr, h, n);
  if (master) {
    double* x = g1;
    add(x, g0, n, -1.0);
    const int c = tr6(T, X0, n);
    project(x, T, c, n, ov);
    project(h, T, c, n, ov);
    const double xn = norm(x, n), hn = norm(h, n);
    if (!(xn > 0.0) || !(hn > 0.0))
      stopf(" LOOP: the %s vanishes without the rigid motions: no branching plane\n",
            xn > 0.0 ? "coupling vector" : "gradient difference");
    scale(x, n, 1.0 / xn);
    scale(h, n, 1.0 / hn);
    double cxh = dot(x, h, n);
    if (cxh < 0.0) scale(h, n, -1.0), cxh = -cxh;
    std::printf("\n p*q = %10.8lf\n", cxh);
    add(h, x, n, -cxh);
    const double hr = norm(h, n);
    if (!(hr > kParallel)) stopf(" LOOP: the coupling vector is parallel to the gradient difference: no branching plane\n");
    scale(h, n, 1.0 / hr);
  }
  for (int i = 0; i < points; ++i) {
    if (master) {
      const double theta = 2.0 * M_PI * i / points;
      for (int k = 0; k < n; ++k) mol->xyz[k] = X0[k] + radius[0] * (std::cos(theta) * g1[k] + std::sin(theta) * h[k]);
      prcoord(mol->z, mol->xyz, n / 3, 0);
      wrmol(rec::kMolecule, mol);
      select_states(1, 1);
    }
    energy(0);
  }
  if (master) {
    std::fflush(stdout);
    arena_free(block);
    arena_free(mol);
  }
}

void Conical() { conical_search(Energy); }

void Loop() { loop_points(Energy); }

}  // namespace qv
