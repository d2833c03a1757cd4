// The four-index writers inside a real process group (ctest runs it with
// 2 and 3 processes): the union of the per-process records holds every
// significant quartet exactly once and expands to the Obara-Saika reference,
// the counts per process match the records' headers and their totals the
// one-process counts (112 blocks, 472 values for water at geometry B), a
// process that owns nothing writes an empty record and joins the sums, the
// plan gives ties to the lowest rank, and the SCF over the records gives the
// reference energy; density records give the same gradient however
// they are shared; the direct Coulomb drivers agree with the records.
// Collective calls are unconditional; checks use EXPECT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "record_scf.hpp"
#include "scf/kernels/block_index.hpp"
#include "scf/kernels/direct_exchange.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class TwoElectronMpi : public TwoElectron {
 protected:
  void load_all(const std::vector<TestAtom>& atoms) {
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    m_ = test_molecule(atoms);
    if (master) testing::internal::CaptureStdout();
    int32_t nucleus = -1;
    if (master)
      inpbas(QV_DATA_DIR "/basis.lib", "basis", "Basis", "Molecule", "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0,
             0, -1);
    if (master) testing::internal::GetCapturedStdout();
    b_ = rdbas(1, "Basis", m_);
    n_ = b_->nbf;
  }
};

// Every process's entries on the master (elsewhere empty).
std::vector<Entry> gather(const std::vector<Entry>& mine) {
  std::vector<double> flat;
  for (const Entry& e : mine) {
    flat.insert(flat.end(), {double(e.i), double(e.j), double(e.k), double(e.l), double(e.v.size())});
    flat.insert(flat.end(), e.v.begin(), e.v.end());
  }
  std::vector<Entry> all = master ? mine : std::vector<Entry>{};
  for (int p = 1; p < Nproc; ++p) {
    int64_t n = static_cast<int64_t>(flat.size());
    if (Iproc == p) mpi_message(&n, 1, kMsgInt64, 0, 's');
    if (master) mpi_message(&n, 1, kMsgInt64, p, 'r');
    std::vector<double> got(n);
    if (Iproc == p && n > 0) mpi_message(flat.data(), n, kMsgDouble, 0, 's');
    if (master && n > 0) mpi_message(got.data(), n, kMsgDouble, p, 'r');
    for (int64_t x = 0; master && x < n;) {
      Entry e{int(got[x]), int(got[x + 1]), int(got[x + 2]), int(got[x + 3]), {}};
      const int64_t K = static_cast<int64_t>(got[x + 4]);
      e.v.assign(got.begin() + x + 5, got.begin() + x + 5 + K);
      all.push_back(e);
      x += 5 + K;
    }
  }
  return all;
}

TEST_F(TwoElectronMpi, UnionOfRecordsIsTheWholeSet) {
  load_all(water_b());
  const std::vector<double> R = master ? reference_eri(b_) : std::vector<double>{};
  const struct {
    Writer w;
    const char* name;
  } writers[] = {{Writer::kShells, "V1"}, {Writer::kClasses, "V3"}, {Writer::kGroups, "V4"}, {Writer::kShells2, "V2"}};
  for (const auto& c : writers) {
    const Written w = write_record(c.name, b_, c.w, 1e-10);
    const std::vector<Entry> mine = read_record(c.name, b_);
    int64_t head[2];
    disk_read(c.name, 0, head, sizeof head);
    int64_t values = 0;
    for (const Entry& e : mine) values += static_cast<int64_t>(e.v.size());
    EXPECT_EQ(head[0], static_cast<int64_t>(mine.size())) << c.name;
    EXPECT_EQ(head[1], values) << c.name;
    // Every process knows its own counts and the total; the master all.
    EXPECT_EQ(w.blocks[Iproc], head[0]) << c.name;
    EXPECT_EQ(w.values[Iproc], head[1]) << c.name;
    std::vector<int64_t> heads(2 * Nproc, 0);
    heads[2 * Iproc] = head[0];
    heads[2 * Iproc + 1] = head[1];
    mpi_message(heads.data(), 2 * Nproc, kMsgInt64, 0, '+');
    const std::vector<Entry> all = gather(mine);
    if (!master) {
      EXPECT_EQ(w.blocks[Nproc], head[0]);
      continue;
    }
    int64_t tb = 0, tv = 0;
    for (int p = 0; p < Nproc; ++p) {
      EXPECT_EQ(w.blocks[p], heads[2 * p]) << c.name << " process " << p;
      EXPECT_EQ(w.values[p], heads[2 * p + 1]) << c.name << " process " << p;
      tb += heads[2 * p];
      tv += heads[2 * p + 1];
    }
    EXPECT_EQ(w.blocks[Nproc], tb);
    EXPECT_EQ(w.values[Nproc], tv);
    if (c.w != Writer::kShells2) {
      EXPECT_EQ(tb, 112) << c.name;
      EXPECT_EQ(tv, 472) << c.name;
      std::set<std::tuple<int, int, int, int>> seen;
      for (const auto& [key, v] : canonical(all, b_)) seen.insert(key);
      EXPECT_EQ(static_cast<int64_t>(seen.size()), tb) << c.name << ": a quartet stored twice";
    }
    EXPECT_TRUE(disk_inquire("QNN") >= 0);
    const std::vector<double> X = expand(all, b_);
    double err = 0.0;
    for (size_t x = 0; x < X.size(); ++x) err = std::max(err, std::fabs(X[x] - R[x]));
    EXPECT_LT(err, 1e-10) << c.name;
  }
}

TEST_F(TwoElectronMpi, ProcessesWithoutWork) {
  // One atom, one atom pair: every process but one owns nothing.
  load_all({{10, 0.3, -0.2, 0.1, "STO-3G"}});
  const Written w = write_record("VN", b_, Writer::kShells, 1e-10);
  int64_t head[2];
  disk_read("VN", 0, head, sizeof head);
  const int owner = w.table[0];
  EXPECT_EQ(owner, 0);
  if (Iproc != owner) {
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[1], 0);
    EXPECT_EQ(read_record("VN", b_).size(), 0u);
  }
  int64_t total = head[0];
  mpi_message(&total, 1, kMsgInt64, 0, '+');
  if (master) {
    EXPECT_EQ(w.blocks[Nproc], total);
    EXPECT_GT(total, 0);
  }
  // Shell groups of neon: 1s 2s and 2p, three group pairs.
  const Written g = write_record("VG", b_, Writer::kGroups, 1e-10);
  if (master) {
    EXPECT_EQ(g.blocks[Nproc], w.blocks[Nproc]);
  }
}

TEST_F(TwoElectronMpi, PlanTiesGoToTheLowestRank) {
  // Two units of one s shell each, all estimates 1: with every ordered pair
  // counted the three unit pairs cost alike.
  const int32_t fshell[] = {0, 1, 2}, units[] = {0, 1, 2};
  const double Q[] = {1.0, 1.0, 1.0};
  int32_t table[3] = {-7, -7, -7};
  std::vector<int64_t> blocks(Nproc + 1, -7), values(Nproc + 1, -7);
  Nbbbb(Q, fshell, units, table, blocks.data(), values.data(), 0.5, 2, 2, 0);
  const int want[3] = {0, Nproc > 1 ? 1 : 0, Nproc > 2 ? 2 : 0};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(table[k], want[k]) << k;
  EXPECT_EQ(blocks[Nproc], 9);
  EXPECT_EQ(values[Nproc], 9);
  EXPECT_EQ(blocks[0], Nproc == 1 ? 9 : Nproc == 2 ? 6 : 3);
}

TEST_F(TwoElectronMpi, EnergyOverTheRecords) {
  load_all(water_b());
  for (Writer w : {Writer::kShells, Writer::kGroups}) {
    const char* name = w == Writer::kShells ? "E1" : "E4";
    write_record(name, b_, w, 1e-10);
    const double e = test_scf::rhf_energy(name, b_, m_, 5);
    EXPECT_NEAR(e, -74.9633190526, 2e-9) << name;
  }
}

// Each process's density record gives its share: the summed gradient and
// energy equal those of one record holding every process's entries on the
// master (the others then hold empty records and still join the sums).
TEST_F(TwoElectronMpi, GradientOfSharedRecords) {
  load_all(water_b());
  write_record("VG", b_, Writer::kShells, 1e-12);
  const std::vector<Entry> mine = gamma_entries(read_record("VG", b_), b_, test_density(n_));
  put_entries("G", b_, mine);
  const std::vector<Entry> all = gather(mine);
  put_entries("Gall", b_, all);
  std::vector<double> shared(9, 0.0), whole(9, 0.0);
  double es = 0.0, ew = 0.0;
  VbbbbxDI("G", shared.data(), b_, 1e-12);
  VbbbbxDI("Gall", whole.data(), b_, 1e-12);
  VbbbbDI("G", &es, b_, 1e-12);
  VbbbbDI("Gall", &ew, b_, 1e-12);
  if (master) {
    EXPECT_GT(static_cast<int64_t>(all.size()), 100);
    for (int x = 0; x < 9; ++x) EXPECT_NEAR(shared[x], whole[x], 1e-12) << x;
    EXPECT_NEAR(es, ew, 1e-12);
  }
}

// The class readers on shared records written by shell groups: the sum over
// the processes equals the quartet reader on the same records.
TEST_F(TwoElectronMpi, ClassGradientOfSharedRecords) {
  load_all(water_b("cc-pVDZ"));
  write_record("VG", b_, Writer::kGroups, 1e-12);
  put_entries("G", b_, gamma_entries(read_record("VG", b_), b_, test_density(n_)));
  std::vector<double> want(9, 0.0), atoms(9, 0.0), groups(9, 0.0);
  VbbbbxDI("G", want.data(), b_, 1e-12);
  VffffxDI("G", atoms.data(), b_, 1e-12);
  VffffxDI_L1("G", groups.data(), b_, 1e-12);
  if (master)
    for (int x = 0; x < 9; ++x) {
      EXPECT_NEAR(atoms[x], want[x], 1e-11) << x;
      EXPECT_NEAR(groups[x], want[x], 1e-11) << x;
    }
}

// Direct Coulomb on every process count: the master's J equals the Coulomb
// matrix of the shared records (each process's share summed) for a density
// known on the master only; with hydrogen fluoride on 3 processes one
// process owns no outer atom and still joins the broadcast and the sum.
TEST_F(TwoElectronMpi, DirectCoulombMatchesTheSharedRecords) {
  const std::vector<TestAtom> hf = {{9, 0.0, 0.0, 0.0, "cc-pVDZ"}, {1, 0.0, 0.3, 1.7, "cc-pVDZ"}};
  for (const auto& atoms : {water_b("cc-pVDZ"), hf}) {
    load_all(atoms);
    write_record("VJ", b_, Writer::kShells, 1e-14);
    const std::vector<double> P = test_density(n_);
    test_scf::Matrix Jfull, K;
    test_scf::coulomb_exchange("VJ", b_, P, Jfull, K);
    mpi_message(Jfull.data(), int64_t{n_} * n_, kMsgDouble, 0, '+');
    std::vector<double> Dp(tri(n_), master ? 0.0 : 1e3);
    for (int64_t i = 0; master && i < n_; ++i)
      for (int64_t j = 0; j <= i; ++j) Dp[tri(i) + j] = P[i * n_ + j];
    for (auto run : {FJbbNN, JbbNN}) {
      std::vector<double> J(tri(n_), master ? 0.0 : 7.0);
      run(J.data(), Dp.data(), b_, 1, 1e-16);
      double err = 0.0;
      for (int64_t i = 0; master && i < n_; ++i)
        for (int64_t j = 0; j <= i; ++j) err = std::max(err, std::fabs(J[tri(i) + j] - Jfull[i * n_ + j]));
      if (master) {
        EXPECT_LT(err, 1e-9) << n_;
      }
    }
  }
}

// The direct Coulomb gradient on every process count (hydrogen fluoride:
// with 3 processes one owns no outer atom) against central differences of
// 1/2 tr(D J(D)), J from the direct driver at displaced atoms.
TEST_F(TwoElectronMpi, DirectCoulombGradientMatchesDifferences) {
  load_all({{9, 0.0, 0.0, 0.0, "cc-pVDZ"}, {1, 0.0, 0.3, 1.7, "cc-pVDZ"}});
  const std::vector<double> P = test_density(n_);
  std::vector<double> Dp(tri(n_), master ? 0.0 : 1e3);
  for (int64_t i = 0; master && i < n_; ++i)
    for (int64_t j = 0; j <= i; ++j) Dp[tri(i) + j] = P[i * n_ + j];
  std::vector<double> G(6, 0.0);
  JbbxDNN(G.data(), Dp.data(), b_, 1e-16);
  auto energy = [&]() {
    std::vector<double> J(tri(n_), 0.0);
    JbbNN(J.data(), Dp.data(), b_, 1, 1e-16);
    double e = 0.0;
    for (int64_t i = 0; i < n_; ++i)
      for (int64_t j = 0; j <= i; ++j) e += (i == j ? 0.5 : 1.0) * Dp[tri(i) + j] * J[tri(i) + j];
    return e;
  };
  const double h = 1e-4;
  for (int c : {1, 2, 5}) {
    const double x0 = b_->xyz[c];
    b_->xyz[c] = x0 + h;
    const double ep = energy();
    b_->xyz[c] = x0 - h;
    const double em = energy();
    b_->xyz[c] = x0;
    if (master) {
      EXPECT_NEAR(G[c], (ep - em) / (2 * h), 2e-6 * std::max(1.0, std::fabs(G[c]))) << c;
    }
  }
}

// Direct exchange shared by the group pairs of the plan (hydrogen fluoride:
// with 3 processes some own few or no pairs): F summed over the processes
// gives -K of the shared records; the gradient summed inside equals the
// one computed wholly on the master.
TEST_F(TwoElectronMpi, DirectExchangeMatchesTheSharedRecords) {
  load_all({{9, 0.0, 0.0, 0.0, "cc-pVDZ"}, {1, 0.0, 0.3, 1.7, "cc-pVDZ"}});
  const Written w = write_record("VK", b_, Writer::kGroups, 1e-14);
  const std::vector<double> P = test_density(n_);
  test_scf::Matrix J, K;
  test_scf::coulomb_exchange("VK", b_, P, J, K);
  mpi_message(K.data(), int64_t{n_} * n_, kMsgDouble, 0, '+');
  const int nsh = b_->nshell;
  const int32_t* fs = b_->fshell;
  std::vector<int32_t> off(int64_t{nsh} * nsh + 1), sizes(nsh);
  nnind(off.data(), sizes.data(), fs, nsh);
  std::vector<double> D(int64_t{n_} * n_), F(int64_t{n_} * n_, 0.0);
  for (int y = 0; y < nsh; ++y)
    for (int x = 0; x < nsh; ++x)
      for (int r = fs[y]; r < fs[y + 1]; ++r)
        for (int p = fs[x]; p < fs[x + 1]; ++p)
          D[off[x + nsh * y] + (p - fs[x]) + sizes[x] * (r - fs[y])] = P[p * n_ + r];
  FKff_L1(F.data(), D.data(), nullptr, b_, off.data(), w.table.data(), 1e-16, 1);
  mpi_message(F.data(), int64_t{n_} * n_, kMsgDouble, 0, '+');
  double err = 0.0;
  for (int y = 0; y < nsh; ++y)
    for (int x = 0; x < nsh; ++x)
      for (int r = fs[y]; r < fs[y + 1]; ++r)
        for (int p = fs[x]; p < fs[x + 1]; ++p) {
          const double a = F[off[x + nsh * y] + (p - fs[x]) + sizes[x] * (r - fs[y])];
          const double b = F[off[y + nsh * x] + (r - fs[y]) + sizes[y] * (p - fs[x])];
          err = std::max(err, std::fabs(a + b + K[p * n_ + r]));
        }
  if (master) {
    EXPECT_LT(err, 1e-9);
  }
  std::vector<int32_t> all(w.table.size(), 0);
  std::vector<double> G(6, master ? 0.0 : 5.0), G0(6, 0.0);
  ExKff_L1(G.data(), D.data(), nullptr, b_, off.data(), w.table.data(), 1.0, 1e-16, 1);
  ExKff_L1(G0.data(), D.data(), nullptr, b_, off.data(), all.data(), 1.0, 1e-16, 1);
  for (int c = 0; master && c < 6; ++c) EXPECT_NEAR(G[c], G0[c], 1e-9 * std::max(1.0, std::fabs(G0[c]))) << c;
}

// Field-derivative integrals planned by the writer itself (water, three
// atoms: with 3 processes each owns little): the union of the per-process
// records holds every quartet above tau once, with the reference values,
// and the counts add up as for the plain writers; only the master writes
// the estimates record.
TEST_F(TwoElectronMpi, MagneticRecordsShareTheQuartets) {
  load_all(water_b());
  const double tau = 1e-9;
  std::vector<int64_t> blocks(Nproc + 1, -7), values(Nproc + 1, -7);
  VffffhI("Vh", "Qh", b_, values.data(), blocks.data(), tau);
  block_record::BlockReader r = block_record::block_reader_open("Vh", b_, 6);
  std::vector<Entry> mine;
  block_record::BlockEntry e;
  const double* v = nullptr;
  int64_t nv = 0;
  while (block_record::block_reader_next(r, e, &v)) {
    mine.push_back({e.i, e.j, e.k, e.l, std::vector<double>(v, v + e.size)});
    nv += e.size;
  }
  block_record::block_reader_close(r);
  EXPECT_EQ(blocks[Iproc], static_cast<int64_t>(mine.size()));
  EXPECT_EQ(values[Iproc], nv);
  EXPECT_EQ(disk_inquire("Qh"), master ? 1 : 0);
  const std::vector<Entry> all = gather(mine);
  if (!master) return;
  int64_t tb = 0, tv = 0;
  for (int p = 0; p < Nproc; ++p) {
    tb += blocks[p];
    tv += values[p];
  }
  EXPECT_EQ(blocks[Nproc], tb);
  EXPECT_EQ(values[Nproc], tv);
  EXPECT_EQ(static_cast<int64_t>(all.size()), tb);
  std::set<std::tuple<int, int, int, int>> seen;
  for (const Entry& x : all) {
    EXPECT_TRUE(seen.insert({x.i, x.j, x.k, x.l}).second) << "a quartet stored twice";
    const std::vector<double> want = reference_magnetic_block(b_, x.i, x.j, x.k, x.l);
    const double f = block_record::coincidence_factor(x.i, x.j, x.k, x.l);
    ASSERT_EQ(x.v.size(), want.size());
    for (size_t q = 0; q < want.size(); ++q) EXPECT_NEAR(x.v[q], f * want[q], 1e-11);
  }
  // Every quartet well above tau is there.
  int64_t above = 0;
  const int S = b_->nshell;
  for (int i = 0; i < S; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= k; ++l) {
          if (tri(k) + l > tri(i) + j) continue;
          double m = 0.0;
          for (double x : reference_magnetic_block(b_, i, j, k, l)) m = std::max(m, std::fabs(x));
          above += m > 2 * tau;
        }
  EXPECT_GE(tb, above);
  EXPECT_GT(above, 20);
}

}  // namespace
}  // namespace qv
