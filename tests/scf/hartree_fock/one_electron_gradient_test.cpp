// One-electron derivative drivers against independent references: central
// differences along one direction that moves every coordinate (step 5e-5
// bohr) of tr(D H) + tr(W S) + the nuclear repulsion (with the field terms of
// intSTV); differences of the gradient driver for the second derivatives,
// in the nuclei and in the field; for one atom the closed form
// d<r_k>/dR_d = delta_kd S (the basis moves with the atom); differences of
// S and H for the derivative matrices; each also with a made-up core
// potential on oxygen (local and s terms), whose terms enter H through
// intSTV, and with kinetic-correction terms (which enter the kinetic
// energy); and each with the scalar four-component Hamiltonian (the metric,
// kinetic and attraction derivatives of S4, T4, V4, the field through the
// derivatives of the S4 metric's dipoles).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "hf_fixture.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"

namespace qv {
namespace {

constexpr double kCut = 1e-15;

double& coordinate(TestAtom& a, int x) { return x == 0 ? a.x : x == 1 ? a.y : a.z_; }

// One direction of the nine coordinates that moves each by a different
// amount, none by less than half a unit: an error in any one component of a
// derivative shows along it at half its size or more.
constexpr double kDirection[9] = {0.71, -0.53, 0.92, -0.64, 0.58, 0.83, -0.77, 0.51, -0.96};

// The atoms moved by t along kDirection.
std::vector<TestAtom> moved(std::vector<TestAtom> atoms, double t) {
  for (int a = 0; a < 3; ++a)
    for (int x = 0; x < 3; ++x) coordinate(atoms[a], x) += t * kDirection[3 * a + x];
  return atoms;
}

// Water bent out of its plane, so that no component vanishes by symmetry.
std::vector<TestAtom> bent_water() {
  std::vector<TestAtom> w = water();
  w[0].z_ = 0.05;
  w[2].y += 0.1;
  return w;
}

// A core-potential record (null, "ECP", "KIN") and the Hamiltonian: four 1
// is the scalar four-component one, over the even-tempered set of the
// scalar-relativistic test library (no core potentials).
struct Case {
  const char* ecp;
  int four;
};
constexpr Case kCases[] = {{nullptr, 0}, {"ECP", 0}, {"KIN", 0}, {nullptr, 1}};

class OneElectronGradient : public HfRecords {
 protected:
  // The library basis, or with four_ set the scalar-relativistic test set.
  void load(const std::vector<TestAtom>& atoms) {
    if (four_ == 0) {
      HfRecords::load(atoms);
      return;
    }
    // The records of the smaller basis cannot take the larger one's: a fresh
    // store when the four-component set first comes in.
    if (!four_loaded_) {
      disk_close();
      char path[] = "";
      disk_open(path, -256);
    }
    four_loaded_ = true;
    std::vector<TestAtom> relabelled = atoms;
    for (TestAtom& a : relabelled) a.set = "even-tempered";
    m_ = test_molecule(relabelled);
    if (master) {
      testing::internal::CaptureStdout();
      int32_t nucleus = -1;
      inpbas(QV_DATA_DIR "/../examples/scalar_relativistic.lib", "basis", "Basis", "Molecule", "Nbasis", nullptr,
             137.0359895, &nucleus, 1, 0, 0, -1);
      testing::internal::GetCapturedStdout();
    }
    b_ = rdbas(1, "Basis", m_);
    n_ = b_->nbf;
  }
  int four_ = 0;
  bool four_loaded_ = false;
  // null: no core potential; "ECP": a record with one on the first atom;
  // "KIN": kinetic-correction terms on the oxygen and the second hydrogen.
  void use_ecp(const char* ecp) {
    ecp_ = ecp;
    if (ecp == nullptr) return;
    if (std::strcmp(ecp, "KIN") == 0) {
      std::vector<EcpEntry> e(3);
      std::memset(e.data(), 0, sizeof(EcpEntry) * e.size());
      for (EcpEntry& x : e) x.kind = -2, x.lmax = -1;
      e[0].nlocal = 2;
      e[0].plocal[0] = e[0].plocal[1] = 2;
      e[0].clocal[0] = 0.8, e[0].alocal[0] = 1.4;
      e[0].clocal[1] = -0.3, e[0].alocal[1] = 0.4;
      e[2].nlocal = 1;
      e[2].plocal[0] = 2, e[2].clocal[0] = 0.5, e[2].alocal[0] = 0.9;
      disk_write("KIN", 0, e.data(), static_cast<int64_t>(sizeof(EcpEntry) * e.size()));
      return;
    }
    std::vector<EcpEntry> e(3);
    std::memset(e.data(), 0, sizeof(EcpEntry) * e.size());
    for (EcpEntry& x : e) {
      x.kind = 1;
      x.lmax = -1;
    }
    e[0].ncore = 2;
    e[0].lmax = 1;
    e[0].nlocal = 1;
    e[0].plocal[0] = 2;
    e[0].clocal[0] = -1.5;
    e[0].alocal[0] = 1.2;
    e[0].nsemi[0] = 2;
    e[0].psemi[0][0] = 2;
    e[0].csemi[0][0] = 3.0;
    e[0].asemi[0][0] = 2.0;
    e[0].psemi[0][1] = 1;
    e[0].csemi[0][1] = 0.7;
    e[0].asemi[0][1] = 0.6;
    disk_write("ECP", 0, e.data(), static_cast<int64_t>(sizeof(EcpEntry) * e.size()));
  }
  const char* ecp_ = nullptr;
  // Random symmetric packed D and W as records.
  void densities() {
    std::vector<double> d(npk()), w(npk());
    for (int64_t k = 0; k < npk(); ++k) {
      d[k] = 0.3 * std::cos(0.7 * k + 0.2) + 0.05;
      w[k] = -0.2 * std::sin(1.1 * k + 0.5);
    }
    disk_write("D", 0, d.data(), 8 * npk());
    disk_write("W", 0, w.data(), 8 * npk());
  }
  // Sum over all elements of the symmetric matrices of packed a and b.
  double trace(const std::vector<double>& a, const std::vector<double>& b) const {
    double t = 0.0;
    int64_t k = 0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j <= i; ++j, ++k) t += (i == j ? 1.0 : 2.0) * a[k] * b[k];
    return t;
  }
  // tr(D H) + tr(W S) + Enn (+ field terms) at the atoms, D and W fixed.
  double energy(const std::vector<TestAtom>& atoms, const double* field) {
    const std::vector<double> D = record("D", npk()), W = record("W", npk());
    load(atoms);
    double enn = 0.0, mom[9];
    testing::internal::CaptureStdout();
    intSTV(kCut, "Molecule", ecp_, "Basis", "S", "H", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &enn, field,
           mom, four_);
    testing::internal::GetCapturedStdout();
    return trace(D, record("H", npk())) + trace(W, record("S", npk())) + enn;
  }
  std::vector<double> gradient(const double* field, int repulsion = 1, int attraction = 1) {
    ExSTV("Molecule", "Basis", ecp_, "D", "W", "Gradient", kCut, field, repulsion, attraction, four_);
    return record("Gradient", 3 * b_->natom);
  }
};

TEST_F(OneElectronGradient, GradientMatchesDifferencesWithAndWithoutField) {
  const double h = 5e-5, zero[3] = {0, 0, 0}, F[3] = {0.02, -0.01, 0.03};
  const std::vector<TestAtom> atoms = bent_water();
  for (const Case& cs : kCases)
    for (const double* field : {zero, F}) {
      const char* ecp = cs.ecp;
      four_ = cs.four;
      use_ecp(ecp);
      load(atoms);
      densities();
      const std::vector<double> g = gradient(field);
      double slope = 0.0;
      for (int c = 0; c < 9; ++c) slope += kDirection[c] * g[c];
      const double diff = (energy(moved(atoms, h), field) - energy(moved(atoms, -h), field)) / (2.0 * h);
      // The difference is good to 1e-8: one component 1.5e-7 off fails.
      EXPECT_NEAR(slope, diff, 5e-8) << "field " << field[0] << " ecp " << (ecp != nullptr) << " four " << four_;
    }
}

TEST_F(OneElectronGradient, FlagsOffLeaveOverlapAndKineticTerms) {
  load(bent_water());
  densities();
  const double zero[3] = {0, 0, 0};
  const std::vector<double> g = gradient(zero, 0, 0);
  std::vector<double> want(9, 0.0);
  const std::vector<double> D = record("D", npk()), W = record("W", npk());
  SbbxDNN(want.data(), W.data(), b_, kCut);
  TbbxDNN(want.data(), D.data(), b_, kCut);
  for (int x = 0; x < 9; ++x) EXPECT_NEAR(g[x], want[x], 1e-14) << x;
}

TEST_F(OneElectronGradient, SecondDerivativesMatchDifferencesOfTheGradient) {
  const double h = 5e-5, zero[3] = {0, 0, 0};
  const std::vector<TestAtom> atoms = bent_water();
  for (const Case& cs : kCases) {
    const char* ecp = cs.ecp;
    four_ = cs.four;
    use_ecp(ecp);
    load(atoms);
    densities();
    const int m = 9;
    ExySTV("Molecule", "Basis", ecp_, "D", "W", "Hessian", kCut, four_);
    const std::vector<double> H = record("Hessian", (m + 3) * (m + 4) / 2);
    auto at = [&](int i, int j) { return i >= j ? H[i * (i + 1) / 2 + j] : H[j * (j + 1) / 2 + i]; };
    load(moved(atoms, h));
    const std::vector<double> gp = gradient(zero);
    load(moved(atoms, -h));
    const std::vector<double> gm = gradient(zero);
    for (int j = 0; j < m; ++j) {
      double x = 0.0;
      for (int c = 0; c < m; ++c) x += at(j, c) * kDirection[c];
      // The difference is good to 5e-8: one element 8e-7 off fails.
      EXPECT_NEAR(x, (gp[j] - gm[j]) / (2.0 * h), 3e-7) << j << " " << (ecp != nullptr ? ecp : "none") << " four " << four_;
    }
    // Field rows: the gradient is linear in the field, d g/dF_k = -d mu_k/dR.
    load(atoms);
    for (int k = 0; k < 3; ++k) {
      double F[3] = {0, 0, 0};
      F[k] = 1.0;
      const std::vector<double> g1 = gradient(F), g0 = gradient(zero);
      for (int j = 0; j < m; ++j) EXPECT_NEAR(at(m + k, j), g1[j] - g0[j], 1e-12) << "field " << k << ", " << j;
      for (int l = 0; l <= k; ++l) EXPECT_EQ(at(m + k, m + l), 0.0);
    }
  }
}

TEST_F(OneElectronGradient, OneAtomHessianHoldsTheDipoleClosedForm) {
  load({{8, 0.1, -0.2, 0.3, "STO-3G"}});
  densities();
  disk_alloc("Hessian", 8 * 21);
  ExySTV("Molecule", "Basis", nullptr, "D", "W", "Hessian", kCut, 0);
  const std::vector<double> H = record("Hessian", 21);
  std::vector<double> S(npk());
  SbbNN(S.data(), b_, kCut);
  const double tr = trace(record("D", npk()), S);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(H[k], 0.0, 1e-10) << k;  // translation changes nothing
  for (int k = 0; k < 3; ++k) {
    const double* row = H.data() + (3 + k) * (4 + k) / 2;
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(row[d], k == d ? 8.0 - tr : 0.0, 1e-10) << k << d;
    for (int l = 0; l <= k; ++l) EXPECT_EQ(row[3 + l], 0.0);
  }
}

TEST_F(OneElectronGradient, DerivativeMatricesMatchDifferencesOfSAndH) {
  const double h = 5e-5, zero[3] = {0, 0, 0};
  const std::vector<TestAtom> atoms = bent_water();
  for (const Case& cs : {kCases[1], kCases[2], kCases[0], kCases[3]}) {
    const char* ecp = cs.ecp;
    four_ = cs.four;
    use_ecp(ecp);
    load(atoms);
    const int64_t np = npk(), m = 9;
    if (ecp != nullptr || four_ != 0) {
      disk_alloc("dS", 8 * (m + 3) * np);
      disk_alloc("dH", 8 * (m + 3) * np);
    }
    FxSTV("Molecule", "Basis", ecp_, "dS", "dH", four_, kCut, 1);
    const std::vector<double> dS = record("dS", (m + 3) * np), dH = record("dH", (m + 3) * np);
    auto matrices = [&](const std::vector<TestAtom>& at, std::vector<double>& S, std::vector<double>& Hc) {
      load(at);
      double enn, mom[9];
      testing::internal::CaptureStdout();
      intSTV(kCut, "Molecule", ecp_, "Basis", "S", "H", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &enn,
             zero, mom, four_);
      testing::internal::GetCapturedStdout();
      S = record("S", np);
      Hc = record("H", np);
    };
    std::vector<double> Sp, Hp, Sm, Hm;
    matrices(moved(atoms, h), Sp, Hp);
    matrices(moved(atoms, -h), Sm, Hm);
    // The differences are good to 4e-9 (S) and 3e-8 (H): one element 1.2e-7
    // (S) or 8e-7 (H) off fails.
    for (int64_t k = 0; k < np; ++k) {
      double s = 0.0, hc = 0.0;
      for (int64_t c = 0; c < m; ++c) s += kDirection[c] * dS[c * np + k], hc += kDirection[c] * dH[c * np + k];
      EXPECT_NEAR(s, (Sp[k] - Sm[k]) / (2.0 * h), 5e-8) << k;
      EXPECT_NEAR(hc, (Hp[k] - Hm[k]) / (2.0 * h), 3e-7) << k << " " << (ecp != nullptr ? ecp : "none") << " four " << four_;
    }
    load(atoms);
    std::vector<double> r(3 * np);
    if (four_ != 0)
      S4bbrNN(r.data(), b_, 1, kCut);
    else
      SbbrNN(r.data(), b_, kCut);
    for (int64_t k = 0; k < 3 * np; ++k) {
      EXPECT_EQ(dS[m * np + k], 0.0);
      EXPECT_EQ(dH[m * np + k], -r[k]);
    }
  }
}

}  // namespace
}  // namespace qv
