// The eighteen restricted and six spin-orbital class routines: one loop over
// configuration pairs, the selection of term kernels by the differing orbital
// counts (ua, ub) of the pair, and, within one class, the terms of each
// configuration with itself. A routine whose digits name beta particles uses
// its alpha twin's kernels with the roles of the spins exchanged. Proved by
// the products against the explicit matrix in
// tests/correlation/configuration_ci/class_products_test.cpp.
#include "correlation/configuration_ci/class_routines.hpp"

#include <cstdint>
#include <vector>

#include "correlation/configuration_ci/class_kernels.hpp"
#include "correlation/configuration_ci/configuration_lists.hpp"
#include "numlib/numerics/bit_count.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// One compared pair: the differing orbitals of x (xa, xb) and of y (ya, yb)
// per spin, internal ones first, the phase, the blocks, y's strings.
struct Pair {
  // Counts of differing orbitals, 0 to 2 per spin and at most 2 in total once a kernel is called;
  // sg is +1 or -1.
  int ua, ub, sg;
  // Two slots suffice because cicmp2 gives up before writing a third. Only the first ua (ub)
  // entries belong to the current pair; later ones may be left over from an earlier x.
  int32_t xa[2], xb[2], ya[2], yb[2];
  double *HTX, *HTY;
  const double *TX, *TY;
  const int32_t *Ya, *Yb;
};

// The orbitals 0..63 of a string as bits. bit_count(mask(x) & ~mask(y)) is a
// lower bound of the orbitals of x that y lacks (a repeated filler or pad
// counts once, an orbital beyond 63 not at all), so a pair it puts above two
// differences is one the merge would refuse: the walk skips it unmerged (the
// merge took four fifths of a product's time, P2 in STO-3G).
uint64_t mask(const int32_t* s, int n) {
  // A negative filler and orbitals from 64 on are dropped because shifting by them is undefined.
  // They vanish from both strings alike, so the count can only get smaller and no pair that
  // matters is lost. The string {0, 2, 2} gives 5.
  uint64_t m = 0;
  for (int i = 0; i < n; ++i)
    if (s[i] >= 0 && s[i] < 64) m |= uint64_t{1} << s[i];
  return m;
}

// Visits the pairs in three stages: a bit test, the merge per spin, then on_pair with a filled
// Pair. With diagonal set, X and Y must be the same class: each unordered pair is then met once as
// x < y, and on_self follows for y itself. Otherwise every x meets every y dealt to this process.
template <class OnPair, class OnSelf>
void walk(const GciClass& X, const GciClass& Y, bool diagonal, int sa, int sb, OnPair on_pair, OnSelf on_self) {
  const int W = sa + sb;
  // The masks of X are built once because every y reuses them: alpha at 2x, beta at 2x + 1. The
  // guard keeps a negative n from turning into a huge unsigned size.
  std::vector<uint64_t> mx(2 * static_cast<size_t>(X.n > 0 ? X.n : 0));
  for (int x = 0; x < X.n; ++x) {
    mx[2 * x] = mask(X.K + int64_t{x} * W, sa);
    mx[2 * x + 1] = mask(X.K + int64_t{x} * W + sa, sb);
  }
  Pair p{};
  // Round-robin deal: with Nproc = 4, process 1 takes y = 1, 5, 9 and so on. Since blocks of any x
  // are updated here too, each process holds only a partial HT, and the full product is the sum
  // over processes.
  for (int y = Iproc; y < Y.n; y += Nproc) {
    p.Ya = Y.K + int64_t{y} * W;
    p.Yb = p.Ya + sa;
    p.HTY = Y.HT + y * Y.w;
    p.TY = Y.T + y * Y.w;
    // Complemented once per y, so each x below costs one AND and one bit count per spin.
    const uint64_t lacka = ~mask(p.Ya, sa), lackb = ~mask(p.Yb, sb);
    // Stopping at y keeps a pair from being added twice, since the kernels update both HTX and
    // HTY.
    const int end = diagonal ? y : X.n;
    for (int x = 0; x < end; ++x) {
      // X {0, 1, 2} against Y {0, 3, 4} leaves bits 1 and 2, so la = 2 and the pair goes on to the
      // merge. Strings of one spin have equal length, so counting one direction is enough. An
      // empty beta string has mask 0 and adds nothing.
      const int la = bit_count(mx[2 * x] & lacka);
      if (la > 2 || la + bit_count(mx[2 * x + 1] & lackb) > 2) continue;
      const int32_t* Xa = X.K + int64_t{x} * W;
      int sga = 1, sgb = 1;
      // Returns 3 as soon as a third difference turns up, and then leaves the sign unset; sga and
      // sgb may be used only after both counts pass the tests.
      p.ua = cicmp2(Xa, p.Ya, p.xa, p.ya, &sga, sa);
      if (p.ua > 2) continue;
      p.ub = cicmp2(Xa + sa, p.Yb, p.xb, p.yb, &sgb, sb);
      if (p.ua + p.ub > 2) continue;
      // The phase of the whole determinant pair is the product of the phases of its two spins.
      p.sg = sga * sgb;
      p.HTX = X.HT + x * X.w;
      p.TX = X.T + x * X.w;
      on_pair(p);
    }
    // Here only Ya, Yb, HTY and TY are meaningful; the x side and the counts still describe the
    // last pair compared, so on_self must not read them.
    if (diagonal) on_self(p);
  }
}

void no_self(const Pair&) {}

// Same-class routines with external electrons of one kind on both sides
// (10:10, 20:20, 11:11), written for the alpha-named form; `swap` exchanges
// the spins (01:01, 02:02). na, nb: the particles of the class per spin.
template <class F, class R, class Fock, class E, class RR>
void same_kind(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int sa, int sb, bool swap,
               int na, int nb, F aF, F bF, R aR, R bR, E self_e, Fock self_f, RR aaR, RR abR) {
  // Both sides carry the same number of pads per spin. These match at the tail of the merge, so
  // the differing orbitals passed to the kernels are internal ones.
  const int Ni = b.Ni, Nv = b.Nv;
  walk(
      X, Y, diagonal, sa, sb,
      [&](const Pair& p) {
        // The first list: the spin of the particles in the alpha-named form.
        const int32_t *A = swap ? p.Yb : p.Ya, *B = swap ? p.Ya : p.Yb;
        // The trailing pads, one per external particle, are cut off so that the sums over occupied
        // orbitals stop at real ones. For 01:01, A is the beta string with sb - 1 entries and B
        // the alpha string with all sa.
        const int nA = (swap ? sb : sa) - (swap ? nb : na), nB = (swap ? sa : sb) - (swap ? na : nb);
        if (p.ua == 2)
          aaR(p.HTX, p.HTY, p.TX, p.TY, b.Riiii, p.xa[0], p.xa[1], p.ya[0], p.ya[1], p.sg, Ni, Nv);
        else if (p.ub == 2)
          aaR(p.HTX, p.HTY, p.TX, p.TY, b.Riiii, p.xb[0], p.xb[1], p.yb[0], p.yb[1], p.sg, Ni, Nv);
        else if (p.ua == 1 && p.ub == 1)
          abR(p.HTX, p.HTY, p.TX, p.TY, b.Riiii, p.xa[0], p.xb[0], p.ya[0], p.yb[0], p.sg, Ni, Nv);
        else if (p.ua == 1 || p.ub == 1) {
          // Exactly one spin differs, in one orbital. If neither count is set, no branch applies
          // and nothing is added.
          const bool alpha = p.ua == 1;
          const int x1 = alpha ? p.xa[0] : p.xb[0], y1 = alpha ? p.ya[0] : p.yb[0];
          // The difference in the particles' spin takes the a kernels.
          if (alpha != swap) {
            // For 10:10 an alpha difference lands here; for 01:01 a beta difference does, as alpha
            // is false and swap true.
            aF(p.HTX, p.HTY, p.TX, p.TY, b.Hii, b.Jii, b.Kii, A, B, x1, y1, p.sg, nA, nB, Ni, Nv);
            aR(p.HTX, p.HTY, p.TX, p.TY, b.Reeii, b.Xeeii, x1, y1, p.sg, Ni, Nv);
          } else {
            bF(p.HTX, p.HTY, p.TX, p.TY, b.Hii, b.Jii, b.Kii, A, B, x1, y1, p.sg, nA, nB, Ni, Nv);
            bR(p.HTX, p.HTY, p.TX, p.TY, b.Reeii, b.Xeeii, x1, y1, p.sg, Ni, Nv);
          }
        }
      },
      [&](const Pair& p) {
        const int32_t *A = swap ? p.Yb : p.Ya, *B = swap ? p.Ya : p.Yb;
        const int nA = (swap ? sb : sa) - (swap ? nb : na), nB = (swap ? sa : sb) - (swap ? na : nb);
        double* HT = p.HTY;
        // The two self terms use different blocks: the first takes the internal ones (Hii, Jii,
        // Kii), the second the external ones (Hee, Jee, Kee). Both add to y's own block.
        self_e(HT, p.TY, b.Hii, b.Jii, b.Kii, A, B, nA, nB, Ni, Nv);
        self_f(HT, p.TY, b.Hee, b.Jee, b.Kee, A, B, nA, nB, Ni, Nv);
      });
}

// Adapters giving the kernels one signature.
void f1010(double* HT, const double* T, const double* Hee, const double* Jee, const double* Kee, const int32_t* A,
           const int32_t* B, int nA, int nB, int, int Nv) {
  // The kernel needs no Ni, so the slot that same_kind always fills is dropped.
  gci2_H1010F(HT, T, Hee, Jee, Kee, A, B, nA, nB, Nv);
}
void r1010a(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii, const double* Xeeii,
            int x1, int y1, int sg, int Ni, int Nv) {
  gci2_H1010aR(HTX, HTY, TX, TY, Reeii, Xeeii, x1, y1, sg, Ni, Nv);
}
void r1010b(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii, const double*, int x1,
            int y1, int sg, int Ni, int Nv) {
  // A difference in the spin without the particle takes Reeii alone; the Xeeii argument is
  // accepted and ignored.
  gci2_H1010bR(HTX, HTY, TX, TY, Reeii, x1, y1, sg, Ni, Nv);
}
void r2020b(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii, const double*, int x1,
            int y1, int sg, int Ni, int Nv) {
  gci2_H2020bR(HTX, HTY, TX, TY, Reeii, x1, y1, sg, Ni, Nv);
}

}  // namespace

void gci2_H0000(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int sa, int sb) {
  const int Ni = b.Ni;
  // Neither side has particles, so the full lengths sa and sb count real orbitals and no pads need
  // cutting.
  walk(
      X, Y, diagonal, sa, sb,
      [&](const Pair& p) {
        if (p.ua == 2)
          gci2_H0000aaR(p.HTX, p.HTY, p.TX, p.TY, b.Riiii, p.xa[0], p.xa[1], p.ya[0], p.ya[1], p.sg, Ni);
        else if (p.ub == 2)
          gci2_H0000aaR(p.HTX, p.HTY, p.TX, p.TY, b.Riiii, p.xb[0], p.xb[1], p.yb[0], p.yb[1], p.sg, Ni);
        else if (p.ua == 1 && p.ub == 1)
          gci2_H0000abR(p.HTX, p.HTY, p.TX, p.TY, b.Riiii, p.xa[0], p.xb[0], p.ya[0], p.yb[0], p.sg, Ni);
        else if (p.ua == 1)
          gci2_H0000aF(p.HTX, p.HTY, p.TX, p.TY, b.Hii, b.Jii, b.Kii, p.Ya, p.Yb, p.xa[0], p.ya[0], p.sg, sa, sb, Ni);
        else if (p.ub == 1)
          gci2_H0000bF(p.HTX, p.HTY, p.TX, p.TY, b.Hii, b.Jii, b.Kii, p.Ya, p.Yb, p.xb[0], p.yb[0], p.sg, sa, sb, Ni);
      },
      [&](const Pair& p) { gci2_H0000E(p.HTY, p.TY, b.Hii, b.Jii, b.Kii, p.Ya, p.Yb, sa, sb, Ni); });
}

void gci2_H1010(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int sa, int sb) {
  same_kind(X, Y, b, diagonal, sa, sb, false, 1, 0, gci2_H1010aF, gci2_H1010bF, r1010a, r1010b, gci2_H1010E, f1010,
            gci2_H1010aaR, gci2_H1010abR);
}
// Beta is the particle spin: swap is true and the particle counts are given as alpha 0, beta 1,
// the actual ones and not those of the alpha-named form.
void gci2_H0101(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int sa, int sb) {
  same_kind(X, Y, b, diagonal, sa, sb, true, 0, 1, gci2_H1010aF, gci2_H1010bF, r1010a, r1010b, gci2_H1010E, f1010,
            gci2_H1010aaR, gci2_H1010abR);
}
void gci2_H2020(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int sa, int sb) {
  same_kind(X, Y, b, diagonal, sa, sb, false, 2, 0, gci2_H2020aF, gci2_H2020bF, gci2_H2020aR, r2020b, gci2_H2020E,
            gci2_H2020F, gci2_H2020aaR, gci2_H2020abR);
}
void gci2_H0202(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int sa, int sb) {
  same_kind(X, Y, b, diagonal, sa, sb, true, 0, 2, gci2_H2020aF, gci2_H2020bF, gci2_H2020aR, r2020b, gci2_H2020E,
            gci2_H2020F, gci2_H2020aaR, gci2_H2020abR);
}
void gci2_H1111(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int sa, int sb) {
  same_kind(X, Y, b, diagonal, sa, sb, false, 1, 1, gci2_H1111aF, gci2_H1111bF, gci2_H1111aR, gci2_H1111bR, gci2_H1111E,
            gci2_H1111F, gci2_H1111aaR, gci2_H1111abR);
}

// 00 against one particle: alpha (00:10) or beta (00:01, spins exchanged).
namespace {
void single(const GciClass& X, const GciClass& Y, const GciBlocks& b, int sa, int sb, bool beta) {
  const int Ni = b.Ni, Nv = b.Nv;
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        // u counts differences in the particle's spin, o in the other. Y's pad has no partner in
        // X, so u is at least 1 and the three branches cover each pair that walk lets through.
        const int u = beta ? p.ub : p.ua, o = beta ? p.ua : p.ub;
        const int32_t *xs = beta ? p.xb : p.xa, *ys = beta ? p.yb : p.ya, *xo = beta ? p.xa : p.xb,
                      *yo = beta ? p.ya : p.yb;
        // X {0, 1, 2} against Y {0, 2, 5} with Ni = 5, the pad value: xs[0] = 1 at position 1, the
        // pad at position 2, parity 3, so sg = -1. The length less one keeps the pad out of Y's
        // string.
        if (u == 1 && o == 0)
          gci2_H0010F(p.HTX, p.HTY, p.TX, p.TY, b.Hie, b.Jie, b.Kie, beta ? p.Yb : p.Ya, beta ? p.Ya : p.Yb, xs[0],
                      p.sg, (beta ? sb : sa) - 1, beta ? sa : sb, Ni, Nv);
        else if (u == 2)
          gci2_H0010aR(p.HTX, p.HTY, p.TX, p.TY, b.Reiii, xs[0], xs[1], ys[0], p.sg, Ni, Nv);
        else if (u == 1 && o == 1)
          gci2_H0010bR(p.HTX, p.HTY, p.TX, p.TY, b.Reiii, xs[0], xo[0], yo[0], p.sg, Ni, Nv);
      },
      no_self);
}
}  // namespace

void gci2_H0010(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  single(X, Y, b, sa, sb, false);
}
void gci2_H0001(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  single(X, Y, b, sa, sb, true);
}

void gci2_H1001(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        // X has its pad in alpha and Y in beta, so each spin differs at least once. The orbitals
        // facing the pads are xb[0] and ya[0]; xa[0] and yb[0] are the pads themselves.
        if (p.ua == 1 && p.ub == 1) gci2_H1001R(p.HTX, p.HTY, p.TX, p.TY, b.Xeeii, p.xb[0], p.ya[0], p.sg, b.Ni, b.Nv);
      },
      no_self);
}

void gci2_H0020(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        // Y's two alpha pads use up both allowed differences, so the beta strings must agree and
        // xa holds the two orbitals the pads replace.
        if (p.ua == 2) gci2_H0020R(p.HTX, p.HTY, p.TX, p.TY, b.Xeeii, p.xa[0], p.xa[1], p.sg, b.Ni, b.Nv);
      },
      no_self);
}

void gci2_H0002(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        if (p.ub == 2) gci2_H0020R(p.HTX, p.HTY, p.TX, p.TY, b.Xeeii, p.xb[0], p.xb[1], p.sg, b.Ni, b.Nv);
      },
      no_self);
}

void gci2_H0011(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        if (p.ua == 1 && p.ub == 1) gci2_H0011R(p.HTX, p.HTY, p.TX, p.TY, b.Xeeii, p.xa[0], p.xb[0], p.sg, b.Ni, b.Nv);
      },
      no_self);
}

void gci2_H1011(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  const int Ni = b.Ni, Nv = b.Nv;
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        // The alpha pads of X and Y cancel, while Y's beta pad always leaves a beta difference.
        // With ub = 2, yb[0] is the internal orbital, as the pad sorts after it into yb[1].
        if (p.ua == 0 && p.ub == 1) {
          gci2_H1011F(p.HTX, p.HTY, p.TX, p.TY, b.Hie, b.Jie, b.Kie, p.Ya, p.Yb, p.xb[0], p.sg, sa - 1, sb - 1, Ni, Nv);
          gci2_H1011R(p.HTX, p.HTY, p.TX, p.TY, b.Reeei, p.xb[0], p.sg, Nv);
        } else if (p.ua == 0 && p.ub == 2) {
          gci2_H1011bR(p.HTX, p.HTY, p.TX, p.TY, b.Reiii, p.xb[0], p.xb[1], p.yb[0], p.sg, Ni, Nv);
        } else if (p.ua == 1 && p.ub == 1) {
          gci2_H1011aR(p.HTX, p.HTY, p.TX, p.TY, b.Reiii, p.xa[0], p.xb[0], p.ya[0], p.sg, Ni, Nv);
        }
      },
      no_self);
}

void gci2_H0111(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  const int Ni = b.Ni, Nv = b.Nv;
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        // Mirror case: the beta pads cancel and the alpha pad of Y remains, so ua is at least 1
        // and the orbital facing the pad is in xa.
        if (p.ua == 1 && p.ub == 0) {
          gci2_H0111F(p.HTX, p.HTY, p.TX, p.TY, b.Hie, b.Jie, b.Kie, p.Ya, p.Yb, p.xa[0], p.sg, sa - 1, sb - 1, Ni, Nv);
          gci2_H0111R(p.HTX, p.HTY, p.TX, p.TY, b.Reeei, p.xa[0], p.sg, Nv);
        } else if (p.ua == 2 && p.ub == 0) {
          gci2_H0111aR(p.HTX, p.HTY, p.TX, p.TY, b.Reiii, p.xa[0], p.xa[1], p.ya[0], p.sg, Ni, Nv);
        } else if (p.ua == 1 && p.ub == 1) {
          gci2_H0111bR(p.HTX, p.HTY, p.TX, p.TY, b.Reiii, p.xa[0], p.xb[0], p.yb[0], p.sg, Ni, Nv);
        }
      },
      no_self);
}

// One particle against a pair of the same spin: alpha (10:20) or beta (01:02).
namespace {
void creation(const GciClass& X, const GciClass& Y, const GciBlocks& b, int sa, int sb, bool beta) {
  const int Ni = b.Ni, Nv = b.Nv;
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        const int u = beta ? p.ub : p.ua, o = beta ? p.ua : p.ub;
        const int32_t *xs = beta ? p.xb : p.xa, *ys = beta ? p.yb : p.ya, *xo = beta ? p.xa : p.xb,
                      *yo = beta ? p.ya : p.yb;
        // One of Y's two pads matches the pad of X, the other faces xs[0]. With Ni = 5, X {0, 1,
        // 2, 5} and Y {0, 1, 5, 5} differ by 2 at position 2 and a pad at position 3, so sg = -1.
        if (u == 1 && o == 0) {
          gci2_H1020F(p.HTX, p.HTY, p.TX, p.TY, b.Hie, b.Jie, b.Kie, beta ? p.Yb : p.Ya, beta ? p.Ya : p.Yb, xs[0],
                      p.sg, (beta ? sb : sa) - 2, beta ? sa : sb, Ni, Nv);
          gci2_H1020R(p.HTX, p.HTY, p.TX, p.TY, b.Reeei, xs[0], p.sg, Nv);
        } else if (u == 2) {
          gci2_H1020aR(p.HTX, p.HTY, p.TX, p.TY, b.Reiii, xs[0], xs[1], ys[0], p.sg, Ni, Nv);
        } else if (u == 1 && o == 1) {
          gci2_H1020bR(p.HTX, p.HTY, p.TX, p.TY, b.Reiii, xs[0], xo[0], yo[0], p.sg, Ni, Nv);
        }
      },
      no_self);
}
}  // namespace

void gci2_H1020(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  creation(X, Y, b, sa, sb, false);
}
void gci2_H0102(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  creation(X, Y, b, sa, sb, true);
}

void gci2_H2011(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        // X has one alpha pad more than Y and Y one beta pad more than X, hence the internal
        // orbitals are Y's alpha and X's beta one.
        if (p.ua == 1 && p.ub == 1) gci2_H2011R(p.HTX, p.HTY, p.TX, p.TY, b.Xeeii, p.xb[0], p.ya[0], p.sg, b.Ni, b.Nv);
      },
      no_self);
}

void gci2_H0211(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int sa, int sb) {
  walk(
      X, Y, false, sa, sb,
      [&](const Pair& p) {
        // The reverse of 20:11: the surplus pads are Y's in alpha and X's in beta, so xa[0] and
        // yb[0] are internal.
        if (p.ua == 1 && p.ub == 1) gci2_H0211R(p.HTX, p.HTY, p.TX, p.TY, b.Xeeii, p.xa[0], p.yb[0], p.sg, b.Ni, b.Nv);
      },
      no_self);
}

// Spin-orbital forms: one string, the beta count 0.
void gsci2_H0000(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int s) {
  // With sb = 0 the beta merge compares nothing and returns 0 differences with phase +1, so only
  // the alpha branches can run.
  gci2_H0000(X, Y, b, diagonal, s, 0);
}
void gsci2_H0010(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int s) {
  single(X, Y, b, s, 0, false);
}
void gsci2_H1010(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int s) {
  // The class still counts as one alpha particle, so nA = s - 1 and nB = 0.
  gci2_H1010(X, Y, b, diagonal, s, 0);
}
void gsci2_H0020(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int s) {
  // The flag has no effect here: the routine called ignores it and walks all x for each y.
  gci2_H0020(X, Y, b, diagonal, s, 0);
}
void gsci2_H1020(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool, int s) {
  creation(X, Y, b, s, 0, false);
}
void gsci2_H2020(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int s) {
  gci2_H2020(X, Y, b, diagonal, s, 0);
}

}  // namespace qv
