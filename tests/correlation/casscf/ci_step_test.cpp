// The CI step of CASSCF: the state energy (one state, and an average of two)
// as a function of the orbital coefficients, differentiated by central
// differences, against 4 G of the half-transformed generalized Fock matrix,
// for inactive and active columns. The CI is variational, so its vector does
// not move the first derivative; the test orbitals need not be orthonormal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/casscf/casscf.hpp"
#include "correlation/determinant_ci/determinant_ci.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

class CiStep : public TwoElectron {
 protected:
  int N = 0, nc = 2, no = 4, na = 2, nb = 2, m = 2;
  Vec h;
  void prepare() {
    load(water_a("STO-3G"));
    N = static_cast<int>(n_);
    write_record("VNNNN", b_, Writer::kShells, 1e-14);
    const int64_t M = tri(N), Y = tri(no), NN = int64_t{N} * N;
    h.assign(M, 0.0);
    for (int p = 0; p < N; ++p)
      for (int q = 0; q <= p; ++q) h[tri(p) + q] = p == q ? -4.0 + 0.7 * p : 0.1 * std::cos(1.3 * p + 0.4 * q);
    disk_write("H", 0, h.data(), 8 * M);
    const CiBlockTable t = ciNT(na, nb, no, na + nb);
    const int64_t NT = t.NK;
    arena_free(t.base);
    const struct {
      const char* name;
      int64_t size;
    } recs[] = {{"Fnnc", M},       {"Fnno", M},    {"Dnnc", 2 * M},      {"Jt", M * Y},  {"Kt", Y * NN},
                {"R", no * Y * N}, {"Hoo", Y},     {"Roooo", tri(Y)},    {"Doo", Y * m}, {"Poooo", tri(Y) * m},
                {"TCI", m * NT},   {"ECI", m},     {"G", N * (nc + no)}};
    for (const auto& r : recs) disk_alloc(r.name, 8 * r.size);
  }
  // The energy (weights: the average) for orbitals C; G of the same call in *g.
  double energy(const Vec& C, const double* weights, Vec* g) {
    disk_write("C", 0, C.data(), 8 * static_cast<int64_t>(C.size()));
    GCASSCF("H", "VNNNN", "C", "G", "Hoo", "Roooo", 0.5, 1e-8, "Doo", "Poooo", "TCI", "ECI", "Fnnc", "Fnno", "Dnnc",
            "Jt", "Kt", "R", weights, N, nc, no, na, nb, na + nb, m, weights ? -1 : 0, weights ? -1 : 0, 1, 0, 0, 0);
    Vec e(m);
    disk_read("ECI", 0, e.data(), 8 * m);
    if (g) {
      g->resize(int64_t{N} * (nc + no));
      disk_read("G", 0, g->data(), 8 * static_cast<int64_t>(g->size()));
    }
    return weights ? weights[0] * e[0] + weights[1] * e[1] : e[0];
  }
};

TEST_F(CiStep, EnergyDerivativeIsFourG) {
  prepare();

  Vec C(int64_t{N} * N);
  for (int64_t k = 0; k < int64_t{N} * N; ++k) C[k] = 0.3 * std::sin(0.9 * k + 0.2) + (k % (N + 1) == 0 ? 1.0 : 0.0);
  const double w[2] = {0.5, 0.5};
  for (const double* weights : {static_cast<const double*>(nullptr), w}) {
    Vec g;
    energy(C, weights, &g);
    const double step = 1e-4;
    // Inactive, active and mixed columns at a few basis functions.
    for (const auto& at : {std::pair<int, int>{0, 0}, {3, 1}, {5, 2}, {1, 3}, {6, 5}, {2, 4}}) {
      const int64_t k = int64_t{at.second} * N + at.first;
      Vec Cp = C, Cm = C;
      Cp[k] += step;
      Cm[k] -= step;
      const double d = (energy(Cp, weights, nullptr) - energy(Cm, weights, nullptr)) / (2 * step);
      // Central differences of step 1e-4 leave 1e-8 of the derivative.
      EXPECT_NEAR(d, 4 * g[k], 1e-7 + 1e-8 * std::fabs(d)) << (weights ? "average" : "state") << " function " << at.first << " orbital "
                                     << at.second;
    }
  }

}

TEST_F(CiStep, FullCiRoutesNotBuilt) {
  if (Nproc > 1) GTEST_SKIP() << "a stop ends the whole process group";
  for (const int flags : {0, 1}) {  // the iterative full CI, the explicit matrix
    QV_EXPECT_STOP(GCASSCF("H", "VNNNN", "C", "G", "Hoo", "Roooo", 0, 1e-8, "Doo", "Poooo", "TCI", "ECI", "Fnnc", "Fnno",
                           "Dnnc", "Jt", "Kt", "R", nullptr, 7, 2, 4, 2, 2, 4, 1, 0, 0, 0, flags, 0, 0),
                   "CASSCF: only the string CI of the active space is built: \"\\$mcscf diagonalize=0 program=1\"");
  }
}

}  // namespace
}  // namespace qv
