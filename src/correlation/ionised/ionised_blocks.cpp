// The ionised-state blocks between the hole (1h) and the 2h1p levels, the
// Hamiltonian measured from the reference determinant:
//   <i|H|j>     = -Foo(i,j)                  (HI11, HI1T1)
//   <i|H|a;jk>  : Fvo and Rvooo              (HI1T2, its transpose HI2T1)
//   <a;ij|H|b;kl>: Fvv, Foo, Rvovo, Roooo (and Rvvoo for the closed shell)
// Spin orbitals: the products weigh the 2h1p elements 1/2, the closed shell
// 2 X(a;i,j) - X(a;j,i) (rci_SI2). Plain loops over the whole index ranges.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (CISD(I) of two
// electrons is the determinant CI of the cation; the closed-shell states are
// spin-orbital ones, their densities derivatives of their energies).
#include "correlation/ionised/ionised_blocks.hpp"

#include <cstdint>

namespace qv {

namespace {

// The particle index runs fastest, then the first hole, then the second. With No = 3 and Nv = 4,
// element (a,i,j) = (1,2,1) sits at 1 + 4 * (2 + 3) = 21. Both products are formed in 64 bits, so
// large index ranges do not overflow int.
inline int64_t x2(int a, int i, int j, int No, int Nv) { return a + int64_t{Nv} * (i + int64_t{No} * j); }

}  // namespace

// P holds No(No+1)/2 doubles and is overwritten, unlike the accumulating kernels below. Only
// Foo(j,i) with j <= i is read, so one triangle of Foo stands for the whole matrix. Element (i,j)
// = (2,1) lands at 1 + 2 * 3 / 2 = 4.
void sci_HI11(double* P, const double* Foo, int No) {
  for (int i = 0; i < No; ++i)
    for (int j = 0; j <= i; ++j) P[j + int64_t{i} * (i + 1) / 2] = -Foo[j + int64_t{No} * i];
}
void rci_HI11(double* P, const double* Foo, int No) { sci_HI11(P, Foo, No); }

// Adds -Foo X1 to R1, the unpacked counterpart of sci_HI11. R1 must not overlap X1, because R1[i]
// is updated while later rows still have to read the whole of X1.
void sci_HI1T1(double* R1, const double* X1, const double* Foo, int No) {
  for (int i = 0; i < No; ++i) {
    double s = 0.0;
    for (int j = 0; j < No; ++j) s += Foo[i + int64_t{No} * j] * X1[j];
    R1[i] -= s;
  }
}
// Sums over the first index of Foo, which is contiguous in memory, where sci_HI1T1 sums over the
// second; the two agree when Foo is symmetric. uci_HI1T1 calls this version once per spin.
void rci_HI1T1(double* R1, const double* X1, const double* Foo, int No) {
  for (int i = 0; i < No; ++i) {
    double s = 0.0;
    for (int j = 0; j < No; ++j) s += Foo[j + int64_t{No} * i] * X1[j];
    R1[i] -= s;
  }
}

void sci_HI1T2(double* R1, const double* X2, const double* Fvo, const double* Rvooo, int No, int Nv) {
  const int64_t o = No, v = Nv;
  for (int i = 0; i < No; ++i) {
    double s = 0.0;
    // The minus sign comes from the hole order: X2(a;i,j) has the free hole first, and by
    // antisymmetry -X2(a;i,j) = X2(a;j,i), the form that hole_from_2h1p adds with a plus sign.
    for (int j = 0; j < No; ++j)
      for (int a = 0; a < Nv; ++a) s -= Fvo[a + v * j] * X2[x2(a, i, j, No, Nv)];
    double t = 0.0;
    // The sum takes both (j,k) and (k,j). With both factors antisymmetric in that pair the two
    // products are equal, so each pair is counted twice and the 0.5 below removes the double
    // count.
    for (int k = 0; k < No; ++k)
      for (int j = 0; j < No; ++j)
        for (int a = 0; a < Nv; ++a) t += Rvooo[a + v * (i + o * (j + o * k))] * X2[x2(a, j, k, No, Nv)];
    R1[i] += s - 0.5 * t;
  }
}
void rci_HI1T2(double* R1, const double* X2, const double* Fvo, const double* Rvooo, int No, int Nv) {
  const int64_t o = No, v = Nv;
  for (int i = 0; i < No; ++i) {
    double s = 0.0;
    // The weight 2 X(a;j,i) - X(a;i,j) is the spin sum: the same-spin part gives X(a;j,i) -
    // X(a;i,j) and the opposite-spin part X(a;j,i). The free hole i stands last here, as the
    // ionised orbital, so swapping the two arguments would change the result and not just its
    // sign.
    for (int j = 0; j < No; ++j)
      for (int a = 0; a < Nv; ++a)
        s += Fvo[a + v * j] * (2.0 * X2[x2(a, j, i, No, Nv)] - X2[x2(a, i, j, No, Nv)]);
    // No factor 0.5 here: the closed-shell holes j and k are distinguishable, so (j,k) and (k,j)
    // are different terms. The spin weight follows the same pattern as above.
    for (int k = 0; k < No; ++k)
      for (int j = 0; j < No; ++j)
        for (int a = 0; a < Nv; ++a)
          s -= Rvooo[a + v * (i + o * (j + o * k))] * (2.0 * X2[x2(a, j, k, No, Nv)] - X2[x2(a, k, j, No, Nv)]);
    R1[i] += s;
  }
}

void sci_HI2T1(double* R2, const double* X1, const double* Fvo, const double* Rvooo, int No, int Nv) {
  const int64_t o = No, v = Nv;
  // Only i <= j is computed and the other half is mirrored, so whatever R2 held at i > j is
  // discarded. An accumulator passed in must therefore carry its full content at i <= j.
  for (int j = 0; j < No; ++j)
    for (int i = 0; i <= j; ++i)
      for (int a = 0; a < Nv; ++a) {
        // Starts from the accumulated value, since the result is assigned below rather than added.
        // The two Fvo terms are one product antisymmetrised in i and j, which keeps the mirrored
        // image consistent.
        double x = R2[x2(a, i, j, No, Nv)] + X1[j] * Fvo[a + v * i] - X1[i] * Fvo[a + v * j];
        for (int l = 0; l < No; ++l) x -= Rvooo[a + v * (l + o * (i + o * j))] * X1[l];
        // Two equal holes cannot occur in an antisymmetric vector. Clearing x also wipes anything
        // the accumulator held on the diagonal.
        if (i == j) x = 0.0;
        R2[x2(a, i, j, No, Nv)] = x;
        R2[x2(a, j, i, No, Nv)] = -x;
      }
}
// Visits every ordered pair (i,j) and adds in place without mirroring, because R2(a;i,j) and
// R2(a;j,i) are independent here. For the same reason the Fvo term has no exchanged partner: X1
// always supplies the last hole j.
void rci_HI2T1(double* R2, const double* X1, const double* Fvo, const double* Rvooo, int No, int Nv) {
  const int64_t o = No, v = Nv;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) {
        double x = X1[j] * Fvo[a + v * i];
        for (int l = 0; l < No; ++l) x -= Rvooo[a + v * (l + o * (i + o * j))] * X1[l];
        R2[x2(a, i, j, No, Nv)] += x;
      }
}

void sci_HI2T2(double* R2, const double* X2, const double* Foo, const double* Fvv, const double* Roooo,
               const double* Rvovo, int No, int Nv) {
  // R2 and X2 must be separate arrays: elements of R2 are stored inside the loops while the
  // contractions still read X2 at other particles and holes.
  const int64_t o = No, v = Nv;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i <= j; ++i)
      for (int a = 0; a < Nv; ++a) {
        double x = R2[x2(a, i, j, No, Nv)];
        for (int e = 0; e < Nv; ++e) x += Fvv[a + v * e] * X2[x2(e, i, j, No, Nv)];
        // Each hole is replaced in turn, l taking the place of i and then of j. The minus sign is
        // that of the hole energies, as in -Foo for the single-hole block.
        for (int l = 0; l < No; ++l)
          x -= Foo[i + o * l] * X2[x2(a, l, j, No, Nv)] + Foo[j + o * l] * X2[x2(a, i, l, No, Nv)];
        // The particle and one hole change together, (e,l) going to (a,i) with j a spectator, then
        // to (a,j) with i a spectator. The second term is the first with the holes exchanged, so x
        // changes sign with them.
        for (int l = 0; l < No; ++l)
          for (int e = 0; e < Nv; ++e)
            x -= Rvovo[e + v * (i + o * (a + v * l))] * X2[x2(e, l, j, No, Nv)] +
                 Rvovo[e + v * (j + o * (a + v * l))] * X2[x2(e, i, l, No, Nv)];
        // Both holes change at once. The unrestricted sum over (l,m) meets each pair twice, hence
        // a separate total that is halved before it joins x.
        double y = 0.0;
        for (int l = 0; l < No; ++l)
          for (int m = 0; m < No; ++m) y += Roooo[m + o * (l + o * (i + o * j))] * X2[x2(a, m, l, No, Nv)];
        x += 0.5 * y;
        if (i == j) x = 0.0;
        R2[x2(a, i, j, No, Nv)] = x;
        R2[x2(a, j, i, No, Nv)] = -x;
      }
}
void rci_HI2T2(double* R2, const double* X2, const double* Foo, const double* Fvv, const double* Roooo,
               const double* Rvovo, const double* Rvvoo, int No, int Nv) {
  const int64_t o = No, v = Nv;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) {
        double x = 0.0;
        for (int e = 0; e < Nv; ++e) x += Fvv[a + v * e] * X2[x2(e, i, j, No, Nv)];
        for (int l = 0; l < No; ++l)
          x -= Foo[i + o * l] * X2[x2(a, l, j, No, Nv)] + Foo[j + o * l] * X2[x2(a, i, l, No, Nv)];
        // Only the hole i carries the Rvvoo term, since a and i form the pair that can couple to
        // another closed-shell pair (e,l); its factor 2 is the sum over the two spins of that
        // pair. The Rvovo terms act on both holes but have no such spin sum, so they take X2
        // unweighted.
        for (int l = 0; l < No; ++l)
          for (int e = 0; e < Nv; ++e)
            x += Rvvoo[e + v * (a + v * (l + o * i))] *
                     (2.0 * X2[x2(e, l, j, No, Nv)] - X2[x2(e, j, l, No, Nv)]) -
                 Rvovo[e + v * (i + o * (a + v * l))] * X2[x2(e, l, j, No, Nv)] -
                 Rvovo[e + v * (j + o * (a + v * l))] * X2[x2(e, i, l, No, Nv)];
        // m passes to i and l to j, as the positions in Roooo(l,m,j,i) show. The holes are
        // distinguishable, so the full sum counts each term once and no 0.5 appears, unlike in
        // sci_HI2T2.
        for (int l = 0; l < No; ++l)
          for (int m = 0; m < No; ++m) x += Roooo[l + o * (m + o * (j + o * i))] * X2[x2(a, m, l, No, Nv)];
        R2[x2(a, i, j, No, Nv)] += x;
      }
}

}  // namespace qv

namespace qv {

void uci_HI11(double* P, const double* Fooa, const double* Foob, int Noa, int Nob) {
  const int N = Noa + Nob;
  // Alpha holes take rows 0 to Noa - 1 and beta holes follow, in one packed triangle of dimension
  // Noa + Nob. The mixed rectangle is written as explicit zeros, so P needs no clearing
  // beforehand. With Noa = 2 and Nob = 1, row 2 is 0, 0, -Foob(0,0) at positions 3 to 5.
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      double x = 0.0;
      // Testing i alone is enough for the alpha block, since j <= i puts j below Noa as well. A
      // beta row with j < Noa matches neither branch and keeps the zero.
      if (i < Noa) x = -Fooa[j + int64_t{Noa} * i];
      else if (j >= Noa) x = -Foob[(j - Noa) + int64_t{Nob} * (i - Noa)];
      P[j + int64_t{i} * (i + 1) / 2] = x;
    }
}

void uci_HI1T1(double* R1a, double* R1b, const double* X1a, const double* X1b, const double* Fooa, const double* Foob,
               int Noa, int Nob) {
  // Foo does not mix spins, so the two hole vectors are independent and the single-spin kernel
  // serves for each.
  rci_HI1T1(R1a, X1a, Fooa, Noa);
  rci_HI1T1(R1b, X1b, Foob, Nob);
}

namespace {

// One spin sector of uci_HI1T2: holes of spin p (No), the same-spin block
// X2pp (Nv particles) and the mixed block X2qp (particle and first hole of
// spin q: Nw, Nq), Rvooopp and Rvoooqp.
void hole_from_2h1p(double* R1, const double* X2pp, const double* X2qp, const double* Fvop, const double* Fvoq,
                    const double* Rpp, const double* Rqp, int No, int Nq, int Nv, int Nw) {
  const int64_t o = No, q = Nq, v = Nv, w = Nw;
  for (int i = 0; i < No; ++i) {
    // s gathers the terms that count once, t the same-spin Rvooo term that counts each hole pair
    // twice. Only t is halved at the end.
    double s = 0.0, t = 0.0;
    for (int j = 0; j < No; ++j)
      for (int a = 0; a < Nv; ++a) s += Fvop[a + v * j] * X2pp[a + v * (j + o * i)];
    for (int j = 0; j < Nq; ++j)
      for (int b = 0; b < Nw; ++b) s += Fvoq[b + w * j] * X2qp[b + w * (j + q * i)];
    for (int k = 0; k < No; ++k)
      for (int j = 0; j < No; ++j)
        for (int a = 0; a < Nv; ++a) t += Rpp[a + v * (i + o * (j + o * k))] * X2pp[a + v * (j + o * k)];
    // This goes into s at full weight: j and k have different spins and different ranges, so no
    // pair is met twice. Halving it along with t would lose half of the mixed coupling.
    for (int k = 0; k < No; ++k)
      for (int j = 0; j < Nq; ++j)
        for (int b = 0; b < Nw; ++b) s -= Rqp[b + w * (i + o * (j + q * k))] * X2qp[b + w * (j + q * k)];
    R1[i] += s - 0.5 * t;
  }
}

// The same-spin 2h1p block from the hole vector of its spin.
void same_spin_from_hole(double* R2, const double* X1, const double* Fvo, const double* Rvooo, int No, int Nv) {
  const int64_t o = No, v = Nv;
  // Every ordered pair is computed and added, with no mirroring as in sci_HI2T1. Antisymmetry of
  // the result thus rests on Rvooo being antisymmetric in its last two indices and on R2 being
  // antisymmetric on entry; at i == j the two Fvo products cancel.
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) {
        double x = X1[j] * Fvo[a + v * i] - X1[i] * Fvo[a + v * j];
        for (int l = 0; l < No; ++l) x -= Rvooo[a + v * (l + o * (i + o * j))] * X1[l];
        R2[a + v * (i + o * j)] += x;
      }
}

// The mixed block R2pq(a;i,j) (a, i of spin p; j of spin q) from X1q:
// X1q(j) Fvop(a,i) - sum_l Rvooopq(a,l,i,j) X1q(l).
void mixed_from_hole(double* R2, const double* X1q, const double* Fvop, const double* Rpq, int Np, int Nq, int Nv) {
  const int64_t p = Np, q = Nq, v = Nv;
  // The holes differ in spin, so there is no exchanged Fvo term and the ranges of i and j are Np
  // and Nq. The summed hole l has the spin of X1q, which sets the stride q inside Rpq.
  for (int j = 0; j < Nq; ++j)
    for (int i = 0; i < Np; ++i)
      for (int a = 0; a < Nv; ++a) {
        double x = X1q[j] * Fvop[a + v * i];
        for (int l = 0; l < Nq; ++l) x -= Rpq[a + v * (l + q * (i + p * j))] * X1q[l];
        R2[a + v * (i + p * j)] += x;
      }
}

}  // namespace

void uci_HI1T2(double* R1a, double* R1b, const double* X2aa, const double* X2bb, const double* X2ab,
               const double* X2ba, const double* Fvoa, const double* Fvob, const double* Rvoooaa,
               const double* Rvooobb, const double* Rvoooab, const double* Rvoooba, int Noa, int Nob, int Nva,
               int Nvb) {
  // The mixed block paired with each R1 is the one whose last hole has that spin: X2ba for alpha,
  // X2ab for beta. The second call is the first with all spin labels exchanged, dimensions
  // included.
  hole_from_2h1p(R1a, X2aa, X2ba, Fvoa, Fvob, Rvoooaa, Rvoooba, Noa, Nob, Nva, Nvb);
  hole_from_2h1p(R1b, X2bb, X2ab, Fvob, Fvoa, Rvooobb, Rvoooab, Nob, Noa, Nvb, Nva);
}

void uci_HI2T1(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* X1a, const double* X1b,
               const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
               const double* Rvoooab, const double* Rvoooba, int Noa, int Nob, int Nva, int Nvb) {
  same_spin_from_hole(R2aa, X1a, Fvoa, Rvoooaa, Noa, Nva);
  same_spin_from_hole(R2bb, X1b, Fvob, Rvooobb, Nob, Nvb);
  // Here the last hole comes from X1, so the beta vector feeds R2ab and the alpha vector feeds
  // R2ba. This is the transpose of the pairing in uci_HI1T2.
  mixed_from_hole(R2ab, X1b, Fvoa, Rvoooab, Noa, Nob, Nva);
  mixed_from_hole(R2ba, X1a, Fvob, Rvoooba, Nob, Noa, Nvb);
}

void uci_HI2T2(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* X2aa, const double* X2bb,
               const double* X2ab, const double* X2ba, const double* Fooa, const double* Foob, const double* Fvva,
               const double* Fvvb, const double* Rooooaa, const double* Roooobb, const double* Rooooab,
               const double* Rvovoaa, const double* Rvovobb, const double* Rvovoab, const double* Rvovoba,
               const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // Xaa and Xab share the strides va and oa, as Xbb and Xba share vb and ob; just the range of the
  // last hole differs. Passing the wrong one of a pair still compiles, so the loop bounds on l and
  // j have to match the accessor.
  auto Xaa = [&](int a, int i, int j) { return X2aa[a + va * (i + oa * j)]; };
  auto Xbb = [&](int b, int i, int j) { return X2bb[b + vb * (i + ob * j)]; };
  auto Xab = [&](int a, int i, int j) { return X2ab[a + va * (i + oa * j)]; };  // i alpha, j beta
  auto Xba = [&](int b, int i, int j) { return X2ba[b + vb * (i + ob * j)]; };  // i beta, j alpha
  // Rvvooab(a,e,i,l): a, i alpha; e, l beta.
  auto Vab = [&](int a, int e, int i, int l) { return Rvvooab[a + va * (e + vb * (i + oa * l))]; };
  for (int j = 0; j < Noa; ++j)
    for (int i = 0; i < Noa; ++i)
      for (int a = 0; a < Nva; ++a) {
        // x and y are kept apart because only y, the sum over both orders of (l,m), needs the
        // factor 0.5 when they are added to R2aa.
        double x = 0.0, y = 0.0;
        for (int e = 0; e < Nva; ++e) x += Fvva[a + va * e] * Xaa(e, i, j);
        for (int l = 0; l < Noa; ++l) x -= Fooa[i + oa * l] * Xaa(a, l, j) + Fooa[j + oa * l] * Xaa(a, i, l);
        for (int l = 0; l < Noa; ++l)
          for (int e = 0; e < Nva; ++e)
            x -= Rvovoaa[e + va * (i + oa * (a + va * l))] * Xaa(e, l, j) +
                 Rvovoaa[e + va * (j + oa * (a + va * l))] * Xaa(e, i, l);
        // A beta pair (e,l) turns into an alpha pair (a,i) or (a,j), which is how X2ba reaches
        // R2aa. The second term exchanges i and j with a minus sign; without it R2aa would not
        // stay antisymmetric.
        for (int l = 0; l < Nob; ++l)
          for (int e = 0; e < Nvb; ++e) x += Vab(a, e, i, l) * Xba(e, l, j) - Vab(a, e, j, l) * Xba(e, l, i);
        for (int l = 0; l < Noa; ++l)
          for (int m = 0; m < Noa; ++m) y += Rooooaa[m + oa * (l + oa * (i + oa * j))] * Xaa(a, m, l);
        R2aa[a + va * (i + oa * j)] += x + 0.5 * y;
      }
  for (int j = 0; j < Nob; ++j)
    for (int i = 0; i < Nob; ++i)
      for (int b = 0; b < Nvb; ++b) {
        double x = 0.0, y = 0.0;
        for (int e = 0; e < Nvb; ++e) x += Fvvb[b + vb * e] * Xbb(e, i, j);
        for (int l = 0; l < Nob; ++l) x -= Foob[i + ob * l] * Xbb(b, l, j) + Foob[j + ob * l] * Xbb(b, i, l);
        for (int l = 0; l < Nob; ++l)
          for (int e = 0; e < Nvb; ++e)
            x -= Rvovobb[e + vb * (i + ob * (b + vb * l))] * Xbb(e, l, j) +
                 Rvovobb[e + vb * (j + ob * (b + vb * l))] * Xbb(e, i, l);
        // Vab expects alpha in its first and third places and beta in the second and fourth. The
        // summed pair (e,l) is alpha now, so it moves to the places that (a,i) held in the alpha
        // block.
        for (int l = 0; l < Noa; ++l)
          for (int e = 0; e < Nva; ++e) x += Vab(e, b, l, i) * Xab(e, l, j) - Vab(e, b, l, j) * Xab(e, l, i);
        for (int l = 0; l < Nob; ++l)
          for (int m = 0; m < Nob; ++m) y += Roooobb[m + ob * (l + ob * (i + ob * j))] * Xbb(b, m, l);
        R2bb[b + vb * (i + ob * j)] += x + 0.5 * y;
      }
  // R2ab(a;i,j): a, i alpha; j beta.
  for (int j = 0; j < Nob; ++j)
    for (int i = 0; i < Noa; ++i)
      for (int a = 0; a < Nva; ++a) {
        // The mixed blocks have no second total to halve: the holes of Rooooab have different
        // spins, so each (m,l) occurs once in the sum. They are not antisymmetrised either, and
        // every term is written for i or for j separately.
        double x = 0.0;
        for (int e = 0; e < Nva; ++e) x += Fvva[a + va * e] * Xab(e, i, j);
        for (int l = 0; l < Noa; ++l) x -= Fooa[i + oa * l] * Xab(a, l, j);
        for (int l = 0; l < Nob; ++l) x -= Foob[j + ob * l] * Xab(a, i, l);
        // Same-spin ring on the alpha hole i, with the beta hole j a spectator. The hole j has its
        // own term with Rvovoab next, where the summed l is beta.
        for (int l = 0; l < Noa; ++l)
          for (int e = 0; e < Nva; ++e) x -= Rvovoaa[e + va * (i + oa * (a + va * l))] * Xab(e, l, j);
        // Rvovoab(e,j,a,l): e, a alpha; j, l beta.
        for (int l = 0; l < Nob; ++l)
          for (int e = 0; e < Nva; ++e) x -= Rvovoab[e + va * (j + ob * (a + va * l))] * Xab(e, i, l);
        // The alpha pair (a,i) is exchanged for a beta pair (e,l), leaving two beta holes, hence
        // X2bb. There is no partner with i and j swapped, since a and j have different spins and
        // cannot form such a pair.
        for (int l = 0; l < Nob; ++l)
          for (int e = 0; e < Nvb; ++e) x += Vab(a, e, i, l) * Xbb(e, l, j);
        // Rooooab(m,l,i,j): m, i alpha; l, j beta.
        for (int l = 0; l < Nob; ++l)
          for (int m = 0; m < Noa; ++m) x += Rooooab[m + oa * (l + ob * (i + oa * j))] * Xab(a, m, l);
        R2ab[a + va * (i + oa * j)] += x;
      }
  // R2ba(b;i,j): b, i beta; j alpha.
  for (int j = 0; j < Noa; ++j)
    for (int i = 0; i < Nob; ++i)
      for (int b = 0; b < Nvb; ++b) {
        double x = 0.0;
        for (int e = 0; e < Nvb; ++e) x += Fvvb[b + vb * e] * Xba(e, i, j);
        for (int l = 0; l < Nob; ++l) x -= Foob[i + ob * l] * Xba(b, l, j);
        for (int l = 0; l < Noa; ++l) x -= Fooa[j + oa * l] * Xba(b, i, l);
        // Counterpart of the alpha ring in R2ab with the spins exchanged: the beta hole i changes
        // with the particle, and the alpha hole j follows in the Rvovoba term.
        for (int l = 0; l < Nob; ++l)
          for (int e = 0; e < Nvb; ++e) x -= Rvovobb[e + vb * (i + ob * (b + vb * l))] * Xba(e, l, j);
        // Rvovoba(e,j,b,l): e, b beta; j, l alpha.
        for (int l = 0; l < Noa; ++l)
          for (int e = 0; e < Nvb; ++e) x -= Rvovoba[e + vb * (j + oa * (b + vb * l))] * Xba(e, i, l);
        // Links R2ba to X2aa, the reverse of the X2ba term in R2aa, so the two must keep the same
        // sign and index order of Vab for the block to stay symmetric.
        for (int l = 0; l < Noa; ++l)
          for (int e = 0; e < Nva; ++e) x += Vab(e, b, l, i) * Xaa(e, l, j);
        // Rooooab(l,m,j,i): l, j alpha; m, i beta.
        for (int l = 0; l < Noa; ++l)
          for (int m = 0; m < Nob; ++m) x += Rooooab[l + oa * (m + ob * (j + oa * i))] * Xba(b, m, l);
        // All four outputs are added to and depend on the X2 blocks alone, so the order of the
        // four loop nests does not matter as long as no output overlaps an input.
        R2ba[b + vb * (i + ob * j)] += x;
      }
}

}  // namespace qv
