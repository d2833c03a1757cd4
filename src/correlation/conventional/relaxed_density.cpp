// Relaxed MP2 density by the orbital response.
//
// Per spin, with L = C^T Y (orbital basis) and the unrelaxed correction P:
//   W = -1/4 (L + L^T), W_ai = -1/2 L_ia;  b_ai = 1/2 (L_ia - L_ai);
//   P_ik = -2 W_ik / (e_i - e_k) for correlated i and core k;
//   b_ai -= (C_v^T G[C P C^T] C_o)_ai;
//   solve (e_a - e_i) x_ai + (C_v^T G[D(x)] C_o)_ai = b_ai with
//   D(x) = C_v X C_o^T + C_o X^T C_v^T, G = 2J - K (restricted, one spin) or
//   J(Da + Db) - K(D_spin) (unrestricted);
//   P_ai = x_ai; W_ij -= (C_o^T G[C P C^T] C_o)_ij; P_ii += 1 (occupied);
//   W_ij -= (e_i + e_j) P_ij / 2, W_ab -= (e_a + e_b) P_ab / 2, W_ai -= e_i P_ai;
//   then P and W back to basis functions; D and W the sums over spins.
// Vectors are indexed i nv + a over all occupied orbitals, core included;
// the beta block follows the alpha one. The master holds the vectors in the
// scratch records between the builds, the other processes only join the
// builds, the products and the broadcast of the convergence flag.
//
// Tests: tests/decks/mp2s_*.in (the dipole of the relaxed density against
// central differences of the MP2 energy in fields; the gradients, which need
// both densities, against a peer's).
#include "correlation/conventional/relaxed_density.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

constexpr int kMaxIterations = 32;

constexpr const char* kZ = "Z.tmp";     // 3 nz: right-hand side, residual, Hessian times direction
constexpr const char* kX = "X.tmp";     // 3 nz: solution, direction
constexpr const char* kDaT = "Da.tmp";  // packed densities in basis functions
constexpr const char* kDbT = "Db.tmp";
constexpr const char* kFaT = "Fa.tmp";  // their two-electron matrices
constexpr const char* kFbT = "Fb.tmp";

struct Spin {
  const char* C;
  const char* e;
  const char* P;  // density record
  const char* W;  // work matrix record
  const char* Y;
  const char* ref;
  const char* Dt;  // scratch density and matrix
  const char* Ft;
  int no, nv;      // occupied (core included) and virtual orbitals
  int64_t offset;  // of the spin's block in the vectors
};

// C P C^T (packed) of the packed orbital-basis P; collective, master's arrays.
void to_basis(const double* C, const double* P, double* out, double* T, int N) {
  multiply(C, P, T, N, N, N, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(T, C, out, N, N, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
}

// out(a, i) = (C_v^T G C_o)(a, i), nv x no; collective.
void vo_block(const double* C, const double* G, double* out, double* T, int N, int no) {
  const int nv = N - no;
  multiply(C != nullptr ? C + int64_t{N} * no : nullptr, G, T, nv, N, N, 1.0, 0.0, kStoreTransposed, kStorePacked,
           kStoreFull);
  multiply(T, C, out, nv, N, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
}

// The packed basis-function density D(x) = C_v X C_o^T + C_o X^T C_v^T of
// each spin's block of x into its scratch record; collective.
void trial_densities(const Spin* s, int nspin, const double* x, int N) {
  const int64_t n = N, nn = n * n;
  for (int k = 0; k < nspin; ++k) {
    double *C = nullptr, *T = nullptr, *M = nullptr, *Dp = nullptr, *block = nullptr;
    if (master) {
      block = arena_alloc<double>(3 * nn + packed_size(n));
      C = block;
      T = C + nn;
      M = T + nn;
      Dp = M + nn;
      disk_read(s[k].C, 0, C, 8 * nn);
    }
    const int no = s[k].no, nv = s[k].nv;
    // T = C_v X (N x no); M = T C_o^T (N x N).
    multiply(master ? C + n * no : nullptr, master ? x + s[k].offset : nullptr, T, N, nv, no, 1.0, 0.0, kStoreFull,
             kStoreFull, kStoreFull);
    multiply(T, C, M, N, no, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    if (master) {
      for (int64_t p = 0; p < n; ++p)
        for (int64_t q = 0; q <= p; ++q) Dp[packed_size(p) + q] = M[p + n * q] + M[q + n * p];
      disk_write(s[k].Dt, 0, Dp, 8 * packed_size(n));
      arena_free(block);
    }
  }
}

// Two-electron matrices of the scratch densities into the scratch matrices.
void build(const Spin* s, int nspin, const char* integrals, int N) {
  if (nspin == 1)
    FJKNrI(s[0].Ft, s[0].Dt, integrals, N, 1);
  else
    FJKNuI(s[0].Ft, s[1].Ft, s[0].Dt, s[1].Dt, integrals, N, 1);
}

// out (nz) = the vo blocks of the scratch matrices; collective.
void vo_of_builds(const Spin* s, int nspin, double* out, int N) {
  const int64_t n = N, nn = n * n;
  for (int k = 0; k < nspin; ++k) {
    double *C = nullptr, *G = nullptr, *T = nullptr, *block = nullptr;
    if (master) {
      block = arena_alloc<double>(2 * nn + packed_size(n));
      C = block;
      T = C + nn;
      G = T + nn;
      disk_read(s[k].C, 0, C, 8 * nn);
      disk_read(s[k].Ft, 0, G, 8 * packed_size(n));
    }
    vo_block(C, G, master ? out + s[k].offset : nullptr, T, N, s[k].no);
    if (master) arena_free(block);
  }
}

}  // namespace

void DMP2I(const char* Da0, const char* Db0, const char* Da, const char* Db, const char* D, const char* Wa,
           double threshold, const char* Wb, const char* W, const char* Ya, const char* Yb, const char* Ca,
           const char* Cb, const char* ea, const char* eb, const char* integrals, int nc, int na, int nb, int N,
           int restricted) {
  const int nspin = restricted != 0 ? 1 : 2;
  const int64_t n = N, nn = n * n, np = packed_size(n);
  Spin s[2] = {{Ca, ea, Da, Wa, Ya, Da0, kDaT, kFaT, nc + na, N - nc - na, 0},
               {Cb, eb, Db, Wb, Yb, Db0, kDbT, kFbT, nc + nb, N - nc - nb, 0}};
  s[1].offset = int64_t{s[0].no} * s[0].nv;
  const int64_t nz = s[1].offset + (nspin == 2 ? int64_t{s[1].no} * s[1].nv : 0);
  if (master) {
    disk_alloc(kZ, 8 * 3 * nz);
    disk_alloc(kX, 8 * 3 * nz);
    for (const char* r : {kDaT, kDbT, kFaT, kFbT}) disk_alloc(r, 8 * np);
  }

  // Steps 1-3: start matrix, first part of the right-hand side, core block.
  double* b = master ? arena_alloc<double>(nz) : nullptr;
  for (int k = 0; k < nspin; ++k) {
    double *C = nullptr, *Y = nullptr, *L = nullptr, *Wp = nullptr, *P = nullptr, *e = nullptr, *block = nullptr;
    if (master) {
      block = arena_alloc<double>(3 * nn + 2 * np + n);
      C = block;
      Y = C + nn;
      L = Y + nn;
      Wp = L + nn;
      P = Wp + np;
      e = P + np;
      disk_read(s[k].C, 0, C, 8 * nn);
      disk_read(s[k].Y, 0, Y, 8 * nn);
    }
    multiply(C, Y, L, N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    if (master) {
      const int no = s[k].no, nv = s[k].nv;
      for (int64_t p = 0; p < n; ++p)
        for (int64_t q = 0; q <= p; ++q) Wp[packed_size(p) + q] = -0.25 * (L[p + n * q] + L[q + n * p]);
      double* bk = b + s[k].offset;
      for (int64_t i = 0; i < no; ++i)
        for (int64_t a = 0; a < nv; ++a) {
          const int64_t A = no + a;
          Wp[packed_size(A) + i] = -0.5 * L[i + n * A];
          bk[i * nv + a] = 0.5 * (L[i + n * A] - L[A + n * i]);
        }
      disk_read(s[k].e, 0, e, 8 * n);
      disk_read(s[k].P, 0, P, 8 * np);
      for (int64_t i = nc; i < no; ++i)
        for (int64_t c = 0; c < nc; ++c) P[packed_size(i) + c] = -2.0 * Wp[packed_size(i) + c] / (e[i] - e[c]);
      disk_write(s[k].P, 0, P, 8 * np);
      disk_write(s[k].W, 0, Wp, 8 * np);
    }
    if (master) {
      double* out = arena_alloc<double>(np + nn);
      to_basis(C, P, out, out + np, N);
      disk_write(s[k].Dt, 0, out, 8 * np);
      arena_free(out);
      arena_free(block);
    } else {
      to_basis(nullptr, nullptr, nullptr, nullptr, N);
    }
  }
  if (master) {
    disk_write(kZ, 0, b, 8 * nz);
    arena_free(b);
  }

  // Step 4: b -= vo block of G[C P C^T].
  build(s, nspin, integrals, N);
  {
    double* v = master ? arena_alloc<double>(2 * nz) : nullptr;
    vo_of_builds(s, nspin, v, N);
    if (master) {
      disk_read(kZ, 0, v + nz, 8 * nz);
      for (int64_t x = 0; x < nz; ++x) v[nz + x] -= v[x];
      disk_write(kZ, 0, v + nz, 8 * nz);
      arena_free(v);
    }
  }

  // Step 5: preconditioned conjugate gradients. Diagonal e_a - e_i.
  {
    double *diag = nullptr, *r = nullptr, *x = nullptr, *p = nullptr, *q = nullptr, *z = nullptr, *block = nullptr;
    if (master) {
      block = arena_alloc<double>(6 * nz + 2 * n);
      diag = block;
      r = diag + nz;
      x = r + nz;
      p = x + nz;
      q = p + nz;
      z = q + nz;
      double* e = z + nz;
      for (int k = 0; k < nspin; ++k) {
        disk_read(s[k].e, 0, e, 8 * n);
        for (int64_t i = 0; i < s[k].no; ++i)
          for (int64_t a = 0; a < s[k].nv; ++a) diag[s[k].offset + i * s[k].nv + a] = e[s[k].no + a] - e[i];
      }
      disk_read(kZ, 0, r, 8 * nz);
      disk_write(kZ, 8 * nz, r, 8 * nz);
      clear(x, nz, 0.0);
      clear(p, nz, 0.0);
      clear(q, nz, 0.0);
    }
    int32_t done = 0;
    int iteration = 0;
    double g = 0.0;
    for (; iteration < kMaxIterations && done == 0; ++iteration) {
      if (master) {
        for (int64_t t = 0; t < nz; ++t) z[t] = r[t] / diag[t];
        if (iteration == 0) {
          copy(p, z, nz);
        } else {
          const double beta = dot(z, q, nz) / dot(p, q, nz);
          for (int64_t t = 0; t < nz; ++t) p[t] = z[t] - beta * p[t];
        }
        disk_write(kX, 8 * nz, p, 8 * nz);
      }
      trial_densities(s, nspin, p, N);
      build(s, nspin, integrals, N);
      vo_of_builds(s, nspin, q, N);
      if (master) {
        for (int64_t t = 0; t < nz; ++t) q[t] += diag[t] * p[t];
        disk_write(kZ, 16 * nz, q, 8 * nz);
        const double alpha = dot(p, r, nz) / dot(p, q, nz);
        g = 0.0;
        for (int64_t t = 0; t < nz; ++t) {
          r[t] -= alpha * q[t];
          x[t] += alpha * p[t];
          g = std::max(g, std::abs(r[t]));
        }
        std::printf(" iter %2d: g = %12.10lf\n", iteration, g);
        std::fflush(stdout);
        done = threshold >= g ? 1 : 0;
        disk_write(kZ, 8 * nz, r, 8 * nz);
        disk_write(kX, 0, x, 8 * nz);
      }
      mpi_message(&done, 1, kMsgInt32, 0, 'b');
    }
    if (master && done == 0) {
      std::printf(" the MP2 orbital response: g = %.3le\n", g);
      stop_at_limit("MP2 orbital response", kMaxIterations, "iterations", nullptr, nullptr);
    }
    if (master) arena_free(block);
  }

  // Step 6: the relaxed correlation density and its two-electron matrix.
  for (int k = 0; k < nspin; ++k) {
    double *C = nullptr, *P = nullptr, *x = nullptr, *out = nullptr, *block = nullptr;
    if (master) {
      block = arena_alloc<double>(nn + 2 * np + nz + nn);
      C = block;
      P = C + nn;
      out = P + np;
      x = out + np;
      disk_read(s[k].C, 0, C, 8 * nn);
      disk_read(s[k].P, 0, P, 8 * np);
      disk_read(kX, 0, x, 8 * nz);
      const int64_t no = s[k].no, nv = s[k].nv;
      for (int64_t i = 0; i < no; ++i)
        for (int64_t a = 0; a < nv; ++a) P[packed_size(no + a) + i] = x[s[k].offset + i * nv + a];
      disk_write(s[k].P, 0, P, 8 * np);
    }
    to_basis(C, P, out, master ? x + nz : nullptr, N);
    if (master) {
      disk_write(s[k].Dt, 0, out, 8 * np);
      arena_free(block);
    }
  }
  build(s, nspin, integrals, N);

  // Steps 7-8: energy-weighted density, both back to basis functions.
  double *Dsum = nullptr, *Wsum = nullptr, *sums = nullptr;
  if (master) {
    sums = arena_alloc<double>(2 * np);
    Dsum = sums;
    Wsum = sums + np;
    clear(sums, 2 * np, 0.0);
  }
  for (int k = 0; k < nspin; ++k) {
    double *C = nullptr, *G = nullptr, *T = nullptr, *Woo = nullptr, *P = nullptr, *Wp = nullptr, *e = nullptr,
           *out = nullptr, *block = nullptr;
    const int no = s[k].no;
    if (master) {
      block = arena_alloc<double>(2 * nn + int64_t{no} * no + 4 * np + n);
      C = block;
      T = C + nn;
      Woo = T + nn;
      G = Woo + int64_t{no} * no;
      P = G + np;
      Wp = P + np;
      out = Wp + np;
      e = out + np;
      disk_read(s[k].C, 0, C, 8 * nn);
      disk_read(s[k].Ft, 0, G, 8 * np);
    }
    multiply(C, G, T, no, N, N, 1.0, 0.0, kStoreTransposed, kStorePacked, kStoreFull);
    multiply(T, C, Woo, no, N, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    if (master) {
      disk_read(s[k].P, 0, P, 8 * np);
      disk_read(s[k].W, 0, Wp, 8 * np);
      disk_read(s[k].e, 0, e, 8 * n);
      for (int64_t i = 0; i < no; ++i)
        for (int64_t j = 0; j <= i; ++j) Wp[packed_size(i) + j] -= Woo[i + int64_t{no} * j];
      for (int64_t i = 0; i < no; ++i) P[packed_size(i) + i] += 1.0;
      for (int64_t p = 0; p < n; ++p)
        for (int64_t q = 0; q <= p; ++q) {
          const bool po = p < no, qo = q < no;
          if (po == qo)
            Wp[packed_size(p) + q] -= 0.5 * (e[p] + e[q]) * P[packed_size(p) + q];
          else
            Wp[packed_size(p) + q] -= e[q] * P[packed_size(p) + q];  // p virtual, q occupied
        }
    }
    to_basis(C, P, out, T, N);
    if (master) {
      disk_write(s[k].P, 0, out, 8 * np);
      add(Dsum, out, np, nspin == 1 ? 2.0 : 1.0);
    }
    to_basis(C, Wp, out, T, N);
    if (master) add(Wsum, out, np, nspin == 1 ? 2.0 : 1.0);
    // The reference density C_o C_o^T.
    multiply(C, C, out, N, no, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    if (master) {
      disk_write(s[k].ref, 0, out, 8 * np);
      arena_free(block);
    }
  }
  if (master) {
    disk_write(D, 0, Dsum, 8 * np);
    disk_write(W, 0, Wsum, 8 * np);
    arena_free(sums);
    for (const char* r : {kFbT, kFaT, kDbT, kDaT, kX, kZ}) disk_free(r);
  }
}

}  // namespace qv
