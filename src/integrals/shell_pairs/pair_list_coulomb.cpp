// Pair-list Coulomb kernels: the Hermite scheme of coulomb_quartet.cpp summed
// over whole lists. For each record of the outer list the inner list's
// records are contracted through their cubes into one accumulated row per
// function of the inner list (the parity sign on the ket side folded in),
// and only then dotted with the outer record's functions, so the dot products
// run once per outer record. Vaijakl puts the shorter list outside (the bra
// list on a tie); the derivative kernels run one pass with each list outside.
//
// Tests: tests/integrals/shell_pairs/pair_list_coulomb_test.cpp (equality with
// the contracted shell-quartet blocks in either loop order, derivatives).
#include "integrals/shell_pairs/pair_list_coulomb.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// One pass with the ket list outside: for each ket record, the bra records'
// sets `from` (Ls terms, stride sets h3(Lb)) summed through the cubes, then
// dotted with ket sets d = 1..nd (ket set d -> plane first + d - 1; nd = 0:
// the ket set 0 into plane first).
void ket_outside(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbrarec, int nketrec, int nbra,
                 int nket, int sets, int Ls, int m, double threshold, int first, int nd) {
  const int Lb = bra[0].L, Lk = ket[0].L, Hb = h3(Lb), Hk = h3(Lk), ldk = hermite_ld(Lk);
  const int64_t nn = int64_t{nbra} * nket;
  CoulombScratch w(int64_t{nbra + nket} * ldk + side_work(Ls, Lk));
  double* U = w.work;
  double* P = U + int64_t{nbra} * ldk;
  double* work = P + int64_t{nket} * ldk;
  for (int kr = 0; kr < nketrec; ++kr) {
    clear(U, int64_t{nbra} * ldk, 0.0);
    bool any = false;
    for (int br = 0; br < nbrarec; ++br) {
      if (!record_cube(w, bra[br], ket[kr], m, threshold)) continue;
      side_values(U, w.cube, bra[br].density, sets * int64_t{Hb}, nbra, Ls, Lk, Parity::kDestination, work, true);
      any = true;
    }
    if (!any) continue;
    for (int d = nd == 0 ? 0 : 1; d <= nd; ++d) {
      pad_rows(P, ket[kr].density + d * Hk, sets * int64_t{Hk}, nket, Lk);
      dot_rows(out + (first + std::max(d - 1, 0)) * nn, 1, nbra, U, nbra, P, nket, ldk, true);
    }
  }
}

// The pass with the bra list outside: ket sets 0 (Ls terms) summed, dotted
// with bra sets d = d0..d1 into planes first + d - d0.
void bra_outside(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbrarec, int nketrec, int nbra,
                 int nket, int sets, int Ls, int m, double threshold, int first, int d0, int d1) {
  const int Lb = bra[0].L, Lk = ket[0].L, Hb = h3(Lb), Hk = h3(Lk), ldb = hermite_ld(Lb);
  const int64_t nn = int64_t{nbra} * nket;
  CoulombScratch w(int64_t{nbra + nket} * ldb + side_work(Ls, Lb));
  double* V = w.work;
  double* P = V + int64_t{nket} * ldb;
  double* work = P + int64_t{nbra} * ldb;
  for (int br = 0; br < nbrarec; ++br) {
    clear(V, int64_t{nket} * ldb, 0.0);
    bool any = false;
    for (int kr = 0; kr < nketrec; ++kr) {
      if (!record_cube(w, bra[br], ket[kr], m, threshold)) continue;
      side_values(V, w.cube, ket[kr].density, sets * int64_t{Hk}, nket, Ls, Lb, Parity::kSource, work, true);
      any = true;
    }
    if (!any) continue;
    for (int d = d0; d <= d1; ++d) {
      pad_rows(P, bra[br].density + d * Hb, sets * int64_t{Hb}, nbra, Lb);
      dot_rows(out + (first + d - d0) * nn, nbra, 1, V, nket, P, nbra, ldb, true);
    }
  }
}

void check(const PrimitivePair* bra, const PrimitivePair* ket, int m) {
  (void)bra, (void)ket, (void)m;
  assert(bra[0].L >= 0 && bra[0].L <= kPairMaxDegree && ket[0].L >= 0 && ket[0].L <= kPairMaxDegree);
  assert(m <= kBoysMaxOrder);
}

// The derivative kernels: bra planes from bra sets d0..6 at plane 0, ket
// planes from ket sets 1..6 at plane kfirst.
void derivative_passes(double* out, int planes, const PrimitivePair* bra, const PrimitivePair* ket, int nbrarec,
                       int nketrec, int nbra, double threshold, int nket, int d0, int kfirst) {
  clear(out, int64_t{planes} * nbra * nket, 0.0);
  if (nbrarec <= 0 || nketrec <= 0) return;
  const int Lb = bra[0].L, Lk = ket[0].L, m = Lb + Lk - 1;
  check(bra, ket, m);
  ket_outside(out, bra, ket, nbrarec, nketrec, nbra, nket, 7, Lb - 1, m, threshold, kfirst, 6);
  bra_outside(out, bra, ket, nbrarec, nketrec, nbra, nket, 7, Lk - 1, m, threshold, 0, d0, 6);
}

// Potential values R_t (t < h3(L)) of a record at a point, scaled by pi^(-3/2) K.
void point_terms(double* R, const CoulombScratch& w, const PrimitivePair& r, const double* point) {
  const double Q[3] = {r.centre[0] - point[0], r.centre[1] - point[1], r.centre[2] - point[2]};
  Fint(w.boys, r.L, Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2], r.p, kInvPi32 * r.prefactor);
  Wint(w.cube, w.boys, Q, r.L);
  const int32_t* Kx = cube_offsets();
  for (int t = 0; t < h3(r.L); ++t) R[t] = w.cube[Kx[t]];
}

}  // namespace

void Vaijakl(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbrarec, int nketrec, int nbra,
             Threshold threshold, int nket) {
  clear(out, int64_t{nket} * nbra, 0.0);
  if (nbrarec <= 0 || nketrec <= 0) return;
  const int Lb = bra[0].L, Lk = ket[0].L, m = Lb + Lk;
  check(bra, ket, m);
  if (nbrarec > nketrec) {
    ket_outside(out, bra, ket, nbrarec, nketrec, nbra, nket, 1, Lb, m, threshold.value, 0, 0);
  } else {
    bra_outside(out, bra, ket, nbrarec, nketrec, nbra, nket, 1, Lk, m, threshold.value, 0, 0, 0);
  }
}

void Vaijaxkl(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbrarec, int nketrec, int nbra,
              Threshold threshold, int nket) {
  derivative_passes(out, 12, bra, ket, nbrarec, nketrec, nbra, threshold.value, nket, 1, 6);
}

void Vaijaklx(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbrarec, int nketrec, int nbra,
              Threshold threshold, int nket) {
  derivative_passes(out, 13, bra, ket, nbrarec, nketrec, nbra, threshold.value, nket, 0, 7);
}

void Vakahij(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, int nfits, int npairs, int nk,
             int nab) {
  clear(out, 3 * int64_t{nab} * nk, 0.0);
  if (nfits <= 0 || npairs <= 0) return;
  const int Lp = pairs[0].L, lk = fits[0].L, m = Lp + lk, Hp = h3(Lp), ldp = hermite_ld(Lp);
  check(pairs, fits, m);
  CoulombScratch w(int64_t{nk + nab} * ldp + side_work(lk, Lp));
  double* W = w.work;
  double* P = W + int64_t{nk} * ldp;
  double* work = P + int64_t{nab} * ldp;
  for (int r = 0; r < npairs; ++r) {
    clear(W, int64_t{nk} * ldp, 0.0);
    for (int f = 0; f < nfits; ++f) {
      record_cube(w, pairs[r], fits[f], m, -1.0);
      side_values(W, w.cube, fits[f].density, h3(lk), nk, lk, Lp, Parity::kSource, work, true);
    }
    for (int c = 1; c <= 3; ++c) {
      pad_rows(P, pairs[r].density + c * Hp, 4 * int64_t{Hp}, nab, Lp);
      dot_rows(out + (c - 1) * int64_t{nab} * nk, 1, nk, W, nk, P, nab, ldp, true);
    }
  }
}

void Vaijq(double* out, const double* point, const PrimitivePair* pairs, int npairs, int nf) {
  clear(out, nf, 0.0);
  if (npairs <= 0) return;
  const int L = pairs[0].L, H = h3(L);
  assert(L >= 0 && L <= kPairMaxDegree);
  CoulombScratch w(H);
  for (int r = 0; r < npairs; ++r) {
    point_terms(w.work, w, pairs[r], point);
    for (int j = 0; j < nf; ++j) out[j] += wdot[L](w.work, pairs[r].density + int64_t{j} * H);
  }
}

void Vaxijq(double* out, const double* point, const PrimitivePair* pairs, int npairs, int nf) {
  clear(out, 7 * int64_t{nf}, 0.0);
  if (npairs <= 0) return;
  const int L = pairs[0].L, H = h3(L);
  assert(L >= 0 && L <= kPairMaxDegree);
  CoulombScratch w(H);
  for (int r = 0; r < npairs; ++r) {
    point_terms(w.work, w, pairs[r], point);
    for (int d = 0; d < 7; ++d)
      for (int j = 0; j < nf; ++j)
        out[int64_t{d} * nf + j] += wdot[L](w.work, pairs[r].density + (7 * int64_t{j} + d) * H);
  }
}

}  // namespace qv
