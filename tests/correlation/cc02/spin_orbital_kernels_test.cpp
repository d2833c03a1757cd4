// Spin-orbital CC02 kernels against independent values on random blocks cut
// from one Hamiltonian: a brute-force reference over the whole antisymmetrised
// tensor (energies, Fock elements, residuals), central differences along
// orbital rotations and amplitudes (Y from E0 + E2, J x from the residuals),
// the transpose identity z.(J x) = (J^T z).x, and the plain kernels against
// the core ones with no core orbitals; the products with core against their
// hand-written route (spin_orbital_reference.hpp) bit for bit.
#include <gtest/gtest.h>

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/spin_orbital_calls.hpp"
#include "correlation/cc02/spin_orbital_reference.hpp"
#include "runtime/arena.hpp"

namespace qv::test::cc02 {
namespace {

// Runs the spin-orbital kernels on small random systems and compares them with values found by
// other routes. The fixture builds one Hamiltonian per case, moves it to random orthonormal
// orbitals and cuts the class blocks from it, so the blocks of a case share one source. Tests then
// check values against explicit sums, derivatives against central differences, and pairs of
// routines against each other. Lower bounds on magnitudes keep a comparison of near-zero numbers
// from passing unnoticed. Each fixture test also checks that the free memory count is back where
// it began.
struct Case {
  Classes k;
  uint64_t seed;
};

// GoogleTest finds this overload by argument lookup and prints sizes such as c1 o2 v3 when it
// reports the parameter.
void PrintTo(const Case& c, std::ostream* os) { *os << "c" << c.k.c << " o" << c.k.o << " v" << c.k.v; }

// Sizes with and without core, occupied and virtual counts that differ.
const Case kCases[] = {{{0, 3, 2}, 11}, {{1, 2, 3}, 12}, {{2, 2, 4}, 13}, {{1, 3, 2}, 14}};

class SpinOrbitalCC02 : public testing::TestWithParam<Case> {
 protected:
  // The order matters: the free amount is read after the memory set-up call, and H, C, M and B
  // depend on one another in that sequence. The seed offsets 100 and 200 keep the three random
  // streams apart, since the case seeds differ by at most 3.
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
    k = GetParam().k;
    H = random_hamiltonian(k.n(), GetParam().seed);
    C = random_orthonormal(k.n(), GetParam().seed + 100);
    M = transform(H, C);
    B = cut(M, k, true);
    std::mt19937_64 rng(GetParam().seed + 200);
    T = antisymmetric(random_vec(k.v * k.v * k.o * k.o, rng, 0.2), k.v, k.o);
  }
  // A kernel that returns without releasing its work space changes the free amount and fails here,
  // whichever test called it.
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  // The blocks over the orbitals C exp(e K(x)).
  Blocks rotated(const Rotation& x, double e) const {
    // The generator takes just the three orbital blocks; a caller that also varies the amplitudes
    // must shift T itself by the same step.
    Vec K = generator(k, x.oc, x.vc, x.vo);
    for (double& a : K) a *= e;
    // The turn multiplies C from the right and the transform starts from H, so each displaced set
    // of integrals is a full transformation rather than a first-order update of M.
    return cut(transform(H, matmul(C, expm(K, k.n()), k.n())), k, true);
  }
  // The antisymmetrised element <pq||rs> = (pr|qs) - (ps|qr); it changes sign when r and s swap
  // and vanishes for r = s.
  double anti(I p, I q, I r, I s) const { return M.chem(p, r, q, s) - M.chem(p, s, q, r); }

  uint64_t free_at_start = 0;
  Classes k{};
  Hamiltonian H, M;
  Vec C, T;
  Blocks B;
};

// The sums run over the full orbital range with offsets instead of over class blocks, so a wrong
// block, index order or sign in the kernel shows as a mismatch.
TEST_P(SpinOrbitalCC02, ResidualsMatchTheWholeTensorReference) {
  const Residuals R = sci_G(B, T, k);
  const I n = k.n(), nocc = k.c + k.o, c = k.c, o = k.o, v = k.v;
  auto t = [&](I a, I b, I i, I j) { return T[a + v * (b + v * (i + o * j))]; };
  double e0 = 0, e2 = 0;
  for (I p = 0; p < nocc; ++p) e0 += M.h[p + n * p];
  // The half makes each pair count once, as p, q and q, p both occur; p = q adds nothing because
  // <pp||pp> is zero.
  for (I p = 0; p < nocc; ++p)
    for (I q = 0; q < nocc; ++q) e0 += 0.5 * anti(p, q, p, q);
  Vec f(n * n);
  for (I q = 0; q < n; ++q)
    for (I p = 0; p < n; ++p) {
      f[p + n * q] = M.h[p + n * q];
      // The sum over l includes the core orbitals, so the Fock elements of the active classes
      // carry the field of the core.
      for (I l = 0; l < nocc; ++l) f[p + n * q] += anti(p, l, q, l);
    }
  // Orbitals are ordered core, active occupied, virtual. For sizes 1, 2, 3 this gives O = 1 and V
  // = 3.
  const I O = c, V = c + o;  // first active occupied and first virtual
  for (I j = 0; j < o; ++j)
    for (I i = 0; i < o; ++i)
      for (I b = 0; b < v; ++b)
        for (I a = 0; a < v; ++a) e2 += 0.25 * anti(V + a, V + b, O + i, O + j) * t(a, b, i, j);
  EXPECT_NEAR(R.E0, e0, 1e-12);
  EXPECT_NEAR(R.E2, e2, 1e-12);
  EXPECT_GT(std::fabs(R.E2), 1e-3);
  for (I q = 0; q < c; ++q)
    for (I p = 0; p < c; ++p) EXPECT_NEAR(R.fcc[p + c * q], f[p + n * q], 1e-12);
  for (I m = 0; m < c; ++m) {
    for (I i = 0; i < o; ++i) EXPECT_NEAR(R.Goc[i + o * m], f[O + i + n * m], 1e-12);
    for (I a = 0; a < v; ++a) EXPECT_NEAR(R.Gvc[a + v * m], f[V + a + n * m], 1e-12);
  }
  for (I i = 0; i < o; ++i)
    for (I a = 0; a < v; ++a) {
      double g = f[V + a + n * (O + i)];
      for (I j = 0; j < o; ++j)
        for (I b = 0; b < v; ++b) {
          g += t(a, b, i, j) * f[V + b + n * (O + j)];
          // The third occupied index is kk because k is the fixture's member. The half removes the
          // double count of the antisymmetric pair j, kk; the next line does the same for b, e.
          for (I kk = 0; kk < o; ++kk) g -= 0.5 * anti(V + b, O + i, O + j, O + kk) * t(a, b, kk, j);
          for (I e = 0; e < v; ++e) g += 0.5 * anti(V + b, V + e, V + a, O + j) * t(b, e, i, j);
        }
      EXPECT_NEAR(R.Gvo[a + v * i], g, 1e-12);
    }
  for (I j = 0; j < o; ++j)
    for (I i = 0; i < o; ++i)
      for (I b = 0; b < v; ++b)
        for (I a = 0; a < v; ++a) {
          double g = anti(V + a, V + b, O + i, O + j);
          // Both occupied places get a Fock term here and both virtual places below, so the result
          // keeps the antisymmetry of T without a separate permutation step.
          for (I l = 0; l < o; ++l)
            g -= f[O + i + n * (O + l)] * t(a, b, l, j) + f[O + j + n * (O + l)] * t(a, b, i, l);
          for (I e = 0; e < v; ++e)
            g += f[V + a + n * (V + e)] * t(e, b, i, j) + f[V + b + n * (V + e)] * t(a, e, i, j);
          EXPECT_NEAR(R.Gvvoo[a + v * (b + v * (i + o * j))], g, 1e-12);
        }
}

TEST_P(SpinOrbitalCC02, EnergyDerivativesAreCentralDifferences) {
  const Rotation y = sci_Y(B, T, k);
  // The error of a central difference falls as the step squared, on the order of 1e-8 here, while
  // rounding of the energies is divided by 2e-4. A much larger or smaller step would push one of
  // the two past the tolerance of 1e-7.
  const double e = 1e-4;
  // T stays fixed while the orbitals turn, so the difference isolates the orbital part of the
  // derivative.
  auto energy = [&](const Blocks& b) {
    const Residuals R = sci_G(b, T, k);
    return R.E0 + R.E2;
  };
  // Along each rotation parameter in turn, then one random direction.
  const Rotation zero = zero_rotation(k);
  Vec* blocks[3] = {nullptr, nullptr, nullptr};
  const Vec* ys[3] = {&y.oc, &y.vc, &y.vo};
  for (int which = 0; which < 3; ++which) {
    Rotation x = zero;
    // x is a new object in each pass, so the pointers must be set again. Without core the oc and
    // vc blocks have size zero and their loops do not run.
    blocks[0] = &x.oc, blocks[1] = &x.vc, blocks[2] = &x.vo;
    for (size_t p = 0; p < blocks[which]->size(); ++p) {
      (*blocks[which])[p] = 1;
      const double fd = (energy(rotated(x, e)) - energy(rotated(x, -e))) / (2 * e);
      EXPECT_NEAR((*ys[which])[p], fd, 1e-7) << "block " << which << " element " << p;
      (*blocks[which])[p] = 0;
    }
  }
  // dE2/dt for independent elements is 1/4 <ab||ij>.
  for (size_t p = 0; p < y.vvoo.size(); ++p) EXPECT_DOUBLE_EQ(y.vvoo[p], 0.25 * B.at("vvoo")[p]);
}

TEST_P(SpinOrbitalCC02, JacobianProductIsTheDerivativeOfTheResiduals) {
  const Rotation x = random_rotation(k, GetParam().seed + 300, 0.5, true);
  const Rotation s = sci_product(B, T, x, k, false);
  const double e = 1e-4;
  Vec Tp = T, Tm = T;
  // Orbitals and amplitudes move together along x, since the product holds both parts of the
  // directional derivative in one sum.
  for (size_t p = 0; p < T.size(); ++p) Tp[p] += e * x.vvoo[p], Tm[p] -= e * x.vvoo[p];
  const Residuals Rp = sci_G(rotated(x, e), Tp, k), Rm = sci_G(rotated(x, -e), Tm, k);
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
  // The core kernel adds: a second call doubles the result.
  Rotation twice = s;
  sci_GX_CC02_c(out(twice), in(T), in(x), mo(B), counts(k));
  Vec doubled = concat(s);
  for (double& a : doubled) a *= 2;
  EXPECT_LT(max_diff(concat(twice), doubled), 1e-13);
}

// Both directions have antisymmetric doubles. The transposed kernel returns an antisymmetrised
// doubles block, so for an x with other components the two dot products need not agree.
TEST_P(SpinOrbitalCC02, MultiplierProductIsTheTranspose) {
  const Rotation x = random_rotation(k, GetParam().seed + 400, 0.5, true);
  const Rotation z = random_rotation(k, GetParam().seed + 500, 0.5, true);
  const Rotation jx = sci_product(B, T, x, k, false), jz = sci_product(B, T, z, k, true);
  const double left = dot(concat(z), concat(jx)), right = dot(concat(jz), concat(x));
  // The bound grows with the size of the product, as rounding in the two sums does; the 1 keeps it
  // usable for small values.
  EXPECT_NEAR(left, right, 1e-12 * (1 + std::fabs(left)));
  EXPECT_GT(std::fabs(left), 1e-2);
  // S_vvoo is antisymmetric: its elements with a = b vanish.
  for (I j = 0; j < k.o; ++j)
    for (I i = 0; i < k.o; ++i)
      for (I a = 0; a < k.v; ++a) EXPECT_EQ(jz.vvoo[a + k.v * (a + k.v * (i + k.o * j))], 0.0);
}

// The generated loop nests perform the operations of the hand-written route in
// its order: every element the same to the bit, onto outputs that are not
// zero, for antisymmetric and for general directions.
TEST_P(SpinOrbitalCC02, ProductsAreTheHandWrittenRouteBitForBit) {
  for (bool anti : {true, false})
    for (bool left : {false, true}) {
      const Rotation x = random_rotation(k, GetParam().seed + 800, 0.5, anti);
      // s and r start from the same nonzero numbers, so a kernel that overwrote its output instead
      // of adding would differ from the reference.
      Rotation s = random_rotation(k, GetParam().seed + 900, 0.5, false), r = s;
      (left ? sci_YX_CC02_c : sci_GX_CC02_c)(out(s), in(T), in(x), mo(B), counts(k));
      (left ? reference_sci_YX_CC02_c : reference_sci_GX_CC02_c)(out(r), in(T), in(x), mo(B), counts(k));
      const Vec a = concat(s), b = concat(r);
      ASSERT_EQ(a.size(), b.size());
      for (size_t p = 0; p < a.size(); ++p) ASSERT_EQ(a[p], b[p]) << "left " << left << " element " << p;
      // Drawing again from the same seed restores the starting values, which shows that the call
      // changed the output.
      EXPECT_GT(max_diff(a, concat(random_rotation(k, GetParam().seed + 900, 0.5, false))), 1e-2);
    }
}

// The Fock blocks, the residuals, the energy derivatives and the densities likewise, the densities onto blocks that
// are not zero and for multipliers without antisymmetry.
TEST_P(SpinOrbitalCC02, FockBlocksResidualsAndDensitiesAreTheHandWrittenRouteBitForBit) {
  const I c = k.c, o = k.o, v = k.v;
  std::vector<Vec> f(6), g;
  const I sizes[6] = {c * c, o * o, v * v, o * c, v * c, v * o};
  // Seven is a filler that must disappear: the reference assigns each element, so one that the
  // kernel skipped would keep 7.0 and differ.
  for (int b = 0; b < 6; ++b) f[b] = Vec(sizes[b], 7.0);
  g = f;
  sci_fock_CC02({out(f[0]), out(f[1]), out(f[2]), out(f[3]), out(f[4]), out(f[5])}, mo(B), counts(k));
  reference_sci_fock_CC02({out(g[0]), out(g[1]), out(g[2]), out(g[3]), out(g[4]), out(g[5])}, mo(B), counts(k));
  for (int b = 0; b < 6; ++b)
    for (size_t p = 0; p < f[b].size(); ++p) ASSERT_EQ(f[b][p], g[b][p]) << "Fock block " << b << " element " << p;
  // Block 1, occupied by occupied, has elements in every case, while block 0 is empty without
  // core.
  EXPECT_GT(max_diff(f[1], Vec(f[1].size(), 7.0)), 1e-2);

  // Copying G gives Q its block sizes. The reference assigns both energies and each element of the
  // seven blocks, so none of the copied values survive into the comparison.
  Residuals G = sci_G(B, T, k), Q = G;
  reference_sci_G_CC02_c(&Q.E0, &Q.E2, {out(Q.Goc), out(Q.Gvc), out(Q.Gvo), out(Q.Gvvoo)},
                         {out(Q.fcc), out(Q.foo), out(Q.fvv), {}, {}, {}}, in(T), mo(B), counts(k));
  ASSERT_EQ(G.E0, Q.E0);
  ASSERT_EQ(G.E2, Q.E2);
  const std::pair<const Vec*, const Vec*> residuals[7] = {{&G.Goc, &Q.Goc},     {&G.Gvc, &Q.Gvc}, {&G.Gvo, &Q.Gvo},
                                                          {&G.Gvvoo, &Q.Gvvoo}, {&G.fcc, &Q.fcc}, {&G.foo, &Q.foo},
                                                          {&G.fvv, &Q.fvv}};
  for (int b = 0; b < 7; ++b)
    for (size_t p = 0; p < residuals[b].first->size(); ++p)
      ASSERT_EQ((*residuals[b].first)[p], (*residuals[b].second)[p]) << "residual block " << b << " element " << p;

  const Rotation y = sci_Y(B, T, k);
  Rotation yr = zero_rotation(k);
  reference_sci_Y_CC02_c(out(yr), in(T), mo(B), counts(k));
  const Vec ya = concat(y), yb = concat(yr);
  for (size_t p = 0; p < ya.size(); ++p) ASSERT_EQ(ya[p], yb[p]) << "derivative element " << p;

  std::mt19937_64 rng(GetParam().seed + 1000);
  std::map<std::string, Vec> D;
  for (const char* b : {"cc", "oc", "vc", "oo", "vo", "vv", "cccc", "occc", "vccc", "ococ", "vcoc", "vcvc", "oooc",
                        "vooc", "oooo", "vooo", "vovo", "vvoo", "vvvo"})
    D[b] = random_vec(I(B.at(b).size()), rng, 0.5);
  // Keeps the starting contents for the final check; D and R are then added to from equal blocks.
  const std::map<std::string, Vec> D0 = D;
  std::map<std::string, Vec> R = D;
  Rotation z = random_rotation(k, GetParam().seed + 1100, 0.5, false);
  // The doubles from random_rotation are replaced by raw random numbers. They come from the
  // generator that already filled the density blocks, so the order of these draws fixes the data.
  z.vvoo = random_vec(I(z.vvoo.size()), rng, 0.5);
  sci_D_CC02_c(mo_out(D), in(T), in(z), counts(k));
  reference_sci_D_CC02_c(mo_out(R), in(T), in(z), counts(k));
  double moved = 0;
  for (const auto& [name, block] : D) {
    for (size_t p = 0; p < block.size(); ++p) ASSERT_EQ(block[p], R[name][p]) << name << " element " << p;
    // The largest change over all blocks is kept, because blocks with a core index are empty when
    // there is no core.
    moved = std::max(moved, max_diff(block, D0.at(name)));
  }
  EXPECT_GT(moved, 1e-2);
}

TEST_P(SpinOrbitalCC02, PlainKernelsAreTheCoreOnesWithoutCore) {
  // The former core is merged into the occupied class: sizes 1, 2, 3 become 0, 3, 3. The
  // amplitudes must therefore be drawn anew, as T has the wrong size whenever there was a core.
  const Classes k0{0, k.c + k.o, k.v};  // every occupied orbital correlated
  const Blocks B0 = cut(M, k0, true);
  std::mt19937_64 rng(GetParam().seed + 600);
  const Vec T0 = antisymmetric(random_vec(k0.v * k0.v * k0.o * k0.o, rng, 0.2), k0.v, k0.o);
  const Residuals P = sci_G_plain(B0, T0, k0), R = sci_G(B0, T0, k0);
  EXPECT_DOUBLE_EQ(P.E0, R.E0);
  EXPECT_DOUBLE_EQ(P.E2, R.E2);
  EXPECT_LT(max_diff(P.Gvo, R.Gvo), 1e-13);
  EXPECT_LT(max_diff(P.Gvvoo, R.Gvvoo), 1e-13);
  EXPECT_LT(max_diff(P.foo, R.foo), 1e-13);
  EXPECT_LT(max_diff(P.fvv, R.fvv), 1e-13);
  const Rotation yp = sci_Y_plain(B0, T0, k0), yc = sci_Y(B0, T0, k0);
  // The oc and vc blocks are empty in both results, so the joined vectors hold just the vo and
  // vvoo parts.
  EXPECT_LT(max_diff(concat(yp), concat(yc)), 1e-13);
  const Rotation x = random_rotation(k0, GetParam().seed + 700, 0.5, true);
  for (bool left : {false, true}) {
    const Rotation sp = sci_product_plain(B0, T0, x, k0, left), sc = sci_product(B0, T0, x, k0, left);
    EXPECT_LT(max_diff(sp.vo, sc.vo), 1e-13) << left;
    EXPECT_LT(max_diff(sp.vvoo, sc.vvoo), 1e-13) << left;
  }
}

// The density blocks of the core kernel, onto zero blocks, by class letters.
std::map<std::string, Vec> densities(const Vec& T, const Rotation& z, const Classes& k) {
  std::map<std::string, Vec> d;
  // A block's name doubles as its shape: each letter gives one extent, and the buffer holds their
  // product.
  for (const char* b : {"cc", "oc", "vc", "oo", "vo", "vv"}) d[b] = Vec(k.count(b[0]) * k.count(b[1]), 0.0);
  for (const char* b :
       {"cccc", "occc", "vccc", "ococ", "vcoc", "vcvc", "oooc", "vooc", "oooo", "vooo", "vovo", "vvoo", "vvvo"})
    d[b] = Vec(k.count(b[0]) * k.count(b[1]) * k.count(b[2]) * k.count(b[3]), 0.0);
  sci_D_CC02_c(mo_out(d), in(T), in(z), counts(k));
  return d;
}

std::map<std::string, Vec> densities_plain(const Vec& T, const Rotation& z, const Classes& k) {
  std::map<std::string, Vec> d;
  for (const char* b : {"oo", "vo", "vv"}) d[b] = Vec(k.count(b[0]) * k.count(b[1]), 5.0);
  for (const char* b : {"oooo", "vooo", "vovo", "vvoo", "vvvo"})
    d[b] = Vec(k.count(b[0]) * k.count(b[1]) * k.count(b[2]) * k.count(b[3]), 5.0);  // cleared by the kernel
  sci_D_CC02(d["oo"].data(), d["vo"].data(), d["vv"].data(), d["oooo"].data(), d["vooo"].data(), d["vovo"].data(),
             d["vvoo"].data(), d["vvvo"].data(), T.data(), z.vo.data(), z.vvoo.data(), int(k.o), int(k.v));
  return d;
}

// sum h.D + sum V.P over the density blocks given.
double contraction(const std::map<std::string, Vec>& d, const Blocks& B) {
  // Blocks are matched by name, and d decides which of them enter. No vvvv block is among the
  // densities, because neither the energies nor the residuals contain V_vvvv.
  double s = 0;
  for (const auto& [name, block] : d) s += dot(block, B.at(name));
  return s;
}

// Energy plus multipliers times residuals. It is linear in h and V, so contracting its densities
// with the integrals must give it back up to rounding, with no step-size error.
double lagrangian(const Residuals& R, const Rotation& z) {
  return R.E0 + R.E2 + dot(z.oc, R.Goc) + dot(z.vc, R.Gvc) + dot(z.vo, R.Gvo) + dot(z.vvoo, R.Gvvoo);
}

TEST_P(SpinOrbitalCC02, DensitiesContractToTheLagrangian) {
  const Rotation z = random_rotation(k, GetParam().seed + 800, 0.5, true);
  EXPECT_NEAR(contraction(densities(T, z, k), B), lagrangian(sci_G(B, T, k), z), 1e-12);
  // Zero multipliers: the reference density and 1/4 T give E0 + E2.
  const Residuals R = sci_G(B, T, k);
  EXPECT_NEAR(contraction(densities(T, zero_rotation(k), k), B), R.E0 + R.E2, 1e-12);
  // The plain kernel holds the identity for any T and z, antisymmetric or not.
  const Classes k0{0, k.c + k.o, k.v};
  const Blocks B0 = cut(M, k0, true);
  std::mt19937_64 rng(GetParam().seed + 900);
  const Vec T0 = random_vec(k0.v * k0.v * k0.o * k0.o, rng, 0.2);
  Rotation z0 = zero_rotation(k0);
  z0.vo = random_vec(z0.vo.size(), rng, 0.5);
  z0.vvoo = random_vec(z0.vvoo.size(), rng, 0.5);
  const double L0 = lagrangian(sci_G_plain(B0, T0, k0), z0);
  EXPECT_NEAR(contraction(densities_plain(T0, z0, k0), B0), L0, 1e-12);
  // Shows that the multiplier terms contribute to L0, so the identity above is not satisfied by
  // the energies alone.
  EXPECT_GT(std::fabs(L0 - lagrangian(sci_G_plain(B0, T0, k0), zero_rotation(k0))), 1e-2);
  // With antisymmetric amplitudes the plain blocks are the core ones without core.
  const Vec Ta = antisymmetric(T0, k0.v, k0.o);
  z0.vvoo = antisymmetric(z0.vvoo, k0.v, k0.o);
  const auto dp = densities_plain(Ta, z0, k0), dc = densities(Ta, z0, k0);
  for (const auto& [name, block] : dp) EXPECT_LT(max_diff(block, dc.at(name)), 1e-13) << name;
}

// Element offsets of the largest blocks pass 2^31 near 216 virtual orbitals
// (V_vvvv, I(Va,Vb,Va,Vb)); they must not wrap.
TEST(CC02Blocks, OffsetsPast2To31DoNotWrap) {
  // 216^4 = 2176782336 exceeds 2147483647 while 215^4 = 2136750625 still fits, so 216 is the
  // smallest count that passes the 32-bit limit.
  const qv::cc02::Index v = 216, last = v - 1;
  EXPECT_EQ(qv::cc02::at4(last, last, last, last, v, v, v), v * v * v * v - 1);
  EXPECT_GT(v * v * v * v - 1, int64_t{2147483647});
  // The same last element addressed as a matrix with v^3 rows: (v^3 - 1) + v^3 * (v - 1) = v^4 -
  // 1.
  EXPECT_EQ(qv::cc02::at2(v * v * v - 1, last, v * v * v), v * v * v * v - 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SpinOrbitalCC02, testing::ValuesIn(kCases));

}  // namespace
}  // namespace qv::test::cc02
