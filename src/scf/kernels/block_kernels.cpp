// Coulomb and exchange contractions of one shell quartet (block_kernels.hpp).
//
// Each kernel walks the block in storage order (l, k, j outer, i innermost)
// once. A unique quartet meets the Coulomb matrix through one orientation of
// (ij) and of (kl), and the exchange matrix through one orientation of (ik),
// (jk), (il), (jl); the caller's gathering adds each block matrix to its
// transpose, and the stored halving of coincident quartets removes the
// double counting, so the updates need no special cases. The Coulomb slot so
// formed holds J(D)/2 per density element; the callers' factor (4 restricted,
// 2 unrestricted, built into the batched kernels) makes it 2 J(D) or J(Da + Db).
// Tests: tests/scf/kernels/block_kernels_test.cpp (against full
// four-index contractions of random symmetric integrals).
#include "scf/kernels/block_kernels.hpp"

#include <cstdint>
#include <type_traits>

namespace qv {

namespace {

// Element positions of the six pairs (and their transposes) of a quartet.
struct Quartet {
  int ni, nj, nk, nl;
  int64_t ij(int p, int q) const { return p + int64_t{ni} * q; }
  int64_t ji(int p, int q) const { return q + int64_t{nj} * p; }
  int64_t kl(int r, int s) const { return r + int64_t{nk} * s; }
  int64_t lk(int r, int s) const { return s + int64_t{nl} * r; }
  int64_t ik(int p, int r) const { return p + int64_t{ni} * r; }
  int64_t ki(int p, int r) const { return r + int64_t{nk} * p; }
  int64_t jk(int q, int r) const { return q + int64_t{nj} * r; }
  int64_t kj(int q, int r) const { return r + int64_t{nk} * q; }
  int64_t il(int p, int s) const { return p + int64_t{ni} * s; }
  int64_t li(int p, int s) const { return s + int64_t{nl} * p; }
  int64_t jl(int q, int s) const { return q + int64_t{nj} * s; }
  int64_t lj(int q, int s) const { return s + int64_t{nl} * q; }
};

// f(p, q, r, s, value) over the block in storage order.
template <class F>
void each(const Quartet& Q, const double* v, F f) {
  if (Q.ni <= 0 || Q.nj <= 0 || Q.nk <= 0 || Q.nl <= 0) return;
  for (int s = 0; s < Q.nl; ++s)
    for (int r = 0; r < Q.nk; ++r)
      for (int q = 0; q < Q.nj; ++q)
        for (int p = 0; p < Q.ni; ++p) f(p, q, r, s, *v++);
}

// g(p, q, r, s) added to every element of G.
template <class F>
void fill(const Quartet& Q, double* G, F g) {
  if (Q.ni <= 0 || Q.nj <= 0 || Q.nk <= 0 || Q.nl <= 0) return;
  for (int s = 0; s < Q.nl; ++s)
    for (int r = 0; r < Q.nk; ++r)
      for (int q = 0; q < Q.nj; ++q)
        for (int p = 0; p < Q.ni; ++p) *G++ += g(p, q, r, s);
}

}  // namespace

namespace {

// mFJKr with the first shell's size fixed at compile time where it is 1, 3
// or 5 (NI = 0: taken from ni): the same terms in the same order.
template <int NI>
void fjk_r(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
           const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
           double* Fjl, int ni_runtime, int nj, int nk, int nl) {
  const int ni = NI > 0 ? NI : ni_runtime;
  for (int s = 0; s < nl; ++s)
    for (int r = 0; r < nk; ++r) {
      const double dkl = Dkl[r + int64_t{nk} * s];
      const double* dik = Dik + int64_t{ni} * r;
      const double* dil = Dil + int64_t{ni} * s;
      double* kik = Fik + 2 * int64_t{ni} * r + 1;
      double* kil = Fil + 2 * int64_t{ni} * s + 1;
      double jkl = 0.0;
      for (int q = 0; q < nj; ++q) {
        const double djl = Djl[q + int64_t{nj} * s];
        const double djk = Djk[q + int64_t{nj} * r];
        const double* dij = Dij + int64_t{ni} * q;
        double* jij = Fij + 2 * int64_t{ni} * q;
        double sjk = 0.0, sjl = 0.0;
        for (int p = 0; p < ni; ++p) {
          const double x = v[p];
          jij[2 * p] += x * dkl;
          jkl += x * dij[p];
          kik[2 * p] -= x * djl;
          kil[2 * p] -= x * djk;
          sjk += x * dil[p];
          sjl += x * dik[p];
        }
        Fjk[2 * (q + int64_t{nj} * r) + 1] -= sjk;
        Fjl[2 * (q + int64_t{nj} * s) + 1] -= sjl;
        v += ni;
      }
      Fkl[2 * (r + int64_t{nk} * s)] += jkl;
    }
}

}  // namespace

void mFJKr(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
           const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
           double* Fjl, int ni, int nj, int nk, int nl) {
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0) return;
  auto* k = ni == 1 ? fjk_r<1> : ni == 3 ? fjk_r<3> : ni == 5 ? fjk_r<5> : fjk_r<0>;
  k(v, Dij, Dkl, Dik, Djk, Dil, Djl, Fij, Fkl, Fik, Fjk, Fil, Fjl, ni, nj, nk, nl);
}

void mFJKu(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
           const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
           double* Fjl, int ni, int nj, int nk, int nl) {
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0) return;
  for (int s = 0; s < nl; ++s)
    for (int r = 0; r < nk; ++r) {
      const int64_t krs = 2 * (r + int64_t{nk} * s);
      const double dkl = Dkl[krs] + Dkl[krs + 1];
      const double* dik = Dik + 2 * int64_t{ni} * r;
      const double* dil = Dil + 2 * int64_t{ni} * s;
      double* kik = Fik + 3 * int64_t{ni} * r;
      double* kil = Fil + 3 * int64_t{ni} * s;
      double jkl = 0.0;
      for (int q = 0; q < nj; ++q) {
        const int64_t qs = 2 * (q + int64_t{nj} * s), qr = 2 * (q + int64_t{nj} * r);
        const double djla = Djl[qs], djlb = Djl[qs + 1];
        const double djka = Djk[qr], djkb = Djk[qr + 1];
        const double* dij = Dij + 2 * int64_t{ni} * q;
        double* jij = Fij + 3 * int64_t{ni} * q;
        double sjka = 0.0, sjkb = 0.0, sjla = 0.0, sjlb = 0.0;
        for (int p = 0; p < ni; ++p) {
          const double x = v[p];
          jij[3 * p] += x * dkl;
          jkl += x * (dij[2 * p] + dij[2 * p + 1]);
          kik[3 * p + 1] -= x * djla;
          kik[3 * p + 2] -= x * djlb;
          kil[3 * p + 1] -= x * djka;
          kil[3 * p + 2] -= x * djkb;
          sjka += x * dil[2 * p];
          sjkb += x * dil[2 * p + 1];
          sjla += x * dik[2 * p];
          sjlb += x * dik[2 * p + 1];
        }
        double* fjk = Fjk + 3 * (q + int64_t{nj} * r);
        double* fjl = Fjl + 3 * (q + int64_t{nj} * s);
        fjk[1] -= sjka;
        fjk[2] -= sjkb;
        fjl[1] -= sjla;
        fjl[2] -= sjlb;
        v += ni;
      }
      Fkl[3 * (r + int64_t{nk} * s)] += jkl;
    }
}

void mFJKNr(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
            const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
            double* Fjl, int ni, int nj, int nk, int nl, int N) {
  const Quartet Q{ni, nj, nk, nl};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    const int64_t ij = N * Q.ij(p, q), kl = N * Q.kl(r, s), ik = N * Q.ik(p, r), jk = N * Q.jk(q, r),
                  il = N * Q.il(p, s), jl = N * Q.jl(q, s);
    for (int m = 0; m < N; ++m) {
      Fij[ij + m] += 4.0 * x * Dkl[kl + m];
      Fkl[kl + m] += 4.0 * x * Dij[ij + m];
      Fik[ik + m] -= x * Djl[jl + m];
      Fjk[jk + m] -= x * Dil[il + m];
      Fil[il + m] -= x * Djk[jk + m];
      Fjl[jl + m] -= x * Dik[ik + m];
    }
  });
}

void mFJKNu(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
            const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
            double* Fjl, int ni, int nj, int nk, int nl, int N) {
  const Quartet Q{ni, nj, nk, nl};
  const int64_t w = 2 * int64_t{N};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    const int64_t ij = w * Q.ij(p, q), kl = w * Q.kl(r, s), ik = w * Q.ik(p, r), jk = w * Q.jk(q, r),
                  il = w * Q.il(p, s), jl = w * Q.jl(q, s);
    for (int64_t m = 0; m < w; m += 2) {
      const double cij = 2.0 * x * (Dkl[kl + m] + Dkl[kl + m + 1]);
      const double ckl = 2.0 * x * (Dij[ij + m] + Dij[ij + m + 1]);
      Fij[ij + m] += cij;
      Fij[ij + m + 1] += cij;
      Fkl[kl + m] += ckl;
      Fkl[kl + m + 1] += ckl;
      for (int64_t t = m; t < m + 2; ++t) {
        Fik[ik + t] -= x * Djl[jl + t];
        Fjk[jk + t] -= x * Dil[il + t];
        Fil[il + t] -= x * Djk[jk + t];
        Fjl[jl + t] -= x * Dik[ik + t];
      }
    }
  });
}

namespace {

enum Pair11 { IJ, JI, KL, LK, IK, KI, JK, KJ, IL, LI, JL, LJ };

// The eight exchange terms of a full density in slot t (stride w) of twelve blocks.
inline void exchange11(const Quartet& Q, const double* const* D, double* const* F, int p, int q, int r, int s,
                       double x, int64_t w, int64_t t) {
  F[IK][w * Q.ik(p, r) + t] -= x * D[JL][w * Q.jl(q, s) + t];
  F[KI][w * Q.ki(p, r) + t] -= x * D[LJ][w * Q.lj(q, s) + t];
  F[IL][w * Q.il(p, s) + t] -= x * D[JK][w * Q.jk(q, r) + t];
  F[LI][w * Q.li(p, s) + t] -= x * D[KJ][w * Q.kj(q, r) + t];
  F[JK][w * Q.jk(q, r) + t] -= x * D[IL][w * Q.il(p, s) + t];
  F[KJ][w * Q.kj(q, r) + t] -= x * D[LI][w * Q.li(p, s) + t];
  F[JL][w * Q.jl(q, s) + t] -= x * D[IK][w * Q.ik(p, r) + t];
  F[LJ][w * Q.lj(q, s) + t] -= x * D[KI][w * Q.ki(p, r) + t];
}

}  // namespace

void mFJK11r(const double* v, const double* const* D, double* const* F, int ni, int nj, int nk, int nl, int N) {
  const Quartet Q{ni, nj, nk, nl};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    for (int m = 0; m < N; ++m) {
      const double cij = 2.0 * x * (D[KL][N * Q.kl(r, s) + m] + D[LK][N * Q.lk(r, s) + m]);
      const double ckl = 2.0 * x * (D[IJ][N * Q.ij(p, q) + m] + D[JI][N * Q.ji(p, q) + m]);
      F[IJ][N * Q.ij(p, q) + m] += cij;
      F[JI][N * Q.ji(p, q) + m] += cij;
      F[KL][N * Q.kl(r, s) + m] += ckl;
      F[LK][N * Q.lk(r, s) + m] += ckl;
      exchange11(Q, D, F, p, q, r, s, x, N, m);
    }
  });
}

void mFJK11u(const double* v, const double* const* D, double* const* F, int ni, int nj, int nk, int nl, int N) {
  const Quartet Q{ni, nj, nk, nl};
  const int64_t w = 2 * int64_t{N};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    for (int64_t m = 0; m < w; m += 2) {
      const int64_t kl = w * Q.kl(r, s), lk = w * Q.lk(r, s), ij = w * Q.ij(p, q), ji = w * Q.ji(p, q);
      const double cij = x * (D[KL][kl + m] + D[LK][lk + m] + D[KL][kl + m + 1] + D[LK][lk + m + 1]);
      const double ckl = x * (D[IJ][ij + m] + D[JI][ji + m] + D[IJ][ij + m + 1] + D[JI][ji + m + 1]);
      for (int64_t t = m; t < m + 2; ++t) {
        F[IJ][ij + t] += cij;
        F[JI][ji + t] += cij;
        F[KL][kl + t] += ckl;
        F[LK][lk + t] += ckl;
        exchange11(Q, D, F, p, q, r, s, x, w, t);
      }
    }
  });
}

void mFK11(const double* v, const double* const* D, double* const* F, int ni, int nj, int nk, int nl, int N) {
  // The eight blocks in the positions of the twelve-block order.
  const double* D12[12] = {nullptr, nullptr, nullptr, nullptr, D[0], D[1], D[2], D[3], D[4], D[5], D[6], D[7]};
  double* F12[12] = {nullptr, nullptr, nullptr, nullptr, F[0], F[1], F[2], F[3], F[4], F[5], F[6], F[7]};
  const Quartet Q{ni, nj, nk, nl};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    for (int m = 0; m < N; ++m) exchange11(Q, D12, F12, p, q, r, s, x, N, m);
  });
}

namespace {

// The exchange updates of mFKN; the one- and two-density forms pass their
// count as a compile-time constant so that the inner loop unrolls.
template <class Count>
void exchange_only(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl,
                   double* Fik, double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl, Count N) {
  const Quartet Q{ni, nj, nk, nl};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    const int64_t ik = N * Q.ik(p, r), jk = N * Q.jk(q, r), il = N * Q.il(p, s), jl = N * Q.jl(q, s);
    for (int m = 0; m < N; ++m) {
      Fik[ik + m] -= x * Djl[jl + m];
      Fjk[jk + m] -= x * Dil[il + m];
      Fil[il + m] -= x * Djk[jk + m];
      Fjl[jl + m] -= x * Dik[ik + m];
    }
  });
}

}  // namespace

void mFKr(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl, double* Fik,
          double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl) {
  exchange_only(v, Dik, Djk, Dil, Djl, Fik, Fjk, Fil, Fjl, ni, nj, nk, nl, std::integral_constant<int, 1>{});
}

void mFKu(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl, double* Fik,
          double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl) {
  exchange_only(v, Dik, Djk, Dil, Djl, Fik, Fjk, Fil, Fjl, ni, nj, nk, nl, std::integral_constant<int, 2>{});
}

void mFKN(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl, double* Fik,
          double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl, int N) {
  exchange_only(v, Dik, Djk, Dil, Djl, Fik, Fjk, Fil, Fjl, ni, nj, nk, nl, N);
}

void mFhJKr(const double* v, const double*, const double*, const double* Dik, const double* Djk, const double* Dil,
            const double* Djl, double*, double*, double* Fik, double* Fjk, double* Fil, double* Fjl, int ni, int nj,
            int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0) return;
  const int64_t size = int64_t{ni} * nj * nk * nl;
  int64_t e = 0;
  for (int s = 0; s < nl; ++s)
    for (int r = 0; r < nk; ++r)
      for (int q = 0; q < nj; ++q)
        for (int p = 0; p < ni; ++p, ++e)
          for (int c = 0; c < 3; ++c) {
            const double a = v[c * size + e], b = v[(c + 3) * size + e];
            Fil[3 * Q.il(p, s) + c] -= (a + b) * Djk[Q.jk(q, r)];
            Fjk[3 * Q.jk(q, r) + c] += (a + b) * Dil[Q.il(p, s)];
            Fik[3 * Q.ik(p, r) + c] -= (a - b) * Djl[Q.jl(q, s)];
            Fjl[3 * Q.jl(q, s) + c] += (a - b) * Dik[Q.ik(p, r)];
          }
}

void mDJKr(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
           const double* Djl, int ni, int nj, int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    return 16.0 * Dij[Q.ij(p, q)] * Dkl[Q.kl(r, s)] - 4.0 * Dik[Q.ik(p, r)] * Djl[Q.jl(q, s)] -
           4.0 * Djk[Q.jk(q, r)] * Dil[Q.il(p, s)];
  });
}

void mDJKr1(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
            const double* Djl, int ni, int nj, int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    const int64_t ij = 2 * Q.ij(p, q), kl = 2 * Q.kl(r, s), ik = 2 * Q.ik(p, r), jl = 2 * Q.jl(q, s),
                  jk = 2 * Q.jk(q, r), il = 2 * Q.il(p, s);
    return 8.0 * (Dij[ij] * Dkl[kl + 1] + Dij[ij + 1] * Dkl[kl]) -
           2.0 * (Dik[ik] * Djl[jl + 1] + Dik[ik + 1] * Djl[jl] + Djk[jk] * Dil[il + 1] + Djk[jk + 1] * Dil[il]);
  });
}

void mDKr(double* G, const double* Dik, const double* Djk, const double* Dil, const double* Djl, int ni, int nj,
          int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    return -4.0 * Dik[Q.ik(p, r)] * Djl[Q.jl(q, s)] - 4.0 * Djk[Q.jk(q, r)] * Dil[Q.il(p, s)];
  });
}

void mDJKu(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
           const double* Djl, int ni, int nj, int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    const int64_t ij = 2 * Q.ij(p, q), kl = 2 * Q.kl(r, s), ik = 2 * Q.ik(p, r), jl = 2 * Q.jl(q, s),
                  jk = 2 * Q.jk(q, r), il = 2 * Q.il(p, s);
    double g = 4.0 * (Dij[ij] + Dij[ij + 1]) * (Dkl[kl] + Dkl[kl + 1]);
    for (int t = 0; t < 2; ++t) g -= 2.0 * (Dik[ik + t] * Djl[jl + t] + Djk[jk + t] * Dil[il + t]);
    return g;
  });
}

void mDJKu1(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
            const double* Djl, int ni, int nj, int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  // Slots: 0 Aa, 1 Ba, 2 Ab, 3 Bb.
  fill(Q, G, [&](int p, int q, int r, int s) {
    const int64_t ij = 4 * Q.ij(p, q), kl = 4 * Q.kl(r, s), ik = 4 * Q.ik(p, r), jl = 4 * Q.jl(q, s),
                  jk = 4 * Q.jk(q, r), il = 4 * Q.il(p, s);
    double g = 2.0 * ((Dij[ij] + Dij[ij + 2]) * (Dkl[kl + 1] + Dkl[kl + 3]) +
                      (Dij[ij + 1] + Dij[ij + 3]) * (Dkl[kl] + Dkl[kl + 2]));
    for (int a = 0; a < 4; a += 2) {
      const int b = a + 1;
      g -= Dik[ik + a] * Djl[jl + b] + Dik[ik + b] * Djl[jl + a] + Djk[jk + a] * Dil[il + b] + Djk[jk + b] * Dil[il + a];
    }
    return g;
  });
}

void mDKu(double* G, const double* Dik, const double* Djk, const double* Dil, const double* Djl, int ni, int nj,
          int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    const int64_t ik = 2 * Q.ik(p, r), jl = 2 * Q.jl(q, s), jk = 2 * Q.jk(q, r), il = 2 * Q.il(p, s);
    double g = 0.0;
    for (int t = 0; t < 2; ++t) g -= 2.0 * (Dik[ik + t] * Djl[jl + t] + Djk[jk + t] * Dil[il + t]);
    return g;
  });
}

}  // namespace qv
