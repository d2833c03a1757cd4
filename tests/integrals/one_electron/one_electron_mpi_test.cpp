// The one-electron drivers inside a real process group (ctest runs it with
// 1, 2 and 4 processes; water has three atoms, so four processes leave
// one without a row): the master prints every matrix and derivative of
// water in STO-3G at geometry B (S, T, V, H = T + V, dipole and second
// moments, the London derivatives, E_nn with gradient and Hessian, and the
// output of every derivative driver for a fixed density); values are
// checked against the psi4 references, finite differences of the shared
// drivers and the per-charge matrices; the outputs of the other processes
// stay untouched. Collective calls are unconditional and checks use EXPECT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/basis_support.hpp"

namespace qv::one_electron_mpi_test {
namespace {

constexpr double kThr = 1e-15;
constexpr double kSentinel = 123.25;

class OneElectronMpi : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -64);
    load({{8, 0.0, 0.0, 0.0, "STO-3G"},
          {1, 0.0, 1.4344192748, 1.1106460690, "STO-3G"},
          {1, 0.0, -1.4344192748, 1.1106460690, "STO-3G"}});
    // A fixed symmetric density.
    P_.resize(np_);
    for (int64_t k = 0; k < np_; ++k) P_[k] = std::sin(0.7 * k + 0.3);
  }
  void TearDown() override { disk_close(); }
  // The molecule and its library basis on every process.
  void load(const std::vector<TestAtom>& atoms) {
    m_ = test_molecule(atoms);
    if (master) testing::internal::CaptureStdout();
    int32_t nucleus = -1;
    if (master)
      inpbas(QV_DATA_DIR "/basis.lib", "basis", "Basis", "Molecule", "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0,
             0, -1);
    if (master) testing::internal::GetCapturedStdout();
    b_ = rdbas(1, "Basis", m_);
    n_ = b_->nbf;
    np_ = int64_t{n_} * (n_ + 1) / 2;
  }
  // Two silver atoms and a hydrogen, def2-SVP.
  void load_silver() {
    load({{47, 0.0, 0.0, 0.0, "def2-SVP"}, {1, 0.3, 0.2, 3.1, "def2-SVP"}, {47, 2.9, -0.4, 4.6, "def2-SVP"}});
  }
  // A buffer filled with the sentinel everywhere, or zeros on the master
  // when the driver adds.
  std::vector<double> buffer(int64_t n, bool adds) const {
    return std::vector<double>(n, master && adds ? 0.0 : kSentinel);
  }
  // On the other processes every element still holds the sentinel.
  void untouched(const std::vector<double>& v, const char* what) const {
    if (master) return;
    for (double x : v) EXPECT_EQ(x, kSentinel) << what << " on process " << Iproc;
  }
  double trace(const double* M) const {
    double s = 0.0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j <= i; ++j) s += (i == j ? 1.0 : 2.0) * P_[i * (i + 1) / 2 + j] * M[i * (i + 1) / 2 + j];
    return s;
  }
  void print(const char* title, const double* v, int64_t n, int per_line) const {
    if (!master) return;
    std::printf("\n %s\n", title);
    for (int64_t k = 0; k < n; ++k) std::printf("%15.10f%s", v[k], (k + 1) % per_line == 0 || k + 1 == n ? "\n" : "");
  }
  void print_packed(const char* title, const double* M, int count) const {
    if (!master) return;
    for (int c = 0; c < count; ++c) {
      std::printf("\n %s%s%d\n", title, count > 1 ? " " : "", count > 1 ? c : 0);
      for (int i = 0; i < n_; ++i) {
        for (int j = 0; j <= i; ++j) std::printf("%15.10f", M[c * np_ + i * (i + 1) / 2 + j]);
        std::printf("\n");
      }
    }
  }
  MoleculeBlock* m_ = nullptr;
  BasisBlock* b_ = nullptr;
  int n_ = 0;
  int64_t np_ = 0;
  std::vector<double> P_;
};

TEST_F(OneElectronMpi, EveryMatrixPrintedAndChecked) {
  auto S = buffer(np_, false), T = buffer(np_, false), V = buffer(np_, true), D = buffer(3 * np_, false),
       Q = buffer(6 * np_, false), Sh = buffer(3 * np_, false), Th = buffer(3 * np_, false),
       Vh = buffer(3 * np_, true);
  SbbNN(S.data(), b_, kThr);
  TbbNN(T.data(), b_, kThr);
  VbbqNN(V.data(), b_, m_, kThr);
  SbbrNN(D.data(), b_, kThr);
  SbbrrNN(b_, Q.data(), kThr);
  SbbhNN(Sh.data(), b_, kThr);
  TbbhNN(Th.data(), b_, kThr);
  VbbqhNN(Vh.data(), b_, m_, kThr);
  for (auto* v : {&S, &T, &V, &D, &Q, &Sh, &Th, &Vh}) untouched(*v, "matrix");
  if (master) {
    std::vector<double> H(np_);
    for (int64_t k = 0; k < np_; ++k) H[k] = T[k] + V[k];
    print_packed("S", S.data(), 1);
    print_packed("T", T.data(), 1);
    print_packed("V", V.data(), 1);
    print_packed("H = T + V", H.data(), 1);
    print_packed("dipole (x, y, z)", D.data(), 3);
    print_packed("second moments (xx, yy, zz, xy, xz, yz)", Q.data(), 6);
    print_packed("London overlap derivative (x, y, z)", Sh.data(), 3);
    print_packed("London kinetic derivative (x, y, z)", Th.data(), 3);
    print_packed("London attraction derivative (x, y, z)", Vh.data(), 3);
    // psi4 1.3.2 reference elements (O1s, O1s), (H, H), (O2py, H1), (H1, H2).
    EXPECT_NEAR(V[0], -61.7209074277, 1e-9);
    EXPECT_NEAR(V[5 * 6 / 2 + 5], -5.8251176727, 1e-9);
    EXPECT_NEAR(V[5 * 6 / 2 + 4], -2.2461603334, 1e-9);
    EXPECT_NEAR(V[6 * 7 / 2 + 5], -1.6041039279, 1e-9);
  }
  // The per-nucleus matrices, shared the same way, sum to V.
  const double zeta[3] = {0.0, 0.0, 0.0};
  auto M = buffer(3 * np_, false);
  VbbqNNM(M.data(), b_, m_->xyz, m_->charge, zeta, 3, kThr);
  untouched(M, "VbbqNNM");
  if (master) {
    for (int64_t k = 0; k < np_; ++k) EXPECT_NEAR(M[k] + M[np_ + k] + M[2 * np_ + k], V[k], 1e-12);
  }

  std::vector<double> g(9, 0.0), Hn(45, 0.0);
  const double E = Enn(g.data(), Hn.data(), m_->xyz, m_->charge, 3);
  if (master) {
    std::printf("\n E_nn %.12f\n", E);
    print("E_nn gradient", g.data(), 9, 3);
    print("E_nn Hessian (packed)", Hn.data(), 45, 9);
    EXPECT_NEAR(E, 9.168193296600, 1e-10);
  }
}

TEST_F(OneElectronMpi, DerivativeDriversPrintedAndChecked) {
  auto gs = buffer(9, true), gt = buffer(9, true), gv = buffer(9, true), gn = buffer(9, true);
  SbbxDNN(gs.data(), P_.data(), b_, kThr);
  TbbxDNN(gt.data(), P_.data(), b_, kThr);
  VbbqxDNN(gv.data(), gn.data(), P_.data(), b_, m_, kThr);
  auto hs = buffer(45, true), ht = buffer(45, true), hv = buffer(45, true);
  SbbxyDNN(hs.data(), P_.data(), b_, kThr);
  TbbxyDNN(ht.data(), P_.data(), b_, kThr);
  VbbqxyDNN(hv.data(), P_.data(), b_, m_, kThr);
  auto ms = buffer(9 * np_, false), mt = buffer(9 * np_, false), mv = buffer(9 * np_, true);
  SbbxNN(ms.data(), b_, 0, 3, kThr);
  TbbxNN(mt.data(), b_, 0, 3, kThr);
  VbbqxNN(mv.data(), b_, m_, 0, 3, kThr);
  auto dx = buffer(27, false), dx3 = buffer(9, true);
  std::vector<double> P3(3 * np_);
  for (int c = 0; c < 3; ++c)
    for (int64_t k = 0; k < np_; ++k) P3[c * np_ + k] = P_[k] * (1.0 + 0.1 * c);
  SbbxrDNN(dx.data(), P_.data(), b_, kThr);
  SbbxrDNN3(dx3.data(), P3.data(), b_, kThr);
  for (auto* v : {&gs, &gt, &gv, &gn, &hs, &ht, &hv, &ms, &mt, &mv, &dx, &dx3}) untouched(*v, "derivative");
  print("SbbxDNN", gs.data(), 9, 3);
  print("TbbxDNN", gt.data(), 9, 3);
  print("VbbqxDNN", gv.data(), 9, 3);
  print("VbbqxDNN nuclear part", gn.data(), 9, 3);
  print("SbbxyDNN", hs.data(), 45, 9);
  print("TbbxyDNN", ht.data(), 45, 9);
  print("VbbqxyDNN", hv.data(), 45, 9);
  print_packed("SbbxNN", ms.data(), 9);
  print_packed("TbbxNN", mt.data(), 9);
  print_packed("VbbqxNN", mv.data(), 9);
  print("SbbxrDNN", dx.data(), 27, 3);
  print("SbbxrDNN3", dx3.data(), 9, 3);

  // The shared drivers against central differences of the shared VbbqNN.
  const double h = 1e-4;
  std::vector<double> fd(9), fdh(45);
  for (int k = 0; k < 9; ++k) {
    double f[2];
    std::vector<double> g2[2];
    for (int s = 0; s < 2; ++s) {
      const double x0 = m_->xyz[k];
      m_->xyz[k] = x0 + (s == 0 ? h : -h);
      std::vector<double> V(np_, 0.0), gg(9, 0.0), gnn(9, 0.0);
      VbbqNN(V.data(), b_, m_, kThr);
      VbbqxDNN(gg.data(), gnn.data(), P_.data(), b_, m_, kThr);
      m_->xyz[k] = x0;
      f[s] = trace(V.data());
      g2[s] = gg;
    }
    fd[k] = (f[0] - f[1]) / (2 * h);
    for (int j = 0; j <= k; ++j) fdh[k * (k + 1) / 2 + j] = (g2[0][j] - g2[1][j]) / (2 * h);
  }
  if (master) {
    for (int k = 0; k < 9; ++k) {
      EXPECT_NEAR(gv[k], fd[k], 1e-6 * (1.0 + std::fabs(fd[k]))) << k;
      EXPECT_NEAR(trace(mv.data() + k * np_), fd[k], 1e-6 * (1.0 + std::fabs(fd[k]))) << k;
    }
    for (int k = 0; k < 45; ++k) EXPECT_NEAR(hv[k], fdh[k], 1e-5 * (1.0 + std::fabs(fdh[k]))) << k;
  }
}

// Core potentials on every process count (two silver atoms with the def2
// potential and a hydrogen, def2-SVP): the semi-local matrix with its radial
// points dealt out equals the serial quadrature formed here from the
// projections at all points of each centre's rule; the gradients of both parts equal central
// differences of the shared matrix drivers; other processes' outputs stay
// untouched.
TEST_F(OneElectronMpi, CorePotentialsShared) {
  load_silver();
  P_.resize(np_);
  for (int64_t k = 0; k < np_; ++k) P_[k] = 0.3 * std::cos(0.37 * k + 0.2);
  // The def2 potential of silver (data/basis.lib; Andrae et al., Theor.
  // Chim. Acta 77, 123 (1990)).
  EcpEntry ag;
  std::memset(&ag, 0, sizeof ag);
  ag.kind = 1, ag.ncore = 28, ag.lmax = 3, ag.nlocal = 2;
  const double loc[2][2] = {{-33.68992012, 14.22}, {-5.53112021, 7.11}};
  const double semi[3][4][2] = {{{255.13936452, 13.13}, {36.86612154, 6.51}, {33.68992012, 14.22}, {5.53112021, 7.11}},
                                {{182.18186871, 11.74}, {30.35775148, 6.2}, {33.68992012, 14.22}, {5.53112021, 7.11}},
                                {{73.71926087, 10.21}, {12.50211712, 4.38}, {33.68992012, 14.22}, {5.53112021, 7.11}}};
  for (int t = 0; t < 2; ++t) ag.plocal[t] = 2, ag.clocal[t] = loc[t][0], ag.alocal[t] = loc[t][1];
  for (int l = 0; l < 3; ++l) {
    ag.nsemi[l] = 4;
    for (int t = 0; t < 4; ++t) ag.psemi[l][t] = 2, ag.csemi[l][t] = semi[l][t][0], ag.asemi[l][t] = semi[l][t][1];
  }
  EcpEntry h;
  std::memset(&h, 0, sizeof h);
  h.kind = 1, h.lmax = -1;
  const std::vector<EcpEntry> ecp = {ag, h, ag};

  auto V = buffer(np_, true);
  ECPNN(V.data(), b_, ecp.data(), 0);
  untouched(V, "ECPNN");
  // Serial quadrature over all points: sum_k,l,p 4 pi w r^2 U_l P_mu P_nu.
  std::vector<double> ref(np_, 0.0);
  for (int C : {0, 2}) {
    const EcpGrid g = ecp_grid(ag);
    std::vector<double> radii(g.n), weights(g.n);
    ecp_grid_points(radii.data(), weights.data(), g);
    for (int k = 0; k < g.n; ++k) {
      const double r = radii[k], w = weights[k];
      std::vector<double> X(int64_t{n_} * 9);
      for (int B = 0; B < b_->natom; ++B)
        ecp_vrb(X.data() + int64_t{b_->fatom[B]} * 9, b_->atoms[B], b_->xyz + 3 * C, b_->xyz + 3 * B, 2, 0, r);
      double O[9];
      for (int l = 0; l < 3; ++l) {
        double u = 0.0;
        ecpvr(&u, ag.csemi[l], ag.asemi[l], ag.psemi[l], ag.nsemi[l], r);
        for (int p = 0; p < 2 * l + 1; ++p) O[l * l + p] = 12.566370614359172 * w * u;
      }
      for (int i = 0; i < n_; ++i)
        for (int j = 0; j <= i; ++j)
          for (int c = 0; c < 9; ++c) ref[int64_t{i} * (i + 1) / 2 + j] += X[i * 9 + c] * O[c] * X[j * 9 + c];
    }
  }
  if (master) {
    double err = 0.0, size = 0.0;
    for (int64_t k = 0; k < np_; ++k) err = std::max(err, std::fabs(V[k] - ref[k])), size = std::max(size, std::fabs(ref[k]));
    EXPECT_GT(size, 0.1);
    EXPECT_LT(err, 1e-7 * size);  // the block screen drops blocks below 1e-8
  }
  for (int part = 0; part < 2; ++part) {
    auto G = buffer(3 * b_->natom, true);
    if (part == 0)
      ECPxDNN(G.data(), P_.data(), b_, ecp.data());
    else
      ECLxDNN(G.data(), P_.data(), b_, ecp.data());
    untouched(G, "gradient");
    const double h = 1e-4;
    for (int c : {0, 4, 8}) {
      double e[2];
      for (int s = 0; s < 2; ++s) {
        const double x0 = b_->xyz[c];
        b_->xyz[c] = x0 + (s == 0 ? h : -h);
        std::vector<double> M(np_, 0.0);
        if (part == 0)
          ECPNN(M.data(), b_, ecp.data(), 0);
        else
          ECLNN(M.data(), b_, ecp.data());
        b_->xyz[c] = x0;
        e[s] = trace(M.data());
      }
      if (master) {
        EXPECT_NEAR(G[c], (e[0] - e[1]) / (2 * h), 1e-6 * (1.0 + std::fabs(G[c]))) << part << " " << c;
      }
    }
  }
}

// The kinetic correction of a constant 0.6 on each of the three atoms of
// the core-potential test, shared by atom rows: 1.8 T on the master, and
// (a constant does not move with its atom) 1.8 times the kinetic
// derivative matrices of every atom and second derivatives.
TEST_F(OneElectronMpi, KineticCorrectionShared) {
  load_silver();
  P_.resize(np_);
  for (int64_t k = 0; k < np_; ++k) P_[k] = 0.3 * std::cos(0.37 * k + 0.2);
  EcpEntry k;
  std::memset(&k, 0, sizeof k);
  k.kind = -2, k.lmax = -1, k.nlocal = 1, k.plocal[0] = 2, k.clocal[0] = 0.6, k.alocal[0] = 0.0;
  const std::vector<EcpEntry> kin(3, k);
  auto U = buffer(np_, true);
  TubbNN(U.data(), b_, kin.data(), kThr);
  untouched(U, "TubbNN");
  std::vector<double> T(np_, 0.0);
  TbbNN(T.data(), b_, kThr);  // collective: its timer waits for every process
  if (master) {
    for (int64_t x = 0; x < np_; ++x) ASSERT_NEAR(U[x], 1.8 * T[x], 1e-10 * (1.0 + std::fabs(T[x]))) << x;
  }
  auto M = buffer(9 * np_, true);
  TubbxNN(M.data(), b_, kin.data(), 0, 3, kThr);
  untouched(M, "TubbxNN");
  std::vector<double> Tx(9 * np_, 0.0);
  TbbxNN(Tx.data(), b_, 0, 3, kThr);
  auto H = buffer(45, true);
  TubbxyDNN(H.data(), P_.data(), b_, kin.data(), kThr);
  untouched(H, "TubbxyDNN");
  std::vector<double> Th(45, 0.0);
  TbbxyDNN(Th.data(), P_.data(), b_, kThr);
  if (master) {
    for (int64_t x = 0; x < 9 * np_; ++x) ASSERT_NEAR(M[x], 1.8 * Tx[x], 1e-9 * (1.0 + std::fabs(Tx[x]))) << x;
    // Two independent routes through the tight silver primitives: rounding near 1e-9.
    for (int x = 0; x < 45; ++x) EXPECT_NEAR(H[x], 1.8 * Th[x], 1e-8 * (1.0 + std::fabs(Th[x]))) << x;
  }
}

// The density potential and the point-charge matrix shared over the
// processes: the same as the single-process form and as the nuclear
// attraction for charges Z at the nuclei.
TEST_F(OneElectronMpi, DensityPotentialShared) {
  const double pts[3][3] = {{0.0, 0.0, 0.0}, {0.3, 0.7, 0.5}, {4.0, -3.0, 6.0}};
  auto phi = buffer(3 * 4, true);
  VrbbNN(phi.data(), &pts[0][0], P_.data(), b_, 1, 3, kThr, 0);
  untouched(phi, "VrbbNN");
  std::vector<double> one(12, 0.0);
  VrbbNN_1p(one.data(), &pts[0][0], P_.data(), b_, 1, 3, kThr, 0);
  auto V = buffer(np_, true), Vq = buffer(np_, true);
  VbbrNN(V.data(), m_->charge, m_->xyz, b_, m_->natom, 0, kThr);
  VbbqNN(Vq.data(), b_, m_, kThr);
  untouched(V, "VbbrNN");
  if (master) {
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(phi[k], one[k], 1e-12 * (1.0 + std::fabs(one[k]))) << k;
    for (int64_t k = 0; k < np_; ++k) EXPECT_NEAR(V[k], Vq[k], 1e-11 * (1.0 + std::fabs(Vq[k]))) << k;
  }
}

// The product potentials at points, one matrix per point: minus the
// attraction of a unit charge there; other processes' output untouched.
TEST_F(OneElectronMpi, ProductPotentialsShared) {
  const double pts[3][3] = {{0.0, 0.0, 0.0}, {0.3, 0.7, 0.5}, {4.0, -3.0, 6.0}};
  auto A = buffer(3 * np_, false);
  Vbb0NNM(A.data(), b_, &pts[0][0], 3, kThr);
  untouched(A, "Vbb0NNM");
  for (int p = 0; p < 3; ++p) {
    auto V = buffer(np_, false);
    const double one = 1.0, zeta = 0.0;
    VbbqNNM(V.data(), b_, pts[p], &one, &zeta, 1, kThr);
    for (int64_t k = 0; master && k < np_; ++k) EXPECT_NEAR(A[p * np_ + k], -V[k], 1e-12) << p << " " << k;
  }
}

}  // namespace
}  // namespace qv::one_electron_mpi_test
