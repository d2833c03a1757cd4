// Pair-density Coulomb contractions: the Coulomb matrix without four-index
// integrals. Each record pair builds one HermiteCube and contracts it with
// the other record's densities in both directions; the parity sign of the
// ket side is applied by flipping the ket's arrays once per call instead of
// once per record pair.
//
// Tests: tests/integrals/two_electron/direct_coulomb_test.cpp (against the
// Coulomb matrix of the stored four-index integrals).
#include "integrals/shell_pairs/pair_density_coulomb.hpp"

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

void flip_blocks(PrimitivePair& r, int ndens) {
  const int H = h3(r.L);
  for (int k = 0; k < ndens; ++k) {
    wneg(r.density + int64_t{k} * H, r.L);
    wneg(r.potential + int64_t{k} * H, r.L);
  }
}

// The size of the energy term of two records: the product of their
// largest density values, each taken at least 1 (the derivative kernels
// screen on it).
double energy_size(const PrimitivePair& k1, const PrimitivePair& k2) {
  return std::max(1.0, k1.density_max) * std::max(1.0, k2.density_max);
}

// The record-pair step: false when threshold > |sqrt(alpha) K K'| size,
// else the cube up to order m.
bool record_pair(const CoulombScratch& w, const PrimitivePair& k1, const PrimitivePair& k2, int m, double threshold,
                 double size) {
  const double alpha = k1.p * k2.p / (k1.p + k2.p);
  if (threshold > std::fabs(std::sqrt(alpha) * k1.prefactor * k2.prefactor * size)) return false;
  assert(m >= 0 && m <= kBoysMaxOrder);
  const double Q[3] = {k1.centre[0] - k2.centre[0], k1.centre[1] - k2.centre[1], k1.centre[2] - k2.centre[2]};
  const double R2 = Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2];
  Fint(w.boys, m, R2, alpha, kInvTwoPi52 * k1.prefactor * k2.prefactor);
  Wint(w.cube, w.boys, Q, m);
  return true;
}

void pair_coulomb(PrimitivePair* bra, PrimitivePair* ket, int nbra, int nket, int ndens, bool both, double threshold) {
  if (nbra <= 0 || nket <= 0 || ndens <= 0) return;
  CoulombScratch w(0);
  const int32_t* idx = cube_offsets();
  for (int j = 0; j < nket; ++j) flip_blocks(ket[j], ndens);
  for (int j = 0; j < nket; ++j) {
    PrimitivePair& k2 = ket[j];
    const int L2 = k2.L, H2 = h3(L2);
    for (int i = 0; i < nbra; ++i) {
      PrimitivePair& k1 = bra[i];
      const int L1 = k1.L, H1 = h3(L1);
      // A potential is as large as the density it comes from: the bra's
      // from the ket's, the ket's from the bra's (so a small change of the
      // density costs little, and no matrix element loses more than the
      // threshold by the screen).
      const double size = both ? std::max(k1.density_max, k2.density_max) : k2.density_max;
      if (!record_pair(w, k1, k2, L1 + L2, threshold, size)) continue;
      for (int k = 0; k < ndens; ++k)
        Wmul(k1.potential + int64_t{k} * H1, w.cube, k2.density + int64_t{k} * H2, idx, H1, H2);
      if (!both) continue;
      // With the ket flipped, the plain sum over the bra's terms gives the
      // ket's potential in the flipped frame; the final flip restores it.
      for (int k = 0; k < ndens; ++k)
        Wmul(k2.potential + int64_t{k} * H2, w.cube, k1.density + int64_t{k} * H1, idx, H2, H1);
    }
  }
  for (int j = 0; j < nket; ++j) flip_blocks(ket[j], ndens);
}

}  // namespace

void VijDkl(PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec, int ndens, int same, double threshold) {
  pair_coulomb(bra, ket, nbrarec, nketrec, ndens, same == 0, threshold);
}

void VaaijDkl(PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec, int ndens, int twoway,
              double threshold) {
  pair_coulomb(bra, ket, nbrarec, nketrec, ndens, twoway != 0, threshold);
}

void VaaxijDkl(PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec, double threshold) {
  for (int i = 0; i < nbrarec; ++i) clear(bra[i].potential, 7 * int64_t{h3(bra[i].L)}, 0.0);
  for (int j = 0; j < nketrec; ++j) clear(ket[j].potential, 7 * int64_t{h3(ket[j].L)}, 0.0);
  if (nbrarec <= 0 || nketrec <= 0) return;
  CoulombScratch w(0);
  const int32_t* idx = cube_offsets();
  for (int j = 0; j < nketrec; ++j) {
    PrimitivePair& k2 = ket[j];
    const int L2 = k2.L, H2 = h3(L2);
    assert(L2 >= 1);
    auto flip_ket = [&]() {
      wneg(k2.density, L2 - 1);
      for (int c = 1; c < 7; ++c) wneg(k2.density + int64_t{c} * H2, L2);
    };
    flip_ket();
    for (int i = 0; i < nbrarec; ++i) {
      PrimitivePair& k1 = bra[i];
      const int L1 = k1.L, H1 = h3(L1);
      if (!record_pair(w, k1, k2, L1 + L2 - 1, threshold, energy_size(k1, k2))) continue;
      Wmul(k1.potential, w.cube, k2.density, idx, H1, h3(L2 - 1));
      for (int c = 1; c < 7; ++c)
        Wmul(k1.potential + int64_t{c} * H1, w.cube, k2.density + int64_t{c} * H2, idx, h3(L1 - 1), H2);
      Wmul(k2.potential, w.cube, k1.density, idx, H2, h3(L1 - 1));
      for (int c = 1; c < 7; ++c)
        Wmul(k2.potential + int64_t{c} * H2, w.cube, k1.density + int64_t{c} * H1, idx, h3(L2 - 1), H1);
    }
    flip_ket();
    wneg(k2.potential, L2);
    for (int c = 1; c < 7; ++c) wneg(k2.potential + int64_t{c} * H2, L2 - 1);
  }
}

void VaaxDijDkl(QuartetGradient* out, PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec, int twoway,
                double threshold) {
  clear(out->v, 12, 0.0);
  if (nbrarec <= 0 || nketrec <= 0) return;
  for (int i = 0; i < nbrarec; ++i) clear(bra[i].potential, h3(bra[i].L), 0.0);
  for (int j = 0; j < nketrec; ++j) clear(ket[j].potential, h3(ket[j].L), 0.0);
  CoulombScratch w(0);
  const int32_t* idx = cube_offsets();
  for (int j = 0; j < nketrec; ++j) {
    PrimitivePair& k2 = ket[j];
    const int L2 = k2.L;
    assert(L2 >= 1);
    wneg(k2.density, L2 - 1);
    for (int i = 0; i < nbrarec; ++i) {
      PrimitivePair& k1 = bra[i];
      const int L1 = k1.L;
      if (!record_pair(w, k1, k2, L1 + L2 - 1, threshold, energy_size(k1, k2))) continue;
      Wmul(k1.potential, w.cube, k2.density, idx, h3(L1), h3(L2 - 1));
      if (twoway != 0) Wmul(k2.potential, w.cube, k1.density, idx, h3(L2), h3(L1 - 1));
    }
    wneg(k2.density, L2 - 1);
    wneg(k2.potential, L2);
  }
  // Each record's derivative densities against the potential it received.
  for (int j = 0; j < nketrec; ++j) {
    const int H = h3(ket[j].L);
    for (int c = 0; c < 6; ++c) out->v[6 + c] += dot(ket[j].potential, ket[j].density + int64_t{1 + c} * H, H);
  }
  for (int i = 0; i < nbrarec; ++i) {
    const int H = h3(bra[i].L);
    for (int c = 0; c < 6; ++c) out->v[c] += dot(bra[i].potential, bra[i].density + int64_t{1 + c} * H, H);
  }
}

void VaaxyDijDkl(QuartetHessian* out, PrimitivePair* bra, PrimitivePair* ket, int nbrarec, int nketrec,
                 double threshold) {
  clear(out->v, 78, 0.0);
  if (nbrarec <= 0 || nketrec <= 0) return;
  int64_t Sb = 0, Sk = 0;
  for (int i = 0; i < nbrarec; ++i) {
    clear(bra[i].potential, 7 * int64_t{h3(bra[i].L)}, 0.0);
    Sb += h3(bra[i].L - 1);
  }
  for (int j = 0; j < nketrec; ++j) {
    clear(ket[j].potential, 7 * int64_t{h3(ket[j].L)}, 0.0);
    Sk += h3(ket[j].L - 1);
  }
  const bool ket_side = Sk < Sb;
  CoulombScratch w(0);
  const int32_t* idx = cube_offsets();
  for (int j = 0; j < nketrec; ++j) {
    PrimitivePair& k2 = ket[j];
    const int L2 = k2.L, H2 = h3(L2);
    assert(L2 >= 2);
    auto flip_ket_densities = [&]() {
      wneg(k2.density, L2 - 2);
      if (!ket_side)
        for (int c = 1; c < 7; ++c) wneg(k2.density + int64_t{c} * H2, L2 - 1);
    };
    flip_ket_densities();
    for (int i = 0; i < nbrarec; ++i) {
      PrimitivePair& k1 = bra[i];
      const int L1 = k1.L, H1 = h3(L1);
      if (!record_pair(w, k1, k2, L1 + L2 - 2, threshold, energy_size(k1, k2))) continue;
      Wmul(k1.potential, w.cube, k2.density, idx, H1, h3(L2 - 2));
      Wmul(k2.potential, w.cube, k1.density, idx, H2, h3(L1 - 2));
      for (int c = 1; c < 7; ++c) {
        if (ket_side)
          Wmul(k2.potential + int64_t{c} * H2, w.cube, k1.density + int64_t{c} * H1, idx, h3(L2 - 1), h3(L1 - 1));
        else
          Wmul(k1.potential + int64_t{c} * H1, w.cube, k2.density + int64_t{c} * H2, idx, h3(L1 - 1), h3(L2 - 1));
      }
    }
    flip_ket_densities();
    wneg(k2.potential, L2);
    if (ket_side)
      for (int c = 1; c < 7; ++c) wneg(k2.potential + int64_t{c} * H2, L2 - 1);
  }
  // Second derivatives of each record's own density against its plain
  // potential; the bra-ket blocks on the side holding the derivative
  // potentials (element (bra direction d) + 3 (ket direction c)).
  double* o = out->v;
  for (int side = 0; side < 2; ++side) {
    const bool is_bra = side == 0;
    PrimitivePair* list = is_bra ? bra : ket;
    const int count = is_bra ? nbrarec : nketrec;
    const int diag = is_bra ? 0 : 12, own = is_bra ? 24 : 69;
    const bool mixed = is_bra != ket_side;
    for (int r = 0; r < count; ++r) {
      const PrimitivePair& x = list[r];
      const int H = h3(x.L), Hm = h3(x.L - 1);
      const double* V = x.potential;
      const double* E = x.density;
      for (int q = 0; q < 12; ++q) o[diag + q] += dot(V, E + int64_t{7 + q} * H, H);
      for (int q = 0; q < 9; ++q) o[own + q] += dot(V, E + int64_t{19 + q} * H, H);
      if (!mixed) continue;
      for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 3; ++d) {
          const int e = 3 * c + d;
          if (is_bra) {
            o[33 + e] += dot(V + int64_t{1 + c} * H, E + int64_t{1 + d} * H, Hm);
            o[42 + e] += dot(V + int64_t{1 + c} * H, E + int64_t{4 + d} * H, Hm);
            o[51 + e] += dot(V + int64_t{4 + c} * H, E + int64_t{1 + d} * H, Hm);
            o[60 + e] += dot(V + int64_t{4 + c} * H, E + int64_t{4 + d} * H, Hm);
          } else {
            o[33 + e] += dot(V + int64_t{1 + d} * H, E + int64_t{1 + c} * H, Hm);
            o[42 + e] += dot(V + int64_t{4 + d} * H, E + int64_t{1 + c} * H, Hm);
            o[51 + e] += dot(V + int64_t{1 + d} * H, E + int64_t{4 + c} * H, Hm);
            o[60 + e] += dot(V + int64_t{4 + d} * H, E + int64_t{4 + c} * H, Hm);
          }
        }
    }
  }
}

}  // namespace qv
