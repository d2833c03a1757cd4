// Density contributions bilinear in two excitation vectors. Each block is
// the derivative, with respect to the stored Fock or integral elements, of
// the energy its driver assembles from these vectors; where a block holds
// one integral several times over, the formulas spread the derivative over
// the copies, whence the factors 1/4, 1/8 and 1/16 of the spin-orbital and
// unrestricted forms. The restricted forms use the spin-adapted
// combination Xt(a,b,i,j) = 2 X(a,b,i,j) - X(b,a,i,j).
//
// Tests: tests/correlation/amplitude_terms/density_terms_test.cpp (the
// contraction of each kernel's blocks with a random Hamiltonian equals the
// energy formed from the same vectors by the H-times-T kernels; unit
// vectors; the spin forms against each other).
#include "correlation/amplitude_terms/density_terms.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// The spin-orbital singles-singles terms with weight w on each (1 for the
// spin-orbital and unrestricted forms, 2 for the spin-summed restricted
// one-particle blocks): Doo, Dvv, and Pvovo where given.
void singles_singles(const double* X, const double* Y, double* Doo, double* Dvv, double* Pvovo, Index no, Index nv,
                     double w) {
  // With X = Y the two products in s coincide, so the 0.5 restores a single X(a,i) X(a,j); for X
  // different from Y they make the block symmetric in i and j. One orbital of each kind, X = Y =
  // 0.1 and w = 1 give s = 0.02 and Doo -= 0.01.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      double s = 0;
      for (Index a = 0; a < nv; ++a) s += X[at2(a, i, nv)] * Y[at2(a, j, nv)] + Y[at2(a, i, nv)] * X[at2(a, j, nv)];
      Doo[at2(i, j, no)] -= 0.5 * w * s;
    }
  // This mirrors the occupied block with the opposite sign. The traces of Doo and Dvv change by -w
  // and +w times the sum of X(a,i) Y(a,i), so their total stays as it was.
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index i = 0; i < no; ++i) s += X[at2(a, i, nv)] * Y[at2(b, i, nv)] + Y[at2(a, i, nv)] * X[at2(b, i, nv)];
      Dvv[at2(a, b, nv)] += 0.5 * w * s;
    }
  // The test comes after the one-particle loops, so a null Pvovo still leaves Doo and Dvv updated;
  // those two are written without a test.
  if (!Pvovo) return;
  // The amplitudes pair a with j and b with i, crosswise to the storage order (a,i,b,j).
  // Exchanging (a,i) with (b,j) swaps the two products and leaves the value unchanged.
  for (Index j = 0; j < no; ++j)
    for (Index b = 0; b < nv; ++b)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a)
          Pvovo[at4(a, i, b, j, nv, no, nv)] -=
              0.5 * w * (X[at2(a, j, nv)] * Y[at2(b, i, nv)] + Y[at2(a, j, nv)] * X[at2(b, i, nv)]);
}

// The spin-orbital singles-doubles terms of one spin block.
void singles_doubles(const double* X1, const double* Y2, double* Dvo, double* Pvooo, double* Pvvvo, Index no,
                     Index nv) {
  // Y2 has to be antisymmetric in a,b and in i,j: the loops below put the contracted virtual first
  // and count on the sign that this brings. None of the three output blocks is tested for null.
  auto y = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      // Swapping both index pairs costs two sign changes, so y(b,a,j,i) equals y(a,b,i,j) and the
      // term enters with a plus sign.
      double s = 0;
      for (Index j = 0; j < no; ++j)
        for (Index b = 0; b < nv; ++b) s += X1[at2(b, j, nv)] * y(b, a, j, i);
      Dvo[at2(a, i, nv)] += s;
    }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          // The contracted b stands first in y. Moving it to second place would flip the sign,
          // which is why the mixed-spin and restricted versions of this term, written with b
          // second, subtract.
          double s = 0;
          for (Index b = 0; b < nv; ++b) s += X1[at2(b, i, nv)] * y(b, a, j, k);
          Pvooo[at4(a, i, j, k, nv, no, no)] += 0.5 * s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          // The element inherits antisymmetry in a and b from y, so (a,b,c,i) and (b,a,c,i) hold
          // opposite values, each with weight 0.5.
          double s = 0;
          for (Index j = 0; j < no; ++j) s += X1[at2(c, j, nv)] * y(a, b, j, i);
          Pvvvo[at4(a, b, c, i, nv, nv, nv)] += 0.5 * s;
        }
}

// The spin-orbital doubles-doubles terms of one spin block (antisymmetric
// X2, Y2): Doo, Dvv, and Poooo, Pvovo, Pvvvv where given.
void doubles_doubles(const double* X2, const double* Y2, double* Doo, double* Dvv, double* Poooo, double* Pvovo,
                     double* Pvvvv, Index no, Index nv) {
  // Sums here run over full index ranges, not over unique pairs. The prefactors assume the
  // resulting double counting, so amplitudes stored for a < b or i < j alone would give wrong
  // weights.
  auto x = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto y = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      // The 0.25 is a half for the two X, Y orderings times a half for the pair a,b, which the sum
      // meets in both orders with equal products. The spectator k sits in the same place in both
      // factors, so its sign cancels.
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) s += x(a, b, k, i) * y(a, b, k, j) + y(a, b, k, i) * x(a, b, k, j);
      Doo[at2(i, j, no)] -= 0.25 * s;
    }
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a < nv; ++a) {
      // Here k,l is the pair met twice, hence again 0.25. The trace gained by Dvv equals the trace
      // lost by Doo.
      double s = 0;
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k)
          for (Index c = 0; c < nv; ++c) s += x(a, c, k, l) * y(b, c, k, l) + y(a, c, k, l) * x(b, c, k, l);
      Dvv[at2(a, b, nv)] += 0.25 * s;
    }
  if (Poooo)
    for (Index l = 0; l < no; ++l)
      for (Index k = 0; k < no; ++k)
        for (Index j = 0; j < no; ++j)
          for (Index i = 0; i < no; ++i) {
            // Worked case: two occupied and two virtual orbitals with the single independent
            // amplitude X = Y = 0.2. For (0,1,0,1), s adds two orders of a,b and two products, 4 x
            // 0.04 = 0.16, and the element gains 0.01. The copies with i,j or k,l exchanged gain
            // the same size, with a minus sign for one exchange.
            double s = 0;
            for (Index b = 0; b < nv; ++b)
              for (Index a = 0; a < nv; ++a) s += x(a, b, k, l) * y(a, b, i, j) + y(a, b, k, l) * x(a, b, i, j);
            Poooo[at4(i, j, k, l, no, no, no)] += s / 16;
          }
  if (Pvovo)
    for (Index j = 0; j < no; ++j)
      for (Index b = 0; b < nv; ++b)
        for (Index i = 0; i < no; ++i)
          for (Index a = 0; a < nv; ++a) {
            // The summed c and k belong to different index pairs, so no term is met twice and the
            // 0.5 accounts just for the two X, Y orderings. As in the singles term, b goes with i
            // and a with j.
            double s = 0;
            for (Index k = 0; k < no; ++k)
              for (Index c = 0; c < nv; ++c) s += x(b, c, i, k) * y(a, c, j, k) + y(b, c, i, k) * x(a, c, j, k);
            Pvovo[at4(a, i, b, j, nv, no, nv)] -= 0.5 * s;
          }
  if (Pvvvv)
    for (Index d = 0; d < nv; ++d)
      for (Index c = 0; c < nv; ++c)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) {
            // This is the Poooo term with occupied and virtual roles exchanged. It takes on the
            // order of nv^4 no^2 multiplications, the heaviest loop here once virtuals outnumber
            // occupied orbitals, so passing null where the block is not needed saves real time.
            double s = 0;
            for (Index j = 0; j < no; ++j)
              for (Index i = 0; i < no; ++i) s += x(c, d, i, j) * y(a, b, i, j) + y(c, d, i, j) * x(a, b, i, j);
            Pvvvv[at4(a, b, c, d, nv, nv, nv)] += s / 16;
          }
}

// The restricted doubles-doubles one-particle blocks, scaled by f; Doo and
// Dvv each where given.
void restricted_one_particle(const double* X2, const double* Y2, double* Doo, double* Dvv, double f, Index no,
                             Index nv) {
  auto x = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto y = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  // One factor of each product carries the spin-adapted combination and the other stays plain;
  // adapting both would count the exchange part twice.
  auto yt = [&](Index a, Index b, Index i, Index j) { return 2.0 * y(a, b, i, j) - y(b, a, i, j); };
  if (Doo)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i) {
        // Adding both X, Y orderings makes the block symmetric in i and j. With one orbital of
        // each kind and X = Y = 0.1, yt is 0.2 - 0.1 = 0.1 and s is 0.02, so f = 1 takes 0.02 from
        // Doo.
        double s = 0;
        for (Index k = 0; k < no; ++k)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a) s += x(a, b, k, i) * yt(a, b, k, j) + yt(a, b, k, i) * x(a, b, k, j);
        Doo[at2(i, j, no)] -= f * s;
      }
  if (Dvv)
    for (Index b = 0; b < nv; ++b)
      for (Index a = 0; a < nv; ++a) {
        // The kept index a or b is first in both factors and c second, so the 2 and -1 parts of yt
        // stay in their places. In the one-orbital case above Dvv gains the 0.02 that Doo loses.
        double s = 0;
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < no; ++k)
            for (Index c = 0; c < nv; ++c) s += x(a, c, k, l) * yt(b, c, k, l) + yt(a, c, k, l) * x(b, c, k, l);
        Dvv[at2(a, b, nv)] += f * s;
      }
}

}  // namespace

void sci_D1T1(const double* X1, const double* Y1, double* Doo, double* Dvv, double* Pvovo, int No, int Nv) {
  singles_singles(X1, Y1, Doo, Dvv, Pvovo, No, Nv, 1.0);
}

void uci_D11(const double* X1a, const double* X1b, const double* Y1a, const double* Y1b, double* Dooa, double* Doob,
             double* Dvva, double* Dvvb, double* Pvovoaa, double* Pvovobb, double* Pvvooab, int Noa, int Nob, int Nva,
             int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // The two same-spin calls pass their Pvovo pointers on, so a null there skips that term, whereas
  // the mixed Pvvooab below is written without a test.
  singles_singles(X1a, Y1a, Dooa, Dvva, Pvovoaa, oa, va, 1.0);
  singles_singles(X1b, Y1b, Doob, Dvvb, Pvovobb, ob, vb, 1.0);
  // This product pairs a with i and b with j, unlike the crosswise pairing in Pvovo, because each
  // excitation stays within its own spin. With X = Y the two products coincide and the element
  // gains 0.5 X1a(a,i) X1b(b,j).
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a)
          Pvvooab[at4(a, b, i, j, va, vb, oa)] +=
              0.25 * (X1a[at2(a, i, va)] * Y1b[at2(b, j, vb)] + Y1a[at2(a, i, va)] * X1b[at2(b, j, vb)]);
}

void rci_D11(const double* X1, const double* Y1, double* Doo, double* Dvv, double* Pvovo, double* Pvvoo, int No,
             int Nv) {
  const Index no = No, nv = Nv;
  // Pvovo is handed on just when Pvvoo is present. In the reverse case, Pvvoo given and Pvovo
  // null, the helper skips Pvovo and the loop below still runs.
  singles_singles(X1, Y1, Doo, Dvv, Pvvoo ? Pvovo : nullptr, no, nv, 2.0);
  if (!Pvvoo) return;
  // For one orbital of each kind and X = Y = 0.1 the weight 2 gives Doo -= 0.02, Dvv += 0.02 and
  // Pvovo -= 0.02, while this loop adds 2 x 0.02 = 0.04 to Pvvoo.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a)
          Pvvoo[at4(a, b, i, j, nv, nv, no)] +=
              2.0 * (X1[at2(a, i, nv)] * Y1[at2(b, j, nv)] + Y1[at2(a, i, nv)] * X1[at2(b, j, nv)]);
}

void sci_D1T2(const double* X1, const double* Y2, double* Dvo, double* Pvooo, double* Pvvvo, int No, int Nv) {
  singles_doubles(X1, Y2, Dvo, Pvooo, Pvvvo, No, Nv);
}

void uci_D12(const double* X1a, const double* X1b, const double* Y2aa, const double* Y2bb, const double* Y2ab,
             double* Dvoa, double* Dvob, double* Pvoooaa, double* Pvooobb, double* Pvoooab, double* Pvoooba,
             double* Pvvvoaa, double* Pvvvobb, double* Pvvvoab, double* Pvvvoba, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  auto yab = [&](Index a, Index b, Index i, Index j) { return Y2ab[at4(a, b, i, j, va, vb, oa)]; };
  // Dvoa and Dvob receive their same-spin part here and their opposite-spin part in the loops that
  // follow. Both steps add, so their order does not matter, but dropping either leaves the block
  // incomplete.
  singles_doubles(X1a, Y2aa, Dvoa, Pvoooaa, Pvvvoaa, oa, va);
  singles_doubles(X1b, Y2bb, Dvob, Pvooobb, Pvvvobb, ob, vb);
  // The opposite-spin terms through Y2ab (a, i alpha; b, j beta).
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      // The beta singles contract with the beta half of Y2ab. No pair is counted twice, so the
      // weight is 1, as in the same-spin part.
      double s = 0;
      for (Index j = 0; j < ob; ++j)
        for (Index b = 0; b < vb; ++b) s += X1b[at2(b, j, vb)] * yab(a, b, i, j);
      Dvoa[at2(a, i, va)] += s;
    }
  for (Index j = 0; j < ob; ++j)
    for (Index b = 0; b < vb; ++b) {
      // The same Y2ab serves the beta block by summing over its alpha half, so no separate
      // beta-alpha array is needed.
      double s = 0;
      for (Index i = 0; i < oa; ++i)
        for (Index a = 0; a < va; ++a) s += X1a[at2(a, i, va)] * yab(a, b, i, j);
      Dvob[at2(b, j, vb)] += s;
    }
  for (Index j = 0; j < ob; ++j)
    for (Index c = 0; c < va; ++c)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          // Weight 1 replaces the 0.5 of the same-spin block: there a and b can be exchanged
          // within the block, while here a is alpha and b beta, so the element has no such
          // partner. The indices c and j are alpha and beta.
          double s = 0;
          for (Index i = 0; i < oa; ++i) s += X1a[at2(c, i, va)] * yab(a, b, i, j);
          Pvvvoab[at4(a, b, c, j, va, vb, va)] += s;
        }
  for (Index i = 0; i < oa; ++i)
    for (Index c = 0; c < vb; ++c)
      for (Index a = 0; a < va; ++a)
        for (Index b = 0; b < vb; ++b) {
          // The output puts the beta virtual b first, so b is the innermost loop and writes run
          // through adjacent elements, while yab keeps its alpha-first argument order.
          double s = 0;
          for (Index j = 0; j < ob; ++j) s += X1b[at2(c, j, vb)] * yab(a, b, i, j);
          Pvvvoba[at4(b, a, c, i, vb, va, vb)] += s;
        }
  // Pvoooab(a,i,j,k): a, j alpha; i, k beta. Pvoooba(b,i,j,k): b, j beta; i, k alpha.
  for (Index k = 0; k < ob; ++k)
    for (Index j = 0; j < oa; ++j)
      for (Index i = 0; i < ob; ++i)
        for (Index a = 0; a < va; ++a) {
          // The contracted b is second in yab, hence the minus sign, with weight 1 where the
          // same-spin helper has 0.5.
          double s = 0;
          for (Index b = 0; b < vb; ++b) s += X1b[at2(b, i, vb)] * yab(a, b, j, k);
          Pvoooab[at4(a, i, j, k, va, ob, oa)] -= s;
        }
  for (Index k = 0; k < oa; ++k)
    for (Index j = 0; j < ob; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index b = 0; b < vb; ++b) {
          // The last two arguments of yab are k and j, reversed against the output, because yab
          // takes the alpha occupied index first and here k is alpha.
          double s = 0;
          for (Index a = 0; a < va; ++a) s += X1a[at2(a, i, va)] * yab(a, b, k, j);
          Pvoooba[at4(b, i, j, k, vb, oa, ob)] -= s;
        }
}

void rci_D12(const double* X1, const double* Y2, double* Dvo, double* Pvooo, double* Pvvvo, int No, int Nv) {
  const Index no = No, nv = Nv;
  // Unlike the spin-orbital Y2, yt is not antisymmetric: exchanging a and b alone gives a
  // different number, not a sign change. The argument order in the loops below therefore has to be
  // kept exactly.
  auto yt = [&](Index a, Index b, Index i, Index j) {
    return 2.0 * Y2[at4(a, b, i, j, nv, nv, no)] - Y2[at4(b, a, i, j, nv, nv, no)];
  };
  // Dvo alone is tested; Pvooo and Pvvvo must point to storage. With one orbital of each kind, X1
  // = 0.1 and Y2 = 0.2, yt is 0.2 and s is 0.02, so Dvo gains 0.04.
  if (Dvo)
    for (Index i = 0; i < no; ++i)
      for (Index a = 0; a < nv; ++a) {
        double s = 0;
        for (Index j = 0; j < no; ++j)
          for (Index b = 0; b < nv; ++b) s += X1[at2(b, j, nv)] * yt(a, b, i, j);
        Dvo[at2(a, i, nv)] += 2.0 * s;
      }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          // X1 replaces the virtual b, the partner of k, by the occupied i. The same one-orbital
          // numbers give Pvooo -= 0.04.
          double s = 0;
          for (Index b = 0; b < nv; ++b) s += X1[at2(b, i, nv)] * yt(a, b, j, k);
          Pvooo[at4(a, i, j, k, nv, no, no)] -= 2.0 * s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          // The contracted j is the partner of a in yt(a,b,j,i), and X1 replaces it by the virtual
          // c; b stays paired with i. The one-orbital numbers give Pvvvo += 0.04.
          double s = 0;
          for (Index j = 0; j < no; ++j) s += X1[at2(c, j, nv)] * yt(a, b, j, i);
          Pvvvo[at4(a, b, c, i, nv, nv, nv)] += 2.0 * s;
        }
}

void sci_D2T2(const double* X2, const double* Y2, double* Doo, double* Dvv, double* Poooo, double* Pvovo,
              double* Pvvvv, int No, int Nv) {
  doubles_doubles(X2, Y2, Doo, Dvv, Poooo, Pvovo, Pvvvv, No, Nv);
}

void uci_D22(const double* X2aa, const double* X2bb, const double* X2ab, const double* Y2aa, const double* Y2bb,
             const double* Y2ab, double* Dooa, double* Doob, double* Dvva, double* Dvvb, double* Pooooaa,
             double* Poooobb, double* Pooooab, double* Pvovoaa, double* Pvovobb, double* Pvovoab, double* Pvovoba,
             double* Pvvooab, double* Pvvvvaa, double* Pvvvvbb, double* Pvvvvab, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // These calls supply the purely same-spin parts. Dooa, Doob, Dvva, Dvvb, Pvovoaa and Pvovobb are
  // added to again below, and those later loops write without testing for null, so the helper's
  // optional blocks are not all optional here.
  doubles_doubles(X2aa, Y2aa, Dooa, Dvva, Pooooaa, Pvovoaa, Pvvvvaa, oa, va);
  doubles_doubles(X2bb, Y2bb, Doob, Dvvb, Poooobb, Pvovobb, Pvvvvbb, ob, vb);
  // The same-spin accessors serve the Pvvooab ring at the end; plain x and y below always mean the
  // mixed arrays, with a and i alpha, b and j beta.
  auto xaa = [&](Index a, Index b, Index i, Index j) { return X2aa[at4(a, b, i, j, va, va, oa)]; };
  auto yaa = [&](Index a, Index b, Index i, Index j) { return Y2aa[at4(a, b, i, j, va, va, oa)]; };
  auto xbb = [&](Index a, Index b, Index i, Index j) { return X2bb[at4(a, b, i, j, vb, vb, ob)]; };
  auto ybb = [&](Index a, Index b, Index i, Index j) { return Y2bb[at4(a, b, i, j, vb, vb, ob)]; };
  auto x = [&](Index a, Index b, Index i, Index j) { return X2ab[at4(a, b, i, j, va, vb, oa)]; };
  auto y = [&](Index a, Index b, Index i, Index j) { return Y2ab[at4(a, b, i, j, va, vb, oa)]; };
  // The opposite-spin parts of the one-particle blocks.
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i) {
      // The weight is 0.5 against 0.25 in doubles_doubles because a is alpha and b beta, so the
      // sum meets each pair once.
      double s = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index b = 0; b < vb; ++b)
          for (Index a = 0; a < va; ++a) s += x(a, b, i, k) * y(a, b, j, k) + y(a, b, i, k) * x(a, b, j, k);
      Dooa[at2(i, j, oa)] -= 0.5 * s;
    }
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i) {
      // For the beta block the spectator k is alpha and therefore takes the third place, with the
      // beta indices i and j in the fourth.
      double s = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index b = 0; b < vb; ++b)
          for (Index a = 0; a < va; ++a) s += x(a, b, k, i) * y(a, b, k, j) + y(a, b, k, i) * x(a, b, k, j);
      Doob[at2(i, j, ob)] -= 0.5 * s;
    }
  for (Index b = 0; b < va; ++b)
    for (Index a = 0; a < va; ++a) {
      // The spectator virtual c is beta and stays second, next to the alpha index that is kept.
      double s = 0;
      for (Index l = 0; l < ob; ++l)
        for (Index k = 0; k < oa; ++k)
          for (Index c = 0; c < vb; ++c) s += x(a, c, k, l) * y(b, c, k, l) + y(a, c, k, l) * x(b, c, k, l);
      Dvva[at2(a, b, va)] += 0.5 * s;
    }
  for (Index b = 0; b < vb; ++b)
    for (Index a = 0; a < vb; ++a) {
      // Roles are reversed for beta: c is alpha and comes first, so a and b move to the second
      // place of x and y.
      double s = 0;
      for (Index l = 0; l < ob; ++l)
        for (Index k = 0; k < oa; ++k)
          for (Index c = 0; c < va; ++c) s += x(c, a, k, l) * y(c, b, k, l) + y(c, a, k, l) * x(c, b, k, l);
      Dvvb[at2(a, b, vb)] += 0.5 * s;
    }
  // Pooooab(i,j,k,l): i, k alpha; j, l beta. Pvvvvab(a,b,c,d): a, c alpha; b, d beta.
  for (Index l = 0; l < ob; ++l)
    for (Index k = 0; k < oa; ++k)
      for (Index j = 0; j < ob; ++j)
        for (Index i = 0; i < oa; ++i) {
          // The factor is 2/16, since the sum over a and b lacks the doubling of the same-spin
          // case. A single mixed amplitude X = Y = 0.2 gives s = 0.08 and a gain of 0.01, the same
          // per element as in the same-spin block.
          double s = 0;
          for (Index b = 0; b < vb; ++b)
            for (Index a = 0; a < va; ++a) s += x(a, b, k, l) * y(a, b, i, j) + y(a, b, k, l) * x(a, b, i, j);
          Pooooab[at4(i, j, k, l, oa, ob, oa)] += 0.125 * s;
        }
  for (Index d = 0; d < vb; ++d)
    for (Index c = 0; c < va; ++c)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          // The particle counterpart of Pooooab, with the same 0.125: i is alpha and j beta, so
          // again no pair repeats.
          double s = 0;
          for (Index j = 0; j < ob; ++j)
            for (Index i = 0; i < oa; ++i) s += x(c, d, i, j) * y(a, b, i, j) + y(c, d, i, j) * x(a, b, i, j);
          Pvvvvab[at4(a, b, c, d, va, vb, va)] += 0.125 * s;
        }
  // The rings: opposite-spin parts of the same-spin Pvovo blocks, the
  // mixed Pvovo blocks (ab: a, b alpha, i, j beta; ba the reverse) and Pvvooab.
  for (Index j = 0; j < oa; ++j)
    for (Index b = 0; b < va; ++b)
      for (Index i = 0; i < oa; ++i)
        for (Index a = 0; a < va; ++a) {
          // The contracted pair c,k is beta throughout, which adds the opposite-spin half of the
          // ring to the alpha pair c,k already summed in doubles_doubles. Both halves need the
          // same weight of 0.5.
          double s = 0;
          for (Index k = 0; k < ob; ++k)
            for (Index c = 0; c < vb; ++c) s += x(b, c, i, k) * y(a, c, j, k) + y(b, c, i, k) * x(a, c, j, k);
          Pvovoaa[at4(a, i, b, j, va, oa, va)] -= 0.5 * s;
        }
  for (Index j = 0; j < ob; ++j)
    for (Index b = 0; b < vb; ++b)
      for (Index i = 0; i < ob; ++i)
        for (Index a = 0; a < vb; ++a) {
          // Now c and k are alpha and sit first in their pairs, which puts the kept beta indices
          // second.
          double s = 0;
          for (Index k = 0; k < oa; ++k)
            for (Index c = 0; c < va; ++c) s += x(c, b, k, i) * y(c, a, k, j) + y(c, b, k, i) * x(c, a, k, j);
          Pvovobb[at4(a, i, b, j, vb, ob, vb)] -= 0.5 * s;
        }
  for (Index j = 0; j < ob; ++j)
    for (Index b = 0; b < va; ++b)
      for (Index i = 0; i < ob; ++i)
        for (Index a = 0; a < va; ++a) {
          // Spin fixes the contraction here: with b alpha and i beta, x(b,c,k,i) needs c beta and
          // k alpha. So b is paired with the contracted k and c with i, unlike the same-spin
          // rings, where b is paired with i.
          double s = 0;
          for (Index c = 0; c < vb; ++c)
            for (Index k = 0; k < oa; ++k) s += x(b, c, k, i) * y(a, c, k, j) + y(b, c, k, i) * x(a, c, k, j);
          Pvovoab[at4(a, i, b, j, va, ob, va)] -= 0.5 * s;
        }
  for (Index j = 0; j < oa; ++j)
    for (Index b = 0; b < vb; ++b)
      for (Index i = 0; i < oa; ++i)
        for (Index a = 0; a < vb; ++a) {
          // The spin-flipped counterpart: i and j are alpha, so they come third, and the
          // contracted k is beta and comes fourth.
          double s = 0;
          for (Index k = 0; k < ob; ++k)
            for (Index c = 0; c < va; ++c) s += x(c, b, i, k) * y(c, a, j, k) + y(c, b, i, k) * x(c, a, j, k);
          Pvovoba[at4(a, i, b, j, vb, oa, vb)] -= 0.5 * s;
        }
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          // The ring runs over both spins of the contracted pair: beta c,k joins a same-spin beta
          // vector to a mixed one, then alpha c,k joins a same-spin alpha vector to a mixed one.
          // Each has X and Y in both roles, so four products share the 0.25. The same-spin
          // arguments have both pairs reversed at most, so no sign arises.
          double s = 0;
          for (Index k = 0; k < ob; ++k)
            for (Index c = 0; c < vb; ++c) s += xbb(c, b, k, j) * y(a, c, i, k) + x(a, c, i, k) * ybb(c, b, k, j);
          for (Index k = 0; k < oa; ++k)
            for (Index c = 0; c < va; ++c) s += xaa(a, c, i, k) * y(c, b, k, j) + x(c, b, k, j) * yaa(a, c, i, k);
          Pvvooab[at4(a, b, i, j, va, vb, oa)] += 0.25 * s;
        }
}

void rci_D22(const double* X2, const double* Y2, double* Doo, double* Dvv, double* Poooo, double* Pvovo,
             double* Pvvoo, double* Pvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto x = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto y = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  auto xt = [&](Index a, Index b, Index i, Index j) { return 2.0 * x(a, b, i, j) - x(b, a, i, j); };
  auto yt = [&](Index a, Index b, Index i, Index j) { return 2.0 * y(a, b, i, j) - y(b, a, i, j); };
  // Null Doo or Dvv passes straight through, since the helper tests each of them separately.
  restricted_one_particle(X2, Y2, Doo, Dvv, 1.0, no, nv);
  if (Poooo)
    for (Index l = 0; l < no; ++l)
      for (Index k = 0; k < no; ++k)
        for (Index j = 0; j < no; ++j)
          for (Index i = 0; i < no; ++i) {
            // With one orbital of each kind and X = Y = 0.1, s is 0.02 and the element gains 0.01.
            // Exchanging the pairs (i,j) and (k,l) swaps the two products, so the block is
            // symmetric under it.
            double s = 0;
            for (Index b = 0; b < nv; ++b)
              for (Index a = 0; a < nv; ++a) s += x(a, b, k, l) * yt(a, b, i, j) + yt(a, b, k, l) * x(a, b, i, j);
            Poooo[at4(i, j, k, l, no, no, no)] += 0.5 * s;
          }
  if (Pvovo)
    for (Index j = 0; j < no; ++j)
      for (Index b = 0; b < nv; ++b)
        for (Index i = 0; i < no; ++i)
          for (Index a = 0; a < nv; ++a) {
            // Two different rings are added, each with X and Y in both roles: in x(c,b,i,k) the
            // kept b is paired with the contracted k, in x(b,c,i,k) with i. They have the index
            // patterns of the mixed-spin and same-spin Pvovo rings of uci_D22. In the one-orbital
            // case s is 0.04, subtracted without a further factor.
            double s = 0;
            for (Index k = 0; k < no; ++k)
              for (Index c = 0; c < nv; ++c)
                s += x(c, b, i, k) * yt(c, a, j, k) + x(b, c, i, k) * yt(a, c, j, k) + yt(c, b, i, k) * x(c, a, j, k) +
                     yt(b, c, i, k) * x(a, c, j, k);
            Pvovo[at4(a, i, b, j, nv, no, nv)] -= s;
          }
  if (Pvvoo)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) {
            // Both factors are spin-adapted here, unlike in the other blocks of this function.
            // Exchanging (a,i) with (b,j) swaps the two products, so the result keeps that
            // symmetry; the one-orbital case gives a gain of 0.02.
            double s = 0;
            for (Index k = 0; k < no; ++k)
              for (Index c = 0; c < nv; ++c) s += yt(a, c, i, k) * xt(b, c, j, k) + xt(a, c, i, k) * yt(b, c, j, k);
            Pvvoo[at4(a, b, i, j, nv, nv, no)] += s;
          }
  if (Pvvvv)
    for (Index d = 0; d < nv; ++d)
      for (Index c = 0; c < nv; ++c)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) {
            // Built as Poooo is, with the sum now over occupied pairs; exchanging (a,b) with (c,d)
            // leaves the element unchanged.
            double s = 0;
            for (Index j = 0; j < no; ++j)
              for (Index i = 0; i < no; ++i) s += x(a, b, i, j) * yt(c, d, i, j) + yt(a, b, i, j) * x(c, d, i, j);
            Pvvvv[at4(a, b, c, d, nv, nv, nv)] += 0.5 * s;
          }
}

void rci_D10(const double* T1, double* Dvo, double x, int No, int Nv) {
  // One flat loop suffices because T1 and Dvo share the same layout and every element gets the
  // same factor. The element count is formed in Index rather than int, and a zero dimension gives
  // no iterations.
  const Index n = Index{No} * Nv;
  for (Index k = 0; k < n; ++k) Dvo[k] += 2.0 * x * T1[k];
}

void rci_D20(const double* T2, double* Pvvoo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  // T2 and Pvvoo must not share storage, because T2(b,a,i,j) is still read after element (a,b,i,j)
  // has been written. With x = 1, T2(0,1) = 0.3 and T2(1,0) = 0.1 for the same i,j, the two
  // elements gain 0.5 and -0.1; for a = b the gain is plain T2.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a)
          Pvvoo[at4(a, b, i, j, nv, nv, no)] +=
              x * (2.0 * T2[at4(a, b, i, j, nv, nv, no)] - T2[at4(b, a, i, j, nv, nv, no)]);
}

// The name differs from rci_D22 just in the case of one letter, but the arguments do not: this one
// takes a scale factor and no two-particle blocks.
void rci_d22(const double* X2, const double* Y2, double* Doo, double* Dvv, double x, int No, int Nv) {
  restricted_one_particle(X2, Y2, Doo, Dvv, x, No, Nv);
}

}  // namespace qv
