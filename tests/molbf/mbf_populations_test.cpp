// Populations and bond orders in the minimal basis: H2 of one function per
// atom with the doubly occupied bonding combination (bond order 1, charges
// 0, orthonormal and overlapping functions), a spin doublet, one atom, an
// atom without functions, and the pair table unchanged by a translation.
#include "molbf/mbf_populations.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qv::mbf_populations_test {
namespace {

template <class Fn>
std::string printed(Fn f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// H2: f1, f2 with overlap s; (f1 + f2) / sqrt(2 + 2 s) doubly occupied.
struct H2 {
  double s;
  std::vector<double> D, S, SD;  // per spin: D packed, S packed, SD full
  explicit H2(double overlap) : s(overlap) {
    const double x = 1.0 / (2.0 + 2.0 * s);  // one electron of each spin
    D = {x, x, x};
    S = {1.0, s, 1.0};
    const double sd = (1.0 + s) * x;  // (S D)_mn, all four the same
    SD = {sd, sd, sd, sd};
  }
};

const int32_t L1[2] = {0, 0}, one[1] = {1}, zero[1] = {0};
const int32_t* c1[2] = {zero, zero};
const int32_t* o1[2] = {one, one};
const int32_t nc[2] = {0, 0}, no[2] = {1, 1};

TEST(MbfPopulations, H2BondOrderOneChargesZero) {
  for (double s : {0.0, 0.5}) {
    const H2 h(s);
    const double Z[2] = {1.0, 1.0};
    const std::string pop = printed([&] { mbf_pop(h.SD.data(), h.SD.data(), Z, c1, o1, L1, 2); });
    EXPECT_NE(pop.find("  0.00000  0.00000  0.00000  1.00000\n"), std::string::npos) << pop;
    double BO[1] = {0.0};
    printed([&] { mbf_bond(BO, h.SD.data(), h.SD.data(), nc, no, 2); });
    EXPECT_NEAR(BO[0], 1.0, 1e-14);
    const double R[6] = {0, 0, 0, 0, 0, 1.4};
    const int32_t Zn[2] = {1, 1};
    EXPECT_EQ(printed([&] { print_bord(BO, R, Zn, 2); }), "bo>   1   1  1.40000000 1.00000000\n");
    // Pair charges: the atoms' net charges and the bond's overlap charge sum to 0.
    std::vector<double> X(9, 0.0);
    const std::string pairs = printed(
        [&] { mbf_pop2(h.D.data(), h.D.data(), h.S.data(), h.S.data(), X.data(), X.data(), Z, R, nc, no, 2, 1); });
    const double net = 1.0 - 2.0 / (2.0 + 2.0 * s), bond = -2.0 * 2.0 * s / (2.0 + 2.0 * s);
    char want[64];
    std::snprintf(want, sizeof want, " charge\n %8.5lf\n %8.5lf %8.5lf\n", net, bond, net);
    EXPECT_NE(pairs.find(want), std::string::npos) << pairs;
    EXPECT_NEAR(2 * net + bond, 0.0, 1e-15);
  }
}

TEST(MbfPopulations, SpinOneAtomAndEmptyAtom) {
  // An H atom with one alpha electron: spin 1.
  const double SDa[1] = {1.0}, SDb[1] = {0.0}, Z1[1] = {1.0};
  const std::string pop = printed([&] { mbf_pop(SDa, SDb, Z1, c1, o1, L1, 1); });
  EXPECT_NE(pop.find("  0.00000  1.00000  0.00000  1.00000\n"), std::string::npos) << pop;
  EXPECT_NE(printed([&] { mbf_pop1(SDa, SDb, Z1, nc, no, 1); }).find("  0.00000  1.00000\n"), std::string::npos);
  // One atom: an empty bond triangle, no bond lines.
  double BO[1] = {7.0};
  EXPECT_EQ(printed([&] { mbf_bond(BO, SDa, SDb, nc, no, 1); }), " bond:\n");
  const double R[3] = {0, 0, 0};
  const int32_t Zn[1] = {1};
  EXPECT_EQ(printed([&] { print_bord(BO, R, Zn, 1); }), "");
  // A ghost-like atom without functions lists its nuclear charge.
  const int32_t Lg[2] = {0, -1};
  const double Z2[2] = {1.0, 2.0};
  const std::string ghost = printed([&] { mbf_pop(SDa, SDb, Z2, c1, o1, Lg, 2); });
  EXPECT_NE(ghost.find("\n  2.00000  0.00000  0.00000\n"), std::string::npos) << ghost;
  EXPECT_EQ(printed([&] { mbf_pop(SDa, SDb, Z2, c1, o1, Lg, 0); }), "   charge   spin     core     L\n");
}

TEST(MbfPopulations, PairTableUnchangedByTranslation) {
  // Two atoms, two functions each, a random symmetric density and moments.
  const int mp = 10;  // M = 4
  const int32_t ncA[2] = {1, 0}, noA[2] = {1, 2};
  std::vector<double> S(mp), D(mp), Db(mp), X(9 * mp);
  for (int k = 0; k < mp; ++k) S[k] = 0.1 * (k % 3) + (k == 0 || k == 2 || k == 5 || k == 9 ? 1.0 : 0.0);
  for (int k = 0; k < mp; ++k) D[k] = 0.05 * ((k * 7) % 5) + 0.1, Db[k] = 0.5 * D[k];
  for (int k = 0; k < 9 * mp; ++k) X[k] = 0.03 * ((k * 11) % 13) - 0.2;
  const double Z[2] = {3.0, 1.0};
  const double R[6] = {0.1, -0.2, 0.3, 1.1, 0.4, -0.5};
  const double t[3] = {0.7, -1.3, 2.1};
  // x -> x + t: X_a += t_a S, X_ab += t_a X_b + t_b X_a + t_a t_b S.
  std::vector<double> Xt(X);
  const int second[3][3] = {{3, 6, 7}, {6, 4, 8}, {7, 8, 5}};
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b)
      for (int k = 0; k < mp; ++k)
        Xt[mp * second[a][b] + k] += t[a] * X[mp * b + k] + t[b] * X[mp * a + k] + t[a] * t[b] * S[k];
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < mp; ++k) Xt[mp * a + k] += t[a] * S[k];
  double Rt[6];
  for (int i = 0; i < 6; ++i) Rt[i] = R[i] + t[i % 3];
  const std::string a =
      printed([&] { mbf_pop2(D.data(), Db.data(), S.data(), S.data(), X.data(), X.data(), Z, R, ncA, noA, 2, 2); });
  const std::string b =
      printed([&] { mbf_pop2(D.data(), Db.data(), S.data(), S.data(), Xt.data(), Xt.data(), Z, Rt, ncA, noA, 2, 2); });
  // The same tables to the printed digits (a last digit may round apart).
  auto numbers = [](const std::string& text) {
    std::vector<double> v;
    for (const char* p = text.c_str(); *p != 0;) {
      char* end = nullptr;
      const double x = std::strtod(p, &end);
      if (end != p && (std::isdigit(static_cast<unsigned char>(p[0])) || p[0] == '-' || p[0] == ' ')) {
        v.push_back(x);
        p = end;
      } else {
        ++p;
      }
    }
    return v;
  };
  const std::vector<double> na = numbers(a), nb = numbers(b);
  ASSERT_EQ(na.size(), nb.size());
  ASSERT_EQ(na.size(), 3u + 3u + 9u + 18u);
  for (size_t i = 0; i < na.size(); ++i) EXPECT_NEAR(na[i], nb[i], 1.5e-4) << i;
}

}  // namespace
}  // namespace qv::mbf_populations_test
