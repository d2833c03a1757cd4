// Amplitude updates against T0 + G / D formed element by element over the
// full index ranges, the spin-orbital forms against the restricted ones on
// spin-orbital images, and the canonical-element and zeroing rules.
#include <gtest/gtest.h>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Diagonal Fock blocks with well separated occupied and virtual levels.
Vec fock(I n, double base, unsigned seed) {
  // The off-diagonal elements stay as symmetric_matrix made them, while the expected values in the
  // tests read only the diagonal, so an update that let an off-diagonal Fock element in would
  // disagree.
  Vec f = symmetric_matrix(n, seed);
  // Level p sits at p + n * p: with n = 3 and base -1.0 the diagonal is -1.0, -0.7, -0.4. The
  // bases must keep occupied levels below virtual ones, or a denominator could come near zero.
  for (I p = 0; p < n; ++p) f[p + n * p] = base + 0.3 * p;
  return f;
}

// Added to each denominator, so an update that drops it fails: the first single of the first spin
// has -1.0 - 0.5 + 0.07 = -1.43.
constexpr double kShift = 0.07;

TEST(AmplitudeUpdates, SinglesAllForms) {
  // The two spins have different extents, so a mix-up of alpha and beta sizes or Fock blocks
  // inside uci_T1 changes the result.
  const I No = 3, Nv = 4, Nob = 2, Nvb = 5;
  const Vec foo = fock(No, -1.0, 1), fvv = fock(Nv, 0.5, 2), foob = fock(Nob, -0.8, 3), fvvb = fock(Nvb, 0.4, 4);
  const Vec g = random_vec(No * Nv, 5), gb = random_vec(Nob * Nvb, 6), t0 = random_vec(No * Nv, 7),
            t0b = random_vec(Nob * Nvb, 8);
  // Works for either spin, since sizes and blocks are parameters. The stride No + 1 steps along
  // the diagonal of a No by No matrix, so foo[i * (No + 1)] is element (i,i).
  auto expect = [](const Vec& t0, const Vec& g, const Vec& foo, const Vec& fvv, I No, I Nv) {
    Vec t(t0);
    for (I i = 0; i < No; ++i)
      for (I a = 0; a < Nv; ++a) t[a + Nv * i] += g[a + Nv * i] / (foo[i * (No + 1)] - fvv[a * (Nv + 1)] + kShift);
    return t;
  };
  // The kernels update in place and need T0 on entry, hence a separate copy for each. Three of the
  // copies share one expected vector; only the beta part needs its own.
  Vec s(t0), r(t0), ua(t0), ub(t0b);
  sci_T1(s.data(), g.data(), foo.data(), fvv.data(), kShift, No, Nv);
  rci_T1(r.data(), g.data(), foo.data(), fvv.data(), kShift, No, Nv);
  uci_T1(ua.data(), ub.data(), g.data(), gb.data(), foo.data(), foob.data(), fvv.data(), fvvb.data(), kShift, No, Nob,
         Nv, Nvb);
  const Vec e = expect(t0, g, foo, fvv, No, Nv);
  EXPECT_LT(max_diff(s, e), 1e-13);
  EXPECT_LT(max_diff(r, e), 1e-13);
  EXPECT_LT(max_diff(ua, e), 1e-13);
  EXPECT_LT(max_diff(ub, expect(t0b, gb, foob, fvvb, Nob, Nvb)), 1e-13);
}

// sci_T2 reads G only at canonical elements: garbage elsewhere gives the
// result of the antisymmetric G, exactly antisymmetric with zero diagonals.
TEST(AmplitudeUpdates, SpinOrbitalDoubles) {
  const I No = 3, Nv = 4;
  const Vec foo = fock(No, -1.0, 11), fvv = fock(Nv, 0.5, 12);
  const Vec g = antisymmetric_doubles(No, Nv, 13), t0 = antisymmetric_doubles(No, Nv, 14);
  // Canonical means a <= b and i <= j here. Every other element is replaced by noise scaled by
  // 100, so reading even one of them would shift the result far beyond rounding.
  Vec garbage(g);
  const Vec noise = random_vec(g.size(), 15);
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a)
          if (a > b || i > j) garbage[at4(a, b, i, j, Nv, Nv, No)] = 100 * noise[at4(a, b, i, j, Nv, Nv, No)];
  Vec t(t0), tg(t0);
  for (I i = 0; i < No; ++i) tg[at4(1, 1, i, i, Nv, Nv, No)] = 5;  // repeated indices must come out zero
  sci_T2(t.data(), g.data(), foo.data(), fvv.data(), kShift, No, Nv);
  sci_T2(tg.data(), garbage.data(), foo.data(), fvv.data(), kShift, No, Nv);
  // Exact equality is right because both runs do the same arithmetic on the same canonical input;
  // only elements that must not matter differ.
  EXPECT_EQ(t, tg);
  EXPECT_EQ(sci_asym2(t.data(), No, Nv), 0.0);
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a) {
          // The last three arguments are the extents of the first three indices; the extent of j
          // is not needed to form the offset.
          const I p = at4(a, b, i, j, Nv, Nv, No);
          // For a = 0, b = 1, i = 0, j = 1 this is -1.0 - 0.7 - 0.5 - 0.8 + 0.07 = -2.93.
          const double d = foo[i * (No + 1)] + foo[j * (No + 1)] - fvv[a * (Nv + 1)] - fvv[b * (Nv + 1)] + kShift;
          const double e = (a == b || i == j) ? 0.0 : t0[p] + g[p] / d;
          if (a == b || i == j) {
            EXPECT_EQ(t[p], 0.0);
          }
          EXPECT_NEAR(t[p], e, 1e-13);
        }
}

// The restricted update is the alpha-beta block of the spin-orbital one.
TEST(AmplitudeUpdates, RestrictedDoublesIsAlphaBetaBlock) {
  const I No = 2, Nv = 3;
  const Vec foo = fock(No, -1.0, 21), fvv = fock(Nv, 0.5, 22);
  const Vec g = exchange_symmetric_doubles(No, Nv, 23), t0 = exchange_symmetric_doubles(No, Nv, 24);
  Vec fooso(4 * No * No, 0.0), fvvso(4 * Nv * Nv, 0.0);
  // Spin orbitals p and p + No share one spatial level: with No = 2, p = 3 takes level 1 and is
  // stored at 3 * 5 = 15. The off-diagonal elements can stay zero because the update uses the
  // diagonal only.
  for (I p = 0; p < 2 * No; ++p) fooso[p * (2 * No + 1)] = foo[(p % No) * (No + 1)];
  for (I p = 0; p < 2 * Nv; ++p) fvvso[p * (2 * Nv + 1)] = fvv[(p % Nv) * (Nv + 1)];
  Vec r(t0), s = so_doubles(t0, No, Nv);
  const Vec gso = so_doubles(g, No, Nv);
  rci_T2(r.data(), g.data(), foo.data(), fvv.data(), kShift, No, Nv);
  sci_T2(s.data(), gso.data(), fooso.data(), fvvso.data(), kShift, 2 * No, 2 * Nv);
  // The restricted result is mapped to spin orbitals after the update, the other run was mapped
  // before it. The two agree because the denominators do not depend on spin.
  EXPECT_LT(max_diff(so_doubles(r, No, Nv), s), 1e-13);
}

// Unrestricted doubles: every element of G read; same-spin blocks projected.
TEST(AmplitudeUpdates, UnrestrictedDoubles) {
  const I Noa = 3, Nob = 2, Nva = 2, Nvb = 4;
  {
    // All Fock diagonals zero, shift 1, G all ones: the same-spin blocks
    // cancel exactly and the mixed block is all ones.
    const Vec fooa(Noa * Noa, 0.0), foob(Nob * Nob, 0.0), fvva(Nva * Nva, 0.0), fvvb(Nvb * Nvb, 0.0);
    // With D = 0 + 1 each plain update is 1, and antisymmetrizing a constant gives 1 - 1 - 1 + 1 =
    // 0. The mixed block has no such projection and keeps its ones.
    const Vec gaa(Nva * Nva * Noa * Noa, 1.0), gbb(Nvb * Nvb * Nob * Nob, 1.0), gab(Nva * Nvb * Noa * Nob, 1.0);
    Vec taa(gaa.size(), 0.0), tbb(gbb.size(), 0.0), tab(gab.size(), 0.0);
    uci_T2(taa.data(), tbb.data(), tab.data(), gaa.data(), gbb.data(), gab.data(), fooa.data(), foob.data(),
           fvva.data(), fvvb.data(), 1.0, Noa, Nob, Nva, Nvb);
    EXPECT_EQ(taa, Vec(taa.size(), 0.0));
    EXPECT_EQ(tbb, Vec(tbb.size(), 0.0));
    EXPECT_EQ(tab, gab);
  }
  const Vec fooa = fock(Noa, -1.0, 31), foob = fock(Nob, -0.9, 32), fvva = fock(Nva, 0.5, 33),
            fvvb = fock(Nvb, 0.6, 34);
  // Same-spin input is already antisymmetric, so the projection leaves it alone and the plain T0 +
  // G / D can be expected. The mixed block needs no symmetry and is simply random.
  const Vec gaa = antisymmetric_doubles(Noa, Nva, 35), gbb = antisymmetric_doubles(Nob, Nvb, 36),
            gab = random_vec(Nva * Nvb * Noa * Nob, 37);
  const Vec taa0 = antisymmetric_doubles(Noa, Nva, 38), tbb0 = antisymmetric_doubles(Nob, Nvb, 39),
            tab0 = random_vec(gab.size(), 40);
  Vec taa(taa0), tbb(tbb0), tab(tab0);
  uci_T2(taa.data(), tbb.data(), tab.data(), gaa.data(), gbb.data(), gab.data(), fooa.data(), foob.data(),
         fvva.data(), fvvb.data(), kShift, Noa, Nob, Nva, Nvb);
  // Each index has its own Fock block and extent, so one body serves the aa, bb and ab blocks. A
  // failed ASSERT leaves only this lambda; the later calls still run.
  auto check = [](const Vec& t, const Vec& t0, const Vec& g, const Vec& fo1, const Vec& fo2, const Vec& fv1,
                  const Vec& fv2, I No1, I No2, I Nv1, I Nv2) {
    for (I j = 0; j < No2; ++j)
      for (I i = 0; i < No1; ++i)
        for (I b = 0; b < Nv2; ++b)
          for (I a = 0; a < Nv1; ++a) {
            const I p = at4(a, b, i, j, Nv1, Nv2, No1);
            const double d =
                fo1[i * (No1 + 1)] + fo2[j * (No2 + 1)] - fv1[a * (Nv1 + 1)] - fv2[b * (Nv2 + 1)] + kShift;
            ASSERT_NEAR(t[p], t0[p] + g[p] / d, 1e-13) << a << b << i << j;
          }
  };
  check(taa, taa0, gaa, fooa, fooa, fvva, fvva, Noa, Noa, Nva, Nva);
  check(tbb, tbb0, gbb, foob, foob, fvvb, fvvb, Nob, Nob, Nvb, Nvb);
  check(tab, tab0, gab, fooa, foob, fvva, fvvb, Noa, Nob, Nva, Nvb);
}

// sci_T3: canonical elements only, 36 signed copies, zero on repeats.
TEST(AmplitudeUpdates, SpinOrbitalTriples) {
  // With No = 1 every element repeats an occupied index, so the whole result must be zero. With Nv
  // = 0 the arrays are empty and the kernel has to accept that.
  for (const auto& [No, Nv] : {std::pair<I, I>{3, 4}, {4, 3}, {1, 3}, {3, 0}}) {
    const Vec foo = fock(No, -1.0, 41), fvv = fock(Nv, 0.5, 42);
    const Vec g = antisymmetric_triples(No, Nv, 43), t0 = antisymmetric_triples(No, Nv, 44);
    Vec garbage(g), t(t0), tg(t0);
    for (I p = 0; p < I(g.size()); ++p) garbage[p] += (p % 7 == 3) ? 50.0 : 0.0;
    // restore the canonical elements, so only the others carry garbage
    for (I k = 0; k < No; ++k)
      for (I j = 0; j <= k; ++j)
        for (I i = 0; i <= j; ++i)
          for (I c = 0; c < Nv; ++c)
            for (I b = 0; b <= c; ++b)
              for (I a = 0; a <= b; ++a) {
                const I p = at6(a, b, c, i, j, k, Nv, Nv, Nv, No, No);
                garbage[p] = g[p];
                // Starting amplitudes on canonical elements with a repeated a = b or i = j are
                // spoiled too: the kernel must write zero there, not merely skip them.
                tg[p] += (a == b || i == j) ? 9.0 : 0.0;
              }
    sci_T3(t.data(), g.data(), foo.data(), fvv.data(), kShift, No, Nv);
    sci_T3(tg.data(), garbage.data(), foo.data(), fvv.data(), kShift, No, Nv);
    EXPECT_EQ(t, tg);
    for (I k = 0; k < No; ++k)
      for (I j = 0; j < No; ++j)
        for (I i = 0; i < No; ++i)
          for (I c = 0; c < Nv; ++c)
            for (I b = 0; b < Nv; ++b)
              for (I a = 0; a < Nv; ++a) {
                const I p = at6(a, b, c, i, j, k, Nv, Nv, Nv, No, No);
                // A sign of zero marks a repeated index, for which no update is defined; the
                // remaining elements have three distinct virtuals and three distinct occupieds.
                if (sort_sign(a, b, c) == 0 || sort_sign(i, j, k) == 0) {
                  ASSERT_EQ(t[p], 0.0);
                  continue;
                }
                const double d = foo[i * (No + 1)] + foo[j * (No + 1)] + foo[k * (No + 1)] - fvv[a * (Nv + 1)] -
                                 fvv[b * (Nv + 1)] - fvv[c * (Nv + 1)] + kShift;
                ASSERT_NEAR(t[p], t0[p] + g[p] / d, 1e-12);
              }
  }
}

// Restricted and unrestricted triples: every element updated; the partial
// projection changes nothing on aab-symmetric input and leaves the
// elements it does not visit as updated.
TEST(AmplitudeUpdates, RestrictedAndUnrestrictedTriples) {
  const I No = 2, Nv = 3;
  const Vec foo = fock(No, -1.0, 51), fvv = fock(Nv, 0.5, 52);
  const I n = Nv * Nv * Nv * No * No * No;
  // Antisymmetric in the first two virtuals and in the first two occupieds, with the third pair
  // left free. For a = b the four terms cancel in pairs, so those elements are zero.
  auto aab = [&](unsigned seed) {
    const Vec r = random_vec(n, seed);
    Vec t(n);
    for (I k = 0; k < No; ++k)
      for (I j = 0; j < No; ++j)
        for (I i = 0; i < No; ++i)
          for (I c = 0; c < Nv; ++c)
            for (I b = 0; b < Nv; ++b)
              for (I a = 0; a < Nv; ++a)
                t[at6(a, b, c, i, j, k, Nv, Nv, Nv, No, No)] =
                    r[at6(a, b, c, i, j, k, Nv, Nv, Nv, No, No)] - r[at6(b, a, c, i, j, k, Nv, Nv, Nv, No, No)] -
                    r[at6(a, b, c, j, i, k, Nv, Nv, Nv, No, No)] + r[at6(b, a, c, j, i, k, Nv, Nv, Nv, No, No)];
    return t;
  };
  const Vec g = aab(53), t0 = aab(54);
  Vec e(t0);
  for (I k = 0; k < No; ++k)
    for (I j = 0; j < No; ++j)
      for (I i = 0; i < No; ++i)
        for (I c = 0; c < Nv; ++c)
          for (I b = 0; b < Nv; ++b)
            for (I a = 0; a < Nv; ++a) {
              const I p = at6(a, b, c, i, j, k, Nv, Nv, Nv, No, No);
              // The denominator does not change when a and b or i and j are swapped, so the
              // updated amplitudes keep the symmetry of T0 and G, and the projection has nothing
              // to alter.
              e[p] += g[p] / (foo[i * (No + 1)] + foo[j * (No + 1)] + foo[k * (No + 1)] - fvv[a * (Nv + 1)] -
                              fvv[b * (Nv + 1)] - fvv[c * (Nv + 1)] + kShift);
            }
  Vec r(t0);
  rci_T3(r.data(), g.data(), foo.data(), fvv.data(), kShift, No, Nv);
  EXPECT_LT(max_diff(r, e), 1e-13);

  // Unrestricted with equal spins: all four blocks get the same update.
  Vec u1(t0), u2(t0), u3(t0), u4(t0);
  uci_T3(u1.data(), u2.data(), u3.data(), u4.data(), g.data(), g.data(), g.data(), g.data(), foo.data(), foo.data(),
         fvv.data(), fvv.data(), kShift, No, No, Nv, Nv);
  for (const Vec* u : {&u1, &u2, &u3, &u4}) EXPECT_LT(max_diff(*u, e), 1e-13);

  // Without the symmetry: T3(0,2,1,0,0,0) (third virtual below the second)
  // keeps the value of the plain update.
  const Vec gr = random_vec(n, 55);
  Vec z(n, 0.0);
  rci_T3(z.data(), gr.data(), foo.data(), fvv.data(), kShift, No, Nv);
  const I p = at6(0, 2, 1, 0, 0, 0, Nv, Nv, Nv, No, No);
  // T0 is zero, so the element is just G / D with D = -3.0 - 0.5 - 1.1 - 0.8 + 0.07 = -5.33. The
  // terms stand in the order a, b, c because the comparison is exact and another order could round
  // differently. Antisymmetrizing in i and j would have given zero here.
  EXPECT_EQ(z[p], gr[p] / (foo[0] + foo[0] + foo[0] - fvv[0] - fvv[2 * (Nv + 1)] - fvv[Nv + 1] + kShift));
}

}  // namespace
}  // namespace qv
