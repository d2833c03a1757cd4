// PRESS: the whole structure moved along one Cartesian direction (by default
// the first fragment against the rest along z) by Newton steps on the energy
// until it reaches a target, no atom moving more than the trust radius a
// step; then, on request, structures further apart. STERIC: a probe (the
// last atom) moved over a list of points, its energy and gradient at each,
// and charges on the other atoms fitted to the probe energies. The STERIC
// arrays are sized from "n"; the charge fit leaves out eigenvalues of its
// normal matrix below 1e-12 of the largest (a point set that does not fix
// every charge) instead of dividing by them. Tested by the decks
// tests/decks/geometry/press_* and tests/decks/geometry/steric_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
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

// Runs two drivers that call Energy on every process while the master alone holds the molecule,
// reads the input group and does the arithmetic. Each pass writes the moved structure to the
// molecule record, calls Energy, and reads energy and gradient back from the record store. Loop
// limits and the convergence flag are broadcast, because the processes must make the same number
// of Energy calls. Press follows one line through coordinate space towards a target energy; Steric
// tabulates a probe's energies and passes them to espfit for the charges.
constexpr double kNotGiven = -1.0e300;

// Weighted least-squares charges q (c) on the centres for the values at m
// points: sum_k w_k (v_k - sum_a q_a / |p_k - c_a|)^2 minimal.
void espfit(double* residual, const double* v, const double* p, const double* w, const double* centres, double* q,
            int m, int c) {
  // The normal matrix A is stored as a packed lower triangle and solved through its eigenvectors,
  // so that poorly determined combinations of charges can be dropped. Example: one centre, one
  // point at distance 2 with value 0.5 and weight 1 gives inv = 0.5, g = 0.25, A = 0.25 and q = 1.
  const int64_t cp = packed_size(c);
  double* work = arena_alloc<double>(cp + static_cast<int64_t>(c) * c + 4 * static_cast<int64_t>(c));
  double *A = work, *C = A + cp, *a = C + static_cast<int64_t>(c) * c, *g = a + c, *gq = g + c, *inv = gq + c;
  clear(A, cp, 0.0);
  clear(g, c, 0.0);
  for (int k = 0; k < m; ++k) {
    // A point of zero weight is skipped before its distances are formed, so in this sum it may
    // even coincide with a centre.
    if (w[k] == 0.0) continue;
    for (int i = 0; i < c; ++i) {
      double d2 = 0.0;
      for (int x = 0; x < 3; ++x) d2 += (p[3 * k + x] - centres[3 * i + x]) * (p[3 * k + x] - centres[3 * i + x]);
      inv[i] = 1.0 / std::sqrt(d2);
    }
    for (int i = 0; i < c; ++i) {
      g[i] += w[k] * v[k] * inv[i];
      for (int j = 0; j <= i; ++j) A[packed_size(i) + j] += w[k] * inv[i] * inv[j];
    }
  }
  jacdiag(A, C, a, c, 0);
  double amax = 0.0;
  for (int i = 0; i < c; ++i) amax = std::fabs(a[i]) > amax ? std::fabs(a[i]) : amax;
  // Projects the right-hand side on each eigenvector; row i of C belongs to a[i].
  for (int i = 0; i < c; ++i) gq[i] = dot(C + static_cast<int64_t>(i) * c, g, c);
  std::printf("a:");
  prmat(a, 1, c, 0);
  std::printf("g:");
  prmat(gq, 1, c, 0);
  // The comparison is strict, so when every weight is zero, or there are no points, amax is 0 and
  // all charges come out as 0 instead of 0 / 0.
  for (int i = 0; i < c; ++i) gq[i] = std::fabs(a[i]) > 1e-12 * amax ? gq[i] / a[i] : 0.0;
  std::printf("q:");
  prmat(gq, 1, c, 0);
  std::printf("C:\n");
  prmat(C, c, c, 0);
  clear(q, c, 0.0);
  for (int i = 0; i < c; ++i) add(q, C + static_cast<int64_t>(i) * c, c, gq[i]);
  std::printf("q:\n");
  prmat(q, c, 1, 0);
  double sum = 0.0;
  for (int i = 0; i < c; ++i) sum += q[i];
  std::printf("sum=%10.7lf\n", sum);
  if (residual != nullptr) {
    for (int k = 0; k < m; ++k) {
      double f = 0.0;
      for (int i = 0; i < c; ++i) {
        double d2 = 0.0;
        for (int x = 0; x < 3; ++x) d2 += (p[3 * k + x] - centres[3 * i + x]) * (p[3 * k + x] - centres[3 * i + x]);
        f += q[i] / std::sqrt(d2);
      }
      residual[k] = v[k] - f;
    }
  }
  arena_free(work);
}

}  // namespace

// Searches along the fixed direction v for the displacement at which the energy equals E0. Other
// processes keep n = 0 and null pointers and take part only in the broadcasts and in Energy. If
// the step limit is reached first, the extra structures are not printed.
void Press() {
  int32_t steps = 12;
  MoleculeBlock* mol = nullptr;
  int n = 0;
  double E0 = kNotGiven, tol = 1e-6, trust = 0.25, radius[2] = {1.0, 4.0}, vmax = 0.0;
  int32_t sign = -1, nadd = 0;
  double* v = nullptr;
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    n = 3 * mol->natom;
    v = arena_alloc<double>(n);
    clear(v, n, 0.0);
    const int rc = namelist(stdin, "press",
                            {{"energy", kGroupReal, 1, &E0},
                             {"vector", kGroupReal, n, v},
                             {"sign", kGroupInt, 1, &sign},
                             {"tolerance", kGroupReal, 1, &tol},
                             {"trust", kGroupReal, 1, &trust},
                             {"steps", kGroupInt, 1, &steps},
                             {"radius", kGroupReal, 2, radius},
                             {"nadd", kGroupInt, 1, &nadd}});
    if (rc < 0) stop();
    // An exact comparison works here because the variable still holds the very constant it was
    // initialised with unless the group set it.
    if (E0 == kNotGiven) stopf(" $press: the target \"energy\" is required\n");
    if (!(trust > 0.0)) stopf(" $press trust=%g (a positive largest displacement)\n", trust);
    if (nadd > 0 && !(radius[1] != 0.0)) stopf(" $press radius=%g %g (a non-zero doubling count)\n", radius[0], radius[1]);
    const double vv = dot(v, v, n);
    if (vv > 0.0) {
      scale(v, n, 1.0 / std::sqrt(vv));
    } else {
      const int k = mol->nfrag > 1 ? mol->natom0 : 0;
      // Atoms before natom0 go down and the rest go up. With a single fragment k is 0 and all
      // atoms move the same way.
      for (int a = 0; a < mol->natom; ++a) v[3 * a + 2] = a < k ? -1.0 : 1.0;
      scale(v, n, 1.0 / std::sqrt(static_cast<double>(n)));
    }
    // Converts a step d along v into the largest displacement of an atom, vmax |d|, the quantity
    // that "trust" limits.
    vmax = rnmax(v, n, 3);
  }
  mpi_message(&steps, 1, kMsgInt32, 0, 'b');
  int32_t converged = 0;
  for (int step = 0; step < steps; ++step) {
    Energy(1);
    if (master) {
      double E = 0.0;
      double* g = arena_alloc<double>(n);
      disk_read(rec::kEnergy, 0, &E, sizeof E);
      disk_read(rec::kGradient, 0, g, 8 * static_cast<int64_t>(n));
      const double s = dot(g, v, n), gn = std::sqrt(dot(g, g, n));
      const double c = gn > 0.0 ? s / gn : 0.0;
      double d = 0.0;
      // s is the slope of the energy along v. If its sign agrees with "sign", the linear model
      // gives the step: E - E0 = -0.004 and s = -0.02 give d = -0.2. If it disagrees or is zero,
      // the model would lead the wrong way or divide by zero, so the structure moves a full trust
      // radius in the direction of "sign".
      if (sign * s >= 0.0 && s != 0.0)
        d = (E0 - E) / s;
      else
        d = sign * trust / vmax;
      // Shortens the step but keeps its direction: with vmax = 0.5 and trust = 0.25, d = -0.8
      // would move an atom by 0.4 and becomes -0.5.
      if (vmax * std::fabs(d) > trust) d = d * trust / (vmax * std::fabs(d));
      // The tolerance applies to the step along v, not to the energy error. On convergence the
      // structure is left where it is, so the printed coordinates are those that gave E.
      converged = tol >= std::fabs(d) ? 1 : 0;
      std::printf("\n Step %d%c e=%13.10lf g=%11.8lf d=%11.8lf c=%11.8lf\n", step, converged ? '*' : ':', E - E0, s, d,
                  c);
      if (converged == 0) {
        add(mol->xyz, v, n, d);
        wrmol(rec::kMolecule, mol);
        prcoord(mol->z, mol->xyz, mol->natom, 0);
        przmat(stdout, mol, "mol>", 0);
      } else {
        przmat(stdout, mol, "MOL>", 0);
        std::printf("MOL> Energy = %17.10lf\n", E);
      }
      std::fflush(stdout);
      arena_free(g);
    }
    // Every process needs the master's decision; one that stayed in the loop would enter Energy
    // without the others.
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0) break;
  }
  if (master) {
    if (converged != 0 && nadd > 0) {
      double prev = 0.0;
      for (int i = 1; i <= nadd; ++i) {
        // Displacement radius[0] (2^(i / radius[1]) - 1), so the spacing doubles every radius[1]
        // structures. The defaults 1 and 4 give 1 at i = 4 and 3 at i = 8.
        const double si = radius[0] * std::expm1(i * std::log(2.0) / radius[1]);
        // xyz accumulates, hence only the increment is added. The factor 0.5 / vmax moves the
        // furthest-moving atom by si / 2, so two groups moving oppositely at that rate separate by
        // si. These structures are only printed: no energy is computed and the record keeps the
        // converged one.
        add(mol->xyz, v, n, (si - prev) * 0.5 / vmax);
        prev = si;
        char tag[16];
        std::snprintf(tag, sizeof tag, "MOL%02d>", i);
        prcoord(mol->z, mol->xyz, mol->natom, 0);
        przmat(stdout, mol, tag, 0);
      }
      std::fflush(stdout);
    }
    arena_free(v);
    arena_free(mol);
  }
}

// Evaluates points i to n - 1 and then fits over all n. Entries before i keep the "v" and "g"
// given in the group, so an interrupted scan can be continued: n = 10 and i = 4 compute the last
// six points only. With i = n only the fit is done.
void Steric() {
  int32_t head[2] = {0, 0};  // N, first point
  MoleculeBlock* mol = nullptr;
  int n = 0;
  double E0 = 0.0;
  double *r = nullptr, *w = nullptr, *v = nullptr, *g = nullptr, *grad = nullptr;
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    n = mol->natom;
    if (n < 2) stopf(" STERIC: the molecule needs a probe (its last atom) and at least one other atom\n");
    // The size first, so that the arrays fit the points.
    int32_t npts = 0;
    if (namelist(stdin, "steric", {{"n", kGroupInt, 1, &npts}, {"i", kGroupInt, 1, nullptr}, {"e", kGroupReal, 1, nullptr},
                                   {"r", kGroupReal, 0, nullptr}, {"w", kGroupReal, 0, nullptr},
                                   {"v", kGroupReal, 0, nullptr}, {"g", kGroupReal, 0, nullptr}}) < 0)
      stop();
    if (npts < 0) stopf(" $steric n=%d (0 or more points)\n", npts);
    // At least one place per array, so that n = 0 still gets valid storage.
    const int64_t m = npts > 0 ? npts : 1;
    r = arena_alloc<double>(8 * m + 3 * static_cast<int64_t>(n));
    // One block holds r (3m), w (m), v (m), g (3m) and the full molecular gradient (3n); its size
    // above must follow any change here. It is cleared because values absent from the group count
    // as zero, weights included.
    w = r + 3 * m, v = w + m, g = v + m, grad = g + 3 * m;
    clear(r, 8 * m + 3 * static_cast<int64_t>(n), 0.0);
    int32_t first = 0;
    const int cap3 = static_cast<int>(3 * m), cap = static_cast<int>(m);
    if (namelist(stdin, "steric", {{"n", kGroupInt, 1, &npts}, {"i", kGroupInt, 1, &first}, {"e", kGroupReal, 1, &E0},
                                   {"r", kGroupReal, cap3, r}, {"w", kGroupReal, cap, w},
                                   {"v", kGroupReal, cap, v}, {"g", kGroupReal, cap3, g}}) < 0)
      stop();
    if (first < 0 || first > npts) stopf(" $steric i=%d (0 to n=%d)\n", first, npts);
    std::printf("\n\n Steric: N=%d E0=%11.8lf\n", npts, E0);
    std::fflush(stdout);
    head[0] = npts, head[1] = first;
  }
  mpi_message(head, 2, kMsgInt32, 0, 'b');
  const int N = head[0];
  for (int k = head[1]; k < N; ++k) {
    if (master) {
      // Only the last atom moves, so the other n - 1 positions are still the input ones when
      // espfit takes them as centres.
      for (int x = 0; x < 3; ++x) mol->xyz[3 * (n - 1) + x] = r[3 * k + x];
      wrmol(rec::kMolecule, mol);
      prcoord(mol->z, mol->xyz, n, 0);
    }
    Energy(1);
    if (master) {
      double E = 0.0;
      disk_read(rec::kEnergy, 0, &E, sizeof E);
      disk_read(rec::kGradient, 0, grad, 8 * 3 * static_cast<int64_t>(n));
      for (int x = 0; x < 3; ++x) g[3 * k + x] = grad[3 * (n - 1) + x];
      // The fit sees energies relative to "e"; with the default of 0 they are the total energies.
      v[k] = E - E0;
      // Printed indices start at 1, and g counts coordinates: the third point appears as v(3) and
      // g(7).
      std::printf("steric> v(%4d)=%12.9lf g(%5d)=%12.9lf,%12.9lf,%12.9lf\n", k + 1, v[k], 3 * k + 1, g[3 * k],
                  g[3 * k + 1], g[3 * k + 2]);
      std::fflush(stdout);
    }
  }
  if (master) {
    double* q = arena_alloc<double>(n);
    espfit(nullptr, v, r, w, mol->xyz, q, N, n - 1);
    std::fflush(stdout);
    arena_free(q);
    arena_free(r);
    arena_free(mol);
  }
}

}  // namespace qv
