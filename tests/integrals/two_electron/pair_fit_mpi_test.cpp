// The pair-fit records on 1, 2 and 3 processes: every process writes the
// header of the whole molecule with its own atoms, and the fits of its own
// pairs, each equal to the pair solved alone; a process without atoms (H2
// on 3 processes) writes its header only.
#include <gtest/gtest.h>

#include <vector>

#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class PairFitMpi : public TwoElectron {};

TEST_F(PairFitMpi, EveryProcessFitsItsPairs) {
  for (const auto& atoms : {jk_water(), jk_hydrogen()}) {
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
    vrrmap1nn(Q.data(), b.basis->fshell, b.basis->satom, partners.data(), owner.data(), sp.data(), tau, fp.data(),
              b.basis->nshell, n);
    CfffI("Cmnn", "ICmnn", b.basis, b.fit, owner.data(), partners.data(), tau, eps, kFitChargePotentials, 0);
    namespace pf = pair_fit_records;
    std::vector<int32_t> x(pf::written_words(n));
    disk_read("ICmnn", 0, x.data(), 4 * int64_t(x.size()));
    std::vector<int> mine;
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
        add_Cfff(A.data(), B.data(), Oj, Oi, b.fit->atoms[j], b.fit->atoms[i], 0.001 * tau, eps, b.basis->xyz + 3 * j,
                 b.basis->xyz + 3 * i, kFitChargePotentials, 0);
        want.insert(want.end(), A.begin(), A.end());
        if (j != i) want.insert(want.end(), B.begin(), B.end());
      }
    std::vector<double> got(want.size());
    if (!got.empty()) disk_read("Cmnn", 0, got.data(), 8 * int64_t(got.size()));
    EXPECT_EQ(got, want);
    if (mine.empty()) {
      EXPECT_EQ(n, 2);
      EXPECT_GE(Iproc, 2);
    }
  }
}

}  // namespace
}  // namespace qv
