// Electron-repulsion blocks of shell quartets and their primitive kernels:
// closed forms, published and peer values (H2 and H2O in STO-3G), an
// independent Obara-Saika evaluation, permutational symmetry, invariance
// under rotation and translation, derivatives against central differences
// with their sum rules, attenuated operators, Schwarz estimates, and the
// screening ties and edges.
#include "integrals/shell_pairs/quartet_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "coulomb_fixture.hpp"
#include "integrals/shell_pairs/coulomb_quartet.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "runtime/record_store.hpp"
#include "support/basis_support.hpp"

namespace qv {
namespace {

constexpr Threshold kExactQuartetBlocks(0.0);

// Index of element (shells a, b, c, d; functions ia, ib, ic, id) of a VLLLL block.
struct Layout {
  int nA, nB, nC, nD, la, lb, lc, ld;
  int64_t q() const { return int64_t{2 * la + 1} * (2 * lb + 1) * (2 * lc + 1) * (2 * ld + 1); }
  int64_t size() const { return int64_t{nA} * nB * nC * nD * q(); }
  int64_t at(int a, int b, int c, int d, int ia, int ib, int ic, int id) const {
    const int na = 2 * la + 1, nb = 2 * lb + 1, nc = 2 * lc + 1;
    return (((int64_t{d} * nC + c) * nB + b) * nA + a) * q() + ia + na * ib + int64_t{na} * nb * (ic + nc * id);
  }
};

// Four atoms and the contracted class (la lb | lc ld) on them.
struct Class {
  const AtomicBasisBlock* bas[4];
  double R[4][3];
  int l[4];
  Layout layout() const {
    auto n = [](const AtomicBasisBlock* b, int l) { return l <= b->lmax ? b->nsl[l] : 0; };
    return {n(bas[0], l[0]), n(bas[1], l[1]), n(bas[2], l[2]), n(bas[3], l[3]), l[0], l[1], l[2], l[3]};
  }
};

class QuartetBlocks : public CoulombTest {
 protected:
  // Two atom kinds with general contraction: X has two s shells on three
  // primitives, p, d and f; Y has s, two p shells on two primitives, d and g.
  void SetUp() override {
    CoulombTest::SetUp();
    X = block({staged_shell(0, {5.0, 1.2, 0.35}, {0.2, 0.5, 0.4}), staged_shell(0, {5.0, 1.2, 0.35}, {-0.1, -0.3, 0.9}),
               staged_shell(1, {1.2, 0.35}, {0.6, 0.5}), staged_shell(2, {0.8}, {1.0}), staged_shell(3, {0.9}, {1.0})});
    Y = block({staged_shell(0, {2.0, 0.5}, {0.7, 0.4}), staged_shell(1, {1.5, 0.4}, {0.5, 0.6}),
               staged_shell(1, {1.5, 0.4}, {-0.8, 0.3}), staged_shell(2, {0.6, 1.7}, {0.7, 0.3}),
               staged_shell(4, {0.7}, {1.0})});
  }

  Class make(const double (*R)[3], const AtomicBasisBlock* a, const AtomicBasisBlock* b, const AtomicBasisBlock* c,
             const AtomicBasisBlock* d, int la, int lb, int lc, int ld) {
    Class k{{a, b, c, d}, {}, {la, lb, lc, ld}};
    std::memcpy(k.R, R, sizeof k.R);
    return k;
  }

  std::vector<double> value(const Class& k, const CoulombAttenuation* att = nullptr) {
    const ClassList bra = pairs(k.bas[0], k.bas[1], k.R[0], k.R[1], k.l[0], k.l[1]);
    const ClassList ket = pairs(k.bas[2], k.bas[3], k.R[2], k.R[3], k.l[2], k.l[3]);
    std::vector<double> out(k.layout().size(), 99.0);
    VLLLL(out.data(), att, bra.list, ket.list, k.bas[0], k.bas[1], kExactQuartetBlocks, k.bas[2], k.bas[3], bra.n, ket.n, k.l[0],
          k.l[1], k.l[2], k.l[3]);
    return out;
  }

  std::vector<double> gradient(const Class& k) {
    const ClassList bra = pairs(k.bas[0], k.bas[1], k.R[0], k.R[1], k.l[0], k.l[1], Form::kX);
    const ClassList ket = pairs(k.bas[2], k.bas[3], k.R[2], k.R[3], k.l[2], k.l[3], Form::kX);
    std::vector<double> out(12 * k.layout().size());
    VxLLLL(out.data(), nullptr, bra.list, ket.list, k.bas[0], k.bas[1], kExactQuartetBlocks, k.bas[2], k.bas[3], bra.n, ket.n,
           k.l[0], k.l[1], k.l[2], k.l[3]);
    return out;
  }

  QuartetGradient contracted_gradient(const Class& k, const std::vector<double>& D) {
    const ClassList bra = pairs(k.bas[0], k.bas[1], k.R[0], k.R[1], k.l[0], k.l[1], Form::kX);
    const ClassList ket = pairs(k.bas[2], k.bas[3], k.R[2], k.R[3], k.l[2], k.l[3], Form::kX);
    QuartetGradient g{};
    VxLLLLD(D.data(), &g, nullptr, bra.list, ket.list, k.bas[0], kExactQuartetBlocks, k.bas[1], k.bas[2], k.bas[3], bra.n, ket.n,
            k.l[0], k.l[1], k.l[2], k.l[3]);
    return g;
  }

  // Reference block of the class from the Obara-Saika evaluation.
  std::vector<double> reference(const Class& k, double omega2 = 0.0) {
    const Layout L = k.layout();
    std::vector<double> out(L.size());
    const int nbra = (2 * k.l[0] + 1) * (2 * k.l[1] + 1), q = static_cast<int>(L.q());
    for (int d = 0; d < L.nD; ++d)
      for (int c = 0; c < L.nC; ++c)
        for (int b = 0; b < L.nB; ++b)
          for (int a = 0; a < L.nA; ++a) {
            const auto v = ref::eri(shell(k.bas[0], k.R[0], k.l[0], a), shell(k.bas[1], k.R[1], k.l[1], b),
                                    shell(k.bas[2], k.R[2], k.l[2], c), shell(k.bas[3], k.R[3], k.l[3], d), omega2);
            std::copy(v.begin(), v.end(), out.begin() + L.at(a, b, c, d, 0, 0, 0, 0));
            (void)nbra, (void)q;
          }
    return out;
  }

  AtomicBasisBlock* X = nullptr;
  AtomicBasisBlock* Y = nullptr;
};

const double kGeom[4][3] = {{0.1, -0.3, 0.2}, {1.3, 0.4, -0.6}, {-0.7, 1.1, 0.9}, {0.5, -1.2, 1.6}};

double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

void expect_close(const std::vector<double>& got, const std::vector<double>& want, double rel, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  const double scale = std::max(max_abs(want), 1e-300);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], rel * scale) << what << " element " << i;
}

// Closed form of a normalised s Gaussian of exponent a on one centre:
// (ss|ss) = 2 sqrt(a/pi); 1.1283791670955126 at a = 1.
TEST_F(QuartetBlocks, OneCentreSGaussianClosedForm) {
  const double R[3] = {0.3, -0.2, 0.1};
  for (double a : {1.0, 0.37, 12.5}) {
    AtomicBasisBlock* S = block({staged_shell(0, {a}, {1.0})});
    const ClassList L = pairs(S, S, R, R, 0, 0);
    double out = 0.0;
    VLLLL(&out, nullptr, L.list, L.list, S, S, kExactQuartetBlocks, S, S, L.n, L.n, 0, 0, 0, 0);
    EXPECT_NEAR(out, 2.0 * std::sqrt(a / M_PI), 1e-14 * out) << a;
  }
}

// (p_{+1} s|ss) = (sqrt3/(2a)) d/dAx (ss|ss) for unnormalised primitives on
// four centres: S(1, +1) = sqrt3 x and x exp(-a x^2) = (1/(2a)) d/dAx exp(-a (x - Ax)^2).
TEST_F(QuartetBlocks, PFunctionIsTheCentreDerivativeOfAnS) {
  const double a = 0.9;
  AtomicBasisBlock* P = block({staged_shell(1, {a}, {1.0})}, true);
  AtomicBasisBlock* S = block({staged_shell(0, {a}, {1.0})}, true);
  AtomicBasisBlock* B = block({staged_shell(0, {0.8}, {1.0})}, true);
  AtomicBasisBlock* C = block({staged_shell(0, {1.1}, {1.0})}, true);
  AtomicBasisBlock* D = block({staged_shell(0, {0.6}, {1.0})}, true);
  double pv[3];
  Class k = make(kGeom, P, B, C, D, 1, 0, 0, 0);
  const auto v = value(k);
  std::copy(v.begin(), v.end(), pv);
  const double h = 1e-4;
  for (int dir = 0; dir < 3; ++dir) {
    Class s = make(kGeom, S, B, C, D, 0, 0, 0, 0);
    s.R[0][dir] += h;
    const double up = value(s)[0];
    s.R[0][dir] -= 2 * h;
    const double down = value(s)[0];
    // Components z, x, y of the p shell.
    EXPECT_NEAR(pv[(dir + 1) % 3], std::sqrt(3.0) / (2 * a) * (up - down) / (2 * h), 1e-8) << dir;
  }
}

// One-centre integrals of oxygen in the library's STO-3G (Psi4 1.3.2 agrees
// to 1e-10).
class LibraryQuartets : public CoulombTest {
 protected:
  void SetUp() override {
    CoulombTest::SetUp();
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  BasisBlock* load(const std::vector<TestAtom>& atoms) {
    MoleculeBlock* m = test_molecule(atoms);
    testing::internal::CaptureStdout();
    BasisBlock* b = library_basis(m);
    testing::internal::GetCapturedStdout();
    return b;
  }
  // (ab|cd) of the first contracted shells of l on the four atoms given.
  double eri(BasisBlock* b, int ia, int ib, int ic, int id, int la, int lb, int lc, int ld, int fa, int fb, int fc,
             int fd) {
    const AtomicBasisBlock *A = b->atoms[ia], *B = b->atoms[ib], *C = b->atoms[ic], *D = b->atoms[id];
    const ClassList bra = pairs(A, B, b->xyz + 3 * ia, b->xyz + 3 * ib, la, lb);
    const ClassList ket = pairs(C, D, b->xyz + 3 * ic, b->xyz + 3 * id, lc, ld);
    const Layout L{A->nsl[la], B->nsl[lb], C->nsl[lc], D->nsl[ld], la, lb, lc, ld};
    std::vector<double> out(L.size());
    VLLLL(out.data(), nullptr, bra.list, ket.list, A, B, kExactQuartetBlocks, C, D, bra.n, ket.n, la, lb, lc, ld);
    return out[L.at(0, 0, 0, 0, fa, fb, fc, fd)];
  }
};

// H2 at R = 1.4 bohr in Szabo and Ostlund's STO-3G hydrogen (zeta 1.24; their
// rounded exponents and coefficients of normalised primitives, used as
// given): the integrals of Modern Quantum Chemistry, section 3.5.2.
TEST_F(QuartetBlocks, HydrogenMoleculeSto3g) {
  const double a[3] = {3.42525, 0.623913, 0.168856}, d[3] = {0.154329, 0.535328, 0.444635};
  std::vector<double> c(3);
  for (int i = 0; i < 3; ++i) c[i] = d[i] * std::pow(2 * a[i] / M_PI, 0.75);
  AtomicBasisBlock* H = block({staged_shell(0, {a[0], a[1], a[2]}, c)}, true);
  const double R[2][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 1.4}};
  auto eri = [&](int i, int j, int k, int l) {
    const double(*G)[3] = R;
    const double pos[4][3] = {{G[i][0], G[i][1], G[i][2]}, {G[j][0], G[j][1], G[j][2]}, {G[k][0], G[k][1], G[k][2]},
                              {G[l][0], G[l][1], G[l][2]}};
    return value(make(pos, H, H, H, H, 0, 0, 0, 0))[0];
  };
  EXPECT_NEAR(eri(0, 0, 0, 0), 0.774608, 1e-6);
  EXPECT_NEAR(eri(0, 0, 1, 1), 0.569678, 1e-6);
  EXPECT_NEAR(eri(1, 0, 0, 0), 0.444109, 1e-6);
  EXPECT_NEAR(eri(1, 0, 1, 0), 0.297029, 1e-6);
}

TEST_F(LibraryQuartets, OxygenOneCentreSto3g) {
  BasisBlock* b = load({{8, 0.0, 0.0, 0.0, "STO-3G"}});
  EXPECT_NEAR(eri(b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 4.7850654047, 1e-10);
  // p components in the order z, x, y.
  EXPECT_NEAR(eri(b, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0), 0.8801590934, 1e-10);
  EXPECT_NEAR(eri(b, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2), 0.7852702031, 1e-10);
}

// Every class of s, p and d shells on four centres against the Obara-Saika
// evaluation, with general contraction on both kinds, and a few classes of f
// and g shells.
TEST_F(QuartetBlocks, ClassesAgainstObaraSaika) {
  const AtomicBasisBlock* kinds[2] = {X, Y};
  int count = 0;
  for (int la = 0; la <= 2; ++la)
    for (int lb = 0; lb <= 2; ++lb)
      for (int lc = 0; lc <= 2; ++lc)
        for (int ld = 0; ld <= 2; ++ld) {
          if ((la + 2 * lb + 3 * lc + ld) % 4 != 0 && la + lb + lc + ld != 8) continue;  // a spread subset
          const int pick = (la + lb + lc + ld) % 2;
          const Class k = make(kGeom, kinds[pick], kinds[1 - pick], kinds[1 - pick], kinds[pick], la, lb, lc, ld);
          expect_close(value(k), reference(k), 1e-11, "spd class");
          ++count;
        }
  EXPECT_GT(count, 15);
  expect_close(value(make(kGeom, X, Y, Y, X, 3, 0, 1, 2)), reference(make(kGeom, X, Y, Y, X, 3, 0, 1, 2)), 1e-11, "f");
  expect_close(value(make(kGeom, Y, X, X, Y, 4, 1, 0, 0)), reference(make(kGeom, Y, X, X, Y, 4, 1, 0, 0)), 1e-11, "g");
}

// The class contraction against primitive quartets contracted one at a time
// (Vaiajakal per bra and ket record, each quartet times its four
// coefficients): every class of s, p and d shells, with general contraction
// on the kinds X, Y and Z (Z: two s and two d shells on seven primitives, so
// that the d classes fold their quartets' rows in several passes), to 1e-13
// of the block's largest value.
TEST_F(QuartetBlocks, ClassesAgainstPrimitiveQuartets) {
  const std::vector<double> e7 = {40.0, 13.0, 5.0, 2.1, 0.9, 0.4, 0.15};
  const AtomicBasisBlock* Z =
      block({staged_shell(0, e7, {0.05, 0.2, 0.4, 0.3, 0.2, 0.1, 0.02}),
             staged_shell(0, e7, {-0.02, -0.1, -0.2, 0.1, 0.5, 0.6, 0.2}), staged_shell(1, {3.0, 0.7}, {0.6, 0.5}),
             staged_shell(2, e7, {0.01, 0.1, 0.3, 0.4, 0.3, 0.1, 0.05}),
             staged_shell(2, e7, {0.0, 0.0, -0.1, 0.2, 0.5, 0.4, 0.1})});
  auto check = [&](const Class& k) {
    const int la = k.l[0], lb = k.l[1], lc = k.l[2], ld = k.l[3];
    const Layout L = k.layout();
    const ClassList bra = pairs(k.bas[0], k.bas[1], k.R[0], k.R[1], la, lb);
    const ClassList ket = pairs(k.bas[2], k.bas[3], k.R[2], k.R[3], lc, ld);
    const int nbra = (2 * la + 1) * (2 * lb + 1), nket = (2 * lc + 1) * (2 * ld + 1);
    std::vector<double> want(L.size(), 0.0), X1(int64_t{nbra} * nket);
    // First-set coefficient of primitive p in shell sh of the l of centre x.
    auto cf = [&](int x, int p, int sh) {
      const AtomicBasisBlock* b = k.bas[x];
      return b->c1[int64_t{p} * b->ns + b->fsl[k.l[x]] + sh];
    };
    for (int i = 0; i < bra.n; ++i)
      for (int j = 0; j < ket.n; ++j) {
        const PrimitivePair &bp = bra.list[i], &kp = ket.list[j];
        ASSERT_EQ(Vaiajakal(X1.data(), nullptr, &bp, &kp, nbra, nket, kExactQuartetBlocks), 0);
        for (int d = 0; d < L.nD; ++d)
          for (int c = 0; c < L.nC; ++c)
            for (int b = 0; b < L.nB; ++b)
              for (int a = 0; a < L.nA; ++a) {
                const double f = cf(0, bp.prim_a, a) * cf(1, bp.prim_b, b) * cf(2, kp.prim_a, c) * cf(3, kp.prim_b, d);
                double* w = want.data() + L.at(a, b, c, d, 0, 0, 0, 0);
                for (int64_t x = 0; x < L.q(); ++x) w[x] += f * X1[x];
              }
      }
    expect_close(value(k), want, 1e-13, "class against its primitive quartets");
  };
  const AtomicBasisBlock* kinds[3] = {X, Y, Z};
  for (int la = 0; la <= 2; ++la)
    for (int lb = 0; lb <= 2; ++lb)
      for (int lc = 0; lc <= 2; ++lc)
        for (int ld = 0; ld <= 2; ++ld) {
          const int s = la + lb + lc + ld;
          check(make(kGeom, kinds[s % 3], kinds[(s + 1) % 3], kinds[(s + 2) % 3], kinds[(s + lb) % 3], la, lb, lc, ld));
        }
  // 49 records a side: the inner side's rows go in more than one pass.
  check(make(kGeom, Z, Z, Z, Z, 2, 2, 2, 2));
  check(make(kGeom, Z, Z, Z, Z, 2, 2, 2, 0));
}

// (ab|cd) = (ba|cd) = (ab|dc) = (cd|ab) element by element, for classes up
// to g and some with l up to 9; a diagonal class with one list as bra and
// ket is symmetric.
TEST_F(QuartetBlocks, PermutationalSymmetry) {
  AtomicBasisBlock* H = block({staged_shell(9, {0.9}, {1.0}), staged_shell(7, {1.3}, {1.0}),
                               staged_shell(2, {0.7, 2.0}, {0.5, 0.5})});
  struct Case {
    const AtomicBasisBlock *a, *b, *c, *d;
    int la, lb, lc, ld;
  };
  const Case cases[] = {{X, Y, X, Y, 2, 1, 3, 0}, {Y, X, Y, Y, 4, 2, 1, 3}, {X, X, Y, Y, 1, 1, 1, 1},
                        {H, X, X, Y, 9, 0, 1, 0}, {H, H, X, X, 7, 2, 3, 1}};
  for (const Case& c : cases) {
    const Class k = make(kGeom, c.a, c.b, c.c, c.d, c.la, c.lb, c.lc, c.ld);
    Class kb = make(kGeom, c.b, c.a, c.c, c.d, c.lb, c.la, c.lc, c.ld);
    std::swap(kb.R[0], kb.R[1]);
    Class kk = make(kGeom, c.a, c.b, c.d, c.c, c.la, c.lb, c.ld, c.lc);
    std::swap(kk.R[2], kk.R[3]);
    Class ks = make(kGeom, c.c, c.d, c.a, c.b, c.lc, c.ld, c.la, c.lb);
    std::swap(ks.R[0], ks.R[2]);
    std::swap(ks.R[1], ks.R[3]);
    const auto v = value(k), vb = value(kb), vk = value(kk), vs = value(ks);
    const Layout L = k.layout(), Lb = kb.layout(), Lk = kk.layout(), Ls = ks.layout();
    const double tol = 1e-12 * max_abs(v);
    for (int d = 0; d < L.nD; ++d)
      for (int cc = 0; cc < L.nC; ++cc)
        for (int b = 0; b < L.nB; ++b)
          for (int a = 0; a < L.nA; ++a)
            for (int id = 0; id <= 2 * c.ld; ++id)
              for (int ic = 0; ic <= 2 * c.lc; ++ic)
                for (int ib = 0; ib <= 2 * c.lb; ++ib)
                  for (int ia = 0; ia <= 2 * c.la; ++ia) {
                    const double x = v[L.at(a, b, cc, d, ia, ib, ic, id)];
                    ASSERT_NEAR(vb[Lb.at(b, a, cc, d, ib, ia, ic, id)], x, tol);
                    ASSERT_NEAR(vk[Lk.at(a, b, d, cc, ia, ib, id, ic)], x, tol);
                    ASSERT_NEAR(vs[Ls.at(cc, d, a, b, ic, id, ia, ib)], x, tol);
                  }
  }
  // Diagonal class, one list as bra and ket.
  const ClassList P = pairs(Y, X, kGeom[0], kGeom[1], 2, 1);
  const Layout L{Y->nsl[2], X->nsl[1], Y->nsl[2], X->nsl[1], 2, 1, 2, 1};
  std::vector<double> out(L.size());
  VLLLL(out.data(), nullptr, P.list, P.list, Y, X, kExactQuartetBlocks, Y, X, P.n, P.n, 2, 1, 2, 1);
  for (int a = 0; a < L.nA; ++a)
    for (int c = 0; c < L.nC; ++c)
      for (int ia = 0; ia < 5; ++ia)
        for (int ib = 0; ib < 3; ++ib)
          for (int ic = 0; ic < 5; ++ic)
            for (int id = 0; id < 3; ++id)
              EXPECT_NEAR(out[L.at(a, 0, c, 0, ia, ib, ic, id)], out[L.at(c, 0, a, 0, ic, id, ia, ib)], 1e-14);
}

// Rotating all centres mixes the functions of each shell orthogonally: every
// contracted quartet keeps its Frobenius norm. Translation changes nothing.
TEST_F(QuartetBlocks, RotationAndTranslationInvariance) {
  const Class k = make(kGeom, X, Y, X, Y, 2, 1, 3, 2);
  const auto v = value(k);
  const auto Rm = rotation(0.7, 1.9, -2.3);
  Class kr = k, kt = k;
  for (int i = 0; i < 4; ++i) {
    rotate(Rm.data(), k.R[i], kr.R[i]);
    for (int d = 0; d < 3; ++d) kt.R[i][d] += 0.37 * (d + 1);
  }
  const auto vr = value(kr), vt = value(kt);
  expect_close(vt, v, 1e-12, "translated");
  const int64_t q = k.layout().q();
  for (int64_t s = 0; s < k.layout().size() / q; ++s) {
    double n0 = 0.0, n1 = 0.0;
    for (int64_t x = 0; x < q; ++x) {
      n0 += v[s * q + x] * v[s * q + x];
      n1 += vr[s * q + x] * vr[s * q + x];
    }
    EXPECT_NEAR(std::sqrt(n1), std::sqrt(n0), 1e-12 * std::sqrt(n0)) << s;
  }
}

// VxLLLL against central differences of VLLLL on each of the twelve
// coordinates; the four centres' derivatives sum to zero per direction.
// Both forms: the summed one and, with no room for its accumulators, the
// per-quartet one.
TEST_F(QuartetBlocks, FirstDerivativesAgainstDifferences) {
  for (int64_t limit : {int64_t{-1}, int64_t{0}}) {
    set_summed_derivative_limit(limit);
    const Class k = make(kGeom, Y, X, X, Y, 2, 1, 1, 0);
    const auto g = gradient(k);
    const int64_t n = k.layout().size();
    const int64_t q = k.layout().q();
    const double h = 1e-4;
    for (int centre = 0; centre < 4; ++centre)
      for (int dir = 0; dir < 3; ++dir) {
        Class up = k, down = k;
        up.R[centre][dir] += h;
        down.R[centre][dir] -= h;
        const auto vu = value(up), vd = value(down);
        std::vector<double> fd(n), an(n);
        for (int64_t s = 0; s < n / q; ++s)
          for (int64_t x = 0; x < q; ++x) {
            fd[s * q + x] = (vu[s * q + x] - vd[s * q + x]) / (2 * h);
            an[s * q + x] = g[(s * 12 + 3 * centre + dir) * q + x];
          }
        expect_close(an, fd, 1e-7, "gradient");
      }
    for (int64_t s = 0; s < n / q; ++s)
      for (int dir = 0; dir < 3; ++dir)
        for (int64_t x = 0; x < q; ++x) {
          double sum = 0.0, mag = 0.0;
          for (int c = 0; c < 4; ++c) {
            sum += g[(s * 12 + 3 * c + dir) * q + x];
            mag += std::fabs(g[(s * 12 + 3 * c + dir) * q + x]);
          }
          ASSERT_NEAR(sum, 0.0, 1e-12 * std::max(mag, 1.0));
        }
  }
  set_summed_derivative_limit(-1);
}

// VxLLLL is the coefficient-weighted sum of the primitive kernel over the
// records (general contractions on both sides, s, p and d, with and without
// screening); no record screened here is counted there.
TEST_F(QuartetBlocks, ContractedDerivativesAreSumsOfPrimitiveQuartets) {
  struct Case {
    const AtomicBasisBlock *a, *b, *c, *d;
    int l[4];
    double thr;
  };
  const Case cases[] = {{X, Y, X, X, {1, 1, 0, 0}, 0.0}, {Y, X, X, Y, {2, 1, 0, 1}, 0.0},
                        {X, Y, Y, X, {1, 2, 1, 0}, 0.0}, {Y, Y, X, X, {2, 2, 0, 0}, 0.0},
                        {X, Y, X, Y, {1, 1, 0, 0}, 1e-3}};
  for (const Case& t : cases) {
    const Class k = make(kGeom, t.a, t.b, t.c, t.d, t.l[0], t.l[1], t.l[2], t.l[3]);
    const Layout L = k.layout();
    const ClassList bra = pairs(k.bas[0], k.bas[1], k.R[0], k.R[1], k.l[0], k.l[1], Form::kX);
    const ClassList ket = pairs(k.bas[2], k.bas[3], k.R[2], k.R[3], k.l[2], k.l[3], Form::kX);
    std::vector<double> got(12 * L.size(), 99.0);
    VxLLLL(got.data(), nullptr, bra.list, ket.list, k.bas[0], k.bas[1], Threshold(t.thr), k.bas[2], k.bas[3], bra.n,
           ket.n, k.l[0], k.l[1], k.l[2], k.l[3]);
    const int nbra = (2 * k.l[0] + 1) * (2 * k.l[1] + 1), nket = (2 * k.l[2] + 1) * (2 * k.l[3] + 1);
    const int64_t q = L.q();
    std::vector<double> want(12 * L.size(), 0.0), X12(12 * q);
    auto coef = [](const AtomicBasisBlock* b, int p, int l, int s) { return b->c1[int64_t{p} * b->ns + b->fsl[l] + s]; };
    for (int i = 0; i < bra.n; ++i)
      for (int j = 0; j < ket.n; ++j) {
        const PrimitivePair &bp = bra.list[i], &kp = ket.list[j];
        if (Vaiajakaxl(X12.data(), nullptr, &bp, &kp, nbra, nket, Threshold(t.thr)) != 0) continue;
        for (int d = 0; d < L.nD; ++d)
          for (int c = 0; c < L.nC; ++c)
            for (int b = 0; b < L.nB; ++b)
              for (int a = 0; a < L.nA; ++a) {
                const double f = coef(k.bas[0], bp.prim_a, k.l[0], a) * coef(k.bas[1], bp.prim_b, k.l[1], b) *
                                 coef(k.bas[2], kp.prim_a, k.l[2], c) * coef(k.bas[3], kp.prim_b, k.l[3], d);
                const int64_t at = 12 * L.at(a, b, c, d, 0, 0, 0, 0);
                for (int64_t x = 0; x < 12 * q; ++x) want[at + x] += f * X12[x];
              }
      }
    ASSERT_GT(max_abs(want), 1e-3);
    expect_close(got, want, 1e-13, "summed derivative class");
  }
}

// VxLLLLD is the density-weighted sum of the VxLLLL blocks; VxyLLLLD matches
// central differences of VxLLLLD and obeys translational invariance.
TEST_F(QuartetBlocks, ContractedGradientAndHessian) {
  const Class k = make(kGeom, X, Y, Y, X, 1, 2, 0, 1);
  const Layout L = k.layout();
  std::vector<double> D(L.size());
  for (size_t i = 0; i < D.size(); ++i) D[i] = std::sin(0.7 * i + 0.3);
  const auto g = gradient(k);
  const QuartetGradient G = contracted_gradient(k, D);
  const int64_t q = L.q();
  for (int c = 0; c < 12; ++c) {
    double want = 0.0;
    for (int64_t s = 0; s < L.size() / q; ++s)
      for (int64_t x = 0; x < q; ++x) want += D[s * q + x] * g[(s * 12 + c) * q + x];
    EXPECT_NEAR(G.v[c], want, 1e-12 * std::max(1.0, std::fabs(want))) << c;
  }
  QuartetGradient twice = G;
  {
    const ClassList bra = pairs(k.bas[0], k.bas[1], k.R[0], k.R[1], k.l[0], k.l[1], Form::kX);
    const ClassList ket = pairs(k.bas[2], k.bas[3], k.R[2], k.R[3], k.l[2], k.l[3], Form::kX);
    VxLLLLD(D.data(), &twice, nullptr, bra.list, ket.list, k.bas[0], kExactQuartetBlocks, k.bas[1], k.bas[2], k.bas[3], bra.n,
            ket.n, k.l[0], k.l[1], k.l[2], k.l[3]);
  }
  for (int c = 0; c < 12; ++c) EXPECT_NEAR(twice.v[c], 2 * G.v[c], 1e-14 * std::fabs(G.v[c]) + 1e-16);

  const ClassList bra = pairs(k.bas[0], k.bas[1], k.R[0], k.R[1], k.l[0], k.l[1], Form::kXY);
  const ClassList ket = pairs(k.bas[2], k.bas[3], k.R[2], k.R[3], k.l[2], k.l[3], Form::kXY);
  QuartetHessian H{};
  VxyLLLLD(D.data(), &H, nullptr, bra.list, ket.list, k.bas[0], kExactQuartetBlocks, k.bas[1], k.bas[2], k.bas[3], bra.n, ket.n,
           k.l[0], k.l[1], k.l[2], k.l[3]);
  // Full 12 x 12 from the 78 values.
  double F[12][12];
  auto diag = [](int i, int j) { return i <= j ? j * (j + 1) / 2 + i : i * (i + 1) / 2 + j; };
  const int single[4] = {0, 6, 12, 18};
  for (int X = 0; X < 4; ++X)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) F[3 * X + i][3 * X + j] = H.v[single[X] + diag(i, j)];
  struct Pair {
    int first, second, base;
  };
  const Pair mixed[] = {{0, 1, 24}, {0, 2, 33}, {1, 2, 42}, {0, 3, 51}, {1, 3, 60}, {2, 3, 69}};
  for (const Pair& p : mixed)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        F[3 * p.first + i][3 * p.second + j] = H.v[p.base + i + 3 * j];
        F[3 * p.second + j][3 * p.first + i] = H.v[p.base + i + 3 * j];
      }
  const double h = 1e-4;
  double scale = 0.0;
  for (auto& row : F)
    for (double x : row) scale = std::max(scale, std::fabs(x));
  for (int centre = 0; centre < 4; ++centre)
    for (int dir = 0; dir < 3; ++dir) {
      Class up = k, down = k;
      up.R[centre][dir] += h;
      down.R[centre][dir] -= h;
      const QuartetGradient gu = contracted_gradient(up, D), gd = contracted_gradient(down, D);
      for (int c = 0; c < 12; ++c)
        EXPECT_NEAR(F[3 * centre + dir][c], (gu.v[c] - gd.v[c]) / (2 * h), 1e-7 * scale) << centre << dir << c;
    }
  for (int r = 0; r < 12; ++r)
    for (int dir = 0; dir < 3; ++dir) {
      double sum = 0.0;
      for (int X = 0; X < 4; ++X) sum += F[r][3 * X + dir];
      EXPECT_NEAR(sum, 0.0, 1e-11 * scale) << r << dir;
    }
}

// VxLLLLD sums quartet terms over records before the derivative sets: on
// classes that take either list as the outer one and weigh either before or
// after the cube (single-function s pairs, many-function d pairs, general
// contractions with absent primitives, equal degrees on the two sides, whose
// passes share one gathered cube), and with whole contracted blocks of
// the density zero, it is still the density-weighted sum of the VxLLLL
// blocks, added to what the accumulator held, and the four centres'
// derivatives cancel (translational invariance).
TEST_F(QuartetBlocks, ContractedGradientOnEveryRoute) {
  struct Case {
    int a, b, c, d;  // 0: X, 1: Y
    int la, lb, lc, ld;
  };
  const Case cases[] = {{0, 0, 1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 2, 2, 0, 0},
                        {1, 0, 0, 1, 0, 1, 2, 2}, {0, 1, 1, 0, 3, 4, 1, 0}, {1, 1, 0, 0, 1, 1, 0, 1},
                        {0, 1, 0, 1, 2, 1, 3, 4}, {0, 1, 1, 0, 1, 1, 2, 0}, {1, 0, 0, 1, 2, 1, 1, 2}};
  for (const Case& t : cases)
    for (bool holes : {false, true}) {
      const AtomicBasisBlock* at[2] = {X, Y};
      const Class k = make(kGeom, at[t.a], at[t.b], at[t.c], at[t.d], t.la, t.lb, t.lc, t.ld);
      const Layout L = k.layout();
      const int64_t q = L.q();
      std::vector<double> D(L.size());
      for (size_t i = 0; i < D.size(); ++i) D[i] = std::cos(0.37 * i + 0.2);
      if (holes)  // every other contracted quartet absent
        for (int64_t s = 0; s < L.size() / q; s += 2) std::fill(D.begin() + s * q, D.begin() + (s + 1) * q, 0.0);
      const auto g = gradient(k);
      const QuartetGradient G = contracted_gradient(k, D);
      QuartetGradient base{};
      for (int c = 0; c < 12; ++c) base.v[c] = 0.25 * c - 1.0;
      QuartetGradient added = base;
      {
        const ClassList bra = pairs(k.bas[0], k.bas[1], k.R[0], k.R[1], k.l[0], k.l[1], Form::kX);
        const ClassList ket = pairs(k.bas[2], k.bas[3], k.R[2], k.R[3], k.l[2], k.l[3], Form::kX);
        VxLLLLD(D.data(), &added, nullptr, bra.list, ket.list, k.bas[0], kExactQuartetBlocks, k.bas[1], k.bas[2], k.bas[3], bra.n,
                ket.n, k.l[0], k.l[1], k.l[2], k.l[3]);
      }
      double scale = 0.0;  // largest sum of magnitudes
      for (int c = 0; c < 12; ++c) {
        double want = 0.0, mag = 0.0;
        for (int64_t s = 0; s < L.size() / q; ++s)
          for (int64_t x = 0; x < q; ++x) {
            want += D[s * q + x] * g[(s * 12 + c) * q + x];
            mag += std::fabs(D[s * q + x] * g[(s * 12 + c) * q + x]);
          }
        EXPECT_NEAR(G.v[c], want, 1e-13 * std::max(mag, 1e-3)) << t.la << t.lb << t.lc << t.ld << holes << " " << c;
        EXPECT_NEAR(added.v[c] - base.v[c], G.v[c], 1e-13 * std::max(mag, 1.0)) << c;
        scale = std::max(scale, mag);
      }
      for (int x = 0; x < 3; ++x)
        EXPECT_NEAR(G.v[x] + G.v[3 + x] + G.v[6 + x] + G.v[9 + x], 0.0, 1e-12 * scale)
            << t.la << t.lb << t.lc << t.ld << holes << " " << x;
    }
}

// Attenuated operators: (w2, 1, 0) is the plain 1/r, erf + erfc is the plain
// operator, erf against the Obara-Saika evaluation, and the one-centre s
// closed form 2 sqrt(a_w/pi) with a_w = a w2/(a + w2).
TEST_F(QuartetBlocks, AttenuatedOperators) {
  const Class k = make(kGeom, X, Y, X, Y, 1, 2, 0, 1);
  const auto plain = value(k);
  const CoulombAttenuation full{0.8, 1.0, 0.0}, erf{0.8, 0.0, 1.0}, erfc{0.8, 1.0, -1.0};
  expect_close(value(k, &full), plain, 1e-14, "w_erf = 0");
  const auto e = value(k, &erf), ec = value(k, &erfc);
  std::vector<double> sum(e.size());
  for (size_t i = 0; i < e.size(); ++i) sum[i] = e[i] + ec[i];
  expect_close(sum, plain, 1e-13, "erf + erfc");
  expect_close(e, reference(k, 0.8), 1e-11, "erf against reference");
  const double R[3] = {0.0, 0.0, 0.0};
  const double a = 1.3, w2 = 0.45;
  AtomicBasisBlock* S = block({staged_shell(0, {a}, {1.0})});
  const ClassList L = pairs(S, S, R, R, 0, 0);
  const CoulombAttenuation only{w2, 0.0, 1.0};
  double out = 0.0;
  VLLLL(&out, &only, L.list, L.list, S, S, kExactQuartetBlocks, S, S, L.n, L.n, 0, 0, 0, 0);
  EXPECT_NEAR(out, 2.0 * std::sqrt(a * w2 / (a + w2) / M_PI), 1e-14);
}

// Field derivatives of London orbitals: the bra-carried components are the
// integrals of ((B - A) x r) times the bra product, the ket-carried ones the
// same for the ket, against the Obara-Saika evaluation with r raised on the
// first centre.
TEST_F(QuartetBlocks, FieldDerivativeComponents) {
  const Class k = make(kGeom, X, Y, Y, X, 1, 0, 2, 1);
  PrimitivePair* table[2][100];
  int32_t counts[2][100];
  for (int s = 0; s < 2; ++s) {
    setdbbLL(table[s], counts[s], k.bas[2 * s], k.bas[2 * s + 1], k.R[2 * s], k.R[2 * s + 1], 0.0, 1, 4);
    prodbbhLL(table[s], counts[s], k.bas[2 * s], k.bas[2 * s + 1], k.R[2 * s], k.R[2 * s + 1]);
  }
  const Layout L = k.layout();
  std::vector<double> out(6 * L.size());
  VhLLLL(out.data(), table[0][10 * k.l[1] + k.l[0]], table[1][10 * k.l[3] + k.l[2]], k.bas[0], k.bas[1], k.bas[2],
         kExactQuartetBlocks, k.bas[3], counts[0][10 * k.l[1] + k.l[0]], counts[1][10 * k.l[3] + k.l[2]], k.l[0], k.l[1], k.l[2],
         k.l[3]);
  const int64_t q = L.q();
  // r_i phi_a = (x_i - A_i) phi_a + A_i phi_a: one power more of axis i on
  // the first centre of a side.
  auto moment = [&](int side, int axis) {
    std::vector<double> v(L.size());
    for (int d = 0; d < L.nD; ++d)
      for (int c = 0; c < L.nC; ++c)
        for (int b = 0; b < L.nB; ++b)
          for (int a = 0; a < L.nA; ++a) {
            ref::Shell s[4] = {shell(k.bas[0], k.R[0], k.l[0], a), shell(k.bas[1], k.R[1], k.l[1], b),
                               shell(k.bas[2], k.R[2], k.l[2], c), shell(k.bas[3], k.R[3], k.l[3], d)};
            const int f = 2 * side;
            const auto H0 = ref::harmonics(s[0].l), H1 = ref::harmonics(s[1].l), H2 = ref::harmonics(s[2].l),
                       H3 = ref::harmonics(s[3].l);
            const std::vector<ref::Poly>* H[4] = {&H0, &H1, &H2, &H3};
            const int n[4] = {2 * s[0].l + 1, 2 * s[1].l + 1, 2 * s[2].l + 1, 2 * s[3].l + 1};
            for (size_t p0 = 0; p0 < s[0].exps.size(); ++p0)
              for (size_t p1 = 0; p1 < s[1].exps.size(); ++p1)
                for (size_t p2 = 0; p2 < s[2].exps.size(); ++p2)
                  for (size_t p3 = 0; p3 < s[3].exps.size(); ++p3) {
                    const double w = s[0].coefs[p0] * s[1].coefs[p1] * s[2].coefs[p2] * s[3].coefs[p3];
                    ref::Quartet Q(s[0].A.data(), s[0].exps[p0], s[1].A.data(), s[1].exps[p1], s[2].A.data(),
                                   s[2].exps[p2], s[3].A.data(), s[3].exps[p3], 0.0);
                    for (int i3 = 0; i3 < n[3]; ++i3)
                      for (int i2 = 0; i2 < n[2]; ++i2)
                        for (int i1 = 0; i1 < n[1]; ++i1)
                          for (int i0 = 0; i0 < n[0]; ++i0) {
                            double sum = 0.0;
                            const int idx[4] = {i0, i1, i2, i3};
                            for (const auto& t0 : (*H[0])[i0])
                              for (const auto& t1 : (*H[1])[i1])
                                for (const auto& t2 : (*H[2])[i2])
                                  for (const auto& t3 : (*H[3])[i3]) {
                                    std::array<int, 12> e{t0.a, t0.b, t0.c, t1.a, t1.b, t1.c,
                                                          t2.a, t2.b, t2.c, t3.a, t3.b, t3.c};
                                    const double wt = t0.w * t1.w * t2.w * t3.w;
                                    double x = s[f].A[axis] * Q.eri(e);
                                    e[3 * f + axis]++;
                                    x += Q.eri(e);
                                    sum += wt * x;
                                  }
                            (void)idx;
                            v[L.at(a, b, c, d, i0, i1, i2, i3)] += w * sum;
                          }
                  }
          }
    return v;
  };
  for (int side = 0; side < 2; ++side) {
    const double* A = k.R[2 * side];
    const double* B = k.R[2 * side + 1];
    const double BA[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const auto mx = moment(side, 0), my = moment(side, 1), mz = moment(side, 2);
    for (int comp = 0; comp < 3; ++comp) {
      // ((B - A) x r)_comp
      std::vector<double> want(L.size());
      for (int64_t i = 0; i < L.size(); ++i) {
        const double r[3] = {mx[i], my[i], mz[i]};
        const int u = (comp + 1) % 3, w = (comp + 2) % 3;
        want[i] = BA[u] * r[w] - BA[w] * r[u];
      }
      std::vector<double> got(L.size());
      for (int64_t s = 0; s < L.size() / q; ++s)
        for (int64_t x = 0; x < q; ++x) got[s * q + x] = out[(s * 6 + 3 * side + comp) * q + x];
      expect_close(got, want, 1e-11, "field derivative");
    }
  }
}

// |(ab|cd)| <= Q_ab Q_cd for the estimates of add_QLL.
TEST_F(QuartetBlocks, SchwarzEstimatesBoundTheIntegrals) {
  const Class k = make(kGeom, X, Y, Y, X, 2, 1, 1, 0);
  const auto v = value(k);
  const Layout L = k.layout();
  const ClassList bra = pairs(k.bas[0], k.bas[1], k.R[0], k.R[1], k.l[0], k.l[1]);
  const ClassList ket = pairs(k.bas[2], k.bas[3], k.R[2], k.R[3], k.l[2], k.l[3]);
  std::vector<double> Qb(L.nA * L.nB), Qk(L.nC * L.nD);
  add_QLL(Qb.data(), bra.list, k.bas[0], k.bas[1], bra.n, k.l[0], kExactQuartetBlocks, k.l[1]);
  add_QLL(Qk.data(), ket.list, k.bas[2], k.bas[3], ket.n, k.l[2], kExactQuartetBlocks, k.l[3]);
  for (int d = 0; d < L.nD; ++d)
    for (int c = 0; c < L.nC; ++c)
      for (int b = 0; b < L.nB; ++b)
        for (int a = 0; a < L.nA; ++a) {
          const double bound = Qb[a + L.nA * b] * Qk[c + L.nC * d];
          EXPECT_GT(bound, 0.0);
          for (int64_t x = 0; x < L.q(); ++x) ASSERT_LE(std::fabs(v[L.at(a, b, c, d, 0, 0, 0, 0) + x]), bound);
        }
  // Every record screened: a zero block.
  std::vector<double> none(L.nA * L.nB, 5.0);
  add_QLL(none.data(), bra.list, k.bas[0], k.bas[1], bra.n, k.l[0], Threshold(1e30), k.l[1]);
  for (double x : none) EXPECT_EQ(x, 0.0);
}

// Hermite records of degree 20 at one centre: the quartet of the terms
// (20,0,0) and (0,20,0) needs the Boys order 40 and equals
// 19!! 19!! s sqrt(alpha) (-2 alpha)^20 / 41 (R_tuv at zero separation).
TEST_F(QuartetBlocks, BoysOrderForty) {
  const int L = 20, H = h3(L);
  std::vector<double> e(H, 0.0), f(H, 0.0);
  // Position of (t, u, v) in the packed order: degree block, then the
  // monomial order of degree 20, where x^20 and y^20 come first and second.
  const int base = L * (L + 1) * (L + 2) / 6;
  e[base] = 1.0;
  f[base + 1] = 1.0;
  PrimitivePair bra{}, ket{};
  bra.p = 1.1;
  ket.p = 0.9;
  bra.prefactor = 0.8;
  ket.prefactor = 1.3;
  bra.L = ket.L = L;
  bra.density = bra.potential = e.data();
  ket.density = ket.potential = f.data();
  for (int d = 0; d < 3; ++d) bra.centre[d] = ket.centre[d] = 0.25 * d;
  double out = 0.0;
  ASSERT_EQ(Vaiajakal(&out, nullptr, &bra, &ket, 1, 1, kExactQuartetBlocks), 0);
  const double alpha = 1.1 * 0.9 / 2.0, s = 0.8 * 1.3 / (2 * std::pow(M_PI, 2.5));
  double dfact = 1.0;
  for (int k = 19; k > 1; k -= 2) dfact *= k;
  const double want = dfact * dfact * s * std::sqrt(alpha) * std::pow(2 * alpha, 20) / 41.0;
  EXPECT_NEAR(out, want, 1e-9 * want);
}

// Ties and edges of the primitive and block kernels.
TEST_F(QuartetBlocks, ScreeningTiesAndEdges) {
  const double R[2][3] = {{0.0, 0.0, 0.0}, {0.4, 0.3, -0.2}};
  AtomicBasisBlock* S = block({staged_shell(0, {0.8}, {1.0}), staged_shell(2, {1.1}, {1.0})});
  const ClassList bra = pairs(S, S, R[0], R[1], 0, 2);
  const ClassList ket = pairs(S, S, R[1], R[0], 2, 0);
  const PrimitivePair& b = bra.list[0];
  const PrimitivePair& k = ket.list[0];
  const double alpha = b.p * k.p / (b.p + k.p);
  const double estimate = std::sqrt(alpha) * (0.028582178201868143 * b.prefactor * k.prefactor);
  std::vector<double> out(25, 7.0), big(12 * 25, 7.0), field(6 * 25, 7.0);
  // A threshold equal to the estimate screens (>=): 1 and nothing written.
  EXPECT_EQ(Vaiajakal(out.data(), nullptr, &b, &k, 5, 5, Threshold(estimate)), 1);
  for (double x : out) EXPECT_EQ(x, 7.0);
  EXPECT_EQ(Vhaiajakal(field.data(), &b, &k, 5, 5, Threshold(estimate)), 1);
  for (double x : field) EXPECT_EQ(x, 7.0);
  EXPECT_EQ(Vaiajakal(out.data(), nullptr, &b, &k, 5, 5, Threshold(std::nextafter(estimate, 0.0))), 0);
  // A zero prefactor is screened at threshold 0.
  PrimitivePair zero = b;
  zero.prefactor = 0.0;
  std::fill(out.begin(), out.end(), 7.0);
  EXPECT_EQ(Vaiajakal(out.data(), nullptr, &zero, &k, 5, 5, kExactQuartetBlocks), 1);
  EXPECT_EQ(out[0], 7.0);
  // The D kernels leave a screened accumulator alone.
  const ClassList bx = pairs(S, S, R[0], R[1], 0, 2, Form::kX);
  const ClassList kx = pairs(S, S, R[1], R[0], 2, 0, Form::kX);
  const std::vector<double> D(25, 1.0);
  QuartetGradient g{};
  VaiajakaxlD(&g, D.data(), nullptr, &bx.list[0], &kx.list[0], 5, Threshold(1e30), 5);
  for (double x : g.v) EXPECT_EQ(x, 0.0);
  EXPECT_EQ(Vaiajakaxl(big.data(), nullptr, &bx.list[0], &kx.list[0], 5, 5, Threshold(1e30)), 1);
  EXPECT_EQ(big[0], 7.0);
  // One record as bra and ket: (pair|pair) is symmetric.
  ASSERT_EQ(Vaiajakal(out.data(), nullptr, &b, &b, 5, 5, kExactQuartetBlocks), 0);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[i + 5 * j], out[j + 5 * i], 1e-15);
  // A class with no shell of the requested l on one atom (S has no p):
  // nothing to write; the gradient form adds nothing.
  AtomicBasisBlock* P = block({staged_shell(1, {0.8}, {1.0})});
  const ClassList pb = pairs(P, S, R[0], R[1], 1, 2), pbx = pairs(P, S, R[0], R[1], 1, 2, Form::kX);
  double untouched = 3.0;
  VLLLL(&untouched, nullptr, pb.list, ket.list, S, S, kExactQuartetBlocks, S, S, pb.n, ket.n, 1, 2, 2, 0);
  EXPECT_EQ(untouched, 3.0);
  QuartetGradient none{};
  VxLLLLD(&untouched, &none, nullptr, pbx.list, kx.list, S, kExactQuartetBlocks, S, S, S, pbx.n, kx.n, 1, 2, 2, 0);
  for (double x : none.v) EXPECT_EQ(x, 0.0);
  // Empty lists clear the block.
  std::fill(out.begin(), out.end(), 7.0);
  VLLLL(out.data(), nullptr, bra.list, nullptr, S, S, kExactQuartetBlocks, S, S, bra.n, 0, 0, 2, 2, 0);
  for (double x : out) EXPECT_EQ(x, 0.0);
}

// A threshold or omega^2 cannot stand where a count goes, nor a count where
// they go: the kernels that mix them reject a swapped call at compile time.
TEST(CoulombArguments, SwappedCountAndThresholdDoNotCompile) {
  static_assert(!std::is_convertible_v<double, Threshold> && !std::is_convertible_v<int, Threshold>);
  static_assert(!std::is_convertible_v<Threshold, double> && !std::is_convertible_v<Threshold, int>);
  static_assert(!std::is_convertible_v<double, Omega2> && !std::is_convertible_v<Omega2, Threshold>);
  using B = const AtomicBasisBlock*;
  using P = const PrimitivePair*;
  static_assert(std::is_invocable_v<decltype(&VxLLLLD), const double*, QuartetGradient*, const CoulombAttenuation*,
                                    P, P, B, Threshold, B, B, B, int, int, int, int, int, int>);
  static_assert(!std::is_invocable_v<decltype(&VxLLLLD), const double*, QuartetGradient*, const CoulombAttenuation*,
                                     P, P, B, int, B, B, B, Threshold, int, int, int, int, int>);
  static_assert(!std::is_invocable_v<decltype(&add_QLL), double*, P, B, B, int, int, double, int>);
  static_assert(!std::is_invocable_v<decltype(&VaiajakaxlD), QuartetGradient*, const double*,
                                     const CoulombAttenuation*, P, P, int, int, Threshold>);
  SUCCEED();
}

}  // namespace
}  // namespace qv
