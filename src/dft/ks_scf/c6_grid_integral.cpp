// The local-response C6 model: K(i, j) = W_i W_j g_i g_j s_i s_j / (s_i + s_j)
// with s = sqrt(rho) and the gradient cut-off g = exp(-u^4),
// u = 0.02115606869923457 |grad rho|^2 / rho^(7/3); C6 = C sum K and E6 =
// -C sum over pairs of K h(r), h the r^-6 damped with f4. Every pair is
// visited once, the rows dealt to the processes by point index.
// Tests: tests/decks/dft/vdw_*.in.
#include "dft/ks_scf/c6_grid_integral.hpp"

#include <cmath>
#include <cstdio>

#include "dft/grids/c6_fitted.hpp"
#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks_scf/records.hpp"
#include "dft/ks_scf/xc_expansion_checks.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Points below this density, negative ones included, get g = 0 and are left out of the pair sums,
// which keeps the divisions by rho^(7/3) and by s_i + s_j away from zero.
constexpr double kRhoMin = 1e-20;
constexpr double kGradient = 0.02115606869923457;
constexpr double kPrefactor = 0.033672585398468735;
constexpr const char* kTimer = "6-Dimensional Integral";

}  // namespace

// Collective: only the master reads X, W and D (density, then its three gradient components per
// point) and only it sets E6, C6 and N. The other processes work on the broadcast copy, and their
// outputs stay as they were.
void df6_e(double* E6, double* C6, double* N, const double* X, const double* W, const double* D, int M) {
  timer(kTimer, '-');
  const int64_t m = M > 0 ? M : 0;
  // Coordinates, weights, density and cut-off share one block so that a single broadcast of 6 m
  // doubles carries them all; a new array has to enlarge both the allocation and the message.
  double* block = arena_alloc<double>(6 * m + 1);
  double *x = block, *w = x + 3 * m, *rho = w + m, *g = rho + m;
  if (master) {
    N[0] = N[1] = 0.0;
    for (int64_t p = 0; p < m; ++p) {
      for (int k = 0; k < 3; ++k) x[3 * p + k] = X[3 * p + k];
      w[p] = W[p];
      rho[p] = D[4 * p];
      g[p] = 0.0;
      if (rho[p] >= kRhoMin) {
        const double* d = D + 4 * p;
        const double u = kGradient * (d[1] * d[1] + d[2] * d[2] + d[3] * d[3]) / (rho[p] * rho[p] * std::cbrt(rho[p]));
        // The fourth power makes the cut-off steep: u = 0.5 gives g = 0.94, u = 1 gives 0.37 and u
        // = 2 about 1e-7.
        g[p] = std::exp(-u * u * u * u);
        std::printf("r>%11.7lf %11.8lf %10.8lf %10.8lf\n", std::sqrt(x[3 * p] * x[3 * p] + x[3 * p + 1] * x[3 * p + 1] +
                                                                     x[3 * p + 2] * x[3 * p + 2]),
                    rho[p], g[p], std::sqrt(std::sqrt(rho[p])) * g[p]);
      }
      // N[0] counts the skipped low-density points too, while N[1] loses them through g = 0.
      N[0] += w[p] * rho[p];
      N[1] += w[p] * g[p] * rho[p];
    }
  }
  mpi_message(block, 6 * m, kMsgDouble, 0, 'b');
  double sums[2] = {};  // C6 and E6 pair sums of this process's rows
  // Row i costs i inner steps, so dealing rows in turn evens out the work: with 4 processes,
  // process 1 takes rows 1, 5, 9.
  for (int64_t i = Iproc; i < m; i += Nproc) {
    if (rho[i] < kRhoMin) continue;
    const double si = std::sqrt(rho[i]), ai = w[i] * g[i] * si;
    // The diagonal K(i, i) is w^2 g^2 s / 2; half of it is added here because the factor 2 on the
    // total would otherwise count it twice.
    sums[0] += 0.25 * g[i] * g[i] * w[i] * w[i] * si;
    for (int64_t j = 0; j < i; ++j) {
      if (rho[j] < kRhoMin) continue;
      const double sj = std::sqrt(rho[j]), K = ai * w[j] * g[j] * sj / (si + sj);
      sums[0] += K;
      const double dx = x[3 * i] - x[3 * j], dy = x[3 * i + 1] - x[3 * j + 1], dz = x[3 * i + 2] - x[3 * j + 2];
      double h = 0.0;
      frmn(&h, 3, 4, std::sqrt(dx * dx + dy * dy + dz * dz), 1.0);
      sums[1] -= K * h;
    }
  }
  mpi_message(sums, 2, kMsgDouble, 0, '+');
  if (master) {
    double sep = 0.0;
    for (int64_t p = 0; p < m; ++p)
      if (rho[p] >= kRhoMin) sep += w[p] * g[p] * std::sqrt(std::sqrt(rho[p]));
    C6[0] = 2.0 * kPrefactor * sums[0];
    // Separable estimate in one pass: s_i + s_j is replaced by 2 sqrt(s_i s_j), exact for equal
    // densities. For s = 1 and 4 the pair factor becomes 1 instead of 0.8.
    C6[1] = 0.5 * kPrefactor * sep * sep;
    *E6 = kPrefactor * sums[1];
  }
  arena_free(block);
  timer(kTimer, '+');
}

void df6_print(const char* molecule, const char* fitbasis, const char* grid, const char* atomic, const char* alpha,
               const char* beta) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, fitbasis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int t = b->nbf;
  const int64_t M = g->ngrid[1];
  double* coef = arena_alloc<double>(3 * int64_t{t} + 1);
  double *atd = coef, *c = atd + t, *cb = c + t;
  if (master) {
    disk_read(atomic, 0, atd, 8 * int64_t{t});
    disk_read(alpha, 0, c, 8 * int64_t{t});
    disk_read(beta, 0, cb, 8 * int64_t{t});
    // The pair model needs the total density, so beta is folded into alpha; the atomic
    // coefficients stay separate for the grid weights.
    for (int i = 0; i < t; ++i) c[i] += cb[i];
  }
  double* points = arena_alloc<double>(8 * M + 1);
  double *X = points, *W = X + 3 * M, *D = W + M;
  gridWa(mol, b, g, W, X, atd, 0);
  gridDra(mol, b, g, D, c, 0);
  double E6 = 0.0, C6[2] = {}, N[2] = {};
  timer(kTimer, '0');
  // The point count is narrowed to int here, so it must fit in one.
  df6_e(&E6, C6, N, X, W, D, static_cast<int>(M));
  timer(kTimer, 'r');
  if (master) {
    std::printf(" N =%12.8lf\n N'=%12.8lf\n C6=%12.8lf\n C6=%12.8lf\n E6=%12.8lf\n", N[0], N[1], C6[0], C6[1], E6);
    std::fflush(stdout);
  }
  arena_free(points);
  arena_free(coef);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
}

void vdw_print() { df6_print(rec::kMolecule, ks::kFitBasis, rec::kGridRecord, ks::kAtomicD, ks::kFitDa, ks::kFitDb); }

}  // namespace qv
