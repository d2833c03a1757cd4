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

#include "control/runtime/arena.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_kinds.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"

namespace qv {
namespace {

using namespace qmp;

class QmOneElectron : public test::QmParameters {
 protected:
  // A set for H (s, p), C (sp, sp), O (sp, sp) with random tables; m the "m" line.
  char* make(const std::string& mline, bool set2) {
    const std::string n2 = set2 ? " 1 " : " ";
    const std::string text = "$qmdata\n" + mline + "\nn 1 0 1" + (set2 ? " 0 " : " ") + "1\nn 6 1 1" + n2 +
                             "2 2\nn 8 1 1" + n2 + "2 4\n$end\n";
    const std::string path = write("s.qm", text);
    FILE* f = std::fopen(path.c_str(), "r");
    char* b = nullptr;
    testing::internal::CaptureStdout();
    qm_input(&b, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    std::mt19937 g(17);
    std::uniform_real_distribution<double> u(0.5, 1.5), s(-0.3, 0.3);
    const int nt = ntypes(b), nc = nclass(b);
    for (int t = 0; t < nt; ++t) {
      setd(getp(b, kind::r0), 8 * t, 3.0);
      for (const LRowKind& k : kLRows) {
        const int L0 = lset(b, t, 0), L1 = lset(b, t, 1), L2 = lset(b, t, 2);
        const int top = k.set == 0 ? L0 : k.set == 1 ? L1 : k.set == 2 ? L2 : std::min(L0, L1);
        for (int x = 0; x < (top + 1) * k.bytes / 8; ++x) setd(row(b, k.byte, t), 8 * x, u(g));
      }
      for (int byte : {kind::bub, kind::bu1b, kind::bu2b, kind::beo, kind::bvb})
        for (int x = 0; x < 2; ++x) setd(getp(b, byte), 16 * t + 8 * x, u(g));
    }
    for (const PairKind& k : kPairs)
      for (int c2 = 0; c2 < nc; ++c2)
        for (int c1 = 0; c1 < nc; ++c1) {
          if (k.symmetric && c1 > c2) continue;
          int lf[3], ls[3];
          for (int q = 0; q < 3; ++q) {
            lf[q] = mset(b, c1, q);
            ls[q] = mset(b, c2, q);
          }
          char* r = row(b, k.byte, pair_entry(k, nc, c1, c2));
          for (int j = 0; j < pair_records(b, k, lf, ls); ++j) {
            char* p = r + 48 * j;
            setd(p, 0, 0.6 + 0.5 * u(g) / 1.5);
            setd(p, 8, s(g));
            setd(p, 16, s(g));
            setd(p, 24, 0.1 * s(g));
            setd(p, 32, 0.1 * u(g));
            seti(p, 40, j % 2);
            seti(p, 44, j % 3);
          }
        }
    for (int byte : {kind::fc, kind::uc}) {
      if (!getp(b, byte)) continue;
      for (int t2 = 0; t2 < nt; ++t2)
        for (int t1 = 0; t1 <= t2; ++t1)
          for (int t3 = 0; t3 < nt; ++t3) {
            const int slot = byte == kind::fc ? 480 + 4 * lset(b, t2, 0) + lset(b, t1, 0) : 496 + lset(b, t3, 0);
            char* r = row(b, byte, nt * tri(t1, t2) + t3);
            for (int j = 0; j < list_count(b, slot); ++j) {
              char* p = r + 296 * j;
              const double d[6] = {0.4, 0.5, 0.3, 1.8, 2.0, 2.4};
              for (int x = 0; x < 6; ++x) setd(p, 8 * x, d[x]);
              for (int x = 6; x < 36; ++x) setd(p, 8 * x, 0.05 * s(g));
              seti(p, 288, 1);
            }
          }
    }
    return b;
  }
};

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
}  // namespace qv
