// The bond and hybridisation term of the DDb1 functional: closed forms at
// its minima, and every variable, bond-value and coordinate form against
// central differences of the gradient it differentiates, also through the
// check routines; the per-pair-angle form against differences and against
// the per-atom form when every pair carries its atoms' angles; the whole
// functional's gradient, Hessian product and coordinate forms against differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dm_fixture.hpp"
#include "models/dm/density_optimisation/dm_fbb1.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_fddba1.hpp"
#include "models/dm/density_optimisation/dm_ffddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {
namespace {

// The central difference errs by about kDiff^2 = 1e-10 times a third derivative, and rounding adds
// about 1e-16 / 1e-5 = 1e-11, so both stay far below kTol. A larger step lets the first error
// grow, a smaller one the second.
constexpr double kDiff = 1e-5, kTol = 1e-7, kThird = 1.0471975511965976;

// Atoms (4, 1, 4, 4): pairs (1,0) (2,0)* (2,1) (3,0)* (3,1) (3,2)*.
struct Mol {
  static constexpr int n = 4;
  int32_t o[n] = {1, 0, 1, 1};
  double R[3 * n] = {0.1, -0.2, 0.3, 1.4, 0.5, -0.6, -0.7, 1.1, 0.9, 0.4, -1.3, -0.8};
  // Nine bond values: one for each of the three pairs with the one-orbital atom and two for each
  // of the three starred pairs, 3 + 6. The weights wb follow the same walk with one and three
  // entries, 3 + 9 = 12.
  int nt = dm_nt(4, 3, 0), nb = 9;
  std::vector<double> x, u, v, lambda, bd, db, wb, wa;
  Mol() {
    for (int k = 0; k < nt; ++k) {
      x.push_back(0.4 + 0.5 * std::sin(1.3 * k + 0.2));
      u.push_back(std::cos(2.1 * k + 0.5));
      v.push_back(std::sin(0.7 * k + 1.1));
      lambda.push_back(0.6 * std::cos(1.9 * k));
    }
    for (int k = 0; k < nb; ++k) {
      bd.push_back(0.5 + 0.3 * std::sin(2.7 * k));
      db.push_back(std::cos(1.4 * k + 0.2));
    }
    for (int k = 0; k < 12; ++k) wb.push_back(0.3 + 0.2 * std::cos(0.8 * k));
    // The values run 0.5 to 0.8 for the atoms and 0.9, 1.0, 1.1 for the angles of the three
    // four-orbital atoms. Calls that need just the angle weights therefore pass wa.data() + n.
    for (int k = 0; k < n + 3; ++k) wa.push_back(0.5 + 0.1 * k);  // n atomic values, then the angle weights
  }
};

using Form = std::function<std::vector<double>(const Mol&)>;

// Central difference along x + t dir (which = 0), bd + t dir (1), or R_q (2).
std::vector<double> differ(const Form& f, const Mol& m, int which, const std::vector<double>* dir, int q = 0) {
  // Both displaced molecules are full copies, so the caller's m stays as it was and whatever is
  // not displaced (weights, lambda, u) is the same on the two sides.
  Mol p = m, s = m;
  if (which == 0)
    for (int k = 0; k < m.nt; ++k) p.x[k] += kDiff * (*dir)[k], s.x[k] -= kDiff * (*dir)[k];
  if (which == 1)
    for (int k = 0; k < m.nb; ++k) p.bd[k] += kDiff * (*dir)[k], s.bd[k] -= kDiff * (*dir)[k];
  // The coordinate case steps a single entry q by kDiff and ignores dir, which is why callers pass
  // nullptr there; the other two cases dereference dir and need one entry per variable or bond
  // value.
  if (which == 2) p.R[q] += kDiff, s.R[q] -= kDiff;
  std::vector<double> a = f(p), b = f(s);
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * kDiff);
  return a;
}

void near_all(const double* a, const std::vector<double>& b, const char* what, int q) {
  // The reference b sets the length, so a must hold at least b.size() entries. The bound is
  // absolute for small references and relative for large ones: b = 50 allows 5.1e-6.
  for (size_t k = 0; k < b.size(); ++k)
    EXPECT_NEAR(a[k], b[k], kTol * (1 + std::fabs(b[k]))) << what << " " << q << " " << k;
}

std::vector<double> E_of(const Mol& m) {
  double f = 0;
  // The null second argument asks for the energy alone; g_of passes a buffer there and gets the
  // gradient from the same routine.
  dm_fbb1(&f, nullptr, m.x.data(), m.bd.data(), m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
  return {f};
}
std::vector<double> g_of(const Mol& m) {
  double f = 0;
  std::vector<double> g(m.nt, 0.0);
  dm_fbb1(&f, g.data(), m.x.data(), m.bd.data(), m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
  return g;
}
std::vector<double> Hu_of(const Mol& m) {
  std::vector<double> g(m.nt, 0.0);
  // The Hessian applied to the fixed direction u. Differencing this along v yields the third
  // derivative contracted with u and v, the reference for dm_ybb1.
  dm_gbb1(g.data(), m.x.data(), m.u.data(), m.bd.data(), m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
  return g;
}
std::vector<double> lg_of(const Mol& m) {
  const std::vector<double> g = g_of(m);
  double s = 0;
  // Contracting the gradient with the constant lambda makes one scalar, whose derivatives by bond
  // value and by coordinate are the references for gb_of and G_of.
  for (int k = 0; k < m.nt; ++k) s += m.lambda[k] * g[k];
  return {s};
}
std::vector<double> gb_of(const Mol& m) {
  std::vector<double> gb(m.nb, 0.0);
  // The routine is given no bond values and no angle weights: the mixed derivative it returns,
  // lambda . dg/dbd, has to match the differences of lg_of without them.
  dm_fbb1p(m.lambda.data(), m.x.data(), gb.data(), m.R, m.wb.data(), m.o, m.n);
  return gb;
}
std::vector<double> G_of(const Mol& m) {
  std::vector<double> G(3 * m.n, 0.0);
  // Returns the 3n coordinate derivatives of lambda . g. Differencing this vector once more gives
  // the reference for the packed second derivatives of dm_fbb1h.
  dm_fbb1g(G.data(), m.lambda.data(), m.x.data(), m.bd.data(), m.R, m.wb.data(), m.o, m.n);
  return G;
}

TEST(DmDDb1BondTerm, VariableAndBondValueForms) {
  const Mol m;
  const std::vector<double> g = g_of(m);
  for (int k = 0; k < m.nt; ++k) {
    std::vector<double> e(m.nt, 0.0);
    // A unit direction turns the directional difference into one partial derivative, so the
    // gradient is checked entry by entry against energies alone. Later checks difference g_of
    // itself and so rest on this one.
    e[k] = 1;
    EXPECT_NEAR(g[k], differ(E_of, m, 0, &e)[0], kTol) << k;
  }
  // The buffers start at zero, so the comparison holds whether a routine adds to its output or
  // overwrites it.
  std::vector<double> Hv(m.nt, 0.0), T(m.nt, 0.0), gbd(m.nt, 0.0);
  dm_gbb1(Hv.data(), m.x.data(), m.v.data(), m.bd.data(), m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
  near_all(Hv.data(), differ(g_of, m, 0, &m.v), "gbb1", 0);
  dm_ybb1(T.data(), m.x.data(), m.u.data(), m.v.data(), nullptr, m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
  near_all(T.data(), differ(Hu_of, m, 0, &m.v), "ybb1", 0);
  dm_fbb1b(gbd.data(), m.x.data(), m.db.data(), m.R, m.wb.data(), m.o, m.n);
  // Here the gradient is differenced along a bond-value direction db with x fixed, so the result
  // has one entry per variable, not per bond value.
  near_all(gbd.data(), differ(g_of, m, 1, &m.db), "fbb1b", 0);
  const std::vector<double> gb = gb_of(m);
  for (int q = 0; q < m.nb; ++q) {
    std::vector<double> e(m.nb, 0.0);
    e[q] = 1;
    EXPECT_NEAR(gb[q], differ(lg_of, m, 1, &e)[0], kTol) << q;
  }
}

TEST(DmDDb1BondTerm, CoordinateForms) {
  const Mol m;
  const int n3 = 3 * m.n;
  // Gx, Hx and Gb keep one row per coordinate, with nt, nt and nb entries. H is a packed lower
  // triangle: 12 coordinates give 12 * 13 / 2 = 78 entries.
  std::vector<double> Gx(size_t(n3) * m.nt, 0.0), Hx(Gx.size(), 0.0), Gb(size_t(n3) * m.nb, 0.0),
      H(size_t(n3) * (n3 + 1) / 2, 0.0);
  dm_fbb1x(Gx.data(), m.x.data(), m.bd.data(), m.R, m.wb.data(), m.o, m.nt, m.n);
  dm_gbb1x(Hx.data(), m.x.data(), m.u.data(), m.bd.data(), m.R, m.wb.data(), m.o, m.nt, m.n);
  dm_fbb1px(m.lambda.data(), m.x.data(), Gb.data(), m.R, m.wb.data(), m.o, m.n);
  dm_fbb1h(H.data(), m.lambda.data(), m.x.data(), m.bd.data(), m.R, m.wb.data(), m.o, m.n);
  const std::vector<double> G = G_of(m);
  for (int q = 0; q < n3; ++q) {
    // Row q starts at q * nt, so near_all reads exactly the derivatives of all variables by
    // coordinate q.
    near_all(&Gx[size_t(q) * m.nt], differ(g_of, m, 2, nullptr, q), "fbb1x", q);
    near_all(&Hx[size_t(q) * m.nt], differ(Hu_of, m, 2, nullptr, q), "gbb1x", q);
    near_all(&Gb[size_t(q) * m.nb], differ(gb_of, m, 2, nullptr, q), "fbb1px", q);
    EXPECT_NEAR(G[q], differ(lg_of, m, 2, nullptr, q)[0], kTol) << q;
    const std::vector<double> dG = differ(G_of, m, 2, nullptr, q);
    for (int r = 0; r < n3; ++r) {
      // Packed indexing needs the larger index first: (3,1) and (1,3) both read entry 3 * 4 / 2 +
      // 1 = 7. Since the loops visit both orders, a stored entry is compared with the differences
      // taken from either side.
      const double h = q >= r ? H[size_t(q) * (q + 1) / 2 + r] : H[size_t(r) * (r + 1) / 2 + q];
      EXPECT_NEAR(h, dG[r], kTol * (1 + std::fabs(dG[r]))) << q << " " << r;
    }
  }
}

TEST(DmDDb1BondTerm, ClosedForms) {
  // One four-orbital atom at pi/3: no angle term, no gradient, curvature 2 w.
  const int32_t o1[1] = {1};
  // The first three entries of R place the single atom, and all six place the pair further down.
  // One atom has no pairs, hence the null bond values and pair weights.
  const double th = kThird, w = 0.7, R[6] = {0, 0, 0, 0, 0, 1.5}, one = 1;
  double f = 0, g = 0, h = 0;
  dm_fbb1(&f, &g, &th, nullptr, R, &w, nullptr, o1, 1);
  // Near the minimum the value grows with the square of the angle's offset and the gradient
  // linearly, which is why the bound here is 1e-30 but 1e-16 for the gradient.
  EXPECT_NEAR(f, 0.0, 1e-30);
  EXPECT_NEAR(g, 0.0, 1e-16);
  dm_gbb1(&h, &th, &one, nullptr, R, &w, nullptr, o1, 1);
  EXPECT_NEAR(h, 2 * w, 1e-15);
  // A pair of two four-orbital atoms at its amplitude minimum (c^2 = b0),
  // w = 0: the term is wb1 b1^2 with no gradient but 8 wb0 c^2 of curvature.
  const int32_t o2[2] = {1, 1};
  // The variables are two angles, the amplitude c = 0.8 and three w entries. With both angles at
  // pi/3 the angle weights contribute nothing, and c^2 = 0.64 equals bd[0], so just bd[1] = 0.9
  // with weight 0.4 is left: 0.4 * 0.81 = 0.324.
  const double x[6] = {kThird, kThird, 0.8, 0, 0, 0}, bd[2] = {0.64, 0.9}, wb[3] = {0.5, 0.4, 0.25}, wa[2] = {0.3, 0.6};
  const double vh[6] = {0, 0, 1, 0, 0, 0};
  double F = 0, G[6] = {0}, Hh[6] = {0};
  dm_fbb1(&F, G, x, bd, R, wa, wb, o2, 2);
  EXPECT_NEAR(F, 0.4 * 0.81, 1e-15);
  for (double gk : G) EXPECT_NEAR(gk, 0.0, 1e-15);
  dm_gbb1(Hh, x, vh, bd, R, wa, wb, o2, 2);
  // The second derivative of wb0 (c^2 - b0)^2 by c is 4 wb0 (3 c^2 - b0), which becomes 8 wb0 c^2
  // = 2.56 at c^2 = b0. The direction vh selects c alone, so entry 2 is this curvature.
  EXPECT_NEAR(Hh[2], 8 * 0.5 * 0.64, 1e-14);
}

// The per-pair-angle layout of the molecule of Mol: (1,0) [c, th], (2,0)
// [c, th0, th2, w], (2,1) [c, th], (3,0) [c, th0, th3, w], (3,1) [c, th],
// (3,2) [c, th2, th3, w]; length 27.
struct MolA {
  Mol m;
  int nta = dm_nt(4, 3, 1);
  std::vector<double> x, v, u, W;
  // From the per-atom x with angles ang: each pair takes its atoms' angles.
  static std::vector<double> from(const Mol& m, const std::vector<double>& xa) {
    // Position of each atom's angle among the three leading entries of xa. The one-orbital atom
    // has none; its -1 is never used as an index because the branches below test o first.
    const int ang_of[4] = {0, -1, 1, 2};
    std::vector<double> y;
    // h walks the per-atom layout and starts behind the three angles. Pair (1,0) reads entry 3;
    // pair (2,0) then takes c from entry 4 and w from entries 5 to 7.
    int h = 3;
    for (int i = 1; i < 4; ++i)
      for (int j = 0; j < i; ++j) {
        y.push_back(xa[h]);
        if (m.o[i] && m.o[j]) {
          // The angle of the lower atom j goes first, then that of i. Swapping the two pushes
          // would give each atom of a starred pair the other's angle.
          y.push_back(xa[ang_of[j]]);
          y.push_back(xa[ang_of[i]]);
          for (int k = 1; k < 4; ++k) y.push_back(xa[h + k]);
          h += 4;
        } else {
          // In a mixed pair the angle comes from whichever atom has four orbitals; a pair of two
          // one-orbital atoms would get no angle at all.
          if (m.o[i] || m.o[j]) y.push_back(xa[ang_of[m.o[i] ? i : j]]);
          h += 1;
        }
      }
    return y;
  }
  MolA() {
    for (int k = 0; k < nta; ++k) {
      x.push_back(0.5 + 0.4 * std::sin(1.1 * k + 0.3));
      v.push_back(std::cos(1.7 * k + 0.2));
      u.push_back(std::sin(2.9 * k + 0.6));
    }
    // One weight per entry of the one-centre blocks: ten for each of the three four-orbital atoms
    // and one for the other, 31 in total.
    for (int k = 0; k < 4 + 27; ++k) W.push_back(0.3 + 0.5 * std::cos(1.3 * k));
  }
};

std::vector<double> diffA(const std::function<std::vector<double>(const std::vector<double>&)>& f,
                          const std::vector<double>& x, const std::vector<double>& d) {
  std::vector<double> p = x, s = x;
  // The same central difference as differ, but over a plain variable vector; the molecule is held
  // fixed inside f. The direction d needs at least as many entries as x.
  for (size_t k = 0; k < x.size(); ++k) p[k] += kDiff * d[k], s[k] -= kDiff * d[k];
  std::vector<double> a = f(p), b = f(s);
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * kDiff);
  return a;
}

TEST(DmDDb1BondTerm, PerPairAngleForm) {
  test::dm_arena();
  const MolA A;
  const Mol& m = A.m;
  constexpr int N = 31;
  auto D = [&](const std::vector<double>& x) {
    std::vector<double> d(N);
    dm_fDDba1(d.data(), x.data(), m.R, m.o, m.n);
    return d;
  };
  auto WD = [&](const std::vector<double>& x) {
    // A four-orbital block is a packed lower triangle with its diagonal at 0, 2, 5 and 9. Entries
    // off the diagonal stand for two elements of the symmetric matrix and count twice.
    static constexpr double f[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
    const std::vector<double> d = D(x);
    double s = 0;
    // The offset must advance before a does, since its step depends on the atom just finished; the
    // blocks start at 0, 10, 11 and 21.
    for (int a = 0, off = 0; a < 4; off += m.o[a] ? 10 : 1, ++a)
      for (int k = 0; k < (m.o[a] ? 10 : 1); ++k) s += (m.o[a] ? f[k] : 1) * A.W[off + k] * d[off + k];
    return std::vector<double>{s};
  };
  auto g = [&](const std::vector<double>& x) {
    std::vector<double> r(A.nta, 0.0);
    // This has to be the gradient of WD, so its weights must count the off-diagonal entries twice
    // as WD does. The loop over unit directions below checks that.
    dm_gDDba1(A.W.data(), r.data(), x.data(), m.R, m.o, m.n);
    return r;
  };
  auto E = [&](const std::vector<double>& x) {
    double f = 0;
    dm_fbba1(&f, nullptr, x.data(), m.bd.data(), m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
    return std::vector<double>{f};
  };
  auto gE = [&](const std::vector<double>& x) {
    double f = 0;
    std::vector<double> r(A.nta, 0.0);
    dm_fbba1(&f, r.data(), x.data(), m.bd.data(), m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
    return r;
  };
  std::vector<double> Dv(N);
  dm_fxDDba1(Dv.data(), A.x.data(), A.v.data(), m.R, m.o, m.n);
  // A forward check: the change of all 31 block entries along one direction v. The reverse form g
  // contracts with W first and is checked one variable at a time.
  near_all(Dv.data(), diffA(D, A.x, A.v), "fxDDba1", 0);
  const std::vector<double> gx = g(A.x), gEx = gE(A.x);
  std::vector<double> y(A.nta, 0.0), h(A.nta, 0.0);
  // The derivative of g along v, which is the Hessian of the contracted blocks applied to v with W
  // held constant.
  dm_yDDba1(A.W.data(), y.data(), A.x.data(), A.v.data(), m.R, m.o, m.n);
  near_all(y.data(), diffA(g, A.x, A.v), "yDDba1", 0);
  dm_gbba1(h.data(), A.x.data(), A.v.data(), m.bd.data(), m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
  near_all(h.data(), diffA(gE, A.x, A.v), "gbba1", 0);
  for (int k = 0; k < A.nta; ++k) {
    std::vector<double> e(A.nta, 0.0);
    e[k] = 1;
    EXPECT_NEAR(gx[k], diffA(WD, A.x, e)[0], kTol) << k;
    EXPECT_NEAR(gEx[k], diffA(E, A.x, e)[0], kTol) << k;
  }
  // With every pair carrying its atoms' angles the blocks are those of the
  // per-atom form; at pi/3 the bond terms agree as well.
  std::vector<double> xa = m.x;
  // The expansion is taken before xa's angles are overwritten, so the block comparison runs at
  // general angles, not at the special value set later.
  const std::vector<double> xp = MolA::from(m, xa);
  std::vector<double> Da(N), Dp = D(xp);
  dm_fDDb1(Da.data(), xa.data(), m.R, m.o, m.n);
  for (int k = 0; k < N; ++k) EXPECT_NEAR(Dp[k], Da[k], 1e-14) << k;
  // At pi/3 the angle term of the per-atom form vanishes, as ClosedForms shows, so what is
  // compared next comes from the pairs.
  for (int k = 0; k < 3; ++k) xa[k] = kThird;
  double fa = 0, fp = 0;
  dm_fbb1(&fa, nullptr, xa.data(), m.bd.data(), m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
  dm_fbba1(&fp, nullptr, MolA::from(m, xa).data(), m.bd.data(), m.R, m.wa.data() + m.n, m.wb.data(), m.o, m.n);
  EXPECT_NEAR(fp, fa, 1e-14);
  // sin^2 and its derivatives.
  double s3[4], sp[4], sm[4];
  // The routine fills a value and three successive derivatives: s3[0] is sin^2(0.7 - 0.2), about
  // 0.2298, and each later entry is checked as the derivative of the one before it.
  dm_fs2(s3, 3, 0.7, 0.2);
  EXPECT_NEAR(s3[0], std::pow(std::sin(0.5), 2), 1e-15);
  dm_fs2(sp, 3, 0.7 + kDiff, 0.2);
  dm_fs2(sm, 3, 0.7 - kDiff, 0.2);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(s3[k + 1], (sp[k] - sm[k]) / (2 * kDiff), 1e-9) << k;
}

TEST(DmDDb1BondTerm, TotalFunctional) {
  test::dm_arena();
  const Mol m;
  const MolA A;
  constexpr int B = 31;
  const double q[4] = {4.1, 0.95, 3.9, 4.2}, a = 0.4, b = 0.9;
  for (int form = 0; form < 2; ++form)
    for (int flags : {0, 3, 11}) {
      // With nonzero flags the 31 block variables are appended after the state variables, and the
      // gradient, direction and Hessian product all grow to the same length L.
      const int nt = form ? A.nta : m.nt, L = nt + (flags ? B : 0);
      std::vector<double> x(L), v(L);
      for (int k = 0; k < L; ++k) {
        // Entries below nt come from the molecule in the layout of the current form; the rest are
        // arbitrary block values, deliberately not those belonging to the state.
        x[k] = k < nt ? (form ? A.x[k] : m.x[k]) : 0.3 + 0.4 * std::sin(0.9 * k);
        v[k] = std::cos(1.3 * k + 0.4);
      }
      auto F = [&](const std::vector<double>& y) {
        double f;
        std::vector<double> g(L);
        (form ? dm_ffDDba1 : dm_ffDDb1)(&f, g.data(), y.data(), m.bd.data(), q, m.R, a, b, m.wa.data(), m.wb.data(),
                                        m.o, m.n, flags);
        return std::vector<double>{f};
      };
      auto G = [&](const std::vector<double>& y) {
        double f;
        std::vector<double> g(L);
        (form ? dm_ffDDba1 : dm_ffDDb1)(&f, g.data(), y.data(), m.bd.data(), q, m.R, a, b, m.wa.data(), m.wb.data(),
                                        m.o, m.n, flags);
        return g;
      };
      const std::vector<double> g = G(x);
      for (int k = 0; k < L; ++k) {
        std::vector<double> e(L, 0.0);
        e[k] = 1;
        // The bound scales with the analytic entry because the total functional has larger
        // derivatives than the bond term alone.
        EXPECT_NEAR(g[k], diffA(F, x, e)[0], kTol * (1 + std::fabs(g[k]))) << form << " " << flags << " " << k;
      }
      std::vector<double> Hv(L);
      (form ? dm_fgDDba1 : dm_fgDDb1)(Hv.data(), x.data(), v.data(), m.bd.data(), q, m.R, a, b, m.wa.data(),
                                      m.wb.data(), m.o, m.n, flags);
      const std::vector<double> d = diffA(G, x, v);
      for (int k = 0; k < L; ++k)
        EXPECT_NEAR(Hv[k], d[k], kTol * (1 + std::fabs(d[k]))) << form << " " << flags << " " << k;
      // The remaining check calls dm_fhDDb1, which works on the per-atom layout, so the per-pair
      // form stops after its Hessian product.
      if (form) continue;
      // The third derivative along (z, y) = differences of H z along y (the
      // block-variable energy's Hessian is constant without bit 16).
      std::vector<double> z(L), T(L);
      for (int k = 0; k < L; ++k) z[k] = std::sin(2.2 * k + 0.9);
      auto Hz = [&](const std::vector<double>& y) {
        std::vector<double> h(L);
        dm_fgDDb1(h.data(), y.data(), z.data(), m.bd.data(), q, m.R, a, b, m.wa.data(), m.wb.data(), m.o, m.n, flags);
        return h;
      };
      // Neither a nor b is passed, although dm_fgDDb1 takes both. The comparison can therefore
      // hold just if whatever they add to H z does not change with x.
      dm_fhDDb1(T.data(), x.data(), z.data(), v.data(), m.bd.data(), q, m.R, m.wa.data(), m.wb.data(), m.o, m.n, flags);
      const std::vector<double> t = diffA(Hz, x, v);
      for (int k = 0; k < L; ++k) EXPECT_NEAR(T[k], t[k], kTol * (1 + std::fabs(t[k]))) << flags << " " << k;
    }
  // The one-centre term and the off-diagonal doubling.
  const int32_t o[2] = {0, 1};
  // D[0] is the one-orbital block and D[1] to D[10] a packed triangle with diagonal values 1, 3, 6
  // and 10. The energy is 2 * 0.25 + 0.5 * (146 + 2 * 239) = 312.5.
  const double D[11] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, wa[2] = {2, 0.5};
  double f = 0, Gd[11];
  dm_ffDD(&f, D, wa, o, 2);
  EXPECT_NEAR(f, 2 * 0.25 + 0.5 * (1 + 9 + 36 + 100 + 2 * (4 + 16 + 25 + 49 + 64 + 81)), 1e-12);
  dm_fgDD(Gd, D, wa, o, 2);
  dm_wD0(Gd, o, 2, 1);
  // After both calls a diagonal entry is 2 wa D and an off-diagonal one 4 wa D. For D = 3 on the
  // diagonal that is 2 * 0.5 * 3 = 3; for D = 2 off it, 4 * 0.5 * 2 = 4.
  const double ref[11] = {2, 1, 4, 3, 8, 10, 6, 14, 16, 18, 10};
  for (int k = 0; k < 11; ++k) EXPECT_NEAR(Gd[k], ref[k], 1e-15) << k;
}

// The functional's coordinate forms against central differences over each
// coordinate: X and Y with the bond values moving along their coordinate
// derivatives (or held), the gradient of z . grad F and its Hessian at fixed
// bond values; a rigid translation changes none of them.
TEST(DmDDb1BondTerm, FunctionalCoordinateForms) {
  test::dm_arena();
  const Mol m0;
  constexpr int B = 31, n3 = 12;
  const double q[4] = {4.1, 0.95, 3.9, 4.2};
  std::vector<double> db(size_t(n3) * m0.nb);
  for (size_t k = 0; k < db.size(); ++k) db[k] = 0.2 * std::sin(0.37 * double(k) + 0.1);
  for (int flags : {0, 11}) {
    const bool moving = flags != 0;
    const int nt = m0.nt, L = nt + (flags ? B : 0);
    std::vector<double> x(L), z(L);
    for (int k = 0; k < L; ++k) {
      x[k] = k < nt ? m0.x[k] : 0.3 + 0.4 * std::sin(0.9 * k);
      z[k] = std::sin(2.2 * k + 0.9);
    }
    // bd(R) = bd + db . (R - R0) when moving.
    auto bd_at = [&](const Mol& m) {
      std::vector<double> b = m0.bd;
      // The model is linear, so db is its exact derivative and adds no truncation error of its
      // own. Stepping coordinate 2 by 1e-5 adds 1e-5 * db[2 * nb + l] to value l.
      for (int c = 0; moving && c < n3; ++c)
        for (int l = 0; l < m0.nb; ++l) b[l] += db[size_t(c) * m0.nb + l] * (m.R[c] - m0.R[c]);
      return b;
    };
    auto grad = [&](const Mol& m) {
      double f;
      std::vector<double> g(L);
      // The vector returned by bd_at is a temporary that lives until the end of this full
      // expression, so its pointer is valid during the call but must not be kept.
      dm_ffDDb1(&f, g.data(), x.data(), bd_at(m).data(), q, m.R, 0.4, 0.9, m.wa.data(), m.wb.data(), m.o, m.n, flags);
      return g;
    };
    auto Hz = [&](const Mol& m) {
      std::vector<double> h(L);
      dm_fgDDb1(h.data(), x.data(), z.data(), bd_at(m).data(), q, m.R, 0.4, 0.9, m.wa.data(), m.wb.data(), m.o, m.n,
                flags);
      return h;
    };
    auto zg = [&](const Mol& m) {
      const std::vector<double> g = grad(m);
      double s = 0;
      for (int k = 0; k < L; ++k) s += z[k] * g[k];
      return std::vector<double>{s};
    };
    auto pz = [&](const Mol& m) {
      std::vector<double> p(n3, 0.0);
      // This passes m.bd, not bd_at(m): the contracted derivatives are defined at fixed bond
      // values, also in the round where X and Y let them move.
      dm_ffDDb1g(p.data(), z.data(), x.data(), m.bd.data(), q, m.R, m.wa.data(), m.wb.data(), m.o, m.n, flags);
      return p;
    };
    // A null pointer tells the X and Y routines that the bond values are held; it must agree with
    // moving, or they would be compared with differences of another function.
    const double* dbp = moving ? db.data() : nullptr;
    std::vector<double> X(size_t(n3) * L, 0.0), Y(X.size(), 0.0), P(n3 * (n3 + 1) / 2, 0.0);
    dm_ffDDb1x(X.data(), x.data(), m0.bd.data(), dbp, q, m0.R, m0.wa.data(), m0.wb.data(), m0.o, m0.n, flags);
    dm_fgDDb1x(Y.data(), x.data(), z.data(), m0.bd.data(), dbp, q, m0.R, m0.wa.data(), m0.wb.data(), m0.o, m0.n, flags);
    dm_ffDDb1h(P.data(), z.data(), x.data(), m0.bd.data(), q, m0.R, m0.wa.data(), m0.wb.data(), m0.o, m0.n, flags);
    const std::vector<double> p = pz(m0);
    for (int c = 0; c < n3; ++c) {
      near_all(&X[size_t(c) * L], differ(grad, m0, 2, nullptr, c), "ffDDb1x", c);
      near_all(&Y[size_t(c) * L], differ(Hz, m0, 2, nullptr, c), "fgDDb1x", c);
      // zg follows the moving bond values while p does not, so the two describe the same
      // derivative just when the values are held.
      if (!moving) {
        EXPECT_NEAR(p[c], differ(zg, m0, 2, nullptr, c)[0], kTol * (1 + std::fabs(p[c]))) << c;
      }
      const std::vector<double> dp = differ(pz, m0, 2, nullptr, c);
      for (int r = 0; r < n3; ++r) {
        const double h = c >= r ? P[size_t(c) * (c + 1) / 2 + r] : P[size_t(r) * (r + 1) / 2 + c];
        EXPECT_NEAR(h, dp[r], kTol * (1 + std::fabs(dp[r]))) << flags << " " << c << " " << r;
      }
    }
    double px = 0, pnorm = 0;
    // Moving all atoms together along x changes nothing, so the x components must cancel in the
    // sum. Their absolute sum is kept as the scale and must exceed 1e-3, otherwise an all-zero p
    // would pass.
    for (int a = 0; a < m0.n; ++a) px += p[3 * a], pnorm += std::fabs(p[3 * a]);
    EXPECT_GT(pnorm, 1e-3);
    EXPECT_NEAR(px, 0.0, 1e-12 * pnorm);
  }
}

// The largest value a check routine reports ("max=" or the parenthesised
// difference) and the count of reports.
double worst(const std::string& out, const char* key, int* count) {
  double w = 0;
  *count = 0;
  // The comma expression evaluates the next find before counting, and the count rises once per
  // match. If the key never occurs the result is 0 with count 0.
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1), ++*count) {
    const char* p = out.c_str() + at + std::string(key).size();
    // The keys "p(" and "g(" already contain a parenthesis, and p stands behind it, so the search
    // finds the next one. In text like "p(3) 0.5 (2e-9)" the number read is 2e-9.
    if (std::string(key) != "max=") p = std::strchr(p, '(') + 1;
    w = std::fmax(w, std::fabs(std::strtod(p, nullptr)));
  }
  return w;
}

TEST(DmDDb1BondTerm, CheckRoutines) {
  Mol m;
  int count;
  testing::internal::CaptureStdout();
  dm_fbb1b_test(m.x.data(), m.bd.data(), m.db.data(), m.R, m.wa.data(), m.wb.data(), m.o, m.n);
  dm_fbb1x_test(m.x.data(), m.bd.data(), m.R, m.wa.data(), m.wb.data(), m.o, m.n);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(worst(out, "max=", &count), 1e-6);
  // The count matters as much as the bound, since output without any match would give a worst
  // value of 0. Expected are one report from the first routine and one per coordinate from the
  // second, 1 + 12 = 13.
  EXPECT_EQ(count, 1 + 3 * m.n);
  testing::internal::CaptureStdout();
  // The capture before this one has been closed by GetCapturedStdout; gtest allows one stdout
  // capture at a time, so each pair must finish before the next begins.
  dm_fbb1p_test(m.x.data(), m.lambda.data(), m.bd.data(), m.R, m.wa.data(), m.wb.data(), m.o, m.n);
  out = testing::internal::GetCapturedStdout();
  EXPECT_LT(worst(out, "p(", &count), 1e-6);
  EXPECT_EQ(count, m.nb);
  testing::internal::CaptureStdout();
  dm_fbb1g_test(m.x.data(), m.lambda.data(), m.bd.data(), m.R, m.wa.data(), m.wb.data(), m.o, m.n);
  out = testing::internal::GetCapturedStdout();
  EXPECT_LT(worst(out, "g(", &count), 1e-6);
  EXPECT_EQ(count, 3 * m.n);
  // Mol is built from fixed formulas, so a fresh one equals the starting state. Exact equality
  // demands that the check routines leave R and bd bit for bit as they found them.
  const Mol ref;
  for (int k = 0; k < 3 * m.n; ++k) EXPECT_EQ(m.R[k], ref.R[k]);
  for (int k = 0; k < m.nb; ++k) EXPECT_EQ(m.bd[k], ref.bd[k]);
}

}  // namespace
}  // namespace qv
