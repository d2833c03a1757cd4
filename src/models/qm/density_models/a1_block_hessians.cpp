// Gradients of Jacobian contractions and second derivatives of <H, -K> by
// all parameters of an a1 block pair, in the blocks' eigenbasis.
//
// With M = R_a^T Q R_b and d = 1 / (e_a(i) + e_b(j)): along an angle p of
// block a dM = K_p^T M, along an angle q of block b dM = M K_q, and the
// second-order term of R exp(sum theta K) gives, for two angles of one block,
// -<S, K_p K_q> with S the symmetric part of M W^T (block a) or M^T W (block
// b), W = H d. The angle gradients g_a(W, M)(i, k) = -[(W M^T)(i, k) - (W
// M^T)(k, i)] and g_b(W, M)(i, k) = -[(M^T W)(k, i) - (M^T W)(i, k)] carry
// the rest. Tests: central and second differences of <J, -K> and <H, -K>
// with R moved by the exponential of the angles (a1_block_hessians_test.cpp).
#include "models/qm/density_models/a1_block_hessians.hpp"

#include <cstdint>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_jacobians.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// out[(i, k)] += -<W, K_p^T M> over the angles of block a (rows of W, M).
void add_ga(double* out, const double* W, const double* M, int na, int nb) {
  for (int i = 1; i < na; ++i)
    for (int k = 0; k < i; ++k) {
      double s = 0;
      for (int j = 0; j < nb; ++j) s += W[j * na + i] * M[j * na + k] - W[j * na + k] * M[j * na + i];
      out[i * (i - 1) / 2 + k] -= s;
    }
}

// out[(i, k)] += -<W, M K_q> over the angles of block b (columns of W, M).
void add_gb(double* out, const double* W, const double* M, int na, int nb) {
  for (int i = 1; i < nb; ++i)
    for (int k = 0; k < i; ++k) {
      double s = 0;
      for (int r = 0; r < na; ++r) s += M[k * na + r] * W[i * na + r] - M[i * na + r] * W[k * na + r];
      out[i * (i - 1) / 2 + k] -= s;
    }
}

// M = R_a^T Q R_b into M, with W as scratch.
void rotated_block(double* M, double* W, const double* Q, const double* Ra, const double* Rb, int na, int nb) {
  mulmm(Q, Rb, W, na, nb, nb, 1, 0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(Ra, W, M, na, na, nb, 1, 0, kStoreTransposed, kStoreFull, kStoreFull);
}

double diagonal_sum(const double* A, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += A[i * (n + 1)];
  return s;
}

// The multipliers of a diagonal block with target t: Fp = F + mu I and Hp =
// H + lambda I (scratch 2 n^2 of its own).
void shifted_block(double* Fp, double* Hp, const double* H, const double* F, const double* R, const double* e, int n,
                   double t) {
  const int m = n * n;
  double* WI = arena_alloc<double>(int64_t{2} * m);
  double* D = WI + m;
  for (int p = 0; p < m; ++p) Fp[p] = 0;
  for (int i = 0; i < n; ++i) Fp[i * (n + 1)] = 1;
  qm_t_Da1ij(WI, Fp, R, R, e, e, n, n, 1, 0);
  qm_t_Da1ij(D, F, R, R, e, e, n, n, 1, 0);
  const double s1 = diagonal_sum(WI, n);
  const double mu = (t - diagonal_sum(D, n) - 0.5 * n) / s1;
  const double lambda = -dotseq(WI, H, m) / s1;
  for (int p = 0; p < m; ++p) {
    Fp[p] = F[p];
    Hp[p] = H[p];
  }
  for (int i = 0; i < n; ++i) {
    Fp[i * (n + 1)] += mu;
    Hp[i * (n + 1)] += lambda;
  }
  arena_free(WI);
}

}  // namespace

void qm_t_u1aaij(double* d, double* da, double* db, const double* ea, const double* eb, int na, int nb) {
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      d[p] = 1.0 / (ea[i] + eb[j]);
      da[p] = db[p] = -d[p] * d[p];
    }
}

void qm_t_u2aaij(double* d, double* da, double* db, double* daa, double* dab, double* dbb, const double* ea,
                 const double* eb, int na, int nb) {
  qm_t_u1aaij(d, da, db, ea, eb, na, nb);
  for (int p = 0; p < na * nb; ++p) daa[p] = dab[p] = dbb[p] = 2 * d[p] * d[p] * d[p];
}

void qm_t_fikkj(double* out, const double* S, int n) {
  if (n < 2) return;
  const int c = n * (n - 1) / 2;
  // K_p K_q = d_il e_k e_j^T - d_ij e_k e_l^T - d_kl e_i e_j^T + d_kj e_i e_l^T
  // for p = (i, k), q = (j, l).
  auto s = [S, n](int r, int col) { return S[col * n + r]; };
  for (int j = 1; j < n; ++j)
    for (int l = 0; l < j; ++l) {
      double* col = out + int64_t{j * (j - 1) / 2 + l} * c;
      for (int i = 1; i < n; ++i)
        for (int k = 0; k < i; ++k) {
          double v = 0;
          if (i == l) v += s(k, j);
          if (i == j) v -= s(k, l);
          if (k == l) v -= s(i, j);
          if (k == j) v += s(i, l);
          col[i * (i - 1) / 2 + k] -= v;
        }
    }
}

void qm_t_Ga1ijn(double* KaKa, double* KbKa, double* KbKb, double* eaKa, double* eaKb, double* ebKa, double* ebKb,
                 double* eaea, double* ebea, double* ebeb, const double* JKa, const double* JKb, const double* Jea,
                 const double* Jeb, const double* Q, const double* Ra, const double* Rb, const double* ea,
                 const double* eb, int na, int nb) {
  if (na <= 0 || nb <= 0) return;
  const int m = na * nb, ca = na * (na - 1) / 2, cb = nb * (nb - 1) / 2;
  double* M = arena_alloc<double>(int64_t{5} * m);
  double *W = M + m, *d = W + m, *da = d + m, *db = da + m;
  rotated_block(M, W, Q, Ra, Rb, na, nb);
  qm_t_u1aaij(d, da, db, ea, eb, na, nb);
  auto weight = [&](const double* J) {
    for (int p = 0; p < m; ++p) W[p] = J[p] * d[p];
  };
  if (JKa)
    for (int x = 0; x < ca; ++x) {
      weight(JKa + int64_t{x} * m);
      add_ga(KaKa + int64_t{x} * ca, W, M, na, nb);
    }
  if (JKb)
    for (int x = 0; x < cb; ++x) {
      weight(JKb + int64_t{x} * m);
      add_ga(KbKa + int64_t{x} * ca, W, M, na, nb);
      add_gb(KbKb + int64_t{x} * cb, W, M, na, nb);
    }
  // d/de of <J, -M d> is <J, M d^2> on the row (column) of that value.
  if (Jea)
    for (int x = 0; x < na; ++x) {
      const double* J = Jea + int64_t{x} * m;
      weight(J);
      add_ga(eaKa + int64_t{x} * ca, W, M, na, nb);
      add_gb(eaKb + int64_t{x} * cb, W, M, na, nb);
      for (int j = 0; j < nb; ++j)
        for (int i = 0; i < na; ++i) eaea[x * na + i] -= J[j * na + i] * M[j * na + i] * da[j * na + i];
    }
  if (Jeb)
    for (int x = 0; x < nb; ++x) {
      const double* J = Jeb + int64_t{x} * m;
      weight(J);
      add_ga(ebKa + int64_t{x} * ca, W, M, na, nb);
      add_gb(ebKb + int64_t{x} * cb, W, M, na, nb);
      for (int j = 0; j < nb; ++j)
        for (int i = 0; i < na; ++i) {
          const double v = -J[j * na + i] * M[j * na + i] * db[j * na + i];
          ebea[x * na + i] += v;
          ebeb[x * nb + j] += v;
        }
    }
  arena_free(M);
}

void qm_t_Ga1iim(double* ee, const double* M, const double* V, const double* e, int n) {
  if (n <= 0) return;
  const int m = n * n;
  double* d = arena_alloc<double>(int64_t{2} * m);
  double* da = d + m;
  qm_t_u1aaij(d, da, da, e, e, n, n);
  // The factor 2 counts both sides of the symmetric diagonal block.
  for (int c = 0; c < n; ++c) {
    const double* Vc = V + int64_t{c} * m;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) ee[c * n + i] -= 2 * M[j * n + i] * Vc[j * n + i] * da[j * n + i];
  }
  arena_free(d);
}

void qm_t_Ya1ijn(double* KbKa, double* eaKa, double* eaKb, double* ebKa, double* ebKb, double* eaea, double* ebea,
                 double* ebeb, const double* H, const double* Q, const double* Ra, const double* Rb, const double* ea,
                 const double* eb, int na, int nb) {
  if (na <= 0 || nb <= 0) return;
  const int m = na * nb, ca = na * (na - 1) / 2, cb = nb * (nb - 1) / 2;
  double* M = arena_alloc<double>(int64_t{10} * m);
  double *W = M + m, *G = W + m, *V = G + m, *d = V + m, *da = d + m, *db = da + m, *daa = db + m, *dab = daa + m,
         *dbb = dab + m;
  rotated_block(M, W, Q, Ra, Rb, na, nb);
  qm_t_u2aaij(d, da, db, daa, dab, dbb, ea, eb, na, nb);
  for (int p = 0; p < m; ++p) W[p] = H[p] * d[p];
  // One angle of each block: -<W, K_p^T M K_q>.
  for (int i = 1; i < nb; ++i)
    for (int k = 0; k < i; ++k) {
      for (int p = 0; p < m; ++p) G[p] = 0;
      for (int r = 0; r < na; ++r) {
        G[i * na + r] = M[k * na + r];
        G[k * na + r] = -M[i * na + r];
      }
      add_ga(KbKa + int64_t{i * (i - 1) / 2 + k} * ca, W, G, na, nb);
    }
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      eaea[i * na + i] -= H[p] * M[p] * daa[p];
      ebeb[j * nb + j] -= H[p] * M[p] * dbb[p];
      ebea[p] -= H[p] * M[p] * dab[p];
    }
  for (int i = 0; i < na; ++i) {
    for (int p = 0; p < m; ++p) V[p] = 0;
    for (int j = 0; j < nb; ++j) V[j * na + i] = H[j * na + i] * da[j * na + i];
    add_ga(eaKa + int64_t{i} * ca, V, M, na, nb);
    add_gb(eaKb + int64_t{i} * cb, V, M, na, nb);
  }
  for (int j = 0; j < nb; ++j) {
    for (int p = 0; p < m; ++p) V[p] = 0;
    for (int i = 0; i < na; ++i) V[j * na + i] = H[j * na + i] * db[j * na + i];
    add_ga(ebKa + int64_t{j} * ca, V, M, na, nb);
    add_gb(ebKb + int64_t{j} * cb, V, M, na, nb);
  }
  arena_free(M);
}

void qm_t_Fa1ijn(double* FaKK, double* FbKK, const double* H, const double* Q, const double* Ra, const double* Rb,
                 const double* ea, const double* eb, int na, int nb) {
  if (na <= 0 || nb <= 0) return;
  const int m = na * nb;
  double* M = arena_alloc<double>(int64_t{3} * m + na * na + nb * nb);
  double *W = M + m, *d = W + m, *Sa = d + m, *Sb = Sa + na * na;
  rotated_block(M, W, Q, Ra, Rb, na, nb);
  qm_t_uaaij(d, ea, eb, na, nb);
  for (int p = 0; p < m; ++p) W[p] = H[p] * d[p];
  mulmm(M, W, Sa, na, nb, na, 1, 0, kStoreFull, kStoreTransposed, kStoreFull);
  mulmm(M, W, Sb, nb, na, nb, 1, 0, kStoreTransposed, kStoreFull, kStoreFull);
  tposm(Sa, Sa, na, 0.5, 0.5);
  tposm(Sb, Sb, nb, 0.5, 0.5);
  qm_t_fikkj(FaKK, Sa, na);
  qm_t_fikkj(FbKK, Sb, nb);
  arena_free(M);
}

void qm_t_Ya1iin(double* KK, double* eK, double* ee, const double* H, const double* F, const double* R, const double* e,
                 int n, double t) {
  if (n <= 0) return;
  const int m = n * n, c = n * (n - 1) / 2;
  double* Fp = arena_alloc<double>(int64_t{3} * m + c * c);
  double *Hp = Fp + m, *ebea = Hp + m, *KbKa = ebea + m;
  shifted_block(Fp, Hp, H, F, R, e, n, t);
  for (int p = 0; p < m + c * c; ++p) ebea[p] = 0;
  qm_t_Ya1ijn(KbKa, eK, eK, eK, eK, ee, ebea, ee, Hp, Fp, R, R, e, e, n, n);
  // Both orders of the two sides' parameters.
  for (int q = 0; q < c; ++q)
    for (int p = 0; p < c; ++p) KK[q * c + p] += KbKa[q * c + p] + KbKa[p * c + q];
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) ee[j * n + i] += ebea[j * n + i] + ebea[i * n + j];
  arena_free(Fp);
}

void qm_t_Fa1iin(double* KK, const double* H, const double* F, const double* R, const double* e, int n, double t) {
  if (n <= 0) return;
  const int m = n * n;
  double* Fp = arena_alloc<double>(int64_t{2} * m);
  double* Hp = Fp + m;
  shifted_block(Fp, Hp, H, F, R, e, n, t);
  qm_t_Fa1ijn(KK, KK, Hp, Fp, R, R, e, e, n, n);
  arena_free(Fp);
}

void qm_t_Ga1iin(double* KK, double* eK, double* ee, const double* H, const double* JHK, const double* JHe,
                 const double* F, const double* R, const double* e, int n, double t) {
  if (n <= 0) return;
  const int m = n * n, c = n * (n - 1) / 2;
  double* WI = arena_alloc<double>(int64_t{3} * m + int64_t{4 * c + 4 * n} * m + int64_t{c + n} * m + int64_t{n} * m);
  double *I = WI + m, *D = I + m, *wK = D + m, *wKb = wK + int64_t{c} * m, *we = wKb + int64_t{c} * m;
  double *web = we + int64_t{n} * m, *JK = web + int64_t{n} * m, *JKb = JK + int64_t{c} * m, *Je = JKb + int64_t{c} * m;
  double *Jeb = Je + int64_t{n} * m, *HK = Jeb + int64_t{n} * m, *He = HK + int64_t{c} * m, *V = He + int64_t{n} * m;
  for (int p = 0; p < m; ++p) I[p] = 0;
  for (int i = 0; i < n; ++i) I[i * (n + 1)] = 1;
  // The identity response and the density of F with their columns, the
  // two sides' groups added (one set of parameters).
  qm_t_Xa1ijn(WI, wK, wKb, we, web, I, R, R, e, e, n, n);
  qm_t_Xa1ijn(D, JK, JKb, Je, Jeb, F, R, R, e, e, n, n);
  for (int64_t x = 0; x < int64_t{c} * m; ++x) wK[x] += wKb[x], JK[x] += JKb[x];
  for (int64_t x = 0; x < int64_t{n} * m; ++x) we[x] += web[x], Je[x] += Jeb[x];
  const double s1 = diagonal_sum(WI, n);
  const double mu = (t - diagonal_sum(D, n) - 0.5 * n) / s1;
  const double lambda = -dotseq(WI, H, m) / s1;
  // The columns of H' = H + lambda I, lambda moving with H and W_I.
  auto column = [&](double* out, const double* JH, const double* w) {
    const double l = -(diagonal_sum(w, n) * lambda + dotseq(w, H, m) + dotseq(WI, JH, m)) / s1;
    for (int p = 0; p < m; ++p) out[p] = JH[p];
    for (int i = 0; i < n; ++i) out[i * (n + 1)] += l;
  };
  for (int x = 0; x < c; ++x) column(HK + int64_t{x} * m, JHK + int64_t{x} * m, wK + int64_t{x} * m);
  for (int x = 0; x < n; ++x) {
    column(He + int64_t{x} * m, JHe + int64_t{x} * m, we + int64_t{x} * m);
    const double v = -(mu * diagonal_sum(we + int64_t{x} * m, n) + diagonal_sum(Je + int64_t{x} * m, n)) / s1;
    double* Vx = V + int64_t{x} * m;
    for (int p = 0; p < m; ++p) Vx[p] = 0;
    for (int i = 0; i < n; ++i) Vx[i * (n + 1)] = v;
  }
  // F' = F + mu I and H' = H + lambda I, reusing D and I.
  double *Fp = D, *Hp = I;
  for (int p = 0; p < m; ++p) Fp[p] = F[p], Hp[p] = H[p];
  for (int i = 0; i < n; ++i) Fp[i * (n + 1)] += mu, Hp[i * (n + 1)] += lambda;
  // One side's columns against both sides' parameters: the other side's
  // columns would count the same terms twice.
  qm_t_Ga1ijn(nullptr, KK, KK, nullptr, nullptr, eK, eK, nullptr, ee, ee, nullptr, HK, nullptr, He, Fp, R, R, e, e, n,
              n);
  qm_t_Ga1iim(ee, Hp, V, e, n);
  arena_free(WI);
}

void qm_t_UXa1iin(double* uK, double* ue, const double* H, const double* JHK, const double* JHe, const double* R,
                  const double* e, int n) {
  if (n <= 0) return;
  const int m = n * n, c = n * (n - 1) / 2;
  double* WI = arena_alloc<double>(int64_t{2 * c + 2 * n + 2} * m);
  double *I = WI + m, *wK = I + m, *wKb = wK + int64_t{c} * m, *we = wKb + int64_t{c} * m, *web = we + int64_t{n} * m;
  for (int p = 0; p < m; ++p) I[p] = 0;
  for (int i = 0; i < n; ++i) I[i * (n + 1)] = 1;
  qm_t_Xa1ijn(WI, wK, wKb, we, web, I, R, R, e, e, n, n);
  for (int x = 0; x < c * m; ++x) wK[x] += wKb[x];
  for (int x = 0; x < n * m; ++x) we[x] += web[x];
  const double s1 = diagonal_sum(WI, n), a = dotseq(WI, H, m);
  auto u = [&](const double* JH, const double* w) {
    return (dotseq(WI, JH, m) + dotseq(w, H, m) - diagonal_sum(w, n) * a / s1) / s1;
  };
  for (int p = 0; p < c; ++p) uK[p] += u(JHK + int64_t{p} * m, wK + int64_t{p} * m);
  for (int i = 0; i < n; ++i) ue[i] += u(JHe + int64_t{i} * m, we + int64_t{i} * m);
  arena_free(WI);
}

}  // namespace qv
