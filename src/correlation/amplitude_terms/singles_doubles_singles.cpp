// The singles projection of H T1 T2 (a triple excitation brought down two
// levels, so only Rvvoo enters), in the complete, unlinked form:
//   Y1(a,i) += x [ T1(a,i) E2 - sum_k Qoo(k,i) T1(a,k) - sum_e Qvv(e,a) T1(e,i)
//                  + sum_kc T2(a,c,i,k) Qvo(c,k) ]
// with Qoo(j,i) = 1/2 sum_kcd T2(c,d,i,k) V(c,d,j,k), Qvv(e,a) = 1/2
// sum_ckl T2(a,c,l,k) V(e,c,l,k), Qvo(c,k) = sum_ld T1(d,l) V(c,d,k,l) and
// E2 = 1/2 tr Qoo. The restricted form replaces the loops over a closed
// pair by 2 X(p,q,r,s) - X(q,p,r,s) and drops the factors 1/2; the
// unrestricted one adds the alpha-beta contractions with factor 1.
// Scratch from the arena: No^2 + No Nv + Nv^2 doubles (per spin).
// Cost No^2 Nv^3 + No^3 Nv^2.
//
// sci_H12T1 and rci_H12T1 are the transposes with a singles vector Z1 as
// de-excitation: Y1 gains the T1 derivative and Y2 the T2 derivative (per
// independent amplitude) of W = sum Z1 <S| H T1 T2 |0>; Y1 holds Z1 and T2,
// Y2 holds Z1 and T1, both through Rvvoo alone.
//
// Tests: tests/correlation/amplitude_terms/singles_doubles_singles_test.cpp
// (the determinant projection, the closed-shell and the spin blocks; the
// transposes as derivatives of W).
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// The shared steps; t2c(a,b,i,j) and vq(a,b,i,j) give the doubles and the
// integrals in the combination each contraction takes, h the pair factor.
template <class T2c, class V, class Vq>
void h1t12(double* Y1, const double* T1, T2c t2c, V v, Vq vq, double h, double x, Index no, Index nv) {
  // With no occupied or no virtual orbitals there is no amplitude to update, so Y1 keeps its
  // contents and no scratch is taken.
  if (no <= 0 || nv <= 0) return;
  double* w[3];
  // The order of the sizes must match the unpacking into Qoo, Qvo, Qvv below: with Nv > No, a Qvv
  // placed in the second slot would run past its No Nv doubles.
  const Index sizes[3] = {no * no, nv * no, nv * nv};
  double* block = arena_carve(w, 3, [&](int k) { return sizes[k]; });
  double *Qoo = w[0], *Qvo = w[1], *Qvv = w[2];
  for (Index i = 0; i < no; ++i)
    for (Index j = 0; j < no; ++j) {
      // The first index of Qoo, j, comes from the integrals and the second, i, from the doubles.
      // Nothing makes the matrix symmetric, so the closing loop must keep that order when it
      // contracts Qoo(k,i) with T1(a,k).
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) s += t2c(c, d, i, k) * v(c, d, j, k);
      Qoo[at2(j, i, no)] = h * s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index e = 0; e < nv; ++e) {
      // As in Qoo, the integral index e comes first and the doubles index a second. l and k run
      // over their full ranges, so in the spin-orbital case each pair is met twice and h = 0.5
      // undoes it.
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index c = 0; c < nv; ++c) s += t2c(a, c, l, k) * v(e, c, l, k);
      Qvv[at2(e, a, nv)] = h * s;
    }
  for (Index k = 0; k < no; ++k)
    for (Index c = 0; c < nv; ++c) {
      // This is the one contraction that takes vq: T1 closes a spin loop of its own here, separate
      // from the loop over (c,k) that is closed later when Qvo meets t2c.
      double s = 0;
      for (Index l = 0; l < no; ++l)
        for (Index d = 0; d < nv; ++d) s += T1[at2(d, l, nv)] * vq(c, d, k, l);
      Qvo[at2(c, k, nv)] = s;
    }
  // The trace needs the finished Qoo, which already holds one factor h. The second h below gives
  // 0.5 * 0.5 = 1/4 of the full sum of T2 V for spin orbitals, and 1 for the restricted form.
  double e2 = 0;
  for (Index i = 0; i < no; ++i) e2 += Qoo[at2(i, i, no)];
  e2 *= h;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      // This is the disconnected product, T1 times the doubles energy-like sum; the two
      // subtractions that follow remove the parts where T1 and T2 would share an occupied or a
      // virtual orbital.
      double s = T1[at2(a, i, nv)] * e2;
      for (Index k = 0; k < no; ++k) s -= Qoo[at2(k, i, no)] * T1[at2(a, k, nv)];
      for (Index e = 0; e < nv; ++e) s -= Qvv[at2(e, a, nv)] * T1[at2(e, i, nv)];
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += t2c(a, c, i, k) * Qvo[at2(c, k, nv)];
      // The result is added, so the caller sets the starting value of Y1. T1(a,k) and T1(e,i) are
      // still read for later elements, so Y1 must not overlap T1.
      Y1[at2(a, i, nv)] += x * s;
    }
  arena_free(block);
}

}  // namespace

// T2 and Rvvoo are expected as full, antisymmetrized arrays. The factor 0.5 passed down is right
// only because both orders of each pair are stored and summed.
void sci_H1T12(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto v = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  h1t12(Y1, T1, t2, v, v, 0.5, x, no, nv);
}

// With No = Nv = 1, T1 = 0.1, T2 = 0.2 and Rvvoo = 0.5: Qoo = Qvv = e2 = 0.1 and Qvo = 0.05, so s
// = 0.01 - 0.01 - 0.01 + 0.01 = 0. That is as it must be, since two electrons allow no triple
// excitation; it makes a quick check of signs and factors.
void rci_H1T12(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  // On a closed shell the same-spin doubles are T2(a,b,i,j) - T2(b,a,i,j) and the opposite-spin
  // ones T2(a,b,i,j); their sum is this combination.
  auto t2 = [&](Index a, Index b, Index i, Index j) {
    return 2 * T2[at4(a, b, i, j, nv, nv, no)] - T2[at4(b, a, i, j, nv, nv, no)];
  };
  // The integrals stay plain in Qoo and Qvv because the doubles factor already carries the
  // exchange part; combining both factors would count it again.
  auto v = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  auto vq = [&](Index a, Index b, Index i, Index j) {
    return 2 * Rvvoo[at4(a, b, i, j, nv, nv, no)] - Rvvoo[at4(b, a, i, j, nv, nv, no)];
  };
  h1t12(Y1, T1, t2, v, vq, 1.0, x, no, nv);
}

// All six intermediates are built before either output is touched, since each spin's singles need
// the Qvo of both spins and the common e2. If one spin has no electrons its loops make no passes
// and only the other spin's terms remain.
void uci_H1T12(double* Y1a, double* Y1b, const double* T1a, const double* T1b, const double* T2aa,
               const double* T2bb, const double* T2ab, const double* Rvvooaa, const double* Rvvoobb,
               const double* Rvvooab, double x, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const Index sizes[6] = {oa * oa, ob * ob, va * oa, vb * ob, va * va, vb * vb};
  double* w[6];
  double* block = arena_carve(w, 6, [&](int k) { return sizes[k]; });
  double *Qooa = w[0], *Qoob = w[1], *Qvoa = w[2], *Qvob = w[3], *Qvva = w[4], *Qvvb = w[5];
  auto taa = [&](Index a, Index b, Index i, Index j) { return T2aa[at4(a, b, i, j, va, va, oa)]; };
  auto tbb = [&](Index a, Index b, Index i, Index j) { return T2bb[at4(a, b, i, j, vb, vb, ob)]; };
  // Mixed arrays keep alpha in the first and third slots and beta in the second and fourth. There
  // is no beta-alpha array: code with a beta target swaps both index pairs at once, which changes
  // no sign.
  auto tab = [&](Index a, Index b, Index i, Index j) { return T2ab[at4(a, b, i, j, va, vb, oa)]; };
  auto vaa = [&](Index a, Index b, Index i, Index j) { return Rvvooaa[at4(a, b, i, j, va, va, oa)]; };
  auto vbb = [&](Index a, Index b, Index i, Index j) { return Rvvoobb[at4(a, b, i, j, vb, vb, ob)]; };
  auto vab = [&](Index a, Index b, Index i, Index j) { return Rvvooab[at4(a, b, i, j, va, vb, oa)]; };

  for (Index i = 0; i < oa; ++i)
    for (Index j = 0; j < oa; ++j) {
      // s collects the same-spin and m the mixed pairs. Same-spin (c,d) is visited in both orders,
      // hence the 0.5; with c alpha and d beta each pair appears once, so m enters whole.
      double s = 0, m = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index d = 0; d < va; ++d)
          for (Index c = 0; c < va; ++c) s += taa(c, d, i, k) * vaa(c, d, j, k);
      for (Index k = 0; k < ob; ++k)
        for (Index d = 0; d < vb; ++d)
          for (Index c = 0; c < va; ++c) m += tab(c, d, i, k) * vab(c, d, j, k);
      Qooa[at2(j, i, oa)] = 0.5 * s + m;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index j = 0; j < ob; ++j) {
      double s = 0, m = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index d = 0; d < vb; ++d)
          for (Index c = 0; c < vb; ++c) s += tbb(c, d, i, k) * vbb(c, d, j, k);
      // The free beta indices i and j sit in the fourth slot here, with the alpha partner k in the
      // third.
      for (Index k = 0; k < oa; ++k)
        for (Index d = 0; d < vb; ++d)
          for (Index c = 0; c < va; ++c) m += tab(c, d, k, i) * vab(c, d, k, j);
      Qoob[at2(j, i, ob)] = 0.5 * s + m;
    }
  for (Index a = 0; a < va; ++a)
    for (Index e = 0; e < va; ++e) {
      // For the virtual pair it is (l,k) that is visited twice with equal spins, and once when l
      // is alpha and k beta.
      double s = 0, m = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index c = 0; c < va; ++c) s += taa(a, c, l, k) * vaa(e, c, l, k);
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index c = 0; c < vb; ++c) m += tab(a, c, l, k) * vab(e, c, l, k);
      Qvva[at2(e, a, va)] = 0.5 * s + m;
    }
  for (Index a = 0; a < vb; ++a)
    for (Index e = 0; e < vb; ++e) {
      double s = 0, m = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < ob; ++l)
          for (Index c = 0; c < vb; ++c) s += tbb(a, c, l, k) * vbb(e, c, l, k);
      // In this mixed loop k is the alpha and l the beta occupied index, the reverse of the alpha
      // block above, so the array slots still read alpha, beta.
      for (Index l = 0; l < ob; ++l)
        for (Index k = 0; k < oa; ++k)
          for (Index c = 0; c < va; ++c) m += tab(c, a, k, l) * vab(c, e, k, l);
      Qvvb[at2(e, a, vb)] = 0.5 * s + m;
    }
  for (Index k = 0; k < oa; ++k)
    for (Index c = 0; c < va; ++c) {
      // Qvoa gathers the singles of both spins: T1a through the same-spin integrals and T1b
      // through the mixed ones.
      double s = 0;
      for (Index l = 0; l < oa; ++l)
        for (Index d = 0; d < va; ++d) s += T1a[at2(d, l, va)] * vaa(c, d, k, l);
      for (Index l = 0; l < ob; ++l)
        for (Index d = 0; d < vb; ++d) s += T1b[at2(d, l, vb)] * vab(c, d, k, l);
      Qvoa[at2(c, k, va)] = s;
    }
  for (Index k = 0; k < ob; ++k)
    for (Index c = 0; c < vb; ++c) {
      double s = 0;
      for (Index l = 0; l < ob; ++l)
        for (Index d = 0; d < vb; ++d) s += T1b[at2(d, l, vb)] * vbb(c, d, k, l);
      // The target (c,k) is beta, so the alpha pair (d,l) takes the first and third slots.
      for (Index l = 0; l < oa; ++l)
        for (Index d = 0; d < va; ++d) s += T1a[at2(d, l, va)] * vab(d, c, l, k);
      Qvob[at2(c, k, vb)] = s;
    }
  // The mixed sum appears whole in the trace of Qooa and again in that of Qoob, so the halves
  // count it once: a mixed sum of 0.8 gives 0.4 + 0.4. The same-spin sums end with 0.5 * 0.5 =
  // 1/4.
  double e2 = 0;
  for (Index i = 0; i < oa; ++i) e2 += 0.5 * Qooa[at2(i, i, oa)];
  for (Index i = 0; i < ob; ++i) e2 += 0.5 * Qoob[at2(i, i, ob)];

  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      // e2 holds both spins, so the beta doubles also scale the alpha singles.
      double s = T1a[at2(a, i, va)] * e2;
      for (Index k = 0; k < oa; ++k) s -= Qooa[at2(k, i, oa)] * T1a[at2(a, k, va)];
      for (Index e = 0; e < va; ++e) s -= Qvva[at2(e, a, va)] * T1a[at2(e, i, va)];
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) s += taa(a, c, i, k) * Qvoa[at2(c, k, va)];
      // The beta intermediate reaches alpha singles through the mixed doubles; without this sum
      // the two spins would be coupled only partly.
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) s += tab(a, c, i, k) * Qvob[at2(c, k, vb)];
      Y1a[at2(a, i, va)] += x * s;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double s = T1b[at2(a, i, vb)] * e2;
      for (Index k = 0; k < ob; ++k) s -= Qoob[at2(k, i, ob)] * T1b[at2(a, k, vb)];
      for (Index e = 0; e < vb; ++e) s -= Qvvb[at2(e, a, vb)] * T1b[at2(e, i, vb)];
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) s += tbb(a, c, i, k) * Qvob[at2(c, k, vb)];
      // The beta target stands second in the mixed doubles, hence tab(c,a,k,i) and not
      // tab(a,c,i,k).
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) s += tab(c, a, k, i) * Qvoa[at2(c, k, va)];
      Y1b[at2(a, i, vb)] += x * s;
    }
  arena_free(block);
}

namespace {

// The transposed terms: t2c and vq give T2 and Rvvoo in the combination
// each contraction takes, h2 the factor of the pair loops, e the factor of
// the energy trace, exchange whether the exchanged singles products enter.
template <class T2c, class Vq>
void h12t1(double* Y1, double* Y2, const double* T1, const double* Z1, const double* Rvvoo, T2c t2c, Vq vq, double h2,
           double e, double f1, bool exchange, double x, Index no, Index nv) {
  // The three blocks serve twice: the singles half fills and uses them, then the doubles half
  // overwrites them with other quantities. The halves therefore cannot be interleaved. The slot
  // order also differs from h1t12, with the virtual-virtual block second.
  const Index sizes[3] = {no * no, nv * nv, nv * no};
  double* w[3];
  double* block = arena_carve(w, 3, [&](int k) { return sizes[k]; });
  double *Moo = w[0], *Mvv = w[1], *Mvo = w[2];
  auto v = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  auto z1 = [&](Index a, Index i) { return Z1[at2(a, i, nv)]; };
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  // Singles part: Z1T2, T2Roo, T2Rvv.
  for (Index i = 0; i < no; ++i)
    for (Index b = 0; b < nv; ++b) {
      // T2 contracted with Z1 replaces the Qvo of the forward product: here the de-excitation
      // closes the ring on the doubles side and the integrals are applied last.
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += t2c(c, b, k, i) * z1(c, k);
      Mvo[at2(b, i, nv)] = s;
    }
  for (Index i = 0; i < no; ++i)
    for (Index j = 0; j < no; ++j) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) s += t2c(c, d, i, k) * v(c, d, j, k);
      // h2 is twice the h of h1t12 (1 against 0.5, 2 against 1); the explicit 0.5 in the Y1 loop
      // restores the forward weight.
      Moo[at2(j, i, no)] = h2 * s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index b = 0; b < nv; ++b) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index c = 0; c < nv; ++c) s += t2c(c, a, l, k) * v(c, b, l, k);
      Mvv[at2(b, a, nv)] = h2 * s;
    }
  double e2 = 0;
  for (Index i = 0; i < no; ++i) e2 += Moo[at2(i, i, no)];
  // The total weight of the sum of T2 V matches the forward e2: 1 * 0.25 = 1/4 for spin orbitals,
  // 2 * 0.5 = 1 for the restricted form.
  e2 *= e;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = e2 * z1(a, i);
      // The indices are transposed against h1t12: the free i is now the integral index of Moo and
      // the summed k its doubles index. The same holds for a and ee in Mvv on the next line.
      for (Index k = 0; k < no; ++k) s -= 0.5 * Moo[at2(i, k, no)] * z1(a, k);
      for (Index ee = 0; ee < nv; ++ee) s -= 0.5 * Mvv[at2(a, ee, nv)] * z1(ee, i);
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += Mvo[at2(c, k, nv)] * vq(a, c, i, k);
      Y1[at2(a, i, nv)] += x * s;
    }
  // Doubles part: RT1, Z1T1oo, Z1T1vv.
  for (Index i = 0; i < no; ++i)
    for (Index b = 0; b < nv; ++b) {
      // From here on Mvo holds the integrals contracted with T1, so the Y1 loop must be complete
      // by now.
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += vq(c, b, k, i) * t1(c, k);
      Mvo[at2(b, i, nv)] = s;
    }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += z1(c, i) * t1(c, j);
      // The first index belongs to Z1 and the second to T1; Mvv below follows the same order, and
      // the Y2 loop sums over the T1 index against the integrals.
      Moo[at2(i, j, no)] = s;
    }
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += z1(a, k) * t1(b, k);
      Mvv[at2(a, b, nv)] = s;
    }
  double sz = 0;
  for (Index i = 0; i < no; ++i) sz += Moo[at2(i, i, no)];
  // f1 supplies the spin sum of the Z1 T1 overlap: 1 for spin orbitals, 2 for a closed shell.
  sz *= f1;
  auto rt1 = [&](Index a, Index i) { return Mvo[at2(a, i, nv)]; };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = v(a, b, i, j) * sz + z1(a, i) * rt1(b, j) + rt1(a, i) * z1(b, j);
          // The exchanged products make the spin-orbital result change sign under i <-> j. In the
          // restricted form (a,i) and (b,j) carry opposite spins, so these products do not arise.
          if (exchange) s -= z1(a, j) * rt1(b, i) + rt1(a, j) * z1(b, i);
          // Each dressing is applied to both index pairs, which keeps Y2 unchanged when (a,i) and
          // (b,j) are swapped together, provided the integrals have that symmetry.
          for (Index m = 0; m < no; ++m)
            s -= Moo[at2(i, m, no)] * v(a, b, m, j) + Moo[at2(j, m, no)] * v(a, b, i, m);
          for (Index ee = 0; ee < nv; ++ee)
            s -= Mvv[at2(a, ee, nv)] * v(ee, b, i, j) + Mvv[at2(b, ee, nv)] * v(a, ee, i, j);
          Y2[at4(a, b, i, j, nv, nv, no)] += x * s;
        }
  arena_free(block);
}

}  // namespace

void sci_H12T1(double* Y1, double* Y2, const double* T1, const double* T2, const double* Z1, const double* Rvvoo,
               double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto v = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  // The arguments after v are h2 = 1, e = 0.25 and f1 = 1, with the exchange products on.
  h12t1(Y1, Y2, T1, Z1, Rvvoo, t2, v, 1.0, 0.25, 1.0, true, x, no, nv);
}

// With one orbital of each kind and T1 = 0.1, T2 = 0.2, Z1 = 0.3, Rvvoo = 0.5, the singles sum is
// 0.03 - 0.03 - 0.03 + 0.03 = 0 and the doubles sum 0.03 + 0.03 - 0.03 - 0.03 = 0, matching the
// zero of rci_H1T12.
void rci_H12T1(double* Y1, double* Y2, const double* T1, const double* T2, const double* Z1, const double* Rvvoo,
               double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) {
    return 2 * T2[at4(a, b, i, j, nv, nv, no)] - T2[at4(b, a, i, j, nv, nv, no)];
  };
  auto vq = [&](Index a, Index b, Index i, Index j) {
    return 2 * Rvvoo[at4(a, b, i, j, nv, nv, no)] - Rvvoo[at4(b, a, i, j, nv, nv, no)];
  };
  h12t1(Y1, Y2, T1, Z1, Rvvoo, t2, vq, 2.0, 0.5, 2.0, false, x, no, nv);
}

}  // namespace qv
