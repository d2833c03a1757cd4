// PATH0: a series of structures of one molecule turned into a smooth path
// (Catmull-Rom spline through the structures, quadratic end pieces) and
// sampled again at points equally spaced in superposition distance. Geometry
// only, on the master; the points are printed as "MOL>" groups.
//
// Group "path": "distance" (double, 1.0 bohr) the smallest distance between
// consecutive kept input structures; "points" (int, -1: as many as kept) the
// number of new points. The spline needs three kept structures and the
// spacing two end points, so fewer of either is refused before any work.
// Tested by tests/geometry/drivers/path_interpolation_test.cpp and the decks
// tests/decks/geometry/path0_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/structures/structure_distance.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// Treats the structures as knots at the integer parameters 0 to M - 1 of one curve. interp31n
// supplies weights and their derivatives at a parameter, PathFDiv turns them into points,
// differences of neighbouring distances and the Jacobian of those, and PathDiv moves the inner
// parameters to drive the differences towards zero. Path0 feeds it the thinned input structures
// and prints the result. Structures lie one after another in flat arrays, 3N doubles each, and
// parameters are counted in structure indices throughout. The two test routines print computed
// against reference values and leave the comparison to the reader.
constexpr int kSpacingEvaluations = 32;
constexpr double kSpacingRadius = 0.125;  // largest change of one parameter per step
constexpr double kSpacingDone = 1e-8;

// Y = sum_j w_j X0[k + j] over the structures that exist (the window of a
// three-structure path starts one place before the first, with weight 0).
void combine(double* Y, const double* X0, const double* w, int k, int M, int64_t n) {
  clear(Y, n, 0.0);
  for (int j = 0; j < 4; ++j)
    if (k + j >= 0 && k + j < M && w[j] != 0.0) add(Y, X0 + n * (k + j), n, w[j]);
}

// Puts X (N atoms) into its principal-axes frame about its centroid.
void to_axes(double* X, int N) { mol_axes(X, X, nullptr, nullptr, nullptr, nullptr, N); }

}  // namespace

// Fills w with the weights, and dw with their derivatives by x, of four consecutive structures,
// and returns the index of the first. That index is -1 for M = 3 and x >= 1, so a caller must
// range-check k + j as combine does. An integer x within the path reproduces that structure
// exactly; an x outside 0 to M - 1 continues the end parabola. M must be at least 3.
int interp31n(double* w, double* dw, int M, double x) {
  const int k0 = static_cast<int>(std::floor(x));
  // Parabola through structures 0, 1 and 2, which sit at u = -1, 0 and 1. For x = 0.5, u = -0.5
  // and the weights are 0.375, 0.75 and -0.125, which sum to 1.
  if (k0 < 1) {
    const double u = x - 1.0;
    w[0] = 0.5 * u * (u - 1.0), w[1] = 1.0 - u * u, w[2] = 0.5 * u * (u + 1.0), w[3] = 0.0;
    dw[0] = u - 0.5, dw[1] = -2.0 * u, dw[2] = u + 0.5, dw[3] = 0.0;
    return 0;
  }
  if (k0 < M - 2) {
    // Cubic between structures k0 and k0 + 1. Halfway, at u = 0.5, the weights are -0.0625,
    // 0.5625, 0.5625, -0.0625. At u = 0 the derivative weights are -0.5, 0, 0.5, 0, the same as
    // those of the end parabola at its middle structure, so the tangent does not jump where the
    // pieces meet.
    const double u = x - k0;
    w[0] = ((1.0 - 0.5 * u) * u - 0.5) * u;
    w[1] = (1.5 * u - 2.5) * u * u + 1.0;
    w[2] = ((2.0 - 1.5 * u) * u + 0.5) * u;
    w[3] = (0.5 * u - 0.5) * u * u;
    dw[0] = (2.0 - 1.5 * u) * u - 0.5;
    dw[1] = (4.5 * u - 5.0) * u;
    dw[2] = (4.0 - 4.5 * u) * u + 0.5;
    dw[3] = (1.5 * u - 1.0) * u;
    return k0 - 1;
  }
  // Parabola through the last three structures. They take places 1 to 3 of the window, so x = M -
  // 1 gives u = 1 and puts the whole weight on w[3].
  const double u = x - (M - 2);
  w[0] = 0.0, w[1] = 0.5 * u * (u - 1.0), w[2] = 1.0 - u * u, w[3] = 0.5 * u * (u + 1.0);
  dw[0] = 0.0, dw[1] = u - 0.5, dw[2] = -2.0 * u, dw[3] = u + 0.5;
  return M - 4;
}

// With r_i the superposition distance between points i - 1 and i, sets f[c] = r_(c+2) - r_(c+1)
// for the n - 2 inner points; equal spacing means f = 0. J holds n rows of n - 2 values, row p
// being the derivative of f by t[p], end points included. X and J may be null. For n = 2 there is
// no f and only the points are made.
void PathFDiv(double* f, double* J, const double* t, double* X, const double* X0, const double* w, int N, int M,
              int n) {
  const int64_t m = 3 * static_cast<int64_t>(N);
  const int nf = n - 2;
  double* work = arena_alloc<double>(6 * m);
  double *Yp = work, *Dp = work + m, *Y = work + 2 * m, *D = work + 3 * m, *gA = work + 4 * m, *gB = work + 5 * m;
  if (nf > 0) clear(f, nf, 0.0);
  if (J != nullptr && nf > 0) clear(J, static_cast<int64_t>(n) * nf, 0.0);
  std::printf("k:");
  for (int i = 0; i < n; ++i) {
    double wt[4], dwt[4];
    const int k = interp31n(wt, dwt, M, t[i]);
    combine(Y, X0, wt, k, M, m);
    combine(D, X0, dwt, k, M, m);
    if (X != nullptr) copy(X + m * i, Y, m);
    std::printf(" %3d", k);
    if (i >= 1) {
      double d2 = 0.0;
      rotdist(&d2, gA, gB, Yp, Y, w, N, 0);
      const double r = std::sqrt(d2);
      // Coinciding neighbours have no direction: their derivatives are left out.
      const double a = r > 0.0 ? dot(gA, Dp, m) / (2.0 * r) : 0.0;
      // Chain rule: rotdist gives the derivative of the squared distance, D is the movement of the
      // point with its parameter, and dr = d(r^2) / (2r).
      const double b = r > 0.0 ? dot(gB, D, m) / (2.0 * r) : 0.0;
      // Each distance enters two differences with opposite signs. For n = 5, r_2 is added to f[0]
      // and subtracted from f[1]; r_1 enters only f[0] and r_4 only f[2].
      if (i >= 2) {
        f[i - 2] += r;
        if (J != nullptr) J[static_cast<int64_t>(i - 1) * nf + i - 2] += a, J[static_cast<int64_t>(i) * nf + i - 2] += b;
      }
      if (i <= n - 2) {
        f[i - 1] -= r;
        if (J != nullptr) J[static_cast<int64_t>(i - 1) * nf + i - 1] -= a, J[static_cast<int64_t>(i) * nf + i - 1] -= b;
      }
    }
    // The current point and its tangent become the left neighbour of the next pass, so each point
    // is interpolated once.
    copy(Yp, Y, m);
    copy(Dp, D, m);
  }
  std::printf("\n");
  arena_free(work);
}

// Interpolates one period of the sine from n knots, 64 steps per interval, and prints it beside
// the exact sine and cosine.
void interp31n_test(int n) {
  if (n < 3) stopf(" interp31n_test: %d points (3 or more needed)\n", n);
  constexpr int kSub = 64;
  const double pi = std::acos(-1.0);
  const double h = 2.0 * pi / (n - 1);
  double* f = arena_alloc<double>(n);
  for (int i = 0; i < n; ++i) f[i] = std::sin(i * h);
  std::printf("#  x           f           f~          g           g~          k\n");
  for (int r = 0; r <= (n - 1) * kSub; ++r) {
    const double t = static_cast<double>(r) / kSub;
    double w[4], dw[4];
    const int k = interp31n(w, dw, n, t);
    double fi = 0.0, gi = 0.0;
    for (int j = 0; j < 4; ++j)
      if (k + j >= 0 && k + j < n) fi += w[j] * f[k + j], gi += dw[j] * f[k + j];
    const double x = t * h;
    // gi is a derivative by knot index; dividing by the knot spacing h makes it comparable with
    // cos(x).
    std::printf(" %11.8lf %11.8lf %11.8lf %11.8lf %11.8lf %2d\n", x, std::sin(x), fi, std::cos(x), gi / h, k);
  }
  std::fflush(stdout);
  arena_free(f);
}

// Prints each row of the analytic Jacobian ("g:") and, below it, the central difference minus that
// row ("d:"), so small numbers in the second line mean agreement.
void PathFDiv_test(const double* t, const double* X0, const double* w, int N, int M, int n) {
  const int nf = n - 2;
  if (nf < 1) stopf(" PathFDiv_test: %d points (3 or more needed)\n", n);
  constexpr double kStep = 1e-4;
  double* work = arena_alloc<double>(static_cast<int64_t>(n) * nf + 4 * static_cast<int64_t>(nf) + n);
  double* J = work;
  double* f = J + static_cast<int64_t>(n) * nf;
  double* fp = f + nf;
  double* fm = fp + nf;
  double* d = fm + nf;
  double* tt = d + nf;
  PathFDiv(f, J, t, nullptr, X0, w, N, M, n);
  copy(tt, t, n);
  for (int p = 0; p < n; ++p) {
    tt[p] = t[p] + kStep;
    PathFDiv(fp, nullptr, tt, nullptr, X0, w, N, M, n);
    tt[p] = t[p] - kStep;
    PathFDiv(fm, nullptr, tt, nullptr, X0, w, N, M, n);
    tt[p] = t[p];
    const double* row = J + static_cast<int64_t>(p) * nf;
    // The factor 5000 is 1 / (2 kStep) and has to change together with kStep.
    for (int c = 0; c < nf; ++c) d[c] = (fp[c] - fm[c]) * 5000.0 - row[c];
    std::printf("g:%3d:", p);
    prmat(row, 1, -nf, 0);
    std::printf("d:    ");
    prmat(d, 1, -nf, 0);
  }
  arena_free(work);
}

// Minimises 0.5 |f|^2 over the inner parameters with J J^T as the approximate second derivative.
// t[0] and t[n-1] stay put, so both ends of the path are kept.
void PathDiv(double* X, const double* X0, const double* w, int N, int M, int n) {
  const int nf = n - 2;
  const int64_t np = nf > 0 ? packed_size(nf) : 1;
  double* work = arena_alloc<double>(n + 2 * static_cast<int64_t>(n) * (nf > 0 ? nf : 1) + np +
                                     static_cast<int64_t>(nf > 0 ? nf : 1) * (nf > 0 ? nf : 1) + 5 * (nf + 1));
  double* t = work;
  double* f = t + n;
  double* J = f + n;
  double* A = J + static_cast<int64_t>(n) * (nf > 0 ? nf : 1);
  double* V = A + np;
  double* e = V + static_cast<int64_t>(nf > 0 ? nf : 1) * (nf > 0 ? nf : 1);
  double* g = e + nf + 1;
  double* gv = g + nf + 1;
  double* s = gv + nf + 1;
  double* x = s + nf + 1;
  // Starts evenly spaced in structure index: M = 5 and n = 9 give 0, 0.5, 1, up to 4.
  for (int i = 0; i < n; ++i) t[i] = n > 1 ? static_cast<double>(i) * (M - 1) / (n - 1) : 0.0;
  bool final_step = false;
  for (int it = 0; it < kSpacingEvaluations; ++it) {
    PathFDiv(f, J, t, X, X0, w, N, M, n);
    const double F = nf > 0 ? 0.5 * dot(f, f, nf) : 0.0;
    double d = 0.0;
    if (nf > 0) {
      for (int p = 0; p < nf; ++p) {
        // Row p + 1 of J belongs to the unknown p, because the fixed first point has row 0.
        g[p] = dot(J + static_cast<int64_t>(p + 1) * nf, f, nf);
        for (int q = 0; q <= p; ++q)
          A[packed_size(p) + q] =
              dot(J + static_cast<int64_t>(p + 1) * nf, J + static_cast<int64_t>(q + 1) * nf, nf);
      }
      jacdiag(A, V, e, nf, 0);
      for (int k = 0; k < nf; ++k) gv[k] = dot(V + static_cast<int64_t>(k) * nf, g, nf);
      rmstep(x, s, gv, e, V, nullptr, kSpacingRadius, nf, nf, 1);
      d = std::fabs(x[iamax(x, nf)]);
    }
    // X was filled from t before t was last changed, so a converged step is still applied and one
    // more evaluation brings X up to date before the loop ends. With no inner points d is 0 and
    // this happens on the second pass.
    if (final_step) {
      std::printf(" it=%2d%c f=%12.8lf d=%12.8lf\n", it, '*', F, d);
      break;
    }
    std::printf(" it=%2d%c f=%12.8lf d=%12.8lf\n", it, ':', F, d);
    if (d <= kSpacingDone) final_step = true;
    for (int p = 0; p < nf; ++p) t[p + 1] += x[p];
  }
  arena_free(work);
}

void Path0() {
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  const int N = mol->natom;
  const int64_t m = 3 * static_cast<int64_t>(N);
  const int32_t N0 = disk_read_int32(path::kN0);
  double distance = 1.0;
  int32_t points = -1;
  if (namelist(stdin, "path", {{"distance", kGroupReal, 1, &distance}, {"points", kGroupInt, 1, &points}}) != 0)
    stop();
  if (N0 < 3) stopf(" PATH0: %d structures given, the path needs 3 or more \"molecule\" groups\n", N0);
  if (points == 0 || points == 1) stopf(" $path points: %d (2 or more, or negative for the kept structures)\n", points);
  if (!(distance >= 0.0)) stopf(" $path distance: %g (0 or more allowed)\n", distance);
  // M never exceeds N0, so this size fits both an explicit "points" and the default of M points.
  const int maxn = points > N0 ? points : N0;
  double* X0 = arena_alloc<double>(m * N0 + N + m * maxn + 2 * static_cast<int64_t>(maxn));
  double* w = X0 + m * N0;
  double* X = w + N;
  double* s = X + m * maxn;
  double* c = s + maxn;
  disk_read(path::kX0, 0, X0, 8 * m * N0);
  clear(w, N, 1.0);
  to_axes(X0, N);
  double d2 = 0.0;
  for (int i = 1; i < N0; ++i) {
    rotdist(&d2, nullptr, nullptr, X0 + m * i, X0 + m * (i - 1), w, N, 1);
    std::printf("r=%13.8lf\n", std::sqrt(d2));
  }
  int M = 1;
  // Thins in place, measuring from the last kept structure. The final structure is kept however
  // close it is, to preserve the end of the path. With a limit of 1.0 and structures at 0, 0.6,
  // 1.2 and 1.5 on a line, 0, 1.2 and 1.5 stay. As M <= i, the copy overwrites no structure still
  // to be read.
  for (int i = 1; i < N0; ++i) {
    rotdist(&d2, nullptr, nullptr, X0 + m * i, X0 + m * (M - 1), w, N, 1);
    const double r = std::sqrt(d2);
    if (r >= distance || i == N0 - 1) {
      std::printf(" r=%13.8lf *\n", r);
      if (M != i) copy(X0 + m * M, X0 + m * i, m);
      ++M;
    } else {
      std::printf(" r=%13.8lf\n", r);
    }
  }
  std::printf(" M=%d\n", M);
  if (M < 3) stopf(" PATH0: %d structures kept, the path needs 3 or more (lower $path distance)\n", M);
  const int n = points > 0 ? points : M;
  PathDiv(X, X0, w, N, M, n);
  to_axes(X, N);
  for (int i = 1; i < n; ++i) {
    rotdist(&d2, nullptr, nullptr, X + m * i, X + m * (i - 1), w, N, 1);
    std::printf("r=%13.8lf\n", std::sqrt(d2));
  }
  s[0] = 0.0;
  // Plain coordinate distances, without the superposition that rotdist includes.
  for (int i = 1; i < n; ++i) s[i] = std::sqrt(dist2(X + m * i, X + m * (i - 1), m));
  c[0] = c[n - 1] = 1.0;
  for (int i = 1; i + 1 < n; ++i) {
    double in = 0.0;
    for (int64_t k = 0; k < m; ++k)
      in += (X[m * i + k] - X[m * (i - 1) + k]) * (X[m * (i + 1) + k] - X[m * i + k]);
    const double norm = s[i] * s[i + 1];
    // Cosine of the angle between the incoming and outgoing segment: 1 on a straight stretch,
    // lower where the path bends. A zero-length segment counts as straight, which avoids 0 / 0.
    c[i] = norm > 0.0 ? in / norm : 1.0;
    std::printf("r=%13.8lf,%13.8lf c=%11.8lf\n", s[i], s[i + 1], c[i]);
  }
  for (int i = 0; i < n; ++i) prcoord(mol->z, X + m * i, N, 0);
  for (int i = 0; i < n; ++i) {
    // The block serves only as a carrier for printing; the stored molecule record is not
    // rewritten.
    copy(mol->xyz, X + m * i, m);
    std::printf("MOL> s=%13.8lf c=%11.8lf\n", s[i], c[i]);
    przmat(stdout, mol, "MOL>", 1);
  }
  std::fflush(stdout);
  arena_free(X0);
  arena_free(mol);
}

}  // namespace qv
