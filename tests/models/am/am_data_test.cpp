// The AM data-file reader against the record's published byte layout: every
// offset below is a literal of the format, not the layout header's
// constants; basis coefficients against the closed-form radial norm
// 4 pi int r^(2l+2) e^(-2a r^2) dr = pi^(3/2) (2a)^(-3/2) (l = 0),
// (3/2) pi^(3/2) (2a)^(-5/2) (l = 1); the contracted cc-pVDZ functions of the
// example file have unit norm to the six digits of their coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "models/am/am_fixture.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using test::f64;
using test::i32;

constexpr double kPi32 = 5.568327996831708;  // pi^(3/2)

double norm_s(double a) { return 1.0 / std::sqrt(kPi32 * std::pow(2 * a, -1.5)); }
double norm_p(double a) { return 1.0 / std::sqrt(1.5 * kPi32 * std::pow(2 * a, -2.5)); }

constexpr int64_t kElement0 = 224, kElementBytes = 9952;
constexpr int64_t kPair0 = 56744, kPairBytes = 2916712;
constexpr int64_t kTriple0 = 43807424, kTripleBytes = 1058008;

using AmInput = test::AmData;

TEST_F(AmInput, ExampleFileKeepsOnlyTheElementsAskedFor) {
  const std::string path = QV_EXAMPLES_DIR "/am.dat";
  const std::string out = read(path, {1, 3});
  EXPECT_NE(out.find("\n am data file: '" + path + "'\n eq=1 df=0 vo=4 bf=1 nr=4,0 s=1\n *H He *Li (2)\n H He Li\n"),
            std::string::npos)
      << out;
  const auto b = record();
  EXPECT_EQ(i32(b, 0), 2);
  EXPECT_EQ(i32(b, 4 + 4 * 1), 0);   // H
  EXPECT_EQ(i32(b, 4 + 4 * 2), -1);  // He: read, no slot
  EXPECT_EQ(i32(b, 4 + 4 * 3), 1);   // Li
  const int header[7] = {1, 0, 4, 1, 4, 0, 1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(i32(b, 400 + 4 * i), header[i]) << i;
  EXPECT_EQ(i32(b, 260), -1);
  // H: Z, ne_tot, ncore_el, lcore, L, Lv, ncore_fn, no, nv; nprim of l = 0, 1.
  const int h[9] = {1, 1, 0, -1, 0, 1, 0, 1, 4};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(i32(b, kElement0 + 4 * i), h[i]) << i;
  EXPECT_EQ(i32(b, kElement0 + 56), 4);
  EXPECT_EQ(i32(b, kElement0 + 60), 1);
  EXPECT_EQ(f64(b, kElement0 + 216 + 8 * 3), 0.122);
  EXPECT_DOUBLE_EQ(f64(b, kElement0 + 1240), 0.019685 * norm_s(13.01));  // co[0][0]
  EXPECT_EQ(f64(b, kElement0 + 1240 + 8 * 3), 0.0);
  EXPECT_DOUBLE_EQ(f64(b, kElement0 + 2264 + 8 * 3), norm_s(0.122));   // cv[0][3]
  EXPECT_DOUBLE_EQ(f64(b, kElement0 + 2264 + 8 * 32), norm_p(0.727));  // cv[1][0]
  EXPECT_EQ(f64(b, kElement0 + 9944), 1.0);                            // r0
  // Li: the o and v s contractions share nine primitives; each has unit norm.
  const int64_t li = kElement0 + kElementBytes;
  EXPECT_EQ(i32(b, li), 3);
  EXPECT_EQ(i32(b, li + 4), 3);
  EXPECT_EQ(i32(b, li + 56), 9);
  for (int64_t c : {int64_t{1240}, int64_t{2264}}) {
    double norm = 0;
    for (int p = 0; p < 9; ++p)
      for (int q = 0; q < 9; ++q) {
        const double a = f64(b, li + 216 + 8 * p) + f64(b, li + 216 + 8 * q);
        norm += f64(b, li + c + 8 * p) * f64(b, li + c + 8 * q) * kPi32 * std::pow(a, -1.5);
      }
    EXPECT_NEAR(norm, 1.0, 2e-5) << c;
  }
}

TEST_F(AmInput, SmallFileFillsTheFormatOffsets) {
  const std::string out = read(write("small.dat", test::kAmSmall), {1, 3});
  EXPECT_NE(out.find(" *H *Li (2)\n H Li\n"), std::string::npos) << out;
  const auto b = record();
  // Li, slot 1: one core s shell of an all-electron core.
  const int64_t li = kElement0 + kElementBytes;
  EXPECT_EQ(i32(b, li + 8), 2);   // ncore_el
  EXPECT_EQ(i32(b, li + 12), 0);  // lcore
  EXPECT_EQ(i32(b, li + 24), 1);  // ncore_fn
  EXPECT_EQ(f64(b, li + 208), -7.25);
  EXPECT_EQ(f64(b, li + 9944), 1.5);
  EXPECT_EQ(f64(b, li + 9496), -2.5);                          // ec[0][0]
  EXPECT_EQ(f64(b, li + 9432), -0.2);                          // eo[0]
  EXPECT_EQ(f64(b, li + 9464), 0.1);                           // ev[0]
  EXPECT_DOUBLE_EQ(f64(b, li + 3288), 0.9 * norm_s(20.0));     // cc[0][0][0]
  EXPECT_DOUBLE_EQ(f64(b, li + 1240 + 8), 0.8 * norm_s(1.0));  // co[0][1]
  EXPECT_DOUBLE_EQ(f64(b, li + 2264 + 16), norm_s(0.1));       // cv[0][2]
  for (int i = 0; i < 8; ++i) EXPECT_EQ(i32(b, li + 176 + 4 * i), i32(b, 400 + 4 * i)) << i;
  // One-centre blocks: counts, then foo, fvo, ..., goooo at 136.
  const int64_t h1 = 49984, li1 = 49984 + 1352;
  EXPECT_EQ(i32(b, h1), 1);
  EXPECT_EQ(i32(b, h1 + 4), 2);
  EXPECT_EQ(i32(b, h1 + 12), 0);
  EXPECT_EQ(f64(b, h1 + 72 + 8), 0.125);
  EXPECT_EQ(i32(b, li1 + 12), 3);
  EXPECT_EQ(f64(b, li1 + 136 + 16), 0.63);
  // Pair (H, Li) = pair 1: counts, the "eij" record with q = 1 x 1, regions.
  const int64_t p = kPair0 + kPairBytes;
  EXPECT_EQ(i32(b, p), 2);        // sooij
  EXPECT_EQ(i32(b, p + 16), 1);   // fooij
  EXPECT_EQ(i32(b, p + 64), 1);   // gooooiijj
  EXPECT_EQ(i32(b, p + 76), 1);   // gooooijij
  EXPECT_EQ(i32(b, p + 280), 2);
  EXPECT_EQ(f64(b, p + 288), 1.0);
  EXPECT_EQ(f64(b, p + 296), 0.75);
  EXPECT_EQ(f64(b, p + 312), -0.25);
  EXPECT_EQ(i32(b, p + 424 + 144), 0);  // the second sooij record: n = 0
  EXPECT_EQ(f64(b, p + 424 + 144 + 16), 0.4);
  EXPECT_EQ(f64(b, p + 8488 + 24 + 16), 3.0);  // fooij c[2]
  EXPECT_EQ(i32(b, p + 58024), 2);
  EXPECT_EQ(i32(b, p + 58024 + 4), 2);      // m
  EXPECT_EQ(f64(b, p + 58024 + 8), 0.125);  // q
  EXPECT_EQ(f64(b, p + 58024 + 32), 5.0);
  EXPECT_EQ(f64(b, p + 198712 + 24), -6.0);  // gooooijij c[0]
  EXPECT_EQ(i32(b, kPair0), 1);  // pair (H, H)
  // Triple (H, Li; Li): t = 1 x nel + 1 = 3.
  const int64_t t = kTriple0 + 3 * kTripleBytes;
  EXPECT_EQ(i32(b, t), 2);
  EXPECT_EQ(i32(b, t + 12), 0);
  EXPECT_EQ(i32(b, t + 1048 + 4), 2);
  EXPECT_EQ(f64(b, t + 1048 + 24), 0.25);
  EXPECT_EQ(f64(b, t + 1048 + 48), 2.0);
  EXPECT_EQ(f64(b, t + 1048 + 5872 + 40), 3.0);  // the second oo record
}

TEST_F(AmInput, ThreeElementsPlaceTriplesByTheSlotsInUse) {
  // Slots H 0, He 1, Li 2: the triple of pair (He, H) = 1 and Li sits at
  // 3 x 1 + 2 = 5, not 5 x 1 + 2.
  const std::string text = std::string(
      "$am eq=1 df=0 vo=4 bf=1 nr=4,0 s=1\n atom=1 L=0 ne=1 E0=0\n atom=2 L=0 ne=2 E0=0\n"
      " atom=3 L=0 ne=3 E0=0.5\n$end\n$basis\n 1 0 1 1 0 1.0 1.0\n 2 0 1 1 0 2.0 1.0\n 3 0 1 1 0 3.0 1.0\n$end\n"
      "$am3\n atom=2,1,3\n fooij: n=1,1,1 a=1,2 c=7.5\n$end\n");
  read(write("three.dat", text), {1, 2, 3});
  const auto b = record();
  EXPECT_EQ(i32(b, 0), 3);
  EXPECT_EQ(i32(b, kTriple0 + 5 * kTripleBytes), 1);
  EXPECT_EQ(f64(b, kTriple0 + 5 * kTripleBytes + 1048 + 40), 7.5);
  EXPECT_EQ(i32(b, kTriple0 + 7 * kTripleBytes), 0);
}

TEST_F(AmInput, OptionalPartsAndTheirDefaults) {
  // No atom at all: the header is still at 400 .. 427; ecp = 0 reads no
  // "ecp" group; nc = 2, 0, 1 ends the core scan at the zero.
  read(write("empty.dat", "$am eq=3 df=4 vo=5 bf=6 nr=7,8 s=9 ecp=0 $end $basis $end"), {1});
  auto b = record();
  EXPECT_EQ(i32(b, 0), 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(i32(b, 400 + 4 * i), 3 + i);
  EXPECT_EQ(i32(b, 260), 0);
  read(write("core.dat",
             "$am eq=0 df=0 vo=0 bf=0 nr=0,0 s=0\n atom=4 L=0 ne=2 nc=2,0,1 E0=0\n$end\n"
             "$BASIS\n 4 0 2 3 -4.0 -0.5 -0.3\n 1.0 1 0 0\n 2.0 0 1 1\n$end\n"),
       {4});
  b = record();
  EXPECT_EQ(i32(b, kElement0 + 12), 0);           // lcore
  EXPECT_EQ(i32(b, kElement0 + 24), 2);           // ncore_fn
  EXPECT_EQ(i32(b, kElement0 + 8), 4);            // ncore_el
  EXPECT_EQ(f64(b, kElement0 + 9496 + 8), -0.5);  // ec[0][1]
  EXPECT_EQ(f64(b, kElement0 + 9432), -0.3);      // eo[0]
}

TEST_F(AmInput, EffectiveCorePotentialTerms) {
  // Li with one valence electron: two core electrons replaced, channels s, p.
  read(write("ecp.dat",
             "$am eq=0 df=0 vo=0 bf=0 nr=0,0 s=0 ecp=1\n atom=3 L=0 ne=1 E0=0\n$end\n"
             "$basis\n 3 0 1 1 -0.2\n 0.5 1.0\n$end\n"
             "$ecp\n 3 2 2\n 0\n 1 1.5 2 0.5\n 2 -0.5 0 1.0 0.25 1 2.0\n$end\n"),
       {3});
  const auto b = record();
  EXPECT_EQ(i32(b, kElement0 + 12), 1);            // lcore: channels - 1
  EXPECT_EQ(i32(b, kElement0 + 8), 0);             // ncore_el: the core is an ECP
  EXPECT_EQ(i32(b, kElement0 + 88), 1);            // necp[0]
  EXPECT_EQ(i32(b, kElement0 + 92), 2);            // necp[1]
  EXPECT_EQ(f64(b, kElement0 + 9816), 1.5);        // ecp_a[0][0]
  EXPECT_EQ(i32(b, kElement0 + 104), 2);           // ecp_n[0][0]
  EXPECT_EQ(f64(b, kElement0 + 9688 + 40), 2.0);   // ecp_b[1][1]
  EXPECT_EQ(i32(b, kElement0 + 104 + 20), 1);      // ecp_n[1][1]
  EXPECT_EQ(f64(b, kElement0 + 9816 + 40), 0.25);  // ecp_a[1][1]
}

constexpr char kHead[] = "$am eq=0 df=0 vo=0 bf=0 nr=0,0 s=0\n";
constexpr char kBasisH[] = "$basis\n1 0\n 1 1 0.0\n 1.0 1.0\n$end\n";

TEST_F(AmInput, BadFilesStopWithFileLineGroupAndKey) {
  const std::string h = std::string(kHead) + " atom=1 L=0 ne=1 E0=0\n$end\n";
  std::string many_s = h + kBasisH + "$am2\natom=1,1\n";
  for (int i = 0; i < 15; ++i) many_s += "sooij: n=0 a=1\n";
  many_s += "$end\n";
  std::string many_g = h + kBasisH + "$am1\natom=1\ngoooo=1";
  for (int i = 0; i < 17; ++i) many_g += ",1";
  many_g += "\n$end\n";
  const std::string rows[][2] = {
      {"$am eq=0 df=0 vo=0 bf=0\n nr=0,0\n$end\n", "line 2, group am: header value \"s =\" missing"},
      {std::string(kHead) + " atom=55 L=0 ne=1 E0=0\n$end\n", "line 2, group am: atom = 55 is outside 1 .. 54"},
      {std::string(kHead) + "atom=1 L=0 ne=1 E0=0\natom=2 L=0 ne=1 E0=0\natom=3 L=0 ne=1 E0=0\n"
                            "atom=4 L=0 ne=1 E0=0\natom=5 L=0 ne=1 E0=0\natom=6 L=0 ne=1 E0=0\n$end\n",
       "line 7, group am: atom = 6: more than 5 element entries"},
      {std::string(kHead) + " atom=1\n L=1 ne=1 E0=0\n$end\n", "line 3, group am: atom = 1: \"ne =\" needs 2 values"},
      {std::string(kHead) + " atom=1 L=0 ne=1 nc=2,1,1 E0=0\n$end\n",
       "line 2, group am: atom = 1: nc of l = 2 \\(1\\) must be below that of l = 1 \\(1\\)"},
      {std::string(kHead) + " atom=1 L=0 ne=1 nc=7 E0=0\n$end\n", "atom = 1: nc = 7 core shells, at most 6"},
      {std::string(kHead) + " atom=1 L=0 ne=1\n$end\n", "line 2, group am: atom = 1: \"E0 =\" missing"},
      {std::string(kHead) + " atom=1 L=4 ne=1,1,1,1,1 E0=0\n$end\n", "atom = 1: L = 4,-1 outside -1 .. 3"},
      {h + "$basis\n1 0\n 1 2 0.0 0.0\n$end\n",
       "line 6, group basis: atom 1, l = 0: 2 contractions, the "
       "\"am\" entry gives 1"},
      {std::string(kHead) + " atom=1 L=0 ne=1 nc=1 E0=0\n$end\n$basis\n1 0\n 1 2 0.5 0.0\n 1.0 1.0 1.0\n$end\n",
       "group basis: atom 1, l = 0: core shell energy 0.5 is not negative"},
      {h + "$basis\n1 0\n 33 1 0.0\n$end\n", "group basis: atom 1, l = 0: 33 primitives, 1 contractions"},
      {h + "$basis\n$end\n", "group basis: atom 1 has no basis entry"},
      {h, "no group \\$basis"},
      {std::string("$am eq=0 df=0 vo=0 bf=0 nr=0,0 s=0 ecp=1\n atom=1 L=0 ne=1 E0=0\n$end\n") + kBasisH +
           "$ecp\n1 0 5\n$end\n",
       "group ecp: atom 1: 5 channels, at most 4"},
      {h + kBasisH + "$am2\natom=1,1\nsooij: n=3 a=1 c=1,2\n$end\n",
       "line 11, group am2: \"sooij\": n = 3 needs exactly 3 coefficients"},
      {many_s, "line 25, group am2: more than 14 records of \"sooij\""},
      {many_g, "group am1: atom = 1: more than 17 values of \"goooo\""},
      {h + kBasisH + "$am1\natom=1\nfoo=1,2,3,4,5\n$end\n",
       "line 11, group am1: atom = 1: more than 4 values of \"foo\""},
      {h + kBasisH + "$am2\natom=1,1\ngooooiijj: n=0 a=1\n$end\n", "\"gooooiijj\": \"m =\" and \"q =\" expected"},
      {h + kBasisH + "$am2\natom=1,1\nsooji: n=0 a=1\n$end\n", "\"sooji\" is no s or f key"},
      {h + kBasisH + "$am3\natom=1,1,1\nfooij: n=10,1,1 a=1,1\n$end\n", "\"fooij\": n = 10,1,1 outside 0 .. 9"},
      // Numbers that fscanf reads but a parameter file cannot hold.
      {std::string(kHead) + " atom=1 L=0 ne=1 E0=nan\n$end\n", "line 2, group am: E0 = nan is not a finite number"},
      {h + kBasisH + "$am1\natom=1\nfoo=1,1e400\n$end\n", "group am1: foo = inf is not a finite number"},
      {h + kBasisH + "$am2\natom=1,1\nsooij: n=1 a=1e-320 c=1\n$end\n", "group am2: sooij = 9.99989e-321 is not a finite"},
      {h + kBasisH + "$am2\natom=1,1\nsooij: n=1 a=1 c=-inf\n$end\n", "group am2: sooij = -inf is not a finite number"},
  };
  for (const auto& row : rows) {
    const std::string path = write("bad.dat", row[0]);
    int wanted[128] = {};
    for (int z = 1; z <= 6; ++z) wanted[z] = 1;  // five slots fill before the sixth entry
    QV_EXPECT_STOP(am_input(path.c_str(), am_rec::kAmData, wanted), std::string("AM data file '.*bad.dat'.*") + row[1])
        << row[0];
  }
  int wanted[128] = {};
  QV_EXPECT_STOP(am_input((dir_.path() + "/none.dat").c_str(), am_rec::kAmData, wanted), "file '.*none.dat'\\?");
}

}  // namespace
}  // namespace qv
