// The CISD drivers against a brute-force determinant CI over the same
// singles-and-doubles space of a model with four electrons in eight spin
// orbitals (where CISD is not yet the full CI), non-canonical so that the
// Fock vo block couples the reference and the singles; the closed-shell
// driver gives the same state, and its densities are the derivatives of
// its energy by the blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/in_core/cisd_drivers.hpp"
#include "correlation/in_core/cisdt_drivers.hpp"
#include "correlation/mo_methods/bench_checks.hpp"
#include "correlation/mo_methods/mo_blocks.hpp"
#include "numlib/numerics/eigen_solver.hpp"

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

// The eigenvalues of H - E(reference) over the determinants at most `level`
// excitations from the reference, H built from h = f - sum_i <pi||qi>;
// with `same_ms` only those with the reference's number of alpha electrons.
std::vector<double> determinant_ci(const SpinModel& s, int level, bool same_ms = false) {
  const uint32_t ref = (1u << s.no) - 1;
  uint32_t alpha = 0;
  for (int p = 0; p < s.n; ++p) alpha |= (s.spin[p] == 0 ? 1u : 0u) << p;
  std::vector<uint32_t> dets;
  std::map<uint32_t, int> at;
  for (uint32_t d = 0; d < (1u << s.n); ++d)
    if (std::popcount(d) == s.no && std::popcount(d & ~ref) <= level &&
        (!same_ms || std::popcount(d & alpha) == std::popcount(ref & alpha))) {
      at[d] = static_cast<int>(dets.size());
      dets.push_back(d);
    }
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
  }
  std::vector<double> A, V(int64_t{N} * N), e(N);
  for (int k = 0; k < N; ++k)
    for (int l = 0; l <= k; ++l) A.push_back(H[k + int64_t{N} * l] - (k == l ? eref : 0.0));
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
