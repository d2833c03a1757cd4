// Unrestricted CC02 kernels against the spin-orbital core kernels on the same
// spin orbitals: alpha and beta orbitals differ, both spins share the core
// count, and every unrestricted block (A same spin, I mixed) is cut from the
// one spin-orbital Hamiltonian the spin-orbital blocks come from.
#include <gtest/gtest.h>

#include "correlation/cc02/spin_orbital_calls.hpp"
#include "correlation/cc02/unrestricted_reference.hpp"
#include "runtime/arena.hpp"

namespace qv::test::cc02 {
namespace {

// One problem size. The sizes must leave room for both spins: n has to be at least c + oa and c +
// ob, since the virtual counts are what remains of n.
struct Case {
  I c, oa, ob, n;  // core, active occupied alpha and beta, orbitals per spin
  uint64_t seed;
};

// GoogleTest finds this by argument lookup and prints a failing parameter with it, for example "c1
// oa2 ob1 n5". The seed is not part of the text.
void PrintTo(const Case& c, std::ostream* os) { *os << "c" << c.c << " oa" << c.oa << " ob" << c.ob << " n" << c.n; }

// The first case has no core, so every block with a core index is empty there. The next two have
// more alpha than beta electrons and the reverse, which shows up swapped spin counts; the last has
// oa = ob and only one virtual orbital per spin.
const Case kCases[] = {{0, 2, 1, 5, 31}, {1, 2, 1, 5, 32}, {1, 1, 2, 6, 33}, {2, 2, 2, 5, 34}};

// A range of spin orbitals: first index and count.
struct Range {
  I first, count;
};

// Builds one spin-orbital problem per case and keeps both views of it: the class blocks B for the
// spin-orbital kernels, and M, from which block and hblock cut the spin blocks. The doubles exist
// only as three spin blocks; spin_orbital_doubles expands them, and part2 and part4 cut
// spin-orbital results back into spin blocks for comparison.
class UnrestrictedCC02 : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    // TearDown puts the same query again and expects the same number, so a kernel that does not
    // give back its arena memory fails the test that called it.
    memm(&free_at_start, 0, 'm');
    const Case& p = GetParam();
    c = p.c, oa = p.oa, ob = p.ob, va = p.n - p.c - p.oa, vb = p.n - p.c - p.ob;
    // Each spin-orbital class holds both spins. For c1 oa2 ob1 n5, va = 2 and vb = 3, so the
    // classes are 2, 3 and 5, which add up to the 2n = 10 spin orbitals.
    k = Classes{2 * c, oa + ob, va + vb};
    // Spin-orbital basis: n alpha then n beta functions over one spatial Hamiltonian.
    const Hamiltonian H = random_hamiltonian(p.n, p.seed);
    const I n = p.n, ns = 2 * n;
    Hamiltonian S{ns, Vec(ns * ns, 0.0), Vec(ns * ns * ns * ns, 0.0)};
    // Index / n is the spin and index % n the spatial function: with n = 5, function 7 is beta
    // function 2. Elements between different spins keep their initial zero.
    for (I q = 0; q < ns; ++q)
      for (I r = 0; r < ns; ++r)
        if (q / n == r / n) S.h[r + ns * q] = H.h[r % n + n * (q % n)];
    // Chemists' order: a and q belong to one electron, r and s to the other. Spin must agree
    // within each pair but may differ between the pairs, which leaves the alpha-beta Coulomb
    // integrals in place.
    for (I s = 0; s < ns; ++s)
      for (I r = 0; r < ns; ++r)
        for (I q = 0; q < ns; ++q)
          for (I a = 0; a < ns; ++a)
            if (a / n == q / n && r / n == s / n)
              S.g[a + ns * (q + ns * (r + ns * s))] = H.chem(a % n, q % n, r % n, s % n);
    // Columns: core alpha, core beta, occupied alpha, occupied beta, virtual alpha, virtual beta.
    const Vec Ca = random_orthonormal(n, p.seed + 100), Cb = random_orthonormal(n, p.seed + 200);
    // Row spin * n + mu, column col. A column gets coefficients in the rows of its own spin only
    // and stays zero in the others, so each orbital has a pure spin.
    Vec C(ns * ns, 0.0);
    // Runs on through all calls of take, so the order of those calls is the order of the spin
    // orbitals.
    I col = 0;
    // Appends count orbitals of one spin, starting at column from of that spin's coefficients.
    // With count = 0 it adds nothing and leaves col where it is.
    auto take = [&](const Vec& Cs, I spin, I from, I count) {
      for (I x = 0; x < count; ++x, ++col)
        for (I mu = 0; mu < n; ++mu) C[spin * n + mu + ns * col] = Cs[mu + n * (from + x)];
    };
    // R has this order written into its offsets, and spin_orbital_doubles relies on alpha coming
    // before beta within a class. Change the order here and both must follow. The comma operator
    // runs the calls from left to right.
    take(Ca, 0, 0, c), take(Cb, 1, 0, c), take(Ca, 0, c, oa), take(Cb, 1, c, ob), take(Ca, 0, c + oa, va),
        take(Cb, 1, c + ob, vb);
    M = transform(S, C);
    B = cut(M, k, true);
    // The three draws share one generator, so their order is part of what a seed means; another
    // order gives other amplitudes.
    std::mt19937_64 rng(p.seed + 300);
    // Same-spin doubles must change sign when two virtual or two occupied indices are exchanged.
    // The mixed block has no such symmetry, as its indices belong to different spins, and is left
    // as drawn.
    T2aa = antisymmetric(random_vec(va * va * oa * oa, rng, 0.2), va, oa);
    T2bb = antisymmetric(random_vec(vb * vb * ob * ob, rng, 0.2), vb, ob);
    T2ab = random_vec(va * vb * oa * ob, rng, 0.2);
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  // Positions are absolute columns of M. For c1 oa2 ob1 n5: core 0 and 1, occupied alpha 2 to 3,
  // occupied beta 4, virtual alpha 5 to 6, virtual beta 7 to 9. A class letter other than 'c' and
  // 'o' is taken as virtual, a spin other than 'a' as beta.
  Range R(char cls, char spin) const {
    if (cls == 'c') return spin == 'a' ? Range{0, c} : Range{c, c};
    if (cls == 'o') return spin == 'a' ? Range{2 * c, oa} : Range{2 * c + oa, ob};
    return spin == 'a' ? Range{2 * c + oa + ob, va} : Range{2 * c + oa + ob + va, vb};
  }
  // Unrestricted block: "vooo" with spins "abab"; antisymmetrised when all four spins agree.
  Vec block(const std::string& cls, const std::string& spins) const {
    Range r[4];
    for (int x = 0; x < 4; ++x) r[x] = R(cls[x], spins[x]);
    // For "abab" and "baba" the exchange integral would pair orbitals of different spin and is
    // zero, so the plain integral is already the full antisymmetrised one.
    const bool anti = spins == "aaaa" || spins == "bbbb";
    Vec b(r[0].count * r[1].count * r[2].count * r[3].count);
    for (I s = 0; s < r[3].count; ++s)
      for (I q2 = 0; q2 < r[2].count; ++q2)
        for (I q1 = 0; q1 < r[1].count; ++q1)
          for (I q0 = 0; q0 < r[0].count; ++q0) {
            const I P = r[0].first + q0, Q = r[1].first + q1, Rr = r[2].first + q2, Sx = r[3].first + s;
            // The block is in physicists' order, <PQ|RS>, while chem takes the two orbitals of one
            // electron side by side. That is why the second and third index change places.
            double x = M.chem(P, Rr, Q, Sx);
            if (anti) x -= M.chem(P, Sx, Q, Rr);
            // The first index runs fastest, as in all arrays here. If any range is empty, b has no
            // elements and the loops never get here.
            b[q0 + r[0].count * (q1 + r[1].count * (q2 + r[2].count * s))] = x;
          }
    return b;
  }
  // One-electron block of a single spin. The elements between different spins vanish in M, so
  // nothing is lost by leaving them out.
  Vec hblock(const std::string& cls, char spin) const {
    const Range r0 = R(cls[0], spin), r1 = R(cls[1], spin);
    Vec b(r0.count * r1.count);
    for (I q = 0; q < r1.count; ++q)
      for (I p = 0; p < r0.count; ++p) b[p + r0.count * q] = M.h[r0.first + p + M.n * (r1.first + q)];
    return b;
  }
  // The spin-orbital doubles of the three spin blocks.
  Vec spin_orbital_doubles(const Vec& aa, const Vec& bb, const Vec& ab) const {
    // Takes apart each spin-orbital index into spin and position within the spin, then reads the
    // matching spin block. Of the 16 spin patterns six conserve spin and get a value; the other
    // ten stay zero.
    const I o = k.o, v = k.v;
    Vec t(v * v * o * o, 0.0);
    for (I j = 0; j < o; ++j)
      for (I i = 0; i < o; ++i)
        for (I b = 0; b < v; ++b)
          for (I a = 0; a < v; ++a) {
            // These are indices within a class, not columns of M: alpha fills the first va
            // virtuals and the first oa occupied ones, so anything from there on is beta.
            const bool sa = a >= va, sb = b >= va, si = i >= oa, sj = j >= oa;
            const I la = sa ? a - va : a, lb = sb ? b - va : b, li = si ? i - oa : i, lj = sj ? j - oa : j;
            double x = 0;
            if (!sa && !sb && !si && !sj) x = aa[la + va * (lb + va * (li + oa * lj))];
            if (sa && sb && si && sj) x = bb[la + vb * (lb + vb * (li + ob * lj))];
            // Only the order alpha, beta, alpha, beta is stored. Exchanging both pairs brings an
            // element into that order with its sign kept; exchanging one pair flips it. With va =
            // oa = 2, element a3 b0 i1 j2 has spins beta, alpha, alpha, beta and becomes -ab(0, 1,
            // 1, 0).
            auto tab = [&](I pa, I pb, I pi, I pj) { return ab[pa + va * (pb + vb * (pi + oa * pj))]; };
            if (!sa && sb && !si && sj) x = tab(la, lb, li, lj);
            if (sa && !sb && si && !sj) x = tab(lb, la, lj, li);
            if (!sa && sb && si && !sj) x = -tab(la, lb, lj, li);
            if (sa && !sb && !si && sj) x = -tab(lb, la, li, lj);
            t[a + v * (b + v * (i + o * j))] = x;
          }
    return t;
  }
  // Sub-block of a spin-orbital two-index block.
  static Vec part2(const Vec& x, I n0, I f0, I c0, I f1, I c1) {
    // n0 is the full length of the first index of x, f0 and f1 are the offsets, c0 and c1 the
    // counts. The length of the second index is not needed to address an element.
    Vec r(c0 * c1);
    for (I q = 0; q < c1; ++q)
      for (I p = 0; p < c0; ++p) r[p + c0 * q] = x[f0 + p + n0 * (f1 + q)];
    return r;
  }
  // The same cut for four indices, with full lengths n, offsets f and counts cnt. Offsets count
  // within a class, so beta virtuals start at va and not at their column in M.
  static Vec part4(const Vec& x, const I* n, const I* f, const I* cnt) {
    Vec r(cnt[0] * cnt[1] * cnt[2] * cnt[3]);
    for (I s = 0; s < cnt[3]; ++s)
      for (I q2 = 0; q2 < cnt[2]; ++q2)
        for (I q1 = 0; q1 < cnt[1]; ++q1)
          for (I q0 = 0; q0 < cnt[0]; ++q0)
            r[q0 + cnt[0] * (q1 + cnt[1] * (q2 + cnt[2] * s))] =
                x[f[0] + q0 + n[0] * (f[1] + q1 + n[1] * (f[2] + q2 + n[2] * (f[3] + s)))];
    return r;
  }

  uint64_t free_at_start = 0;
  // The counts for one spin; core is counted per spin as well, so k.c is 2c.
  I c = 0, oa = 0, ob = 0, va = 0, vb = 0;
  Classes k{};
  // The Hamiltonian over the spin orbitals in the column order set up in SetUp; B holds the same
  // integrals cut by class.
  Hamiltonian M;
  Blocks B;
  // Running order is virtual, virtual, occupied, occupied, first index fastest. T2ab has its alpha
  // index first in both pairs, with lengths va, vb, oa, ob.
  Vec T2aa, T2bb, T2ab;
};

// A block's name in the kernels' argument groups: "hvo_b", "A_vooo_a" (one
// spin, antisymmetrised), "I_vooo_ab" (mixed).
std::string block_name(const std::string& cls, const std::string& spins) {
  if (cls.size() == 2) return "h" + cls + "_" + spins.substr(0, 1);
  if (spins == "aaaa" || spins == "bbbb") return "A_" + cls + "_" + spins.substr(0, 1);
  // Mixed patterns repeat after two letters, "abab" or "baba", so the first two tell them apart.
  return "I_" + cls + "_" + spins.substr(0, 2);
}

// A block as the kernels take it.
template <class V>
auto S(V& v) {
  // The span does not own its elements: the vector has to outlive the kernel call and must not be
  // resized before it. A const vector gives a span over const elements.
  return std::span(v.data(), v.size());
}

// The blocks of a list under their names.
template <class T, class V, size_t K>
UciMoBlocks<T> named(const char* const (&list)[K][2], std::vector<V>& blocks) {
  // Fields whose names are not in the list stay empty spans. The vectors are matched to the list
  // by position, so blocks needs at least K entries in the list's order; after that only the name
  // decides where a block goes.
  UciMoBlocks<T> b{};
  for (size_t k = 0; k < K; ++k) *uci_block(b, block_name(list[k][0], list[k][1])) = S(blocks[k]);
  return b;
}


// The 96 blocks of the product kernels, in their argument order: class letters and spins.
const char* const kProductBlocks[96][2] = {
    {"cc", "aa"},
    {"cc", "bb"},
    {"oc", "aa"},
    {"oc", "bb"},
    {"vc", "aa"},
    {"vc", "bb"},
    {"oo", "aa"},
    {"oo", "bb"},
    {"vo", "aa"},
    {"vo", "bb"},
    {"vv", "aa"},
    {"vv", "bb"},
    {"cccc", "aaaa"},
    {"cccc", "bbbb"},
    {"cccc", "abab"},
    {"occc", "aaaa"},
    {"occc", "bbbb"},
    {"occc", "abab"},
    {"occc", "baba"},
    {"vccc", "aaaa"},
    {"vccc", "bbbb"},
    {"vccc", "abab"},
    {"vccc", "baba"},
    {"ococ", "aaaa"},
    {"ococ", "bbbb"},
    {"ococ", "abab"},
    {"ococ", "baba"},
    {"oocc", "aaaa"},
    {"oocc", "bbbb"},
    {"oocc", "abab"},
    {"vcoc", "aaaa"},
    {"vcoc", "bbbb"},
    {"vcoc", "abab"},
    {"vcoc", "baba"},
    {"cvoc", "abab"},
    {"cvoc", "baba"},
    {"vocc", "aaaa"},
    {"vocc", "bbbb"},
    {"vocc", "abab"},
    {"vocc", "baba"},
    {"vcvc", "aaaa"},
    {"vcvc", "bbbb"},
    {"vcvc", "abab"},
    {"vcvc", "baba"},
    {"vvcc", "aaaa"},
    {"vvcc", "bbbb"},
    {"vvcc", "abab"},
    {"oooc", "aaaa"},
    {"oooc", "bbbb"},
    {"oooc", "abab"},
    {"oooc", "baba"},
    {"vooc", "aaaa"},
    {"vooc", "bbbb"},
    {"vooc", "abab"},
    {"vooc", "baba"},
    {"voco", "abab"},
    {"voco", "baba"},
    {"oovc", "aaaa"},
    {"oovc", "bbbb"},
    {"oovc", "abab"},
    {"oovc", "baba"},
    {"vovc", "aaaa"},
    {"vovc", "bbbb"},
    {"vovc", "abab"},
    {"vovc", "baba"},
    {"ovvc", "abab"},
    {"ovvc", "baba"},
    {"vvoc", "aaaa"},
    {"vvoc", "bbbb"},
    {"vvoc", "abab"},
    {"vvoc", "baba"},
    {"vvvc", "aaaa"},
    {"vvvc", "bbbb"},
    {"vvvc", "abab"},
    {"vvvc", "baba"},
    {"oooo", "aaaa"},
    {"oooo", "bbbb"},
    {"oooo", "abab"},
    {"vooo", "aaaa"},
    {"vooo", "bbbb"},
    {"vooo", "abab"},
    {"vooo", "baba"},
    {"vovo", "aaaa"},
    {"vovo", "bbbb"},
    {"vovo", "abab"},
    {"vovo", "baba"},
    {"vvoo", "aaaa"},
    {"vvoo", "bbbb"},
    {"vvoo", "abab"},
    {"vvvo", "aaaa"},
    {"vvvo", "bbbb"},
    {"vvvo", "abab"},
    {"vvvo", "baba"},
    {"vvvv", "aaaa"},
    {"vvvv", "bbbb"},
    {"vvvv", "abab"},
};

// Rotations and doubles of both spins in the layout of the product kernels.
struct UVector {
  // Index 0 is alpha, 1 is beta. The second letter of a name is the index that runs fastest: co[s]
  // is read as i + o * m, cv[s] as a + v * m and ov[s] as a + v * i.
  Vec co[2], cv[2], ov[2], aa, bb, ab;
};

TEST_P(UnrestrictedCC02, ResidualsAreTheSpinOrbitalOnes) {
  // Filled in the order of kProductBlocks, which named depends on. A class string of two letters
  // is a one-electron block, one of four a two-electron block.
  std::vector<Vec> blocks;
  for (const auto& b : kProductBlocks)
    blocks.push_back(std::string(b[0]).size() == 2 ? hblock(b[0], b[1][0]) : block(b[0], b[1]));
  const I C2 = c * c;
  // Every output starts at 9, so a kernel that adds to its output or skips an element cannot pass
  // the comparison.
  Vec Gco_a(oa * c, 9), Gco_b(ob * c, 9), Gcv_a(va * c, 9), Gcv_b(vb * c, 9), Gov_a(va * oa, 9), Gov_b(vb * ob, 9);
  Vec R2aa(T2aa.size(), 9), R2bb(T2bb.size(), 9), R2ab(T2ab.size(), 9), Fcc_a(C2, 9), Fcc_b(C2, 9);
  Vec Foo_a(oa * oa, 9), Foo_b(ob * ob, 9), Fvv_a(va * va, 9), Fvv_b(vb * vb, 9);
  double E0 = 9, E2 = 9;
  UciFock<double> F{};
  F.cc_a = S(Fcc_a), F.cc_b = S(Fcc_b), F.oo_a = S(Foo_a), F.oo_b = S(Foo_b), F.vv_a = S(Fvv_a), F.vv_b = S(Fvv_b);
  uci_G_CC02_c(&E0, &E2, {S(Gco_a), S(Gco_b), S(Gcv_a), S(Gcv_b), S(Gov_a), S(Gov_b), S(R2aa), S(R2bb), S(R2ab)}, F,
               {S(T2aa), S(T2bb), S(T2ab)}, named<const double>(kProductBlocks, blocks),
               UciCounts{int(c), int(oa), int(ob), int(va), int(vb)});

  const Vec Tso = spin_orbital_doubles(T2aa, T2bb, T2ab);
  const Residuals so = sci_G(B, Tso, k);
  EXPECT_NEAR(E0, so.E0, 1e-12);
  EXPECT_NEAR(E2, so.E2, 1e-12);
  // Guards against a comparison of zero with zero: the amplitudes must contribute visibly to the
  // energy.
  EXPECT_GT(std::fabs(E2), 1e-3);
  const I nc = k.c, no = k.o, nv = k.v;
  // Alpha sub-blocks start at offset 0 in a class; beta ones start after the alpha count, which is
  // c for core, oa for occupied and va for virtual.
  EXPECT_LT(max_diff(Fcc_a, part2(so.fcc, nc, 0, c, 0, c)), 1e-12);
  EXPECT_LT(max_diff(Fcc_b, part2(so.fcc, nc, c, c, c, c)), 1e-12);
  EXPECT_LT(max_diff(Foo_a, part2(so.foo, no, 0, oa, 0, oa)), 1e-12);
  EXPECT_LT(max_diff(Foo_b, part2(so.foo, no, oa, ob, oa, ob)), 1e-12);
  EXPECT_LT(max_diff(Fvv_a, part2(so.fvv, nv, 0, va, 0, va)), 1e-12);
  EXPECT_LT(max_diff(Fvv_b, part2(so.fvv, nv, va, vb, va, vb)), 1e-12);
  EXPECT_LT(max_diff(Gco_a, part2(so.Goc, no, 0, oa, 0, c)), 1e-12);
  EXPECT_LT(max_diff(Gco_b, part2(so.Goc, no, oa, ob, c, c)), 1e-12);
  EXPECT_LT(max_diff(Gcv_a, part2(so.Gvc, nv, 0, va, 0, c)), 1e-12);
  EXPECT_LT(max_diff(Gcv_b, part2(so.Gvc, nv, va, vb, c, c)), 1e-12);
  EXPECT_LT(max_diff(Gov_a, part2(so.Gvo, nv, 0, va, 0, oa)), 1e-12);
  EXPECT_LT(max_diff(Gov_b, part2(so.Gvo, nv, va, vb, oa, ob)), 1e-12);
  EXPECT_GT(max_abs(Gov_a) + max_abs(Gov_b), 1e-2);
  // Full lengths, offsets and counts for part4. The mixed cut takes a and i from the alpha part
  // and b and j from the beta part, exactly the pattern that spin_orbital_doubles copies from ab
  // without a sign, so no factor is needed.
  const I n4[4] = {nv, nv, no, no};
  const I faa[4] = {0, 0, 0, 0}, caa[4] = {va, va, oa, oa};
  const I fbb[4] = {va, va, oa, oa}, cbb[4] = {vb, vb, ob, ob};
  const I fab[4] = {0, va, 0, oa}, cab[4] = {va, vb, oa, ob};
  EXPECT_LT(max_diff(R2aa, part4(so.Gvvoo, n4, faa, caa)), 1e-12);
  EXPECT_LT(max_diff(R2bb, part4(so.Gvvoo, n4, fbb, cbb)), 1e-12);
  EXPECT_LT(max_diff(R2ab, part4(so.Gvvoo, n4, fab, cab)), 1e-12);
}

TEST_P(UnrestrictedCC02, RightHandSidesAreTheSpinOrbitalOnes) {
  std::vector<Vec> blocks;
  for (const auto& b : kProductBlocks)
    blocks.push_back(std::string(b[0]).size() == 2 ? hblock(b[0], b[1][0]) : block(b[0], b[1]));
  Vec Yco_a(oa * c, 9), Yco_b(ob * c, 9), Ycv_a(va * c, 9), Ycv_b(vb * c, 9), Yov_a(va * oa, 9), Yov_b(vb * ob, 9);
  Vec Y2aa(T2aa.size(), 9), Y2bb(T2bb.size(), 9), Y2ab(T2ab.size(), 9);
  uci_Y_CC02_c({S(Yco_a), S(Yco_b), S(Ycv_a), S(Ycv_b), S(Yov_a), S(Yov_b), S(Y2aa), S(Y2bb), S(Y2ab)},
               {S(T2aa), S(T2bb), S(T2ab)}, named<const double>(kProductBlocks, blocks),
               UciCounts{int(c), int(oa), int(ob), int(va), int(vb)});
  const Rotation so = sci_Y(B, spin_orbital_doubles(T2aa, T2bb, T2ab), k);
  const I no = k.o, nv = k.v;
  EXPECT_LT(max_diff(Yco_a, part2(so.oc, no, 0, oa, 0, c)), 1e-12);
  EXPECT_LT(max_diff(Yco_b, part2(so.oc, no, oa, ob, c, c)), 1e-12);
  EXPECT_LT(max_diff(Ycv_a, part2(so.vc, nv, 0, va, 0, c)), 1e-12);
  EXPECT_LT(max_diff(Ycv_b, part2(so.vc, nv, va, vb, c, c)), 1e-12);
  EXPECT_LT(max_diff(Yov_a, part2(so.vo, nv, 0, va, 0, oa)), 1e-12);
  EXPECT_LT(max_diff(Yov_b, part2(so.vo, nv, va, vb, oa, ob)), 1e-12);
  // Without core orbitals these two blocks have no elements, and there is nothing that could be
  // nonzero.
  if (c > 0) {
    EXPECT_GT(max_abs(Yco_a) + max_abs(Yco_b), 1e-3);
  }
  const I n4[4] = {nv, nv, no, no};
  const I faa[4] = {0, 0, 0, 0}, caa[4] = {va, va, oa, oa};
  const I fbb[4] = {va, va, oa, oa}, cbb[4] = {vb, vb, ob, ob};
  const I fab[4] = {0, va, 0, oa}, cab[4] = {va, vb, oa, ob};
  EXPECT_LT(max_diff(Y2aa, part4(so.vvoo, n4, faa, caa)), 1e-14);
  EXPECT_LT(max_diff(Y2bb, part4(so.vvoo, n4, fbb, cbb)), 1e-14);
  EXPECT_LT(max_diff(Y2ab, part4(so.vvoo, n4, fab, cab)), 1e-14);
  // The generated loop nests are the hand-written route to the bit.
  std::vector<Vec> r = {Vec(oa * c, 9),   Vec(ob * c, 9),   Vec(va * c, 9),   Vec(vb * c, 9),  Vec(va * oa, 9),
                        Vec(vb * ob, 9), Vec(Y2aa.size()), Vec(Y2bb.size()), Vec(Y2ab.size())};
  // Same inputs as the call above, but separate outputs, so neither route can see the other's
  // result.
  reference_uci_Y_CC02_c({S(r[0]), S(r[1]), S(r[2]), S(r[3]), S(r[4]), S(r[5]), S(r[6]), S(r[7]), S(r[8])},
                         {S(T2aa), S(T2bb), S(T2ab)}, named<const double>(kProductBlocks, blocks),
                         UciCounts{int(c), int(oa), int(ob), int(va), int(vb)});
  // Must list the blocks in the order of r, since the loop below pairs them by position.
  const Vec* mine[9] = {&Yco_a, &Yco_b, &Ycv_a, &Ycv_b, &Yov_a, &Yov_b, &Y2aa, &Y2bb, &Y2ab};
  // Compared without a tolerance. ASSERT_EQ leaves the test at the first difference and names the
  // block and the element.
  for (int b = 0; b < 9; ++b)
    for (size_t p = 0; p < r[b].size(); ++p) ASSERT_EQ((*mine[b])[p], r[b][p]) << "block " << b << " element " << p;
}

TEST_P(UnrestrictedCC02, ProductsAreTheSpinOrbitalOnes) {
  std::vector<Vec> blocks;
  for (const auto& b : kProductBlocks)
    blocks.push_back(std::string(b[0]).size() == 2 ? hblock(b[0], b[1][0]) : block(b[0], b[1]));
  const UciMoBlocks<const double> mo = named<const double>(kProductBlocks, blocks);
  // Random vectors of both spins, same-spin doubles antisymmetric.
  auto random_uvector = [&](uint64_t seed) {
    // All nine blocks come from one generator in a fixed order, so a seed always gives the same
    // vector.
    std::mt19937_64 rng(seed);
    UVector x;
    const I o[2] = {oa, ob}, v[2] = {va, vb};
    for (int s = 0; s < 2; ++s) {
      x.co[s] = random_vec(o[s] * c, rng, 0.5);
      x.cv[s] = random_vec(v[s] * c, rng, 0.5);
      x.ov[s] = random_vec(v[s] * o[s], rng, 0.5);
    }
    x.aa = antisymmetric(random_vec(va * va * oa * oa, rng, 0.5), va, oa);
    x.bb = antisymmetric(random_vec(vb * vb * ob * ob, rng, 0.5), vb, ob);
    x.ab = random_vec(va * vb * oa * ob, rng, 0.5);
    return x;
  };
  auto zero_uvector = [&]() {
    // The random vector is drawn only for its block sizes; its values are overwritten.
    UVector x = random_uvector(1);
    for (Vec* b : {&x.co[0], &x.co[1], &x.cv[0], &x.cv[1], &x.ov[0], &x.ov[1], &x.aa, &x.bb, &x.ab})
      std::fill(b->begin(), b->end(), 0.0);
    return x;
  };
  // The spin-orbital vector of an unrestricted one.
  auto spin_orbital = [&](const UVector& x) {
    // Elements that couple an occupied, virtual or core index of one spin with one of the other
    // are never written below and keep the zero from here.
    Rotation r = zero_rotation(k);
    const I no = k.o, nv = k.v;
    for (int s = 0; s < 2; ++s) {
      // Counts of this spin and its offsets in the spin-orbital classes. Beta starts after oa
      // occupied, va virtual and c core orbitals.
      const I o = s ? ob : oa, v = s ? vb : va, fo = s ? oa : 0, fv = s ? va : 0, fc = s ? c : 0;
      for (I m = 0; m < c; ++m) {
        for (I i = 0; i < o; ++i) r.oc[fo + i + no * (fc + m)] = x.co[s][i + o * m];
        for (I a = 0; a < v; ++a) r.vc[fv + a + nv * (fc + m)] = x.cv[s][a + v * m];
      }
      for (I i = 0; i < o; ++i)
        for (I a = 0; a < v; ++a) r.vo[fv + a + nv * (fo + i)] = x.ov[s][a + v * i];
    }
    r.vvoo = spin_orbital_doubles(x.aa, x.bb, x.ab);
    return r;
  };
  auto product = [&](const UVector& x, bool left) {
    UVector s = zero_uvector();
    // Both kernels have the same signature, so one call serves the two sides.
    auto kernel = left ? uci_YX_CC02_c : uci_GX_CC02_c;
    kernel({S(s.co[0]), S(s.co[1]), S(s.cv[0]), S(s.cv[1]), S(s.ov[0]), S(s.ov[1]), S(s.aa), S(s.bb), S(s.ab)},
           {S(T2aa), S(T2bb), S(T2ab)},
           {S(x.co[0]), S(x.co[1]), S(x.cv[0]), S(x.cv[1]), S(x.ov[0]), S(x.ov[1]), S(x.aa), S(x.bb), S(x.ab)}, mo,
           UciCounts{int(c), int(oa), int(ob), int(va), int(vb)});
    return s;
  };
  const Vec Tso = spin_orbital_doubles(T2aa, T2bb, T2ab);
  const UVector x = random_uvector(GetParam().seed + 400);
  const I no = k.o, nv = k.v;
  const I n4[4] = {nv, nv, no, no};
  const I faa[4] = {0, 0, 0, 0}, caa[4] = {va, va, oa, oa};
  const I fbb[4] = {va, va, oa, oa}, cbb[4] = {vb, vb, ob, ob};
  const I fab[4] = {0, va, 0, oa}, cab[4] = {va, vb, oa, ob};
  // The same vector x goes through both products, and each is compared with the spin-orbital
  // product of the expanded x.
  for (bool left : {false, true}) {
    const UVector u = product(x, left);
    const Rotation so = sci_product(B, Tso, spin_orbital(x), k, left);
    EXPECT_LT(max_diff(u.co[0], part2(so.oc, no, 0, oa, 0, c)), 1e-12) << left;
    EXPECT_LT(max_diff(u.co[1], part2(so.oc, no, oa, ob, c, c)), 1e-12) << left;
    EXPECT_LT(max_diff(u.cv[0], part2(so.vc, nv, 0, va, 0, c)), 1e-12) << left;
    EXPECT_LT(max_diff(u.cv[1], part2(so.vc, nv, va, vb, c, c)), 1e-12) << left;
    EXPECT_LT(max_diff(u.ov[0], part2(so.vo, nv, 0, va, 0, oa)), 1e-12) << left;
    EXPECT_LT(max_diff(u.ov[1], part2(so.vo, nv, va, vb, oa, ob)), 1e-12) << left;
    EXPECT_LT(max_diff(u.aa, part4(so.vvoo, n4, faa, caa)), 1e-12) << left;
    EXPECT_LT(max_diff(u.bb, part4(so.vvoo, n4, fbb, cbb)), 1e-12) << left;
    EXPECT_LT(max_diff(u.ab, part4(so.vvoo, n4, fab, cab)), 1e-12) << left;
    EXPECT_GT(max_abs(u.ov[0]) + max_abs(u.ab), 1e-2) << left;
  }
  // The left product is the transpose with weight 4 on the alpha-beta doubles.
  const UVector z = random_uvector(GetParam().seed + 500);
  const UVector jx = product(x, false), jz = product(z, true);
  // This is the plain dot product of the expanded spin-orbital vectors. Each mixed element appears
  // there four times, as (ab,ij), (ba,ji), (ab,ji) and (ba,ij); the signs square away, hence the
  // 4. Same-spin blocks and rotations appear once.
  auto wdot = [](const UVector& p, const UVector& q) {
    double s = 4 * dot(p.ab, q.ab) + dot(p.aa, q.aa) + dot(p.bb, q.bb);
    for (int t = 0; t < 2; ++t) s += dot(p.co[t], q.co[t]) + dot(p.cv[t], q.cv[t]) + dot(p.ov[t], q.ov[t]);
    return s;
  };
  // With J the matrix of the right product, z · (J x) must equal (z J) · x for independent x and
  // z. This ties the two kernels to each other without the spin-orbital route. The tolerance grows
  // with the size of the number.
  const double left = wdot(z, jx), right = wdot(jz, x);
  EXPECT_NEAR(left, right, 1e-12 * (1 + std::fabs(left)));
}

// The one-electron and the 49 two-electron blocks of the residual kernel and
// of the densities, in their argument order.
const char* const kDensityBlocks[61][2] = {
    {"cc", "aa"},
    {"cc", "bb"},
    {"oc", "aa"},
    {"oc", "bb"},
    {"vc", "aa"},
    {"vc", "bb"},
    {"oo", "aa"},
    {"oo", "bb"},
    {"vo", "aa"},
    {"vo", "bb"},
    {"vv", "aa"},
    {"vv", "bb"},
    {"cccc", "aaaa"},
    {"cccc", "bbbb"},
    {"cccc", "abab"},
    {"occc", "aaaa"},
    {"occc", "bbbb"},
    {"occc", "abab"},
    {"occc", "baba"},
    {"vccc", "aaaa"},
    {"vccc", "bbbb"},
    {"vccc", "abab"},
    {"vccc", "baba"},
    {"ococ", "aaaa"},
    {"ococ", "bbbb"},
    {"ococ", "abab"},
    {"ococ", "baba"},
    {"vcoc", "aaaa"},
    {"vcoc", "bbbb"},
    {"vcoc", "abab"},
    {"vcoc", "baba"},
    {"vcvc", "aaaa"},
    {"vcvc", "bbbb"},
    {"vcvc", "abab"},
    {"vcvc", "baba"},
    {"oooc", "aaaa"},
    {"oooc", "bbbb"},
    {"oooc", "abab"},
    {"oooc", "baba"},
    {"vooc", "aaaa"},
    {"vooc", "bbbb"},
    {"voco", "abab"},
    {"voco", "baba"},
    {"oooo", "aaaa"},
    {"oooo", "bbbb"},
    {"oooo", "abab"},
    {"vooo", "aaaa"},
    {"vooo", "bbbb"},
    {"vooo", "abab"},
    {"vooo", "baba"},
    {"vovo", "aaaa"},
    {"vovo", "bbbb"},
    {"vovo", "abab"},
    {"vovo", "baba"},
    {"vvoo", "aaaa"},
    {"vvoo", "bbbb"},
    {"vvoo", "abab"},
    {"vvvo", "aaaa"},
    {"vvvo", "bbbb"},
    {"vvvo", "abab"},
    {"vvvo", "baba"},
};

TEST_P(UnrestrictedCC02, DensitiesContractToTheLagrangian) {
  std::vector<Vec> blocks;
  for (const auto& b : kDensityBlocks)
    blocks.push_back(std::string(b[0]).size() == 2 ? hblock(b[0], b[1][0]) : block(b[0], b[1]));
  std::mt19937_64 rng(GetParam().seed + 600);
  Vec Zco_a = random_vec(oa * c, rng, 0.5), Zco_b = random_vec(ob * c, rng, 0.5);
  Vec Zcv_a = random_vec(va * c, rng, 0.5), Zcv_b = random_vec(vb * c, rng, 0.5);
  Vec Zov_a = random_vec(va * oa, rng, 0.5), Zov_b = random_vec(vb * ob, rng, 0.5);
  // Multipliers have the symmetry of the amplitudes they belong to; the mixed block again has
  // none.
  Vec Z2aa = antisymmetric(random_vec(T2aa.size(), rng, 0.5), va, oa);
  Vec Z2bb = antisymmetric(random_vec(T2bb.size(), rng, 0.5), vb, ob);
  Vec Z2ab = random_vec(T2ab.size(), rng, 0.5);
  // L from the residual kernel.
  Vec g[6] = {Vec(oa * c), Vec(ob * c), Vec(va * c), Vec(vb * c), Vec(va * oa), Vec(vb * ob)};
  Vec r2[3] = {Vec(T2aa.size()), Vec(T2bb.size()), Vec(T2ab.size())};
  // The kernel wants room for the Fock blocks; this test does not read them.
  Vec f[6] = {Vec(c * c), Vec(c * c), Vec(oa * oa), Vec(ob * ob), Vec(va * va), Vec(vb * vb)};
  double E0 = 0, E2 = 0;
  UciFock<double> F{};
  F.cc_a = S(f[0]), F.cc_b = S(f[1]), F.oo_a = S(f[2]), F.oo_b = S(f[3]), F.vv_a = S(f[4]), F.vv_b = S(f[5]);
  uci_G_CC02_c(&E0, &E2, {S(g[0]), S(g[1]), S(g[2]), S(g[3]), S(g[4]), S(g[5]), S(r2[0]), S(r2[1]), S(r2[2])}, F,
               {S(T2aa), S(T2bb), S(T2ab)}, named<const double>(kDensityBlocks, blocks),
               UciCounts{int(c), int(oa), int(ob), int(va), int(vb)});
  // The energy plus each residual times its multiplier. The mixed doubles carry the 4 with which
  // they enter a sum over all spin orbitals.
  const double L = E0 + E2 + dot(Zco_a, g[0]) + dot(Zco_b, g[1]) + dot(Zcv_a, g[2]) + dot(Zcv_b, g[3]) +
                   dot(Zov_a, g[4]) + dot(Zov_b, g[5]) + dot(Z2aa, r2[0]) + dot(Z2bb, r2[1]) + 4 * dot(Z2ab, r2[2]);
  // Runs the density kernel and contracts every density block with its integral block. The sum has
  // no weights of its own, so the spin and symmetry factors must already be in the densities.
  auto densities = [&](bool multipliers) {
    std::vector<Vec> D;
    for (const Vec& b : blocks) D.push_back(Vec(b.size(), 0.0));
    const Vec zero_co_a(Zco_a.size(), 0.0), zero_co_b(Zco_b.size(), 0.0), zero_cv_a(Zcv_a.size(), 0.0),
        zero_cv_b(Zcv_b.size(), 0.0), zero_ov_a(Zov_a.size(), 0.0), zero_ov_b(Zov_b.size(), 0.0),
        zero_aa(Z2aa.size(), 0.0), zero_bb(Z2bb.size(), 0.0), zero_ab(Z2ab.size(), 0.0);
    // The spans point into the vectors above, which live until the lambda returns. Taking both as
    // const gives the two branches one span type.
    auto pick = [&](const Vec& z, const Vec& zero) { return S(multipliers ? z : zero); };
    uci_D_CC02_c(
        named<double>(kDensityBlocks, D), {S(T2aa), S(T2bb), S(T2ab)},
        {pick(Zco_a, zero_co_a), pick(Zco_b, zero_co_b), pick(Zcv_a, zero_cv_a), pick(Zcv_b, zero_cv_b),
         pick(Zov_a, zero_ov_a), pick(Zov_b, zero_ov_b), pick(Z2aa, zero_aa), pick(Z2bb, zero_bb), pick(Z2ab, zero_ab)},
        UciCounts{int(c), int(oa), int(ob), int(va), int(vb)});
    double s = 0;
    for (size_t b = 0; b < blocks.size(); ++b) s += dot(blocks[b], D[b]);
    return s;
  };
  EXPECT_NEAR(densities(true), L, 1e-12);
  // With all multipliers zero, only the energy part of the Lagrangian may remain.
  EXPECT_NEAR(densities(false), E0 + E2, 1e-12);
  // The multiplier terms must be large enough for the two checks above to differ; otherwise
  // densities that ignored the multipliers would pass.
  EXPECT_GT(std::fabs(L - E0 - E2), 1e-2);
}

// The generated loop nests perform the operations of the hand-written route in
// its order: every element of every block the same to the bit, onto blocks
// that are not zero.
TEST_P(UnrestrictedCC02, DensitiesAreTheHandWrittenRouteBitForBit) {
  std::mt19937_64 rng(GetParam().seed + 700);
  std::vector<Vec> D, R;
  for (const auto& b : kDensityBlocks) {
    // The block is built only to learn its size; the densities start from random numbers.
    const size_t n = (std::string(b[0]).size() == 2 ? hblock(b[0], b[1][0]) : block(b[0], b[1])).size();
    D.push_back(random_vec(I(n), rng, 0.5));
  }
  // Both routes must start from the same numbers, so this copy has to be made before either kernel
  // runs. D0 keeps them to measure the change.
  R = D;
  const std::vector<Vec> D0 = D;
  // A braced list is evaluated from left to right, so the draws have a fixed order. The same-spin
  // doubles are not antisymmetrised here: both routes get the same input, and only their agreement
  // is tested.
  std::vector<Vec> z = {
      random_vec(oa * c, rng, 0.5),         random_vec(ob * c, rng, 0.5),         random_vec(va * c, rng, 0.5),
      random_vec(vb * c, rng, 0.5),         random_vec(va * oa, rng, 0.5),        random_vec(vb * ob, rng, 0.5),
      random_vec(I(T2aa.size()), rng, 0.5), random_vec(I(T2bb.size()), rng, 0.5), random_vec(I(T2ab.size()), rng, 0.5)};
  const UciVector<const double> Z{S(z[0]), S(z[1]), S(z[2]), S(z[3]), S(z[4]), S(z[5]), S(z[6]), S(z[7]), S(z[8])};
  const UciCounts count{int(c), int(oa), int(ob), int(va), int(vb)};
  uci_D_CC02_c(named<double>(kDensityBlocks, D), {S(T2aa), S(T2bb), S(T2ab)}, Z, count);
  reference_uci_D_CC02_c(named<double>(kDensityBlocks, R), {S(T2aa), S(T2bb), S(T2ab)}, Z, count);
  // Largest change of any element against the start. Two kernels that did nothing would agree as
  // well, and this is what tells them apart from working ones.
  double moved = 0;
  for (size_t b = 0; b < D.size(); ++b) {
    for (size_t p = 0; p < D[b].size(); ++p) ASSERT_EQ(D[b][p], R[b][p]) << "block " << b << " element " << p;
    moved = std::max(moved, max_diff(D[b], D0[b]));
  }
  EXPECT_GT(moved, 1e-2);
}

// Each of the five tests runs once for each of the four cases, with a fresh fixture and thus a
// fresh SetUp every time.
INSTANTIATE_TEST_SUITE_P(Sizes, UnrestrictedCC02, testing::ValuesIn(kCases));

}  // namespace
}  // namespace qv::test::cc02
