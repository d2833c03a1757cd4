// The valence-space SCF with its second-order external correction: the
// function classes and atomic occupations (the cases of a hand-set basis),
// the amplitude solver against its closed form on diagonal blocks, the
// density and Lagrangian of the correction against central differences of
// its energy, the three-group densities against the rotation-layout ones,
// and the solver end to end: in a minimal basis with every function in the
// valence space the energy is the full SCF energy (psi4 1.3.2, tools/reference/
// psi4_hf_energies.py); in cc-pVDZ the printed E is SCF + E2o + E2s and the
// relaxed density still holds the electrons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "hf_fixture.hpp"
#include "kernel_fixture.hpp"

namespace qv {
namespace {

// The number after "tag" in out (the first match), NaN when absent.
double value_after(const std::string& out, const std::string& tag) {
  const std::size_t at = out.find(tag);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(out.c_str() + at + tag.size(), nullptr);
}
double last_value_after(const std::string& out, const std::string& tag) {
  const std::size_t at = out.rfind(tag);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(out.c_str() + at + tag.size(), nullptr);
}

TEST_F(HfRecords, FunctionClassesAndOccupations) {
  load(water("cc-pVDZ"));
  // O: three s shells with 3 electrons, two p shells with 4, core 1s,
  // valence 2s and the first p shell; H: no classes, no electrons.
  AtomicBasisBlock* O = b_->atoms[0];
  ASSERT_EQ(O->nsl[0], 3);
  ASSERT_EQ(O->nsl[1], 2);
  const int ncore[] = {1, 0, 0}, nmin[] = {2, 1, 0}, nel[] = {3, 4, 0};
  for (int l = 0; l <= O->lmax; ++l) {
    O->ncorel[l] = ncore[l];
    O->nminl[l] = nmin[l];
    O->nell[l] = nel[l];
  }
  O->ncore = 1;
  O->nmin = 5;
  for (int a = 1; a < 3; ++a) {
    AtomicBasisBlock* h = b_->atoms[a];
    for (int l = 0; l <= h->lmax; ++l) h->ncorel[l] = h->nminl[l] = h->nell[l] = 0;
    h->ncore = h->nmin = 0;
  }
  b_->ncore = 1;
  b_->nmin = 5;
  if (master) wrbas("Basis", b_);
  basicov("Molecule", "Basis", "n_cov", "n_o1");
  if (!master) return;
  std::vector<int32_t> q(n_);
  disk_read("n_cov", 0, q.data(), 4 * int64_t{n_});
  std::vector<int32_t> expect = {0, 1, 3, 4, 5, 2};
  for (int i = 6; i < 24; ++i) expect.push_back(i);
  EXPECT_EQ(q, expect);
  const std::vector<double> occ = record("n_o1", n_);
  const double third = 4.0 / 3.0;
  const double o_occ[] = {2, 1, 0, third, third, third, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < n_; ++i) EXPECT_NEAR(occ[i], i < 14 ? o_occ[i] : 0.0, 1e-15) << i;
}

TEST_F(Kernels, AmplitudesOnDiagonalBlocks) {
  // Diagonal Fock blocks: one pass gives T = R / (e_occ - e_ext) and
  // E = 2 sum R^2 / (e_occ - e_ext).
  const int no = 2, ne = 3;
  const std::vector<double> Foo = {-1.0, 0.0, -0.5};
  const std::vector<double> Fxx = {1.0, 0.0, 2.0, 0.0, 0.0, 3.5};
  const double eo[] = {-1.0, -0.5}, ex[] = {1.0, 2.0, 3.5};
  std::vector<double> R(no * ne), T(no * ne);
  for (int k = 0; k < no * ne; ++k) R[k] = 0.1 * (k + 1);
  testing::internal::CaptureStdout();
  const int passes = itTvo(T.data(), R.data(), Foo.data(), Fxx.data(), no, ne, 1e-10, 64);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(passes, 1);
  EXPECT_NE(out.find(" it= 0: g="), std::string::npos);
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < ne; ++a) EXPECT_NEAR(T[i * ne + a], R[i * ne + a] / (eo[i] - ex[a]), 1e-14);
  // Nothing to solve: no pass, no line.
  testing::internal::CaptureStdout();
  EXPECT_EQ(itTvo(T.data(), R.data(), Foo.data(), Fxx.data(), 0, ne, 1e-10, 64), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A small open-shell case: n = 6, one core, valence of three (one doubly,
// one singly occupied), two external; Fock matrices with clear gaps and
// orbitals near the identity.
class Correction : public Kernels {
 protected:
  static constexpr int n = 6, Nc = 1, Nv = 3, nd = 1, ns = 1;
  void SetUp() override {
    Kernels::SetUp();
    const double diag[] = {-20.0, -1.0, -0.5, 0.3, 2.0, 3.0};
    std::vector<double> Fa = sym(n, 0.3), Fb = sym(n, 1.1), C = full(n, n, 0.5);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j <= i; ++j) {
        Fa[pk(i, j)] = 0.05 * Fa[pk(i, j)] + (i == j) * diag[i];
        Fb[pk(i, j)] = 0.05 * Fb[pk(i, j)] + (i == j) * (diag[i] + 0.1);
      }
      for (int j = 0; j < n; ++j) C[j * n + i] = 0.1 * C[j * n + i] + (i == j);
    }
    put("Fa", Fa);
    put("Fb", Fb);
    put("C", C);
    put("Y", std::vector<double>(n * n, 0.0));
  }
  static double worst(const std::string& out, const char* tag) { return value_after(out, std::string(tag) + "(diff): max="); }
};

TEST_F(Correction, DensityAndLagrangianAreDerivativesOfTheEnergy) {
  testing::internal::CaptureStdout();
  test_D_scfE2vo("Fa", "Fb", "C", "D1a", "D1b", "Y", n, Nc, Nv, nd, ns, 0);
  test_D_scfE2vo("Fa", "Fb", "C", "D1a", "D1b", "Y", n, Nc, Nv, nd, ns, 1);
  test_Y_scfE2vo("Fa", "Fb", "C", "D1a", "D1b", "Y", n, Nc, Nv, nd, ns);
  // The closed-shell form: both Fock names the same record.
  test_D_scfE2vo("Fa", "Fa", "C", "D1a", "D1b", "Y", n, Nc, Nv, nd + ns, 0, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::regex max(R"((D|Y)\(diff\): max=(\S+))");
  int checks = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), max); it != std::sregex_iterator(); ++it) {
    EXPECT_LT(std::stod((*it)[2]), 1e-7) << (*it)[0];
    ++checks;
  }
  EXPECT_EQ(checks, 4);
  double eo = 0.0, es = 0.0;
  testing::internal::CaptureStdout();
  scfE2vo("Fa", "Fb", "C", "D1a", "D1b", "Y", &eo, &es, n, Nc, Nv, nd, ns);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(eo, 0.0);
  EXPECT_LT(es, 0.0);
}

TEST_F(Correction, NoExternalOrbitalsGiveZeros) {
  double eo = 1.0, es = 1.0;
  testing::internal::CaptureStdout();
  scfE2vo("Fa", "Fb", "C", "D1a", "D1b", "Y", &eo, &es, n, Nc, n - Nc, nd, ns);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(eo, 0.0);
  EXPECT_EQ(es, 0.0);
  for (double x : get("D1a", n * (n + 1) / 2)) EXPECT_EQ(x, 0.0);
  for (double x : get("D1b", n * (n + 1) / 2)) EXPECT_EQ(x, 0.0);
}

TEST_F(HfRecords, LagrangianOfTheWholeEnergy) {
  // H2 in cc-pVDZ at its SCF orbitals, both H 1s in the valence space:
  // closed shell (one doubly occupied) and the cation (one singly occupied).
  load({{1, 0.0, 0.0, -0.7, "cc-pVDZ"}, {1, 0.0, 0.0, 0.7, "cc-pVDZ"}});
  const double enn = prepare();
  for (const int nb : {1, 0}) {
    guess();
    scf(enn, 1, nb, 1, 64, 1e-10);
    if (master) disk_write("Y", 0, std::vector<double>(n_ * n_, 0.0).data(), 8 * int64_t{n_} * n_);
    if (master) testing::internal::CaptureStdout();
    test_Y1_scfE2vo("H", "VNNNN", "Fa", "Fb", "Ca", "D1a", "D1b", "Y", n_, 0, 2, nb, 1 - nb);
    if (!master) continue;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" E0="), std::string::npos);
    EXPECT_LT(value_after(out, "Y(diff): max="), 1e-7) << nb;
  }
}

TEST_F(Kernels, ThreeGroupDensitiesAreTheRotationOnes) {
  // The three-group density of X is the restricted open-shell one of the
  // rotation layout with the closed-virtual block doubled (the layout halves
  // that block when it rotates).
  const int n = 7, s = 1, h1 = 2, h2 = 1, h3 = 3, m = n - s;
  const std::vector<double> C = full(n, n, 0.3);
  put("C", C);
  const int64_t R = three_group_count(h1, h2, h3);
  std::vector<double> X(R);
  for (int64_t k = 0; k < R; ++k) X[k] = std::sin(1.0 + 0.7 * k);
  put("X", X);
  std::vector<double> Xr = X;
  for (int64_t k = h2 * h1; k < h2 * h1 + h3 * h1; ++k) Xr[k] *= 2.0;
  put("Xr", Xr);
  scfD1vo("Da1", "Db1", "C", "X", n, s, 0.5, h1, h2, h3);
  scfXnn("Xr", "C", "C", "Ra", "Rb", n, s, m, h1 + h2, h1, 1);
  const auto Da1 = get("Da1", n * (n + 1) / 2), Db1 = get("Db1", n * (n + 1) / 2);
  const auto Ra = get("Ra", n * (n + 1) / 2), Rb = get("Rb", n * (n + 1) / 2);
  for (int k = 0; k < n * (n + 1) / 2; ++k) {
    EXPECT_NEAR(Da1[k], 0.5 * Ra[k], 1e-13) << k;
    EXPECT_NEAR(Db1[k], 0.5 * Rb[k], 1e-13) << k;
  }
  // Closed shell (h2 = 0): both spins alike.
  scfD1vo("Da1", "Db1", "C", "X", n, s, 1.0, h1, 0, h3 + 1);
  EXPECT_EQ(get("Da1", n * (n + 1) / 2), get("Db1", n * (n + 1) / 2));
  // The divided gradient halves the closed-virtual block only.
  put("e", {-9.0, -2.0, -1.0, -0.4, 0.5, 0.9, 1.7});
  scfXdiv("Z", "X", "e", s, h1, h2, -1.0, h3);
  const auto Z = get("Z", R);
  EXPECT_NEAR(Z[0], -X[0] / (-0.4 + 2.0), 1e-15);                // block 21 (p = 0, i = 0)
  EXPECT_NEAR(Z[2], -0.5 * X[2] / (0.5 + 2.0), 1e-15);           // block 31 (a = 0, i = 0)
  EXPECT_NEAR(Z[R - 1], -X[R - 1] / (1.7 + 0.4), 1e-15);         // block 32 (a = 2, p = 0)
}

// HF2 through the solver on the fixture's records: classes written by hand
// (core O 1s; valence O 2s, O 2p, H 1s), occupations of the atoms.
class ValenceSpace : public HfRecords {
 protected:
  std::string run(int na, int nb, const std::vector<int32_t>& order, const std::vector<double>& occ, int Nc, int Nv,
                  double* e, int limit = 64) {
    if (master) {
      disk_write("n_cov", 0, order.data(), 4 * int64_t{n_});
      disk_write("n_o1", 0, occ.data(), 8 * int64_t{n_});
    }
    // One-electron records and the integrals as the driver writes them (the
    // solver ends by turning them into the pair density); no guess: the
    // solver starts from its own covalent basis.
    double enn = 0.0, field[3] = {0, 0, 0}, moments[9] = {};
    double e1 = 0.0, ej = 0.0, ex = 0.0;
    if (master) {
      for (const char* r : {"Ca", "Cb"}) disk_alloc(r, 8 * int64_t{n_} * n_);
      for (const char* r : {"ea", "eb"}) disk_alloc(r, 8 * int64_t{n_});
      for (const char* r : {"Da", "Db", "D", "W", "Fa", "Fb", "FJ"}) disk_alloc(r, 8 * npk());
    }
    if (master) testing::internal::CaptureStdout();
    intSTV(1e-15, "Molecule", nullptr, "Basis", "S", "H", "T", "Sxyz", nullptr, nullptr, nullptr, nullptr, &enn, field,
           moments, 0);
    intVI(1e-12, "Molecule", "Basis", "QNN", "VR", nullptr, 0, 0, 1);
    EHF2I("S", "H", "VR", "n_cov", "n_o1", "Bnn", 1e-9, "Ca", "ea", "Y", "Fa", "Fb", "Da", "Db", "D", "W", "D0", "F0",
          "FJ", "F1a", "F1b", "D1a", "D1b", "X1a", "X1b", "scfG", "scfX", "scfZ", e, &e1, &ej, &ex, &enn, na, nb, Nc, Nv,
          n_, limit);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    disk_free("VR");
    return out;
  }
};

TEST_F(ValenceSpace, MinimalBasisIsTheFullScf) {
  load(water());
  const double t = 4.0 / 3.0;
  const struct {
    int na, nb;
    double energy;  // psi4 1.3.2
  } cases[] = {{5, 5, -74.942079928192}, {5, 4, -74.659251763736}};
  for (const auto& c : cases) {
    double e = 0.0;
    // Every function in the valence space (no core block: a core orbital
    // would stay the orthonormalised 1s function).
    const std::string out = run(c.na, c.nb, {0, 1, 2, 3, 4, 5, 6}, {2, 2, t, t, t, 1, 1}, 0, 7, &e);
    if (!master) continue;
    EXPECT_NEAR(e, c.energy, 1e-9) << c.na;
    EXPECT_NE(out.find(" Nc=0 No=7 Nv=0"), std::string::npos);
    EXPECT_EQ(value_after(out, " E2 ="), 0.0);
    EXPECT_EQ(out.find("not converged"), std::string::npos);
    double electrons = 0.0;
    tracDnn("D", "S", &electrons, 0, 1, n_);
    EXPECT_NEAR(electrons, c.na + c.nb, 1e-10);
  }
}

TEST_F(ValenceSpace, LimitsAreReported) {
  // One pass of each loop: the SCF and the response both say so, and the
  // energies still follow.
  load(water());
  const double t = 4.0 / 3.0;
  double e = 0.0;
  const std::string out = run(5, 5, {0, 1, 2, 3, 4, 5, 6}, {2, 2, t, t, t, 1, 1}, 0, 7, &e, 1);
  if (!master) return;
  EXPECT_NE(out.find(" SCF not converged\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" orbital response not converged\n"), std::string::npos);
  EXPECT_NE(out.find(" E  ="), std::string::npos);
}

TEST_F(Kernels, AmplitudeLimitIsReported) {
  const std::vector<double> Foo = {-1.0, 0.3, -0.5};
  const std::vector<double> Fxx = {1.0, 0.4, 2.0, 0.2, 0.5, 3.5};
  std::vector<double> R = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, T(6);
  testing::internal::CaptureStdout();
  EXPECT_EQ(itTvo(T.data(), R.data(), Foo.data(), Fxx.data(), 2, 3, 1e-12, 1), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(" second-order amplitudes not converged\n"), std::string::npos);
  testing::internal::CaptureStdout();
  itTvo(T.data(), R.data(), Foo.data(), Fxx.data(), 2, 3, 1e-12, 64);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("not converged"), std::string::npos);
}

TEST_F(ValenceSpace, SecondOrderEnergyInAnExtendedBasis) {
  load(water("cc-pVDZ"));
  std::vector<int32_t> order = {0, 1, 3, 4, 5, 14, 19};
  for (int i = 0; i < n_; ++i)
    if (i != 0 && i != 1 && !(i >= 3 && i <= 5) && i != 14 && i != 19) order.push_back(i);
  const double t = 4.0 / 3.0;
  std::vector<double> occ(n_, 0.0);
  occ[0] = occ[1] = 2.0;
  occ[3] = occ[4] = occ[5] = t;
  occ[14] = occ[19] = 1.0;
  for (const int nb : {5, 4}) {
    double e = 0.0;
    const std::string out = run(5, nb, order, occ, 1, 6, &e);
    if (!master) continue;
    const double scf = last_value_after(out, " E0 ="), e2o = value_after(out, " E2o ="), e2s = value_after(out, " E2s =");
    EXPECT_NEAR(value_after(out, " E  ="), scf + e2o + e2s, 2e-10) << nb;
    EXPECT_NEAR(e, scf + e2o + e2s, 1e-9);
    EXPECT_LT(e2o, 0.0);
    if (nb == 5) EXPECT_EQ(e2s, 0.0);
    else EXPECT_LT(e2s, 0.0);
    EXPECT_NE(out.find(" Nc=1 No=6 Nv=17"), std::string::npos);
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
    double electrons = 0.0;
    tracDnn("D", "S", &electrons, 0, 1, n_);
    EXPECT_NEAR(electrons, 5 + nb, 1e-9);
    // Above the full-space SCF (psi4: -75.989795819918), below the valence one.
    if (nb == 5) {
      EXPECT_GT(e, -75.989795819918 - 0.05);
      EXPECT_LT(e, scf);
    }
  }
}

}  // namespace
}  // namespace qv
