// The isodensity surface. From the centre c, a ray along each Lebedev
// direction u_i starts 12 bohr outside the farthest atom and walks inward to
// rho = f (Newton steps along the ray once the density has risen); the
// surface element of the point P_i at distance r_i is the solid angle omega_i
// times r_i^2 over the cosine between ray and normal, r_i^3 omega_i / (d . n).
// The centre moves to the area-weighted centroid of the points, up to three
// passes. testssurf fits the points by real spherical harmonics of their
// directions (weighted least squares); it has no caller.
// Tests: tests/decks/properties/prop_isodensity*.in (a one-atom surface of
// known radius, the Gauss check, water against a peer program's ESP at the
// points); testssurf in tests/properties/electrostatic_potential_test.cpp.
#include "properties/analysis/isodensity.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/grids/placement.hpp"
#include "integrals/auxiliary/spherical_harmonics.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_parser.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/density_points.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr double kOutside = 12.0;  // bohr beyond the farthest atom
constexpr double kSettled = 1e-6;  // centre shift ending the passes, bohr
constexpr int kPasses = 3;
constexpr int kSearchSteps = 512;
constexpr const char* kTimer = "isodensity";

}  // namespace

double surfx(double* volume, double* area, double* weights, const double* centre, const double* points,
             double* gradients, const double* omega, int n) {
  double a = 0.0, v = 0.0;
  for (int i = 0; i < n; ++i) {
    double* g = gradients + 3 * i;
    const double gn = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    for (int k = 0; k < 3; ++k) g[k] = -g[k] / gn;
    const double d[3] = {points[3 * i] - centre[0], points[3 * i + 1] - centre[1], points[3 * i + 2] - centre[2]};
    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double r3 = r2 * std::sqrt(r2);
    weights[i] = omega[i] * r3 / (d[0] * g[0] + d[1] * g[1] + d[2] * g[2]);
    a += weights[i];
    v += omega[i] * r3;
  }
  *area = a;
  *volume = v / 3.0;
  return *volume;
}

void testssurf(const double* points, const double* directions, const double* weights, int n, int L) {
  const int K = (L + 1) * (L + 1);
  std::vector<double> Y(int64_t{n} * K), S(packed_size(K)), p(3 * int64_t{K}, 0.0), V(int64_t{K} * K), e(K),
      c(3 * int64_t{K}, 0.0), d(3 * int64_t{n});
  for (int i = 0; i < n; ++i) {
    const double* u = directions + 3 * int64_t{i};
    sharm(Y.data() + int64_t{i} * K, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          u[0], u[1], u[2], L, 0);
  }
  for (int k = 0; k < K; ++k) {
    for (int l = 0; l <= k; ++l) {
      double v = 0.0;
      for (int i = 0; i < n; ++i) v += weights[i] * Y[int64_t{i} * K + k] * Y[int64_t{i} * K + l];
      S[packed_index(k, l)] = v;
    }
    for (int x = 0; x < 3; ++x)
      for (int i = 0; i < n; ++i) p[k + int64_t{K} * x] += weights[i] * Y[int64_t{i} * K + k] * points[3 * int64_t{i} + x];
  }
  std::printf("S:\n");
  prmat(S.data(), K, 0, 0);
  std::printf("p:\n");
  prmat(p.data(), K, 3, 0);
  diagm(S.data(), V.data(), e.data(), K);
  // S^-1 = sum of v v^T / e over the vectors scaled by 1/sqrt(e); directions
  // the points do not determine (eigenvalues not above 1e-14 of the largest)
  // are left out rather than divided by zero.
  const double floor = 1e-14 * std::fabs(e[K - 1]);
  normv(V.data(), e.data(), K, K, 1);
  for (int k = 0; k < K; ++k) {
    if (!(e[k] > floor)) continue;
    const double* v = V.data() + int64_t{k} * K;
    for (int x = 0; x < 3; ++x) {
      double vp = 0.0;
      for (int l = 0; l < K; ++l) vp += v[l] * p[l + int64_t{K} * x];
      for (int l = 0; l < K; ++l) c[l + int64_t{K} * x] += v[l] * vp;
    }
  }
  for (int i = 0; i < n; ++i)
    for (int x = 0; x < 3; ++x) {
      double v = points[3 * int64_t{i} + x];
      for (int k = 0; k < K; ++k) v -= Y[int64_t{i} * K + k] * c[k + int64_t{K} * x];
      d[3 * int64_t{i} + x] = v;
    }
  std::printf("s:\n");
  prmat(e.data(), 1, K, 0);
  std::printf("c:\n");
  prmat(c.data(), K, 3, 0);
  std::printf("r:\n");
  prmat(points, 3, n, 0);
  std::printf("d:\n");
  prmat(d.data(), 3, n, 0);
}

void isodens(const char* molecule, const char* basis, const char* density, const char* points, const double* fa, int n,
             double tolerance, double cutoff) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  if (master) {
    std::printf("\n Isodensity Surface: f=%10.8lf a=%10.8lf N=%d\n", fa[0], fa[1], n);
    std::fflush(stdout);
  }
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  bfsiz(bas, cutoff);
  const int64_t np = packed_size(bas->nbf);
  // D, then per point: position, direction, omega, gradient, weight, flag
  // (as a double, so that one sum carries positions, gradients and flags).
  double* D = arena_alloc<double>(np + 12 * int64_t{n} + 16);
  double* P = D + np;
  double* g = P + 3 * int64_t{n};
  double* flag = g + 3 * int64_t{n};
  double* u = flag + n;
  double* omega = u + 3 * int64_t{n};
  double* W = omega + n;
  double* state = W + n;  // centre (3), axes (9), R
  if (master) disk_read(density, 0, D, 8 * np);
  mpi_message(D, np, kMsgDouble, 0, 'b');
  if (master) {
    double radius = 0.0;
    mol_axes(mol->xyz, nullptr, state, state + 3, nullptr, &radius, mol->natom);
    state[12] = radius + kOutside;
  }
  mpi_message(state, 13, kMsgDouble, 0, 'b');
  angq(u, omega, nullptr, state + 3, n, 1.0, 1.0);
  const double R = state[12];
  const bool alone = Nproc == 1;
  double area = 0.0, volume = 0.0;
  for (int pass = 0; pass < kPasses; ++pass) {
    const double run[3] = {state[0], state[1], state[2]};     // the centre of this pass
    for (int64_t k = 0; k < 7 * int64_t{n}; ++k) P[k] = 0.0;  // positions, gradients, flags
    for (int i = Iproc; i < n; i += Nproc) {
      double* p = P + 3 * i;
      for (int k = 0; k < 3; ++k) p[k] = run[k] + R * u[3 * i + k];
      flag[i] = densval(p, u + 3 * i, g + 3 * i, bas, D, 2, fa[0], fa[1], tolerance, kSearchSteps, alone ? 1 : 0);
    }
    mpi_message(P, 7 * int64_t{n}, kMsgDouble, 0, '+');
    double done = 0.0;
    if (master) {
      for (int i = 0; i < n; ++i)
        if (flag[i] == 0.0) std::printf(" ?? %d\n", i + 1);
      surfx(&volume, &area, W, run, P, g, omega, n);
      std::printf(" surface area = %8.6lf, volume = %8.6lf\n", area, volume);
      std::printf(" o=%12.8lf %12.8lf %12.8lf\n", run[0], run[1], run[2]);
      double c[3] = {0.0, 0.0, 0.0};
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) c[k] += W[i] * P[3 * i + k];
      for (double& x : c) x /= area;
      const double shift = std::sqrt((c[0] - run[0]) * (c[0] - run[0]) + (c[1] - run[1]) * (c[1] - run[1]) +
                                     (c[2] - run[2]) * (c[2] - run[2]));
      for (int k = 0; k < 3; ++k) state[k] = c[k];
      std::printf(" o=%12.8lf %12.8lf %12.8lf\n", c[0], c[1], c[2]);
      std::printf(" oo=%13.10lf%s\n", shift, shift < kSettled ? " *" : "");
      done = shift < kSettled ? 1.0 : 0.0;
    }
    // The last pass's points are the ones written: stop before a new search.
    if (pass + 1 < kPasses) {
      double end[4] = {state[0], state[1], state[2], done};
      mpi_message(end, 4, kMsgDouble, 0, 'b');
      for (int k = 0; k < 3; ++k) state[k] = end[k];
      if (end[3] != 0.0) break;
    }
  }
  if (master) {
    // Positions, weights, normals.
    double* out = arena_alloc<double>(7 * int64_t{n} + 1);
    for (int64_t k = 0; k < 3 * int64_t{n}; ++k) out[k] = P[k];
    for (int i = 0; i < n; ++i) out[3 * int64_t{n} + i] = W[i];
    for (int64_t k = 0; k < 3 * int64_t{n}; ++k) out[4 * int64_t{n} + k] = g[k];
    if (n > 0) disk_write(points, 0, out, 8 * 7 * int64_t{n});
    arena_free(out);
    std::printf("\n Atomic Coordinates:\n");
    for (int a = 0; a < mol->natom; ++a)
      std::printf("  %2d   %12.8lf %12.8lf %12.8lf\n", mol->z[a], mol->xyz[3 * a] * kBohrAngstrom,
                  mol->xyz[3 * a + 1] * kBohrAngstrom, mol->xyz[3 * a + 2] * kBohrAngstrom);
    for (int i = 0; i < n; ++i)
      std::printf("  %2d   %12.8lf %12.8lf %12.8lf\n", flag[i] != 0.0 ? 0 : 2, P[3 * i] * kBohrAngstrom,
                  P[3 * i + 1] * kBohrAngstrom, P[3 * i + 2] * kBohrAngstrom);
    std::printf(" #\n");
  }
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv
