// The three-index records of both writers on 1, 2 and 3 processes: every process's records
// against the unscreened three-index integrals, the counters against what
// each process stored, and a process without atoms (H2 on 3 processes)
// writing its header only.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class ThreeIndexMpi : public TwoElectron {};

TEST_F(ThreeIndexMpi, EveryProcessStoresItsAtoms) {
  for (const bool by_degree : {false, true})
    for (const auto& atoms : {jk_water(), jk_hydrogen()}) {
      disk_close();
      char path[] = "";
      disk_open(path, -64);
      const FitBases b = fit_bases(atoms);
      const double tau = 1e-7;
      const std::vector<double> ref = three_index_reference(b.basis, b.fit, 0.001 * tau);
      FitRun r = run_VfffI(b, tau, by_degree);
      const int nat = b.basis->natom;
      for (int a = 0; a < nat; ++a) EXPECT_EQ(r.owner[a], a < Nproc ? a : r.owner[a]) << a;
      const FitRecords rec = read_fit_records("VMNN", "IMNN", r.integrals[Iproc]);
      const int64_t mine = check_fit_records(rec, ref, b.basis, b.fit, r.owner.data(), r.partners.data(), tau);
      bool owns = false;
      for (int a = 0; a < nat; ++a) owns = owns || r.owner[a] == Iproc;
      if (!owns) {
        EXPECT_EQ(mine, 0);
        EXPECT_EQ(rec.index.size(), size_t(fit_records::shell_blocks_at(b.basis->nshell, b.fit->nshell)));
      }
      std::vector<int64_t> each(Nproc + 1, 0);
      each[Iproc] = mine;
      each[Nproc] = mine;
      mpi_message(each.data(), Nproc + 1, kMsgInt64, 0, '+');
      if (master) {
        EXPECT_EQ(each, r.integrals);
      }
    }
}

// Weights on every process's records; the gradient on the master against
// central differences of the weighted sums of all processes.
TEST_F(ThreeIndexMpi, GradientOfTheWeightedRecords) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_water());
  const double tau = 1e-10;
  FitRun run = run_VfffI(b, tau);
  FitRecords rec = read_fit_records("VMNN", "IMNN", run.integrals[Iproc]);
  for (size_t e = 0; e < rec.values.size(); ++e) rec.values[e] = std::sin(0.37 * e + 0.1 + Iproc);
  if (!rec.values.empty()) disk_write("VMNN", 0, rec.values.data(), 8 * int64_t(rec.values.size()));
  const std::vector<double> w = three_index_dense_weights(rec, b.basis, b.fit);
  const double h = 1e-4;
  std::vector<double> fd(9), g(9, 0.0);
  for (int x = 0; x < 9; ++x)
    fd[x] = (three_index_weighted_sum(b, w, x / 3, x % 3, h) - three_index_weighted_sum(b, w, x / 3, x % 3, -h)) /
            (2 * h);
  mpi_message(fd.data(), 9, kMsgDouble, 0, '+');
  VfffxDI("VMNN", "IMNN", b.basis, b.fit, g.data(), run.owner.data(), tau, run.partners.data(), 0);
  if (master) {
    for (int x = 0; x < 9; ++x) EXPECT_NEAR(g[x], fd[x], 1e-6) << x;
  }
}

}  // namespace
}  // namespace qv
