// The one-electron Hamiltonian of a small molecule over a parameter set
// whose every table the Hamiltonian reads holds random values: the matrix
// turns with the molecule (the traces of H, H^2, H^3 are unchanged by a
// rotation and a translation), the sum of the terms equals the whole, the
// term-1 layouts agree, and the modes differ as they should.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_kinds.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "models/qm/energy_terms/random_set.hpp"

namespace qv::one_electron_1p_test {
namespace {

using namespace qmp;

using QmOneElectron = test::RandomSet;

const int32_t kZ[4] = {8, 1, 6, 1};
const double kR[12] = {0.0, 0.0, 0.0, 0.0, 1.43, 1.1, 0.3, -2.1, 0.4, -1.2, -0.5, 2.6};

// tr H, tr H^2, tr H^3 of a packed symmetric matrix of order n.
std::vector<double> traces(const std::vector<double>& H, int n) {
  std::vector<double> D(n * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) D[r * n + c] = H[r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r];
  double t1 = 0, t2 = 0, t3 = 0;
  for (int r = 0; r < n; ++r) {
    t1 += D[r * n + r];
    for (int c = 0; c < n; ++c) {
      t2 += D[r * n + c] * D[c * n + r];
      for (int k = 0; k < n; ++k) t3 += D[r * n + c] * D[c * n + k] * D[k * n + r];
    }
  }
  return {t1, t2, t3};
}

TEST_F(QmOneElectron, TurnsWithTheMoleculeForEveryCorrectionKind) {
  // The "m" line gives u kinds 0, 1, 3; kind 2 (the S H S products) is set in the header.
  const struct {
    const char* m;
    bool set2;
    int ukind;
  } kinds[] = {{"m 1 0 0 0", false, -1}, {"m 1 0 fo uo", true, -1}, {"m 1 0 fs uo", true, 2},
               {"m 1 0 fb 0", true, -1}, {"m 1 0 fc uc", false, -1}};
  const double angle = 0.7, ax[3] = {0.36, 0.48, 0.8};  // a unit axis
  double Q[9];
  const double c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Q[3 * i + j] = (i == j ? c : 0.0) + (1 - c) * ax[i] * ax[j];
      const int k = 3 - i - j;
      if (i != j) Q[3 * i + j] += ((i + 1) % 3 == j ? -1.0 : 1.0) * s * ax[k];
    }
  double Rr[12];
  for (int a = 0; a < 4; ++a)
    for (int i = 0; i < 3; ++i) {
      Rr[3 * a + i] = 0.25;
      for (int j = 0; j < 3; ++j) Rr[3 * a + i] += Q[3 * i + j] * kR[3 * a + j];
    }
  for (const auto& k : kinds) {
    char* b = make(k.m, k.set2);
    if (k.ukind >= 0) seti(b, kUKind, k.ukind);
    int32_t T0, T1;
    qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ, b, 4);
    const int n = T0 + T1;
    std::vector<double> H(n * (n + 1) / 2, 7.0), G(H.size(), 7.0);
    qm_Hn_1p(H.data(), kR, kZ, b, 4, 0);
    qm_Hn_1p(G.data(), Rr, kZ, b, 4, 0);
    for (double x : H) EXPECT_NE(x, 7.0);  // every entry written
    const auto t = traces(H, n), tr = traces(G, n);
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(t[q], tr[q], 1e-10 * std::max(1.0, std::fabs(t[q]))) << k.m << " " << q;
    // The whole is the sum of the terms; term 1's layouts agree.
    std::vector<double> S(H.size(), 0.0), F1(T0 * T1), A1;
    qm_H0n_1p(S.data(), kR, kZ, b, 4, 0);
    qm_H1n_1p(S.data(), kR, kZ, b, 4, 0, 0);
    qm_H2n_1p(S.data(), kR, kZ, b, 4, 0);
    EXPECT_EQ(S, H);
    qm_H1n_1p(F1.data(), kR, kZ, b, 4, 1, 0);
    for (int r = 0; r < T0; ++r)
      for (int q = 0; q < T1; ++q) EXPECT_EQ(F1[r * T1 + q], H[(T0 + q) * (T0 + q + 1) / 2 + r]);
    arena_free(b);
  }
}

TEST_F(QmOneElectron, ModesAndFewAtoms) {
  char* b = make("m 1 0 0 0", false);
  int32_t off[9], T0, T1;
  qm_num(off, nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ, b, 4);
  const int n = T0 + T1;
  std::vector<double> H0(n * (n + 1) / 2), H1(H0.size()), H2(H0.size());
  qm_Hn_1p(H0.data(), kR, kZ, b, 4, 0);
  qm_Hn_1p(H1.data(), kR, kZ, b, 4, -1);
  qm_Hn_1p(H2.data(), kR, kZ, b, 4, -2);
  for (double x : H2) EXPECT_EQ(x, 0.0);  // no three-centre kind: nothing left
  // Mode -1 differs only on the atoms' own blocks.
  auto atom_of = [&](int f) {
    for (int a = 0; a < 4; ++a)
      if ((f >= off[a] && f < off[a + 1]) || (f >= off[4 + a] && f < off[5 + a])) return a;
    return -1;
  };
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c)
      if (atom_of(r) != atom_of(c)) {
        EXPECT_EQ(H0[r * (r + 1) / 2 + c], H1[r * (r + 1) / 2 + c]);
      }
  // One atom: its own blocks alone, the one-centre values on the diagonal.
  const int32_t Z1[1] = {6};
  std::vector<double> A(8 * 9 / 2);
  qm_Hn_1p(A.data(), kR, Z1, b, 1, 0);
  const double* fa = reinterpret_cast<const double*>(row(b, kind::fa, type_of(b, 6)));
  EXPECT_EQ(A[0], fa[0]);
  EXPECT_EQ(A[2], fa[1]);
  EXPECT_EQ(A[1], 0.0);
  // F0: symmetric packed over set 0, written everywhere.
  std::vector<double> F(T0 * (T0 + 1) / 2, 7.0);
  qm_F0n_1p(F.data(), kR, kZ, b, 4);
  for (double x : F) EXPECT_NE(x, 7.0);
  arena_free(b);
}

}  // namespace
}  // namespace qv::one_electron_1p_test
