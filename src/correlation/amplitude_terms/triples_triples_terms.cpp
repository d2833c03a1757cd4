// Triples into triples and quadruples into doubles (summation over repeated
// indices d, e virtual and l, m occupied). For a spin-orbital element
// (a,b,c,i,j,k):
//   U  = Fvv(d,x) T3(x -> d) - Foo(l,p) T3(p -> l) over the positions x of
//        (a,b,c) and p of (i,j,k)
//   V  = Rvvvv(d,e,x,y) T3(x,y -> d,e) over the virtual pairs x < y
//   Wv = - Rvovo(d,p,x,l) T3(x -> d, p -> l) over the nine position pairs
//   Wo = Roooo(l,m,p,q) T3(p,q -> l,m) over the occupied pairs p < q
// added as U, V/2, Wv, Wo/2; canonical elements only, zero on repeats,
// written on every signed copy. The unrestricted blocks take the same terms
// restricted to their spins (the opposite-spin rings through Rvvooab, since
// for real orbitals a mixed-spin Rvovo element is minus a Rvvooab one); the
// restricted kernel is the aab block with equal orbitals, its same-spin
// pieces formed from the plain blocks.
//   sci_H2T4: G2(a,b,i,j) += 1/4 T4(a,b,c,d,i,j,k,l) Rvvoo(c,d,k,l).
//
// Tests: tests/correlation/amplitude_terms/triples_triples_terms_test.cpp.
#include "correlation/amplitude_terms/triples_triples_terms.hpp"

#include <array>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

namespace {

using Tuple = std::array<Index, 3>;

// One same-spin block: amplitudes and the blocks of its spin.
struct SameSpin {
  // Borrowed pointers with the extents of one spin. fock_part tests Foo and Fvv for null; the
  // ladders and rings read Roooo, Rvovo and Rvvvv without a test, so these may be null only where
  // the caller skips those terms, as sci_h33T does.
  const double *T3, *Foo, *Fvv, *Roooo, *Rvovo, *Rvvvv;
  Index no, nv;
  // Takes whole tuples so that a term can replace one position and keep the rest. The extent of
  // the last index is not passed because it does not enter the offset.
  double t(const Tuple& v, const Tuple& o) const {
    return T3[at6(v[0], v[1], v[2], o[0], o[1], o[2], nv, nv, nv, no, no)];
  }
  double foo(Index l, Index i) const { return Foo[at2(l, i, no)]; }
  double fvv(Index d, Index a) const { return Fvv[at2(d, a, nv)]; }
  double oooo(Index l, Index m, Index i, Index j) const { return Roooo[at4(l, m, i, j, no, no, no)]; }
  // Argument order is new virtual, old occupied, old virtual, new occupied: a ring that turns a
  // into d and i into l reads (d, i, a, l).
  double vovo(Index d, Index i, Index a, Index l) const { return Rvovo[at4(d, i, a, l, nv, no, nv)]; }
  double vvvv(Index d, Index e, Index a, Index b) const { return Rvvvv[at4(d, e, a, b, nv, nv, nv)]; }
};

// The lower position comes first. The ladders put their first summed index on the lower position
// and the second on the higher one, matching the integral's index order, so no pair needs a sign
// of its own.
constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};

// Sums the one-index replacements of a single element. A null block drops its own half of the sum
// and leaves the other in place.
double fock_part(const SameSpin& s, const Tuple& v, const Tuple& o) {
  double u = 0;
  if (s.Fvv)
    for (Index d = 0; d < s.nv; ++d)
      for (int x = 0; x < 3; ++x) {
        // A fresh copy for each position, so that exactly one index differs from v. With v = (4,
        // 5, 6) and x = 1 the product is Fvv(d, 5) T3(4, d, 6); reusing w would carry the earlier
        // replacement along.
        Tuple w = v;
        w[x] = d;
        u += s.fvv(d, v[x]) * s.t(w, o);
      }
  if (s.Foo)
    for (Index l = 0; l < s.no; ++l)
      for (int p = 0; p < 3; ++p) {
        Tuple q = o;
        q[p] = l;
        u -= s.foo(l, o[p]) * s.t(v, q);
      }
  return u;
}

// Returns the sum without its factor of one half. d and e both run over the full range, so the
// pair (1, 3) returns as (3, 1); T3 and Rvvvv both change sign, the product does not, and the
// callers divide by two. This relies on both arrays being antisymmetric in these indices.
double particle_ladder(const SameSpin& s, const Tuple& v, const Tuple& o) {
  double x = 0;
  for (Index e = 0; e < s.nv; ++e)
    for (Index d = 0; d < s.nv; ++d)
      for (const auto& pr : kPairs) {
        Tuple w = v;
        w[pr[0]] = d;
        w[pr[1]] = e;
        x += s.vvvv(d, e, v[pr[0]], v[pr[1]]) * s.t(w, o);
      }
  return x;
}

// No half is due here: d is virtual and l occupied, so each replacement occurs once. The new
// indices stand where the old ones stood, which is why all nine position pairs carry the same
// minus sign.
double same_spin_rings(const SameSpin& s, const Tuple& v, const Tuple& o) {
  double x = 0;
  for (Index l = 0; l < s.no; ++l)
    for (Index d = 0; d < s.nv; ++d)
      for (int a = 0; a < 3; ++a)
        for (int p = 0; p < 3; ++p) {
          Tuple w = v, q = o;
          w[a] = d;
          q[p] = l;
          x -= s.vovo(d, o[p], v[a], l) * s.t(w, q);
        }
  return x;
}

// The occupied counterpart of particle_ladder, also returned unhalved because l and m run over
// both orders of each pair.
double hole_ladder(const SameSpin& s, const Tuple& v, const Tuple& o) {
  double x = 0;
  for (Index m = 0; m < s.no; ++m)
    for (Index l = 0; l < s.no; ++l)
      for (const auto& pr : kPairs) {
        Tuple q = o;
        q[pr[0]] = l;
        q[pr[1]] = m;
        x += s.oooo(l, m, o[pr[0]], o[pr[1]]) * s.t(v, q);
      }
  return x;
}

// Visits only a <= b <= c and i <= j <= k and leaves the other elements to the scatter. Earlier
// contents of G3 enter through the ordered element alone; what an unordered one held is not added.
// G3 must not overlap T3, since amplitudes of all index orders are read after the first elements
// have been written.
void spin_orbital(double* G3, const SameSpin& s, bool fock_only) {
  const Index no = s.no, nv = s.nv;
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j <= k; ++j)
      for (Index i = 0; i <= j; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b <= c; ++b)
            for (Index a = 0; a <= b; ++a) {
              const Tuple v{a, b, c}, o{i, j, k};
              double& g = G3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
              g += fock_part(s, v, o);
              // With fock_only set the three two-electron terms are not reached, which is what
              // allows their blocks to be null.
              if (!fock_only) {
                g += particle_ladder(s, v, o) / 2;
                g += same_spin_rings(s, v, o);
                g += hole_ladder(s, v, o) / 2;
              }
              // Comparing neighbours is enough because the loops keep the indices ordered: a == c
              // would force a == b. The diagonals are visited so that their elements, and whatever
              // they held before, are set to zero. With two occupied orbitals every ordered triple
              // has a repeat, so the whole result is zero.
              const double x = (a == b || b == c || i == j || j == k) ? 0.0 : g;
              amplitude::scatter_triples(G3, v, o, x, nv, no);
            }
}

// The blocks the mixed-spin elements read, as accessors, so that the
// restricted kernel can pass its spin-adapted combinations.
struct Unrestricted {
  // Mixed amplitudes list the alpha indices before the beta ones, in the virtuals and in the
  // occupieds alike: Taab is (alpha, alpha, beta) and Tabb (alpha, beta, beta). The extents in
  // taab and tabb follow this order, so swapping indices of different spin at a call addresses
  // another element and is not just a sign.
  const double *Taaa, *Tbbb, *Taab, *Tabb, *Fooa, *Foob, *Fvva, *Fvvb;
  const double *Ooaa, *Oobb, *Ooab, *Voaa, *Vobb, *Voab, *Voba, *Vvooab, *Vvaa, *Vvbb, *Vvab;
  Index oa, ob, va, vb;
  double taaa(Index a, Index b, Index c, Index i, Index j, Index k) const {
    return Taaa[at6(a, b, c, i, j, k, va, va, va, oa, oa)];
  }
  double tbbb(Index a, Index b, Index c, Index i, Index j, Index k) const {
    return Tbbb[at6(a, b, c, i, j, k, vb, vb, vb, ob, ob)];
  }
  double taab(Index a, Index b, Index c, Index i, Index j, Index k) const {
    return Taab[at6(a, b, c, i, j, k, va, va, vb, oa, oa)];
  }
  double tabb(Index a, Index b, Index c, Index i, Index j, Index k) const {
    return Tabb[at6(a, b, c, i, j, k, va, vb, vb, oa, ob)];
  }
  bool has_foo() const { return Fooa != nullptr; }
  bool has_fvv() const { return Fvva != nullptr; }
  double fooa(Index l, Index i) const { return Fooa[at2(l, i, oa)]; }
  double foob(Index l, Index i) const { return Foob[at2(l, i, ob)]; }
  double fvva(Index d, Index a) const { return Fvva[at2(d, a, va)]; }
  double fvvb(Index d, Index a) const { return Fvvb[at2(d, a, vb)]; }
  double ooooaa(Index l, Index m, Index i, Index j) const { return Ooaa[at4(l, m, i, j, oa, oa, oa)]; }
  double oooobb(Index l, Index m, Index i, Index j) const { return Oobb[at4(l, m, i, j, ob, ob, ob)]; }
  double ooooab(Index l, Index m, Index i, Index j) const { return Ooab[at4(l, m, i, j, oa, ob, oa)]; }
  double vovoaa(Index d, Index i, Index a, Index l) const { return Voaa[at4(d, i, a, l, va, oa, va)]; }
  double vovobb(Index d, Index i, Index a, Index l) const { return Vobb[at4(d, i, a, l, vb, ob, vb)]; }
  // The two letters give the spins of the first two indices and repeat for the last two: in
  // vovoab, d and a are alpha while i and l are beta; vovoba is the reverse.
  double vovoab(Index d, Index i, Index a, Index l) const { return Voab[at4(d, i, a, l, va, ob, va)]; }
  double vovoba(Index d, Index i, Index a, Index l) const { return Voba[at4(d, i, a, l, vb, oa, vb)]; }
  double vvooab(Index a, Index b, Index i, Index j) const { return Vvooab[at4(a, b, i, j, va, vb, oa)]; }
  double vvvvaa(Index d, Index e, Index a, Index b) const { return Vvaa[at4(d, e, a, b, va, va, va)]; }
  double vvvvbb(Index d, Index e, Index a, Index b) const { return Vvbb[at4(d, e, a, b, vb, vb, vb)]; }
  double vvvvab(Index d, Index e, Index a, Index b) const { return Vvab[at4(d, e, a, b, va, vb, va)]; }
};

// Closed shell from the restricted aab block and the plain alpha-beta integrals.
struct Restricted {
  const double *T3, *Foo, *Fvv, *Ro, *Rvovo, *Rvvoo, *Rvvvv;
  Index oa, ob, va, vb;  // oa = ob, va = vb
  double t(Index a, Index b, Index c, Index i, Index j, Index k) const {
    return T3[at6(a, b, c, i, j, k, va, va, va, oa, oa)];
  }
  double taab(Index a, Index b, Index c, Index i, Index j, Index k) const { return t(a, b, c, i, j, k); }
  // Builds the same-spin amplitude from the aab one by antisymmetrising the third virtual against
  // the first two. Exchanging a and b turns the three terms into t(b,a,c) - t(c,a,b) - t(b,c,a),
  // which is minus the original as long as t is antisymmetric in its first two virtuals.
  double taaa(Index a, Index b, Index c, Index i, Index j, Index k) const {
    return t(a, b, c, i, j, k) - t(c, b, a, i, j, k) - t(a, c, b, i, j, k);
  }
  // Flipping all spins makes the beta pair b, c the equal-spin pair, which the stored block keeps
  // in front, and moves a to the end. Virtuals and occupieds undergo the same cyclic shift, so no
  // sign appears.
  double tabb(Index a, Index b, Index c, Index i, Index j, Index k) const { return t(b, c, a, j, k, i); }
  // One pointer serves both spins here, so a null Foo removes the alpha and the beta hole terms
  // together; has_fvv works likewise.
  bool has_foo() const { return Foo != nullptr; }
  bool has_fvv() const { return Fvv != nullptr; }
  double fooa(Index l, Index i) const { return Foo[at2(l, i, oa)]; }
  double foob(Index l, Index i) const { return fooa(l, i); }
  double fvva(Index d, Index a) const { return Fvv[at2(d, a, va)]; }
  double fvvb(Index d, Index a) const { return fvva(d, a); }
  double ooooab(Index l, Index m, Index i, Index j) const { return Ro[at4(l, m, i, j, oa, oa, oa)]; }
  // Same-spin integrals are the plain one minus the one with its first two indices exchanged;
  // vvvvaa does the same. This gives zero for l == m.
  double ooooaa(Index l, Index m, Index i, Index j) const { return ooooab(l, m, i, j) - ooooab(m, l, i, j); }
  double oooobb(Index l, Index m, Index i, Index j) const { return ooooaa(l, m, i, j); }
  double vvooab(Index a, Index b, Index i, Index j) const { return Rvvoo[at4(a, b, i, j, va, va, oa)]; }
  double vovoab(Index d, Index i, Index a, Index l) const { return Rvovo[at4(d, i, a, l, va, oa, va)]; }
  double vovoba(Index d, Index i, Index a, Index l) const { return vovoab(d, i, a, l); }
  // The exchange part comes from the Rvvoo block with the occupieds in the order l, j. Passing j,
  // l instead would read a different integral and spoil every same-spin ring.
  double vovoaa(Index d, Index j, Index b, Index l) const { return vovoab(d, j, b, l) - vvooab(d, b, l, j); }
  double vovobb(Index d, Index j, Index b, Index l) const { return vovoaa(d, j, b, l); }
  double vvvvab(Index d, Index e, Index a, Index b) const { return Rvvvv[at4(d, e, a, b, va, va, va)]; }
  double vvvvaa(Index d, Index e, Index a, Index b) const { return vvvvab(d, e, a, b) - vvvvab(e, d, a, b); }
};

// The six additions of one aab element (a, b, i, j alpha; c, k beta).
template <typename In>
void add_aab(double& g, const In& in, Index a, Index b, Index c, Index i, Index j, Index k) {
  // Works on any input type with these accessors, so the unrestricted and the restricted kernel
  // share one set of formulas. Each group is summed in x and then added to g, which keeps the
  // factor of one half on the same-spin ladders only.
  const Index oa = in.oa, ob = in.ob, va = in.va, vb = in.vb;
  double x = 0;
  if (in.has_fvv()) {
    for (Index d = 0; d < va; ++d) x += in.fvva(d, a) * in.taab(d, b, c, i, j, k) + in.fvva(d, b) * in.taab(a, d, c, i, j, k);
    for (Index d = 0; d < vb; ++d) x += in.fvvb(d, c) * in.taab(a, b, d, i, j, k);
  }
  if (in.has_foo()) {
    for (Index l = 0; l < oa; ++l) x -= in.fooa(l, i) * in.taab(a, b, c, l, j, k) + in.fooa(l, j) * in.taab(a, b, c, i, l, k);
    for (Index l = 0; l < ob; ++l) x -= in.foob(l, k) * in.taab(a, b, c, i, j, l);
  }
  g += x;
  x = 0;
  // d and e are both alpha and run over both orders, hence the half below.
  for (Index e = 0; e < va; ++e)
    for (Index d = 0; d < va; ++d) x += in.vvvvaa(d, e, a, b) * in.taab(d, e, c, i, j, k);
  g += 0.5 * x;
  x = 0;
  // Here d is alpha and e beta, so each pair occurs once and no half follows. The beta index c
  // pairs with b and with a in turn.
  for (Index e = 0; e < vb; ++e)
    for (Index d = 0; d < va; ++d)
      x += in.vvvvab(d, e, b, c) * in.taab(a, d, e, i, j, k) + in.vvvvab(d, e, a, c) * in.taab(d, b, e, i, j, k);
  g += x;
  x = 0;
  // Alpha rings over the four choices of one of a, b with one of i, j. The last term sits behind a
  // minus inside a subtraction and is therefore added: it replaces the beta pair c, k by an alpha
  // pair d, l, which turns the amplitude into an aaa one.
  for (Index l = 0; l < oa; ++l)
    for (Index d = 0; d < va; ++d)
      x -= in.vovoaa(d, j, b, l) * in.taab(a, d, c, i, l, k) + in.vovoaa(d, i, a, l) * in.taab(d, b, c, l, j, k) +
           in.vovoaa(d, i, b, l) * in.taab(a, d, c, l, j, k) + in.vovoaa(d, j, a, l) * in.taab(d, b, c, i, l, k) -
           in.vvooab(d, c, l, k) * in.taaa(a, b, d, i, j, l);
  // The spin of each position is kept: beta c becomes beta d while alpha i or j becomes alpha l.
  // The next loop pairs an alpha virtual with the beta k.
  for (Index l = 0; l < oa; ++l)
    for (Index d = 0; d < vb; ++d)
      x -= in.vovoba(d, i, c, l) * in.taab(a, b, d, l, j, k) + in.vovoba(d, j, c, l) * in.taab(a, b, d, i, l, k);
  for (Index l = 0; l < ob; ++l)
    for (Index d = 0; d < va; ++d)
      x -= in.vovoab(d, k, a, l) * in.taab(d, b, c, i, j, l) + in.vovoab(d, k, b, l) * in.taab(a, d, c, i, j, l);
  // Replacing an alpha pair by a beta pair d, l leaves an abb amplitude whose surviving alpha
  // indices come first. Removing a with i or b with j gives plus; a with j or b with i gives
  // minus, because just one of the two index groups then needs an exchange.
  for (Index l = 0; l < ob; ++l)
    for (Index d = 0; d < vb; ++d)
      x += in.vvooab(b, d, j, l) * in.tabb(a, c, d, i, k, l) + in.vvooab(a, d, i, l) * in.tabb(b, c, d, j, k, l) -
           in.vvooab(b, d, i, l) * in.tabb(a, c, d, j, k, l) - in.vvooab(a, d, j, l) * in.tabb(b, c, d, i, k, l) -
           in.vovobb(d, k, c, l) * in.taab(a, b, d, i, j, l);
  g += x;
  x = 0;
  for (Index m = 0; m < oa; ++m)
    for (Index l = 0; l < oa; ++l) x += in.ooooaa(l, m, i, j) * in.taab(a, b, c, l, m, k);
  g += 0.5 * x;
  x = 0;
  // The mixed occupied pair occurs once, so this sum is added whole, unlike the alpha pair above
  // it.
  for (Index m = 0; m < ob; ++m)
    for (Index l = 0; l < oa; ++l)
      x += in.ooooab(l, m, j, k) * in.taab(a, b, c, i, l, m) + in.ooooab(l, m, i, k) * in.taab(a, b, c, l, j, m);
  g += x;
}

// The six additions of one abb element (a, i alpha; b, c, j, k beta).
void add_abb(double& g, const Unrestricted& in, Index a, Index b, Index c, Index i, Index j, Index k) {
  // The spin mirror of add_aab, with the equal-spin pairs now b, c and j, k, so the half goes to
  // the beta ladders.
  const Index oa = in.oa, ob = in.ob, va = in.va, vb = in.vb;
  double x = 0;
  for (Index d = 0; d < va; ++d) x += in.fvva(d, a) * in.tabb(d, b, c, i, j, k);
  for (Index d = 0; d < vb; ++d) x += in.fvvb(d, b) * in.tabb(a, d, c, i, j, k) + in.fvvb(d, c) * in.tabb(a, b, d, i, j, k);
  for (Index l = 0; l < oa; ++l) x -= in.fooa(l, i) * in.tabb(a, b, c, l, j, k);
  for (Index l = 0; l < ob; ++l) x -= in.foob(l, j) * in.tabb(a, b, c, i, l, k) + in.foob(l, k) * in.tabb(a, b, c, i, j, l);
  g += x;
  x = 0;
  for (Index e = 0; e < vb; ++e)
    for (Index d = 0; d < vb; ++d) x += in.vvvvbb(d, e, b, c) * in.tabb(a, d, e, i, j, k);
  g += 0.5 * x;
  x = 0;
  for (Index e = 0; e < vb; ++e)
    for (Index d = 0; d < va; ++d)
      x += in.vvvvab(d, e, a, c) * in.tabb(d, b, e, i, j, k) + in.vvvvab(d, e, a, b) * in.tabb(d, e, c, i, j, k);
  g += x;
  x = 0;
  // The signs differ from the in-place form because the new indices d, l are written last.
  // Replacing b and k in place gives -T(a,d,c,i,j,l); written as T(a,c,d,i,j,l) one exchange makes
  // it plus. For b and j two exchanges are needed and the minus stays.
  for (Index l = 0; l < ob; ++l)
    for (Index d = 0; d < vb; ++d)
      x += in.vovobb(d, k, b, l) * in.tabb(a, c, d, i, j, l) + in.vvooab(a, d, i, l) * in.tbbb(d, b, c, l, j, k) -
           in.vovobb(d, j, b, l) * in.tabb(a, c, d, i, k, l) + in.vovobb(d, j, c, l) * in.tabb(a, b, d, i, k, l) -
           in.vovobb(d, k, c, l) * in.tabb(a, b, d, i, j, l);
  for (Index l = 0; l < ob; ++l)
    for (Index d = 0; d < va; ++d)
      x -= in.vovoab(d, j, a, l) * in.tabb(d, b, c, i, l, k) + in.vovoab(d, k, a, l) * in.tabb(d, b, c, i, j, l);
  for (Index l = 0; l < oa; ++l)
    for (Index d = 0; d < vb; ++d)
      x -= in.vovoba(d, i, b, l) * in.tabb(a, d, c, l, j, k) + in.vovoba(d, i, c, l) * in.tabb(a, b, d, l, j, k);
  // Replacing a beta pair by an alpha pair d, l leaves an aab amplitude with the surviving beta
  // indices last. The outer subtraction reverses the printed signs: b with j and c with k are
  // added, b with k and c with j subtracted.
  for (Index l = 0; l < oa; ++l)
    for (Index d = 0; d < va; ++d)
      x -= in.vvooab(d, b, l, k) * in.taab(a, d, c, i, l, j) + in.vovoaa(d, i, a, l) * in.tabb(d, b, c, l, j, k) -
           in.vvooab(d, b, l, j) * in.taab(a, d, c, i, l, k) + in.vvooab(d, c, l, j) * in.taab(a, d, b, i, l, k) -
           in.vvooab(d, c, l, k) * in.taab(a, d, b, i, l, j);
  g += x;
  x = 0;
  for (Index m = 0; m < ob; ++m)
    for (Index l = 0; l < ob; ++l) x += in.oooobb(l, m, j, k) * in.tabb(a, b, c, i, l, m);
  g += 0.5 * x;
  x = 0;
  for (Index m = 0; m < ob; ++m)
    for (Index l = 0; l < oa; ++l)
      x += in.ooooab(l, m, i, k) * in.tabb(a, b, c, l, j, m) + in.ooooab(l, m, i, j) * in.tabb(a, b, c, l, m, k);
  g += x;
}

// s(x) s(p) with s = +1 for the first and third position, -1 for the second.
constexpr double position_sign(int x, int p) { return (x == 1) == (p == 1) ? 1.0 : -1.0; }
// The two positions left after removing one, in ascending order; position_sign is right only for
// this order.
constexpr int kOthers[3][2] = {{1, 2}, {0, 2}, {0, 1}};

// A same-spin unrestricted block: the spin-orbital terms of its spin, the
// opposite-spin rings added with Wv.
void same_spin_block(double* G3, const SameSpin& s, const Unrestricted& u, bool alpha) {
  // on and vn are the extents of the opposite spin, over which the mixed rings sum.
  const Index no = s.no, nv = s.nv, on = alpha ? u.ob : u.oa, vn = alpha ? u.vb : u.va;
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a) {
              const Tuple v{a, b, c}, o{i, j, k};
              double& g = G3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
              // Each element is summed on its own, with no scatter and no zeroing of repeats. The
              // antisymmetry of what is added therefore rests on that of the amplitudes and
              // integrals.
              g += fock_part(s, v, o);
              g += particle_ladder(s, v, o) / 2;
              double x = same_spin_rings(s, v, o);
              for (Index l = 0; l < on; ++l)
                for (Index d = 0; d < vn; ++d)
                  for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q) {
                      // For p = 1 the replaced virtual is b and the survivors are a, c; q selects
                      // among the occupieds in the same way.
                      const Index y = v[kOthers[p][0]], z = v[kOthers[p][1]];
                      const Index r = o[kOthers[q][0]], w = o[kOthers[q][1]];
                      // For alpha the replaced pair becomes beta and goes last in a Taab
                      // amplitude; for beta it becomes alpha and goes first in a Tabb one. The
                      // same sign serves both, and Rvvooab takes its alpha indices first in either
                      // case.
                      x += alpha ? position_sign(p, q) * u.vvooab(v[p], d, o[q], l) * u.taab(y, z, d, r, w, l)
                                 : position_sign(p, q) * u.vvooab(d, v[p], l, o[q]) * u.tabb(d, y, z, l, r, w);
                    }
              g += x;
              g += hole_ladder(s, v, o) / 2;
            }
}

}  // namespace

void sci_H3T3(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  spin_orbital(G3, SameSpin{T3, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv}, false);
}

void sci_h33T(double* G3, const double* T3, const double* Foo, const double* Fvv, int No, int Nv) {
  // The null two-electron blocks go with the true flag; with false they would be dereferenced.
  spin_orbital(G3, SameSpin{T3, Foo, Fvv, nullptr, nullptr, nullptr, No, Nv}, true);
}

void uci_H3T3(double* G3aaa, double* G3bbb, double* G3aab, double* G3abb, const double* T3aaa, const double* T3bbb,
              const double* T3aab, const double* T3abb, const double* Fooa, const double* Foob, const double* Fvva,
              const double* Fvvb, const double* Rooooaa, const double* Roooobb, const double* Rooooab,
              const double* Rvovoaa, const double* Rvovobb, const double* Rvovoab, const double* Rvovoba,
              const double* Rvvooab, const double* Rvvvvaa, const double* Rvvvvbb, const double* Rvvvvab, int Noa,
              int Nob, int Nva, int Nvb) {
  // The initialiser is positional and most members are pointers of one type, so two blocks in the
  // wrong order would compile and give wrong numbers. Keep it in step with the members of
  // Unrestricted.
  const Unrestricted u{T3aaa,   T3bbb,   T3aab,   T3abb,   Fooa,    Foob,    Fvva,    Fvvb,
                       Rooooaa, Roooobb, Rooooab, Rvovoaa, Rvovobb, Rvovoab, Rvovoba, Rvvooab,
                       Rvvvvaa, Rvvvvbb, Rvvvvab, Noa,     Nob,     Nva,     Nvb};
  same_spin_block(G3aaa, SameSpin{T3aaa, Fooa, Fvva, Rooooaa, Rvovoaa, Rvvvvaa, Noa, Nva}, u, true);
  same_spin_block(G3bbb, SameSpin{T3bbb, Foob, Fvvb, Roooobb, Rvovobb, Rvvvvbb, Nob, Nvb}, u, false);
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // Goes through all elements of the block, including both orders of the equal-spin pairs, each
  // accumulated separately into G3aab.
  for (Index k = 0; k < ob; ++k)
    for (Index j = 0; j < oa; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index c = 0; c < vb; ++c)
          for (Index b = 0; b < va; ++b)
            for (Index a = 0; a < va; ++a) add_aab(G3aab[at6(a, b, c, i, j, k, va, va, vb, oa, oa)], u, a, b, c, i, j, k);
  for (Index k = 0; k < ob; ++k)
    for (Index j = 0; j < ob; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index c = 0; c < vb; ++c)
          for (Index b = 0; b < vb; ++b)
            for (Index a = 0; a < va; ++a) add_abb(G3abb[at6(a, b, c, i, j, k, va, vb, vb, oa, ob)], u, a, b, c, i, j, k);
}

void rci_H3T3(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  // Both spins get the same extents, on which the accessors of Restricted rely when they address
  // every block with oa and va.
  const Restricted r{T3, Foo, Fvv, Roooo, Rvovo, Rvvoo, Rvvvv, no, no, nv, nv};
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a) add_aab(G3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)], r, a, b, c, i, j, k);
}

// Only elements with i <= j and a <= b are summed; the other three signed copies are assigned from
// them, so what those held before is lost.
void sci_H2T4(double* G2, const double* T4, const double* Rvvoo, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t4 = [&](Index a, Index b, Index c, Index d, Index i, Index j, Index k, Index l) {
    return T4[a + nv * (b + nv * (c + nv * (d + nv * (i + no * (j + no * (k + no * l))))))];
  };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          double s = 0;
          // The sums run over both orders of c, d and of k, l. Each distinct pair of pairs thus
          // gives four equal products, the two sign changes cancelling in each, and 0.25 brings
          // them back to one.
          for (Index l = 0; l < no; ++l)
            for (Index k = 0; k < no; ++k)
              for (Index d = 0; d < nv; ++d)
                for (Index c = 0; c < nv; ++c) s += t4(a, b, c, d, i, j, k, l) * Rvvoo[at4(c, d, k, l, nv, nv, no)];
          double& g = G2[at4(a, b, i, j, nv, nv, no)];
          g += 0.25 * s;
          // The value is copied before the writes below, since g refers to one of their targets.
          // On a repeat some of the four targets coincide, which does no harm because all receive
          // zero.
          const double x = (a == b || i == j) ? 0.0 : g;
          G2[at4(a, b, i, j, nv, nv, no)] = x;
          G2[at4(b, a, i, j, nv, nv, no)] = -x;
          G2[at4(a, b, j, i, nv, nv, no)] = -x;
          G2[at4(b, a, j, i, nv, nv, no)] = x;
        }
}

}  // namespace qv
