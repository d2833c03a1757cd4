// The restricted singles-doubles product term into doubles, in three passes
// over the target, one per block (Fvo, Rvvvo, Rvooo); each pass builds its
// intermediates first and is pair-symmetric by itself for pair-symmetric
// X2 and restricted blocks. With X1 = T1, X2 = T2 and x = 1 it is the
// alpha-beta doubles projection of H T1 T2 on the closed-shell reference.
// Scratch from the arena: 2 No^2 Nv^2 + No^3 Nv + No^4 + Nv^2 + No^2 + No Nv,
// later intermediates reusing the storage of earlier ones, and 4 No^2 Nv^2
// more for the matrix products of the rings of pass 2.
//
// Tests: tests/correlation/amplitude_terms/singles_doubles_products_test.cpp.
#include "correlation/amplitude_terms/singles_doubles_products.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

void rci_H2T12(double* R2, const double* X1, const double* X2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  const Index sizes[7] = {no * no * nv * nv, no * no * nv * nv, no * no * no * nv, no * no * no * no, nv * nv,
                          no * no, no * nv};
  double* w[7];
  double* block = arena_carve(w, 7, [&](int k) { return sizes[k]; });
  double *Kvovo = w[0], *Lvovo = w[1], *Mvooo = w[2], *Joooo = w[3], *Lvv = w[4], *Loo = w[5], *Lvo = w[6];
  auto t1 = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto t2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto f = [&](Index a, Index i) { return Fvo[at2(a, i, nv)]; };
  auto vvvo = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto vooo = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  auto vovo = [&](double* z, Index d, Index k, Index c, Index i) -> double& { return z[at4(d, k, c, i, nv, no, nv)]; };
  auto vooo_at = [&](Index d, Index k, Index i, Index j) { return at4(d, k, i, j, nv, no, no); };
  auto r2 = [&](Index a, Index b, Index i, Index j) -> double& { return R2[at4(a, b, i, j, nv, nv, no)]; };
  auto sweep = [&](auto term) {
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) term(a, b, i, j);
  };

  // Pass 1: Fvo.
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

  // Pass 2: Rvvvo.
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
      for (Index k = 0; k < no; ++k) s += 2 * Mvooo[vooo_at(a, k, i, k)] - Mvooo[vooo_at(a, k, k, i)];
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
    for (Index k = 0; k < no; ++k) u += Mvooo[vooo_at(b, k, j, i)] * t1(a, k) + t1(b, k) * Mvooo[vooo_at(a, k, i, j)];
    r -= half * u;
  });
  arena_free(rings);

  // Pass 3: Rvooo.
  double* Jvooo = Mvooo;
  double* Jvo = Lvo;
  double* Joo = Loo;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d) {
          double s = 0;
          for (Index l = 0; l < no; ++l)
            for (Index e = 0; e < nv; ++e)
              s += t2(e, d, l, i) * vooo(e, j, k, l) + vooo(e, i, k, l) * t2(e, d, j, l) +
                   (t2(e, d, i, l) - 2 * t2(e, d, l, i)) * vooo(e, j, l, k);
          Jvooo[vooo_at(d, k, i, j)] = s;
        }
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
    for (Index k = 0; k < no; ++k) s -= Jvooo[vooo_at(b, k, j, i)] * t1(a, k) + t1(b, k) * Jvooo[vooo_at(a, k, i, j)];
    r -= x * s;
    double u = 0;
    for (Index l = 0; l < no; ++l)
      for (Index k = 0; k < no; ++k) u += t2(a, b, l, k) * (joooo(j, i, k, l) + joooo(i, j, l, k));
    r -= x * u;
  });
  arena_free(block);
}

// The spin-orbital form over antisymmetrised blocks, in the same three
// passes; every element is formed, the permutations P(ab)P(ij) written out:
//   pass 1: tau T2 + P(ab)P(ij) T1(a,i) Wvo1(b,j) - Woo1 and Wvv1 dressings of T2
//   pass 2: 1/2 P(ab)P(ij) T1(a,i) Wvo2(b,j) + Wvv2 dressings + four Wvovo2 rings
//           + 1/2 sum_k (T1(a,k) Wvooo2(b,k,i,j) - T1(b,k) Wvooo2(a,k,i,j))
//   pass 3: minus [1/2 P(ab)P(ij) T1(a,i) Wvo3(b,j) + Woo3 dressings
//           - sum_k (T1(a,k) Wvooo3(b,k,j,i) + T1(b,k) Wvooo3(a,k,i,j))
//           + 1/2 sum_kl T2(a,b,k,l) (Woooo3(i,j,k,l) - Woooo3(j,i,k,l))]
// with Wvo1(a,i) = sum_kc T2(c,a,k,i) Fvo(c,k), Woo1(k,i) = sum_c Fvo(c,k) T1(c,i),
// Wvv1(c,a) = sum_k Fvo(c,k) T1(a,k), tau = tr Woo1; Wvovo2(a,k,b,i) = sum_e
// T1(e,i) Rvvvo(e,a,b,k), Wvooo2(a,k,i,j) = sum_ef T2(e,f,i,j) Rvvvo(e,f,a,k),
// Wvo2(a,i) = sum_k Wvooo2(a,k,i,k), Wvv2(c,a) = -sum_k Wvovo2(c,k,a,k);
// Wvooo3(a,k,i,j) = sum_me (T2(e,a,m,j) Rvooo(e,i,m,k) - T2(e,a,m,i) Rvooo(e,j,m,k)),
// Wvo3(a,i) = sum_kle T2(e,a,l,k) Rvooo(e,i,l,k), Woooo3(i,j,k,l) = sum_e
// T1(e,j) Rvooo(e,i,k,l), Woo3(k,i) = -sum_l Woooo3(i,l,k,l).
// Scratch: Nv^2 No^2 + Nv No^3 + No^4 + Nv No + Nv^2 + No^2.
void sci_H2T12(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index sizes[6] = {nv * nv * no * no, nv * no * no * no, no * no * no * no, nv * no, nv * nv, no * no};
  double* w[6];
  double* block = arena_carve(w, 6, [&](int k) { return sizes[k]; });
  double *Wvovo = w[0], *Wvooo = w[1], *Woooo = w[2], *Wvo = w[3], *Wvv = w[4], *Woo = w[5];
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto f = [&](Index a, Index i) { return Fvo[at2(a, i, nv)]; };
  auto vvvo = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto vooo = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  auto wvovo = [&](Index a, Index k, Index b, Index i) -> double& { return Wvovo[at4(a, k, b, i, nv, no, nv)]; };
  auto wvooo = [&](Index a, Index k, Index i, Index j) -> double& { return Wvooo[at4(a, k, i, j, nv, no, no)]; };
  auto woooo = [&](Index i, Index j, Index k, Index l) -> double& { return Woooo[at4(i, j, k, l, no, no, no)]; };
  auto wvo = [&](Index a, Index i) -> double& { return Wvo[at2(a, i, nv)]; };
  auto wvv = [&](Index c, Index a) -> double& { return Wvv[at2(c, a, nv)]; };
  auto woo = [&](Index k, Index i) -> double& { return Woo[at2(k, i, no)]; };
  auto pp = [&](Index a, Index b, Index i, Index j) {
    return t1(a, i) * wvo(b, j) - t1(a, j) * wvo(b, i) - t1(b, i) * wvo(a, j) + t1(b, j) * wvo(a, i);
  };
  auto sweep = [&](auto term) {
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) Y2[at4(a, b, i, j, nv, nv, no)] += x * term(a, b, i, j);
  };

  // Pass 1: Fvo.
  double tau = 0;
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += f(c, k) * t1(c, i);
      woo(k, i) = s;
    }
  for (Index k = 0; k < no; ++k) tau += woo(k, k);
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += t2(c, a, k, i) * f(c, k);
      wvo(a, i) = s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += f(c, k) * t1(a, k);
      wvv(c, a) = s;
    }
  sweep([&](Index a, Index b, Index i, Index j) {
    double s = tau * t2(a, b, i, j) + pp(a, b, i, j);
    for (Index k = 0; k < no; ++k) s -= woo(k, i) * t2(a, b, k, j) + t2(a, b, i, k) * woo(k, j);
    for (Index c = 0; c < nv; ++c) s -= wvv(c, a) * t2(c, b, i, j) + t2(a, c, i, j) * wvv(c, b);
    return s;
  });

  // Pass 2: Rvvvo.
  for (Index i = 0; i < no; ++i)
    for (Index b = 0; b < nv; ++b)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index e = 0; e < nv; ++e) s += t1(e, i) * vvvo(e, a, b, k);
          wvovo(a, k, b, i) = s;
        }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index ff = 0; ff < nv; ++ff)
            for (Index e = 0; e < nv; ++e) s += t2(e, ff, i, j) * vvvo(e, ff, a, k);
          wvooo(a, k, i, j) = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += wvooo(a, k, i, k);
      wvo(a, i) = s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s -= wvovo(c, k, a, k);
      wvv(c, a) = s;
    }
  sweep([&](Index a, Index b, Index i, Index j) {
    double s = 0.5 * pp(a, b, i, j);
    for (Index c = 0; c < nv; ++c) s += t2(a, c, i, j) * wvv(c, b) + wvv(c, a) * t2(c, b, i, j);
    for (Index k = 0; k < no; ++k)
      for (Index c = 0; c < nv; ++c)
        s += t2(a, c, i, k) * wvovo(c, k, b, j) + wvovo(c, k, a, i) * t2(c, b, k, j) +
             t2(a, c, k, j) * wvovo(c, k, b, i) + t2(c, b, i, k) * wvovo(c, k, a, j);
    double u = 0;
    for (Index k = 0; k < no; ++k) u += t1(a, k) * wvooo(b, k, i, j) - t1(b, k) * wvooo(a, k, i, j);
    return s + 0.5 * u;
  });

  // Pass 3: Rvooo.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index e = 0; e < nv; ++e) s += t2(e, a, m, j) * vooo(e, i, m, k) - t2(e, a, m, i) * vooo(e, j, m, k);
          wvooo(a, k, i, j) = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index e = 0; e < nv; ++e) s += t2(e, a, l, k) * vooo(e, i, l, k);
      wvo(a, i) = s;
    }
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double s = 0;
          for (Index e = 0; e < nv; ++e) s += t1(e, j) * vooo(e, i, k, l);
          woooo(i, j, k, l) = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double s = 0;
      for (Index l = 0; l < no; ++l) s -= woooo(i, l, k, l);
      woo(k, i) = s;
    }
  sweep([&](Index a, Index b, Index i, Index j) {
    double s = 0.5 * pp(a, b, i, j);
    for (Index k = 0; k < no; ++k) s += t2(a, b, i, k) * woo(k, j) + woo(k, i) * t2(a, b, k, j);
    for (Index k = 0; k < no; ++k) s -= t1(a, k) * wvooo(b, k, j, i) + t1(b, k) * wvooo(a, k, i, j);
    double u = 0;
    for (Index l = 0; l < no; ++l)
      for (Index k = 0; k < no; ++k) u += t2(a, b, k, l) * (woooo(i, j, k, l) - woooo(j, i, k, l));
    return -(s + 0.5 * u);
  });
  arena_free(block);
}

}  // namespace qv
