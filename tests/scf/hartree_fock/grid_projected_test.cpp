// Grid-projected Coulomb and exchange energies: the shells dealt largest
// first to the least-loaded process (tables worked by hand); on water the
// printed EJ and EK agree with the exact Coulomb and exchange energies of
// the same densities from the reference integrals within the grid's
// accuracy, one EK line for a closed shell and two (alpha, beta) otherwise;
// the work records made are gone afterwards and no energy record is written.
// Run on 1, 2 and 4 processes: the shells are shared out, the points add up to
// the grid's, and the energies are the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "dft/grids/sgrid.hpp"
#include "hf_fixture.hpp"
#include "runtime/message.hpp"

namespace qv::grid_projected_test {
namespace {

TEST(GridNp, LargestShellsFirstToTheLeastLoaded) {
  struct Case {
    std::vector<int32_t> sizes;
    int np;
    std::vector<int32_t> owner, load;
  };
  const std::vector<Case> cases = {
      {{110, 50, 110, 26, 50}, 1, {0, 0, 0, 0, 0}, {346}},
      // 110 (shell 2) -> 0, 110 (0) -> 1, 50 (4) -> 0, 50 (1) -> 1, 26 -> 0.
      {{110, 50, 110, 26, 50}, 2, {1, 1, 0, 0, 0}, {186, 160}},
      // 110 -> 0, 110 -> 1, 50 (4) -> 2, 50 (1) -> 2 (100 < 110), 26 -> 2.
      {{110, 50, 110, 26, 50}, 3, {1, 2, 0, 2, 2}, {110, 110, 126}},
      // More processes than shells: the last ones get nothing.
      {{6, 14}, 3, {1, 0}, {14, 6, 0}},
  };
  memm(nullptr, uint64_t{1} << 20, 0);
  for (const Case& c : cases) {
    std::vector<int32_t> owner(c.sizes.size(), -1), load(c.np, -1);
    grid_np(owner.data(), load.data(), c.sizes.data(), static_cast<int>(c.sizes.size()), c.np);
    EXPECT_EQ(owner, c.owner) << c.np;
    EXPECT_EQ(load, c.load) << c.np;
  }
}

// The numbers after "tag=" in order.
std::vector<double> values(const std::string& out, const std::string& tag) {
  std::vector<double> v;
  for (size_t p = out.find(tag); p != std::string::npos; p = out.find(tag, p + 1))
    v.push_back(std::stod(out.substr(p + tag.size())));
  return v;
}

class GridProjected : public HfRecords {
 protected:
  // Water, its SCF orbitals, and an sGrid record built from the basis.
  void SetUp() override {
    HfRecords::SetUp();
    load(water());
    enn_ = prepare();
    scf(enn_, 5, 5, 1, 40, 1e-10);
    const auto C = record("Ca", int64_t{n_} * n_);
    if (master) disk_write("Cb", 0, C.data(), 8 * int64_t{n_} * n_);
    SGrid* g = master ? sgrid_b(b_, 1e-7, 1e-12) : nullptr;
    if (master) {
      // 302-point spheres on every shell: 2e-6 from the exact energies (the
      // builder's own spheres, 6 points on H, are 2 % off).
      g->ntotal = 0;
      for (int k = 0; k < g->nshell; ++k) g->ntotal += g->nang[k] = 302;
      sgrid_w(rec::kSGrid, g);
      ntotal_ = g->ntotal;
    }
  }
  // Exact energies of orbitals Ca (na) and Cb (nb) from the reference integrals.
  std::vector<double> exact(int na, int nb) {
    scfDnn("Da", nullptr, "Ca", n_, na);
    scfDnn("Db", nullptr, "Cb", n_, nb);
    FJKuI("J", "Ka", "Kb", "Da", "Db", "VNNNN", n_);
    const auto Da = record("Da", npk()), Db = record("Db", npk());
    const auto J = record("J", npk()), Ka = record("Ka", npk()), Kb = record("Kb", npk());
    double ej = 0.0, ka = 0.0, kb = 0.0;
    for (int p = 0; p < n_; ++p)
      for (int q = 0; q < n_; ++q) {
        ej += 0.5 * packed(J, p, q) * (packed(Da, p, q) + packed(Db, p, q));
        ka -= 0.5 * packed(Ka, p, q) * packed(Da, p, q);
        kb -= 0.5 * packed(Kb, p, q) * packed(Db, p, q);
      }
    return {ej, ka, kb};
  }
  // The master's output; points_ the points of all processes.
  std::string run(int na, int nb, int restricted) {
    if (master) testing::internal::CaptureStdout();
    int n = ps_grid("ps_xg", "ps_wg", "ps_ng", "Molecule", rec::kSGrid);
    ps_EHF("S", "ps_xg", "ps_wg", 1e-15, "Ca", "Cb", "Da", "Db", "DJ", "FJ", "DK", "FK", na, nb, restricted, n_, n);
    mpi_message(&n, 1, kMsgInt32, 0, '+');
    points_ = n;
    return master ? testing::internal::GetCapturedStdout() : std::string();
  }
  double enn_ = 0.0;
  int ntotal_ = 0, points_ = 0;
};

TEST_F(GridProjected, ClosedShellWater) {
  const std::vector<double> want = exact(5, 5);
  const std::string out = run(5, 5, 1);
  if (!master) return;
  EXPECT_EQ(points_, ntotal_);
  // "n:", then one count per process, adding up to the grid.
  ASSERT_NE(out.find("n:\n"), std::string::npos) << out;
  std::istringstream counts(out.substr(out.find("n:\n") + 3));
  int sum = 0;
  for (int p = 0; p < Nproc; ++p) {
    int k = -1;
    counts >> k;
    EXPECT_GE(k, 0) << out;
    sum += k;
  }
  EXPECT_EQ(sum, ntotal_) << out;
  const auto ej = values(out, "EJ="), ek = values(out, "EK=");
  ASSERT_EQ(ej.size(), 1u) << out;
  ASSERT_EQ(ek.size(), 1u) << out;
  EXPECT_NEAR(ej[0], want[0], 2e-5) << out;
  EXPECT_NEAR(ek[0], want[1], 2e-5) << out;
  // "FJ" was there before (the SCF's Coulomb record) and stays.
  for (const char* r : {"DJ", "DK", "FK", "Energy"}) EXPECT_EQ(disk_inquire(r), 0) << r;
  EXPECT_EQ(disk_inquire("FJ"), 1);
}

TEST_F(GridProjected, OpenShellsGiveTwoExchangeLines) {
  // Alpha and beta from different orbitals: the cation's 5 and 4 of the
  // same set, unrestricted and restricted open shell alike.
  for (int restricted : {0, 1}) {
    const std::vector<double> want = exact(5, 4);
    const std::string out = run(5, 4, restricted);
    if (!master) continue;
    const auto ej = values(out, "EJ="), ek = values(out, "EK=");
    ASSERT_EQ(ej.size(), 1u) << out;
    ASSERT_EQ(ek.size(), 2u) << out;
    EXPECT_NEAR(ej[0], want[0], 2e-5) << out;
    EXPECT_NEAR(ek[0], want[1], 2e-5) << out;
    EXPECT_NEAR(ek[1], want[2], 2e-5) << out;
  }
}

}  // namespace
}  // namespace qv::grid_projected_test
