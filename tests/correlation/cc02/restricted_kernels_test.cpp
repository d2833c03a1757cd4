// Restricted CC02 kernels against independent values: the spin-orbital core
// kernels on the spin orbitals of the same closed shell (T2ab = T,
// T2aa = T2bb = T(a,b,i,j) - T(b,a,i,j)), central differences of E0 + E2
// for Y (half the derivative, both spins turning) and of the residuals for
// J x, with pair-symmetric amplitudes and directions.
#include <gtest/gtest.h>

#include "correlation/cc02/restricted_reference.hpp"
#include "correlation/cc02/spin_orbital_calls.hpp"
#include "runtime/arena.hpp"

namespace qv::test::cc02 {
namespace {

// One parameter set: the numbers of spatial orbitals in each class and the base seed. SetUp and
// the tests add a different multiple of 100 to the seed for each random object, so orbitals,
// amplitudes, directions and multipliers come from separate streams. A new random object needs an
// offset of its own.
struct Case {
  Classes k;
  uint64_t seed;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter as, for
// example, "c1 o2 v3" instead of raw bytes, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << "c" << c.k.c << " o" << c.k.o << " v" << c.k.v; }

// The first case has no core, so every block with a c in its name is empty and the loops over it
// run zero times. The last has more occupied than virtual orbitals, which shows up exchanged o and
// v strides. Sizes stay small because the spin-orbital integrals grow as (2n)^4: n = 7 already
// gives 14^4 = 38416.
const Case kCases[] = {{{0, 2, 3}, 21}, {{1, 2, 3}, 22}, {{2, 3, 2}, 23}};

// Runs the restricted residual kernel on the blocks B and returns energies, residuals and Fock
// blocks together. The vectors get their full size here, before out() hands them to the kernel, in
// the member order of Residuals. The last three Fock slots are left empty.
Residuals rci_G(const Blocks& B, const Vec& T, const Classes& k) {
  const I c = k.c, o = k.o, v = k.v;
  Residuals R{0, 0, Vec(o * c), Vec(v * c), Vec(v * o), Vec(v * v * o * o), Vec(c * c), Vec(o * o), Vec(v * v)};
  const Cc02Fock<double> F{out(R.fcc), out(R.foo), out(R.fvv), {}, {}, {}};
  rci_G_CC02(&R.E0, &R.E2, {out(R.Goc), out(R.Gvc), out(R.Gvo), out(R.Gvvoo)}, F, in(T), mo(B), counts(k));
  return R;
}

// Builds one closed shell twice, as restricted blocks B and as antisymmetrised spin-orbital blocks
// BS, with amplitudes T to go with them. GoogleTest makes a new fixture for each test and
// parameter, so a test may change members without touching the next one.
class RestrictedCC02 : public testing::TestWithParam<Case> {
 protected:
  // The order matters: the arena is set up and its free amount noted before any kernel runs, M
  // needs H and C, B needs M, and spin_orbitals() reads k and M.
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
    k = GetParam().k;
    H = random_hamiltonian(k.n(), GetParam().seed);
    C = random_orthonormal(k.n(), GetParam().seed + 100);
    M = transform(H, C);
    B = cut(M, k, false);
    std::mt19937_64 rng(GetParam().seed + 200);
    // Each element is the sum of two numbers from [-0.1, 0.1], so it lies within 0.2. The pair
    // symmetry T(a,b,i,j) = T(b,a,j,i) is what makes so_doubles(T) antisymmetric.
    T = pair_symmetric(random_vec(k.v * k.v * k.o * k.o, rng, 0.1), k.v, k.o);
    spin_orbitals();
  }
  // Asks for the free amount again: a kernel that kept arena memory fails here, even if its
  // numbers were right.
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  // The Hamiltonian over C exp(e K), built from H and C and not from M, so the rotation acts on
  // the orbitals M was made with. Only the three orbital blocks of x count; x.vvoo is ignored and
  // callers move the amplitudes themselves.
  Hamiltonian rotated(const Rotation& x, double e) const {
    Vec K = generator(k, x.oc, x.vc, x.vo);
    for (double& a : K) a *= e;
    return transform(H, matmul(C, expm(K, k.n()), k.n()));
  }

  // The blocks of the spin orbitals of the closed shell (classes alpha then beta).
  void spin_orbitals() {
    ks = Classes{2 * k.c, 2 * k.o, 2 * k.v};
    const I n = k.n(), ns = 2 * n;
    // Maps a spin orbital to its spatial orbital and spin. With c1 o2 v3, P = 4 lies in class o (2
    // to 5), x = 4 - 2 = 2, so the spin is 1 and the spatial orbital 1 + 2 % 2 = 1. An empty class
    // is never chosen, so the remainder never divides by zero.
    auto spatial = [&](I P, int* spin) {
      const char cl = P < ks.c ? 'c' : P < ks.c + ks.o ? 'o' : 'v';
      const I x = P - ks.first(cl), cnt = k.count(cl);
      *spin = x >= cnt;
      return k.first(cl) + x % cnt;
    };
    // Starts at zero because only spin-conserving elements are filled in below.
    Hamiltonian S{ns, Vec(ns * ns, 0.0), Vec(ns * ns * ns * ns, 0.0)};
    for (I Q = 0; Q < ns; ++Q)
      for (I P = 0; P < ns; ++P) {
        int sp, sq;
        const I p = spatial(P, &sp), q = spatial(Q, &sq);
        if (sp == sq) S.h[P + ns * Q] = M.h[p + n * q];
      }
    for (I Sx = 0; Sx < ns; ++Sx)
      for (I R = 0; R < ns; ++R)
        for (I Q = 0; Q < ns; ++Q)
          for (I P = 0; P < ns; ++P) {
            int sp, sq, sr, ss;
            const I p = spatial(P, &sp), q = spatial(Q, &sq), r = spatial(R, &sr), s = spatial(Sx, &ss);
            // In (pq|rs) the first pair shares one electron and the second pair the other, so the
            // spins must agree within each pair. No exchange is subtracted here; cut() does that
            // with anti = true.
            if (sp == sq && sr == ss) S.g[P + ns * (Q + ns * (R + ns * Sx))] = M.chem(p, q, r, s);
          }
    BS = cut(S, ks, true);
  }
  // Spin-orbital doubles of pair-symmetric closed-shell ones.
  Vec so_doubles(const Vec& X) const {
    const I o = k.o, v = k.v, os = ks.o, vs = ks.v;
    Vec XS(vs * vs * os * os, 0.0);
    auto x = [&](I a, I b, I i, I j) { return X[a + v * (b + v * (i + o * j))]; };
    for (I J = 0; J < os; ++J)
      for (I Ix = 0; Ix < os; ++Ix)
        for (I Bx = 0; Bx < vs; ++Bx)
          for (I A = 0; A < vs; ++A) {
            // Integer division by class halves: an index of at least v (or o) is beta, and the
            // remainder is the spatial index.
            const int sa = A >= v, sb = Bx >= v, si = Ix >= o, sj = J >= o;
            const I a = A % v, b = Bx % v, i = Ix % o, j = J % o;
            double e = 0;
            // Both conditions hold when all four spins agree, giving x(a,b,i,j) - x(a,b,j,i). For
            // alpha-beta from alpha-beta only the first holds, for beta-alpha from alpha-beta only
            // the second, and otherwise the element stays zero.
            if (sa == si && sb == sj) e += x(a, b, i, j);
            if (sa == sj && sb == si) e -= x(a, b, j, i);
            XS[A + vs * (Bx + vs * (Ix + os * J))] = e;
          }
    return XS;
  }
  // Spin-orbital vector: both spins rotated alike, doubles as above.
  Rotation so_vector(const Rotation& x) const {
    Rotation r = zero_rotation(ks);
    const I c = k.c, o = k.o, v = k.v;
    for (int s = 0; s < 2; ++s) {
      for (I m = 0; m < c; ++m) {
        // Rows and columns shift by the same spin s, so elements that would mix alpha with beta
        // stay zero. With c1 o2, beta i = 0, m = 0 goes to 2 + 4 * 1 = 6.
        for (I i = 0; i < o; ++i) r.oc[s * o + i + ks.o * (s * c + m)] = x.oc[i + o * m];
        for (I a = 0; a < v; ++a) r.vc[s * v + a + ks.v * (s * c + m)] = x.vc[a + v * m];
      }
      for (I i = 0; i < o; ++i)
        for (I a = 0; a < v; ++a) r.vo[s * v + a + ks.v * (s * o + i)] = x.vo[a + v * i];
    }
    r.vvoo = so_doubles(x.vvoo);
    return r;
  }
  // The alpha blocks of a spin-orbital vector, doubles alpha-beta.
  Rotation alpha(const Rotation& r) const {
    // Undoes so_vector() for closed-shell vectors. Alpha comes first in each class, so the singles
    // need no offset, only the doubled stride; the doubles take b and j from the beta half, where
    // so_doubles() stores x(a,b,i,j) without an exchange term.
    Rotation x = zero_rotation(k);
    const I c = k.c, o = k.o, v = k.v;
    for (I m = 0; m < c; ++m) {
      for (I i = 0; i < o; ++i) x.oc[i + o * m] = r.oc[i + ks.o * m];
      for (I a = 0; a < v; ++a) x.vc[a + v * m] = r.vc[a + ks.v * m];
    }
    for (I i = 0; i < o; ++i)
      for (I a = 0; a < v; ++a) x.vo[a + v * i] = r.vo[a + ks.v * i];
    for (I j = 0; j < o; ++j)
      for (I i = 0; i < o; ++i)
        for (I b = 0; b < v; ++b)
          for (I a = 0; a < v; ++a)
            x.vvoo[a + v * (b + v * (i + o * j))] = r.vvoo[a + ks.v * (v + b + ks.v * (i + ks.o * (o + j)))];
    return x;
  }

  // Free arena amount at the end of the set-up calls, compared again in TearDown.
  uint64_t free_at_start = 0;
  Classes k{}, ks{};
  // H is over the starting basis, M the same Hamiltonian over the orbitals C.
  Hamiltonian H, M;
  Vec C, T;
  Blocks B, BS;
};

TEST_P(RestrictedCC02, ResidualsAreTheSpinOrbitalOnesOfTheClosedShell) {
  const Vec TS = so_doubles(T);
  const Residuals so = sci_G(BS, TS, ks), r = rci_G(B, T, k);
  const I o = k.o, v = k.v, os = ks.o, vs = ks.v;
  EXPECT_NEAR(r.E0, so.E0, 1e-12);
  EXPECT_NEAR(r.E2, so.E2, 1e-12);
  // Keeps the comparison from passing on two vanishing energies; the other lower bounds in these
  // tests serve the same purpose.
  EXPECT_GT(std::fabs(r.E2), 1e-3);
  // Alpha blocks of the one-index-pair quantities.
  auto alpha_block = [](const Vec& so_block, I n0s, I n0, I n1) {
    // Copies the leading n0 x n1 corner of a block whose columns are n0s long; alpha comes first
    // in both directions.
    Vec a(n0 * n1);
    for (I q = 0; q < n1; ++q)
      for (I p = 0; p < n0; ++p) a[p + n0 * q] = so_block[p + n0s * q];
    return a;
  };
  EXPECT_LT(max_diff(r.fcc, alpha_block(so.fcc, ks.c, k.c, k.c)), 1e-12);
  EXPECT_LT(max_diff(r.foo, alpha_block(so.foo, ks.o, k.o, k.o)), 1e-12);
  EXPECT_LT(max_diff(r.fvv, alpha_block(so.fvv, ks.v, k.v, k.v)), 1e-12);
  EXPECT_LT(max_diff(r.Goc, alpha_block(so.Goc, ks.o, k.o, k.c)), 1e-12);
  EXPECT_LT(max_diff(r.Gvc, alpha_block(so.Gvc, ks.v, k.v, k.c)), 1e-12);
  EXPECT_LT(max_diff(r.Gvo, alpha_block(so.Gvo, ks.v, k.v, k.o)), 1e-12);
  EXPECT_GT(max_abs(r.Gvo), 1e-2);
  double worst = 0;
  for (I j = 0; j < o; ++j)
    for (I i = 0; i < o; ++i)
      for (I b = 0; b < v; ++b)
        for (I a = 0; a < v; ++a)
          worst = std::max(worst, std::fabs(r.Gvvoo[a + v * (b + v * (i + o * j))] -
                                            so.Gvvoo[a + vs * (v + b + vs * (i + os * (o + j)))]));
  EXPECT_LT(worst, 1e-12);
}

TEST_P(RestrictedCC02, EnergyDerivativesAreHalfTheCentralDifferences) {
  Rotation y = zero_rotation(k);
  for (Vec* b : {&y.oc, &y.vc, &y.vo, &y.vvoo}) std::fill(b->begin(), b->end(), 9.0);  // written whole
  rci_Y_CC02(out(y), in(T), mo(B), counts(k));
  // The central difference errs by order e^2 = 1e-8, below the 1e-7 allowed, while rounding
  // divided by 2e remains far smaller.
  const double e = 1e-4;
  // The amplitudes stay fixed, so only the orbital dependence of the energy is differenced.
  auto energy = [&](const Hamiltonian& Mx) {
    const Residuals R = rci_G(cut(Mx, k, false), T, k);
    return R.E0 + R.E2;
  };
  Rotation x = zero_rotation(k);
  Vec* xs[3] = {&x.oc, &x.vc, &x.vo};
  const Vec* ys[3] = {&y.oc, &y.vc, &y.vo};
  // One parameter at a time is set to 1 and put back to 0, so each difference sees a single
  // rotation. With c1 o2 v3 that is 2 + 3 + 6 = 11 parameters and 22 full integral
  // transformations.
  for (int which = 0; which < 3; ++which)
    for (size_t p = 0; p < xs[which]->size(); ++p) {
      (*xs[which])[p] = 1;
      const double fd = (energy(rotated(x, e)) - energy(rotated(x, -e))) / (2 * e);
      EXPECT_NEAR((*ys[which])[p], 0.5 * fd, 1e-7) << "block " << which << " element " << p;
      (*xs[which])[p] = 0;
    }
  // The doubles part has a closed form, a quarter of the integral block whatever T is, so it needs
  // no differencing.
  for (size_t p = 0; p < y.vvoo.size(); ++p) EXPECT_DOUBLE_EQ(y.vvoo[p], 0.25 * B.at("vvoo")[p]);
}

TEST_P(RestrictedCC02, JacobianProductIsTheDerivativeOfTheResiduals) {
  const Rotation x = random_rotation(k, GetParam().seed + 300, 0.5, false);
  Rotation s = zero_rotation(k);
  rci_GX_CC02(out(s), in(T), in(x), mo(B), counts(k));
  const double e = 1e-4;
  // Amplitudes and orbitals move together by the same step, so one pair of residuals gives the
  // whole product J x, including both kinds of contribution to each block.
  Vec Tp = T, Tm = T;
  for (size_t p = 0; p < T.size(); ++p) Tp[p] += e * x.vvoo[p], Tm[p] -= e * x.vvoo[p];
  const Residuals Rp = rci_G(cut(rotated(x, e), k, false), Tp, k), Rm = rci_G(cut(rotated(x, -e), k, false), Tm, k);
  auto fd = [&](const Vec& p, const Vec& m) {
    Vec d(p.size());
    for (size_t q = 0; q < p.size(); ++q) d[q] = (p[q] - m[q]) / (2 * e);
    return d;
  };
  EXPECT_LT(max_diff(s.oc, fd(Rp.Goc, Rm.Goc)), 1e-7);
  EXPECT_LT(max_diff(s.vc, fd(Rp.Gvc, Rm.Gvc)), 1e-7);
  EXPECT_LT(max_diff(s.vo, fd(Rp.Gvo, Rm.Gvo)), 1e-7);
  EXPECT_LT(max_diff(s.vvoo, fd(Rp.Gvvoo, Rm.Gvvoo)), 1e-7);
  EXPECT_GT(max_abs(s.vo), 1e-2);
  EXPECT_GT(max_abs(s.vvoo), 1e-2);
}

// J x (left = false) or J^T z (left = true) of the restricted kernels, onto zero outputs.
Rotation rci_product(const Blocks& B, const Vec& T, const Rotation& x, const Classes& k, bool left) {
  Rotation s = zero_rotation(k);
  // One call serves both directions because the two kernels share a signature.
  auto kernel = left ? rci_YX_CC02 : rci_GX_CC02;
  kernel(out(s), in(T), in(x), mo(B), counts(k));
  return s;
}

TEST_P(RestrictedCC02, ProductsAreTheSpinOrbitalOnesOfTheClosedShell) {
  const Vec TS = so_doubles(T);
  const Rotation x = random_rotation(k, GetParam().seed + 400, 0.5, false);
  for (bool left : {false, true}) {
    // The restricted product has to equal the route through spin orbitals: widen x, multiply, take
    // the alpha part back.
    const Rotation r = rci_product(B, T, x, k, left), so = alpha(sci_product(BS, TS, so_vector(x), ks, left));
    EXPECT_LT(max_diff(r.oc, so.oc), 1e-12) << left;
    EXPECT_LT(max_diff(r.vc, so.vc), 1e-12) << left;
    EXPECT_LT(max_diff(r.vo, so.vo), 1e-12) << left;
    EXPECT_LT(max_diff(r.vvoo, so.vvoo), 1e-12) << left;
    EXPECT_GT(max_abs(r.vo) + max_abs(r.vvoo), 1e-2) << left;
  }
  // The multiplier terms are the transpose of J in the closed-shell metric
  // <u, w> = u_rot.w_rot + 2 sum (2u - u~).w over the doubles.
  const Rotation z = random_rotation(k, GetParam().seed + 500, 0.5, false);
  auto metric = [&](const Rotation& u, const Rotation& w) {
    double s = dot(u.oc, w.oc) + dot(u.vc, w.vc) + dot(u.vo, w.vo);
    const I o = k.o, v = k.v;
    for (I j = 0; j < o; ++j)
      for (I i = 0; i < o; ++i)
        for (I b = 0; b < v; ++b)
          for (I a = 0; a < v; ++a) {
            // q is p with a and b exchanged and i and j kept. With v = 3, o = 2 and a = 1, b = 2,
            // i = 0, j = 1, p = 25 and q = 23; for a = b the two coincide and the weight 2u - u~
            // is just u.
            const I p = a + v * (b + v * (i + o * j)), q = b + v * (a + v * (i + o * j));
            s += 2 * (2 * u.vvoo[p] - u.vvoo[q]) * w.vvoo[p];
          }
    return s;
  };
  // Checks <z, J x> = <J^T z, x>, which ties the two kernels to each other without the
  // spin-orbital ones.
  const double left = metric(z, rci_product(B, T, x, k, false)), right = metric(rci_product(B, T, z, k, true), x);
  EXPECT_NEAR(left, right, 1e-12 * (1 + std::fabs(left)));
}

TEST_P(RestrictedCC02, DensitiesContractToTheLagrangian) {
  // The blocks that receive a density. Of those cut() makes, oovc, vovc, vvoc, vvvc and vvvv are
  // absent, and the contraction has to reach the Lagrangian without them.
  const char* const names[23] = {"cc",   "oc",   "vc",   "oo",   "vo",   "vv",   "cccc", "occc",
                                 "vccc", "ococ", "oocc", "vcoc", "vocc", "vcvc", "vvcc", "oooc",
                                 "vooc", "ovoc", "oooo", "vooo", "vovo", "vvoo", "vvvo"};
  const Rotation z = random_rotation(k, GetParam().seed + 600, 0.5, false);
  auto contraction = [&](const Rotation& m) {
    std::map<std::string, Vec> D;
    for (const char* b : names) D[b] = Vec(B.at(b).size(), 0.0);
    rci_D_CC02(mo_out(D), in(T), in(m), counts(k));
    double s = 0;
    // One-electron blocks, known by their two-letter names, count twice; two-electron blocks count
    // once.
    for (const auto& [name, block] : D) s += (name.size() == 2 ? 2 : 1) * dot(block, B.at(name));
    return s;
  };
  const Residuals R = rci_G(B, T, k);
  const I o = k.o, v = k.v;
  double doubles = 0;
  for (I j = 0; j < o; ++j)
    for (I i = 0; i < o; ++i)
      for (I b = 0; b < v; ++b)
        for (I a = 0; a < v; ++a) {
          const I p = a + v * (b + v * (i + o * j)), q = b + v * (a + v * (i + o * j));
          doubles += (2 * z.vvoo[p] - z.vvoo[q]) * R.Gvvoo[p];
        }
  // The energy plus twice the closed-shell metric of z with the residuals: the metric's factor 2
  // on the doubles becomes 4 here.
  const double L = R.E0 + R.E2 + 2 * (dot(z.oc, R.Goc) + dot(z.vc, R.Gvc) + dot(z.vo, R.Gvo)) + 4 * doubles;
  EXPECT_NEAR(contraction(z), L, 1e-12);
  // With zero multipliers the densities must give the energy alone, which separates an error there
  // from one in the multiplier terms.
  EXPECT_NEAR(contraction(zero_rotation(k)), R.E0 + R.E2, 1e-12);
  EXPECT_GT(std::fabs(L - R.E0 - R.E2), 1e-2);
}

// The generated loop nests perform the operations of the hand-written route in
// its order: the energies and every element of the residuals, Fock blocks and
// energy derivatives the same to the bit.
TEST_P(RestrictedCC02, ResidualsAndDerivativesAreTheHandWrittenRouteBitForBit) {
  const Residuals R = rci_G(B, T, k);
  Residuals Q = R;
  reference_rci_G_CC02(&Q.E0, &Q.E2, {out(Q.Goc), out(Q.Gvc), out(Q.Gvo), out(Q.Gvvoo)},
                       {out(Q.fcc), out(Q.foo), out(Q.fvv), {}, {}, {}}, in(T), mo(B), counts(k));
  // Compared with == and no tolerance: adding the same terms in another order can change the last
  // digit, as (0.1 + 0.2) + 0.3 differs from 0.1 + (0.2 + 0.3), and would fail.
  ASSERT_EQ(R.E0, Q.E0);
  ASSERT_EQ(R.E2, Q.E2);
  const std::pair<const Vec*, const Vec*> blocks[7] = {{&R.Goc, &Q.Goc},     {&R.Gvc, &Q.Gvc}, {&R.Gvo, &Q.Gvo},
                                                       {&R.Gvvoo, &Q.Gvvoo}, {&R.fcc, &Q.fcc}, {&R.foo, &Q.foo},
                                                       {&R.fvv, &Q.fvv}};
  for (int b = 0; b < 7; ++b)
    for (size_t p = 0; p < blocks[b].first->size(); ++p)
      ASSERT_EQ((*blocks[b].first)[p], (*blocks[b].second)[p]) << "block " << b << " element " << p;
  EXPECT_GT(max_abs(R.Gvvoo), 1e-2);
  Rotation y = zero_rotation(k), yr = y;
  rci_Y_CC02(out(y), in(T), mo(B), counts(k));
  reference_rci_Y_CC02(out(yr), in(T), mo(B), counts(k));
  const Vec ya = concat(y), yb = concat(yr);
  for (size_t p = 0; p < ya.size(); ++p) ASSERT_EQ(ya[p], yb[p]) << "derivative element " << p;
}

// The generated loop nests perform the operations of the hand-written route in
// its order: every element of every block the same to the bit, onto blocks
// that are not zero, for multipliers without pair symmetry.
TEST_P(RestrictedCC02, DensitiesAreTheHandWrittenRouteBitForBit) {
  // The stream fills the blocks in the order listed and then z.vvoo, so reordering the names
  // changes the numbers.
  std::mt19937_64 rng(GetParam().seed + 700);
  std::map<std::string, Vec> D;
  for (const char* b : {"cc",   "oc",   "vc",   "oo",   "vo",   "vv",   "cccc", "occc", "vccc", "ococ", "oocc", "vcoc",
                        "vocc", "vcvc", "vvcc", "oooc", "vooc", "ovoc", "oooo", "vooo", "vovo", "vvoo", "vvvo"})
    D[b] = random_vec(I(B.at(b).size()), rng, 0.5);
  const std::map<std::string, Vec> D0 = D;
  // Both routes start from the same nonzero values; D0 keeps them to measure how far the kernel
  // moved the blocks.
  std::map<std::string, Vec> R = D;
  Rotation z = random_rotation(k, GetParam().seed + 800, 0.5, false);
  // Replaces the pair-symmetric doubles, since a kernel that swapped (a,b,i,j) for (b,a,j,i) would
  // go unnoticed with them.
  z.vvoo = random_vec(I(z.vvoo.size()), rng, 0.5);
  rci_D_CC02(mo_out(D), in(T), in(z), counts(k));
  reference_rci_D_CC02(mo_out(R), in(T), in(z), counts(k));
  double moved = 0;
  for (const auto& [name, block] : D) {
    for (size_t p = 0; p < block.size(); ++p) ASSERT_EQ(block[p], R[name][p]) << name << " element " << p;
    moved = std::max(moved, max_diff(block, D0.at(name)));
  }
  EXPECT_GT(moved, 1e-2);
}

// The generated Jacobian product and its transpose read every integral from the block the
// hand-written route chose among the equivalent index orders and performs its
// operations in its order: each block given its own noise (so that no two
// orders agree) and outputs that are not zero, every element the same to the bit.
TEST_P(RestrictedCC02, ProductsAreTheHandWrittenRouteBitForBit) {
  std::mt19937_64 rng(GetParam().seed + 900);
  Blocks N = B;
  // std::map iterates in key order, so the noise each block gets is the same in every run. B
  // itself stays unchanged.
  for (auto& [name, block] : N.b) {
    const Vec d = random_vec(I(block.size()), rng, 1e-3);
    for (size_t p = 0; p < block.size(); ++p) block[p] += d[p];
  }
  Rotation x = random_rotation(k, GetParam().seed + 1000, 0.5, false);
  x.vvoo = random_vec(I(x.vvoo.size()), rng, 0.5);
  Rotation s = random_rotation(k, GetParam().seed + 1100, 0.5, false);
  s.vvoo = random_vec(I(s.vvoo.size()), rng, 0.5);
  const Rotation s0 = s;
  for (bool left : {false, true}) {
    // Both start from s0 again in each pass, so the second direction does not build on the first.
    Rotation s1 = s0, r1 = s0;
    (left ? rci_YX_CC02 : rci_GX_CC02)(out(s1), in(T), in(x), mo(N), counts(k));
    (left ? reference_rci_YX_CC02 : reference_rci_GX_CC02)(out(r1), in(T), in(x), mo(N), counts(k));
    const Vec a = concat(s1), b = concat(r1);
    for (size_t p = 0; p < a.size(); ++p) ASSERT_EQ(a[p], b[p]) << left << " product element " << p;
    EXPECT_GT(max_diff(a, concat(s0)), 1e-2) << left;
  }
}

// Runs each of the eight tests above for the three cases, 24 in all.
INSTANTIATE_TEST_SUITE_P(Sizes, RestrictedCC02, testing::ValuesIn(kCases));

}  // namespace
}  // namespace qv::test::cc02
