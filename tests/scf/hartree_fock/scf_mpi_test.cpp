// The collective SCF pieces inside a real process group (ctest runs 1, 2 and 4
// processes): the reference integrals of water dealt round-robin over the
// processes' records (the H atom's single quartet leaves every process but
// one without a block); the Coulomb and exchange matrices and the SCF
// energies (restricted water, H2, the unrestricted H atom) equal those of
// one process (the peer references, psi4 1.3.2) to 1e-10; the DIIS
// solver's closed-shell, open-shell and unrestricted energies likewise, and
// the direct solver's, whose Coulomb and exchange of a fixed density equal
// one process's and whose integral counts add up over the processes; the
// batched builders of full densities against the packed builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "runtime/message.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "correlation/kernels/two_electron_gradient.hpp"
#include "scf/kernels/direct_gradient.hpp"
#include "hf_fixture.hpp"

namespace qv {
namespace {

double shared(double x) {
  mpi_message(&x, 1, kMsgDouble, 0, 'b');
  return x;
}

TEST_F(HfRecords, WaterOnEveryProcessCount) {
  load(water());
  const double enn = prepare();
  const Result r = scf(enn, 5, 5, 1, 64, 1e-8);
  const double e = shared(r.e);
  EXPECT_NEAR(e, -74.942079928192, 1e-9);
  // Coulomb and exchange of the converged density against one process's
  // contraction of the full tensor (held on every process).
  FJKrI("J", "K", "Da", "VNNNN", n_);
  if (master) {
    const auto D = record("Da", npk()), J = record("J", npk()), K = record("K", npk());
    const int64_t n = n_;
    auto pk = [](int64_t i, int64_t j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; };
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q <= p; ++q) {
        double j = 0.0, k = 0.0;
        for (int64_t a = 0; a < n; ++a)
          for (int64_t b = 0; b < n; ++b) {
            j += integrals_[((p * n + q) * n + a) * n + b] * D[pk(a, b)];
            k += integrals_[((p * n + a) * n + q) * n + b] * D[pk(a, b)];
          }
        EXPECT_NEAR(J[pk(p, q)], 2.0 * j, 1e-11);
        EXPECT_NEAR(K[pk(p, q)], -k, 1e-11);
      }
  }
}

TEST_F(HfRecords, HydrogenMolecule) {
  load({{1, 0.0, 0.0, 0.0, "STO-3G"}, {1, 0.0, 0.0, 1.4, "STO-3G"}});
  const double enn = prepare();
  const Result r = scf(enn, 1, 1, 1, 64, 1e-8);
  EXPECT_NEAR(shared(r.e), -1.116714325, 1e-8);
}

TEST_F(HfRecords, HydrogenAtomUnrestrictedWithIdleProcesses) {
  load({{1, 0.0, 0.0, 0.0, "STO-3G"}});
  const double enn = prepare();  // one quartet
  const Result r = scf(enn, 1, 0, 0, 64, 1e-8);
  EXPECT_NEAR(shared(r.e), -0.466581850, 1e-8);
}

TEST_F(HfRecords, DiisAndDirectOnEveryProcessCount) {
  // psi4 1.3.2 (tools/reference/psi4_hf_energies.py): water_sto3g and the
  // cation's water_cation_sto3g_rohf and _uhf.
  const struct {
    int na, nb, restricted;
    double e;
  } cases[] = {{5, 5, 1, -74.942079928192}, {5, 4, 1, -74.659251763736}, {5, 4, 0, -74.661784360456}};
  for (bool use_diis : {true, false})
    for (const auto& c : cases) {
      load(water());
      const double enn = prepare();
      const Result r = use_diis ? diis(enn, c.na, c.nb, c.restricted, 64, 1e-8)
                                : direct(enn, c.na, c.nb, c.restricted, 64, 1e-8);
      EXPECT_NEAR(shared(r.e), c.e, 1e-9) << (use_diis ? "diis " : "direct ") << c.nb << c.restricted;
      arena_free(m_);
    }
}

TEST_F(HfRecords, DirectBuildOnEveryProcessCount) {
  load(water("cc-pVDZ"));
  prepare();
  estimates(1e-14);
  scfDnn("Da", nullptr, "Ca", n_, 5);
  scfDnn("Db", nullptr, "Ca", n_, 3);
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  FJKnn("Molecule", "Basis", "Da", "Db", "J", "Ka", 1e-14, "Kb", "QNN", blocks.data(), values.data(), 0);
  FJKuI("Js", "Kas", "Kbs", "Da", "Db", "VNNNN", n_);
  if (master) {
    const char* pairs[][2] = {{"J", "Js"}, {"Ka", "Kas"}, {"Kb", "Kbs"}};
    for (const auto& p : pairs) {
      const std::vector<double> x = record(p[0], npk()), y = record(p[1], npk());
      double d = 0.0;
      for (int64_t k = 0; k < npk(); ++k) d = std::max(d, std::abs(x[k] - y[k]));
      EXPECT_LT(d, 1e-11) << p[0];
    }
    int64_t sb = 0, sv = 0;
    for (int p = 0; p < Nproc; ++p) {
      sb += blocks[p];
      sv += values[p];
    }
    EXPECT_EQ(sb, blocks[Nproc]);
    EXPECT_EQ(sv, values[Nproc]);
    EXPECT_GT(values[Nproc], 0);
  }
}

// Water in cc-pVDZ off its symmetric geometry has 21 (bra, ket) combinations
// of its six atom pairs: on 2 to 4 processes each process takes several,
// and a combination lost or taken twice would show against the stored road
// (itself checked against differences of energies), closed and open shell.
TEST_F(HfRecords, DirectGradientOnEveryProcessCount) {
  constexpr double kCut = 1e-12;
  std::vector<TestAtom> atoms = water("cc-pVDZ");
  atoms[1].x += 0.11;
  atoms[2].y -= 0.07;
  load(atoms);
  // Packed densities without structure (symmetric, diagonal dominant).
  for (const auto& [name, phase] : {std::pair<const char*, double>{"Da", 0.3}, {"Db", 1.1}}) {
    std::vector<double> D;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j <= i; ++j) D.push_back(0.2 * std::sin(1.3 * i + 0.7 * j * j + phase) + (i == j ? 0.4 : 0.0));
    if (master) disk_write(name, 0, D.data(), 8 * npk());
  }
  const std::vector<double> zero(9, 0.0);
  std::vector<int64_t> counts(2 * (Nproc + 1));
  for (int closed : {1, 0}) {
    if (master) testing::internal::CaptureStdout();
    intVI(kCut, "Molecule", "Basis", "QNN", "VNNNN", nullptr, 0, 0, 1);
    if (master) testing::internal::GetCapturedStdout();
    // The combinations taken from the common counter (with every list kept,
    // and with none: each built where used), dealt out in turn, and taken
    // from the counter in other tiles.
    std::vector<std::vector<double>> runs;
    for (int form = 0; form < 4; ++form) {
      set_direct_gradient_counter(form != 2);
      set_direct_gradient_list_share(form == 1 ? 0.0 : -1.0);
      set_direct_gradient_tile_bytes(form == 3 ? 250000 : -1);
      if (master) disk_write("Gradient", 0, zero.data(), 72);
      ExJKnn("Molecule", "Basis", "Gradient", "Da", "Db", nullptr, kCut, nullptr, nullptr, nullptr, "QNN",
             counts.data(), counts.data() + Nproc + 1, 0, closed, 0);
      runs.push_back(record("Gradient", 9));
    }
    set_direct_gradient_counter(true);
    set_direct_gradient_list_share(-1.0);
    set_direct_gradient_tile_bytes(-1);
    const std::vector<double>& direct = runs[0];
    if (closed != 0)
      DJKrI("VNNNN", "Da", "Da", n_);
    else
      DJKuI("VNNNN", "Da", "Db", "Da", "Db", n_);
    if (master) disk_write("Gradient", 0, zero.data(), 72);
    intVxDI(kCut, "Molecule", "Basis", "VNNNN", "Gradient", 0, 1);
    const std::vector<double> stored = record("Gradient", 9);
    if (master) {
      for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(direct[k], stored[k], 1e-10) << closed << " component " << k;
        // The same sums in the same order, whoever took them.
        EXPECT_EQ(runs[1][k], direct[k]) << closed << " component " << k;
        EXPECT_EQ(runs[3][k], direct[k]) << closed << " component " << k;
        EXPECT_NEAR(runs[2][k], direct[k], 1e-13) << closed << " component " << k;
      }
      int64_t visited = 0;
      for (int p = 0; p < Nproc; ++p) visited += counts[p];
      EXPECT_EQ(visited, counts[Nproc]);
      EXPECT_GT(visited, 0);
    }
  }
}

TEST_F(HfRecords, FullBatchOnEveryProcessCount) {
  load(water());
  prepare();
  scfDnn("Da", nullptr, "Ca", n_, 5);
  scfDnn("Db", nullptr, "Ca", n_, 4);
  FJKuI(nullptr, "Fa", "Fb", "Da", "Db", "VNNNN", n_);
  // The same pair twice as full matrices.
  const int64_t nn = int64_t{n_} * n_;
  std::vector<double> fa(2 * nn), fb(2 * nn);
  if (master) {
    const std::vector<double> da = record("Da", npk()), db = record("Db", npk());
    auto at = [](int p, int q) { return p >= q ? int64_t{p} * (p + 1) / 2 + q : int64_t{q} * (q + 1) / 2 + p; };
    for (int m = 0; m < 2; ++m)
      for (int p = 0; p < n_; ++p)
        for (int q = 0; q < n_; ++q) {
          fa[m * nn + p * n_ + q] = da[at(p, q)];
          fb[m * nn + p * n_ + q] = db[at(p, q)];
        }
    disk_write("Xa", 0, fa.data(), 8 * 2 * nn);
    disk_write("Xb", 0, fb.data(), 8 * 2 * nn);
  }
  FJK11uI("Ga", "Gb", "Xa", "Xb", "VNNNN", n_, 2);
  if (master) {
    disk_read("Ga", 0, fa.data(), 8 * 2 * nn);
    disk_read("Gb", 0, fb.data(), 8 * 2 * nn);
    const std::vector<double> pa = record("Fa", npk()), pb = record("Fb", npk());
    for (int m = 0; m < 2; ++m)
      for (int p = 0; p < n_; ++p)
        for (int q = 0; q <= p; ++q) {
          EXPECT_NEAR(fa[m * nn + p * n_ + q], pa[int64_t{p} * (p + 1) / 2 + q], 1e-11);
          EXPECT_NEAR(fb[m * nn + q * n_ + p], pb[int64_t{p} * (p + 1) / 2 + q], 1e-11);
        }
  }
}

}  // namespace
}  // namespace qv
