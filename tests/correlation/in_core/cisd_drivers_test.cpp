// The CISD and CCSD-state drivers against a brute-force determinant CI over the same
// singles-and-doubles space of a model with four electrons in eight spin
// orbitals (where CISD is not yet the full CI), non-canonical so that the
// Fock vo block couples the reference and the singles; the closed-shell
// driver gives the same state, and its densities are the derivatives of
// its energy by the blocks.
#include "correlation/in_core/cisd_drivers.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/in_core/canonical_eigen.hpp"
#include "correlation/in_core/ccsd_drivers.hpp"
#include "correlation/in_core/ccsdsd_drivers.hpp"
#include "correlation/in_core/ccsdsdi_drivers.hpp"
#include "correlation/in_core/ccsdt_drivers.hpp"
#include "correlation/in_core/cids_drivers.hpp"
#include "correlation/in_core/cis2_drivers.hpp"
#include "correlation/in_core/cis2dt_drivers.hpp"
#include "correlation/in_core/cis2i_drivers.hpp"
#include "correlation/in_core/cis3_drivers.hpp"
#include "correlation/in_core/cisdi_drivers.hpp"
#include "correlation/in_core/cisdsd_drivers.hpp"
#include "correlation/in_core/cisdt_drivers.hpp"
#include "correlation/in_core/cisdtq_drivers.hpp"
#include "correlation/in_core/ciss_drivers.hpp"
#include "correlation/in_core/cissd_drivers.hpp"
#include "correlation/in_core/spin_ccsd.hpp"
#include "correlation/in_core/unrestricted_ccsd.hpp"
#include "correlation/ionised/dot_block.hpp"
#include "correlation/ionised/ionised.hpp"
#include "correlation/ionised/level_storage.hpp"
#include "correlation/mo_methods/bench_checks.hpp"
#include "correlation/mo_methods/mo_blocks.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using qv_test::get;
using qv_test::MoModel;
using qv_test::outputs;
using qv_test::put;

class Cisd : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// Spin orbitals of the model, occupied first: orbital p of the drivers is
// spatial orbital orb[p] with spin spin[p]. The closed shell has the model's
// occupied orbitals on both spins; `electrons` fills alpha first otherwise.
struct SpinModel {
  const MoModel& m;
  int no, nv, n;
  std::vector<int> spin, orb;
  double beta = 0.0;  // raises the beta orbital energies of an open shell (no spin-flip denominator vanishes)
  explicit SpinModel(const MoModel& model, int electrons = 0) : m(model) {
    if (electrons == 0) electrons = 2 * m.No;
    if (electrons % 2 != 0) beta = 0.15;
    const int na = (electrons + 1) / 2;
    std::vector<int> vs, vo;
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < m.M; ++k)
        if (k < (s == 0 ? na : electrons - na)) {
          spin.push_back(s);
          orb.push_back(k);
        } else {
          vs.push_back(s);
          vo.push_back(k);
        }
    no = static_cast<int>(spin.size());
    spin.insert(spin.end(), vs.begin(), vs.end());
    orb.insert(orb.end(), vo.begin(), vo.end());
    n = static_cast<int>(spin.size());
    nv = n - no;
  }
  double fock(int a, int b) const {  // spatial, from the model's blocks
    if (a < m.No && b < m.No) return m.Foo[a + m.No * b];
    if (a >= m.No && b >= m.No) return m.Fvv[(a - m.No) + m.Nv * (b - m.No)];
    if (a >= m.No) return m.Fvo[(a - m.No) + m.Nv * b];
    return m.Fvo[(b - m.No) + m.Nv * a];
  }
  double f(int p, int q) const {
    if (spin[p] != spin[q]) return 0.0;
    return fock(orb[p], orb[q]) + (p == q ? beta * spin[p] : 0.0);
  }
  double anti(int p, int q, int r, int s) const {  // <pq||rs>
    double v = 0.0;
    if (spin[p] == spin[r] && spin[q] == spin[s]) v += m.I(orb[p], orb[q], orb[r], orb[s]);
    if (spin[p] == spin[s] && spin[q] == spin[r]) v -= m.I(orb[p], orb[q], orb[s], orb[r]);
    return v;
  }
  // A block of the class letters, first index fastest.
  std::vector<double> block(const char* cls) const {
    const int k = static_cast<int>(std::string(cls).size());
    int len[4] = {1, 1, 1, 1};
    int64_t size = 1;
    for (int c = 0; c < k; ++c) size *= len[c] = cls[c] == 'o' ? no : nv;
    std::vector<double> B(size);
    int64_t at = 0;
    for (int x3 = 0; x3 < len[3]; ++x3)
      for (int x2 = 0; x2 < len[2]; ++x2)
        for (int x1 = 0; x1 < len[1]; ++x1)
          for (int x0 = 0; x0 < len[0]; ++x0) {
            int x[4] = {x0, x1, x2, x3};
            for (int c = 0; c < k; ++c) x[c] += cls[c] == 'v' ? no : 0;
            B[at++] = k == 2 ? f(x[0], x[1]) : anti(x[0], x[1], x[2], x[3]);
          }
    return B;
  }
};

// a_p on determinant d (bits), with its sign; false when it vanishes.
bool annihilate(uint32_t& d, int p, double& sign) {
  if (!(d >> p & 1u)) return false;
  if (std::popcount(d & ((1u << p) - 1)) % 2) sign = -sign;
  d &= ~(1u << p);
  return true;
}
bool create(uint32_t& d, int p, double& sign) {
  if (d >> p & 1u) return false;
  if (std::popcount(d & ((1u << p) - 1)) % 2) sign = -sign;
  d |= 1u << p;
  return true;
}

// H - E(reference) over the determinants `dets` (full, column J the image
// of dets[J]), built from h = f - sum_i <pi||qi>.
std::vector<double> determinant_hamiltonian(const SpinModel& s, const std::vector<uint32_t>& dets) {
  std::map<uint32_t, int> at;
  for (size_t k = 0; k < dets.size(); ++k) at[dets[k]] = static_cast<int>(k);
  const int N = static_cast<int>(dets.size());
  std::vector<double> h(int64_t{s.n} * s.n);
  for (int p = 0; p < s.n; ++p)
    for (int q = 0; q < s.n; ++q) {
      double x = s.f(p, q);
      for (int i = 0; i < s.no; ++i) x -= s.anti(p, i, q, i);
      h[p + s.n * q] = x;
    }
  double eref = 0.0;
  for (int i = 0; i < s.no; ++i) {
    eref += h[i + s.n * i];
    for (int j = 0; j < s.no; ++j) eref += 0.5 * s.anti(i, j, i, j);
  }
  std::vector<double> H(int64_t{N} * N, 0.0);
  for (int J = 0; J < N; ++J) {
    for (int p = 0; p < s.n; ++p)
      for (int q = 0; q < s.n; ++q) {
        uint32_t d = dets[J];
        double sg = 1.0;
        if (!annihilate(d, q, sg) || !create(d, p, sg)) continue;
        if (auto it = at.find(d); it != at.end()) H[it->second + int64_t{N} * J] += sg * h[p + s.n * q];
      }
    for (int p = 0; p < s.n; ++p)
      for (int q = 0; q < s.n; ++q)
        for (int r = 0; r < s.n; ++r)
          for (int t = 0; t < s.n; ++t) {
            uint32_t d = dets[J];
            double sg = 1.0;  // p+ q+ t r
            if (!annihilate(d, r, sg) || !annihilate(d, t, sg) || !create(d, q, sg) || !create(d, p, sg)) continue;
            if (auto it = at.find(d); it != at.end())
              H[it->second + int64_t{N} * J] += 0.25 * sg * s.anti(p, q, r, t);
          }
    H[J + int64_t{N} * J] -= eref;
  }
  return H;
}

// The determinants with s.no - removed electrons at most `level` particles
// from the reference; with `same_ms` only those of the reference's alpha count.
std::vector<uint32_t> determinants(const SpinModel& s, int level, bool same_ms, int removed) {
  const uint32_t ref = (1u << s.no) - 1;
  uint32_t alpha = 0;
  for (int p = 0; p < s.n; ++p) alpha |= (s.spin[p] == 0 ? 1u : 0u) << p;
  std::vector<uint32_t> dets;
  for (uint32_t d = 0; d < (1u << s.n); ++d)
    if (std::popcount(d) == s.no - removed && std::popcount(d & ~ref) <= level &&
        (!same_ms || std::popcount(d & alpha) == std::popcount(ref & alpha)))
      dets.push_back(d);
  return dets;
}

// The eigenvalues of H - E(reference) over the determinants at most `level`
// excitations from the reference; with `same_ms` only those with the
// reference's number of alpha electrons; with `removed` electrons fewer than
// the reference (the ion, its energies above the reference determinant).
std::vector<double> determinant_ci(const SpinModel& s, int level, bool same_ms = false, int removed = 0) {
  const std::vector<uint32_t> dets = determinants(s, level, same_ms, removed);
  const int N = static_cast<int>(dets.size());
  const std::vector<double> H = determinant_hamiltonian(s, dets);
  std::vector<double> A, V(int64_t{N} * N), e(N);
  for (int k = 0; k < N; ++k)
    for (int l = 0; l <= k; ++l) A.push_back(H[k + int64_t{N} * l]);
  diagm(A.data(), V.data(), e.data(), N);
  return e;
}

// An unrestricted block of the class letters and spins ("vvoo", "ab"): the
// spin orbitals of each class and spin in the drivers' order; same-spin
// blocks antisymmetrised, mixed ones the direct integrals <pq|rs>.
std::vector<double> spin_block(const SpinModel& s, const char* cls, const char* sp) {
  const int k = static_cast<int>(std::string(cls).size());
  std::vector<int> list[4];
  for (int c = 0; c < k; ++c)
    for (int p = 0; p < s.n; ++p)
      if ((p < s.no) == (cls[c] == 'o') && s.spin[p] == (sp[c % 2] == 'a' ? 0 : 1)) list[c].push_back(p);
  for (int c = k; c < 4; ++c) list[c] = {0};
  std::vector<double> B;
  for (int x3 : list[3])
    for (int x2 : list[2])
      for (int x1 : list[1])
        for (int x0 : list[0]) {
          if (k == 2) {
            B.push_back(s.f(x0, x1));
          } else if (sp[0] == sp[1]) {
            B.push_back(s.anti(x0, x1, x2, x3));
          } else {
            B.push_back(s.m.I(s.orb[x0], s.orb[x1], s.orb[x2], s.orb[x3]));
          }
        }
  return B;
}

// The 27 unrestricted blocks under the names `in`, in the drivers' order;
// returns their sizes.
std::vector<int64_t> put_unrestricted(const SpinModel& s, const char* const in[27]) {
  const char* list[27][2] = {{"oo", "aa"},   {"oo", "bb"},   {"vo", "aa"},   {"vo", "bb"},   {"vv", "aa"},
                             {"vv", "bb"},   {"oooo", "aa"}, {"oooo", "bb"}, {"oooo", "ab"}, {"vooo", "aa"},
                             {"vooo", "bb"}, {"vooo", "ab"}, {"vooo", "ba"}, {"vvoo", "aa"}, {"vvoo", "bb"},
                             {"vvoo", "ab"}, {"vovo", "aa"}, {"vovo", "bb"}, {"vovo", "ab"}, {"vovo", "ba"},
                             {"vvvo", "aa"}, {"vvvo", "bb"}, {"vvvo", "ab"}, {"vvvo", "ba"}, {"vvvv", "aa"},
                             {"vvvv", "bb"}, {"vvvv", "ab"}};
  std::vector<int64_t> size;
  for (int k = 0; k < 27; ++k) {
    const std::vector<double> B = spin_block(s, list[k][0], list[k][1]);
    put(in[k], B);
    size.push_back(static_cast<int64_t>(B.size()));
  }
  return size;
}

void put_spin(const SpinModel& s) {
  for (const char* c : {"oo", "vo", "vv", "oooo", "vooo", "vvoo", "vovo", "vvvo", "vvvv"})
    put((std::string(c[2] ? "s_R" : "s_F") + c).c_str(), s.block(c));
}

void put_restricted(const MoModel& m, const char* const r[9]) {
  put(r[0], m.Foo);
  put(r[1], m.Fvo);
  put(r[2], m.Fvv);
  const char* cls[6] = {"oooo", "vooo", "vvoo", "vovo", "vvvo", "vvvv"};
  for (int k = 0; k < 6; ++k) put(r[3 + k], m.block(cls[k]));
}

std::vector<double> state_energies(const std::string& out) {
  std::vector<double> e;
  for (size_t at = out.find(" St. "); at != std::string::npos; at = out.find(" St. ", at + 1))
    e.push_back(std::stod(out.substr(out.find("E=", at) + 2)));
  return e;
}

TEST_F(Cisd, SeveralStatesAreTheLowestRootsOfTheDeterminantCi) {
  const MoModel m(2, 2, false, 5);
  const SpinModel s(m);
  put_spin(s);
  const std::vector<double> exact = determinant_ci(s, 2);
  ASSERT_EQ(exact.size(), 53u);
  for (int NE : {2, 5}) {
    testing::internal::CaptureStdout();
    s_ECISD("s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv", s.no, s.nv,
            NE);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<double> e = state_energies(out);
    ASSERT_EQ(static_cast<int>(e.size()), NE) << out;
    // Converged to squared residual norms of 1e-6: a Ritz value within
    // |r|^2 / gap of its root, gaps here above 0.2.
    for (int k = 0; k < NE; ++k) EXPECT_NEAR(e[k], exact[k], 5e-6) << "NE " << NE << ", state " << k << "\n" << out;
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
    EXPECT_FALSE(disk_inquire("ci_TN"));
  }
}

TEST_F(Cisd, OneStateIsTheLowestRootAndItsDensitiesContractToIt) {
  const MoModel m(2, 2, false, 9);
  const SpinModel s(m);
  put_spin(s);
  const std::vector<double> exact = determinant_ci(s, 2);
  const char* in[9] = {"s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv"};
  const char* D[9] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"};
  const int64_t o = s.no, v = s.nv;
  const int64_t size[9] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, v * v * o * o, v * o * v * o,
                           v * v * v * o, v * v * v * v};
  for (int k = 0; k < 9; ++k) outputs({D[k]}, size[k]);
  double E = 0.0;
  testing::internal::CaptureStdout();
  s_ECISD1(in, D, &E, s.no, s.nv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(E, exact[0], 1e-9) << out;
  // H is linear in the blocks and E its expectation value, so the blocks
  // contracted with their densities give E back.
  double sum = 0.0;
  for (int k = 0; k < 9; ++k) {
    const std::vector<double> x = get(in[k], size[k]), d = get(D[k], size[k]);
    for (int64_t q = 0; q < size[k]; ++q) sum += x[q] * d[q];
  }
  EXPECT_NEAR(sum, E, 1e-9);

  // The closed shell over spatial orbitals: the same state.
  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  put_restricted(m, r);
  double Er = 0.0;
  testing::internal::CaptureStdout();
  r_ECISD1(r, D, &Er, m.No, m.Nv);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(Er, exact[0], 1e-9);
}

TEST_F(Cisd, RestrictedDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 3);
  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  const char* D[9] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"};
  put_restricted(m, r);
  outputs({D[0], D[1], D[2], D[3], D[4], D[5], D[6], D[7], D[8]}, 16 * 16);
  auto energy = [&] {
    double e = 0.0;
    testing::internal::CaptureStdout();
    r_ECISD1(r, D, &e, m.No, m.Nv);
    testing::internal::GetCapturedStdout();
    return e;
  };
  qv_test::finite_differences(m, {{r[0], r[1], r[2]}, {D[0], D[1], D[2]}, {"oo", "vo", "vv"},
                                  {r[3], r[4], r[5], r[6], r[7], r[8]}, {D[3], D[4], D[5], D[6], D[7], D[8]},
                                  {"oooo", "vooo", "vvoo", "vovo", "vvvo", "vvvv"}},
                              energy, 2e-7);
}

// Strong coupling: the integrals of a six-orbital model scaled up. At twice
// the integrals (|T| = 0.74) the ground state takes most of its passes and
// gives the determinant CI; at three times (|T| = 1.6) it reaches its pass
// limit above the threshold and gives no energy.
struct StrongModel {
  MoModel m;
  SpinModel s;
  const char* in[9] = {"s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv"};
  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  const char* D[9] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"};
  static MoModel scaled(double f) {
    MoModel m(3, 3, false, 7);
    for (double& x : m.eri) x *= f;
    return m;
  }
  explicit StrongModel(double f) : m(scaled(f)), s(m) {
    put_spin(s);
    put_restricted(m, r);
    const int64_t o = s.no, v = s.nv;
    const int64_t size[9] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, v * v * o * o, v * o * v * o,
                             v * v * v * o, v * v * v * v};
    for (int k = 0; k < 9; ++k) outputs({D[k]}, size[k]);
  }
};

TEST_F(Cisd, OneStateConvergesUnderStrongCoupling) {
  StrongModel x(2.0);
  const double exact = determinant_ci(x.s, 2)[0];
  double E = 0.0, Er = 0.0;
  testing::internal::CaptureStdout();
  s_ECISD1(x.in, x.D, &E, x.s.no, x.s.nv);
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  r_ECISD1(x.r, x.D, &Er, x.m.No, x.m.Nv);
  const std::string rout = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(E, exact, 1e-9) << out;
  EXPECT_NEAR(Er, exact, 1e-9) << rout;
  EXPECT_FALSE(disk_inquire("ci_TN"));
}

TEST_F(Cisd, OneStateAtItsLimitGivesNoEnergy) {
  StrongModel x(3.0);
  double E = 0.0;
  // The report goes to standard error, where the death test reads it.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        s_ECISD1(x.in, x.D, &E, x.s.no, x.s.nv);
      },
      testing::ExitedWithCode(1), "G = +0\\.0000000[0-9]\n s_ECISD1: not converged\n$");
}

// Three electrons: CISDT is the full CI, CISD is not.
TEST_F(Cisd, TriplesOfThreeElectronsGiveTheFullCi) {
  const MoModel m(2, 2, false, 11);
  const SpinModel s(m, 3);
  put_spin(s);
  const std::vector<double> full = determinant_ci(s, 3), cisd = determinant_ci(s, 2);
  ASSERT_EQ(full.size(), 56u);
  ASSERT_GT(cisd[0] - full[0], 1e-6);
  const char* in[9] = {"s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv"};
  testing::internal::CaptureStdout();
  s_ECISDT1(in, s.no, s.nv);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t last = out.rfind(" E =");
  ASSERT_NE(last, std::string::npos) << out;
  // A residual norm of 1e-6 leaves the Rayleigh quotient within 1e-11.
  EXPECT_NEAR(std::stod(out.substr(last + 4)), full[0], 1e-8) << out;
  EXPECT_EQ(out.find("not converged"), std::string::npos) << out;

  // The lowest states, converged to squared residuals of 1e-12 and printed
  // to 8 decimals.
  testing::internal::CaptureStdout();
  s_ECISDT(in, s.no, s.nv, 4);
  const std::string states = testing::internal::GetCapturedStdout();
  const std::vector<double> e = state_energies(states);
  ASSERT_EQ(e.size(), 4u) << states;
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(e[k], full[k], 6e-9) << k << "\n" << states;
  EXPECT_EQ(states.find("not converged"), std::string::npos) << states;
}

// The closed shell: the restricted CISDT states are singlets among the
// spin-orbital CISDT roots of four electrons, the ground state the lowest.
TEST_F(Cisd, RestrictedTriplesStatesAreSpinOrbitalRoots) {
  const MoModel m(2, 2, false, 17);
  const SpinModel s(m);
  const std::vector<double> exact = determinant_ci(s, 3);
  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  put_restricted(m, r);
  for (int IE : {0, 2}) {
    double E = 0.0;
    testing::internal::CaptureStdout();
    r_ECISDT(r, r, &E, m.No, m.Nv, 3, IE);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<double> e = state_energies(out);
    ASSERT_EQ(e.size(), 3u) << out;
    EXPECT_NEAR(e[0], exact[0], 6e-9) << out;
    EXPECT_NEAR(E, e[IE], 6e-9) << out;
    for (double x : e) {
      double nearest = 1e9;
      for (double y : exact) nearest = std::min(nearest, std::abs(x - y));
      EXPECT_LT(nearest, 6e-9) << x << "\n" << out;
    }
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
  }
}

// The strongly coupled closed shell: its triples states reach the pass limit
// above the threshold and give no energy.
TEST_F(Cisd, RestrictedTriplesAtTheirLimitGiveNoEnergy) {
  StrongModel x(3.0);
  double E = 0.0;
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        r_ECISDT(x.r, x.D, &E, x.m.No, x.m.Nv, 3, 0);
      },
      testing::ExitedWithCode(1), "\n r_ECISDT: not converged\n$");
}

// The unrestricted states are the roots of the determinant CI at the
// reference's spin projection, the spin-orbital states its lowest roots;
// the CISD densities of state IE contract with the blocks to its energy.
void unrestricted_states(int level, int electrons, int NE, int IE) {
  const MoModel m(2, 2, false, 5);
  const char* in[27];
  const char* D[27];
  std::vector<std::string> names;
  for (int k = 0; k < 54; ++k) names.push_back((k < 27 ? "u_in" : "u_D") + std::to_string(k));
  for (int k = 0; k < 27; ++k) in[k] = names[k].c_str(), D[k] = names[27 + k].c_str();
  const SpinModel s(m, electrons);
  int noa = 0, nva = 0;
  for (int p = 0; p < s.n; ++p)
    if (s.spin[p] == 0) ++(p < s.no ? noa : nva);
  const int nob = s.no - noa, nvb = s.nv - nva;
  const std::vector<int64_t> size = put_unrestricted(s, in);
  put_spin(s);
  const std::vector<double> exact = determinant_ci(s, level, true);
  for (int k = 0; k < 27; ++k) outputs({D[k]}, size[k]);
  testing::internal::CaptureStdout();
  double E = 0.0;
  (level == 2 ? u_ECISD : u_ECISDT)(in, D, &E, noa, nob, nva, nvb, NE, IE);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> e = state_energies(out);
  ASSERT_EQ(static_cast<int>(e.size()), NE) << out;
  // Squared residuals of 1e-12; printed to 8 decimals.
  for (int k = 0; k < NE; ++k) EXPECT_NEAR(e[k], exact[k], 6e-9) << k << "\n" << out;
  EXPECT_NEAR(E, exact[IE], 1e-10) << out;
  EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
  // The alpha-beta oooo, vvoo and vvvv densities hold one of the four
  // places their integral takes in the spin-orbital block.
  double sum = 0.0;
  for (int k = 0; k < 27; ++k) {
    const std::vector<double> x = get(in[k], size[k]), d = get(D[k], size[k]);
    const double weight = k == 8 || k == 15 || k == 26 ? 4.0 : 1.0;
    for (int64_t q = 0; q < size[k]; ++q) sum += weight * x[q] * d[q];
  }
  if (level == 2) {
    EXPECT_NEAR(sum, E, 1e-9);
  }
  EXPECT_FALSE(disk_inquire("ci_TN"));

  // The spin-orbital driver on the same spin orbitals: the same ground state.
  const char* sin[9] = {"s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv"};
  testing::internal::CaptureStdout();
  if (level == 2)
    s_ECISD(sin[0], sin[1], sin[2], sin[3], sin[4], sin[5], sin[6], sin[7], sin[8], s.no, s.nv, 2);
  else
    s_ECISDT(sin, s.no, s.nv, 2);
  const std::vector<double> es = state_energies(testing::internal::GetCapturedStdout());
  ASSERT_EQ(es.size(), 2u);
  EXPECT_NEAR(es[0], e[0], 5e-6);
}

TEST_F(Cisd, UnrestrictedClosedShellStates) { unrestricted_states(2, 4, 4, 2); }
TEST_F(Cisd, UnrestrictedOpenShellStates) { unrestricted_states(2, 3, 3, 1); }
TEST_F(Cisd, UnrestrictedOpenShellGroundState) { unrestricted_states(2, 3, 1, 0); }
// Four electrons: CISDT short of the full CI; three: the full CI.
TEST_F(Cisd, UnrestrictedTriplesClosedShellStates) { unrestricted_states(3, 4, 3, 1); }
TEST_F(Cisd, UnrestrictedTriplesOfThreeElectronsGiveTheFullCi) { unrestricted_states(3, 3, 2, 1); }

}  // namespace

}  // namespace qv

namespace qv {

namespace {

using qv_test::MoModel;

const char* const kSpinIn[9] = {"s_Foo",   "s_Fvo",   "s_Fvv",   "s_Roooo", "s_Rvooo",
                                "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv"};

// The last ground-state energy line of CCSDSD and its states' energies.
double ccsd_energy(const std::string& out) {
  const size_t at = out.rfind(" E =", out.find(" E1:"));
  return std::stod(out.substr(at + 4));
}

std::string ccsdsd(bool explicit_n8, const SpinModel& s, int NE) {
  testing::internal::CaptureStdout();
  if (explicit_n8)
    s_ECCSDSD_n8(kSpinIn, s.no, s.nv, NE, 0);
  else
    s_ECCSDSD(kSpinIn, s.no, s.nv, NE, 0);
  return testing::internal::GetCapturedStdout();
}

// Two electrons: CCSD and its singles-and-doubles excited states are the
// full CI, every state a root of the determinant CI (a non-canonical
// model without symmetry, so that every state couples to the reference).
TEST_F(Cisd, CcsdStatesOfTwoElectronsAreFullCiRoots) {
  const MoModel m(1, 3, false, 3);
  const SpinModel s(m);
  put_spin(s);
  const std::vector<double> exact = determinant_ci(s, 2);
  for (bool n8 : {false, true}) {
    const std::string out = ccsdsd(n8, s, 7);
    EXPECT_NEAR(ccsd_energy(out), exact[0], 1e-8) << out;
    const std::vector<double> e = state_energies(out);
    ASSERT_EQ(e.size(), 6u) << out;
    for (double x : e) {
      double nearest = 1e9;
      for (size_t k = 1; k < exact.size(); ++k) nearest = std::min(nearest, std::abs(x - exact[k]));
      EXPECT_LT(nearest, 2e-7) << x << "\n" << out;
    }
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
  }
}

// Three electrons: the triples and quadruples of e^T and X e^T enter, and
// the factorised driver reaches the states the explicit one forms.
TEST_F(Cisd, CcsdStatesFactorisedAndExplicitAgree) {
  const MoModel m(2, 2, false, 11);
  const SpinModel s(m, 3);
  put_spin(s);
  const std::string fact = ccsdsd(false, s, 4), expl = ccsdsd(true, s, 4);
  EXPECT_NEAR(ccsd_energy(fact), ccsd_energy(expl), 1e-9);
  const std::vector<double> a = state_energies(fact), b = state_energies(expl);
  ASSERT_EQ(a.size(), 3u) << fact;
  ASSERT_EQ(b.size(), 3u) << expl;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-7) << fact << expl;
  // The ground state is the amplitude-form CCSD of its own driver, not the full CI.
  outputs({"Tvo", "Tvvoo"}, int64_t{s.no} * s.no * s.nv * s.nv);
  double E = 0.0;
  testing::internal::CaptureStdout();
  s_ECCSD("s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv", "Tvo", "Tvvoo",
          &E, s.no, s.nv);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(ccsd_energy(fact), E, 1e-8);
  EXPECT_GT(std::abs(E - determinant_ci(s, 3)[0]), 1e-5);
}

// Unrestricted: two electrons give the full-CI roots at the reference's
// spin projection; on an open shell of three every unrestricted state is a
// spin-orbital state, and *E is the state asked for.
TEST_F(Cisd, UnrestrictedCcsdStatesAreSpinOrbitalStates) {
  const char* in[27] = {"Fooa",    "Foob",    "Fvoa",    "Fvob",    "Fvva",    "Fvvb",    "Rooooaa",
                        "Roooobb", "Rooooab", "Rvoooaa", "Rvooobb", "Rvoooab", "Rvoooba", "Rvvooaa",
                        "Rvvoobb", "Rvvooab", "Rvovoaa", "Rvovobb", "Rvovoab", "Rvovoba", "Rvvvoaa",
                        "Rvvvobb", "Rvvvoab", "Rvvvoba", "Rvvvvaa", "Rvvvvbb", "Rvvvvab"};
  struct Case {
    int no, nv, electrons, NE, IE;
  };
  for (const Case c : {Case{1, 3, 2, 5, 2}, Case{2, 2, 3, 3, 2}}) {
    const MoModel m(c.no, c.nv, false, 13);
    const SpinModel s(m, c.electrons);
    put_spin(s);
    put_unrestricted(s, in);
    const int oa = (c.electrons + 1) / 2, ob = c.electrons / 2;
    double E = 7.0;
    testing::internal::CaptureStdout();
    u_ECCSDSD(in, &E, oa, ob, m.M - oa, m.M - ob, c.NE, c.IE);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<double> u = state_energies(out);
    ASSERT_EQ(static_cast<int>(u.size()), c.NE - 1) << out;
    EXPECT_NEAR(E, u[c.IE - 1], 6e-9);  // as printed
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
    std::vector<double> ref;
    if (c.electrons == 2) {
      const std::vector<double> exact = determinant_ci(s, 2, true);
      EXPECT_NEAR(ccsd_energy(out), exact[0], 1e-8) << out;
      ref.assign(exact.begin() + 1, exact.end());
    } else {
      // The lowest four spin-orbital states hold the two spin-conserving
      // ones (higher ones reach the state iteration's limit on this model).
      const std::string so = ccsdsd(false, s, 5);
      EXPECT_NEAR(ccsd_energy(out), ccsd_energy(so), 1e-9);
      ref = state_energies(so);
    }
    for (double x : u) {
      double nearest = 1e9;
      for (double y : ref) nearest = std::min(nearest, std::abs(x - y));
      EXPECT_LT(nearest, 2e-7) << x << "\n" << out;
    }
    disk_close();  // a fresh store for the next model's sizes
    char path[] = "";
    disk_open(path, -64);
  }
}

// The closed shell: a restricted CCSD state is a spin-orbital one, and its
// densities, the ground state's response added, are the derivatives of its
// energy by the blocks.
TEST_F(Cisd, RestrictedCcsdStateDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 3);
  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  const char* D[9] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"};
  put_restricted(m, r);
  outputs({D[0], D[1], D[2], D[3], D[4], D[5], D[6], D[7], D[8], "Tvo", "Tvvoo", "Yvo", "Yvvoo"}, 16 * 16);
  std::string out;
  auto energy = [&] {
    double ecc = 0.0, e = 0.0;
    testing::internal::CaptureStdout();
    r_ECCSD(r[0], r[1], r[2], r[3], r[4], r[5], 1e-11, r[6], r[7], r[8], "Tvo", "Tvvoo", &ecc, m.No, m.Nv);
    r_ECCSDSD(r, 1e-11, "Tvo", "Tvvoo", D, "Yvo", "Yvvoo", &e, m.No, m.Nv, 3, 1);
    r_E1CCSD(r[0], r[1], r[2], r[3], r[4], r[5], 1e-11, r[6], r[7], r[8], RciDensities{{D[0], D[1], D[2], D[3], D[4],
             D[5], D[6], D[7], D[8]}}, "Tvo", "Tvvoo", "Yvo", "Yvvoo", &ecc, m.No, m.Nv, 1);
    out = testing::internal::GetCapturedStdout();
    return e;
  };
  const double e = energy();
  EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
  const SpinModel s(m);
  put_spin(s);
  // The lowest singlet is the lowest spin-orbital state (the higher
  // spin-orbital states reach the state iteration's limit on this model).
  const std::vector<double> so = state_energies(ccsdsd(false, s, 2));
  double nearest = 1e9;
  for (double y : so) nearest = std::min(nearest, std::abs(e - y));
  EXPECT_LT(nearest, 2e-6) << e;  // the spin-orbital states converged to residual norms of 1e-6
  qv_test::finite_differences(m, {{r[0], r[1], r[2]}, {D[0], D[1], D[2]}, {"oo", "vo", "vv"},
                                  {r[3], r[4], r[5], r[6], r[7], r[8]}, {D[3], D[4], D[5], D[6], D[7], D[8]},
                                  {"oooo", "vooo", "vvoo", "vovo", "vvvo", "vvvv"}},
                              energy, 2e-7);
}

// CISD(I): one hole and two holes with a particle. Of two electrons that
// is the whole cation: the spin-orbital states are the lowest roots of its
// determinant CI, the closed shell's the doublets among them.
TEST_F(Cisd, IonisedStatesOfTwoElectronsAreTheCation) {
  const MoModel m(1, 3, false, 5);
  const SpinModel s(m);
  put_spin(s);
  const std::vector<double> exact = determinant_ci(s, 8, false, 1);
  testing::internal::CaptureStdout();
  s_ECISDI(kSpinIn, s.no, s.nv, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> e = state_energies(out);
  ASSERT_EQ(e.size(), 2u) << out;
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(e[k], exact[k], 6e-9) << out;  // as printed
  EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
  EXPECT_FALSE(disk_inquire("ci_TN"));

  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  put_restricted(m, r);
  const char* D[7] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo"};
  double E = 0.0;
  testing::internal::CaptureStdout();
  r_ECISDI(r, D, &E, m.No, m.Nv, 1, 0);
  const std::string rout = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(E, exact[0], 1e-10) << rout;
}

// A state energy that is not a number (here from a hole energy that is
// none) stops the ionised iteration with one line, before any state is
// printed as a result.
TEST_F(Cisd, IonisedStateEnergyNotFiniteStops) {
  const MoModel m(1, 3, false, 5);
  const SpinModel s(m);
  put_spin(s);
  std::vector<double> foo = s.block("oo");
  for (int i = 0; i < s.no; ++i) foo[i + s.no * i] = std::nan("");
  put("s_Foo", foo);
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        s_ECISDI(kSpinIn, s.no, s.nv, 1);
      },
      testing::ExitedWithCode(1), "\n s_ECISDI: the energy is not finite \\(a vanishing orbital-energy denominator\\)\n$");
}

// CISDT(I) and CISDTQ(I): with as many holes as electrons the ionised
// configurations span the whole cation (three and four electrons); one
// level short they do not, and on three electrons the 4h3p block stays
// empty. The residual test is on squared norms of 1e-6: the states agree
// to |r|^2 / gap, here within 3e-6, while the level short misses by 1e-4.
TEST_F(Cisd, IonisedTriplesAndQuadruplesStatesAreTheCation) {
  const MoModel m3(2, 2, false, 11), m4(2, 2, false, 9);
  const struct {
    const MoModel& m;
    int electrons, levels;
    bool exact;
  } cases[] = {{m3, 3, 3, true}, {m3, 3, 4, true}, {m4, 4, 3, false}, {m4, 4, 4, true}};
  for (const auto& c : cases) {
    TearDown();  // a fresh record store for each model's blocks
    SetUp();
    const SpinModel s(c.m, c.electrons);
    put_spin(s);
    const std::vector<double> exact = determinant_ci(s, 8, false, 1);
    testing::internal::CaptureStdout();
    (c.levels == 4 ? s_ECISDTQI : s_ECISDTI)(kSpinIn, s.no, s.nv, 3);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<double> e = state_energies(out);
    ASSERT_EQ(e.size(), 3u) << out;
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
    EXPECT_NE(out.find(c.levels == 4 ? " CISDTQ(I):" : " CISDT(I):"), std::string::npos);
    EXPECT_EQ(out.find(", T4="), c.levels == 4 ? out.find(", T4=") : std::string::npos);
    double most = 0.0;
    for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(e[k] - exact[k]));
    if (c.exact)
      EXPECT_LT(most, 1e-5) << c.electrons << " " << c.levels << " " << most << "\n" << out;
    else
      EXPECT_GT(most, 5e-5) << most << "\n" << out;
    EXPECT_FALSE(disk_inquire("ci_TN"));
  }
  // The 3h2p update at one configuration: R3 over its denominator with the
  // shift, written to the twelve signed images; the repeated-index element
  // zero whatever R3 holds there.
  const SpinModel s(m4);
  const int o = s.no, v = s.nv;
  const std::vector<double> Foo = s.block("oo"), Fvv = s.block("vv");
  auto at = [&](int a, int b, int i, int j, int k) { return a + v * (b + int64_t{v} * (i + o * (j + int64_t{o} * k))); };
  const int64_t n3 = int64_t{v} * v * o * o * o;
  std::vector<double> X3(n3, 0.0), R3(n3, 0.0);
  R3[at(0, v - 1, 0, 1, 3)] = 0.6;
  R3[at(1, 1, 0, 1, 2)] = 5.0;
  sci_TI3(X3.data(), R3.data(), Foo.data(), Fvv.data(), o, v, 0.1);
  const double D = Foo[0] + Foo[1 + o] + Foo[3 + 3 * o] - Fvv[0] - Fvv[(v - 1) * (v + 1)] + 0.1;
  std::vector<double> want(n3, 0.0);
  const int h[6][3] = {{0, 1, 3}, {1, 3, 0}, {3, 0, 1}, {1, 0, 3}, {0, 3, 1}, {3, 1, 0}};
  for (int p = 0; p < 6; ++p) {
    want[at(0, v - 1, h[p][0], h[p][1], h[p][2])] = (p < 3 ? 0.6 : -0.6) / D;
    want[at(v - 1, 0, h[p][0], h[p][1], h[p][2])] = (p < 3 ? -0.6 : 0.6) / D;
  }
  for (int64_t t = 0; t < n3; ++t) ASSERT_NEAR(X3[t], want[t], 1e-14) << t;
}

// A record store of 1 MB holds the blocks of four electrons in sixteen
// spin orbitals (4.5 KB a state vector) but not the lower-state check's
// space in one set (some 150 slots of the two records): its start vectors
// join the states a few at a time, and the states are still the lowest of
// the whole cation.
TEST_F(Cisd, IonisedQuadruplesCheckInASmallStoreGivesTheCation) {
  const MoModel m(2, 6, false, 9);
  const SpinModel s(m, 4);
  disk_close();
  char path[] = "";
  disk_open(path, -1);
  put_spin(s);
  const std::vector<double> exact = determinant_ci(s, 8, false, 1);
  testing::internal::CaptureStdout();
  s_ECISDTQI(kSpinIn, s.no, s.nv, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> e = state_energies(out);
  ASSERT_EQ(e.size(), 3u) << out;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], exact[k], 1e-5) << k << "\n" << out;
  EXPECT_FALSE(disk_inquire("ci_TN"));
}

// The hole, 2h1p and 3h2p blocks applied to each independent configuration
// (its signed images whole, unit in the metric 1, 1/2, 1/12) give the
// determinant Hamiltonian of the cation over the determinants at most two
// particles from the reference: for three electrons its whole CI, for two
// one without any 3h2p element. The accumulators start as garbage but for
// their independent elements; the 3h2p results come back exactly
// antisymmetric (all zero for two electrons).
TEST_F(Cisd, IonisedTriplesBlocksAreTheDeterminantHamiltonian) {
  const MoModel m1(1, 3, false, 5), m2(2, 2, false, 11), m3(2, 2, false, 9);
  const struct {
    const MoModel& m;
    int electrons;
  } cases[] = {{m1, 2}, {m2, 3}, {m3, 4}};
  for (const auto& c : cases) {
    const SpinModel s(c.m, c.electrons);
    const int o = s.no, v = s.nv;
    const std::vector<double> Foo = s.block("oo"), Fvo = s.block("vo"), Fvv = s.block("vv"),
                              Roooo = s.block("oooo"), Rvooo = s.block("vooo"), Rvvoo = s.block("vvoo"),
                              Rvovo = s.block("vovo"), Rvvvo = s.block("vvvo"), Rvvvv = s.block("vvvv");
    const int64_t n2 = int64_t{v} * o * o, n3 = n2 * v * o;
    auto at2 = [&](int a, int i, int j) { return a + int64_t{v} * (i + int64_t{o} * j); };
    auto at3 = [&](int a, int b, int i, int j, int k) { return a + v * (b + int64_t{v} * (i + o * (j + int64_t{o} * k))); };
    // The independent configurations: level, particles, holes.
    std::vector<std::array<int, 6>> conf;
    for (int i = 0; i < o; ++i) conf.push_back({1, 0, 0, i, 0, 0});
    for (int j = 0; j < o; ++j)
      for (int i = 0; i < j; ++i)
        for (int a = 0; a < v; ++a) conf.push_back({2, a, 0, i, j, 0});
    for (int k = 0; k < o; ++k)
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < j; ++i)
          for (int b = 0; b < v; ++b)
            for (int a = 0; a < b; ++a) conf.push_back({3, a, b, i, j, k});
    const int N = static_cast<int>(conf.size());
    // The signed images of a 3h2p element.
    auto images3 = [&](std::vector<double>& X, int a, int b, int i, int j, int k, double x) {
      const int h[6][3] = {{i, j, k}, {j, k, i}, {k, i, j}, {j, i, k}, {i, k, j}, {k, j, i}};
      for (int p = 0; p < 6; ++p) {
        X[at3(a, b, h[p][0], h[p][1], h[p][2])] = p < 3 ? x : -x;
        X[at3(b, a, h[p][0], h[p][1], h[p][2])] = p < 3 ? -x : x;
      }
    };
    std::vector<double> H(int64_t{N} * N);
    for (int d = 0; d < N; ++d) {
      std::vector<double> X1(o), X2(n2), X3(n3), R1(o), R2(n2, 7.0), R3(n3, 7.0);
      const auto& x = conf[d];
      if (x[0] == 1) X1[x[3]] = 1.0;
      if (x[0] == 2) X2[at2(x[1], x[3], x[4])] = 1.0, X2[at2(x[1], x[4], x[3])] = -1.0;
      if (x[0] == 3) images3(X3, x[1], x[2], x[3], x[4], x[5], 1.0);
      for (const auto& y : conf) {  // the canonical elements start at zero
        if (y[0] == 2) R2[at2(y[1], y[3], y[4])] = 0.0;
        if (y[0] == 3) R3[at3(y[1], y[2], y[3], y[4], y[5])] = 0.0;
      }
      sci_HI1T1(R1.data(), X1.data(), Foo.data(), o);
      sci_HI1T2(R1.data(), X2.data(), Fvo.data(), Rvooo.data(), o, v);
      sci_HI1T3(R1.data(), X3.data(), Rvvoo.data(), o, v);
      sci_HI2T1(R2.data(), X1.data(), Fvo.data(), Rvooo.data(), o, v);
      sci_HI2T2(R2.data(), X2.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), o, v);
      sci_HI2T3(R2.data(), X3.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
      sci_HI3T1(R3.data(), X1.data(), Rvvoo.data(), o, v);
      sci_HI3T2(R3.data(), X2.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
      sci_HI3T3(R3.data(), X3.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), Rvvvv.data(), o, v);
      std::vector<double> whole(n3, 0.0);
      for (int c = 0; c < N; ++c) {
        const auto& y = conf[c];
        const double r = y[0] == 1 ? R1[y[3]] : y[0] == 2 ? R2[at2(y[1], y[3], y[4])]
                                                          : R3[at3(y[1], y[2], y[3], y[4], y[5])];
        H[c + int64_t{N} * d] = r;
        if (y[0] == 3) images3(whole, y[1], y[2], y[3], y[4], y[5], r);
      }
      ASSERT_EQ(R3, whole) << "column " << d;
    }
    double asym = 0.0;
    std::vector<double> A;
    for (int k = 0; k < N; ++k)
      for (int l = 0; l <= k; ++l) {
        asym = std::max(asym, std::abs(H[k + int64_t{N} * l] - H[l + int64_t{N} * k]));
        A.push_back(H[k + int64_t{N} * l]);
      }
    EXPECT_LT(asym, 1e-12) << c.electrons;
    std::vector<double> V(int64_t{N} * N), e(N);
    diagm(A.data(), V.data(), e.data(), N);
    const std::vector<double> exact = determinant_ci(s, 2, false, 1);
    ASSERT_EQ(exact.size(), e.size()) << c.electrons;
    for (int k = 0; k < N; ++k) EXPECT_NEAR(e[k], exact[k], 1e-11) << c.electrons << " " << k;
  }
}

// The level-4 couplings over the 4h3p block stored whole, element by
// element over the signed images (the program works on the block packed):
// the reference of the packed kernels, themselves checked here against the
// determinant Hamiltonian of the cation.
using ionised::each_canonical;
using ionised::each_canonical4;
using ionised::Level3;
using ionised::Level4;

// The cyclic orders (p; q,r) of three particles, the splittings (w,x; y,z)
// of four holes two and two, and (w; x,y,z) one and three, as places.
constexpr int kCyclic[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
constexpr int kTwoTwo[6][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}, {1, 3, 2, 0}, {0, 3, 1, 2}, {1, 2, 0, 3}, {2, 0, 1, 3}};
constexpr int kOneThree[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 0, 1, 3}, {3, 1, 0, 2}};

void whole_HI4T3(double* R4, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv) {
  const Level3 L3{No, Nv};
  const int64_t o = No, v = Nv;
  each_canonical4(R4, Level4{No, Nv}, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
    const int P[3] = {a, b, c}, H[4] = {i, j, k, l};
    double s = 0.0;
    for (const auto& q : kCyclic) {
      const int p = P[q[0]], qq = P[q[1]], r = P[q[2]];
      for (const auto& h : kOneThree) {
        const int w = H[h[0]], hx = H[h[1]], y = H[h[2]], z = H[h[3]];
        s += Fvo[p + v * w] * X3[L3.at(qq, r, hx, y, z)];
      }
      for (int d = 0; d < Nv; ++d)
        for (const auto& h : kOneThree) {
          const int w = H[h[0]], hx = H[h[1]], y = H[h[2]], z = H[h[3]];
          s -= Rvvvo[qq + v * (r + v * (d + v * w))] * X3[L3.at(d, p, hx, y, z)];
        }
      for (int m = 0; m < No; ++m)
        for (const auto& h : kTwoTwo) {
          const int w = H[h[0]], hx = H[h[1]], y = H[h[2]], z = H[h[3]];
          s -= Rvooo[p + v * (m + o * (w + o * hx))] * X3[L3.at(qq, r, m, y, z)];
        }
    }
    return x + s;
  });
}

void whole_HI3T4(double* R3, const double* X4, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv) {
  const Level3 L3{No, Nv};
  const Level4 L{No, Nv};
  const int64_t o = No, v = Nv;
  each_canonical(R3, L3, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    double f = 0.0;
    for (int l = 0; l < No; ++l)
      for (int d = 0; d < Nv; ++d) f += Fvo[d + v * l] * X4[L.at(a, b, d, i, j, k, l)];
    x += -f;
    double s1 = 0.0, s2 = 0.0;
    for (int l = 0; l < No; ++l)
      for (int d = 0; d < Nv; ++d)
        for (int e = 0; e < Nv; ++e)
          s1 += Rvvvo[e + v * (d + v * (a + v * l))] * X4[L.at(e, b, d, i, j, k, l)] +
                Rvvvo[e + v * (d + v * (b + v * l))] * X4[L.at(a, e, d, i, j, k, l)];
    for (int m = 0; m < No; ++m)
      for (int l = 0; l < No; ++l)
        for (int d = 0; d < Nv; ++d)
          s2 += Rvooo[d + v * (i + o * (l + o * m))] * X4[L.at(a, b, d, m, j, k, l)] +
                Rvooo[d + v * (j + o * (l + o * m))] * X4[L.at(a, b, d, i, m, k, l)] +
                Rvooo[d + v * (k + o * (l + o * m))] * X4[L.at(a, b, d, i, j, m, l)];
    const double s = -s1 + s2;
    return x + s / 2.0;
  });
}

void whole_HI4T4(double* R4, const double* X4, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Level4 L{No, Nv};
  const int64_t o = No, v = Nv;
  auto X = [&](const int* P, const int* H) { return X4[L.at(P[0], P[1], P[2], H[0], H[1], H[2], H[3])]; };
  constexpr int kPairs3[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  constexpr int kPairs4[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
  each_canonical4(R4, L, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
    const int P0[3] = {a, b, c}, H0[4] = {i, j, k, l};
    int P[3], H[4];
    auto reset = [&] {
      for (int t = 0; t < 3; ++t) P[t] = P0[t];
      for (int t = 0; t < 4; ++t) H[t] = H0[t];
    };
    double s1 = 0.0, t1 = 0.0;
    reset();
    for (int t = 0; t < 3; ++t) {
      for (int d = 0; d < Nv; ++d) {
        P[t] = d;
        s1 += Fvv[d + v * P0[t]] * X(P, H);
      }
      P[t] = P0[t];
    }
    for (int t = 0; t < 4; ++t) {
      for (int m = 0; m < No; ++m) {
        H[t] = m;
        t1 += Foo[m + o * H0[t]] * X(P, H);
      }
      H[t] = H0[t];
    }
    x += s1 - t1;
    double s2 = 0.0;
    for (const auto& pr : kPairs3)
      for (int e = 0; e < Nv; ++e)
        for (int d = 0; d < Nv; ++d) {
          P[pr[0]] = d;
          P[pr[1]] = e;
          s2 += Rvvvv[d + v * (e + v * (P0[pr[0]] + v * P0[pr[1]]))] * X(P, H);
          P[pr[0]] = P0[pr[0]];
          P[pr[1]] = P0[pr[1]];
        }
    x += s2 / 2.0;
    double s3 = 0.0;
    for (int p = 0; p < 3; ++p)
      for (int h = 0; h < 4; ++h)
        for (int m = 0; m < No; ++m)
          for (int d = 0; d < Nv; ++d) {
            P[p] = d;
            H[h] = m;
            s3 += Rvovo[d + v * (H0[h] + o * (P0[p] + v * m))] * X(P, H);
            P[p] = P0[p];
            H[h] = H0[h];
          }
    x += -s3;
    double s4 = 0.0;
    for (const auto& pr : kPairs4)
      for (int n = 0; n < No; ++n)
        for (int m = 0; m < No; ++m) {
          H[pr[0]] = m;
          H[pr[1]] = n;
          s4 += Roooo[m + o * (n + o * (H0[pr[0]] + o * H0[pr[1]]))] * X(P, H);
          H[pr[0]] = H0[pr[0]];
          H[pr[1]] = H0[pr[1]];
        }
    return x + s4 / 2.0;
  });
}

// With the 4h3p level the ionised configurations of five electrons in
// eight spin orbitals span the whole cation: the hole to 4h3p blocks are its
// determinant Hamiltonian, and every accumulator leaves the call
// antisymmetric whatever it held.
TEST_F(Cisd, IonisedQuadruplesBlocksCompleteTheCation) {
  // Three virtual spin orbitals against five occupied: each index range
  // its own extent.
  const MoModel m2(2, 2, false, 21);
  {
    const SpinModel s(m2, 5);
    const int o = s.no, v = s.nv;
    const std::vector<double> Foo = s.block("oo"), Fvo = s.block("vo"), Fvv = s.block("vv"),
                              Roooo = s.block("oooo"), Rvooo = s.block("vooo"), Rvvoo = s.block("vvoo"),
                              Rvovo = s.block("vovo"), Rvvvo = s.block("vvvo"), Rvvvv = s.block("vvvv");
    const int64_t n2 = int64_t{v} * o * o, n3 = n2 * v * o, n4 = n3 * v * o;
    auto at2 = [&](int a, int i, int j) { return a + int64_t{v} * (i + int64_t{o} * j); };
    auto at3 = [&](int a, int b, int i, int j, int k) { return a + v * (b + int64_t{v} * (i + o * (j + int64_t{o} * k))); };
    auto at4 = [&](const int* P, const int* H) {
      return P[0] + v * (P[1] + int64_t{v} * (P[2] + v * (H[0] + int64_t{o} * (H[1] + o * (H[2] + int64_t{o} * H[3])))));
    };
    // The signed images of 3h2p and 4h3p elements, by sorting with swaps.
    auto images = [&](std::vector<double>& X, int np, const int* P0, const int* H0, double x) {
      std::vector<int> pp(np), hh(np + 1);
      for (int t = 0; t < np; ++t) pp[t] = t;
      for (int t = 0; t <= np; ++t) hh[t] = t;
      auto parity = [](const std::vector<int>& q) {
        int n = 0;
        for (size_t a = 0; a < q.size(); ++a)
          for (size_t b = a + 1; b < q.size(); ++b) n += q[a] > q[b];
        return n % 2;
      };
      do {
        do {
          int P[3], H[4];
          for (int t = 0; t < np; ++t) P[t] = P0[pp[t]];
          for (int t = 0; t <= np; ++t) H[t] = H0[hh[t]];
          const double y = (parity(pp) + parity(hh)) % 2 ? -x : x;
          X[np == 2 ? at3(P[0], P[1], H[0], H[1], H[2]) : at4(P, H)] = y;
        } while (std::next_permutation(hh.begin(), hh.end()));
      } while (std::next_permutation(pp.begin(), pp.end()));
    };
    std::vector<std::array<int, 8>> conf;  // level, particles, holes
    for (int i = 0; i < o; ++i) conf.push_back({1, 0, 0, 0, i});
    for (int j = 0; j < o; ++j)
      for (int i = 0; i < j; ++i)
        for (int a = 0; a < v; ++a) conf.push_back({2, a, 0, 0, i, j});
    for (int k = 0; k < o; ++k)
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < j; ++i)
          for (int b = 0; b < v; ++b)
            for (int a = 0; a < b; ++a) conf.push_back({3, a, b, 0, i, j, k});
    for (int l = 0; l < o; ++l)
      for (int k = 0; k < l; ++k)
        for (int j = 0; j < k; ++j)
          for (int i = 0; i < j; ++i)
            for (int c = 0; c < v; ++c)
              for (int b = 0; b < c; ++b)
                for (int a = 0; a < b; ++a) conf.push_back({4, a, b, c, i, j, k, l});
    const int N = static_cast<int>(conf.size());
    auto element = [&](const std::vector<double>& R1, const std::vector<double>& R2, const std::vector<double>& R3,
                       const std::vector<double>& R4, const std::array<int, 8>& y) {
      switch (y[0]) {
        case 1: return R1[y[4]];
        case 2: return R2[at2(y[1], y[4], y[5])];
        case 3: return R3[at3(y[1], y[2], y[4], y[5], y[6])];
        default: return R4[at4(&y[1], &y[4])];
      }
    };
    std::vector<double> H(int64_t{N} * N);
    for (int d = 0; d < N; ++d) {
      std::vector<double> X1(o), X2(n2), X3(n3), X4(n4), R1(o), R2(n2, 7.0), R3(n3, 7.0), R4(n4, 7.0);
      const auto& x = conf[d];
      if (x[0] == 1) X1[x[4]] = 1.0;
      if (x[0] == 2) X2[at2(x[1], x[4], x[5])] = 1.0, X2[at2(x[1], x[5], x[4])] = -1.0;
      if (x[0] == 3) images(X3, 2, &x[1], &x[4], 1.0);
      if (x[0] == 4) images(X4, 3, &x[1], &x[4], 1.0);
      for (const auto& y : conf) {  // the canonical elements start at zero
        if (y[0] == 2) R2[at2(y[1], y[4], y[5])] = 0.0;
        if (y[0] == 3) R3[at3(y[1], y[2], y[4], y[5], y[6])] = 0.0;
        if (y[0] == 4) R4[at4(&y[1], &y[4])] = 0.0;
      }
      sci_HI1T1(R1.data(), X1.data(), Foo.data(), o);
      sci_HI1T2(R1.data(), X2.data(), Fvo.data(), Rvooo.data(), o, v);
      sci_HI1T3(R1.data(), X3.data(), Rvvoo.data(), o, v);
      sci_HI2T1(R2.data(), X1.data(), Fvo.data(), Rvooo.data(), o, v);
      sci_HI2T2(R2.data(), X2.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), o, v);
      sci_HI2T3(R2.data(), X3.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
      sci_HI2T4(R2.data(), X4.data(), Rvvoo.data(), o, v);
      sci_HI3T1(R3.data(), X1.data(), Rvvoo.data(), o, v);
      sci_HI3T2(R3.data(), X2.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
      sci_HI3T3(R3.data(), X3.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), Rvvvv.data(), o, v);
      whole_HI3T4(R3.data(), X4.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
      sci_HI4T2(R4.data(), X2.data(), Rvvoo.data(), o, v);
      whole_HI4T3(R4.data(), X3.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
      whole_HI4T4(R4.data(), X4.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), Rvvvv.data(), o, v);
      std::vector<double> whole3(n3, 0.0), whole4(n4, 0.0), whole2(n2, 0.0);
      for (int c = 0; c < N; ++c) {
        const auto& y = conf[c];
        const double r = element(R1, R2, R3, R4, y);
        H[c + int64_t{N} * d] = r;
        if (y[0] == 2) whole2[at2(y[1], y[4], y[5])] = r, whole2[at2(y[1], y[5], y[4])] = -r;
        if (y[0] == 3) images(whole3, 2, &y[1], &y[4], r);
        if (y[0] == 4) images(whole4, 3, &y[1], &y[4], r);
      }
      ASSERT_EQ(R3, whole3) << "column " << d;
      ASSERT_EQ(R4, whole4) << "column " << d;
      if (x[0] == 4) {
        ASSERT_EQ(R2, whole2) << "column " << d;
      }
    }
    double asym = 0.0;
    std::vector<double> A;
    for (int k = 0; k < N; ++k)
      for (int l = 0; l <= k; ++l) {
        asym = std::max(asym, std::abs(H[k + int64_t{N} * l] - H[l + int64_t{N} * k]));
        A.push_back(H[k + int64_t{N} * l]);
      }
    EXPECT_LT(asym, 1e-12) << v;
    std::vector<double> V(int64_t{N} * N), e(N);
    diagm(A.data(), V.data(), e.data(), N);
    const std::vector<double> exact = determinant_ci(s, 8, false, 1);
    ASSERT_EQ(exact.size(), e.size()) << v;
    for (int k = 0; k < N; ++k) EXPECT_NEAR(e[k], exact[k], 1e-11) << v << " " << k;
    // The update: R4 over the denominators at one configuration, its images
    // written, the repeated-index elements zero whatever the quotient.
    std::vector<double> X4(n4, 3.0), R4(n4, 0.0);
    for (const auto& y : conf)
      if (y[0] == 4) X4[at4(&y[1], &y[4])] = 0.0;
    const int P[3] = {0, 1, v - 1}, Hh[4] = {0, 1, 2, 3}, Pr[3] = {0, 0, 1};
    R4[at4(P, Hh)] = 0.6;
    R4[at4(Pr, Hh)] = 5.0;
    sci_TI4(X4.data(), R4.data(), Foo.data(), Fvv.data(), o, v, 0.1);
    const double D = Foo[0] + Foo[1 + o] + Foo[2 + 2 * o] + Foo[3 + 3 * o] - Fvv[0] - Fvv[1 + v] -
                     Fvv[(v - 1) * (v + 1)] + 0.1;
    std::vector<double> want(n4, 0.0);
    images(want, 3, P, Hh, 0.6 / D);
    for (int64_t t = 0; t < n4; ++t) ASSERT_NEAR(X4[t], want[t], 1e-14) << t;
  }
}

// A block of dot products is dot, element by element, to the bit, and its
// running variant the plain loop from the value held: every remainder of
// the length by four, rows that fill no tile of eight, columns that fill
// none of four, operands inside larger arrays, the result at both strides.
TEST_F(Cisd, DotBlockHasTheBitsOfDot) {
  std::mt19937_64 gen(23);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const int64_t K : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 63, 64, 121, 128, 131, 256})
    for (const int64_t m : {1, 3, 4, 5, 8, 9, 13, 28})
      for (const int64_t n : {1, 2, 3, 4, 5, 7, 12}) {
        const int64_t lda = K + 3, ldb = K + 5;
        std::vector<double> A(lda * m), B(ldb * n), C(m * n, 9.0), Ct(m * n, 9.0);
        for (double& x : A) x = u(gen);
        for (double& x : B) x = u(gen);
        dot_block(C.data(), A.data(), lda, m, B.data(), ldb, n, K);
        std::vector<double> At(dot_rows_doubles(m, K));
        dot_rows_pack(At.data(), A.data(), lda, m, K);
        dot_block_packed(Ct.data(), n, 1, At.data(), m, B.data(), ldb, n, K);
        std::vector<double> Cs(m * n), Ca(m * n, 0.0);
        for (double& x : Cs) x = u(gen);
        const std::vector<double> C0 = Cs;
        running_block_packed(Cs.data(), 1, m, At.data(), m, B.data(), ldb, n, K, true);
        running_block_packed(Ca.data(), n, 1, At.data(), m, B.data(), ldb, n, K, false);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) {
            const double d = dot(A.data() + lda * i, B.data() + ldb * j, K);
            ASSERT_EQ(std::bit_cast<uint64_t>(C[i + m * j]), std::bit_cast<uint64_t>(d)) << K << " " << m << " " << n;
            ASSERT_EQ(std::bit_cast<uint64_t>(Ct[n * i + j]), std::bit_cast<uint64_t>(d)) << K << " " << m << " " << n;
            double s = C0[i + m * j], a = 0.0;
            for (int64_t k = 0; k < K; ++k) {
              s -= A[lda * i + k] * B[ldb * j + k];
              a += A[lda * i + k] * B[ldb * j + k];
            }
            ASSERT_EQ(std::bit_cast<uint64_t>(Cs[i + m * j]), std::bit_cast<uint64_t>(s)) << K << " " << m << " " << n;
            ASSERT_EQ(std::bit_cast<uint64_t>(Ca[n * i + j]), std::bit_cast<uint64_t>(a)) << K << " " << m << " " << n;
          }
      }
}

// The packed 4h3p kernels against those over the block stored whole, on
// random integrals and vectors (six holes, five particles: 150 distinct
// 4h3p elements, every index order and every collision reached; five holes,
// seven particles, 175, where HI4T3 forms its terms in blocks): the Rvvoo
// term the same to the bit (the same sums), the others, whose sums run in
// another order, to rounding.
void packed_quadruples_kernels(int o, int v) {
  const int64_t N2 = int64_t{v} * o * o, N3 = N2 * v * o, N4 = N3 * v * o;
  const int64_t n2 = sci_sizeI2(o, v), n3 = sci_sizeI3(o, v), n4 = sci_sizeI4(o, v);
  ASSERT_EQ(n4, v * (v - 1) * (v - 2) / 6 * (o * (o - 1) * (o - 2) * (o - 3) / 24));
  std::mt19937_64 gen(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto random = [&](int64_t n) {
    std::vector<double> x(n);
    for (double& y : x) y = u(gen);
    return x;
  };
  const std::vector<double> Foo = random(o * o), Fvo = random(v * o), Fvv = random(v * v), Roooo = random(int64_t{o} * o * o * o),
                            Rvooo = random(int64_t{v} * o * o * o), Rvvoo = random(int64_t{v} * v * o * o),
                            Rvovo = random(int64_t{v} * o * v * o), Rvvvo = random(int64_t{v} * v * v * o),
                            Rvvvv = random(int64_t{v} * v * v * v);
  const std::vector<double> p2 = random(n2), p3 = random(n3), p4 = random(n4), q2 = random(n2), q3 = random(n3),
                            q4 = random(n4);
  std::vector<double> X2(N2, 0.0), X3(N3, 0.0), X4(N4, 0.0), R2(N2, 0.0), R3(N3, 0.0), R4(N4, 0.0);
  sci_unpackI2(X2.data(), p2.data(), o, v);
  sci_unpackI3(X3.data(), p3.data(), o, v);
  sci_unpackI4(X4.data(), p4.data(), o, v);
  sci_unpackI2(R2.data(), q2.data(), o, v);
  sci_unpackI3(R3.data(), q3.data(), o, v);
  sci_unpackI4(R4.data(), q4.data(), o, v);
  std::vector<double> R2p = R2, R3p = R3, whole(n4), packed = q4;
  auto near = [](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size());
    double scale = 0.0;
    for (const double x : a) scale = std::max(scale, std::abs(x));
    for (size_t k = 0; k < a.size(); ++k) ASSERT_NEAR(a[k], b[k], 1e-13 * scale) << what << " " << k;
  };
  sci_HI4T2(R4.data(), X2.data(), Rvvoo.data(), o, v);
  sci_HI4T2_packed(packed.data(), X2.data(), Rvvoo.data(), o, v);
  sci_packI4(whole.data(), R4.data(), o, v);
  EXPECT_EQ(whole, packed);
  whole_HI4T3(R4.data(), X3.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
  sci_HI4T3_packed(packed.data(), X3.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
  sci_packI4(whole.data(), R4.data(), o, v);
  near(whole, packed, "HI4T3");
  whole_HI4T4(R4.data(), X4.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), Rvvvv.data(), o, v);
  sci_HI4T4_packed(packed.data(), p4.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), Rvvvv.data(), o, v);
  sci_packI4(whole.data(), R4.data(), o, v);
  near(whole, packed, "HI4T4");
  whole_HI3T4(R3.data(), X4.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
  sci_HI3T4_packed(R3p.data(), p4.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), o, v);
  near(R3, R3p, "HI3T4");
  sci_HI2T4(R2.data(), X4.data(), Rvvoo.data(), o, v);
  sci_HI2T4_packed(R2p.data(), p4.data(), Rvvoo.data(), o, v);
  near(R2, R2p, "HI2T4");
}

TEST_F(Cisd, PackedQuadruplesKernelsAreTheWholeBlockKernels) {
  packed_quadruples_kernels(6, 5);
  packed_quadruples_kernels(5, 7);
}

// The closed shell of four electrons: its states are spin-orbital ones and
// the densities of state S derivatives of its energy by the blocks.
TEST_F(Cisd, RestrictedIonisedStatesAndDensities) {
  const MoModel m(2, 2, false, 9);
  const SpinModel s(m);
  put_spin(s);
  testing::internal::CaptureStdout();
  s_ECISDI(kSpinIn, s.no, s.nv, 4);
  const std::vector<double> so = state_energies(testing::internal::GetCapturedStdout());
  const char* r[7] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo"};
  const char* all[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  put_restricted(m, all);
  const char* D[7] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo"};
  std::string out;
  auto energy = [&] {
    double e = 0.0;
    testing::internal::CaptureStdout();
    r_ECISDI(r, D, &e, m.No, m.Nv, 2, 1);
    out = testing::internal::GetCapturedStdout();
    return e;
  };
  const double e = energy();
  EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
  const std::vector<double> re = state_energies(out);
  ASSERT_EQ(re.size(), 2u) << out;
  for (double x : re) {
    double nearest = 1e9;
    for (double y : so) nearest = std::min(nearest, std::abs(x - y));
    EXPECT_LT(nearest, 2e-8) << x << "\n" << out;
  }
  EXPECT_NEAR(e, re[1], 6e-9);
  qv_test::finite_differences(m, {{r[0], r[1], r[2]}, {D[0], D[1], D[2]}, {"oo", "vo", "vv"},
                                  {r[3], r[4], r[5], r[6]}, {D[3], D[4], D[5], D[6]}, {"oooo", "vooo", "vvoo", "vovo"}},
                              energy, 2e-7);
}

// Unrestricted CISD(I): the spin-orbital states on an open shell of three
// electrons (every block of both spin sectors in use), *E the state asked for.
TEST_F(Cisd, UnrestrictedIonisedStatesAreSpinOrbitalStates) {
  const char* in[27] = {"Fooa",    "Foob",    "Fvoa",    "Fvob",    "Fvva",    "Fvvb",    "Rooooaa",
                        "Roooobb", "Rooooab", "Rvoooaa", "Rvooobb", "Rvoooab", "Rvoooba", "Rvvooaa",
                        "Rvvoobb", "Rvvooab", "Rvovoaa", "Rvovobb", "Rvovoab", "Rvovoba", "Rvvvoaa",
                        "Rvvvobb", "Rvvvoab", "Rvvvoba", "Rvvvvaa", "Rvvvvbb", "Rvvvvab"};
  const MoModel m(2, 3, false, 21);
  const SpinModel s(m, 3);
  put_spin(s);
  put_unrestricted(s, in);
  testing::internal::CaptureStdout();
  s_ECISDI(kSpinIn, s.no, s.nv, 3);
  const std::string so = testing::internal::GetCapturedStdout();
  double E = 0.0;
  testing::internal::CaptureStdout();
  u_ECISDI(in, &E, 2, 1, m.M - 2, m.M - 1, 3, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> a = state_energies(so), b = state_energies(out);
  ASSERT_EQ(a.size(), 3u) << so;
  ASSERT_EQ(b.size(), 3u) << out;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 2e-8) << so << out;
  EXPECT_NEAR(E, b[2], 6e-9);
  EXPECT_EQ(so.find("not converged"), std::string::npos) << so;
  EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
}

// Four electrons: CISDTQ is the full CI.
TEST_F(Cisd, QuadruplesOfFourElectronsGiveTheFullCi) {
  const MoModel m(2, 2, false, 23);
  const SpinModel s(m);
  put_spin(s);
  const std::vector<double> exact = determinant_ci(s, 4);
  testing::internal::CaptureStdout();
  s_ECISDTQ(kSpinIn, s.no, s.nv, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> e = state_energies(out);
  ASSERT_EQ(e.size(), 3u) << out;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], exact[k], 6e-9) << out;  // as printed
  EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
  EXPECT_FALSE(disk_inquire("ci_TN"));
}

// CI12345: the quintuples block no term reaches stays zero, so the states
// and their norms are CISDTQ's, here the full CI of two electrons; only the
// title (the vector length) and the T5 column differ.
TEST_F(Cisd, QuintuplesVectorGivesTheCisdtqStates) {
  const MoModel m(1, 3, false, 5);
  const SpinModel s(m);
  put_spin(s);
  const std::vector<double> exact = determinant_ci(s, 2);
  std::string out[2];
  for (int five = 0; five < 2; ++five) {
    testing::internal::CaptureStdout();
    (five ? s_ECI12345 : s_ECISDTQ)(kSpinIn, s.no, s.nv, 2);
    out[five] = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out[five].find("not converged"), std::string::npos) << out[five];
    EXPECT_FALSE(disk_inquire("ci_TN"));
  }
  const int64_t N1 = int64_t{s.no} * s.nv;
  EXPECT_NE(out[1].find(" CI12345: N=" + std::to_string(1 + N1 + N1 * N1 + N1 * N1 * N1 + N1 * N1 * N1 * N1 +
                                                        N1 * N1 * N1 * N1 * N1) + "\n"),
            std::string::npos)
      << out[1];
  const std::vector<double> a = state_energies(out[0]), b = state_energies(out[1]);
  ASSERT_EQ(a.size(), 2u) << out[0];
  ASSERT_EQ(b.size(), 2u) << out[1];
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(b[k], exact[k], 6e-9) << out[1];  // as printed
    const size_t at = out[1].find(" St.  " + std::to_string(k));
    const std::string line = out[1].substr(at, out[1].find('\n', at) - at);
    const std::string other = out[0].substr(out[0].find(" St.  " + std::to_string(k)), line.find(",T5="));
    EXPECT_EQ(line.substr(0, line.find(",T5=")), other);
    EXPECT_EQ(line.substr(line.find(",T5=")), ",T5=0.00000000");
  }
}

// Three electrons: CCSDT is the full CI, factorised or with the quadruples
// formed (the last iteration line the energy; the first phase CCSD).
TEST_F(Cisd, CcsdtOfThreeElectronsIsTheFullCi) {
  const MoModel m(2, 2, false, 11);
  const SpinModel s(m, 3);
  put_spin(s);
  const double exact = determinant_ci(s, 3)[0];
  for (bool n9 : {false, true}) {
    testing::internal::CaptureStdout();
    if (n9)
      s_ECCSDT_n9(kSpinIn, s.no, s.nv);
    else
      s_ECCSDT(kSpinIn, s.no, s.nv);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t at = out.rfind(" E");
    ASSERT_NE(at, std::string::npos) << out;
    const double e = std::stod(out.substr(out.find_first_of("-0123456789", out.find('=', at) + 1)));
    EXPECT_NEAR(e, exact, 1e-8) << out;
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
  }
}

// Under strong coupling the CCSD phase runs away: the run stops at its first
// energy that is not a number, the triples never started from amplitudes
// that did not converge.
TEST_F(Cisd, CcsdtStopsWhenItsCcsdPhaseRunsAway) {
  StrongModel x(3.0);
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        s_ECCSDT(x.in, x.s.no, x.s.nv);
      },
      testing::ExitedWithCode(1), "\n E= *[^ ]+ T= *[^ ,]+, *[^ ,]+ G= *[^ ,]+, *[^ ,]+\n s_ECCSDT: the energy is not finite \\(a vanishing orbital-energy denominator\\)\n$");
}

// CIS(DT) by brute force: the CIS roots of the determinant Hamiltonian over
// the singles, H applied to each, and E2 = sum |<D|H|CIS>|^2 / (w - Delta_D)
// over the double and triple determinants, Delta_D their orbital-energy
// differences. An open shell of three electrons (no degenerate roots).
TEST_F(Cisd, CisDtIsTheSecondOrderSumOverDeterminants) {
  const MoModel m(2, 2, false, 29);
  const SpinModel s(m, 3);
  put_spin(s);
  const uint32_t ref = (1u << s.no) - 1;
  const std::vector<uint32_t> dets = determinants(s, 3, false, 0);
  const int N = static_cast<int>(dets.size());
  const std::vector<double> H = determinant_hamiltonian(s, dets);
  std::vector<int> singles;
  for (int k = 0; k < N; ++k)
    if (std::popcount(dets[k] & ~ref) == 1) singles.push_back(k);
  const int n1 = static_cast<int>(singles.size());
  std::vector<double> A, V(int64_t{n1} * n1), w(n1);
  for (int k = 0; k < n1; ++k)
    for (int l = 0; l <= k; ++l) A.push_back(H[singles[k] + int64_t{N} * singles[l]]);
  diagm(A.data(), V.data(), w.data(), n1);
  const int NE = 5;
  testing::internal::CaptureStdout();
  s_ECIS2DT(kSpinIn, s.no, s.nv, NE);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t at = 0;
  for (int n = 0; n + 1 < NE; ++n) {
    double e2 = 0.0;
    for (int D = 0; D < N; ++D) {
      const int level = std::popcount(dets[D] & ~ref);
      if (level < 2) continue;
      double x = 0.0;
      for (int k = 0; k < n1; ++k) x += H[D + int64_t{N} * singles[k]] * V[k + int64_t{n1} * n];
      double delta = 0.0;
      for (int p = 0; p < s.n; ++p) {
        const bool in = (dets[D] >> p & 1u) != 0, occupied = p < s.no;
        if (in && !occupied) delta += s.f(p, p);
        if (!in && occupied) delta -= s.f(p, p);
      }
      e2 += x * x / (w[n] - delta);
    }
    at = out.find(" E1=", at);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NEAR(std::stod(out.substr(at + 4)), w[n], 6e-9) << out;
    EXPECT_NEAR(std::stod(out.substr(out.find("E2=", at) + 3)), e2, 6e-9) << n << "\n" << out;
    ++at;
  }
}

// The three spin forms on the closed shell: the unrestricted corrections are
// the spin-orbital ones of the spin-conserving roots, the closed shell's
// that of a singlet.
TEST_F(Cisd, CisDtSpinFormsAgree) {
  const char* in[27] = {"Fooa",    "Foob",    "Fvoa",    "Fvob",    "Fvva",    "Fvvb",    "Rooooaa",
                        "Roooobb", "Rooooab", "Rvoooaa", "Rvooobb", "Rvoooab", "Rvoooba", "Rvvooaa",
                        "Rvvoobb", "Rvvooab", "Rvovoaa", "Rvovobb", "Rvovoab", "Rvovoba", "Rvvvoaa",
                        "Rvvvobb", "Rvvvoab", "Rvvvoba", "Rvvvvaa", "Rvvvvbb", "Rvvvvab"};
  const MoModel m(2, 2, false, 31);
  const SpinModel s(m);
  put_spin(s);
  put_unrestricted(s, in);
  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  put_restricted(m, r);
  auto pairs = [](const std::string& out) {
    std::vector<std::pair<double, double>> v;
    for (size_t at = out.find(" E1="); at != std::string::npos; at = out.find(" E1=", at + 1))
      v.push_back({std::stod(out.substr(at + 4)), std::stod(out.substr(out.find("E2=", at) + 3))});
    return v;
  };
  testing::internal::CaptureStdout();
  s_ECIS2DT(kSpinIn, s.no, s.nv, s.no * s.nv + 1);
  const auto so = pairs(testing::internal::GetCapturedStdout());
  testing::internal::CaptureStdout();
  u_ECIS2DT(in, 2, 2, 2, 2, 9);
  const auto un = pairs(testing::internal::GetCapturedStdout());
  ASSERT_EQ(un.size(), 8u);
  auto among = [&](double e1, double e2) {
    for (const auto& x : so)
      if (std::abs(x.first - e1) < 2e-8 && std::abs(x.second - e2) < 2e-8) return true;
    return false;
  };
  for (const auto& x : un) EXPECT_TRUE(among(x.first, x.second)) << x.first << " " << x.second;
  double E = 0.0;
  testing::internal::CaptureStdout();
  r_ECIS2DT(r, &E, m.No, m.Nv, 1);
  const std::string rout = testing::internal::GetCapturedStdout();
  const double w = std::stod(rout.substr(rout.find(" E1=") + 4));
  EXPECT_TRUE(among(w, E - w)) << rout;
}

// CIS2: the unrestricted roots (built from sigma vectors) are roots of the
// spin-orbital matrix (built whole by one kernel), on an open shell of
// three electrons and on a closed shell.
TEST_F(Cisd, Cis2UnrestrictedRootsAreSpinOrbitalRoots) {
  const char* in[27] = {"Fooa",    "Foob",    "Fvoa",    "Fvob",    "Fvva",    "Fvvb",    "Rooooaa",
                        "Roooobb", "Rooooab", "Rvoooaa", "Rvooobb", "Rvoooab", "Rvoooba", "Rvvooaa",
                        "Rvvoobb", "Rvvooab", "Rvovoaa", "Rvovobb", "Rvovoab", "Rvovoba", "Rvvvoaa",
                        "Rvvvobb", "Rvvvoab", "Rvvvoba", "Rvvvvaa", "Rvvvvbb", "Rvvvvab"};
  auto roots = [](const std::string& out) {
    std::vector<double> e;
    std::istringstream line(out.substr(out.rfind("E:\n") + 3));
    std::string first;
    std::getline(line, first);
    std::istringstream values(first);
    for (double x; values >> x;) e.push_back(x);
    return e;
  };
  for (int electrons : {3, 4}) {
    const MoModel m(2, 2, false, 37);
    const SpinModel s(m, electrons);
    put_spin(s);
    put_unrestricted(s, in);
    const int oa = (electrons + 1) / 2, ob = electrons / 2;
    testing::internal::CaptureStdout();
    s_ECIS2(kSpinIn, s.no, s.nv);
    const std::vector<double> so = roots(testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    u_ECIS2(in, oa, ob, m.M - oa, m.M - ob);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<double> un = roots(out);
    ASSERT_EQ(static_cast<int>(so.size()), 1 + s.no * s.nv);
    ASSERT_EQ(static_cast<int>(un.size()), 1 + oa * (m.M - oa) + ob * (m.M - ob)) << out;
    EXPECT_NEAR(un[0], so[0], 2e-8);  // the ground state
    for (double x : un) {
      double nearest = 1e9;
      for (double y : so) nearest = std::min(nearest, std::abs(x - y));
      EXPECT_LT(nearest, 2e-8) << x << "\n" << out;
    }
    disk_close();
    char path[] = "";
    disk_open(path, -64);
  }
}

// The one line of values after the last line `label`.
std::vector<double> values_after(const std::string& out, const std::string& label) {
  std::vector<double> e;
  const size_t at = out.rfind(label + "\n");
  if (at == std::string::npos) return e;
  std::istringstream line(out.substr(at + label.size() + 1));
  std::string first;
  std::getline(line, first);
  std::istringstream values(first);
  for (double x; values >> x;) e.push_back(x);
  return e;
}

// CIS2(I) over the cation's determinants: the hole block, the 2h1p
// determinants K over D(K) = the sum of their hole diagonals minus the
// particle's, and the hole block with the 3h2p determinants of a_j T|0>, T|0>
// the MP1 first-order function, taken half and half with its transpose. The
// printed roots are those of this matrix; it is symmetric.
void cis2_ionised(int seed, int electrons) {
  {
    const MoModel model(2, 2, false, seed);
    const SpinModel s(model, electrons);
    put_spin(s);
    const int o = s.no;
    const uint32_t ref = (1u << o) - 1;
    auto diagonal = [&](uint32_t d) {  // holes minus particles of d
      double x = 0.0;
      for (int p = 0; p < s.n; ++p)
        if ((ref >> p & 1u) != (d >> p & 1u)) x += (p < o ? 1.0 : -1.0) * s.f(p, p);
      return x;
    };
    // The MP1 function over the doubles of the reference.
    std::vector<uint32_t> dets0 = {ref};
    for (uint32_t d : determinants(s, 2, false, 0))
      if (std::popcount(d & ~ref) == 2) dets0.push_back(d);
    const std::vector<double> H0 = determinant_hamiltonian(s, dets0);
    const std::vector<uint32_t> dets = determinants(s, 2, false, 1);
    const int N = static_cast<int>(dets.size());
    std::map<uint32_t, int> at;
    for (int k = 0; k < N; ++k) at[dets[k]] = k;
    const std::vector<double> H = determinant_hamiltonian(s, dets);
    auto h = [&](int k, int l) { return H[k + int64_t{N} * l]; };
    // The holes a_j|0> with their signs, and a_j T|0> over the ion's determinants.
    std::vector<int> hole(o);
    std::vector<double> sign(o, 1.0), C(int64_t{N} * o, 0.0);
    for (int j = 0; j < o; ++j) {
      uint32_t d = ref;
      annihilate(d, j, sign[j]);
      hole[j] = at.at(d);
      for (size_t D = 1; D < dets0.size(); ++D) {
        uint32_t e = dets0[D];
        double sg = 1.0;
        if (annihilate(e, j, sg)) C[at.at(e) + int64_t{N} * j] += sg * H0[D] / diagonal(dets0[D]);
      }
    }
    std::vector<double> Heff(int64_t{o} * o);
    for (int i = 0; i < o; ++i)
      for (int j = 0; j < o; ++j) {
        double x = h(hole[i], hole[j]), y = 0.0, z = 0.0;
        for (int K = 0; K < N; ++K) {
          const int p = std::popcount(dets[K] & ~ref);
          if (p == 1) x += h(hole[i], K) * h(K, hole[j]) / diagonal(dets[K]);
          if (p == 2) y += h(hole[i], K) * C[K + int64_t{N} * j], z += h(hole[j], K) * C[K + int64_t{N} * i];
        }
        Heff[i + int64_t{o} * j] = sign[i] * sign[j] * x + 0.5 * (sign[i] * y + sign[j] * z);
      }
    std::vector<double> A, V(int64_t{o} * o), e(o);
    for (int k = 0; k < o; ++k)
      for (int l = 0; l <= k; ++l) A.push_back(Heff[k + int64_t{o} * l]);
    diagm(A.data(), V.data(), e.data(), o);

    testing::internal::CaptureStdout();
    s_ECIS2I(kSpinIn, s.no, s.nv);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<double> E = values_after(out, "E:");
    ASSERT_EQ(E.size(), e.size()) << out;
    for (int k = 0; k < o; ++k) EXPECT_NEAR(E[k], e[k], 2e-8) << k << "\n" << out;
    const size_t a = out.find("a=");
    ASSERT_NE(a, std::string::npos) << out;
    EXPECT_LT(std::stod(out.substr(a + 2)), 1e-13) << out;
  }
}
TEST_F(Cisd, Cis2IonisedOfFourElectronsIsTheSecondOrderSumOverDeterminants) { cis2_ionised(9, 4); }
TEST_F(Cisd, Cis2IonisedOfThreeElectronsIsTheSecondOrderSumOverDeterminants) { cis2_ionised(11, 3); }

// CIS3: its first pass is CIS2 (the spin-orbital matrix of s_ECIS2, built
// whole); the closed shell's factorised and explicit-triples forms give the
// same roots, and those are spin-orbital roots (a canonical model: the
// closed shell solves its doubles with the whole Fock blocks, the spin
// orbitals divide by their diagonal).
TEST_F(Cisd, Cis3FormsAgree) {
  const MoModel m(2, 2, true, 41);
  const SpinModel s(m);
  put_spin(s);
  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  put_restricted(m, r);
  auto run = [](auto f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  };
  double E = 0.0, Er = 0.0, E8 = 0.0;
  const std::string cis2 = run([&] { s_ECIS2(kSpinIn, s.no, s.nv); });
  const std::string so = run([&] { s_ECIS3(kSpinIn, &E, s.no, s.nv, 0); });
  const std::string ro = run([&] { r_ECIS3(r, &Er, m.No, m.Nv, 1); });
  const std::string r8 = run([&] { r_ECIS3_n8(r, &E8, m.No, m.Nv, 1); });
  const std::vector<double> a = values_after(cis2, "E:"), b = values_after(so, "E2:");
  ASSERT_EQ(a.size(), b.size()) << so;
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 2e-8) << k;
  const std::vector<double> e = values_after(so, "E:"), er = values_after(ro, "E:"), e8 = values_after(r8, "E:");
  ASSERT_EQ(er.size(), 5u) << ro;
  ASSERT_EQ(e8.size(), 5u) << r8;
  EXPECT_NEAR(E, e[0], 6e-9);
  EXPECT_NEAR(Er, E8, 1e-10);
  for (size_t k = 0; k < er.size(); ++k) {
    EXPECT_NEAR(er[k], e8[k], 2e-8) << k;
    double nearest = 1e9;
    for (double y : e) nearest = std::min(nearest, std::abs(er[k] - y));
    EXPECT_LT(nearest, 2e-8) << er[k] << "\n" << so << ro;
  }
  EXPECT_NEAR(Er, er[1], 6e-9);
}

// Closed-shell CIS2: the roots of CIS3's first pass; the densities of root
// IE are the derivatives of its energy by the blocks, and the diagonal
// element IE of each printed field-derivative matrix is the densities
// contracted with that perturbation block.
TEST_F(Cisd, RestrictedCis2DensitiesAndFieldDerivatives) {
  const MoModel m(2, 2, true, 43);
  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  const char* D[7] = {"Doo", "Dvo", "Dvv", "Pvooo", "Pvovo", "Pvvoo", "Pvvvo"};
  // Each Fock record holds the block and three symmetric perturbations.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-0.2, 0.2);
  std::vector<std::vector<double>> pert[3];
  const std::vector<double>* F[3] = {&m.Foo, &m.Fvo, &m.Fvv};
  const int rows[3] = {m.No, m.Nv, m.Nv}, cols[3] = {m.No, m.No, m.Nv};
  for (int f = 0; f < 3; ++f) {
    std::vector<double> all(*F[f]);
    for (int k = 0; k < 3; ++k) {
      std::vector<double> x(F[f]->size());
      for (int j = 0; j < cols[f]; ++j)
        for (int i = 0; i < rows[f]; ++i)
          if (rows[f] != cols[f] || i <= j) x[i + rows[f] * j] = x[rows[f] == cols[f] ? j + rows[f] * i : i + rows[f] * j] = u(rng);
      pert[f].push_back(x);
      all.insert(all.end(), x.begin(), x.end());
    }
    put(r[f], all);
  }
  put_restricted(m, r);
  std::string out;
  auto energy = [&] {
    double e = 0.0;
    testing::internal::CaptureStdout();
    r_ECIS2(r, D, &e, m.No, m.Nv, 1);
    out = testing::internal::GetCapturedStdout();
    return e;
  };
  const double e = energy();
  double E3 = 0.0;
  testing::internal::CaptureStdout();
  r_ECIS3(r, &E3, m.No, m.Nv, 1);
  const std::string cis3 = testing::internal::GetCapturedStdout();
  const std::vector<double> a = values_after(out, "E:"), b = values_after(cis3, "E2:");
  ASSERT_EQ(a.size(), b.size()) << out;
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 2e-8) << k;
  // Element (1,1) of each matrix: the second value of its second row.
  const char* label[3] = {"Hx:", "Hy:", "Hz:"};
  const std::vector<double> Doo = get(D[0], m.Foo.size()), Dvo = get(D[1], m.Fvo.size()), Dvv = get(D[2], m.Fvv.size());
  for (int k = 0; k < 3; ++k) {
    const size_t at = out.find(std::string(label[k]) + "\n");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream lines(out.substr(at + 4));
    std::string row0, row1;
    std::getline(lines, row0);
    std::getline(lines, row1);
    std::istringstream values(row1);
    double h10 = 0.0, h11 = 0.0;
    values >> h10 >> h11;
    double want = 0.0;
    for (size_t q = 0; q < Doo.size(); ++q) want += Doo[q] * pert[0][k][q];
    for (size_t q = 0; q < Dvo.size(); ++q) want += Dvo[q] * pert[1][k][q];
    for (size_t q = 0; q < Dvv.size(); ++q) want += Dvv[q] * pert[2][k][q];
    EXPECT_NEAR(h11, want, 2e-7) << label[k] << "\n" << out;
  }
  put_restricted(m, r);
  qv_test::finite_differences(m, {{r[0], r[1], r[2]}, {D[0], D[1], D[2]}, {"oo", "vo", "vv"},
                                  {r[4], r[5], r[6], r[7]}, {D[3], D[5], D[4], D[6]}, {"vooo", "vvoo", "vovo", "vvvo"}},
                              energy, 2e-7);
  EXPECT_NEAR(e, a[1], 6e-9);
}


// Operators on vectors over a determinant list: a+_p a_q applied with its
// signs (results outside the list must not occur), the generalised roots of
// a set of basis vectors by canonical orthogonalisation with the directions
// of no weight (below 1e-10 of the largest overlap eigenvalue) left out.
struct DeterminantSpace {
  std::vector<uint32_t> dets;
  std::map<uint32_t, int> at;
  std::vector<double> H;
  DeterminantSpace(const SpinModel& s, int level) : dets(determinants(s, level, false, 0)) {
    for (size_t k = 0; k < dets.size(); ++k) at[dets[k]] = static_cast<int>(k);
    H = determinant_hamiltonian(s, dets);
  }
  int size() const { return static_cast<int>(dets.size()); }
  // The singles operator sum X(a,i) a+_a a_i of the singles vector x over the
  // determinants (its coefficient on a+_a a_i |Phi_0>, that determinant's sign taken out).
  std::vector<double> apply_singles(const std::vector<double>& v, const std::vector<double>& x, int no, int n) const {
    std::vector<double> phi0(v.size(), 0.0), r(v.size(), 0.0);
    phi0[at.at((1u << no) - 1)] = 1.0;
    for (int i = 0; i < no; ++i)
      for (int a = no; a < n; ++a) {
        const double c = braket(excite(phi0, a, i), x, false);
        if (c == 0.0) continue;
        const std::vector<double> t = excite(v, a, i);
        for (size_t I = 0; I < v.size(); ++I) r[I] += c * t[I];
      }
    return r;
  }
  std::vector<double> excite(const std::vector<double>& v, int p, int q) const {
    std::vector<double> r(v.size(), 0.0);
    for (size_t J = 0; J < v.size(); ++J) {
      if (v[J] == 0.0) continue;
      uint32_t d = dets[J];
      double sg = 1.0;
      if (!annihilate(d, q, sg) || !create(d, p, sg)) continue;
      if (auto it = at.find(d); it != at.end()) r[it->second] += sg * v[J];  // beyond the list: truncated
    }
    return r;
  }
  double braket(const std::vector<double>& x, const std::vector<double>& y, bool with_h) const {
    const int64_t N = size();
    double e = 0.0;
    for (int64_t I = 0; I < N; ++I)
      if (!with_h) {
        e += x[I] * y[I];
      } else {
        for (int64_t J = 0; J < N; ++J) e += x[I] * H[I + N * J] * y[J];
      }
    return e;
  }
  // Roots ascending, each with its weight on the unit vector `probe`.
  std::vector<std::pair<double, double>> roots(const std::vector<std::vector<double>>& basis,
                                               const std::vector<double>& probe) const {
    const int n = static_cast<int>(basis.size());
    std::vector<double> S, V(int64_t{n} * n), s(n);
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) S.push_back(braket(basis[k], basis[l], false));
    diagm(S.data(), V.data(), s.data(), n);
    std::vector<std::vector<double>> ortho;  // orthonormal combinations over the determinants
    for (int k = 0; k < n; ++k) {
      if (s[k] <= 1e-10 * s[n - 1]) continue;
      std::vector<double> u(size(), 0.0);
      for (int l = 0; l < n; ++l)
        for (int I = 0; I < size(); ++I) u[I] += V[l + int64_t{n} * k] * basis[l][I] / std::sqrt(s[k]);
      ortho.push_back(u);
    }
    const int m = static_cast<int>(ortho.size());
    std::vector<std::vector<double>> hu(m, std::vector<double>(size(), 0.0));
    for (int k = 0; k < m; ++k)
      for (int J = 0; J < size(); ++J)
        if (ortho[k][J] != 0.0)
          for (int I = 0; I < size(); ++I) hu[k][I] += H[I + int64_t{size()} * J] * ortho[k][J];
    std::vector<double> A, W(int64_t{m} * m), e(m);
    for (int k = 0; k < m; ++k)
      for (int l = 0; l <= k; ++l) A.push_back(braket(ortho[k], hu[l], false));
    diagm(A.data(), W.data(), e.data(), m);
    std::vector<std::pair<double, double>> r;
    for (int k = 0; k < m; ++k) {
      double w = 0.0;
      for (int l = 0; l < m; ++l) w += W[l + int64_t{m} * k] * braket(ortho[l], probe, false);
      r.push_back({e[k], w * w});
    }
    return r;
  }
};

// The numbers after each `label` in the output, in order.
std::vector<double> numbers_after(const std::string& out, const std::string& label, size_t from = 0,
                                  size_t to = std::string::npos) {
  std::vector<double> v;
  for (size_t at = out.find(label, from); at != std::string::npos && at < to; at = out.find(label, at + 1))
    v.push_back(std::stod(out.substr(at + label.size())));
  return v;
}

// CISS state by state against the determinants: with X the CIS root over
// the singles, the family X + X S |Phi_0> (S any singles operator) spans
// |X> and the doubles X a+_b a_j |X>-free images X a+_b a_j |Phi_0>; the
// stationary value the driver reaches is the generalised root of that
// span with the largest weight on |X>, and its E2 line the second-order
// sum of <D|H|X>^2 / (orbital-energy difference) over the doubles. An open
// shell of three electrons (no degenerate CIS roots).
TEST_F(Cisd, CissStatesAreStationaryOverTheirSinglesProducts) {
  const MoModel m(2, 2, false, 29);
  const SpinModel s(m, 3);
  put_spin(s);
  const DeterminantSpace ds(s, 2);
  const uint32_t ref = (1u << s.no) - 1;
  std::vector<int> singles;
  for (int k = 0; k < ds.size(); ++k)
    if (std::popcount(ds.dets[k] & ~ref) == 1) singles.push_back(k);
  const int n1 = static_cast<int>(singles.size());
  std::vector<double> A, V(int64_t{n1} * n1), w(n1);
  for (int k = 0; k < n1; ++k)
    for (int l = 0; l <= k; ++l) A.push_back(ds.H[singles[k] + int64_t{ds.size()} * singles[l]]);
  diagm(A.data(), V.data(), w.data(), n1);
  const int count = 4;
  testing::internal::CaptureStdout();
  s_ECISS(kSpinIn, s.no, s.nv, count);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<double> phi0(ds.size(), 0.0);
  phi0[ds.at.at(ref)] = 1.0;
  for (int k = 0; k < count; ++k) {
    std::vector<double> X(ds.size(), 0.0);
    for (int l = 0; l < n1; ++l) X[singles[l]] = V[l + int64_t{n1} * k];
    std::vector<std::vector<double>> basis = {X};
    for (int j = 0; j < s.no; ++j)
      for (int b = s.no; b < s.n; ++b) basis.push_back(ds.apply_singles(ds.excite(phi0, b, j), X, s.no, s.n));
    double want = 0.0, best = -1.0;
    for (const auto& [e, weight] : ds.roots(basis, X))
      if (weight > best) {
        best = weight;
        want = e;
      }
    double e2 = 0.0;
    for (int D = 0; D < ds.size(); ++D) {
      if (std::popcount(ds.dets[D] & ~ref) != 2) continue;
      double x = 0.0;
      for (int J = 0; J < ds.size(); ++J) x += ds.H[D + int64_t{ds.size()} * J] * X[J];
      double delta = 0.0;
      for (int p = 0; p < s.n; ++p) {
        const bool in = (ds.dets[D] >> p & 1u) != 0, occupied = p < s.no;
        if (in && !occupied) delta -= s.f(p, p);
        if (!in && occupied) delta += s.f(p, p);
      }
      e2 += x * x / delta;
    }
    char title[24];  // room for any int, so that no level warns of truncation
    std::snprintf(title, sizeof title, " State %2d:", k + 1);
    const size_t from = out.find(title), to = out.find(" State ", from + 1);
    ASSERT_NE(from, std::string::npos) << out;
    EXPECT_NEAR(numbers_after(out, " E2=", from, to).at(0), e2, 2e-8) << out;
    const std::vector<double> E = numbers_after(out, ", E=", from, to), T = numbers_after(out, " T=", from, to),
                              TT = numbers_after(out, " TT=", from, to);
    ASSERT_EQ(TT.size(), T.size());
    for (size_t q = 0; q < T.size(); ++q) EXPECT_NEAR(TT[q], T[q] * T[q], 1e-7) << out;
    EXPECT_NEAR(E.back(), want, 1e-8) << k << "\n" << out;
    EXPECT_GT(std::abs(E.back() - w[k]), 1e-5);  // the relaxation is seen
  }
  EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
}

// One occupied spin orbital: no doubles of singles products, every pass the
// CIS root (canonical: the reference apart, at 0 below the CIS roots).
TEST_F(Cisd, CissOfOneElectronIsCis) {
  const MoModel m(1, 3, true, 5);
  const SpinModel s(m, 1);
  put_spin(s);
  const std::vector<double> cis = determinant_ci(s, 1);
  testing::internal::CaptureStdout();
  s_ECISS(kSpinIn, s.no, s.nv, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> E = numbers_after(out, "T=0.00000000, E=");  // one pass each
  ASSERT_EQ(E.size(), 2u) << out;
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(E[k], cis[k + 1], 6e-9) << out;
}

// CIDS against the determinants: the CID ground state |CID> (c0 = 1), then
// the generalised roots over |CID> and a+_a a_i |CID> for every single
// excitation, the span of the driver's dressed functions. Four electrons, so
// that the dressed singles hold triples.
TEST_F(Cisd, CidsRootsAreTheGeneralisedRootsOfTheDressedSingles) {
  const MoModel m(2, 2, false, 13);
  const SpinModel s(m);
  put_spin(s);
  const DeterminantSpace ds(s, 3);
  const uint32_t ref = (1u << s.no) - 1;
  std::vector<int> d0;  // the reference and the doubles
  for (int k = 0; k < ds.size(); ++k)
    if (int l = std::popcount(ds.dets[k] & ~ref); l == 0 || l == 2) d0.push_back(k);
  const int nd = static_cast<int>(d0.size());
  std::vector<double> A, V(int64_t{nd} * nd), e(nd);
  for (int k = 0; k < nd; ++k)
    for (int l = 0; l <= k; ++l) A.push_back(ds.H[d0[k] + int64_t{ds.size()} * d0[l]]);
  diagm(A.data(), V.data(), e.data(), nd);
  std::vector<double> cid(ds.size(), 0.0);
  const int at0 = static_cast<int>(std::find(d0.begin(), d0.end(), ds.at.at(ref)) - d0.begin());
  for (int l = 0; l < nd; ++l) cid[d0[l]] = V[l] / V[at0];
  std::vector<std::vector<double>> basis = {cid};
  for (int i = 0; i < s.no; ++i)
    for (int a = s.no; a < s.n; ++a) basis.push_back(ds.excite(cid, a, i));
  const auto roots = ds.roots(basis, cid);
  ASSERT_EQ(static_cast<int>(roots.size()), s.no * s.nv + 1);
  const int NE = 4;
  testing::internal::CaptureStdout();
  s_ECIDS(kSpinIn, s.no, s.nv, NE);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(numbers_after(out, " E =").back(), e[0], 6e-9) << out;
  const size_t last = out.rfind(" E:\n");
  ASSERT_NE(last, std::string::npos) << out;
  std::istringstream line(out.substr(last + 4));
  for (int k = 0; k < NE; ++k) {
    double x = 0.0;
    line >> x;
    EXPECT_NEAR(x, roots[k].first, 6e-9) << k << "\n" << out;
  }
  EXPECT_LT(roots[0].first, e[0]);  // the dressed singles lower the CID root
}


// Canonical orthogonalisation: with a positive overlap the roots of
// H c = E S c (diagonal: H_kk / S_kk); a function with no component of its
// own (an overlap eigenvalue of exactly zero) stops with one line instead of
// dividing by zero.
TEST_F(Cisd, CanonicalRootsAndAVanishingOverlap) {
  double S[3] = {4.0, 0.0, 1.0}, H[3] = {8.0, 0.0, 3.0}, U[4], e[2], s[2], M[4];
  ic_canonical_eigen("s_ECIDS", S, H, U, e, s, M, 2);
  EXPECT_NEAR(e[0], 2.0, 1e-14);
  EXPECT_NEAR(e[1], 3.0, 1e-14);
  double Z[3] = {2.0, 0.0, 0.0}, G[3] = {1.0, 0.0, 3.0};
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        ic_canonical_eigen("s_ECIDS", Z, G, U, e, s, M, 2);
      },
      testing::ExitedWithCode(1),
      "^ s_ECIDS: overlap eigenvalue [01] of 2 is zero: the functions are linearly dependent\n$");
}

// CIS+SD against the determinants: the span of R_q |Phi> for the reference
// functions R_0 = 1, R_1 and R_2 = the two lowest CIS roots (operators) and
// every determinant Phi of the reference, singles and doubles; its lowest
// generalised roots are the states of each form, which agree. An open shell
// of three electrons (non-degenerate CIS roots). One state per function:
// state 0 is the CISD ground state, state q the root of R_q's products alone
// with the largest weight on R_q.
TEST_F(Cisd, CisSdStatesAreTheGeneralisedRootsOfTheProductSpace) {
  const MoModel m(2, 2, false, 29);
  const SpinModel s(m, 3);
  put_spin(s);
  const DeterminantSpace ds(s, 3);
  const uint32_t ref = (1u << s.no) - 1;
  std::vector<int> singles;
  for (int k = 0; k < ds.size(); ++k)
    if (std::popcount(ds.dets[k] & ~ref) == 1) singles.push_back(k);
  const int n1 = static_cast<int>(singles.size());
  std::vector<double> A, V(int64_t{n1} * n1), w(n1);
  for (int k = 0; k < n1; ++k)
    for (int l = 0; l <= k; ++l) A.push_back(ds.H[singles[k] + int64_t{ds.size()} * singles[l]]);
  diagm(A.data(), V.data(), w.data(), n1);
  constexpr int NE = 3;
  std::vector<std::vector<double>> X(NE, std::vector<double>(ds.size(), 0.0));
  for (int q = 1; q < NE; ++q)
    for (int l = 0; l < n1; ++l) X[q][singles[l]] = V[l + int64_t{n1} * (q - 1)];
  std::vector<std::vector<double>> all, own[NE];  // the products of every R_q; of each alone
  for (int k = 0; k < ds.size(); ++k) {
    if (std::popcount(ds.dets[k] & ~ref) > 2) continue;
    std::vector<double> phi(ds.size(), 0.0);
    phi[k] = 1.0;
    own[0].push_back(phi);
    for (int q = 1; q < NE; ++q) own[q].push_back(ds.apply_singles(phi, X[q], s.no, s.n));
  }
  for (const auto& f : own) all.insert(all.end(), f.begin(), f.end());
  X[0][ds.at.at(ref)] = 1.0;
  const auto roots = ds.roots(all, X[0]);
  std::vector<double> first(NE);
  for (int q = 0; q < NE; ++q) {
    double best = -1.0;
    for (const auto& [e, weight] : ds.roots(own[q], X[q]))
      if (weight > best) {
        best = weight;
        first[q] = e;
      }
  }
  EXPECT_NEAR(first[0], determinant_ci(s, 2)[0], 1e-10);  // R_0's products are the CISD space
  for (void (*run)(const char* const*, double*, int, int, int, int) : {s_ECISSD, s_ECISSD_n8}) {
    testing::internal::CaptureStdout();
    run(kSpinIn, nullptr, s.no, s.nv, NE, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t last = out.rfind(" E:\n");
    ASSERT_NE(last, std::string::npos) << out;
    std::istringstream line(out.substr(last + 4));
    for (int k = 0; k < NE; ++k) {
      double e = 0.0;
      line >> e;
      EXPECT_NEAR(e, roots[k].first, 1e-8) << k << "\n" << out;
    }
  }
  testing::internal::CaptureStdout();
  s_ECISSD1(kSpinIn, nullptr, s.no, s.nv, NE, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  for (int q = 0; q < NE; ++q) {
    char label[24];
    std::snprintf(label, sizeof label, " state %2d: E=", q);
    const std::vector<double> e = numbers_after(out, label);
    ASSERT_EQ(e.size(), 1u) << out;
    EXPECT_NEAR(e[0], first[q], 1e-9) << out;
  }
}


// The reference, single and double excitation operators E_mu applied to v
// (each distinct one once), in the order reference, singles, doubles.
std::vector<std::vector<double>> excitations_of(const DeterminantSpace& ds, const SpinModel& s,
                                                const std::vector<double>& v, bool with_reference) {
  std::vector<std::vector<double>> r;
  if (with_reference) r.push_back(v);
  for (int i = 0; i < s.no; ++i)
    for (int a = s.no; a < s.n; ++a) r.push_back(ds.excite(v, a, i));
  for (int i = 0; i < s.no; ++i)
    for (int j = i + 1; j < s.no; ++j)
      for (int a = s.no; a < s.n; ++a)
        for (int b = a + 1; b < s.n; ++b) r.push_back(ds.excite(ds.excite(v, b, j), a, i));
  return r;
}

// |CISD> with coefficient 1 on the reference, over `ds`.
std::vector<double> cisd_vector(const DeterminantSpace& ds, const SpinModel& s) {
  const uint32_t ref = (1u << s.no) - 1;
  std::vector<int> sd;
  for (int k = 0; k < ds.size(); ++k)
    if (std::popcount(ds.dets[k] & ~ref) <= 2) sd.push_back(k);
  const int n = static_cast<int>(sd.size());
  std::vector<double> A, V(int64_t{n} * n), e(n);
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) A.push_back(ds.H[sd[k] + int64_t{ds.size()} * sd[l]]);
  diagm(A.data(), V.data(), e.data(), n);
  std::vector<double> c(ds.size(), 0.0);
  const int at0 = static_cast<int>(std::find(sd.begin(), sd.end(), ds.at.at(ref)) - sd.begin());
  for (int l = 0; l < n; ++l) c[sd[l]] = V[l] / V[at0];
  return c;
}

// CISDSD against the determinants (explicit and factorised products): its
// states are the generalised roots over
// E_mu |CISD> (reference, singles, doubles), in the space up to quadruples
// (Q = 1) or cut after triples (Q = 0, the products truncated there too).
// The closed shell's states cut after triples are among them. The
// projected form's energies make (A - E B) singular, A = <nu|H E_mu|CISD>
// and B = <nu|E_mu|CISD> over the singles and doubles nu, mu. Four electrons.
TEST_F(Cisd, CisdsdStatesAreRootsOverTheExcitedCisdState) {
  const MoModel m(2, 2, false, 13);
  const SpinModel s(m);
  put_spin(s);
  constexpr int NE = 3;
  for (int Q : {0, 1}) {
    const DeterminantSpace ds(s, 3 + Q);
    const std::vector<double> cisd = cisd_vector(ds, s);
    std::vector<double> phi0(ds.size(), 0.0);
    phi0[ds.at.at((1u << s.no) - 1)] = 1.0;
    const auto roots = ds.roots(excitations_of(ds, s, cisd, true), phi0);
    std::string out;
    std::vector<double> e;
    for (auto run : {s_ECISDSD_n10, s_ECISDSD}) {
      testing::internal::CaptureStdout();
      run(kSpinIn, s.no, s.nv, Q, NE);
      out = testing::internal::GetCapturedStdout();
      e = state_energies(out);
      ASSERT_EQ(static_cast<int>(e.size()), NE) << out;
      for (int k = 0; k < NE; ++k) EXPECT_NEAR(e[k], roots[k].first, 6e-9) << Q << " " << k << "\n" << out;
      EXPECT_LT(e[0], determinant_ci(s, 2)[0]);  // the ground state below CISD
    }
    // The projected equations, on singles and doubles.
    const std::vector<std::vector<double>> f = excitations_of(ds, s, cisd, false), nu = excitations_of(ds, s, phi0, false);
    const int n = static_cast<int>(f.size());
    std::vector<std::vector<double>> hf(n, std::vector<double>(ds.size(), 0.0));
    for (int k = 0; k < n; ++k)
      for (int J = 0; J < ds.size(); ++J)
        if (f[k][J] != 0.0)
          for (int I = 0; I < ds.size(); ++I) hf[k][I] += ds.H[I + int64_t{ds.size()} * J] * f[k][J];
    auto smallest = [&](double E) {  // the least singular value squared of A - E B
      std::vector<double> M(int64_t{n} * n), MtM, V(int64_t{n} * n), w(n);
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l)
          M[l + int64_t{n} * k] = ds.braket(nu[l], hf[k], false) - E * ds.braket(nu[l], f[k], false);
      for (int k = 0; k < n; ++k)
        for (int l = 0; l <= k; ++l) {
          double x = 0.0;
          for (int r = 0; r < n; ++r) x += M[r + int64_t{n} * k] * M[r + int64_t{n} * l];
          MtM.push_back(x);
        }
      diagm(MtM.data(), V.data(), w.data(), n);
      return w[0];
    };
    if (Q == 0) {
      // The closed shell's singlets are among the spin-orbital roots.
      const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
      put_restricted(m, r);
      const char* in[9] = {r[0], r[1], r[2], r[3], r[4], r[6], r[5], r[7], r[8]};
      double E = 7.0;
      testing::internal::CaptureStdout();
      r_ECISDSD_T(in, r, &E, m.No, m.Nv, 2, NE);
      out = testing::internal::GetCapturedStdout();
      e = numbers_after(out, ": E=");
      ASSERT_EQ(static_cast<int>(e.size()), NE) << out;
      EXPECT_NEAR(e[0], roots[0].first, 6e-9) << out;
      for (double x : e) {
        double nearest = 1e9;
        for (const auto& y : roots) nearest = std::min(nearest, std::abs(x - y.first));
        EXPECT_LT(nearest, 6e-9) << x << "\n" << out;
      }
      EXPECT_NEAR(E, e[2], 6e-9);
    }
    testing::internal::CaptureStdout();
    s_ECISDSD_p(kSpinIn, s.no, s.nv, Q, NE);
    out = testing::internal::GetCapturedStdout();
    e = state_energies(out);
    ASSERT_EQ(static_cast<int>(e.size()), NE - 1) << out;
    for (double E : e) {
      EXPECT_LT(smallest(E), 1e-12) << Q << " " << E << "\n" << out;
      EXPECT_GT(smallest(E + 1e-3), 1e-9) << Q << " " << E;
    }
  }
}


// Every count of CISDSD states is the lowest roots of the same space: the
// states start from the lowest CIS roots, whose order correlation changes,
// and the driver checks the next CIS roots for lower states (Q = 1 and the
// cut after triples, 1 to 6 states; the models 11 and 17 lose their second
// and third roots to the CIS order without the check, 13 keeps them).
TEST_F(Cisd, CisdsdStatesAreTheLowestRootsForEveryCount) {
  for (int seed : {11, 17, 13}) {
    const MoModel m(2, 2, false, seed);
    const SpinModel s(m);
    put_spin(s);
    for (int Q : {0, 1}) {
      const DeterminantSpace ds(s, 3 + Q);
      const std::vector<double> cisd = cisd_vector(ds, s);
      std::vector<double> phi0(ds.size(), 0.0);
      phi0[ds.at.at((1u << s.no) - 1)] = 1.0;
      const auto roots = ds.roots(excitations_of(ds, s, cisd, true), phi0);
      for (int NE = 1; NE <= 6; ++NE) {
        testing::internal::CaptureStdout();
        s_ECISDSD(kSpinIn, s.no, s.nv, Q, NE);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::vector<double> e = state_energies(out);
        ASSERT_EQ(static_cast<int>(e.size()), NE) << out;
        for (int k = 0; k < NE; ++k)
          EXPECT_NEAR(e[k], roots[k].first, 6e-9) << seed << " " << Q << " " << NE << " " << k;
      }
    }
  }
}

// The products of the amplitudes with ionised vectors. (a) T1 (T1 X1) =
// (T1 T1) X1: sci_T1TI2 on sci_T1TI1 against sci_TI1T2 on the doubles
// T1^T1. (b) Each level-3 and level-4 product against the full
// antisymmetriser over every particle and hole permutation, divided by the
// permutations that leave its factors unchanged. (c) The unrestricted
// level-2 blocks are those of the spin-orbital product.
TEST_F(Cisd, IonisedAmplitudeProductsAreAntisymmetrisedOperatorProducts) {
  const int No = 4, Nv = 3;
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto random = [&](int64_t n) {
    std::vector<double> v(n);
    for (double& x : v) x = u(gen);
    return v;
  };
  const int64_t o = No, v = Nv;
  const std::vector<double> T1 = random(v * o), X1 = random(o);
  std::vector<double> T2(v * v * o * o), X2(v * o * o);
  {
    const std::vector<double> t = random(v * v * o * o), x = random(v * o * o);
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b)
        for (int i = 0; i < No; ++i)
          for (int j = 0; j < No; ++j) {
            auto at = [&](int p, int q, int r, int w) { return p + v * (q + v * (r + o * w)); };
            T2[at(a, b, i, j)] = t[at(a, b, i, j)] - t[at(b, a, i, j)] - t[at(a, b, j, i)] + t[at(b, a, j, i)];
            if (b == 0) X2[a + v * (i + o * j)] = x[a + v * (i + o * j)] - x[a + v * (j + o * i)];
          }
  }
  const int64_t n3 = v * v * o * o * o, n4 = v * v * v * o * o * o * o;
  // (a)
  std::vector<double> Y2(v * o * o, 0.0), A3(n3, 0.0), B3(n3, 0.0), D(v * v * o * o, 0.0);
  sci_T1TI1(Y2.data(), T1.data(), X1.data(), No, Nv, 1.0);
  sci_T1TI2(A3.data(), T1.data(), Y2.data(), No, Nv, 1.0);
  sci_S2T11(D.data(), T1.data(), T1.data(), 1.0, No, Nv);
  sci_TI1T2(B3.data(), X1.data(), D.data(), No, Nv, 1.0);
  double most = 0.0;
  for (int64_t k = 0; k < n3; ++k) {
    EXPECT_NEAR(A3[k], B3[k], 1e-12) << k;
    most = std::max(most, std::abs(A3[k]));
  }
  EXPECT_GT(most, 0.1);
  // (b)
  const double x = 0.7;
  std::vector<double> R3a(n3, 0.0), R3b(n3, 0.0), R4(n4, 0.0);
  sci_T1TI2(R3a.data(), T1.data(), X2.data(), No, Nv, x);
  sci_TI1T2(R3b.data(), X1.data(), T2.data(), No, Nv, x);
  sci_T2TI2(R4.data(), T2.data(), X2.data(), No, Nv, x);
  auto sign = [](const std::vector<int>& p) {
    double sg = 1.0;
    for (size_t i = 0; i < p.size(); ++i)
      for (size_t j = i + 1; j < p.size(); ++j)
        if (p[i] > p[j]) sg = -sg;
    return sg;
  };
  std::vector<int> p2 = {0, 1}, p3 = {0, 1, 2}, p4 = {0, 1, 2, 3};
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j)
          for (int k = 0; k < No; ++k) {
            const int P[2] = {a, b}, H[3] = {i, j, k};
            double ra = 0.0, rb = 0.0;
            std::vector<int> pp = p2;
            do {
              std::vector<int> hp = p3;
              do {
                const double sg = sign(pp) * sign(hp);
                const int e = P[pp[0]], f = P[pp[1]], h0 = H[hp[0]], h1 = H[hp[1]], h2 = H[hp[2]];
                ra += sg * X2[f + v * (h0 + o * h1)] * T1[e + v * h2];
                rb += sg * T2[e + v * (f + v * (h0 + o * h1))] * X1[h2];
              } while (std::next_permutation(hp.begin(), hp.end()));
            } while (std::next_permutation(pp.begin(), pp.end()));
            const int64_t at = a + v * (b + v * (i + o * (j + o * k)));
            EXPECT_NEAR(R3a[at], x * ra / 2.0, 1e-12);  // X2's hole pair
            EXPECT_NEAR(R3b[at], x * rb / 4.0, 1e-12);  // T2's particle and hole pairs
          }
  for (int64_t at = 0; at < n4; ++at) {
    int64_t r = at;
    int P[3], H[4];
    for (int& q : P) q = static_cast<int>(r % v), r /= v;
    for (int& q : H) q = static_cast<int>(r % o), r /= o;
    double ref = 0.0;
    std::vector<int> pp = p3;
    do {
      std::vector<int> hp = p4;
      do {
        const double sg = sign(pp) * sign(hp);
        ref += sg * T2[P[pp[0]] + v * (P[pp[1]] + v * (H[hp[0]] + o * H[hp[1]]))] *
               X2[P[pp[2]] + v * (H[hp[2]] + o * H[hp[3]])];
      } while (std::next_permutation(hp.begin(), hp.end()));
    } while (std::next_permutation(pp.begin(), pp.end()));
    EXPECT_NEAR(R4[at], x * ref / 8.0, 1e-12) << at;  // T2's two pairs, X2's hole pair
  }
  // (c) alpha orbitals first among the holes and the particles.
  const int oa = 3, ob = 2, va = 2, vb = 3, so = oa + ob, sv = va + vb;
  const std::vector<double> T1a = random(va * oa), T1b = random(vb * ob), X1a = random(oa), X1b = random(ob);
  std::vector<double> T1s(sv * so, 0.0), X1s(so), R2s(sv * so * so, 0.0);
  for (int i = 0; i < oa; ++i) {
    X1s[i] = X1a[i];
    for (int a = 0; a < va; ++a) T1s[a + sv * i] = T1a[a + va * i];
  }
  for (int i = 0; i < ob; ++i) {
    X1s[oa + i] = X1b[i];
    for (int a = 0; a < vb; ++a) T1s[va + a + sv * (oa + i)] = T1b[a + vb * i];
  }
  sci_T1TI1(R2s.data(), T1s.data(), X1s.data(), so, sv, x);
  std::vector<double> Raa(va * oa * oa, 0.0), Rbb(vb * ob * ob, 0.0), Rab(va * oa * ob, 0.0), Rba(vb * ob * oa, 0.0);
  uci_T1TI1(Raa.data(), Rbb.data(), Rab.data(), Rba.data(), T1a.data(), T1b.data(), x, X1a.data(), X1b.data(), oa, ob,
            va, vb);
  auto S = [&](int a, int i, int j) { return R2s[a + sv * (i + so * j)]; };
  for (int a = 0; a < va; ++a)
    for (int i = 0; i < oa; ++i) {
      for (int j = 0; j < oa; ++j) EXPECT_NEAR(Raa[a + va * (i + oa * j)], S(a, i, j), 1e-14);
      for (int j = 0; j < ob; ++j) EXPECT_NEAR(Rab[a + va * (i + oa * j)], S(a, i, oa + j), 1e-14);
    }
  for (int b = 0; b < vb; ++b)
    for (int i = 0; i < ob; ++i) {
      for (int j = 0; j < ob; ++j) EXPECT_NEAR(Rbb[b + vb * (i + ob * j)], S(va + b, oa + i, oa + j), 1e-14);
      for (int j = 0; j < oa; ++j) EXPECT_NEAR(Rba[b + vb * (i + ob * j)], S(va + b, oa + i, j), 1e-14);
    }
}


// The amplitude-dressed hole terms: on antisymmetric arrays sci_HI1T12 and
// sci_HI1T21 are sci_HI1T3 of the 3h2p products sci_T1TI2 and sci_TI1T2 (the
// route they avoid), sci_HI2T12 is sci_HI2T3 of the former and sci_HI2T21
// of the latter but for half its Fvo X1 term, sci_HI2T22 the level-4 block
// of H on the 4h3p product of sci_T2TI2, sci_HI1T21_n5 equals sci_HI1T21, and the unrestricted
// forms give the spin-orbital terms of the arrays their blocks stand for
// (Noa != Nob, Nva != Nvb).
TEST_F(Cisd, DressedHoleTermsAreTheHoleBlockOnTheProducts) {
  std::mt19937 gen(23);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Antisymmetric doubles (a,b,i,j) and 2h1p (a;i,j) arrays over counts v, o.
  auto doubles = [&](int64_t v, int64_t o) {
    std::vector<double> t(v * v * o * o), d(t.size());
    for (double& x : t) x = u(gen);
    auto at = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return a + v * (b + v * (i + o * j)); };
    for (int64_t a = 0; a < v; ++a)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t i = 0; i < o; ++i)
          for (int64_t j = 0; j < o; ++j)
            d[at(a, b, i, j)] = t[at(a, b, i, j)] - t[at(b, a, i, j)] - t[at(a, b, j, i)] + t[at(b, a, j, i)];
    return d;
  };
  auto hole_pairs = [&](int64_t v, int64_t o) {
    std::vector<double> t(v * o * o), d(t.size());
    for (double& x : t) x = u(gen);
    for (int64_t a = 0; a < v; ++a)
      for (int64_t i = 0; i < o; ++i)
        for (int64_t j = 0; j < o; ++j) d[a + v * (i + o * j)] = t[a + v * (i + o * j)] - t[a + v * (j + o * i)];
    return d;
  };
  auto random = [&](int64_t n) {
    std::vector<double> v(n);
    for (double& x : v) x = u(gen);
    return v;
  };
  {
    const int No = 4, Nv = 3;
    const std::vector<double> R = doubles(Nv, No), A2 = doubles(Nv, No), X2 = hole_pairs(Nv, No);
    const std::vector<double> T1 = random(Nv * No), X1 = random(No);
    const int64_t n3 = int64_t{Nv} * Nv * No * No * No;
    for (int term = 0; term < 2; ++term) {
      std::vector<double> X3(n3, 0.0), want(No, 0.3), got(No, 0.3), n5(No, 0.3);
      if (term == 0) {
        sci_T1TI2(X3.data(), T1.data(), X2.data(), No, Nv, 1.0);
        sci_HI1T12(got.data(), T1.data(), X2.data(), R.data(), No, Nv, 0.6);
      } else {
        sci_TI1T2(X3.data(), X1.data(), A2.data(), No, Nv, 1.0);
        sci_HI1T21(got.data(), A2.data(), X1.data(), R.data(), No, Nv, 0.6);
        sci_HI1T21_n5(n5.data(), A2.data(), X1.data(), R.data(), No, Nv, 0.6);
      }
      std::vector<double> h(No, 0.0);
      sci_HI1T3(h.data(), X3.data(), R.data(), No, Nv);
      for (int i = 0; i < No; ++i) {
        EXPECT_NEAR(got[i], 0.3 + 0.6 * h[i], 1e-12) << term << " " << i;
        if (term == 1) {
          EXPECT_NEAR(n5[i], got[i], 1e-12) << i;
        }
      }
      EXPECT_GT(std::abs(h[0]), 1e-3);
    }
  }
  {
    // The 2h1p term: the route through the 3h2p product adds the Fx term
    // with twice the weight.
    const int No = 4, Nv = 3;
    const int64_t o = No, v = Nv;
    const std::vector<double> A2 = doubles(Nv, No), X1 = random(No), Fvo = random(v * o);
    std::vector<double> Rvooo(v * o * o * o), Rvvvo(v * v * v * o);
    {
      const std::vector<double> t = random(v * o * o * o), w = random(v * v * v * o);
      for (int64_t a = 0; a < v; ++a)
        for (int64_t i = 0; i < o; ++i)
          for (int64_t j = 0; j < o; ++j)
            for (int64_t k = 0; k < o; ++k)
              Rvooo[a + v * (i + o * (j + o * k))] = t[a + v * (i + o * (j + o * k))] - t[a + v * (i + o * (k + o * j))];
      for (int64_t a = 0; a < v; ++a)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t c = 0; c < v; ++c)
            for (int64_t i = 0; i < o; ++i)
              Rvvvo[a + v * (b + v * (c + v * i))] = w[a + v * (b + v * (c + v * i))] - w[b + v * (a + v * (c + v * i))];
    }
    {
      // From the singles and the 2h1p vector: exactly the route.
      const std::vector<double> T1 = random(v * o), X2 = hole_pairs(Nv, No);
      std::vector<double> X3(v * v * o * o * o, 0.0), route(v * o * o, 0.0), got(v * o * o, 0.0);
      sci_T1TI2(X3.data(), T1.data(), X2.data(), No, Nv, 1.0);
      sci_HI2T3(route.data(), X3.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), No, Nv);
      sci_HI2T12(got.data(), T1.data(), X2.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), 1.0, No, Nv);
      for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], route[k], 1e-12) << k;
      EXPECT_GT(std::abs(route[1 + v * (0 + o * 2)]), 1e-3);
    }
    std::vector<double> X3(v * v * o * o * o, 0.0), route(v * o * o, 0.0), got(v * o * o, 0.0);
    sci_TI1T2(X3.data(), X1.data(), A2.data(), No, Nv, 1.0);
    sci_HI2T3(route.data(), X3.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), No, Nv);
    sci_HI2T21(got.data(), A2.data(), X1.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), 1.0, No, Nv);
    for (int64_t j = 0; j < o; ++j)
      for (int64_t i = 0; i < o; ++i)
        for (int64_t a = 0; a < v; ++a) {
          double fx = 0.0;
          for (int64_t b = 0; b < v; ++b) {
            double f = 0.0;
            for (int64_t l = 0; l < o; ++l) f += Fvo[b + v * l] * X1[l];
            fx += f * A2[a + v * (b + v * (i + o * j))];
          }
          EXPECT_NEAR(got[a + v * (i + o * j)] - route[a + v * (i + o * j)], 0.5 * fx, 1e-12) << a << i << j;
        }
    EXPECT_GT(std::abs(route[1 + v * (0 + o * 2)]), 1e-3);
  }
  {
    // The 2h1p term from A2 and X2: the level-4 to level-2 block of H,
    // R2(a;i,j) += 1/4 sum X4(a,b,c;i,j,k,l) Rvvoo(b,c,k,l), on the 4h3p
    // product of A2 and X2; four holes at least, else it vanishes.
    for (int No : {3, 4}) {
      const int Nv = 3;
      const int64_t o = No, v = Nv;
      const std::vector<double> R = doubles(Nv, No), A2 = doubles(Nv, No), X2 = hole_pairs(Nv, No);
      std::vector<double> X4(v * v * v * o * o * o * o, 0.0), route(v * o * o, 0.0), got(v * o * o, 0.0);
      sci_T2TI2(X4.data(), A2.data(), X2.data(), No, Nv, 1.0);
      for (int64_t j = 0; j < o; ++j)
        for (int64_t i = 0; i < o; ++i)
          for (int64_t a = 0; a < v; ++a) {
            double t = 0.0;
            for (int64_t l = 0; l < o; ++l)
              for (int64_t k = 0; k < o; ++k)
                for (int64_t c = 0; c < v; ++c)
                  for (int64_t b = 0; b < v; ++b)
                    t += X4[a + v * (b + v * (c + v * (i + o * (j + o * (k + o * l)))))] * R[b + v * (c + v * (k + o * l))];
            route[a + v * (i + o * j)] = 0.25 * t;
          }
      sci_HI2T22(got.data(), A2.data(), X2.data(), R.data(), No, Nv, 1.0);
      double most = 0.0;
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k], route[k], 1e-12) << No << " " << k;
        most = std::max(most, std::abs(route[k]));
      }
      if (No == 4) {
        EXPECT_GT(most, 1e-3);
      } else {
        EXPECT_EQ(most, 0.0);
      }
    }
  }
  // Unrestricted against assembled spin orbitals: alpha first among holes and particles.
  const int oa = 3, ob = 2, va = 2, vb = 3, so = oa + ob, sv = va + vb;
  const std::vector<double> Raa = doubles(va, oa), Rbb = doubles(vb, ob), Rab = random(va * vb * oa * ob);
  const std::vector<double> Aaa = doubles(va, oa), Abb = doubles(vb, ob), Aab = random(va * vb * oa * ob);
  const std::vector<double> Xaa = hole_pairs(va, oa), Xbb = hole_pairs(vb, ob), Xab = random(va * oa * ob),
                            Xba = random(vb * ob * oa);
  const std::vector<double> T1a = random(va * oa), T1b = random(vb * ob), X1a = random(oa), X1b = random(ob);
  auto assemble = [&](const std::vector<double>& aa, const std::vector<double>& bb, const std::vector<double>& ab) {
    std::vector<double> d(int64_t{sv} * sv * so * so, 0.0);
    auto at = [&](int a, int b, int i, int j) { return a + sv * (b + int64_t{sv} * (i + int64_t{so} * j)); };
    for (int a = 0; a < va; ++a)
      for (int b = 0; b < va; ++b)
        for (int i = 0; i < oa; ++i)
          for (int j = 0; j < oa; ++j) d[at(a, b, i, j)] = aa[a + va * (b + va * (i + oa * j))];
    for (int a = 0; a < vb; ++a)
      for (int b = 0; b < vb; ++b)
        for (int i = 0; i < ob; ++i)
          for (int j = 0; j < ob; ++j) d[at(va + a, va + b, oa + i, oa + j)] = bb[a + vb * (b + vb * (i + ob * j))];
    for (int a = 0; a < va; ++a)
      for (int B = 0; B < vb; ++B)
        for (int i = 0; i < oa; ++i)
          for (int J = 0; J < ob; ++J) {
            const double x = ab[a + va * (B + vb * (i + oa * J))];
            d[at(a, va + B, i, oa + J)] = x;
            d[at(va + B, a, i, oa + J)] = -x;
            d[at(a, va + B, oa + J, i)] = -x;
            d[at(va + B, a, oa + J, i)] = x;
          }
    return d;
  };
  const std::vector<double> Rs = assemble(Raa, Rbb, Rab), As = assemble(Aaa, Abb, Aab);
  std::vector<double> Xs(int64_t{sv} * so * so, 0.0), T1s(sv * so, 0.0), X1s(so);
  auto xat = [&](int a, int i, int j) { return a + sv * (i + int64_t{so} * j); };
  for (int a = 0; a < va; ++a)
    for (int i = 0; i < oa; ++i) {
      T1s[a + sv * i] = T1a[a + va * i];
      for (int j = 0; j < oa; ++j) Xs[xat(a, i, j)] = Xaa[a + va * (i + oa * j)];
      for (int J = 0; J < ob; ++J) {
        Xs[xat(a, i, oa + J)] = Xab[a + va * (i + oa * J)];
        Xs[xat(a, oa + J, i)] = -Xab[a + va * (i + oa * J)];
      }
    }
  for (int A = 0; A < vb; ++A)
    for (int I = 0; I < ob; ++I) {
      T1s[va + A + sv * (oa + I)] = T1b[A + vb * I];
      for (int J = 0; J < ob; ++J) Xs[xat(va + A, oa + I, oa + J)] = Xbb[A + vb * (I + ob * J)];
      for (int j = 0; j < oa; ++j) {
        Xs[xat(va + A, oa + I, j)] = Xba[A + vb * (I + ob * j)];
        Xs[xat(va + A, j, oa + I)] = -Xba[A + vb * (I + ob * j)];
      }
    }
  for (int i = 0; i < oa; ++i) X1s[i] = X1a[i];
  for (int I = 0; I < ob; ++I) X1s[oa + I] = X1b[I];
  for (int term = 0; term < 2; ++term) {
    std::vector<double> Rs1(so, 0.0), R1a(oa, 0.0), R1b(ob, 0.0);
    if (term == 0) {
      sci_HI1T12(Rs1.data(), T1s.data(), Xs.data(), Rs.data(), so, sv, 0.8);
      uci_HI1T12(R1a.data(), R1b.data(), T1a.data(), T1b.data(), Xaa.data(), Xbb.data(), 0.8, Xab.data(), Xba.data(),
                 Raa.data(), Rbb.data(), Rab.data(), oa, ob, va, vb);
    } else {
      sci_HI1T21(Rs1.data(), As.data(), X1s.data(), Rs.data(), so, sv, 0.8);
      uci_HI1T21(R1a.data(), R1b.data(), Aaa.data(), Abb.data(), Aab.data(), X1a.data(), 0.8, X1b.data(), Raa.data(),
                 Rbb.data(), Rab.data(), oa, ob, va, vb);
    }
    for (int i = 0; i < oa; ++i) EXPECT_NEAR(R1a[i], Rs1[i], 1e-12) << term << " " << i;
    for (int I = 0; I < ob; ++I) EXPECT_NEAR(R1b[I], Rs1[oa + I], 1e-12) << term << " " << I;
  }
  {
    // The unrestricted 2h1p term from A2 and X2 (five holes: four distinct ones exist).
    std::vector<double> R2s(int64_t{sv} * so * so, 0.0), Qaa(int64_t{va} * oa * oa, 0.0), Qbb(int64_t{vb} * ob * ob, 0.0),
        Qab(int64_t{va} * oa * ob, 0.0), Qba(int64_t{vb} * ob * oa, 0.0);
    sci_HI2T22(R2s.data(), As.data(), Xs.data(), Rs.data(), so, sv, 0.8);
    uci_HI2T22(Qaa.data(), Qbb.data(), Qab.data(), Qba.data(), Aaa.data(), Abb.data(), 0.8, Aab.data(), Xaa.data(),
               Xbb.data(), Xab.data(), Xba.data(), Raa.data(), Rbb.data(), Rab.data(), oa, ob, va, vb);
    auto S = [&](int a, int i, int j) { return R2s[a + sv * (i + int64_t{so} * j)]; };
    double most = 0.0;
    for (int a = 0; a < va; ++a)
      for (int i = 0; i < oa; ++i) {
        for (int j = 0; j < oa; ++j) EXPECT_NEAR(Qaa[a + va * (i + oa * j)], S(a, i, j), 1e-12);
        for (int J = 0; J < ob; ++J) EXPECT_NEAR(Qab[a + va * (i + oa * J)], S(a, i, oa + J), 1e-12);
      }
    for (int A = 0; A < vb; ++A)
      for (int I = 0; I < ob; ++I) {
        for (int J = 0; J < ob; ++J) EXPECT_NEAR(Qbb[A + vb * (I + ob * J)], S(va + A, oa + I, oa + J), 1e-12);
        for (int j = 0; j < oa; ++j) {
          EXPECT_NEAR(Qba[A + vb * (I + ob * j)], S(va + A, oa + I, j), 1e-12);
          most = std::max(most, std::abs(S(va + A, oa + I, j)));
        }
      }
    EXPECT_GT(most, 1e-3);
  }
}


// The unrestricted 2h1p terms from A2 and X1 and from T1 and X2 on the
// blocks of an open-shell model (integrals built per spin block) against the
// spin-orbital terms on the model's spin-orbital blocks, the amplitudes and
// vectors assembled from spin blocks.
TEST_F(Cisd, UnrestrictedDressedHoleTermIsTheSpinOrbitalTerm) {
  const MoModel m(2, 3, false, 41);
  const SpinModel s(m, 3);
  const int oa = 2, ob = 1, va = m.M - oa, vb = m.M - ob, so = s.no, sv = s.nv;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto random = [&](int64_t n) {
    std::vector<double> v(n);
    for (double& x : v) x = u(gen);
    return v;
  };
  auto anti = [&](int64_t v, int64_t o) {
    const std::vector<double> t = random(v * v * o * o);
    std::vector<double> d(t.size());
    auto at = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return a + v * (b + v * (i + o * j)); };
    for (int64_t a = 0; a < v; ++a)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t i = 0; i < o; ++i)
          for (int64_t j = 0; j < o; ++j)
            d[at(a, b, i, j)] = t[at(a, b, i, j)] - t[at(b, a, i, j)] - t[at(a, b, j, i)] + t[at(b, a, j, i)];
    return d;
  };
  const std::vector<double> Aaa = anti(va, oa), Abb = anti(vb, ob), Aab = random(int64_t{va} * vb * oa * ob);
  const std::vector<double> X1a = random(oa), X1b = random(ob);
  std::vector<double> As(int64_t{sv} * sv * so * so, 0.0), X1s(so);
  auto at = [&](int a, int b, int i, int j) { return a + sv * (b + int64_t{sv} * (i + int64_t{so} * j)); };
  for (int a = 0; a < va; ++a)
    for (int b = 0; b < va; ++b)
      for (int i = 0; i < oa; ++i)
        for (int j = 0; j < oa; ++j) As[at(a, b, i, j)] = Aaa[a + va * (b + va * (i + oa * j))];
  for (int a = 0; a < vb; ++a)
    for (int b = 0; b < vb; ++b)
      for (int i = 0; i < ob; ++i)
        for (int j = 0; j < ob; ++j) As[at(va + a, va + b, oa + i, oa + j)] = Abb[a + vb * (b + vb * (i + ob * j))];
  for (int a = 0; a < va; ++a)
    for (int B = 0; B < vb; ++B)
      for (int i = 0; i < oa; ++i)
        for (int J = 0; J < ob; ++J) {
          const double x = Aab[a + va * (B + vb * (i + oa * J))];
          As[at(a, va + B, i, oa + J)] = x;
          As[at(va + B, a, i, oa + J)] = -x;
          As[at(a, va + B, oa + J, i)] = -x;
          As[at(va + B, a, oa + J, i)] = x;
        }
  for (int i = 0; i < oa; ++i) X1s[i] = X1a[i];
  for (int I = 0; I < ob; ++I) X1s[oa + I] = X1b[I];
  std::vector<double> R2s(int64_t{sv} * so * so, 0.0);
  sci_HI2T21(R2s.data(), As.data(), X1s.data(), s.block("vo").data(), s.block("vooo").data(), s.block("vvvo").data(),
             0.7, so, sv);
  std::vector<double> Raa(int64_t{va} * oa * oa, 0.0), Rbb(int64_t{vb} * ob * ob, 0.0), Rab(int64_t{va} * oa * ob, 0.0),
      Rba(int64_t{vb} * ob * oa, 0.0);
  const std::vector<double> Fa = spin_block(s, "vo", "aa"), Fb = spin_block(s, "vo", "bb");
  const std::vector<double> Oaa = spin_block(s, "vooo", "aa"), Obb = spin_block(s, "vooo", "bb"),
                            Oab = spin_block(s, "vooo", "ab"), Oba = spin_block(s, "vooo", "ba");
  const std::vector<double> Vaa = spin_block(s, "vvvo", "aa"), Vbb = spin_block(s, "vvvo", "bb"),
                            Vab = spin_block(s, "vvvo", "ab"), Vba = spin_block(s, "vvvo", "ba");
  uci_HI2T21(Raa.data(), Rbb.data(), Rab.data(), Rba.data(), Aaa.data(), Abb.data(), 0.7, Aab.data(), X1a.data(),
             X1b.data(), Fa.data(), Fb.data(), Oaa.data(), Obb.data(), Oab.data(), Oba.data(), Vaa.data(), Vbb.data(),
             Vab.data(), Vba.data(), oa, ob, va, vb);
  // And the term from T1 and X2 on the same blocks, added to the same accumulators.
  const std::vector<double> T1a = random(int64_t{va} * oa), T1b = random(int64_t{vb} * ob);
  std::vector<double> Xaa(int64_t{va} * oa * oa), Xbb(int64_t{vb} * ob * ob);
  const std::vector<double> Xab = random(int64_t{va} * oa * ob), Xba = random(int64_t{vb} * ob * oa);
  for (int a = 0; a < va; ++a)
    for (int i = 0; i < oa; ++i)
      for (int j = 0; j < oa; ++j) Xaa[a + va * (i + oa * j)] = (i < j ? 1.0 : i > j ? -1.0 : 0.0) * (0.3 + a - i * j);
  for (int a = 0; a < vb; ++a)
    for (int i = 0; i < ob; ++i)
      for (int j = 0; j < ob; ++j) Xbb[a + vb * (i + ob * j)] = 0.0;  // one beta hole
  std::vector<double> T1s(int64_t{sv} * so, 0.0), X2s(int64_t{sv} * so * so, 0.0);
  for (int i = 0; i < oa; ++i)
    for (int a = 0; a < va; ++a) T1s[a + sv * i] = T1a[a + va * i];
  for (int I = 0; I < ob; ++I)
    for (int A = 0; A < vb; ++A) T1s[va + A + sv * (oa + I)] = T1b[A + vb * I];
  auto x2at = [&](int a, int i, int j) { return a + sv * (i + int64_t{so} * j); };
  for (int a = 0; a < va; ++a)
    for (int i = 0; i < oa; ++i) {
      for (int j = 0; j < oa; ++j) X2s[x2at(a, i, j)] = Xaa[a + va * (i + oa * j)];
      for (int J = 0; J < ob; ++J) {
        X2s[x2at(a, i, oa + J)] = Xab[a + va * (i + oa * J)];
        X2s[x2at(a, oa + J, i)] = -Xab[a + va * (i + oa * J)];
      }
    }
  for (int A = 0; A < vb; ++A)
    for (int I = 0; I < ob; ++I)
      for (int j = 0; j < oa; ++j) {
        X2s[x2at(va + A, oa + I, j)] = Xba[A + vb * (I + ob * j)];
        X2s[x2at(va + A, j, oa + I)] = -Xba[A + vb * (I + ob * j)];
      }
  sci_HI2T12(R2s.data(), T1s.data(), X2s.data(), s.block("vo").data(), s.block("vooo").data(), s.block("vvvo").data(),
             0.9, so, sv);
  uci_HI2T12(Raa.data(), Rbb.data(), Rab.data(), Rba.data(), T1a.data(), T1b.data(), 0.9, Xaa.data(), Xbb.data(),
             Xab.data(), Xba.data(), Fa.data(), Fb.data(), Oaa.data(), Obb.data(), Oab.data(), Oba.data(), Vaa.data(),
             Vbb.data(), Vab.data(), Vba.data(), oa, ob, va, vb);
  auto S = [&](int a, int i, int j) { return R2s[a + sv * (i + int64_t{so} * j)]; };
  double most = 0.0;
  for (int a = 0; a < va; ++a)
    for (int i = 0; i < oa; ++i) {
      for (int j = 0; j < oa; ++j) EXPECT_NEAR(Raa[a + va * (i + oa * j)], S(a, i, j), 1e-12);
      for (int J = 0; J < ob; ++J) EXPECT_NEAR(Rab[a + va * (i + oa * J)], S(a, i, oa + J), 1e-12);
    }
  for (int A = 0; A < vb; ++A)
    for (int I = 0; I < ob; ++I) {
      for (int J = 0; J < ob; ++J) EXPECT_NEAR(Rbb[A + vb * (I + ob * J)], S(va + A, oa + I, oa + J), 1e-12);
      for (int j = 0; j < oa; ++j) {
        EXPECT_NEAR(Rba[A + vb * (I + ob * j)], S(va + A, oa + I, j), 1e-12);
        most = std::max(most, std::abs(S(va + A, oa + I, j)));
      }
    }
  EXPECT_GT(most, 1e-3);
}


// The closed-shell dressed hole terms are the spin-orbital terms of the
// alpha-hole component they stand for: X1 on the alpha holes, the 2h1p
// vector X2so(a alpha; i alpha, j alpha) = X2(a;i,j) - X2(a;j,i) and
// X2so(a beta; i beta, j alpha) = X2(a;i,j) (its metric 2 X - X~), T1 on
// both spins, the pair-symmetric doubles A2 as the closed-shell amplitudes.
TEST_F(Cisd, RestrictedDressedHoleTermsAreTheAlphaHoleTerms) {
  const MoModel m(2, 3, false, 43);
  const SpinModel s(m);
  const int No = m.No, Nv = m.Nv, so = s.no, sv = s.nv;
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto random = [&](int64_t n) {
    std::vector<double> v(n);
    for (double& x : v) x = u(gen);
    return v;
  };
  const int64_t o = No, v = Nv;
  const std::vector<double> T1 = random(v * o), X1 = random(o), X2 = random(v * o * o);
  std::vector<double> A2(v * v * o * o);
  {
    const std::vector<double> t = random(v * v * o * o);
    for (int64_t a = 0; a < v; ++a)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t i = 0; i < o; ++i)
          for (int64_t j = 0; j < o; ++j)
            A2[a + v * (b + v * (i + o * j))] = t[a + v * (b + v * (i + o * j))] + t[b + v * (a + v * (j + o * i))];
  }
  // Spin orbitals: occupied alpha then beta, virtual alpha then beta.
  std::vector<double> T1s(int64_t{sv} * so, 0.0), X1s(so, 0.0), X2s(int64_t{sv} * so * so, 0.0),
      A2s(int64_t{sv} * sv * so * so, 0.0);
  for (int i = 0; i < No; ++i) {
    X1s[i] = X1[i];
    for (int a = 0; a < Nv; ++a) T1s[a + sv * i] = T1s[Nv + a + sv * (No + i)] = T1[a + v * i];
  }
  auto x2 = [&](int a, int i, int j) -> double& { return X2s[a + sv * (i + int64_t{so} * j)]; };
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j) {
        const double r = X2[a + v * (i + o * j)];
        x2(a, i, j) = r - X2[a + v * (j + o * i)];
        x2(Nv + a, No + i, j) = r;
        x2(Nv + a, j, No + i) = -r;
      }
  auto a2 = [&](int a, int b, int i, int j) -> double& {
    return A2s[a + sv * (b + int64_t{sv} * (i + int64_t{so} * j))];
  };
  auto A = [&](int a, int b, int i, int j) { return A2[a + v * (b + v * (i + o * j))]; };
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) {
          a2(a, b, i, j) = a2(Nv + a, Nv + b, No + i, No + j) = A(a, b, i, j) - A(b, a, i, j);
          a2(a, Nv + b, i, No + j) = A(a, b, i, j);
          a2(Nv + b, a, i, No + j) = -A(a, b, i, j);
          a2(a, Nv + b, No + j, i) = -A(a, b, i, j);
          a2(Nv + b, a, No + j, i) = A(a, b, i, j);
        }
  const std::vector<double> Rs = s.block("vvoo"), Rr = m.block("vvoo");
  for (int term = 0; term < 2; ++term) {
    std::vector<double> got(No, 0.0), want(so, 0.0);
    if (term == 0) {
      rci_HI1T12(got.data(), T1.data(), X2.data(), Rr.data(), No, Nv, 0.7);
      sci_HI1T12(want.data(), T1s.data(), X2s.data(), Rs.data(), so, sv, 0.7);
    } else {
      rci_HI1T21(got.data(), A2.data(), X1.data(), Rr.data(), No, Nv, 0.7);
      sci_HI1T21(want.data(), A2s.data(), X1s.data(), Rs.data(), so, sv, 0.7);
    }
    for (int i = 0; i < No; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << term << " " << i;
    EXPECT_GT(std::abs(want[0]), 1e-3);
  }
}


// The closed-shell singles-dressed 2h1p term is the beta-hole element
// R2so(a beta; i beta, j alpha) of the spin-orbital term, in the part it
// adds: the Fock group whole (Rvvvo = 0), and with T1 on one hole k0 only
// the eF, Fv and Xt terms on the elements whose holes are not k0 (there the
// Xv terms and Rvooo group vanish). Rvooo enters no element; its blocks print.
TEST_F(Cisd, RestrictedSinglesDressedTermIsTheBetaHoleElement) {
  const MoModel m(3, 2, false, 47);
  const SpinModel s(m);
  const int No = m.No, Nv = m.Nv, so = s.no, sv = s.nv, k0 = 1;
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int64_t o = No, v = Nv;
  std::vector<double> X2(v * o * o), T1full(v * o);
  for (double& y : X2) y = u(gen);
  for (double& y : T1full) y = u(gen);
  std::vector<double> X2s(int64_t{sv} * so * so, 0.0);
  auto x2 = [&](int a, int i, int j) -> double& { return X2s[a + sv * (i + int64_t{so} * j)]; };
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j) {
        const double r = X2[a + v * (i + o * j)];
        x2(a, i, j) = r - X2[a + v * (j + o * i)];
        x2(Nv + a, No + i, j) = r;
        x2(Nv + a, j, No + i) = -r;
      }
  const std::vector<double> Fr = m.Fvo, Fs = s.block("vo"), Ror = m.block("vooo"), Rvr = m.block("vvvo"),
                            Rvs = s.block("vvvo");
  const std::vector<double> zo(int64_t{sv} * so * so * so, 0.0), zv(int64_t{sv} * sv * sv * so, 0.0),
      zvr(v * v * v * o, 0.0);
  for (int part = 0; part < 2; ++part) {
    std::vector<double> T1(T1full);
    if (part == 1)
      for (int i = 0; i < No; ++i)
        if (i != k0)
          for (int a = 0; a < Nv; ++a) T1[a + v * i] = 0.0;
    std::vector<double> T1s(int64_t{sv} * so, 0.0);
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) T1s[a + sv * i] = T1s[Nv + a + sv * (No + i)] = T1[a + v * i];
    std::vector<double> got(v * o * o, 0.0), want(int64_t{sv} * so * so, 0.0);
    testing::internal::CaptureStdout();
    rci_HI2T12(got.data(), T1.data(), X2.data(), Fr.data(), Ror.data(), part == 0 ? zvr.data() : Rvr.data(), 0.7,
               No, Nv);
    const std::string out = testing::internal::GetCapturedStdout();
    sci_HI2T12(want.data(), T1s.data(), X2s.data(), Fs.data(), zo.data(), part == 0 ? zv.data() : Rvs.data(), 0.7,
               so, sv);
    double most = 0.0;
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) {
          if (part == 1 && (i == k0 || j == k0)) continue;
          const double w = want[Nv + a + sv * (No + i + int64_t{so} * j)];
          EXPECT_NEAR(got[a + v * (i + o * j)], w, 1e-12) << part << " " << a << i << j;
          most = std::max(most, std::abs(w));
        }
    EXPECT_GT(most, 1e-2) << part;
    size_t at = 0;
    for (const char* label : {"Quuo:", "Qvvo:", "Qvv:", "Qooo:", "Qo:", "Quuo:", "Qvvo:", "Qoo:"}) {
      at = out.find(std::string(label) + "\n", at);
      ASSERT_NE(at, std::string::npos) << label << "\n" << out;
      ++at;
    }
  }
  // X2 = 0: nothing added.
  std::vector<double> got(v * o * o, 0.0), zero(v * o * o, 0.0);
  testing::internal::CaptureStdout();
  rci_HI2T12(got.data(), T1full.data(), zero.data(), Fr.data(), Ror.data(), Rvr.data(), 0.7, No, Nv);
  testing::internal::GetCapturedStdout();
  for (double y : got) EXPECT_EQ(y, 0.0);
}

// CCSDSD(I) of two electrons: CCSD is exact and the hole and 2h1p space
// holds the whole cation, so every state is a root of its determinant CI.
// Canonical orbitals (Fvo = 0), as on the bench: the factorised 2h1p term
// from tau and X1 carries its Fvo X1 piece with half the weight.
TEST_F(Cisd, CcsdIonisedStatesOfTwoElectronsAreTheCation) {
  const MoModel m(1, 3, true, 5);
  const SpinModel s(m);
  put_spin(s);
  const std::vector<double> exact = determinant_ci(s, 8, false, 1);
  outputs({"Tvo", "Tvvoo"}, 64 * 64);
  double ecc = 0.0;
  testing::internal::CaptureStdout();
  s_ECCSD_2(kSpinIn[0], kSpinIn[1], kSpinIn[2], kSpinIn[3], kSpinIn[4], kSpinIn[5], kSpinIn[6], kSpinIn[7],
            kSpinIn[8], "Tvo", "Tvvoo", &ecc, s.no, s.nv);
  s_ECCSDSDI(kSpinIn, "Tvo", "Tvvoo", s.no, s.nv, s.no + 1);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> e = state_energies(out);
  ASSERT_EQ(static_cast<int>(e.size()), s.no) << out;
  for (double x : e) {
    double nearest = 1e9;
    for (double y : exact) nearest = std::min(nearest, std::abs(x - y));
    EXPECT_LT(nearest, 6e-9) << x << "\n" << out;
  }
  EXPECT_NEAR(e[0], exact[0], 6e-9) << out;
  // The unrestricted form on the same closed shell: the states of both holes.
  const char* in[27] = {"Fooa",    "Foob",    "Fvoa",    "Fvob",    "Fvva",    "Fvvb",    "Rooooaa",
                        "Roooobb", "Rooooab", "Rvoooaa", "Rvooobb", "Rvoooab", "Rvoooba", "Rvvooaa",
                        "Rvvoobb", "Rvvooab", "Rvovoaa", "Rvovobb", "Rvovoab", "Rvovoba", "Rvvvoaa",
                        "Rvvvobb", "Rvvvoab", "Rvvvoba", "Rvvvvaa", "Rvvvvbb", "Rvvvvab"};
  const char* T[5] = {"Tvoa", "Tvob", "Tvvooaa", "Tvvoobb", "Tvvooab"};
  put_unrestricted(s, in);
  outputs({T[0], T[1], T[2], T[3], T[4]}, 64 * 64);
  double E = 0.0;
  testing::internal::CaptureStdout();
  u_ECCSD(in, T, &E, 1, 1, m.M - 1, m.M - 1);
  u_ECCSDSDI(in, T, &E, 1, 1, m.M - 1, m.M - 1, 3, 0);
  const std::string uout = testing::internal::GetCapturedStdout();
  const std::vector<double> u = state_energies(uout);
  ASSERT_EQ(u.size(), 2u) << uout;
  for (double x : u) EXPECT_NEAR(x, exact[0], 6e-9) << uout;
}

// The explicit CCSDSD(I) twin forms e^T x through its 3h2p and 4h3p blocks
// (four electrons: the 4h3p block is in use) and gives the factorised
// driver's states; canonical orbitals, as on the bench.
TEST_F(Cisd, ExplicitCcsdIonisedStatesAreTheFactorisedOnes) {
  const MoModel m(2, 2, true, 17);
  const SpinModel s(m);
  put_spin(s);
  outputs({"Tvo", "Tvvoo"}, 64 * 64);
  double ecc = 0.0;
  testing::internal::CaptureStdout();
  s_ECCSD_2(kSpinIn[0], kSpinIn[1], kSpinIn[2], kSpinIn[3], kSpinIn[4], kSpinIn[5], kSpinIn[6], kSpinIn[7],
            kSpinIn[8], "Tvo", "Tvvoo", &ecc, s.no, s.nv);
  testing::internal::GetCapturedStdout();
  std::vector<double> e[2];
  for (int n7 = 0; n7 < 2; ++n7) {
    testing::internal::CaptureStdout();
    (n7 ? s_ECCSDSDI_n7 : s_ECCSDSDI)(kSpinIn, "Tvo", "Tvvoo", s.no, s.nv, 4);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
    e[n7] = state_energies(out);
    ASSERT_EQ(e[n7].size(), 3u) << out;
    if (n7) {
      // The 4h3p norm of the dressed vector is not zero.
      const size_t at = out.rfind("X4=");
      ASSERT_NE(at, std::string::npos) << out;
      EXPECT_GT(std::stod(out.substr(at + 3)), 1e-5) << out;
    }
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[1][k], e[0][k], 2e-8) << k;
}

// The closed-shell CCSDSD(I) state: with T = 0 every amplitude term
// vanishes and state IE is a CISD(I) root (r_ECISDI's, itself the
// spin-orbital one); on the CCSD amplitudes its E - E0 is measured from
// the CCSD energy.
TEST_F(Cisd, RestrictedCcsdIonisedStateIsTheCisdRootWithoutAmplitudes) {
  const MoModel m(2, 2, false, 9);
  const char* r[9] = {"r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"};
  const char* D[7] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo"};
  put_restricted(m, r);
  double e = 0.0;
  testing::internal::CaptureStdout();
  r_ECISDI(r, D, &e, m.No, m.Nv, 2, 1);
  const std::vector<double> ci = state_energies(testing::internal::GetCapturedStdout());
  ASSERT_EQ(ci.size(), 2u);
  const int64_t Ns = int64_t{m.No} * m.Nv;
  put("T0vo", std::vector<double>(Ns, 0.0));
  put("T0vvoo", std::vector<double>(Ns * Ns, 0.0));
  for (int IE = 1; IE <= 2; ++IE) {
    testing::internal::CaptureStdout();
    r_ECCSDSDI(r, 1e-10, "T0vo", "T0vvoo", &e, m.No, m.Nv, 3, IE);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
    EXPECT_NE(out.find("Qoo:"), std::string::npos);
    EXPECT_NEAR(e, ci[IE - 1], 6e-9) << out;  // ci: the printed 8 decimals
  }
  outputs({"Tvo", "Tvvoo"}, 16 * 16);
  double ecc = 0.0;
  testing::internal::CaptureStdout();
  r_ECCSD(r[0], r[1], r[2], r[3], r[4], r[5], 1e-11, r[6], r[7], r[8], "Tvo", "Tvvoo", &ecc, m.No, m.Nv);
  r_ECCSDSDI(r, 1e-10, "Tvo", "Tvvoo", &e, m.No, m.Nv, 2, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
  const size_t at = out.rfind(" St. ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NEAR(std::stod(out.substr(out.find("E=", at) + 2)), e, 1e-8);
  EXPECT_NEAR(std::stod(out.substr(out.find("E-E0=", at) + 5)), e - ecc, 1e-8) << out;
  EXPECT_GT(std::abs(e - ci[0]), 1e-4);  // the amplitudes dress the state
}

}  // namespace

}  // namespace qv
