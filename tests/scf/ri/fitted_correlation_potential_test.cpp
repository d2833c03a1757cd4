// The correlation-potential solver over fitted integrals (itVcHFri) with the
// Hartree-Fock energy and no weight: from the converged fitted SCF orbitals
// of the quasi-Newton solver (EHFaI, the same fit) turned away by a
// rotation, its Newton steps (Hessian products without exchange) and line
// search come back to that SCF energy; closed shell, restricted open shell
// and unrestricted (water and its cation, cc-pVDZ, cc-pVDZ-JKFIT). Without
// the exchange part of the Hessian the open shells close in only linearly
// (about 0.9 of the gradient per pass), so the gradient threshold is 1e-5,
// where the energy is within 1e-9. Every record it makes is gone afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fitted_fixture.hpp"
#include "scf/ri/fitted_correlation_potential.hpp"
#include "scf/ri/rihf_solvers.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {
namespace {

struct LadderCase {
  int na, nb, restricted;
};
constexpr LadderCase kLadderCases[] = {{5, 5, 1}, {5, 4, 1}, {5, 4, 0}};

class FittedPotential : public FittedRecords {
 protected:
  // "H", the screened-nuclei guess and the work records of the SCF.
  double prepare() {
    double enn = 0.0, field[3] = {0.0, 0.0, 0.0}, moments[9] = {};
    const int64_t np = n_ * (n_ + 1) / 2;
    testing::internal::CaptureStdout();
    intSTV(1e-15, "Molecule", nullptr, "Basis", "S1", "H", "T", "Sxyz", nullptr, nullptr, nullptr, nullptr, &enn, field,
           moments, 0);
    testing::internal::GetCapturedStdout();
    std::vector<int32_t> order(2 * n_);
    for (int64_t i = 0; i < 2 * n_; ++i) order[i] = int32_t(i);
    disk_write("guess_na", 0, order.data(), 4 * 2 * n_);
    disk_write("guess_nb", 0, order.data(), 4 * 2 * n_);
    for (const char* r : {"Ca", "Cb"}) disk_alloc(r, 8 * n_ * n_);
    for (const char* r : {"ea", "eb"}) disk_alloc(r, 8 * n_);
    for (const char* r : {"Da", "Db", "Fa", "Fb", "D", "W", "FJ"}) disk_alloc(r, 8 * np);
    return enn;
  }
  void guess() {
    double a[102];
    for (double& x : a) x = 1.0 / 32.0;
    a[0] = a[1] = a[7] = 1.0 / 3.0;
    guessVnn("Ca", "Cb", "ea", "eb", "guess_na", "guess_nb", "Molecule", "Basis", nullptr, a, 0, 0, 1e-15, nullptr);
  }
};

TEST_F(FittedPotential, HartreeFockEnergyWithoutWeightIsTheFittedScf) {
  const double enn = prepare();
  for (const LadderCase& c : kLadderCases) {
    guess();
    double e = 0.0, e1 = 0.0, ej = 0.0, ex = 0.0;
    testing::internal::CaptureStdout();
    EHFaI(scf_records(&e, &e1, &ej, &ex, &enn, c.na, c.nb, int(n_), c.restricted, int(m_), 1e-9));
    const std::string scf = testing::internal::GetCapturedStdout();
    ASSERT_NE(scf.find(" converged!"), std::string::npos) << scf;
    // Away from the solution along every rotation.
    const int64_t R = rotation_count(int(n_), c.na, c.nb, c.restricted);
    std::vector<double> step(R);
    for (int64_t k = 0; k < R; ++k) step[k] = 0.05 * std::sin(0.7 + 1.9 * k);
    const std::string tag = "turn" + std::to_string(&c - kLadderCases);
    disk_write(tag.c_str(), 0, step.data(), 8 * R);
    scfXvo(tag.c_str(), "Ca", "Cb", int(n_), 0, int(n_), c.na, c.nb, c.restricted);

    testing::internal::CaptureStdout();
    const PotentialRecords r{.Da = "Da", .Db = "Db", .Ca = "Ca", .Cb = "Cb", .ea = "ea", .eb = "eb",
                             .itDa = "itDa", .itDb = "itDb", .itFa = "itFa", .itFb = "itFb", .itVa = "itVa",
                             .itVb = "itVb", .itUa = "itUa", .itUb = "itUb", .itHa = "itHa", .itHb = "itHb",
                             .itXa = "itXa", .itXb = "itXb", .itYa = "itYa", .itYb = "itYb", .itC0a = "itC0a",
                             .itC0b = "itC0b", .itG = "itG", .itX = "itX", .itY = "itY"};
    itVcHFri("H", "IMNN", "VMNN", "VMM", "itVmna", "itVmnb", enn, 0.0, 1e-5, r, c.na, c.nb, int(n_), c.restricted, 1,
             64, 25);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
    const size_t last = out.rfind(" It=");
    ASSERT_NE(last, std::string::npos);
    EXPECT_GT(last, out.find(" It=")) << "one pass only:\n" << out;
    const double F = std::stod(out.substr(out.find("F=", last) + 2));
    EXPECT_NEAR(F, e, 1e-8) << c.na << c.nb << c.restricted << "\n" << out;
    for (const char* r : {"itDa", "itFa", "itY", "itVmna", "itVmnb"}) EXPECT_EQ(disk_inquire(r), 0) << r;
  }
}

}  // namespace
}  // namespace qv
