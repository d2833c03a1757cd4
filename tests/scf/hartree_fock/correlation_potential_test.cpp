// The orbital Hessian in the rotation layout against central differences of
// the orbital gradient (closed shell, restricted open shell, unrestricted;
// water and its cation in STO-3G at their SCF solutions), and the
// correlation-potential solver: with the Hartree-Fock energy and w = 0 it is
// an SCF and reaches the psi4 1.3.2 energies from the guess
// (tools/reference/psi4_hf_energies.py); with the SCF density as reference
// it stops at once with R = 0; the model energy converges for rising w with
// the density drawing closer to the reference; L = 1 runs one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hf_fixture.hpp"

namespace qv {
namespace {

void write_vector(const char* name, const std::vector<double>& v) {
  disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
}

struct PotentialCase {
  int na, nb, restricted;
  double energy;  // psi4 1.3.2
};
constexpr PotentialCase kPotentialCases[] = {
    {5, 5, 1, -74.942079928192}, {5, 4, 1, -74.659251763736}, {5, 4, 0, -74.661784360456}};

class Potential : public HfRecords {
 protected:
  // Fock matrices "Ga", "Gb" of the orbitals in record C (beta: Cb).
  void fock(const char* Ca, const char* Cb, int na, int nb, int r) {
    scfDnn("Pa", nullptr, Ca, n_, na);
    scfDnn("Pb", nullptr, r != 0 ? Ca : Cb, n_, nb);
    if (r != 0 && na == nb)
      FJKrI(nullptr, "Ga", "Pa", "VNNNN", n_);
    else
      FJKuI(nullptr, "Ga", "Gb", "Pa", "Pb", "VNNNN", n_);
    if (master) {
      add_Xn("Ga", "Ga", "H", 0, 0, 0, 1.0, 1.0, npk());
      if (!(r != 0 && na == nb)) add_Xn("Gb", "Gb", "H", 0, 0, 0, 1.0, 1.0, npk());
    }
  }
  std::string vc(const PotentialCase& c, double w, int X, int L, double threshold = 1e-8) {
    const double enn = enn_;
    if (master) testing::internal::CaptureStdout();
    itVcHF("H", "VNNNN", "Da", "Db", "Ca", "Cb", enn, w, threshold, "ea", "eb", "itDa", "itDb", "itFa", "itFb", "itVa",
           "itVb", "itUa", "itUb", "itHa", "itHb", "itXa", "itXb", "itYa", "itYb", "itC0a", "itC0b", "itG", "itX",
           "itY", c.na, c.nb, n_, c.restricted, X, L, 25);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    if (master) {
      EXPECT_EQ(disk_inquire("itG"), 0);
      EXPECT_NE(disk_inquire("itDb"), 0);
      disk_free("itDb");
      disk_free("itDa");
    }
    return out;
  }
  double enn_ = 0.0;
};

TEST_F(Potential, HessianProductIsTheDerivativeOfTheGradient) {
  load(water());
  enn_ = prepare();
  for (const PotentialCase& c : kPotentialCases) {
    guess();
    scf(enn_, c.na, c.nb, c.restricted, 64, 1e-10);
    // Records of this case's rotation length under names of their own.
    const std::string tag = std::to_string(&c - kPotentialCases);
    const std::string xs = "X" + tag, ss = "step" + tag, gs = "G" + tag, as = "AX" + tag;
    const int64_t R = rotation_count(n_, c.na, c.nb, c.restricted);
    std::vector<double> X(R);
    for (int64_t k = 0; k < R; ++k) X[k] = std::sin(0.4 + 1.3 * k);
    const int64_t nn = int64_t{n_} * n_;
    if (master) write_vector(xs.c_str(), X);
    // Analytic: two-electron part of the first-order densities, then the
    // Fock-matrix part (orbital basis Fock matrices for the open shell).
    fock("Ca", "Cb", c.na, c.nb, c.restricted);
    scfXnn(xs.c_str(), "Ca", "Cb", "D1a", "D1b", n_, 0, n_, c.na, c.nb, c.restricted);
    if (c.restricted != 0 && c.na == c.nb)
      FJKrI(nullptr, "F1a", "D1a", "VNNNN", n_);
    else
      FJKuI(nullptr, "F1a", "F1b", "D1a", "D1b", "VNNNN", n_);
    scfYnn(as.c_str(), "Ca", "Cb", "F1a", "F1b", n_, 0, n_, c.na, c.nb, c.restricted);
    scfFoo("FA", nullptr, "Ga", "Ca", n_, n_);
    scfFoo("FB", nullptr, c.restricted != 0 && c.na == c.nb ? "Ga" : "Gb", "Ca", n_, n_);
    scfYvo(as.c_str(), xs.c_str(), "ea", "eb", "FA", "FB", 0, n_, c.na, c.nb, c.restricted);
    // Numerical: the gradient of orbitals rotated by +-h X.
    const double h = 1e-4;
    std::vector<double> G[2];
    for (int side = 0; side < 2; ++side) {
      if (master) {
        std::vector<double> step(X);
        for (double& x : step) x *= side == 0 ? h : -h;
        write_vector(ss.c_str(), step);
        disk_copy("Ct", "Ca", 0, 0, 8 * nn);
        disk_copy("Cu", "Cb", 0, 0, 8 * nn);
      }
      scfXvo(ss.c_str(), "Ct", "Cu", n_, 0, n_, c.na, c.nb, c.restricted);
      fock("Ct", "Cu", c.na, c.nb, c.restricted);
      double g = 0.0;
      const char* gb = c.restricted != 0 && c.na == c.nb ? "Ga" : "Gb";
      scfGvo(gs.c_str(), "Ga", gb, "Ct", c.restricted != 0 ? "Ct" : "Cu", &g, n_, 0, n_, c.na, c.nb, c.restricted);
      G[side] = record(gs.c_str(), R);
    }
    if (!master) continue;
    const std::vector<double> AX = record(as.c_str(), R);
    double scale = 0.0;
    for (int64_t k = 0; k < R; ++k) scale = std::max(scale, std::fabs(AX[k]));
    ASSERT_GT(scale, 0.1);
    for (int64_t k = 0; k < R; ++k)
      EXPECT_NEAR(AX[k], (G[0][k] - G[1][k]) / (2 * h), 1e-7 * scale) << c.na << c.nb << c.restricted << " " << k;
  }
}

TEST_F(Potential, HartreeFockEnergyWithoutWeightIsTheScf) {
  load(water());
  enn_ = prepare();
  for (const PotentialCase& c : kPotentialCases) {
    guess();
    const std::string out = vc(c, 0.0, 1, 64);
    if (!master) continue;
    const double F = std::strtod(out.c_str() + out.rfind(" F=") + 3, nullptr);
    EXPECT_NEAR(F, c.energy, 1e-8) << c.na << c.restricted << out;  // printed to 1e-8
    EXPECT_EQ(out.find("not converged"), std::string::npos);
    EXPECT_NE(out.find(c.restricted != 0 ? " w=   0.00000000 K=1 No=5\n" : " w=   0.00000000 K=1 No=5,4\n"),
              std::string::npos);
  }
}

TEST_F(Potential, ScfDensityAsReferenceStopsAtOnce) {
  load(water());
  enn_ = prepare();
  const PotentialCase c = kPotentialCases[0];
  scf(enn_, 5, 5, 1, 64, 1e-10);
  const std::string out = vc(c, 4.0, 1, 64, 1e-6);
  if (!master) return;
  EXPECT_NE(out.find(" It= 0 F= "), std::string::npos);
  EXPECT_EQ(out.find(" It= 1"), std::string::npos);
  EXPECT_NEAR(std::strtod(out.c_str() + out.find(" R=") + 3, nullptr), 0.0, 1e-12);
  EXPECT_NEAR(std::strtod(out.c_str() + out.find(" F=") + 3, nullptr), c.energy, 1e-8);
}

TEST_F(Potential, ModelEnergyApproachesTheReference) {
  load(water());
  enn_ = prepare();
  scf(enn_, 5, 5, 1, 64, 1e-10);
  double last = 1.0;
  for (const double w : {1.0, 16.0}) {
    const std::string out = vc(kPotentialCases[0], w, 0, 64);
    if (!master) continue;
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
    const double R = std::strtod(out.c_str() + out.rfind(" R=") + 3, nullptr);
    EXPECT_GT(R, 0.0);
    EXPECT_LT(R, last);
    last = R;
  }
  // One pass: one line, no step, and the limit is reported.
  const std::string one = vc(kPotentialCases[0], 1.0, 0, 1);
  if (!master) return;
  EXPECT_NE(one.find(" It= 0"), std::string::npos);
  EXPECT_EQ(one.find(" It= 1"), std::string::npos);
  EXPECT_EQ(one.find(" c="), std::string::npos);
  EXPECT_NE(one.find(" local correlation potential not converged\n"), std::string::npos);
}

}  // namespace
}  // namespace qv
