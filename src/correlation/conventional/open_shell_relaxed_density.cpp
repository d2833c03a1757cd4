// Relaxed restricted open-shell MP2 densities by the orbital response.
//
// Spaces of "Ca": d doubly occupied with the core (i, j), s singly occupied
// (s, t), v virtual (a, b); F^a, F^b the Fock matrices over the orbitals,
// F = (F^a + F^b) / 2 (diagonal in each space, e its diagonal), L = C^T Y,
// D the unrelaxed density of E2rNNNo, z its shift derivatives. Then
//   W = -(L + L^T) / 4;  D_ik = -2 W_ik / (e_i - e_k) (core k);
//   b_si = L_is / 2 + sum_t D_st F_ti - sum_j F_sj D_ji - L_si / 2,
//   b_ai = (L_ia - L_ai) / 2,
//   b_as = L_sa / 2 + sum_b D_ab F_bs - sum_t F_at D_ts - L_as / 2,
//   with the first halves (negated) in the sd, vd and vs blocks of W;
//   b -= the two-electron terms of D^a' = D/2 + diag(z)/2, D^b' = D/2 - diag(z)/2
//   (sd: C_s^T G^b C_d, vd: C_v^T (G^a + G^b) C_d, vs: C_v^T G^a C_s);
//   A x = b by preconditioned conjugate gradients over the three blocks;
//   P^a, P^b: D^a', D^b' with x in their rotation blocks; W completed by the
//   orbital energies, the Fock couplings and G[P], the reference added.
// G^a = J(D^a + D^b) - K(D^a), G^b likewise (FJKNuI). The master holds every
// matrix; the other processes join the two-electron builds and the
// broadcast of the convergence flag.
//
// Tests: tests/decks/correlation/mp2s_rohf_gradient.in with
// tests/decks/correlation/conventional_gradient_differences.py (the gradient, which
// needs both densities, against central differences of the energy).
#include "correlation/conventional/open_shell_relaxed_density.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/conventional/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

using namespace conv_rec;

constexpr int kMaxIterations = 48;

// The scratch records in the order of creation (freed in reverse).
constexpr const char* kScratch[] = {kRoZ,    kRoX,    kRoFoob, kRoFssb, kRoFssa, kRoFvva, kRoFvob, kRoFvsb,
                                    kRoFsoa, kRoFvoa, kRoFso,  kRoFvs,  kRoXa,   kRoXb,   kRoZa,   kRoZb};

// Full symmetric N x N from packed and back.
void unpack(double* M, const double* P, int64_t n) {
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q <= p; ++q) M[p + n * q] = M[q + n * p] = P[packed_size(p) + q];
}
void pack(double* P, const double* M, int64_t n) {
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q <= p; ++q) P[packed_size(p) + q] = 0.5 * (M[p + n * q] + M[q + n * p]);
}

struct Work {
  int64_t n, nd, ns, nv, nz;
  double *C, *e, *Fa, *Fb, *Fm, *T, *U, *P;  // P: packed scratch
  int64_t sd(int64_t s, int64_t i) const { return i * ns + s; }
  int64_t vd(int64_t a, int64_t i) const { return ns * nd + i * nv + a; }
  int64_t vs(int64_t a, int64_t s) const { return ns * nd + nv * nd + s * nv + a; }
  // Orbital indices of the spaces.
  int64_t S(int64_t s) const { return nd + s; }
  int64_t V(int64_t a) const { return nd + ns + a; }
  // out (packed, basis functions) = C M C^T of the full orbital-basis M.
  void to_basis(double* out, const double* M) const {
    mulmm(C, M, T, static_cast<int>(n), static_cast<int>(n), static_cast<int>(n), 1.0, 0.0, kStoreFull, kStoreFull,
          kStoreFull);
    mulmm(T, C, out, static_cast<int>(n), static_cast<int>(n), static_cast<int>(n), 1.0, 0.0, kStoreFull,
          kStoreTransposed, kStorePacked);
  }
  // out (full) = C^T G C of the packed G.
  void to_orbitals(double* out, const double* G) const {
    mulmm(C, G, T, static_cast<int>(n), static_cast<int>(n), static_cast<int>(n), 1.0, 0.0, kStoreTransposed,
          kStorePacked, kStoreFull);
    mulmm(T, C, out, static_cast<int>(n), static_cast<int>(n), static_cast<int>(n), 1.0, 0.0, kStoreFull, kStoreFull,
          kStoreFull);
  }
  // A rectangular block of the full M (rows r0.., columns c0..), column-major, to a record.
  void put_block(const char* name, const double* M, int64_t r0, int64_t nr, int64_t c0, int64_t nc) const {
    for (int64_t q = 0; q < nc; ++q)
      for (int64_t p = 0; p < nr; ++p) U[p + nr * q] = M[r0 + p + n * (c0 + q)];
    disk_write(name, 0, U, 8 * nr * nc);
  }
  void put_square(const char* name, const double* M, int64_t r0, int64_t m) const {
    for (int64_t p = 0; p < m; ++p)
      for (int64_t q = 0; q <= p; ++q) U[packed_size(p) + q] = M[r0 + p + n * (r0 + q)];
    disk_write(name, 0, U, 8 * packed_size(m));
  }
};

// Packed C_o C_o^T of the first m orbitals (zero for none).
void occupied_density(double* out, const double* C, int64_t m, int64_t n) {
  if (m <= 0) {
    clear(out, packed_size(n), 0.0);
    return;
  }
  mulmm(C, C, out, static_cast<int>(n), static_cast<int>(m), static_cast<int>(n), 1.0, 0.0, kStoreFull,
        kStoreTransposed, kStorePacked);
}

// Master: the orbital-basis densities Da, Db (full) to the records "tmp.Xa",
// "tmp.Xb"; all: their two-electron matrices into "tmp.Za", "tmp.Zb"; master:
// Ga, Gb (full, orbital basis).
void build(const Work* w, const double* Da, const double* Db, double* Ga, double* Gb, const char* integrals, int N) {
  if (master) {
    w->to_basis(w->P, Da);
    disk_write(kRoXa, 0, w->P, 8 * packed_size(w->n));
    w->to_basis(w->P, Db);
    disk_write(kRoXb, 0, w->P, 8 * packed_size(w->n));
  }
  FJKNuI(kRoZa, kRoZb, kRoXa, kRoXb, integrals, N, 1);
  if (master) {
    disk_read(kRoZa, 0, w->P, 8 * packed_size(w->n));
    w->to_orbitals(Ga, w->P);
    disk_read(kRoZb, 0, w->P, 8 * packed_size(w->n));
    w->to_orbitals(Gb, w->P);
  }
}

// The trial densities of a rotation vector y (full, orbital basis):
// D^b(y) with y_sd and y_vd, D^a(y) with y_vd and y_vs.
void trial(const Work& w, const double* y, double* Da, double* Db) {
  const int64_t n = w.n;
  clear(Da, n * n, 0.0);
  clear(Db, n * n, 0.0);
  for (int64_t i = 0; i < w.nd; ++i) {
    for (int64_t s = 0; s < w.ns; ++s) Db[w.S(s) + n * i] = Db[i + n * w.S(s)] = y[w.sd(s, i)];
    for (int64_t a = 0; a < w.nv; ++a) {
      const double x = y[w.vd(a, i)];
      Da[w.V(a) + n * i] = Da[i + n * w.V(a)] = x;
      Db[w.V(a) + n * i] = Db[i + n * w.V(a)] = x;
    }
  }
  for (int64_t s = 0; s < w.ns; ++s)
    for (int64_t a = 0; a < w.nv; ++a) Da[w.V(a) + n * w.S(s)] = Da[w.S(s) + n * w.V(a)] = y[w.vs(a, s)];
}

}  // namespace

void DMP2rI(const char* Da0, const char* Db0, const char* Da, const char* Db, const char* D, const char* W,
            double threshold, const char* Ca, const char* ea, const char* Fa, const char* Fb, const char* Ya,
            const char* lzab, const char* integrals, int nc, int na, int nb, int N) {
  const int64_t n = N, nn = n * n, np = packed_size(n);
  Work w{};
  w.n = n;
  w.nd = nc + nb;
  w.ns = na - nb;
  w.nv = n - nc - na;
  w.nz = w.ns * w.nd + w.nv * w.nd + w.nv * w.ns;
  const int64_t nz = w.nz, nd = w.nd, ns = w.ns, nv = w.nv;
  // Master: C, e, F^a, F^b, F (orbital basis), two products, a packed scratch;
  // L, W, D, the shift densities and their G (orbital basis, full); the vectors.
  double *block = nullptr, *L = nullptr, *Wm = nullptr, *Dm = nullptr, *Xa = nullptr, *Xb = nullptr, *Ga = nullptr,
         *Gb = nullptr, *z = nullptr, *b = nullptr, *r = nullptr, *x = nullptr, *p = nullptr, *q = nullptr,
         *zv = nullptr, *pre = nullptr;
  if (master) {
    for (const char* s : kScratch) disk_alloc(s, 8 * (s == kRoZ || s == kRoX ? 3 * nz : nn));
    const int64_t sizes[] = {nn, n, nn, nn, nn, nn, nn, np, nn, nn, nn, nn, nn, nn, nn, n, nz, nz, nz, nz, nz, nz, nz};
    double* v[23];
    block = arena_carve(v, 23, [&](int k) { return sizes[k]; });
    w.C = v[0], w.e = v[1], w.Fa = v[2], w.Fb = v[3], w.Fm = v[4], w.T = v[5], w.U = v[6], w.P = v[7];
    L = v[8], Wm = v[9], Dm = v[10], Xa = v[11], Xb = v[12], Ga = v[13], Gb = v[14], z = v[15];
    b = v[16], r = v[17], x = v[18], p = v[19], q = v[20], zv = v[21], pre = v[22];
    disk_read(Ca, 0, w.C, 8 * nn);
    disk_read(ea, 0, w.e, 8 * n);
    // 1. The Fock matrices over the orbitals and their blocks.
    disk_read(Fa, 0, w.P, 8 * np);
    w.to_orbitals(w.Fa, w.P);
    disk_read(Fb, 0, w.P, 8 * np);
    w.to_orbitals(w.Fb, w.P);
    for (int64_t k = 0; k < nn; ++k) w.Fm[k] = 0.5 * (w.Fa[k] + w.Fb[k]);
    w.put_square(kRoFoob, w.Fb, 0, nd);
    w.put_square(kRoFssb, w.Fb, nd, ns);
    w.put_square(kRoFssa, w.Fa, nd, ns);
    w.put_square(kRoFvva, w.Fa, nd + ns, nv);
    w.put_block(kRoFvob, w.Fb, nd + ns, nv, 0, nd);
    w.put_block(kRoFvsb, w.Fb, nd + ns, nv, nd, ns);
    w.put_block(kRoFsoa, w.Fa, nd, ns, 0, nd);
    w.put_block(kRoFvoa, w.Fa, nd + ns, nv, 0, nd);
    w.put_block(kRoFso, w.Fm, nd, ns, 0, nd);
    w.put_block(kRoFvs, w.Fm, nd + ns, nv, nd, ns);
    // 2. L = C^T Y and the start matrix.
    disk_read(Ya, 0, w.T, 8 * nn);
    mulmm(w.C, w.T, L, N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    for (int64_t c = 0; c < n; ++c)
      for (int64_t r2 = 0; r2 < n; ++r2) Wm[r2 + n * c] = -0.25 * (L[r2 + n * c] + L[c + n * r2]);
    // 3. The frozen-core block of D.
    disk_read(D, 0, w.P, 8 * np);
    unpack(Dm, w.P, n);
    const double* e = w.e;
    for (int64_t i = nc; i < nd; ++i)
      for (int64_t k = 0; k < nc; ++k) Dm[i + n * k] = Dm[k + n * i] = -2.0 * Wm[i + n * k] / (e[i] - e[k]);
    pack(w.P, Dm, n);
    disk_write(D, 0, w.P, 8 * np);
    // 4. Right-hand side, first part, and the rotation blocks of W.
    const double* Fm = w.Fm;
    auto Lm = [&](int64_t r2, int64_t c) { return L[r2 + n * c]; };
    for (int64_t i = 0; i < nd; ++i)
      for (int64_t s = 0; s < ns; ++s) {
        double y = 0.5 * Lm(i, w.S(s));
        for (int64_t t = 0; t < ns; ++t) y += Dm[w.S(s) + n * w.S(t)] * Fm[w.S(t) + n * i];
        b[w.sd(s, i)] = y;
        Wm[w.S(s) + n * i] = Wm[i + n * w.S(s)] = -y;
        for (int64_t j = 0; j < nd; ++j) y -= Fm[w.S(s) + n * j] * Dm[j + n * i];
        b[w.sd(s, i)] = y - 0.5 * Lm(w.S(s), i);
      }
    for (int64_t i = 0; i < nd; ++i)
      for (int64_t a = 0; a < nv; ++a) {
        const double y = 0.5 * Lm(i, w.V(a));
        Wm[w.V(a) + n * i] = Wm[i + n * w.V(a)] = -y;
        b[w.vd(a, i)] = y - 0.5 * Lm(w.V(a), i);
      }
    for (int64_t s = 0; s < ns; ++s)
      for (int64_t a = 0; a < nv; ++a) {
        double y = 0.5 * Lm(w.S(s), w.V(a));
        for (int64_t c = 0; c < nv; ++c) y += Dm[w.V(a) + n * w.V(c)] * Fm[w.V(c) + n * w.S(s)];
        Wm[w.V(a) + n * w.S(s)] = Wm[w.S(s) + n * w.V(a)] = -y;
        for (int64_t t = 0; t < ns; ++t) y -= Fm[w.V(a) + n * w.S(t)] * Dm[w.S(t) + n * w.S(s)];
        b[w.vs(a, s)] = y - 0.5 * Lm(w.V(a), w.S(s));
      }
    pack(w.P, Wm, n);
    disk_write(W, 0, w.P, 8 * np);
    disk_write(kRoZ, 0, b, 8 * nz);
    // 5. The shift densities.
    disk_read(lzab, 0, z, 8 * n);
    for (int64_t k = 0; k < nn; ++k) Xa[k] = Xb[k] = 0.5 * Dm[k];
    for (int64_t k = 0; k < n; ++k) {
      Xa[k + n * k] += 0.5 * z[k];
      Xb[k + n * k] -= 0.5 * z[k];
    }
  }
  build(&w, Xa, Xb, Ga, Gb, integrals, N);

  // 6. Right-hand side, second part; the preconditioner.
  if (master) {
    const double* e = w.e;
    for (int64_t i = 0; i < nd; ++i) {
      for (int64_t s = 0; s < ns; ++s) {
        b[w.sd(s, i)] -= Gb[w.S(s) + n * i];
        pre[w.sd(s, i)] = e[w.S(s)] - e[i];
      }
      for (int64_t a = 0; a < nv; ++a) {
        b[w.vd(a, i)] -= Ga[w.V(a) + n * i] + Gb[w.V(a) + n * i];
        pre[w.vd(a, i)] = 2.0 * (e[w.V(a)] - e[i]);
      }
    }
    for (int64_t s = 0; s < ns; ++s)
      for (int64_t a = 0; a < nv; ++a) {
        b[w.vs(a, s)] -= Ga[w.V(a) + n * w.S(s)];
        pre[w.vs(a, s)] = e[w.V(a)] - e[w.S(s)];
      }
    copy(r, b, nz);
    clear(x, nz, 0.0);
    clear(p, nz, 0.0);
    clear(q, nz, 0.0);
    disk_write(kRoZ, 8 * nz, r, 8 * nz);
    disk_write(kRoX, 0, x, 8 * nz);
  }

  // 7. Conjugate gradients; A y = G-terms + Fock couplings.
  int32_t done = 0;
  int iteration = 0;
  double g = 0.0;
  for (; iteration < kMaxIterations && done == 0; ++iteration) {
    if (master) {
      for (int64_t k = 0; k < nz; ++k) zv[k] = r[k] / pre[k];
      if (iteration == 0) {
        copy(p, zv, nz);
      } else {
        const double beta = dot(zv, q, nz) / dot(p, q, nz);
        for (int64_t k = 0; k < nz; ++k) p[k] = zv[k] - beta * p[k];
      }
      disk_write(kRoX, 8 * nz, p, 8 * nz);
      trial(w, p, Xa, Xb);
    }
    build(&w, Xa, Xb, Ga, Gb, integrals, N);
    if (master) {
      const double *e = w.e, *FA = w.Fa, *FB = w.Fb, *Fm = w.Fm;
      auto f = [&](const double* F, int64_t r2, int64_t c) { return F[r2 + n * c]; };
      for (int64_t i = 0; i < nd; ++i)
        for (int64_t s = 0; s < ns; ++s) {
          double y = Gb[w.S(s) + n * i];
          for (int64_t t = 0; t < ns; ++t) y += f(FB, w.S(s), w.S(t)) * p[w.sd(t, i)];
          for (int64_t j = 0; j < nd; ++j) y -= p[w.sd(s, j)] * f(FB, j, i);
          for (int64_t a = 0; a < nv; ++a)
            y += f(FB, w.V(a), w.S(s)) * p[w.vd(a, i)] + p[w.vs(a, s)] * f(FB, w.V(a), i);
          q[w.sd(s, i)] = y;
        }
      for (int64_t i = 0; i < nd; ++i)
        for (int64_t a = 0; a < nv; ++a) {
          double y = Ga[w.V(a) + n * i] + Gb[w.V(a) + n * i] + 2.0 * (e[w.V(a)] - e[i]) * p[w.vd(a, i)];
          for (int64_t s = 0; s < ns; ++s)
            y += 2.0 * f(Fm, w.V(a), w.S(s)) * p[w.sd(s, i)] - 2.0 * p[w.vs(a, s)] * f(Fm, w.S(s), i);
          q[w.vd(a, i)] = y;
        }
      for (int64_t s = 0; s < ns; ++s)
        for (int64_t a = 0; a < nv; ++a) {
          double y = Ga[w.V(a) + n * w.S(s)];
          for (int64_t c = 0; c < nv; ++c) y += f(FA, w.V(a), w.V(c)) * p[w.vs(c, s)];
          for (int64_t t = 0; t < ns; ++t) y -= p[w.vs(a, t)] * f(FA, w.S(t), w.S(s));
          for (int64_t i = 0; i < nd; ++i) y -= f(FA, w.V(a), i) * p[w.sd(s, i)] + p[w.vd(a, i)] * f(FA, w.S(s), i);
          q[w.vs(a, s)] = y;
        }
      disk_write(kRoZ, 16 * nz, q, 8 * nz);
      const double alpha = dot(p, r, nz) / dot(p, q, nz);
      g = 0.0;
      for (int64_t k = 0; k < nz; ++k) {
        r[k] -= alpha * q[k];
        x[k] += alpha * p[k];
        g = std::max(g, std::abs(r[k]));
      }
      std::printf(" iter %2d: g = %10.8lf\n", iteration, g);
      std::fflush(stdout);
      done = threshold >= g ? 1 : 0;
      disk_write(kRoZ, 8 * nz, r, 8 * nz);
      disk_write(kRoX, 0, x, 8 * nz);
    }
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
  }
  if (master && done == 0) {
    std::printf(" the restricted open-shell MP2 orbital response: g = %.3le\n", g);
    stop_at_limit("MP2 orbital response", kMaxIterations, "iterations", nullptr, nullptr);
  }

  // 8. The relaxed correlation densities P^a (in Xa), P^b (in Xb); the shift
  // densities are rebuilt from D and z.
  if (master) {
    for (int64_t k = 0; k < nn; ++k) Xa[k] = Xb[k] = 0.5 * Dm[k];
    for (int64_t k = 0; k < n; ++k) {
      Xa[k + n * k] += 0.5 * z[k];
      Xb[k + n * k] -= 0.5 * z[k];
    }
    for (int64_t i = 0; i < nd; ++i) {
      for (int64_t s = 0; s < ns; ++s) Xb[w.S(s) + n * i] = Xb[i + n * w.S(s)] = x[w.sd(s, i)];
      for (int64_t a = 0; a < nv; ++a) {
        Xa[w.V(a) + n * i] = Xa[i + n * w.V(a)] = x[w.vd(a, i)];
        Xb[w.V(a) + n * i] = Xb[i + n * w.V(a)] = x[w.vd(a, i)];
      }
    }
    for (int64_t s = 0; s < ns; ++s)
      for (int64_t a = 0; a < nv; ++a) Xa[w.V(a) + n * w.S(s)] = Xa[w.S(s) + n * w.V(a)] = x[w.vs(a, s)];
    // 9. The energy-weighted matrix: orbital energies and Fock couplings.
    const double *e = w.e, *FA = w.Fa, *FB = w.Fb;
    auto f = [&](const double* F, int64_t r2, int64_t c) { return F[r2 + n * c]; };
    auto sub = [&](int64_t r2, int64_t c, double y) {
      Wm[r2 + n * c] -= y;
      if (r2 != c) Wm[c + n * r2] -= y;
    };
    auto space = [&](int64_t k) { return k < nd ? 0 : k < nd + ns ? 1 : 2; };
    for (int64_t c = 0; c < n; ++c)
      for (int64_t r2 = c; r2 < n; ++r2) {
        const double P = Xa[r2 + n * c] + Xb[r2 + n * c];
        if (space(r2) == space(c))
          sub(r2, c, 0.5 * (e[r2] + e[c]) * P);
        else if (space(r2) == 2 && space(c) == 0)
          sub(r2, c, e[c] * P);
      }
    for (int64_t i = 0; i < nd; ++i)
      for (int64_t s = 0; s < ns; ++s) {
        double y = 0.0;
        for (int64_t j = 0; j < nd; ++j) y += x[w.sd(s, j)] * f(FB, j, i);
        for (int64_t a = 0; a < nv; ++a) y += x[w.vs(a, s)] * f(FA, w.V(a), i);
        sub(w.S(s), i, y);
      }
    for (int64_t i = 0; i < nd; ++i)
      for (int64_t a = 0; a < nv; ++a) {
        double y = 0.0;
        for (int64_t s = 0; s < ns; ++s) y += x[w.vs(a, s)] * f(FA, w.S(s), i);
        sub(w.V(a), i, y);
      }
    for (int64_t s = 0; s < ns; ++s)
      for (int64_t a = 0; a < nv; ++a) {
        double y = 0.0;
        for (int64_t t = 0; t < ns; ++t) y += x[w.vs(a, t)] * f(FA, w.S(t), w.S(s));
        for (int64_t i = 0; i < nd; ++i) y += x[w.vd(a, i)] * f(FA, w.S(s), i);
        sub(w.V(a), w.S(s), y);
      }
    // 10. P^a, P^b and their sum to the density records.
    w.to_basis(w.P, Xa);
    disk_write(Da, 0, w.P, 8 * np);
    w.to_basis(w.P, Xb);
    disk_write(Db, 0, w.P, 8 * np);
  }
  build(&w, Xa, Xb, Ga, Gb, integrals, N);
  if (master) {
    auto sub = [&](int64_t r2, int64_t c, double y) {
      Wm[r2 + n * c] -= y;
      if (r2 != c) Wm[c + n * r2] -= y;
    };
    for (int64_t i = 0; i < nd; ++i)
      for (int64_t j = 0; j <= i; ++j) sub(i, j, Ga[i + n * j] + Gb[i + n * j]);
    for (int64_t s = 0; s < ns; ++s) {
      for (int64_t t = 0; t <= s; ++t) sub(w.S(s), w.S(t), Ga[w.S(s) + n * w.S(t)]);
      for (int64_t i = 0; i < nd; ++i) sub(w.S(s), i, Ga[w.S(s) + n * i]);
    }
    // 11. The reference part, then W to basis functions.
    for (int64_t i = 0; i < nd; ++i) Wm[i + n * i] -= 2.0 * w.e[i];
    for (int64_t s = 0; s < ns; ++s) {
      for (int64_t t = 0; t <= s; ++t) sub(w.S(s), w.S(t), w.Fa[w.S(s) + n * w.S(t)]);
      for (int64_t i = 0; i < nd; ++i) sub(w.S(s), i, w.Fa[w.S(s) + n * i]);
    }
    w.to_basis(w.P, Wm);
    disk_write(W, 0, w.P, 8 * np);
    // 12. The reference densities added.
    double* Dab = Ga;  // packed: Da0 then Db0
    double* Dt = Gb;
    occupied_density(Dab, w.C, nd + ns, n);
    disk_write(Da0, 0, Dab, 8 * np);
    disk_read(Da, 0, w.P, 8 * np);
    add(w.P, Dab, np, 1.0);
    disk_write(Da, 0, w.P, 8 * np);
    copy(Dt, w.P, np);
    occupied_density(Dab, w.C, nd, n);
    disk_write(Db0, 0, Dab, 8 * np);
    disk_read(Db, 0, w.P, 8 * np);
    add(w.P, Dab, np, 1.0);
    disk_write(Db, 0, w.P, 8 * np);
    add(Dt, w.P, np, 1.0);
    disk_write(D, 0, Dt, 8 * np);
    // 13. Scratch records freed.
    arena_free(block);
    for (int k = static_cast<int>(sizeof kScratch / sizeof kScratch[0]) - 1; k >= 0; --k) disk_free(kScratch[k]);
  }
}

}  // namespace qv
