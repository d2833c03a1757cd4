// The three-index records of both writers on 1, 2 and 3 processes: every process's records
// against the unscreened three-index integrals, the counters against what
// each process stored, and a process without atoms (H2 on 3 processes)
// writing its header only.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
