// Closed-shell second-order pair energies over the first-quarter slices.
//
// For the slice of i and each occupied k: K(mu, la) = (mu k|la i), G_ab =
// (ak|bi), opposite-spin amplitudes O = G / D and same-spin ones P = (G -
// G^T) / D with D = e_k + e_i - e_a - e_b; Ess += 1/2 sum_(a<b) (G_ab -
// G_ba)^2 / D, Eos += 1/2 sum_ab G_ab^2 / D, so that over all ordered pairs
// (i, k) E2(aa) = E2(bb) = Ess and E2(ab) = 2 Eos. The Lagrangian's
// virtual columns take [(mu k|bi) - (bk|mu i)] P_ab + 2 (mu k|bi) O_ab, its
// occupied columns 2 sum (mu nu|la i) T(nu, la) with T = C_v (P + O) C_v^T,
// and the slice becomes 1/2 sum_k [T(mu, la) C_nu,k + C_mu,k T(nu, la)].
// The density correction: D_kl -= 1/2 P^k.P^l + O^k.O^l, D_ac += 1/2 sum
// P_ab P_cb + O_ab O_cb over b and k.
//
// Tests: tests/correlation/conventional/pair_energies_test.cpp (against the
// energy from the fully transformed integrals, the closed-shell identities,
// and the run through the program against a peer's MP2).
#include "correlation/conventional/pair_energies.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/conventional/pair_blocks.hpp"
#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Adds the square block S (n x n, symmetric) into the packed D at (first, first).
void add_block(double* D, const double* S, int64_t first, int64_t n) {
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q <= p; ++q) D[packed_size(first + p) + first + q] += S[p + n * q];
}

}  // namespace

void E2cNNN(double* Ess, double* Eos, double* D, double* Y, double* Z, const double* C, const double* e, int g, int nc,
            int no, int N) {
  const int64_t n = N, np = packed_size(n), nn = n * n, o = no, v = N - nc - no, v2 = v * v;
  const int i = nc + g, first_v = nc + no;
  const double* Co = C + n * nc;
  const double* Cv = C + n * first_v;
  // K: the no exchange blocks; P, O: the amplitudes of all k; H, M1, M2, G,
  // S, Soo, tmp: products of one pair.
  const int64_t sizes[] = {o * nn, o * v2, o * v2, v * n, n * v, n * v, v2, v2, o * o, n * o + nn};
  double* w[10];
  double* block = arena_carve(w, 10, [&](int k) { return sizes[k]; });
  double *K = w[0], *P = w[1], *O = w[2], *H = w[3], *M1 = w[4], *M2 = w[5], *G = w[6], *S = w[7], *Soo = w[8],
         *tmp = w[9];

  // 1. K^k(mu, la) = sum_nu (mu nu|la i) C_nu,k, the no blocks side by side.
  for (int64_t la = 0; la < n; ++la) {
    mulmm(Z + la * np, Co, tmp, N, N, no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    for (int64_t k = 0; k < o; ++k) copy(K + k * nn + n * la, tmp + n * k, n);
  }

  // 2. Amplitudes, energies and the virtual columns of Y, pair by pair.
  double ess = 0.0, eos = 0.0;
  for (int64_t k = 0; k < o; ++k) {
    double* Kk = K + k * nn;
    double* Pk = P + k * v2;
    double* Ok = O + k * v2;
    mulmm(Cv, Kk, H, static_cast<int>(v), N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    mulmm(H, Cv, G, static_cast<int>(v), N, static_cast<int>(v), 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    const double eik = e[nc + k] + e[i];
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        const double x = G[a + v * b];
        const double d = eik - e[first_v + a] - e[first_v + b];
        Ok[a + v * b] = x / d;
        eos += 0.5 * x * Ok[a + v * b];
      }
    for (int64_t b = 0; b < v; ++b) {
      Pk[b + v * b] = 0.0;
      for (int64_t a = 0; a < b; ++a) {
        const double A = G[a + v * b] - G[b + v * a];
        const double d = eik - e[first_v + a] - e[first_v + b];
        Pk[a + v * b] = A / d;
        Pk[b + v * a] = -Pk[a + v * b];
        ess += 0.5 * A * Pk[a + v * b];
      }
    }
    // (mu k|b i) = (K C_v)(mu, b), (b k|mu i) = (K^T C_v)(mu, b).
    mulmm(Kk, Cv, M1, N, N, static_cast<int>(v), 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(Kk, Cv, M2, N, N, static_cast<int>(v), 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    for (int64_t x = 0; x < n * v; ++x) M2[x] = M1[x] - M2[x];
    double* Yv = Y + n * first_v;
    mulmm(M2, Pk, Yv, N, static_cast<int>(v), static_cast<int>(v), 1.0, 1.0, kStoreFull, kStoreTransposed, kStoreFull);
    mulmm(M1, Ok, Yv, N, static_cast<int>(v), static_cast<int>(v), 2.0, 1.0, kStoreFull, kStoreTransposed, kStoreFull);
    // K^k becomes T^k = C_v (P + O) C_v^T.
    for (int64_t x = 0; x < v2; ++x) S[x] = Pk[x] + Ok[x];
    mulmm(Cv, S, M1, N, static_cast<int>(v), static_cast<int>(v), 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(M1, Cv, Kk, N, static_cast<int>(v), N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  }
  *Ess += ess;
  *Eos += eos;

  // 3. Density blocks from all amplitudes of the slice.
  if (o > 0 && v > 0) {
    const int ov2 = static_cast<int>(o * v2), vo = static_cast<int>(v * o);
    mulmm(P, P, Soo, no, ov2 / no, no, -0.5, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    mulmm(O, O, Soo, no, ov2 / no, no, -1.0, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
    add_block(D, Soo, nc, o);
    mulmm(P, P, S, static_cast<int>(v), vo, static_cast<int>(v), 0.5, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    mulmm(O, O, S, static_cast<int>(v), vo, static_cast<int>(v), 1.0, 1.0, kStoreFull, kStoreTransposed, kStoreFull);
    add_block(D, S, first_v, v);
  }

  // 4. Occupied columns of Y, then the slice becomes the two-particle density.
  double* Tl = tmp;
  double* A = tmp + n * o;
  for (int64_t la = 0; la < n; ++la) {
    double* Zl = Z + la * np;
    for (int64_t k = 0; k < o; ++k) copy(Tl + n * k, K + k * nn + n * la, n);
    mulmm(Zl, Tl, Y + n * nc, N, N, no, 2.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
    mulmm(Tl, Co, A, N, no, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    for (int64_t mu = 0; mu < n; ++mu)
      for (int64_t nu = 0; nu <= mu; ++nu) Zl[packed_size(mu) + nu] = 0.5 * (A[mu + n * nu] + A[nu + n * mu]);
  }
  arena_free(block);
}

void E2cNNNoI(const char* slices, const char* coefficients, const char* energies, const char* density,
              const char* lagrangian, double* R, int nc, int no, int N) {
  const int64_t n = N, np = packed_size(n), nn = n * n, S = n * np;
  const int64_t sizes[] = {S, nn, n, np, nn};
  double* w[5];
  double* block = arena_carve(w, 5, [&](int k) { return sizes[k]; });
  double *Z = w[0], *C = w[1], *e = w[2], *D = w[3], *Y = w[4];
  if (master) {
    disk_read(coefficients, 0, C, 8 * nn);
    disk_read(energies, 0, e, 8 * n);
  }
  mpi_message(C, nn, kMsgDouble, 0, 'b');
  mpi_message(e, n, kMsgDouble, 0, 'b');
  double ess = 0.0, eos = 0.0;
  clear(D, np, 0.0);
  clear(Y, nn, 0.0);
  const int64_t L = local_slices(no);
  for (int64_t t = 0; t < L; ++t) {
    const int g = static_cast<int>(Iproc + t * Nproc);
    disk_read(slices, 8 * t * S, Z, 8 * S);
    E2cNNN(&ess, &eos, D, Y, Z, C, e, g, nc, no, N);
    scale(Z, S, 2.0);
    disk_write(slices, 8 * t * S, Z, 8 * S);
  }
  mpi_message(&ess, 1, kMsgDouble, 0, '+');
  mpi_message(&eos, 1, kMsgDouble, 0, '+');
  mpi_message(D, np, kMsgDouble, 0, '+');
  mpi_message(Y, nn, kMsgDouble, 0, '+');
  if (master) {
    R[0] = 2.0 * ess + 2.0 * eos;
    R[1] = ess;
    R[2] = ess;
    R[3] = 2.0 * eos;
    disk_write(density, 0, D, 8 * np);
    disk_write(lagrangian, 0, Y, 8 * nn);
  }
  arena_free(block);
}

void E2uNNN(double* Ess, double* Eos, double* D, double* Do, double* Y, double* Yo, double* Z, const double* C,
            const double* Co, const double* e, const double* eo, int g, int nc, int no, int no_other, int N) {
  const int64_t n = N, np = packed_size(n), nn = n * n, o = no, oo = no_other;
  const int64_t v = N - nc - no, vo = N - nc - no_other;
  const int i = nc + g, fv = nc + no, fvo = nc + no_other;
  const double* Cocc = C + n * nc;
  const double* Cv = C + n * fv;
  const double* Cocc_o = Co + n * nc;
  const double* Cv_o = Co + n * fvo;
  const int64_t vmax = std::max(v, vo), omax = std::max(o, oo);
  const int64_t sizes[] = {o * nn,        oo * nn,  o * v * v, oo * vo * v, vmax * n,
                           n * vmax,      n * vmax, vmax * v,  omax * omax, std::max(v, vo) * std::max(v, vo),
                           n * omax + nn, n * np};
  double* w[12];
  double* block = arena_carve(w, 12, [&](int k) { return sizes[k]; });
  double *K = w[0], *Ko = w[1], *P = w[2], *O = w[3], *H = w[4], *M1 = w[5], *M2 = w[6], *G = w[7], *Soo = w[8],
         *S = w[9], *tmp = w[10], *Gam = w[11];

  exchange_blocks(K, tmp, Z, Cocc, no, N);
  exchange_blocks(Ko, tmp, Z, Cocc_o, no_other, N);

  // Same spin.
  double ess = 0.0, eos = 0.0;
  for (int64_t k = 0; k < o; ++k) {
    double* Kk = K + k * nn;
    double* Pk = P + k * v * v;
    pair_block(G, H, Cv, Kk, Cv, static_cast<int>(v), static_cast<int>(v), N);
    const double eik = e[nc + k] + e[i];
    for (int64_t b = 0; b < v; ++b) {
      Pk[b + v * b] = 0.0;
      for (int64_t a = 0; a < b; ++a) {
        const double A = G[a + v * b] - G[b + v * a];
        Pk[a + v * b] = A / (eik - e[fv + a] - e[fv + b]);
        Pk[b + v * a] = -Pk[a + v * b];
        ess += 0.5 * A * Pk[a + v * b];
      }
    }
    mulmm(Kk, Cv, M1, N, N, static_cast<int>(v), 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(Kk, Cv, M2, N, N, static_cast<int>(v), 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    for (int64_t x = 0; x < n * v; ++x) M2[x] = M1[x] - M2[x];
    mulmm(M2, Pk, Y + n * fv, N, static_cast<int>(v), static_cast<int>(v), 1.0, 1.0, kStoreFull, kStoreTransposed,
          kStoreFull);
    mulmm(Cv, Pk, M1, N, static_cast<int>(v), static_cast<int>(v), 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(M1, Cv, Kk, N, static_cast<int>(v), N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  }
  if (o > 0 && v > 0) {
    const int ov2 = static_cast<int>(o * v * v);
    mulmm(P, P, Soo, no, ov2 / no, no, -0.5, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    add_block(D, Soo, nc, o);
    mulmm(P, P, S, static_cast<int>(v), static_cast<int>(v * o), static_cast<int>(v), 0.5, 0.0, kStoreFull,
          kStoreTransposed, kStoreFull);
    add_block(D, S, fv, v);
  }

  // Opposite spin: O(a', b), a' a virtual of the other spin, b of the own.
  for (int64_t l = 0; l < oo; ++l) {
    double* Kl = Ko + l * nn;
    double* Ol = O + l * vo * v;
    pair_block(G, H, Cv_o, Kl, Cv, static_cast<int>(vo), static_cast<int>(v), N);
    const double eil = eo[nc + l] + e[i];
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < vo; ++a) {
        const double x = G[a + vo * b];
        Ol[a + vo * b] = x / (eil - eo[fvo + a] - e[fv + b]);
        eos += 0.5 * x * Ol[a + vo * b];
      }
    mulmm(Kl, Cv, M1, N, N, static_cast<int>(v), 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(M1, Ol, Yo + n * fvo, N, static_cast<int>(v), static_cast<int>(vo), 2.0, 1.0, kStoreFull, kStoreTransposed,
          kStoreFull);
    mulmm(Cv_o, Ol, M1, N, static_cast<int>(vo), static_cast<int>(v), 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(M1, Cv, Kl, N, static_cast<int>(v), N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  }
  if (oo > 0 && v > 0 && vo > 0) {
    const int ov = static_cast<int>(vo * v);
    mulmm(O, O, Soo, no_other, ov, no_other, -1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    add_block(Do, Soo, nc, oo);
    mulmm(O, O, S, static_cast<int>(vo), static_cast<int>(v * oo), static_cast<int>(vo), 1.0, 0.0, kStoreFull,
          kStoreTransposed, kStoreFull);
    add_block(Do, S, fvo, vo);
  }
  *Ess += ess;
  *Eos += eos;

  // Occupied columns of both Lagrangians; the slice becomes Gamma.
  clear(Gam, n * np, 0.0);
  occupied_terms(Y + n * nc, Gam, Z, K, Cocc, tmp, no, N);
  occupied_terms(Yo + n * nc, Gam, Z, Ko, Cocc_o, tmp, no_other, N);
  copy(Z, Gam, n * np);
  arena_free(block);
}

void E2uNNNoI(const char* alpha, const char* beta, const char* Ca, const char* Cb, const char* ea, const char* eb,
              const char* Da, const char* Db, const char* Ya, const char* Yb, double* R, int nc, int noa, int nob,
              int N) {
  const int64_t n = N, np = packed_size(n), nn = n * n, S = n * np;
  const int64_t sizes[] = {S, 2 * nn, 2 * n, 2 * np, 2 * nn};
  double* w[5];
  double* block = arena_carve(w, 5, [&](int k) { return sizes[k]; });
  double *Z = w[0], *C = w[1], *e = w[2], *D = w[3], *Y = w[4];
  if (master) {
    disk_read(Ca, 0, C, 8 * nn);
    disk_read(Cb, 0, C + nn, 8 * nn);
    disk_read(ea, 0, e, 8 * n);
    disk_read(eb, 0, e + n, 8 * n);
  }
  mpi_message(C, 2 * nn, kMsgDouble, 0, 'b');
  mpi_message(e, 2 * n, kMsgDouble, 0, 'b');
  double E[4] = {0.0, 0.0, 0.0, 0.0};  // Ess, Eos of the alpha pass, then of the beta pass
  clear(D, 2 * np, 0.0);
  clear(Y, 2 * nn, 0.0);
  const char* slices[2] = {alpha, beta};
  const int no[2] = {noa, nob};
  for (int s = 0; s < 2; ++s) {
    const int o = 1 - s;
    const int64_t L = local_slices(no[s]);
    for (int64_t t = 0; t < L; ++t) {
      const int g = static_cast<int>(Iproc + t * Nproc);
      disk_read(slices[s], 8 * t * S, Z, 8 * S);
      E2uNNN(&E[2 * s], &E[2 * s + 1], D + s * np, D + o * np, Y + s * nn, Y + o * nn, Z, C + s * nn, C + o * nn,
             e + s * n, e + o * n, g, nc, no[s], no[o], N);
      disk_write(slices[s], 8 * t * S, Z, 8 * S);
    }
  }
  mpi_message(E, 4, kMsgDouble, 0, '+');
  mpi_message(D, 2 * np, kMsgDouble, 0, '+');
  mpi_message(Y, 2 * nn, kMsgDouble, 0, '+');
  if (master) {
    R[0] = E[0] + E[1] + E[2] + E[3];
    R[1] = E[0];
    R[2] = E[2];
    R[3] = E[1] + E[3];
    disk_write(Da, 0, D, 8 * np);
    disk_write(Db, 0, D + np, 8 * np);
    disk_write(Ya, 0, Y, 8 * nn);
    disk_write(Yb, 0, Y + nn, 8 * nn);
  }
  arena_free(block);
}

}  // namespace qv
