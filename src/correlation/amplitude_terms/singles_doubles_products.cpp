// The restricted singles-doubles product term into doubles, in three passes
// over the target, one per block (Fvo, Rvvvo, Rvooo); each pass builds its
// intermediates first and is pair-symmetric by itself for pair-symmetric
// X2 and restricted blocks. With X1 = T1, X2 = T2 and x = 1 it is the
// alpha-beta doubles projection of H T1 T2 on the closed-shell reference.
// Scratch from the arena: 2 No^2 Nv^2 + No^3 Nv + No^4 + Nv^2 + No^2 + No Nv,
// later intermediates reusing the storage of earlier ones, and 4 No^2 Nv^2
// more for the matrix products of the rings of pass 2.
//
// The spin-orbital form (sci_H2T12) is written from its term table in
// gen/singles_doubles_products.cpp.
//
// Tests: tests/correlation/amplitude_terms/singles_doubles_products_test.cpp.
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"

#include <tuple>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::fill4;
using amplitude::Index;
using amplitude::sum2;

namespace {

// The operands and the scratch of the three passes: Kvovo, Lvovo (No^2 Nv^2
// each), Mvooo, Joooo, Lvv, Loo, Lvo, later passes reusing earlier storage.
struct H2T12Work {
  Index no, nv;
  double* R2;
  const double *X1, *X2, *Fvo, *Rvooo, *Rvvvo;
  double x;
  double *Kvovo, *Lvovo, *Mvooo, *Joooo, *Lvv, *Loo, *Lvo;
  double t1(Index a, Index i) const { return X1[at2(a, i, nv)]; }
  double t2(Index a, Index b, Index i, Index j) const { return X2[at4(a, b, i, j, nv, nv, no)]; }
  double& r2(Index a, Index b, Index i, Index j) const { return R2[at4(a, b, i, j, nv, nv, no)]; }
  Index vooo_at(Index d, Index k, Index i, Index j) const { return at4(d, k, i, j, nv, no, no); }
  template <class Term>
  void sweep(Term term) const {
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) term(a, b, i, j);
  }
};

// The operand accessors every pass reads through, as short local names.
auto accessors(const H2T12Work& wk) {
  return std::tuple{[&wk](Index a, Index i) { return wk.t1(a, i); },
                    [&wk](Index a, Index b, Index i, Index j) { return wk.t2(a, b, i, j); },
                    [&wk](Index a, Index b, Index i, Index j) -> double& { return wk.r2(a, b, i, j); },
                    [&wk](auto term) { wk.sweep(term); }};
}

// Pass 1, Fvo: 2 (Loo trace) T2 + P T1 Lvo - Loo T2 - Lvv T2, Lvo = (2 T2 - T2') Fvo, Loo = Fvo T1, Lvv = Fvo T1.
void rci_H2T12_Fvo(const H2T12Work& wk) {
  const Index no = wk.no, nv = wk.nv;
  const double x = wk.x;
  const auto [t1, t2, r2, sweep] = accessors(wk);
  auto f = [&](Index a, Index i) { return wk.Fvo[at2(a, i, nv)]; };
  double *Lvv = wk.Lvv, *Loo = wk.Loo, *Lvo = wk.Lvo;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += (2 * t2(c, a, k, i) - t2(a, c, k, i)) * f(c, k);
      Lvo[at2(a, i, nv)] = s;
    }
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += f(c, k) * t1(c, i);
      Loo[at2(k, i, no)] = s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += f(c, k) * t1(a, k);
      Lvv[at2(c, a, nv)] = s;
    }
  double s1 = 0;
  for (Index k = 0; k < no; ++k) s1 += Loo[at2(k, k, no)];
  s1 *= 2;
  sweep([&](Index a, Index b, Index i, Index j) {
    double s = s1 * t2(a, b, i, j) + t1(a, i) * Lvo[at2(b, j, nv)] + Lvo[at2(a, i, nv)] * t1(b, j);
    for (Index k = 0; k < no; ++k) s -= Loo[at2(k, i, no)] * t2(a, b, k, j) + t2(a, b, i, k) * Loo[at2(k, j, no)];
    for (Index c = 0; c < nv; ++c) s -= Lvv[at2(c, a, nv)] * t2(c, b, i, j) + t2(a, c, i, j) * Lvv[at2(c, b, nv)];
    r2(a, b, i, j) += x * s;
  });
}

// Pass 2, Rvvvo: the Kvovo, Lvovo = Rvvvo T1 rings with T2, Mvv, Mvo and
// Mvooo = 2 Rvvvo^T T2 with T1.
void rci_H2T12_Rvvvo(const H2T12Work& wk) {
  const Index no = wk.no, nv = wk.nv;
  const double x = wk.x;
  const auto [t1, t2, r2, sweep] = accessors(wk);
  const double *X2 = wk.X2, *Rvvvo = wk.Rvvvo;
  auto vvvo = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto vovo = [&](double* z, Index d, Index k, Index c, Index i) -> double& { return z[at4(d, k, c, i, nv, no, nv)]; };
  double *Kvovo = wk.Kvovo, *Lvovo = wk.Lvovo, *Mvooo = wk.Mvooo, *Lvv = wk.Lvv, *Lvo = wk.Lvo;
  double* Mvv = Lvv;
  double* Mvo = Lvo;
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d) {
          double p = 0, q = 0;
          for (Index e = 0; e < nv; ++e) {
            p += t1(e, i) * vvvo(e, d, c, k);
            q += vvvo(d, e, c, k) * t1(e, i);
          }
          vovo(Kvovo, d, k, c, i) = p;
          vovo(Lvovo, d, k, c, i) = -q;
        }
  for (Index c = 0; c < nv; ++c)
    for (Index d = 0; d < nv; ++d) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += vovo(Kvovo, d, k, c, k) + 2 * vovo(Lvovo, d, k, c, k);
      Mvv[at2(d, c, nv)] = -s;
    }
  // Mvooo(dk, ij) = 2 sum_ef Rvvvo(ef, dk) X2(ef, ij)
  const int ivv = static_cast<int>(nv * nv), ivo = static_cast<int>(nv * no), ioo = static_cast<int>(no * no);
  mulmm_ld(Rvvvo, ivv, -1, X2, ivv, 1, Mvooo, ivo, ivo, ivv, ioo, 2.0, 0.0);
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += 2 * Mvooo[wk.vooo_at(a, k, i, k)] - Mvooo[wk.vooo_at(a, k, k, i)];
      Mvo[at2(a, i, nv)] = s;
    }
  // The six rings over (d,k) as products of (Nv No) x (Nv No) matrices: with
  // P1(a,i,d,k) = X2(a,d,i,k), P2(b,i,d,k) = X2(d,b,i,k), P4(a,j,d,k) =
  // X2(a,d,k,j) and Q = 2 P1 - P2, G(ai,bj) = K^T Q + Q K + L^T P1 + P1 L,
  // GA(bi,aj) = P2 L and GF(aj,bi) = P4 L.
  const Index n22 = nv * nv * no * no;
  double* g[4];
  double* rings = arena_carve(g, 4, [&](int) { return n22; });
  double *P1 = g[0], *P2 = g[1], *PQ = g[2], *G = g[3];
  auto permute = [&](double* out, auto f) {  // out(p,q,r,s) over (Nv, No, Nv, No)
    for (Index s = 0; s < no; ++s)
      for (Index r = 0; r < nv; ++r)
        for (Index q = 0; q < no; ++q)
          for (Index p = 0; p < nv; ++p) out[at4(p, q, r, s, nv, no, nv)] = f(p, q, r, s);
  };
  auto g4 = [&](Index p, Index q, Index r, Index s) { return G[at4(p, q, r, s, nv, no, nv)]; };
  permute(P1, [&](Index a, Index i, Index d, Index k) { return t2(a, d, i, k); });
  permute(P2, [&](Index b, Index i, Index d, Index k) { return t2(d, b, i, k); });
  mulmm_ld(P2, ivo, 1, Lvovo, ivo, 1, G, ivo, ivo, ivo, ivo, 1.0, 0.0);
  sweep([&](Index a, Index b, Index i, Index j) { r2(a, b, i, j) += x * g4(b, i, a, j); });
  permute(PQ, [&](Index a, Index j, Index d, Index k) { return t2(a, d, k, j); });
  mulmm_ld(PQ, ivo, 1, Lvovo, ivo, 1, G, ivo, ivo, ivo, ivo, 1.0, 0.0);
  sweep([&](Index a, Index b, Index i, Index j) { r2(a, b, i, j) += x * g4(a, j, b, i); });
  for (Index p = 0; p < n22; ++p) PQ[p] = 2 * P1[p] - P2[p];
  mulmm_ld(Kvovo, ivo, -1, PQ, ivo, 1, G, ivo, ivo, ivo, ivo, 1.0, 0.0);
  mulmm_ld(PQ, ivo, 1, Kvovo, ivo, 1, G, ivo, ivo, ivo, ivo, 1.0, 1.0);
  mulmm_ld(Lvovo, ivo, -1, P1, ivo, 1, G, ivo, ivo, ivo, ivo, 1.0, 1.0);
  mulmm_ld(P1, ivo, 1, Lvovo, ivo, 1, G, ivo, ivo, ivo, ivo, 1.0, 1.0);
  const double half = 0.5 * x;
  sweep([&](Index a, Index b, Index i, Index j) {
    double& r = r2(a, b, i, j);
    r += half * (t1(a, i) * Mvo[at2(b, j, nv)] + Mvo[at2(a, i, nv)] * t1(b, j));
    double s = g4(a, i, b, j);
    for (Index c = 0; c < nv; ++c) s += t2(a, c, i, j) * Mvv[at2(c, b, nv)] + Mvv[at2(c, a, nv)] * t2(c, b, i, j);
    r += x * s;
    double u = 0;
    for (Index k = 0; k < no; ++k)
      u += Mvooo[wk.vooo_at(b, k, j, i)] * t1(a, k) + t1(b, k) * Mvooo[wk.vooo_at(a, k, i, j)];
    r -= half * u;
  });
  arena_free(rings);
}

// Pass 3, Rvooo: Jvooo = T2 Rvooo, Jvo, Joooo = -T1 Rvooo, Joo with T1 and T2.
void rci_H2T12_Rvooo(const H2T12Work& wk) {
  const Index no = wk.no, nv = wk.nv;
  const double x = wk.x;
  const auto [t1, t2, r2, sweep] = accessors(wk);
  const double* Rvooo = wk.Rvooo;
  auto vooo = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  double *Mvooo = wk.Mvooo, *Joooo = wk.Joooo, *Loo = wk.Loo, *Lvo = wk.Lvo;
  double* Jvooo = Mvooo;
  double* Jvo = Lvo;
  double* Joo = Loo;
  fill4([&](Index d, Index k, Index i, Index j) -> double& { return Jvooo[wk.vooo_at(d, k, i, j)]; }, nv, no, no, no,
        [&](Index d, Index k, Index i, Index j) {
          return sum2(nv, no, [&](Index e, Index l) {
            return t2(e, d, l, i) * vooo(e, j, k, l) + vooo(e, i, k, l) * t2(e, d, j, l) +
                   (t2(e, d, i, l) - 2 * t2(e, d, l, i)) * vooo(e, j, l, k);
          });
        });
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index e = 0; e < nv; ++e) s += (2 * t2(e, a, l, k) - t2(a, e, l, k)) * vooo(e, i, l, k);
      Jvo[at2(a, i, nv)] = s;
    }
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double s = 0;
          for (Index e = 0; e < nv; ++e) s += t1(e, i) * vooo(e, j, k, l);
          Joooo[at4(i, j, k, l, no, no, no)] = -s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index m = 0; m < no; ++m) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index e = 0; e < nv; ++e) s += t1(e, k) * (2 * vooo(e, i, k, m) - vooo(e, i, m, k));
      Joo[at2(m, i, no)] = s;
    }
  auto joooo = [&](Index i, Index j, Index k, Index l) { return Joooo[at4(i, j, k, l, no, no, no)]; };
  sweep([&](Index a, Index b, Index i, Index j) {
    double& r = r2(a, b, i, j);
    r -= x * (t1(a, i) * Jvo[at2(b, j, nv)] + Jvo[at2(a, i, nv)] * t1(b, j));
    double s = 0;
    for (Index k = 0; k < no; ++k) s += t2(a, b, i, k) * Joo[at2(k, j, no)] + Joo[at2(k, i, no)] * t2(a, b, k, j);
    for (Index k = 0; k < no; ++k)
      s -= Jvooo[wk.vooo_at(b, k, j, i)] * t1(a, k) + t1(b, k) * Jvooo[wk.vooo_at(a, k, i, j)];
    r -= x * s;
    double u = 0;
    for (Index l = 0; l < no; ++l)
      for (Index k = 0; k < no; ++k) u += t2(a, b, l, k) * (joooo(j, i, k, l) + joooo(i, j, l, k));
    r -= x * u;
  });
}

}  // namespace

void rci_H2T12(double* R2, const double* X1, const double* X2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  const Index sizes[7] = {
      no * no * nv * nv, no * no * nv * nv, no * no * no * nv, no * no * no * no, nv * nv, no * no, no * nv};
  double* w[7];
  double* block = arena_carve(w, 7, [&](int k) { return sizes[k]; });
  const H2T12Work k{no, nv, R2, X1, X2, Fvo, Rvooo, Rvvvo, x, w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
  rci_H2T12_Fvo(k);
  rci_H2T12_Rvvvo(k);
  rci_H2T12_Rvooo(k);
  arena_free(block);
}

}  // namespace qv
