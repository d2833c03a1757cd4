// Doubles-doubles product term into triples: K(X2, Y2) with X2 contracted
// into eight intermediates with Fvo, Rvooo, Rvvvo and Y2 open,
//   WvvvoP(d,b,c,i) = sum_el X2(c,e,i,l) Rvvvo(d,e,b,l), IvoP(c,i) = sum_d WvvvoP(d,c,d,i),
//   WvoooP(c,l,j,k) = sum_de X2(d,e,j,k) Rvvvo(d,e,c,l),
//   WvoooH(c,j,k,l) = sum_dm X2(d,c,m,j) Rvooo(d,k,m,l),
//   WvvvoH(a,b,d,i) = sum_lm X2(a,b,l,m) Rvooo(d,i,l,m), IvoH(b,i) = sum_d WvvvoH(d,b,d,i),
//   IvoF(a,i) = sum_el X2(a,e,i,l) Fvo(e,l), WvoooF(c,l,j,k) = sum_e X2(c,e,j,k) Fvo(e,l),
// U = 2 IvoF + IvoP - IvoH, G = 2 WvoooF + WvoooP; on every canonical set
//   R3 += x [ A(a/bc) A(i/jk) U(a,i) Y2(b,c,j,k)
//           + A(ab/c) A(i/jk) sum_l Y2(a,b,i,l) G(c,l,j,k)
//           + 2 A(ab/c) S(ijk) sum_l Y2(a,b,i,l) WvoooH(c,j,k,l)
//           + 2 A(i/jk) S(abc) sum_d Y2(a,d,j,k) WvvvoP(d,b,c,i)
//           + A(ab/c) A(i/jk) sum_d WvvvoH(a,b,d,i) Y2(c,d,j,k) ]
// with A(a/bc) the signed choice of the distinguished index (+, -, +), A(ab/c)
// that of the pair, S the signed sum over the six orderings. For
// antisymmetric inputs K(X2, Y2) + K(Y2, X2) = 2 Proj3(X2 ^ Y2), so
// K(T2, T2) with x = 1/2 is the triples projection of H T2^2 / 2.
// Scratch: 3 Nv No^3 + 2 Nv^3 No + 3 Nv No doubles.
//
// Singles-triples and doubles-triples terms into triples, through
// intermediates of at most four indices (no quadruples or quintuples array):
//   sci_H3T13: x Proj3(X1 ^ X3), the Fvo, Rvooo, Rvvvo blocks on the
//     quadruple excitation of X1 and X3, as the eight terms B1..B8 over
//     WvovoP(d,i,a,l) = sum_e X1(e,i) Rvvvo(d,e,a,l), TP(a,b,i,j) = sum_del
//     X3(b,d,e,i,j,l) Rvvvo(d,e,a,l), WvvvvP(d,e,c,b) = sum_l X1(b,l) Rvvvo(d,e,c,l),
//     WooooH(i,j,l,m) = sum_d X1(d,i) Rvooo(d,j,l,m), WvovoH(d,i,a,l) = sum_m
//     X1(a,m) Rvooo(d,i,m,l), TH(a,b,i,j) = sum_dlm X3(a,d,b,j,l,m) Rvooo(d,i,l,m),
//     TF(a,b,i,j) = sum_dl X3(a,b,d,i,j,l) Fvo(d,l), the Fock dressings of X1
//     and their traces;
//   sci_H3T23: 1/4 sum_delm Rvvoo(d,e,l,m) (X2 ^ X3)(a,b,c,d,e,i,j,k,l,m), the
//     seven terms C1..C7 over WvoooD(a,i,j,k) = sum_del X3(a,d,e,i,j,l)
//     Rvvoo(d,e,k,l), WvvvoD(a,b,c,i) = sum_dlm X3(a,b,d,i,l,m) Rvvoo(c,d,l,m),
//     and the ladders, ring and traces of X2 with Rvvoo.
// Scratch: No^4 + 5 No^2 Nv^2 + Nv^4 + 2 No^2 + 2 Nv^2 (sci_H3T13);
// No^4 + No^3 Nv + No Nv^3 + Nv^4 + No^2 Nv^2 + No^2 + No Nv + Nv^2 (sci_H3T23).
//
// Tests: tests/correlation/amplitude_terms/triples_products_test.cpp
// (<T| H T2^2 / 2 |0>, <T| H T2 T2' |0>, <T| H T1 T3 |0> and <T| H T2 T3 |0>
// on determinants).
#include "correlation/amplitude_terms/triples_products.hpp"

#include <array>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/gen/permutation_tables.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;
using amplitude::kPermutations3;
using amplitude::Permutation3;
using amplitude::scatter_triples;

namespace {

// A(p/qr): the distinguished position first, the other two ascending, with
// the sign of that ordering; the same rows read as A(qr/p) with the pair last.
constexpr std::array<Permutation3, 3> kSingleOut = {{{{0, 1, 2}, 1}, {{1, 0, 2}, -1}, {{2, 0, 1}, 1}}};
// A(pq/r): the pair first, ascending, then the third position.
constexpr std::array<Permutation3, 3> kPairOut = {{{{0, 1, 2}, 1}, {{0, 2, 1}, -1}, {{1, 2, 0}, 1}}};

// Calls f(v, o) for every canonical set a < b < c, i < j < k and writes
// R3 + x f on its 36 positions.
template <class F>
void canonical_triples(double* R3, double x, Index no, Index nv, F f) {
  // The bounds 2, 1 and 0 are the smallest ascending set, so fewer than three occupied or virtual
  // indices give no call and leave R3 as it was. With no = nv = 4 there are 4 x 4 = 16 calls
  // covering 16 x 36 = 576 of the 4096 elements; the rest, those with a repeated index, are not
  // touched.
  std::array<Index, 3> v{}, o{};
  for (o[2] = 2; o[2] < no; ++o[2])
    for (o[1] = 1; o[1] < o[2]; ++o[1])
      for (o[0] = 0; o[0] < o[1]; ++o[0])
        for (v[2] = 2; v[2] < nv; ++v[2])
          for (v[1] = 1; v[1] < v[2]; ++v[1])
            for (v[0] = 0; v[0] < v[1]; ++v[0]) {
              // Only the canonical element of R3 is read, and the sum is then written over all 36
              // places. R3 must therefore be antisymmetric on entry, or what the other 35 held is
              // lost. R3 must also not be an array that f reads, since later sets would then see
              // elements already updated.
              const Index at = at6(v[0], v[1], v[2], o[0], o[1], o[2], nv, nv, nv, no, no);
              scatter_triples(R3, v, o, R3[at] + x * f(v, o), nv, no);
            }
}

}  // namespace

// Works in two stages: X2 is summed with the blocks into eight intermediates, then each canonical
// set combines them with Y2. X2 and Y2 are not interchangeable here, because Y2 is read only in
// the second stage. Both must be antisymmetric, as the element loop reads one ordering of each
// pair and supplies the others by sign.
void sci_H3T22(double* R3, const double* X2, const double* Y2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index n3 = nv * no * no * no, m3 = nv * nv * nv * no, n1 = nv * no;
  // The sizes follow the order of the slots in w: three of vooo shape, two of vvvo, three of vo.
  // The unpacking below must keep this order. With no = 4 and nv = 10 they are 3 x 640 + 2 x 4000
  // + 3 x 40 = 10040 doubles.
  const Index sizes[8] = {n3, n3, n3, m3, m3, n1, n1, n1};
  double* w[8];
  // The eight arrays share one block, given back by the single arena_free at the end. Each
  // intermediate is assigned over its full range before it is read, so nothing depends on what the
  // block held.
  double* block = arena_carve(w, 8, [&](int k) { return sizes[k]; });
  double *WvoooP = w[0], *WvoooH = w[1], *WvoooF = w[2], *WvvvoP = w[3], *WvvvoH = w[4], *IvoP = w[5],
         *IvoH = w[6], *IvoF = w[7];
  auto x2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto y2 = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  auto f = [&](Index a, Index i) { return Fvo[at2(a, i, nv)]; };
  auto ooo = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  auto vvo = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto vooo_at = [&](Index c, Index l, Index j, Index k) { return at4(c, l, j, k, nv, no, no); };
  auto vvvo_at = [&](Index a, Index b, Index c, Index i) { return at4(a, b, c, i, nv, nv, nv); };

  // The summed d comes first and b belongs to the integral, c to X2. As b and c come from
  // different factors, the result has no symmetry between them, which is why the element loop
  // later takes all six orders of a, b, c with it.
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index d = 0; d < nv; ++d) {
          double s = 0;
          for (Index l = 0; l < no; ++l)
            for (Index e = 0; e < nv; ++e) s += x2(c, e, i, l) * vvo(d, e, b, l);
          WvvvoP[vvvo_at(d, b, c, i)] = s;
        }
  // Needs the finished WvvvoP. Setting its first and third index equal closes X2 on the integral:
  // IvoP(c,i) = sum_del X2(d,e,i,l) Rvvvo(d,e,c,l).
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index d = 0; d < nv; ++d) s += WvvvoP[vvvo_at(d, c, d, i)];
      IvoP[at2(c, i, nv)] = s;
    }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index l = 0; l < no; ++l)
        for (Index c = 0; c < nv; ++c) {
          double p = 0, q = 0;
          for (Index e = 0; e < nv; ++e) {
            // The sum runs over all d and e, so for antisymmetric input each pair d < e counts
            // twice, while the Fock sum in q counts each e once. That is the reason for the factor
            // 2 on WvoooF in g.
            for (Index d = 0; d < nv; ++d) p += x2(d, e, j, k) * vvo(d, e, c, l);
            q += x2(c, e, j, k) * f(e, l);
          }
          WvoooP[vooo_at(c, l, j, k)] = p;
          WvoooF[vooo_at(c, l, j, k)] = q;
        }
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index c = 0; c < nv; ++c) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index d = 0; d < nv; ++d) s += x2(d, c, m, j) * ooo(d, k, m, l);
          // The index l that is summed with Y2 later stands last here, but second in WvoooP and
          // WvoooF, although all three use vooo_at. Here j comes from X2 and k from the integral,
          // so swapping them gives a different value.
          WvoooH[vooo_at(c, j, k, l)] = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index d = 0; d < nv; ++d)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          // l and m run unrestricted, so each pair l < m counts twice. The result is antisymmetric
          // in a and b whenever X2 is, which lets the element loop read only the three ascending
          // choices of the pair.
          for (Index m = 0; m < no; ++m)
            for (Index l = 0; l < no; ++l) s += x2(a, b, l, m) * ooo(d, i, l, m);
          WvvvoH[vvvo_at(a, b, d, i)] = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index b = 0; b < nv; ++b) {
      double s = 0, t = 0;
      // Equal first and third index again leave a vo trace, IvoH(b,i) = sum_dlm X2(d,b,l,m)
      // Rvooo(d,i,l,m), so WvvvoH has to be complete by now. It enters u with a minus sign.
      for (Index d = 0; d < nv; ++d) s += WvvvoH[vvvo_at(d, b, d, i)];
      for (Index l = 0; l < no; ++l)
        for (Index e = 0; e < nv; ++e) t += x2(b, e, i, l) * f(e, l);
      IvoH[at2(b, i, nv)] = s;
      IvoF[at2(b, i, nv)] = t;
    }
  // IvoP and IvoH hold unrestricted pair sums that count each pair twice; the 2 on IvoF brings the
  // Fock part to the same scale. The overall half is left to the caller's x.
  auto u = [&](Index a, Index i) { return 2 * IvoF[at2(a, i, nv)] + IvoP[at2(a, i, nv)] - IvoH[at2(a, i, nv)]; };
  auto g = [&](Index c, Index l, Index j, Index k) {
    return 2 * WvoooF[vooo_at(c, l, j, k)] + WvoooP[vooo_at(c, l, j, k)];
  };

  // t collects the terms of weight one and r those of weight two, added as 2 r on return. Nothing
  // in the body writes R3, so the sets are independent of each other.
  canonical_triples(R3, x, no, nv, [&](const std::array<Index, 3>& v, const std::array<Index, 3>& o) {
    double t = 0;
    // One occupied index is singled out and the other two stay ascending, which is enough because
    // both factors that hold j and k are antisymmetric in them. The same three rows choose the
    // virtual index, giving nine products.
    for (const Permutation3& q : kSingleOut) {
      const Index i = o[q.to[0]], j = o[q.to[1]], k = o[q.to[2]];
      for (const Permutation3& p : kSingleOut) {
        const double z = u(v[p.to[0]], i) * y2(v[p.to[1]], v[p.to[2]], j, k);
        // The product of the two signs decides between adding and subtracting. For p = (1,0,2)
        // with sign -1 and q = (0,1,2) with sign +1, U(b,i) Y2(a,c,j,k) is subtracted.
        t += p.sign * q.sign > 0 ? z : -z;
      }
      // The sum over l and the sum over d have different intermediates but the same nine signed
      // choices of (a,b | c) and (i | j,k), so they share one z and one sign.
      for (const Permutation3& p : kPairOut) {
        const Index a = v[p.to[0]], b = v[p.to[1]], c = v[p.to[2]];
        double z = 0;
        for (Index l = 0; l < no; ++l) z += y2(a, b, i, l) * g(c, l, j, k);
        for (Index d = 0; d < nv; ++d) z += WvvvoH[vvvo_at(a, b, d, i)] * y2(c, d, j, k);
        t += p.sign * q.sign > 0 ? z : -z;
      }
    }
    double r = 0;
    // WvoooH(c,j,k,l) is not antisymmetric in j and k, so all six occupied orders are needed
    // instead of three; with the three pair choices that makes 18 signed sums over l.
    for (const Permutation3& q : kPermutations3) {
      const Index i = o[q.to[0]], j = o[q.to[1]], k = o[q.to[2]];
      for (const Permutation3& p : kPairOut) {
        const Index a = v[p.to[0]], b = v[p.to[1]], c = v[p.to[2]];
        double z = 0;
        for (Index l = 0; l < no; ++l) z += y2(a, b, i, l) * WvoooH[vooo_at(c, j, k, l)];
        r += p.sign * q.sign > 0 ? z : -z;
      }
    }
    // The mirror case: b and c of WvvvoP are distinct in role, so the virtual indices take all six
    // orders, while Y2 covers the swap of j and k and three occupied choices suffice.
    for (const Permutation3& q : kSingleOut) {
      const Index i = o[q.to[0]], j = o[q.to[1]], k = o[q.to[2]];
      for (const Permutation3& p : kPermutations3) {
        const Index a = v[p.to[0]], b = v[p.to[1]], c = v[p.to[2]];
        double z = 0;
        for (Index d = 0; d < nv; ++d) z += y2(a, d, j, k) * WvvvoP[vvvo_at(d, b, c, i)];
        r += p.sign * q.sign > 0 ? z : -z;
      }
    }
    return t + 2 * r;
  });
  arena_free(block);
}

void sci_H3T13(double* R3, const double* X1, const double* X3, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv) {
  // Widening to Index before any product matters for the sizes and positions: nv = 300 already
  // makes nv^4 = 8.1e9, beyond a 32-bit int.
  const Index no = No, nv = Nv;
  // Slot order is oooo, two vovo, three vvoo, vvvv, two oo, two vv, and the pointers below rely on
  // it. For no = 4 and nv = 10 this is 256 + 3200 + 4800 + 10000 + 32 + 200 = 18488 doubles, more
  // than half of it in WvvvvP.
  const Index sizes[11] = {no * no * no * no, nv * no * nv * no, nv * no * nv * no, nv * nv * no * no,
                           nv * nv * no * no, nv * nv * no * no, nv * nv * nv * nv, no * no,
                           no * no,           nv * nv,           nv * nv};
  double* w[11];
  double* block = arena_carve(w, 11, [&](int k) { return sizes[k]; });
  double *WooooH = w[0], *WvovoP = w[1], *WvovoH = w[2], *TP = w[3], *TH = w[4], *TF = w[5], *WvvvvP = w[6],
         *IooH = w[7], *IooF = w[8], *IvvP = w[9], *IvvF = w[10];
  auto x1 = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto x3 = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return X3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  auto f = [&](Index a, Index i) { return Fvo[at2(a, i, nv)]; };
  auto ooo = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  auto vvo = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto vovo_at = [&](Index d, Index i, Index a, Index l) { return at4(d, i, a, l, nv, no, nv); };
  auto vvoo_at = [&](Index a, Index b, Index i, Index j) { return at4(a, b, i, j, nv, nv, no); };
  auto oooo_at = [&](Index i, Index j, Index l, Index m) { return at4(i, j, l, m, no, no, no); };
  auto vvvv_at = [&](Index a, Index b, Index c, Index d) { return at4(a, b, c, d, nv, nv, nv); };

  for (Index l = 0; l < no; ++l)
    for (Index a = 0; a < nv; ++a)
      for (Index i = 0; i < no; ++i)
        for (Index d = 0; d < nv; ++d) {
          // X1 is closed through its virtual index in p and through its occupied index in h. Both
          // are stored as (d,i,a,l), so the ring term below can use their difference directly.
          double p = 0, h = 0;
          for (Index e = 0; e < nv; ++e) p += x1(e, i) * vvo(d, e, a, l);
          for (Index m = 0; m < no; ++m) h += x1(a, m) * ooo(d, i, m, l);
          WvovoP[vovo_at(d, i, a, l)] = p;
          WvovoH[vovo_at(d, i, a, l)] = h;
        }
  for (Index a = 0; a < nv; ++a)
    for (Index d = 0; d < nv; ++d) {
      double s = 0, t = 0;
      // The comma keeps both sums inside the loop body. IvvP is the trace sum_el X1(e,l)
      // Rvvvo(d,e,a,l) and so needs WvovoP complete; IvvF needs only Fvo and X1.
      for (Index l = 0; l < no; ++l) s += WvovoP[vovo_at(d, l, a, l)], t += f(d, l) * x1(a, l);
      IvvP[at2(d, a, nv)] = s;
      IvvF[at2(d, a, nv)] = t;
    }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          // In p the index a sits on the integral and b on X3; in h the index i sits on the
          // integral and j on X3. Neither is antisymmetric in that pair, whereas q has all four
          // open indices on X3 and is. The element loop restores the missing antisymmetry of the
          // first two.
          double p = 0, h = 0, q = 0;
          for (Index l = 0; l < no; ++l)
            for (Index d = 0; d < nv; ++d) {
              for (Index e = 0; e < nv; ++e) p += x3(b, d, e, i, j, l) * vvo(d, e, a, l);
              for (Index m = 0; m < no; ++m) h += x3(a, d, b, j, l, m) * ooo(d, i, l, m);
              q += x3(a, b, d, i, j, l) * f(d, l);
            }
          TP[vvoo_at(a, b, i, j)] = p;
          TH[vvoo_at(a, b, i, j)] = h;
          TF[vvoo_at(a, b, i, j)] = q;
        }
  for (Index b = 0; b < nv; ++b)
    for (Index c = 0; c < nv; ++c)
      for (Index e = 0; e < nv; ++e)
        for (Index d = 0; d < nv; ++d) {
          double s = 0;
          for (Index l = 0; l < no; ++l) s += x1(b, l) * vvo(d, e, c, l);
          // The index b carried by X1 is stored last and c, carried by the integral, third. This
          // order decides which virtual index the ladder below gives to which factor.
          WvvvvP[vvvv_at(d, e, c, b)] = s;
        }
  for (Index m = 0; m < no; ++m)
    for (Index l = 0; l < no; ++l)
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double s = 0;
          for (Index d = 0; d < nv; ++d) s += x1(d, i) * ooo(d, j, l, m);
          // Here i comes from X1 and j from the integral, so the two are not interchangeable; l
          // and m remain for the sum with X3.
          WooooH[oooo_at(i, j, l, m)] = s;
        }
  double EF = 0;
  for (Index l = 0; l < no; ++l)
    for (Index i = 0; i < no; ++i) {
      double s = 0, t = 0;
      for (Index m = 0; m < no; ++m) s += WooooH[oooo_at(m, i, m, l)];
      for (Index d = 0; d < nv; ++d) t += f(d, l) * x1(d, i);
      // The two occupied blocks are stored in opposite order: IooH as (open index, summed l), IooF
      // as (summed l, open index). The reads in the element loop follow this, so changing one
      // store means changing its reads as well.
      IooH[at2(i, l, no)] = s;
      IooF[at2(l, i, no)] = t;
    }
  // The trace of IooF is sum_dl Fvo(d,l) X1(d,l), a plain number that multiplies X3 below. It can
  // be taken only once the loop above has filled the diagonal.
  for (Index i = 0; i < no; ++i) EF += IooF[at2(i, i, no)];
  auto signed_add = [](double& t, int sign, double z) { t += sign > 0 ? z : -z; };

  canonical_triples(R3, x, no, nv, [&](const std::array<Index, 3>& v, const std::array<Index, 3>& o) {
    const Index a = v[0], b = v[1], c = v[2], i = o[0], j = o[1], k = o[2];
    double t = EF * x3(a, b, c, i, j, k);
    // l takes the place of i, j or k where it stands, so no permutation sign arises. Both occupied
    // dressings enter with a minus sign; for the virtual ones that follow, the integral part is
    // added and the Fock part subtracted.
    for (Index l = 0; l < no; ++l)
      t -= (IooF[at2(l, i, no)] + IooH[at2(i, l, no)]) * x3(a, b, c, l, j, k) +
           (IooF[at2(l, j, no)] + IooH[at2(j, l, no)]) * x3(a, b, c, i, l, k) +
           (IooF[at2(l, k, no)] + IooH[at2(k, l, no)]) * x3(a, b, c, i, j, l);
    for (Index d = 0; d < nv; ++d)
      t += (IvvP[at2(d, a, nv)] - IvvF[at2(d, a, nv)]) * x3(d, b, c, i, j, k) +
           (IvvP[at2(d, b, nv)] - IvvF[at2(d, b, nv)]) * x3(a, d, c, i, j, k) +
           (IvvP[at2(d, c, nv)] - IvvF[at2(d, c, nv)]) * x3(a, b, d, i, j, k);
    for (const Permutation3& q : kSingleOut) {
      const Index oi = o[q.to[0]], oj = o[q.to[1]], ok = o[q.to[2]];
      for (const Permutation3& p : kSingleOut) {
        const Index va = v[p.to[0]], vb = v[p.to[1]], vc = v[p.to[2]];
        // The differences make TP antisymmetric in vb, vc and TH in oj, ok, so that three
        // ascending choices on each side cover every order. The half offsets the unrestricted pair
        // sums, over d, e in TP and l, m in TH. TF has neither issue and enters with weight one.
        double z = x1(va, oi) * (TF[vvoo_at(vb, vc, oj, ok)] +
                                 0.5 * (TP[vvoo_at(vc, vb, oj, ok)] - TP[vvoo_at(vb, vc, oj, ok)] +
                                        TH[vvoo_at(vb, vc, oj, ok)] - TH[vvoo_at(vb, vc, ok, oj)]));
        // X3 stays open in vb, vc, oj, ok and is summed over one virtual and one occupied index.
        // No factor is needed, since a single d and a single l count nothing twice.
        for (Index l = 0; l < no; ++l)
          for (Index d = 0; d < nv; ++d)
            z -= (WvovoP[vovo_at(d, oi, va, l)] - WvovoH[vovo_at(d, oi, va, l)]) * x3(vb, vc, d, oj, ok, l);
        signed_add(t, p.sign * q.sign, z);
      }
    }
    // In WvvvvP va lies on the integral and vb on X1, so all six virtual orders are distinct.
    // Since d and e run freely and each pair counts twice, the sum takes a half.
    for (const Permutation3& p : kPermutations3) {
      const Index va = v[p.to[0]], vb = v[p.to[1]], vc = v[p.to[2]];
      double z = 0;
      for (Index e = 0; e < nv; ++e)
        for (Index d = 0; d < nv; ++d) z += WvvvvP[vvvv_at(d, e, va, vb)] * x3(d, e, vc, i, j, k);
      signed_add(t, p.sign, -0.5 * z);
    }
    // The occupied counterpart, with oi on X1 and oj on the integral: again six orders and a half
    // for the free l and m, but with the opposite overall sign to the virtual ladder.
    for (const Permutation3& q : kPermutations3) {
      const Index oi = o[q.to[0]], oj = o[q.to[1]], ok = o[q.to[2]];
      double z = 0;
      for (Index m = 0; m < no; ++m)
        for (Index l = 0; l < no; ++l) z += WooooH[oooo_at(oi, oj, l, m)] * x3(a, b, c, l, m, ok);
      signed_add(t, q.sign, 0.5 * z);
    }
    return t;
  });
  arena_free(block);
}

// There is no scale argument; the quarter of the definition is already worked into the weights of
// the separate terms. X2, X3 and Rvvoo must be antisymmetric, because those weights and the short
// lists of index choices rest on it.
void sci_H3T23(double* R3, const double* X2, const double* X3, const double* Rvvoo, int No, int Nv) {
  const Index no = No, nv = Nv;
  // The slots are oooo, vooo, vvvo, vvvv, vovo, oo, vo, vv. With no = 4 and nv = 10 they add up to
  // 256 + 640 + 4000 + 10000 + 1600 + 16 + 40 + 100 = 16652 doubles.
  const Index sizes[8] = {no * no * no * no, nv * no * no * no, nv * nv * nv * no, nv * nv * nv * nv,
                          nv * no * nv * no, no * no,           nv * no,           nv * nv};
  double* w[8];
  double* block = arena_carve(w, 8, [&](int k) { return sizes[k]; });
  double *WooooD = w[0], *WvoooD = w[1], *WvvvoD = w[2], *WvvvvD = w[3], *WvovoD = w[4], *IooD = w[5],
         *IvoD = w[6], *IvvD = w[7];
  auto x2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto x3 = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return X3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  auto v2 = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  auto vooo_at = [&](Index a, Index i, Index j, Index k) { return at4(a, i, j, k, nv, no, no); };
  auto vvvo_at = [&](Index a, Index b, Index c, Index i) { return at4(a, b, c, i, nv, nv, nv); };
  auto oooo_at = [&](Index i, Index j, Index k, Index l) { return at4(i, j, k, l, no, no, no); };
  auto vvvv_at = [&](Index a, Index b, Index c, Index d) { return at4(a, b, c, d, nv, nv, nv); };
  auto vovo_at = [&](Index a, Index i, Index b, Index j) { return at4(a, i, b, j, nv, no, nv); };

  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index l = 0; l < no; ++l)
            for (Index e = 0; e < nv; ++e)
              for (Index d = 0; d < nv; ++d) s += x3(a, d, e, i, j, l) * v2(d, e, k, l);
          // a, i and j stay on X3 and k on the integral, so the result is antisymmetric in i and j
          // only. Each pair d < e is counted twice, which the half in the element loop takes back.
          WvoooD[vooo_at(a, i, j, k)] = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index l = 0; l < no; ++l)
              for (Index d = 0; d < nv; ++d) s += x3(a, b, d, i, l, m) * v2(c, d, l, m);
          // a, b and i stay on X3 and c on the integral. The free l and m count each pair twice,
          // as d and e do in WvoooD.
          WvvvoD[vvvo_at(a, b, c, i)] = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      // Closing the last two indices of WvoooD contracts the integral fully with X3, leaving a vo
      // block. Both pair sums are then unrestricted, a fourfold count matched by the 0.25 where
      // IvoD is used.
      for (Index l = 0; l < no; ++l) s += WvoooD[vooo_at(a, i, l, l)];
      IvoD[at2(a, i, nv)] = s;
    }
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double s = 0;
          for (Index e = 0; e < nv; ++e)
            for (Index d = 0; d < nv; ++d) s += x2(d, e, k, l) * v2(d, e, i, j);
          // The first index pair belongs to the integral and the second to X2. WvvvvD and WvovoD
          // below keep the same order, so in all three the first pair is the one later summed with
          // X3.
          WooooD[oooo_at(i, j, k, l)] = s;
        }
  for (Index d = 0; d < nv; ++d)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index l = 0; l < no; ++l) s += x2(c, d, l, m) * v2(a, b, l, m);
          WvvvvD[vvvv_at(a, b, c, d)] = s;
        }
  for (Index j = 0; j < no; ++j)
    for (Index b = 0; b < nv; ++b)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index l = 0; l < no; ++l)
            for (Index d = 0; d < nv; ++d) s += x2(b, d, j, l) * v2(a, d, i, l);
          WvovoD[vovo_at(a, i, b, j)] = s;
        }
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index l = 0; l < no; ++l) s += WvovoD[vovo_at(a, l, b, l)];
      // The integral's index comes first and that of X2 second, so the element loop reads
      // IvvD(d,a) with the summed d in front. IooD is laid out the same way.
      IvvD[at2(a, b, nv)] = s;
    }
  double ED = 0;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      double s = 0;
      for (Index d = 0; d < nv; ++d) s += WvovoD[vovo_at(d, i, d, j)];
      IooD[at2(i, j, no)] = s;
    }
  // ED is the full contraction of X2 with Rvvoo. It counts each product of pairs d < e, l < m four
  // times, hence the 0.25 in front of it below.
  for (Index i = 0; i < no; ++i) ED += IooD[at2(i, i, no)];
  auto signed_add = [](double& t, int sign, double z) { t += sign > 0 ? z : -z; };

  canonical_triples(R3, 1.0, no, nv, [&](const std::array<Index, 3>& v, const std::array<Index, 3>& o) {
    const Index a = v[0], b = v[1], c = v[2], i = o[0], j = o[1], k = o[2];
    double t = 0.25 * ED * x3(a, b, c, i, j, k), h = 0;
    for (Index d = 0; d < nv; ++d)
      h += IvvD[at2(d, a, nv)] * x3(d, b, c, i, j, k) + IvvD[at2(d, b, nv)] * x3(a, d, c, i, j, k) +
           IvvD[at2(d, c, nv)] * x3(a, b, d, i, j, k);
    for (Index l = 0; l < no; ++l)
      h += IooD[at2(l, i, no)] * x3(a, b, c, l, j, k) + IooD[at2(l, j, no)] * x3(a, b, c, i, l, k) +
           IooD[at2(l, k, no)] * x3(a, b, c, i, j, l);
    // The virtual and occupied traces share sign and weight, so both are gathered in h and
    // subtracted once. The half is for the one pair sum still unrestricted inside each trace.
    t -= 0.5 * h;
    for (const Permutation3& q : kSingleOut) {
      const Index oi = o[q.to[0]], oj = o[q.to[1]], ok = o[q.to[2]];
      for (const Permutation3& p : kPairOut) {
        const Index va = v[p.to[0]], vb = v[p.to[1]], vc = v[p.to[2]];
        double z = 0;
        // X2 holds the pair va, vb and the single oi, WvoooD the rest; both are antisymmetric in
        // the pairs they hold, so 3 x 3 choices are complete.
        for (Index l = 0; l < no; ++l) z += x2(va, vb, oi, l) * WvoooD[vooo_at(vc, oj, ok, l)];
        signed_add(t, p.sign * q.sign, 0.5 * z);
      }
    }
    // The roles are reversed: X2 now holds the occupied pair and one virtual index. For q =
    // (1,2,0) with sign +1 and p = (1,0,2) with sign -1, half of sum_d X2(b,d,j,k) WvvvoD(a,c,d,i)
    // is subtracted.
    for (const Permutation3& q : kPairOut) {
      const Index oi = o[q.to[0]], oj = o[q.to[1]], ok = o[q.to[2]];
      for (const Permutation3& p : kSingleOut) {
        const Index va = v[p.to[0]], vb = v[p.to[1]], vc = v[p.to[2]];
        double z = 0;
        for (Index d = 0; d < nv; ++d) z += x2(va, d, oi, oj) * WvvvoD[vvvo_at(vb, vc, d, ok)];
        signed_add(t, p.sign * q.sign, 0.5 * z);
      }
      for (const Permutation3& p : kPairOut) {
        const Index va = v[p.to[0]], vb = v[p.to[1]], vc = v[p.to[2]];
        // The product with IvoD and the ring sum over d and l split the indices alike, so they
        // share z and its sign. The ring sum needs no factor, as it leaves no pair counted twice.
        double z = 0.25 * x2(va, vb, oi, oj) * IvoD[at2(vc, ok, nv)];
        for (Index l = 0; l < no; ++l)
          for (Index d = 0; d < nv; ++d) z += x3(va, vb, d, oi, oj, l) * WvovoD[vovo_at(d, l, vc, ok)];
        signed_add(t, p.sign * q.sign, z);
      }
    }
    // Both l, m here and d, e inside WooooD run over whole pairs, a fourfold count that gives the
    // 0.25. Three choices of oi suffice, WooooD being antisymmetric in oj and ok.
    for (const Permutation3& q : kSingleOut) {
      const Index oi = o[q.to[0]], oj = o[q.to[1]], ok = o[q.to[2]];
      double z = 0;
      for (Index m = 0; m < no; ++m)
        for (Index l = 0; l < no; ++l) z += x3(a, b, c, oi, l, m) * WooooD[oooo_at(l, m, oj, ok)];
      signed_add(t, q.sign, 0.25 * z);
    }
    for (const Permutation3& p : kSingleOut) {
      const Index va = v[p.to[0]], vb = v[p.to[1]], vc = v[p.to[2]];
      double z = 0;
      for (Index e = 0; e < nv; ++e)
        for (Index d = 0; d < nv; ++d) z += x3(va, d, e, i, j, k) * WvvvvD[vvvv_at(d, e, vb, vc)];
      signed_add(t, p.sign, 0.25 * z);
    }
    return t;
  });
  arena_free(block);
}

}  // namespace qv
