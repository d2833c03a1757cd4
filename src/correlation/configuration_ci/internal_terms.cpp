// Term kernels with internal integrals and one-body type sums: the energy of
// a configuration with itself (gci2_Eo), the external Fock terms of a
// configuration with itself,
//   F_a[e][e'] = h_ee' + sum_{k in A} [(ee'|kk) - (ek|e'k)] + sum_{k in B} (ee'|kk),
// the one-difference value f = sg [h_x1y1 + sum_{k in A'} ((x1y1|kk) - (x1k|y1k))
// + sum_{k in B'} (x1y1|kk)], its external form f(e) with y1 = Ni + e, and the
// two-difference values sg [(x1y1|x2y2) - (x2y1|x1y2)] and sg (x1y1|x1'y1')
// (Slater-Condon rules over the determinant of internal orbitals, then the
// particles). Proved by the products against the explicit matrix in
// tests/correlation/configuration_ci/class_products_test.cpp.
#include <algorithm>

#include "correlation/configuration_ci/class_kernels.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// HT_X += v T_Y and HT_Y += v T_X over w amplitudes.
void both(double* HTX, double* HTY, const double* TX, const double* TY, double v, int64_t w) {
  // X and Y are two different configurations, and one value serves the element and its transpose,
  // since H is real and symmetric. Passing the same configuration on both sides would count its
  // term twice, which is why diagonal terms go through scaled instead.
  for (int64_t k = 0; k < w; ++k) {
    HTX[k] += v * TY[k];
    HTY[k] += v * TX[k];
  }
}

void scaled(double* HT, const double* T, double E, int64_t w) {
  for (int64_t k = 0; k < w; ++k) HT[k] += E * T[k];
}

// f of one internal difference, exchange over A, Coulomb over A and B.
double fock(const double* Hii, const double* Jii, const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1,
            int sg, int nA, int nB, int Ni) {
  // Row y1, column x1 of a slab; the order is free because h, J and K are symmetric in these two.
  // With Ni = 4, x1 = 1 and y1 = 2, at is 9 and the term of internal orbital 3 sits at 48 + 9 =
  // 57. If x1 or y1 itself stands in A, its Coulomb and exchange integrals are equal and cancel;
  // in B there is no such cancellation, so B must hold exactly the occupied orbitals of the other
  // spin.
  const int64_t n = Ni, at = int64_t{y1} * n + x1;
  double f = Hii[at];
  for (int k = 0; k < nA; ++k) f += Jii[A[k] * n * n + at] - Kii[A[k] * n * n + at];
  for (int k = 0; k < nB; ++k) f += Jii[B[k] * n * n + at];
  return sg * f;
}

// F_a over external orbitals, exchange over A (Nv x Nv, full).
void external_fock(double* F, const double* Hee, const double* Jee, const double* Kee, const int32_t* A,
                   const int32_t* B, int nA, int nB, int Nv) {
  // F is overwritten by the copy, so it may come in uninitialised. The full square is kept, not a
  // triangle, so that the callers can run along a row of F with unit stride.
  const int64_t w = int64_t{Nv} * Nv;
  std::copy(Hee, Hee + w, F);
  for (int k = 0; k < nA; ++k)
    for (int64_t e = 0; e < w; ++e) F[e] += Jee[A[k] * w + e] - Kee[A[k] * w + e];
  for (int k = 0; k < nB; ++k)
    for (int64_t e = 0; e < w; ++e) F[e] += Jee[B[k] * w + e];
}

// f(e) of an internal x1 moved to Ni + e, exchange over A.
void fock_vector(double* f, const double* Hie, const double* Jie, const double* Kie, const int32_t* A, const int32_t* B,
                 int x1, int sg, int nA, int nB, int Ni, int Nv) {
  // Three levels of index: the slab of an occupied k is Ni * Nv long, the row of x1 starts at x1 *
  // Nv inside it, and e runs along that row.
  const int64_t v = Nv, at = int64_t{x1} * v, stride = int64_t{Ni} * v;
  for (int e = 0; e < Nv; ++e) f[e] = Hie[at + e];
  for (int k = 0; k < nA; ++k)
    for (int e = 0; e < Nv; ++e) f[e] += Jie[A[k] * stride + at + e] - Kie[A[k] * stride + at + e];
  for (int k = 0; k < nB; ++k)
    for (int e = 0; e < Nv; ++e) f[e] += Jie[B[k] * stride + at + e];
  // The sign goes on last so that it covers the one-electron part and both sums alike.
  for (int e = 0; e < Nv; ++e) f[e] *= sg;
}

// Gives 0 for Nv = 0 and Nv = 1, so the loops over pair amplitudes do nothing there; Nv = 4 gives
// 6.
int64_t pairs(int Nv) { return int64_t{Nv} * (Nv - 1) / 2; }

// The first index reads (x1y1|x2y2) and the second, with x1 and x2 exchanged, (x2y1|x1y2).
// Exchanging the two x orbitals therefore flips the result, so sg must belong to the very order in
// which x1, x2 and y1, y2 are passed.
double aa(const double* Riiii, int x1, int x2, int y1, int y2, int sg, int Ni) {
  const int64_t n = Ni;
  return sg * (Riiii[((y2 * n + x2) * n + y1) * n + x1] - Riiii[((y2 * n + x1) * n + y1) * n + x2]);
}
// The moved electrons have different spins, so there is no exchange integral to subtract, and x1
// must stay paired with y1 and xb with yb.
double ab(const double* Riiii, int x1, int xb, int y1, int yb, int sg, int Ni) {
  const int64_t n = Ni;
  return sg * Riiii[((yb * n + xb) * n + y1) * n + x1];
}

}  // namespace

// Counts each pair of one spin once, Coulomb less exchange, and each pair of opposite spin once
// with Coulomb only. With nA = 2 and nB = 1 that is three one-electron terms, three Coulomb
// integrals and one exchange integral. Empty lists contribute nothing, so two empty lists give 0.
double gci2_Eo(const double* Hii, const double* Jii, const double* Kii, const int32_t* A, const int32_t* B, int nA,
               int nB, int Ni) {
  const int64_t n = Ni;
  // The diagonal element (i, i) of slab j: J is (ii|jj) and K is (ij|ij).
  auto J = [&](int j, int i) { return Jii[(j * n + i) * n + i]; };
  auto K = [&](int j, int i) { return Kii[(j * n + i) * n + i]; };
  double E = 0;
  // Orbital p has its diagonal element at p * n + p = p * (n + 1); with n = 4, orbital 2 is at 10.
  for (int i = 0; i < nA; ++i) E += Hii[A[i] * (n + 1)];
  for (int i = 0; i < nB; ++i) E += Hii[B[i] * (n + 1)];
  for (int j = 1; j < nA; ++j)
    for (int i = 0; i < j; ++i) E += J(A[j], A[i]) - K(A[j], A[i]);
  for (int j = 1; j < nB; ++j)
    for (int i = 0; i < j; ++i) E += J(B[j], B[i]) - K(B[j], B[i]);
  for (int i = 0; i < nA; ++i)
    for (int j = 0; j < nB; ++j) E += J(B[j], A[i]);
  return E;
}

// One-electron part alone, for the n orbitals of one list; h is here a full square with rows of m,
// not the packed form.
double gci2_E1(const double* h, const int32_t* L, int n, int m) {
  double e = 0;
  for (int i = 0; i < n; ++i) e += h[int64_t{L[i]} * m + L[i]];
  return e;
}

// One unsigned element of the same Fock sum for a rectangular block: c is the row length and r the
// number of rows, so q picks the row, p the column, and a slab of J or K is c * r long. With c = r
// = Ni it matches fock at sg = 1. Exchange runs over A, so the list of the moving electron's spin
// goes first.
double gci2_Fo(const double* h, const double* J, const double* K, const int32_t* A, const int32_t* B, int p, int q,
               int nA, int nB, int c, int r) {
  const int64_t at = int64_t{q} * c + p, stride = int64_t{c} * r;
  double f = h[at];
  for (int k = 0; k < nA; ++k) f += J[A[k] * stride + at] - K[A[k] * stride + at];
  for (int k = 0; k < nB; ++k) f += J[B[k] * stride + at];
  return f;
}

// The four E kernels differ only in how many amplitudes the configuration owns: 1, Nv, the pairs
// of one spin, or Nv * Nv. The energy covers the internal orbitals alone, so it is the same for
// each amplitude; what the particles feel from these orbitals is added by the F kernels.
void gci2_H0000E(double* HT, const double* T, const double* Hii, const double* Jii, const double* Kii, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni) {
  scaled(HT, T, gci2_Eo(Hii, Jii, Kii, A, B, nA, nB, Ni), 1);
}
void gci2_H1010E(double* HT, const double* T, const double* Hii, const double* Jii, const double* Kii, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni, int Nv) {
  scaled(HT, T, gci2_Eo(Hii, Jii, Kii, A, B, nA, nB, Ni), Nv);
}
void gci2_H2020E(double* HT, const double* T, const double* Hii, const double* Jii, const double* Kii, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni, int Nv) {
  scaled(HT, T, gci2_Eo(Hii, Jii, Kii, A, B, nA, nB, Ni), pairs(Nv));
}
void gci2_H1111E(double* HT, const double* T, const double* Hii, const double* Jii, const double* Kii, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni, int Nv) {
  scaled(HT, T, gci2_Eo(Hii, Jii, Kii, A, B, nA, nB, Ni), int64_t{Nv} * Nv);
}

// The particle must have the spin of list A, because exchange is taken over A only. F is
// symmetric, so each element is built once for f <= e and applied in both directions, with no
// scratch matrix.
void gci2_H1010F(double* HT, const double* T, const double* Hee, const double* Jee, const double* Kee, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Nv) {
  const int64_t v = Nv, w = v * v;
  for (int e = 0; e < Nv; ++e) {
    for (int f = 0; f <= e; ++f) {
      const int64_t at = e * v + f;
      double F = Hee[at];
      for (int k = 0; k < nA; ++k) F += Jee[A[k] * w + at] - Kee[A[k] * w + at];
      for (int k = 0; k < nB; ++k) F += Jee[B[k] * w + at];
      // The diagonal element is its own transpose and must be added once; the two-way update would
      // double it.
      if (f < e) {
        HT[f] += F * T[e];
        HT[e] += F * T[f];
      } else {
        HT[e] += F * T[e];
      }
    }
  }
}

// Applies the Fock matrix to either particle of a pair of one spin. The packed amplitudes are
// unfolded into an antisymmetric square P, and the result is the lower triangle of P F + F P, so
// the signs from reordering the two particles come out without case distinctions.
void gci2_H2020F(double* HT, const double* T, const double* Hee, const double* Jee, const double* Kee, const int32_t* A,
                 const int32_t* B, int nA, int nB, int /*Ni*/, int Nv) {
  // Fewer than two external orbitals hold no pair, and T and HT then have no elements to touch.
  if (Nv < 2) return;
  const int64_t v = Nv;
  // P and F share one allocation, so freeing P at the end releases both.
  double* P = arena_alloc<double>(2 * v * v);
  double* F = P + v * v;
  external_fock(F, Hee, Jee, Kee, A, B, nA, nB, Nv);
  for (int e1 = 0; e1 < Nv; ++e1) {
    // Two particles of one spin cannot share an orbital. The zero has to be written because the
    // sum over e below reads the diagonal too.
    P[e1 * v + e1] = 0;
    for (int e2 = 0; e2 < e1; ++e2) {
      // Pairs are packed by rows of e1 > e2: e1 = 3, e2 = 1 is element 3 + 1 = 4.
      const double t = T[int64_t{e1} * (e1 - 1) / 2 + e2];
      P[e1 * v + e2] = t;
      P[e2 * v + e1] = -t;
    }
  }
  for (int e1 = 1; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2) {
      double s = 0;
      // For Nv = 2 and the one pair (1, 0) with amplitude t, P[1][0] = t and P[0][1] = -t, which
      // leaves t * (F[0][0] + F[1][1]): each particle adds its own diagonal element.
      for (int e = 0; e < Nv; ++e) s += P[e1 * v + e] * F[e2 * v + e] - P[e2 * v + e] * F[e1 * v + e];
      HT[int64_t{e1} * (e1 - 1) / 2 + e2] += s;
    }
  arena_free(P);
}

void gci2_H1111F(double* HT, const double* T, const double* Hee, const double* Jee, const double* Kee, const int32_t* A,
                 const int32_t* B, int nA, int nB, int /*Ni*/, int Nv) {
  if (Nv < 1) return;
  const int64_t v = Nv;
  double* Fa = arena_alloc<double>(2 * v * v);
  double* Fb = Fa + v * v;
  external_fock(Fa, Hee, Jee, Kee, A, B, nA, nB, Nv);
  // The B particle feels exchange from B, so the lists and their counts trade places together.
  external_fock(Fb, Hee, Jee, Kee, B, A, nB, nA, Nv);
  for (int eb = 0; eb < Nv; ++eb)
    for (int ea = 0; ea < Nv; ++ea) {
      double s = 0;
      // The first product moves the A particle along row eb of T, the second moves the B particle
      // down column ea. T is read across the whole square while HT is being filled, so the two
      // must not overlap.
      for (int e = 0; e < Nv; ++e) s += Fa[ea * v + e] * T[eb * v + e] + Fb[eb * v + e] * T[e * v + ea];
      HT[eb * v + ea] += s;
    }
  arena_free(Fa);
}

// In the aF and bF kernels the particles look on: the value holds internal orbitals only, so one
// number couples each amplitude of X with the same amplitude of Y. Both configurations must
// therefore belong to the same class and number their amplitudes alike.
void gci2_H0000aF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB,
                  int Ni) {
  both(HTX, HTY, TX, TY, fock(Hii, Jii, Kii, A, B, x1, y1, sg, nA, nB, Ni), 1);
}
void gci2_H0000bF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB,
                  int Ni) {
  // The moving electron has the spin of B here, so B takes the place of the exchange list; nA and
  // nB must be swapped with the lists, or the loops would run over the wrong lengths. The other bF
  // kernels do the same.
  both(HTX, HTY, TX, TY, fock(Hii, Jii, Kii, B, A, x1, y1, sg, nB, nA, Ni), 1);
}
void gci2_H1010aF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB, int Ni,
                  int Nv) {
  both(HTX, HTY, TX, TY, fock(Hii, Jii, Kii, A, B, x1, y1, sg, nA, nB, Ni), Nv);
}
void gci2_H1010bF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB, int Ni,
                  int Nv) {
  both(HTX, HTY, TX, TY, fock(Hii, Jii, Kii, B, A, x1, y1, sg, nB, nA, Ni), Nv);
}
void gci2_H2020aF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB, int Ni,
                  int Nv) {
  both(HTX, HTY, TX, TY, fock(Hii, Jii, Kii, A, B, x1, y1, sg, nA, nB, Ni), pairs(Nv));
}
void gci2_H2020bF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB, int Ni,
                  int Nv) {
  both(HTX, HTY, TX, TY, fock(Hii, Jii, Kii, B, A, x1, y1, sg, nB, nA, Ni), pairs(Nv));
}
void gci2_H1111aF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB, int Ni,
                  int Nv) {
  both(HTX, HTY, TX, TY, fock(Hii, Jii, Kii, A, B, x1, y1, sg, nA, nB, Ni), int64_t{Nv} * Nv);
}
void gci2_H1111bF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB, int Ni,
                  int Nv) {
  both(HTX, HTY, TX, TY, fock(Hii, Jii, Kii, B, A, x1, y1, sg, nB, nA, Ni), int64_t{Nv} * Nv);
}

// Two electrons of one spin change orbitals, so no occupation list is needed: the electrons common
// to both configurations drop out of a two-difference element. The aaR kernels use the
// antisymmetrised value and the abR kernels the plain one, each with the amplitude count of its
// class.
void gci2_H0000aaR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int x2,
                   int y1, int y2, int sg, int Ni) {
  both(HTX, HTY, TX, TY, aa(Riiii, x1, x2, y1, y2, sg, Ni), 1);
}
void gci2_H0000abR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int xb,
                   int y1, int yb, int sg, int Ni) {
  both(HTX, HTY, TX, TY, ab(Riiii, x1, xb, y1, yb, sg, Ni), 1);
}
void gci2_H1010aaR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int x2,
                   int y1, int y2, int sg, int Ni, int Nv) {
  both(HTX, HTY, TX, TY, aa(Riiii, x1, x2, y1, y2, sg, Ni), Nv);
}
// Here x1, y1 belong to one spin and x2, y2 to the other, although the names match those of the
// aaR kernel; they fill the places of xb and yb in ab.
void gci2_H1010abR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int x2,
                   int y1, int y2, int sg, int Ni, int Nv) {
  both(HTX, HTY, TX, TY, ab(Riiii, x1, x2, y1, y2, sg, Ni), Nv);
}
void gci2_H2020aaR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int x2,
                   int y1, int y2, int sg, int Ni, int Nv) {
  both(HTX, HTY, TX, TY, aa(Riiii, x1, x2, y1, y2, sg, Ni), pairs(Nv));
}
void gci2_H2020abR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int x2,
                   int y1, int y2, int sg, int Ni, int Nv) {
  both(HTX, HTY, TX, TY, ab(Riiii, x1, x2, y1, y2, sg, Ni), pairs(Nv));
}
void gci2_H1111aaR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int x2,
                   int y1, int y2, int sg, int Ni, int Nv) {
  both(HTX, HTY, TX, TY, aa(Riiii, x1, x2, y1, y2, sg, Ni), int64_t{Nv} * Nv);
}
void gci2_H1111abR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int x2,
                   int y1, int y2, int sg, int Ni, int Nv) {
  both(HTX, HTY, TX, TY, ab(Riiii, x1, x2, y1, y2, sg, Ni), int64_t{Nv} * Nv);
}

// X has a single amplitude and Y has Nv, so f acts as a row in one direction and as a column in
// the other.
void gci2_H0010F(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hie, const double* Jie,
                 const double* Kie, const int32_t* A, const int32_t* B, int x1, int sg, int nA, int nB, int Ni,
                 int Nv) {
  // Without external orbitals Y has no amplitudes, and returning first avoids an empty allocation.
  if (Nv < 1) return;
  double* f = arena_alloc<double>(Nv);
  fock_vector(f, Hie, Jie, Kie, A, B, x1, sg, nA, nB, Ni, Nv);
  for (int e = 0; e < Nv; ++e) {
    HTX[0] += f[e] * TY[e];
    HTY[e] += f[e] * TX[0];
  }
  arena_free(f);
}

void gci2_H1011F(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hie, const double* Jie,
                 const double* Kie, const int32_t* A, const int32_t* B, int x1, int sg, int nA, int nB, int Ni,
                 int Nv) {
  if (Nv < 1) return;
  const int64_t v = Nv;
  double* f = arena_alloc<double>(Nv);
  // The electron that leaves x1 becomes the B particle, so its exchange list is B.
  fock_vector(f, Hie, Jie, Kie, B, A, x1, sg, nB, nA, Ni, Nv);
  for (int eb = 0; eb < Nv; ++eb)
    for (int ea = 0; ea < Nv; ++ea) {
      // The A particle ea is in both configurations and stays put; f is indexed by eb, the orbital
      // just filled.
      HTX[ea] += f[eb] * TY[eb * v + ea];
      HTY[eb * v + ea] += f[eb] * TX[ea];
    }
  arena_free(f);
}

// Mirror of gci2_H1011F: the B particle is already in X and the electron of spin A moves out, so
// the lists keep their order, f runs over ea, and the amplitude of X is indexed by eb.
void gci2_H0111F(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hie, const double* Jie,
                 const double* Kie, const int32_t* A, const int32_t* B, int x1, int sg, int nA, int nB, int Ni,
                 int Nv) {
  if (Nv < 1) return;
  const int64_t v = Nv;
  double* f = arena_alloc<double>(Nv);
  fock_vector(f, Hie, Jie, Kie, A, B, x1, sg, nA, nB, Ni, Nv);
  for (int eb = 0; eb < Nv; ++eb)
    for (int ea = 0; ea < Nv; ++ea) {
      HTX[eb] += f[ea] * TY[eb * v + ea];
      HTY[eb * v + ea] += f[ea] * TX[eb];
    }
  arena_free(f);
}

// Each pair of Y can be reached from two amplitudes of X, since either member may be the particle
// that was there before. X and the moving electron have the same spin, that of list A.
void gci2_H1020F(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hie, const double* Jie,
                 const double* Kie, const int32_t* A, const int32_t* B, int x1, int sg, int nA, int nB, int Ni,
                 int Nv) {
  if (Nv < 1) return;
  double* f = arena_alloc<double>(Nv);
  fock_vector(f, Hie, Jie, Kie, A, B, x1, sg, nA, nB, Ni, Nv);
  for (int e1 = 1; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2) {
      const int64_t p = int64_t{e1} * (e1 - 1) / 2 + e2;
      // If e2 was there, the electron fills e1 with a plus sign; if e1 was there, it fills e2, and
      // putting the two back in ascending order costs a minus sign. For e1 = 2, e2 = 0 the pair is
      // p = 1, so HTX[0] gains f[2] * TY[1] and HTX[2] loses f[0] * TY[1]. The updates of HTY
      // carry the same signs, which keeps the operator symmetric.
      HTX[e2] += f[e1] * TY[p];
      HTY[p] += f[e1] * TX[e2];
      HTX[e1] -= f[e2] * TY[p];
      HTY[p] -= f[e2] * TX[e1];
    }
  arena_free(f);
}

}  // namespace qv
