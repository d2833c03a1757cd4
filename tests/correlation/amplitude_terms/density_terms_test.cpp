// Density contributions: a driver's density blocks are the derivatives of
// its energy with respect to the stored Fock and integral elements, and
// that energy is linear in them, so contracting every block with the
// blocks of a random Hamiltonian (with the permutational symmetry of real
// orbitals) must give the energy formed from the same two vectors by the
// H-times-T kernels:
//   singles-singles  E = (<X|H Y> + <Y|H X>) / 2  through H1T1
//   singles-doubles  E = <X1|H Y2>                through H1T2
//   doubles-doubles  E = (<X|H Y> + <Y|H X>) / 2  through H2T2
// with the inner products of each storage (spin-orbital doubles 1/4 sum,
// unrestricted 1/4 per same-spin block and 1 for ab, restricted singles
// 2 sum and doubles sum Xt Y; the crossed unrestricted blocks below count
// four times). Then the closed forms of unit vectors, the
// optional blocks and accumulation.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"

namespace qv {
namespace {

using namespace qv::test;

double dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

// Sum of block . density over (block, density) pairs.
double contract(std::initializer_list<std::pair<const Vec*, const Vec*>> pairs) {
  double s = 0;
  for (const auto& [h, d] : pairs) s += dot(*h, *d);
  return s;
}

Vec zeros(const Vec& like) { return Vec(like.size(), 0.0); }

// Restricted spin-adapted combination Xt(a,b,i,j) = 2 X(a,b,i,j) - X(b,a,i,j).
Vec tilde(const Vec& x, I no, I nv) {
  Vec t(x.size());
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          t[at4(a, b, i, j, nv, nv, no)] = 2 * x[at4(a, b, i, j, nv, nv, no)] - x[at4(b, a, i, j, nv, nv, no)];
  return t;
}

// The unrestricted oooo, vvoo and vvvv ab blocks hold the spin-orbital
// density of one of the four spin-orbital places their integral takes in
// the antisymmetrised block (ab, its ba mirror and the two crossed places
// with the exchange sign); the other mixed blocks hold the whole derivative.
constexpr double kCrossed = 4;
bool crossed(const std::string& block) { return block == "ooooab" || block == "vvooab" || block == "vvvvab"; }

// The sizes of the checks: alpha and beta counts differ in the open system.
const SpinSystem kOpen = open_system(5, 3, 2, 71);
const SpinSystem kClosed = closed_system(5, 2, 91);

TEST(DensityTerms, SpinOrbitalBlocksContractToTheEnergy) {
  const SpinSystem& s = kOpen;
  const int no = static_cast<int>(s.no()), nv = static_cast<int>(s.nv());
  const Vec Foo = s.so_fock("oo"), Fvv = s.so_fock("vv"), Fvo = s.so_fock("vo");
  const Vec Roooo = s.so_block("oooo"), Rvooo = s.so_block("vooo"), Rvovo = s.so_block("vovo");
  const Vec Rvvvo = s.so_block("vvvo"), Rvvvv = s.so_block("vvvv");
  const Vec X1 = random_vec(nv * no, 1), Y1 = random_vec(nv * no, 2);
  const Vec X2 = antisymmetric_doubles(no, nv, 3), Y2 = antisymmetric_doubles(no, nv, 4);

  auto h1t1 = [&](const Vec& t) {
    Vec g(t.size(), 0.0);
    sci_H1T1(g.data(), t.data(), Foo.data(), Fvv.data(), Rvovo.data(), no, nv);
    return g;
  };
  Vec Doo = zeros(Foo), Dvv = zeros(Fvv), Pvovo = zeros(Rvovo);
  sci_D1T1(X1.data(), Y1.data(), Doo.data(), Dvv.data(), Pvovo.data(), no, nv);
  const double e11 = 0.5 * (dot(X1, h1t1(Y1)) + dot(Y1, h1t1(X1)));
  EXPECT_NEAR(contract({{&Foo, &Doo}, {&Fvv, &Dvv}, {&Rvovo, &Pvovo}}), e11, 1e-12 * std::fabs(e11) + 1e-13);

  Vec G1(nv * no, 0.0), Dvo = zeros(Fvo), Pvooo = zeros(Rvooo), Pvvvo = zeros(Rvvvo);
  sci_H1T2(G1.data(), Y2.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), no, nv);
  sci_D1T2(X1.data(), Y2.data(), Dvo.data(), Pvooo.data(), Pvvvo.data(), no, nv);
  const double e12 = dot(X1, G1);
  EXPECT_NEAR(contract({{&Fvo, &Dvo}, {&Rvooo, &Pvooo}, {&Rvvvo, &Pvvvo}}), e12, 1e-12 * std::fabs(e12) + 1e-13);

  auto h2t2 = [&](const Vec& t) {
    Vec g(t.size(), 0.0);
    sci_H2T2(g.data(), t.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), Rvvvv.data(), no, nv);
    return g;
  };
  Vec Doo2 = zeros(Foo), Dvv2 = zeros(Fvv), Poooo = zeros(Roooo), Pvovo2 = zeros(Rvovo), Pvvvv = zeros(Rvvvv);
  sci_D2T2(X2.data(), Y2.data(), Doo2.data(), Dvv2.data(), Poooo.data(), Pvovo2.data(), Pvvvv.data(), no, nv);
  const double e22 = 0.125 * (dot(X2, h2t2(Y2)) + dot(Y2, h2t2(X2)));
  EXPECT_NEAR(contract({{&Foo, &Doo2}, {&Fvv, &Dvv2}, {&Roooo, &Poooo}, {&Rvovo, &Pvovo2}, {&Rvvvv, &Pvvvv}}), e22,
              1e-12 * std::fabs(e22) + 1e-13);
}

TEST(DensityTerms, UnrestrictedBlocksContractToTheEnergy) {
  const SpinSystem& s = kOpen;
  const int oa = static_cast<int>(s.noa), ob = static_cast<int>(s.nob);
  const int va = static_cast<int>(s.nva()), vb = static_cast<int>(s.nvb());
  const Vec Fooa = s.u_fock("oo", 'a'), Foob = s.u_fock("oo", 'b'), Fvva = s.u_fock("vv", 'a');
  const Vec Fvvb = s.u_fock("vv", 'b'), Fvoa = s.u_fock("vo", 'a'), Fvob = s.u_fock("vo", 'b');
  std::map<std::string, Vec> R;
  for (const char* cls : {"oooo", "vooo", "vovo", "vvoo", "vvvo", "vvvv"})
    for (const char* sp : {"aa", "bb", "ab", "ba"}) R[std::string(cls) + sp] = s.u_block(cls, sp);
  auto r = [&](const char* name) { return R.at(name).data(); };
  const Vec X1a = random_vec(va * oa, 5), X1b = random_vec(vb * ob, 6), Y1a = random_vec(va * oa, 7),
            Y1b = random_vec(vb * ob, 8);
  const Vec X2aa = antisymmetric_doubles(oa, va, 9), X2bb = antisymmetric_doubles(ob, vb, 10),
            X2ab = random_vec(va * vb * oa * ob, 11);
  const Vec Y2aa = antisymmetric_doubles(oa, va, 12), Y2bb = antisymmetric_doubles(ob, vb, 13),
            Y2ab = random_vec(va * vb * oa * ob, 14);

  // Singles with singles.
  auto h1t1 = [&](const Vec& ta, const Vec& tb, double* e, const Vec& xa, const Vec& xb) {
    Vec ga(ta.size(), 0.0), gb(tb.size(), 0.0);
    uci_H1T1(ga.data(), gb.data(), ta.data(), tb.data(), Fooa.data(), Foob.data(), Fvva.data(), Fvvb.data(),
             r("vovoaa"), r("vovobb"), r("vvooab"), oa, ob, va, vb);
    *e += 0.5 * (dot(xa, ga) + dot(xb, gb));
  };
  double e11 = 0;
  h1t1(Y1a, Y1b, &e11, X1a, X1b);
  h1t1(X1a, X1b, &e11, Y1a, Y1b);
  Vec Dooa = zeros(Fooa), Doob = zeros(Foob), Dvva = zeros(Fvva), Dvvb = zeros(Fvvb);
  Vec Pvovoaa = zeros(R["vovoaa"]), Pvovobb = zeros(R["vovobb"]), Pvvooab = zeros(R["vvooab"]);
  uci_D11(X1a.data(), X1b.data(), Y1a.data(), Y1b.data(), Dooa.data(), Doob.data(), Dvva.data(), Dvvb.data(),
          Pvovoaa.data(), Pvovobb.data(), Pvvooab.data(), oa, ob, va, vb);
  EXPECT_NEAR(contract({{&Fooa, &Dooa}, {&Foob, &Doob}, {&Fvva, &Dvva}, {&Fvvb, &Dvvb}, {&R["vovoaa"], &Pvovoaa},
                        {&R["vovobb"], &Pvovobb}}) +
                  kCrossed * dot(R["vvooab"], Pvvooab),
              e11, 1e-12 * std::fabs(e11) + 1e-13);

  // Singles with doubles.
  Vec G1a(va * oa, 0.0), G1b(vb * ob, 0.0);
  uci_H1T2(G1a.data(), G1b.data(), Y2aa.data(), Y2bb.data(), Y2ab.data(), Fvoa.data(), Fvob.data(), r("voooaa"),
           r("vooobb"), r("voooab"), r("voooba"), r("vvvoaa"), r("vvvobb"), r("vvvoab"), r("vvvoba"), oa, ob, va, vb);
  const double e12 = dot(X1a, G1a) + dot(X1b, G1b);
  Vec Dvoa = zeros(Fvoa), Dvob = zeros(Fvob);
  std::map<std::string, Vec> P;
  for (const char* name : {"voooaa", "vooobb", "voooab", "voooba", "vvvoaa", "vvvobb", "vvvoab", "vvvoba"})
    P[name] = zeros(R.at(name));
  uci_D12(X1a.data(), X1b.data(), Y2aa.data(), Y2bb.data(), Y2ab.data(), Dvoa.data(), Dvob.data(),
          P["voooaa"].data(), P["vooobb"].data(), P["voooab"].data(), P["voooba"].data(), P["vvvoaa"].data(),
          P["vvvobb"].data(), P["vvvoab"].data(), P["vvvoba"].data(), oa, ob, va, vb);
  double c12 = dot(Fvoa, Dvoa) + dot(Fvob, Dvob);
  for (const auto& [name, p] : P) c12 += dot(R.at(name), p);
  EXPECT_NEAR(c12, e12, 1e-12 * std::fabs(e12) + 1e-13);

  // Doubles with doubles.
  auto h2t2 = [&](const Vec& taa, const Vec& tbb, const Vec& tab, const Vec& xaa, const Vec& xbb, const Vec& xab) {
    Vec gaa(taa.size(), 0.0), gbb(tbb.size(), 0.0), gab(tab.size(), 0.0);
    uci_H2T2(gaa.data(), gbb.data(), gab.data(), taa.data(), tbb.data(), tab.data(), Fooa.data(), Foob.data(),
             Fvva.data(), Fvvb.data(), r("ooooaa"), r("oooobb"), r("ooooab"), r("vovoaa"), r("vovobb"), r("vovoab"),
             r("vovoba"), r("vvooab"), r("vvvvaa"), r("vvvvbb"), r("vvvvab"), oa, ob, va, vb);
    return 0.25 * dot(xaa, gaa) + 0.25 * dot(xbb, gbb) + dot(xab, gab);
  };
  const double e22 = 0.5 * (h2t2(Y2aa, Y2bb, Y2ab, X2aa, X2bb, X2ab) + h2t2(X2aa, X2bb, X2ab, Y2aa, Y2bb, Y2ab));
  Vec Dooa2 = zeros(Fooa), Doob2 = zeros(Foob), Dvva2 = zeros(Fvva), Dvvb2 = zeros(Fvvb);
  std::map<std::string, Vec> Q;
  for (const char* name : {"ooooaa", "oooobb", "ooooab", "vovoaa", "vovobb", "vovoab", "vovoba", "vvooab", "vvvvaa",
                           "vvvvbb", "vvvvab"})
    Q[name] = zeros(R.at(name));
  uci_D22(X2aa.data(), X2bb.data(), X2ab.data(), Y2aa.data(), Y2bb.data(), Y2ab.data(), Dooa2.data(), Doob2.data(),
          Dvva2.data(), Dvvb2.data(), Q["ooooaa"].data(), Q["oooobb"].data(), Q["ooooab"].data(), Q["vovoaa"].data(),
          Q["vovobb"].data(), Q["vovoab"].data(), Q["vovoba"].data(), Q["vvooab"].data(), Q["vvvvaa"].data(),
          Q["vvvvbb"].data(), Q["vvvvab"].data(), oa, ob, va, vb);
  double c22 = dot(Fooa, Dooa2) + dot(Foob, Doob2) + dot(Fvva, Dvva2) + dot(Fvvb, Dvvb2);
  for (const auto& [name, p] : Q) c22 += (crossed(name) ? kCrossed : 1.0) * dot(R.at(name), p);
  EXPECT_NEAR(c22, e22, 1e-12 * std::fabs(e22) + 1e-13);
}

TEST(DensityTerms, RestrictedBlocksContractToTheEnergy) {
  const SpinSystem& s = kClosed;
  const int no = static_cast<int>(s.noa), nv = static_cast<int>(s.nva());
  const Vec Foo = s.u_fock("oo", 'a'), Fvv = s.u_fock("vv", 'a'), Fvo = s.u_fock("vo", 'a');
  const Vec Roooo = s.r_block("oooo"), Rvooo = s.r_block("vooo"), Rvovo = s.r_block("vovo");
  const Vec Rvvoo = s.r_block("vvoo"), Rvvvo = s.r_block("vvvo"), Rvvvv = s.r_block("vvvv");
  const Vec X1 = random_vec(nv * no, 15), Y1 = random_vec(nv * no, 16);
  const Vec X2 = exchange_symmetric_doubles(no, nv, 17), Y2 = exchange_symmetric_doubles(no, nv, 18);

  auto h1t1 = [&](const Vec& t) {
    Vec g(t.size(), 0.0);
    rci_H1T1(g.data(), t.data(), Foo.data(), Fvv.data(), Rvovo.data(), Rvvoo.data(), no, nv);
    return g;
  };
  Vec Doo = zeros(Foo), Dvv = zeros(Fvv), Pvovo = zeros(Rvovo), Pvvoo = zeros(Rvvoo);
  rci_D11(X1.data(), Y1.data(), Doo.data(), Dvv.data(), Pvovo.data(), Pvvoo.data(), no, nv);
  const double e11 = dot(X1, h1t1(Y1)) + dot(Y1, h1t1(X1));
  EXPECT_NEAR(contract({{&Foo, &Doo}, {&Fvv, &Dvv}, {&Rvovo, &Pvovo}, {&Rvvoo, &Pvvoo}}), e11,
              1e-12 * std::fabs(e11) + 1e-13);

  Vec G1(nv * no, 0.0), Dvo = zeros(Fvo), Pvooo = zeros(Rvooo), Pvvvo = zeros(Rvvvo);
  rci_H1T2(G1.data(), Y2.data(), Fvo.data(), Rvooo.data(), Rvvvo.data(), no, nv);
  rci_D12(X1.data(), Y2.data(), Dvo.data(), Pvooo.data(), Pvvvo.data(), no, nv);
  const double e12 = 2 * dot(X1, G1);
  EXPECT_NEAR(contract({{&Fvo, &Dvo}, {&Rvooo, &Pvooo}, {&Rvvvo, &Pvvvo}}), e12, 1e-12 * std::fabs(e12) + 1e-13);

  auto h2t2 = [&](const Vec& t) {
    Vec g(t.size(), 0.0);
    rci_H2T2(g.data(), t.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), Rvvoo.data(), Rvvvv.data(), no,
             nv);
    return g;
  };
  Vec Doo2 = zeros(Foo), Dvv2 = zeros(Fvv), Poooo = zeros(Roooo), Pvovo2 = zeros(Rvovo), Pvvoo2 = zeros(Rvvoo),
      Pvvvv = zeros(Rvvvv);
  rci_D22(X2.data(), Y2.data(), Doo2.data(), Dvv2.data(), Poooo.data(), Pvovo2.data(), Pvvoo2.data(), Pvvvv.data(), no,
          nv);
  const double e22 = 0.5 * (dot(tilde(X2, no, nv), h2t2(Y2)) + dot(tilde(Y2, no, nv), h2t2(X2)));
  EXPECT_NEAR(contract({{&Foo, &Doo2},
                        {&Fvv, &Dvv2},
                        {&Roooo, &Poooo},
                        {&Rvovo, &Pvovo2},
                        {&Rvvoo, &Pvvoo2},
                        {&Rvvvv, &Pvvvv}}),
              e22, 1e-12 * std::fabs(e22) + 1e-13);
}

// One excitation a0 <- i0 in both vectors: the closed forms of the
// one-particle blocks and of the diagonal four-index elements, every other
// element untouched; the restricted blocks are spin sums (twice, four times
// for Pvvoo).
TEST(DensityTerms, UnitSinglesGiveTheirClosedForms) {
  const int no = 3, nv = 4, a0 = 2, i0 = 1;
  Vec X(nv * no, 0.0);
  X[a0 + nv * i0] = 1;
  struct Want {
    double oo, vv, vovo, vvoo;
  };
  for (const bool restricted : {false, true}) {
    Vec Doo(no * no, 0.0), Dvv(nv * nv, 0.0), Pvovo(nv * no * nv * no, 0.0), Pvvoo(nv * nv * no * no, 0.0);
    if (restricted)
      rci_D11(X.data(), X.data(), Doo.data(), Dvv.data(), Pvovo.data(), Pvvoo.data(), no, nv);
    else
      sci_D1T1(X.data(), X.data(), Doo.data(), Dvv.data(), Pvovo.data(), no, nv);
    const Want w = restricted ? Want{-2, 2, -2, 4} : Want{-1, 1, -1, 0};
    auto only = [&](const Vec& v, I at, double want) {
      for (I k = 0; k < static_cast<I>(v.size()); ++k) EXPECT_EQ(v[k], k == at ? want : 0.0) << restricted << " " << k;
    };
    only(Doo, i0 + no * i0, w.oo);
    only(Dvv, a0 + nv * a0, w.vv);
    only(Pvovo, at4(a0, i0, a0, i0, nv, no, nv), w.vovo);
    only(Pvvoo, at4(a0, a0, i0, i0, nv, nv, no), w.vvoo);
  }
}

TEST(DensityTerms, OptionalBlocksAndAccumulation) {
  const int no = 2, nv = 3;
  const Vec X1 = random_vec(nv * no, 21), Y1 = random_vec(nv * no, 22);
  const Vec X2 = exchange_symmetric_doubles(no, nv, 23), Y2 = exchange_symmetric_doubles(no, nv, 24);
  const I n4 = nv * nv * no * no;
  // rci_D11 without Pvvoo leaves Pvovo alone; a second call adds the same again.
  Vec Doo(no * no, 0.0), Dvv(nv * nv, 0.0), Pvovo(n4, 7.0);
  rci_D11(X1.data(), Y1.data(), Doo.data(), Dvv.data(), Pvovo.data(), nullptr, no, nv);
  EXPECT_EQ(Pvovo, Vec(n4, 7.0));
  const Vec once = Doo;
  rci_D11(X1.data(), Y1.data(), Doo.data(), Dvv.data(), nullptr, nullptr, no, nv);
  for (I k = 0; k < no * no; ++k) EXPECT_NEAR(Doo[k], 2 * once[k], 1e-15);
  // rci_D22 with every block null touches nothing (and reads no block);
  // its one-particle blocks alone are symmetric in the two vectors.
  rci_D22(X2.data(), Y2.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, no, nv);
  Vec Dxy(no * no, 0.0), Dyx(no * no, 0.0), Vxy(nv * nv, 0.0), Vyx(nv * nv, 0.0);
  rci_D22(X2.data(), Y2.data(), Dxy.data(), Vxy.data(), nullptr, nullptr, nullptr, nullptr, no, nv);
  rci_D22(Y2.data(), X2.data(), Dyx.data(), Vyx.data(), nullptr, nullptr, nullptr, nullptr, no, nv);
  EXPECT_LT(max_diff(Dxy, Dyx), 1e-14);
  EXPECT_LT(max_diff(Vxy, Vyx), 1e-14);
  // rci_D12 without Dvo; sci_D1T2 with a unit X1 at (b0,j0) adds Y2(b0,a,j0,i) to Dvo(a,i).
  Vec Pvooo(nv * no * no * no, 0.0), Pvvvo(nv * nv * nv * no, 0.0);
  rci_D12(X1.data(), Y2.data(), nullptr, Pvooo.data(), Pvvvo.data(), no, nv);
  Vec U(nv * no, 0.0), Dvo(nv * no, 0.0);
  const I b0 = 1, j0 = 1;
  U[b0 + nv * j0] = 1;
  const Vec T2 = antisymmetric_doubles(no, nv, 25);
  sci_D1T2(U.data(), T2.data(), Dvo.data(), Pvooo.data(), Pvvvo.data(), no, nv);
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) EXPECT_EQ(Dvo[a + nv * i], T2[at4(b0, a, j0, i, nv, nv, no)]);
  // Empty spaces leave the blocks as they were.
  Vec keep(nv * nv * nv * nv, 3.0);
  sci_D2T2(X2.data(), Y2.data(), keep.data(), keep.data(), keep.data(), keep.data(), keep.data(), 0, nv);
  uci_D11(X1.data(), X1.data(), Y1.data(), Y1.data(), keep.data(), keep.data(), keep.data(), keep.data(), keep.data(),
          keep.data(), keep.data(), 2, 2, 0, 0);
  EXPECT_EQ(keep, Vec(nv * nv * nv * nv, 3.0));
}

}  // namespace
}  // namespace qv
