// Cells by annealing over a process group (1, 2 and 3 processes): every
// process ends with the same cells and centres, and they are the best of
// the processes' own searches, each from its own random sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/energy/pairs/cell_division.hpp"
#include "numlib/numerics/random.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

TEST(QmCellDivisionMpi, TheBestOfAllProcessesEverywhere) {
  const int n = 30, m = 3;
  std::vector<double> x;
  for (int a = 0; a < n; ++a) x.insert(x.end(), {6.0 * std::sin(0.7 * a), 5.0 * std::cos(1.3 * a), 0.3 * a});
  std::vector<int32_t> cell(n, -1);
  std::vector<double> centres(3 * m, 0.0);
  qm_mcell_n(cell.data(), centres.data(), x.data(), n, m, 300, 0.5, 0);
  // The same on every process: the master's values broadcast and compared.
  std::vector<int32_t> c0 = cell;
  std::vector<double> x0 = centres;
  mpi_message(c0.data(), n, kMsgInt32, 0, 'b');
  mpi_message(x0.data(), 3 * m, kMsgDouble, 0, 'b');
  EXPECT_EQ(cell, c0);
  EXPECT_EQ(centres, x0);
  // Each process's own search again, from its own sequence: none is better.
  frand48(static_cast<uint32_t>(Iproc + 1));
  std::vector<int32_t> own(n);
  std::vector<double> oc(3 * m);
  double mine = qm_mcell(own.data(), oc.data(), x.data(), n, m, 300, 0.5, 0);
  double F = 0;
  for (int a = 0; a < n; ++a) {
    const double* p = &centres[3 * cell[a]];
    F += (x[3 * a] - p[0]) * (x[3 * a] - p[0]) + (x[3 * a + 1] - p[1]) * (x[3 * a + 1] - p[1]) +
         (x[3 * a + 2] - p[2]) * (x[3 * a + 2] - p[2]);
  }
  EXPECT_LE(F, mine * (1 + 1e-12));
  std::vector<double> all(Nproc, 0.0);
  all[Iproc] = mine;
  mpi_message(all.data(), Nproc, kMsgDouble, 0, '+');
  mpi_message(all.data(), Nproc, kMsgDouble, 0, 'b');
  double lowest = all[0];
  for (double v : all) lowest = std::fmin(lowest, v);
  EXPECT_NEAR(F, lowest, 1e-9 * lowest);
  // Given centres start every process from the master's.
  std::vector<double> given(3 * m, 0.0);
  if (Iproc == 0) given = {0, 0, 0, 3, 3, 3, -3, -3, 6};
  qm_mcell_n(cell.data(), given.data(), x.data(), n, m, 1, 0.5, 1);
  EXPECT_EQ(given, (std::vector<double>{0, 0, 0, 3, 3, 3, -3, -3, 6}));
}

}  // namespace
}  // namespace qv
