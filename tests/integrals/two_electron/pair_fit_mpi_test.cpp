// The pair-fit records on 2 and 3 processes: every process writes the
// header of the whole molecule with its own atoms, and the fits of its own
// pairs, each equal to the pair solved alone; a process without atoms (H2
// on 3 processes) writes its header only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Runs the pair-fit records with several processes, each of which fits the pairs of the atoms it
// owns. The first test takes owners and partners from vrrmap1nn, lets CfffI write the records, and
// compares the process's own header and values with pair-by-pair calls of add_Cfff. The second
// replaces the coefficients by weights and compares the gradient of CfffxDI with differences of
// the weighted fits, summed over the processes. Records are read with local offsets, so the order
// of owned atoms and partners must be the same in the writer and in the tests.
class PairFitMpi : public TwoElectron {};

TEST_F(PairFitMpi, EveryProcessFitsItsPairs) {
  for (const auto& atoms : {jk_water(), jk_hydrogen()}) {
    // Both molecules use the same record names, so the disk is opened anew for each.
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    const FitBases b = fit_bases(atoms);
    const int n = b.basis->natom;
    const double tau = 1e-10, eps = 1e-10;
    std::vector<double> Q(int64_t{b.basis->nshell} * (b.basis->nshell + 1) / 2 + 1);
    QffNN(b.basis, Q.data(), tau);
    std::vector<int32_t> owner(n), partners(n * n);
    std::vector<int64_t> sp(Nproc + 1), fp(Nproc + 1);
    // Fills partners and owner from the pair estimates Q, so QffNN has to run first. Both arrays
    // are input to CfffI and the expected content of its header.
    vrrmap1nn(Q.data(), b.basis->fshell, b.basis->satom, partners.data(), owner.data(), sp.data(), tau, fp.data(),
              b.basis->nshell, n);
    CfffI("Cmnn", "ICmnn", b.basis, b.fit, owner.data(), partners.data(), tau, eps, kFitChargePotentials, 0);
    namespace pf = pair_fit_records;
    std::vector<int32_t> x(pf::written_words(n));
    disk_read("ICmnn", 0, x.data(), 4 * int64_t(x.size()));
    std::vector<int> mine;
    // Owned atoms are collected in ascending order, as the header lists them. With 3 atoms, owning
    // 0 and 2 gives 0, 2, -1 there.
    for (int a = 0; a < n; ++a)
      if (owner[a] == Iproc) mine.push_back(a);
    EXPECT_EQ(x[pf::atom_count_at()], n);
    ASSERT_EQ(x[pf::owned_count_at()], int(mine.size()));
    for (int k = 0; k < n; ++k) EXPECT_EQ(x[pf::owned_at(n) + k], k < int(mine.size()) ? mine[k] : -1);
    for (int e = 0; e < n * n; ++e) EXPECT_EQ(x[pf::partners_at(n) + e], partners[e]);
    std::vector<double> want;
    for (int i : mine)
      for (int p = 0; p < n && partners[i * n + p] >= 0; ++p) {
        const int j = partners[i * n + p];
        const AtomicBasisBlock *Oj = b.basis->atoms[j], *Oi = b.basis->atoms[i];
        const int64_t u = int64_t{Oj->nf} * Oi->nf;
        std::vector<double> A(b.fit->atoms[j]->nf * u), B(b.fit->atoms[i]->nf * u);
        // The values are compared for exact equality, so the pair must be solved with the
        // threshold that CfffI hands down: 0.001 times 1e-10 is 1e-13.
        add_Cfff(A.data(), B.data(), Oj, Oi, b.fit->atoms[j], b.fit->atoms[i], 0.001 * tau, eps, b.basis->xyz + 3 * j,
                 b.basis->xyz + 3 * i, kFitChargePotentials, 0);
        want.insert(want.end(), A.begin(), A.end());
        if (j != i) want.insert(want.end(), B.begin(), B.end());
      }
    std::vector<double> got(want.size());
    if (!got.empty()) disk_read("Cmnn", 0, got.data(), 8 * int64_t(got.size()));
    EXPECT_EQ(got, want);
    // With these two molecules an empty process occurs for the two hydrogen atoms alone, on a rank
    // of 2 or above.
    if (mine.empty()) {
      EXPECT_EQ(n, 2);
      EXPECT_GE(Iproc, 2);
    }
  }
}

// Weights on every process's records; the gradient on the master against
// central differences of the weighted fits of all processes.
TEST_F(PairFitMpi, GradientOfTheWeightedFits) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_water());
  const int n = b.basis->natom;
  const double tau = 1e-10, eps = 1e-10;
  // The owners go round the processes: 0, 1, 0 on two of them and 0, 1, 2 on three.
  const std::vector<int32_t> owner = {0, 1 % Nproc, 2 % Nproc}, partners = {0, 1, 2, 0, 1, 2, 0, 1, 2};
  int64_t count = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; owner[i] == Iproc && j < n; ++j)
      count += pair_fit_records::pair_values(b.basis->atoms[j]->nf, b.basis->atoms[i]->nf, b.fit->atoms[j]->nf,
                                             b.fit->atoms[i]->nf, j == i);
  std::vector<double> w(count);
  // The rank enters the phase, so weights differ between processes and a mix-up of their records
  // would change the sum.
  for (size_t e = 0; e < w.size(); ++e) w[e] = std::cos(0.71 * e + 0.3 + Iproc);
  auto weighted = [&](int x, double h) {
    b.basis->xyz[x] += h;
    // The two bases may share one coordinate array; the test on the pointers keeps an atom from
    // being moved twice.
    if (b.fit->xyz != b.basis->xyz) b.fit->xyz[x] += h;
    CfffI("Cp", "ICp", b.basis, b.fit, owner.data(), partners.data(), tau, eps, 3, 0);
    b.basis->xyz[x] -= h;
    if (b.fit->xyz != b.basis->xyz) b.fit->xyz[x] -= h;
    std::vector<double> c(w.size());
    if (!c.empty()) disk_read("Cp", 0, c.data(), 8 * int64_t(c.size()));
    // The records are freed so that the next geometry starts from new ones.
    disk_free("Cp");
    disk_free("ICp");
    double s = 0.0;
    for (size_t e = 0; e < w.size(); ++e) s += w[e] * c[e];
    return s;
  };
  std::vector<double> fd(9), g(9, 0.0);
  for (int x = 0; x < 9; ++x) fd[x] = (weighted(x, 1e-4) - weighted(x, -1e-4)) / 2e-4;
  // Each process has differenced the fits of its own pairs; the sum on process 0 is the derivative
  // of the whole.
  mpi_message(fd.data(), 9, kMsgDouble, 0, '+');
  CfffI("Cmnn", "ICmnn", b.basis, b.fit, owner.data(), partners.data(), tau, eps, 3, 0);
  // CfffxDI takes its weights from the place of the coefficients, so they are written over them
  // while the header stays.
  if (!w.empty()) disk_write("Cmnn", 0, w.data(), 8 * int64_t(w.size()));
  CfffxDI("Cmnn", "ICmnn", b.basis, b.fit, g.data(), 3, tau, eps, 0);
  if (master) {
    for (int x = 0; x < 9; ++x) EXPECT_NEAR(g[x], fd[x], 1e-6 * std::max(1.0, std::fabs(fd[x]))) << x;
  }
}

}  // namespace
}  // namespace qv
