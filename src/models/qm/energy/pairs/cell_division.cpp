// Cell division by annealing. Uphill moves are taken with the probability
// exp(-dF / T) at the temperature T = half the mean |dF| of the moves so
// far, so the search cools as its steps find smaller changes; every random
// number comes from the process's frand48 sequence (three per centre draw,
// one per uphill test).
// Tests: tests/models/qm/energy/cell_division_test.cpp and
// tests/models/qm/energy/cell_division_mpi_test.cpp (1, 2 and 3 processes).
#include "models/qm/energy/pairs/cell_division.hpp"

#include <cmath>
#include <vector>

#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/random.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

double d2(const double* a, const double* b) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

// Cells of the atoms for the centres and their objective.
double assign(int32_t* cell, const double* centres, const double* xyz, int n, int m) {
  double F = 0;
  for (int a = 0; a < n; ++a) {
    const int k = r3dmin(nullptr, xyz + 3 * a, centres, m);
    cell[a] = k;
    F += d2(xyz + 3 * a, centres + 3 * k);
  }
  return F;
}

}  // namespace

double qm_mcell(int32_t* cell, double* centres, const double* xyz, int n, int m, int iterations, double step,
                int given) {
  if (m <= 0) return 0.0;
  double c[3];
  r3cent(c, const_cast<double*>(xyz), n);
  double R = 0;
  for (int a = 0; a < n; ++a) R = std::fmax(R, std::sqrt(d2(xyz + 3 * a, c)));
  std::vector<double> cur(3 * m), saved(3 * m), best(3 * m);
  std::vector<int32_t> scratch(n > 0 ? n : 1);
  double u[3];
  for (int k = 0; k < m; ++k) {
    if (given) {
      for (int q = 0; q < 3; ++q) cur[3 * k + q] = centres[3 * k + q];
      continue;
    }
    rnrand(u, 3);
    for (int q = 0; q < 3; ++q) cur[3 * k + q] = c[q] + R * u[q];
  }
  double F = assign(scratch.data(), cur.data(), xyz, n, m), accepted = F, best_F = F, S = 0;
  best = cur;
  for (int evaluation = 1; evaluation < iterations; ++evaluation) {
    saved = cur;
    for (int k = 0; k < m; ++k) {
      rnrand(u, 3);
      double* p = cur.data() + 3 * k;
      for (int q = 0; q < 3; ++q) p[q] += step * u[q];
      const double r = std::sqrt(d2(p, c));
      if (r > R)
        for (int q = 0; q < 3; ++q) p[q] = c[q] + (p[q] - c[q]) * (R / r);
    }
    F = assign(scratch.data(), cur.data(), xyz, n, m);
    if (F < best_F) {
      best_F = F;
      best = cur;
    }
    S += std::fabs(F - accepted);
    if (F <= accepted) {
      accepted = F;
      continue;
    }
    const double T = 0.5 * S / evaluation;
    if (std::exp((accepted - F) / T) >= frand48(0)) {
      accepted = F;
    } else {
      cur = saved;
      F = accepted;
    }
  }
  for (int q = 0; q < 3 * m; ++q) centres[q] = best[q];
  return assign(cell, centres, xyz, n, m);
}

void qm_mcell_n(int32_t* cell, double* centres, const double* xyz, int n, int m, int iterations, double step,
                  int given) {
  frand48(static_cast<uint32_t>(Iproc + 1));
  if (given) mpi_message(centres, 3 * int64_t{m}, kMsgDouble, 0, 'b');
  const double F = qm_mcell(cell, centres, xyz, n, m, iterations, step, given);
  std::vector<double> table(Nproc, 0.0);
  table[Iproc] = F;
  mpi_message(table.data(), Nproc, kMsgDouble, 0, '+');
  int32_t winner = Iproc == 0 ? static_cast<int32_t>(iamin(table.data(), Nproc)) : 0;
  mpi_message(&winner, 1, kMsgInt32, 0, 'b');
  mpi_message(cell, n, kMsgInt32, winner, 'b');
  mpi_message(centres, 3 * int64_t{m}, kMsgDouble, winner, 'b');
}

}  // namespace qv
