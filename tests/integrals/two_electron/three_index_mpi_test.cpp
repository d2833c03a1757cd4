// The three-index records of both writers on 1, 2 and 3 processes: every process's records
// against the unscreened three-index integrals, the counters against what
// each process stored, and a process without atoms (H2 on 3 processes)
// writing its header only.
#include <gtest/gtest.h>

#include <algorithm>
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

// The orbital record of every process against the screened reference
// contracted over the listed functions (lists from the records of VfffI),
// and the way back summed over the processes.
TEST_F(ThreeIndexMpi, OrbitalRecordAndTheWayBack) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_water());
  const double tau = 1e-8;
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf;
  const int a0 = 1, nb = 3;
  const std::vector<double> ref = three_index_reference(b.basis, b.fit, 0.001 * tau);
  FitRun run = run_VfffI(b, tau, true);
  const FitRecords rec = read_fit_records("VMNN", "IMNN", run.integrals[Iproc]);
  std::vector<double> C((a0 + nb) * n);
  for (size_t e = 0; e < C.size(); ++e) C[e] = std::cos(0.41 * e + 0.2);
  disk_write("Ca", 0, C.data(), 8 * int64_t(C.size()));
  VffoI("Vmno", "Ca", b.basis, b.fit, run.owner.data(), run.partners.data(), tau, a0, nb, 0);
  namespace fr = fit_records;
  const int ns = b.basis->nshell, nfs = b.fit->nshell;
  const int32_t* x = rec.index.data();
  int64_t at = 4 * fr::shell_blocks_at(ns, nfs);
  std::vector<double> X(nb * n, 0.0);
  double worst = 0.0;
  for (int k = 0; k < x[fr::owned_count_at(ns, nfs)]; ++k) {
    const int S = x[fr::owned_at(ns, nfs) + k];
    const int32_t* blk = x + fr::shell_blocks_at(ns, nfs) + int64_t{k} * fr::shell_block_words(ns, nfs);
    const int ko = blk[fr::orbital_count_at()], kf = blk[fr::fit_count_at(ns)];
    std::vector<int32_t> stored(nfs + 1);
    disk_read("Vmno", at, stored.data(), 4 * (nfs + 1));
    at += 4 * (nfs + 1);
    EXPECT_EQ(stored[0], kf);
    std::vector<int64_t> nus, fs;
    for (int j = 0; j < ko; ++j)
      for (int64_t nu = b.basis->fshell[blk[fr::orbital_list_at() + j]];
           nu < b.basis->fshell[blk[fr::orbital_list_at() + j] + 1]; ++nu)
        nus.push_back(nu);
    for (int j = 0; j < kf; ++j) {
      EXPECT_EQ(stored[1 + j], blk[fr::fit_list_at(ns) + j]);
      for (int64_t f = b.fit->fshell[blk[fr::fit_list_at(ns) + j]]; f < b.fit->fshell[blk[fr::fit_list_at(ns) + j] + 1];
           ++f)
        fs.push_back(f);
    }
    const int64_t Nf = fs.size();
    for (int64_t mu = b.basis->fshell[S]; mu < b.basis->fshell[S + 1]; ++mu) {
      std::vector<double> P(nb * Nf);
      if (!P.empty()) disk_read("Vmno", at, P.data(), 8 * int64_t(P.size()));
      at += 8 * int64_t(P.size());
      for (int i = 0; i < nb; ++i)
        for (int64_t g = 0; g < Nf; ++g) {
          double want = 0.0;
          for (int64_t nu : nus) want += ref[(mu * n + nu) * nfit + fs[g]] * C[(a0 + i) * n + nu];
          worst = std::max(worst, std::fabs(P[i * Nf + g] - want));
          for (int64_t nu : nus) X[i * n + nu] += P[i * Nf + g] * ref[(mu * n + nu) * nfit + fs[g]];
        }
    }
  }
  EXPECT_LE(worst, 1e-12);
  mpi_message(X.data(), nb * n, kMsgDouble, 0, '+');
  disk_alloc("Xm", 8 * (a0 + nb) * n);
  VfffDffo("Vmno", "Xm", b.basis, b.fit, run.owner.data(), run.partners.data(), tau, a0, nb, 0);
  if (master) {
    std::vector<double> got(nb * n);
    disk_read("Xm", 8 * a0 * n, got.data(), 8 * nb * n);
    for (int64_t e = 0; e < nb * n; ++e) EXPECT_NEAR(got[e], X[e], 1e-10 * std::max(1.0, std::fabs(X[e]))) << e;
  }
}

// The gradient with weights in the orbital form against central
// differences of the weighted sums of all processes.
TEST_F(ThreeIndexMpi, GradientOfOrbitalWeights) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_water());
  const double tau = 1e-8;
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf;
  const int a0 = 0, nb = 2, nat = b.basis->natom;
  FitRun run = run_VfffI(b, tau, true);
  std::vector<double> C((a0 + nb) * n);
  for (size_t e = 0; e < C.size(); ++e) C[e] = std::cos(0.23 * e + 0.4);
  disk_write("Ca", 0, C.data(), 8 * int64_t(C.size()));
  VffoI("Vmno", "Ca", b.basis, b.fit, run.owner.data(), run.partners.data(), tau, a0, nb, 0);
  // Dense weights W(f, mu, nu) over the partner atoms of each owned shell.
  namespace fr = fit_records;
  const int ns = b.basis->nshell, nfs = b.fit->nshell;
  std::vector<double> w(n * n * nfit, 0.0);
  int64_t at = 4 * fr::shell_blocks_at(ns, nfs);
  for (int a = 0; a < nat; ++a) {
    if (run.owner[a] != Iproc) continue;
    for (int S = b.basis->satom[a]; S < b.basis->satom[a + 1]; ++S) {
      std::vector<int32_t> list(nfs + 1);
      disk_read("Vmno", at, list.data(), 4 * (nfs + 1));
      at += 4 * (nfs + 1);
      std::vector<int64_t> fs;
      for (int j = 0; j < list[0]; ++j)
        for (int64_t f = b.fit->fshell[list[1 + j]]; f < b.fit->fshell[list[1 + j] + 1]; ++f) fs.push_back(f);
      const int64_t Nf = fs.size();
      for (int64_t mu = b.basis->fshell[S]; mu < b.basis->fshell[S + 1]; ++mu) {
        std::vector<double> P(nb * Nf);
        if (!P.empty()) disk_read("Vmno", at, P.data(), 8 * int64_t(P.size()));
        at += 8 * int64_t(P.size());
        for (int p = 0; p < nat && run.partners[a * nat + p] >= 0; ++p) {
          const int B = run.partners[a * nat + p];
          for (int64_t nu = b.basis->fatom[B]; nu < b.basis->fatom[B + 1]; ++nu)
            for (int64_t g = 0; g < Nf; ++g)
              for (int i = 0; i < nb; ++i) w[(mu * n + nu) * nfit + fs[g]] += P[i * Nf + g] * C[(a0 + i) * n + nu];
        }
      }
    }
  }
  std::vector<double> fd(9), grad(9, 0.0);
  for (int x = 0; x < 9; ++x)
    fd[x] = (three_index_weighted_sum(b, w, x / 3, x % 3, 1e-4) - three_index_weighted_sum(b, w, x / 3, x % 3, -1e-4)) /
            2e-4;
  mpi_message(fd.data(), 9, kMsgDouble, 0, '+');
  VffoxDI("Vmno", "Ca", b.basis, b.fit, grad.data(), run.owner.data(), tau, run.partners.data(), a0, nb, 0);
  if (master) {
    for (int x = 0; x < 9; ++x) EXPECT_NEAR(grad[x], fd[x], 1e-6 * std::max(1.0, std::fabs(fd[x]))) << x;
  }
}

}  // namespace
}  // namespace qv
