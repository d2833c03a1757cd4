// The two-body valence model: its kernel contractions and its SCF.
// With dD^s = D^s - diag(occ), dD = dD^a + dD^b, dS = dD^a - dD^b,
//   J = R[dD], K^s = -V[dD^s] (exchange form), P = Z[dS],
//   E = E0 + tr(Fo dD) + tr(J dD)/2 + sum_s tr(K^s dD^s)/2 + tr(P dS)/2,
//   F^a = Fo + J + K^a + P,  F^b = Fo + J + K^b - P,
// tr(A B) = sum_ij A_ij B_ij over both triangles. The SCF never forms the
// orbital Hessian: the inner conjugate-gradient steps take its products
// with a direction, one J, two K and one P contraction each, and update the
// gradient by the linear model. Rotation x_ai of virtual a against occupied
// i turns c_i towards c_a; g and the Hessian products are half the
// derivatives of E in x, which the step length does not see.
// Tests: tests/dft/ks/n4_two_body_model_test.cpp (the contractions against
// the full four-index sums, the exchange rearrangement against the Coulomb
// kernel, the SCF against stationarity of a direct evaluation and against
// the closed form of a model without kernels).
#include "dft/ks/n4_two_body_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// One spin of the model: its orbitals, energies, occupied count and the
// matrices of the current evaluation.
struct SpinBlock {
  double* U;
  double* e;
  int no, nv;
  double* D;   // dD^s (packed)
  double* F;   // F^s (packed)
  double* g;   // occupied-major nv x no
};

// A (packed) += the outer products of the first count orbitals.
void outer(double* A, const double* U, int n, int count) {
  for (int o = 0; o < count; ++o) {
    const double* c = U + int64_t{o} * n;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q <= p; ++q) A[packed_size(p) + q] += c[p] * c[q];
  }
}

// out (nx x ny, column j = block y orbital j) = X^T F Y over orbitals of
// the blocks starting at x0 and y0; F packed.
void block_of(double* out, const double* F, const double* U, int n, int x0, int nx, int y0, int ny, double* t) {
  for (int j = 0; j < ny; ++j) {
    const double* cy = U + int64_t{y0 + j} * n;
    for (int p = 0; p < n; ++p) {
      double s = 0.0;
      for (int q = 0; q < n; ++q) s += F[packed_index(p, q)] * cy[q];
      t[p] = s;
    }
    for (int i = 0; i < nx; ++i) out[i + int64_t{nx} * j] = dot(U + int64_t{x0 + i} * n, t, n);
  }
}

// The first-order density of rotation L (occupied-major) of one spin:
// C_occ (C_virt L)^T + (C_virt L) C_occ^T, packed.
void rotation_density(double* dD, const SpinBlock& s, const double* L, int n, double* t) {
  clear(dD, packed_size(n), 0.0);
  for (int o = 0; o < s.no; ++o) {
    clear(t, n, 0.0);
    for (int a = 0; a < s.nv; ++a) add(t, s.U + int64_t{s.no + a} * n, n, L[int64_t{o} * s.nv + a]);
    const double* c = s.U + int64_t{o} * n;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q <= p; ++q) dD[packed_size(p) + q] += c[p] * t[q] + t[p] * c[q];
  }
}

// J, K^a, K^b, P of the densities dDa, dDb into cleared matrices; Fa, Fb =
// base + J + K^s +- P (base null: no one-body part).
void two_body(double* Fa, double* Fb, double* J, double* Ka, double* Kb, double* P, double* dD, double* dS,
              const double* dDa, const double* dDb, const double* base, const double* R, const double* V,
              const double* Z, int n) {
  const int64_t m = packed_size(n);
  for (int64_t k = 0; k < m; ++k) {
    dD[k] = dDa[k] + dDb[k];
    dS[k] = dDa[k] - dDb[k];
  }
  for (double* A : {J, Ka, Kb, P}) clear(A, m, 0.0);
  n4_FJ(J, dD, R, n);
  if (V != nullptr) {
    n4_FK(Ka, dDa, V, n);
    n4_FK(Kb, dDb, V, n);
  }
  if (Z != nullptr) n4_FJ(P, dS, Z, n);
  for (int64_t k = 0; k < m; ++k) {
    const double b = base != nullptr ? base[k] : 0.0;
    Fa[k] = b + J[k] + Ka[k] + P[k];
    Fb[k] = b + J[k] + Kb[k] - P[k];
  }
}

void print_tg(double t, double g) { std::printf(" t = %12.10lf g = %12.10lf", t, g); }

}  // namespace

double n4_FJ(double* out, const double* D, const double* K, int n) {
  const int64_t m = packed_size(n);
  std::vector<double> w(m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) w[packed_size(i) + j] = i == j ? 1.0 : 2.0;
  int64_t at = 0;
  for (int64_t P = 0; P < m; ++P) {
    for (int64_t Q = 0; Q < P; ++Q, ++at) {
      out[P] += K[at] * w[Q] * D[Q];
      out[Q] += K[at] * w[P] * D[P];
    }
    out[P] += K[at++] * w[P] * D[P];
  }
  return 0.0;
}

double n4_FK(double* out, const double* D, const double* K, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) s += K[packed_index(packed_index(i, k), packed_index(j, l))] * D[packed_index(k, l)];
      out[packed_size(i) + j] -= s;
    }
  return 0.0;
}

void n4_VJ_VK(double* dst, const double* src, int n) {
  auto at = [&](int i, int j, int k, int l) { return src[packed_index(packed_index(i, j), packed_index(k, l))]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k < i ? k : j); ++l)
          dst[packed_index(packed_index(i, j), packed_index(k, l))] = at(i, j, k, l) - at(i, k, j, l) - at(i, l, j, k);
}

void n4_EFR(double* E, double* Ua, double* Ub, double* ea, double* eb, const double* Fo, double E0, double tol,
            const double* R, const double* V, const double* Z, const double* occ, int n, int na, int nb, int maxit,
            int maxinner) {
  const int64_t m = packed_size(n), nn = int64_t{n} * n;
  const int nva = n - na, nvb = n - nb;
  const int64_t r = int64_t{na} * nva + int64_t{nb} * nvb;
  // Eight packed matrices, one n x n, five rotation vectors.
  double* work = arena_alloc<double>(8 * m + nn + 5 * r + 1);
  double* Da = work;
  double* Db = Da + m;
  double* Fa = Db + m;
  double* Fb = Fa + m;
  double* J = Fb + m;
  double* Ka = J + m;
  double* Kb = Ka + m;
  double* P = Kb + m;
  double* T = P + m;  // n x n: the copy of Fo diagonalised
  double* g = T + nn;
  double* x = g + r;
  double* L = x + r;
  double* N = L + r;
  double* M = N + r;
  SpinBlock spin[2] = {{Ua, ea, na, nva, Da, Fa, g}, {Ub, eb, nb, nvb, Db, Fb, g + int64_t{na} * nva}};
  // The total and spin densities of the two-body sums, the first-order
  // densities of a direction, one column.
  std::vector<double> dD(m), dS(m), t(n);
  std::vector<double> d1[2] = {std::vector<double>(m), std::vector<double>(m)};

  copy(T, Fo, m);
  jacdiag(T, Ua, ea, n, 0);
  copy(Ub, Ua, nn);
  copy(eb, ea, n);
  std::printf("N = %2d No = %2d, %2d\n", n, na, nb);
  std::printf("e:\n");
  prmat(ea, 1, n, 0);
  std::printf("C:\n");
  prmat(Ua, n, n, 0);

  for (int it = 0; it < maxit; ++it) {
    for (SpinBlock& s : spin) {
      clear(s.D, m, 0.0);
      outer(s.D, s.U, n, s.no);
      for (int i = 0; i < n; ++i) s.D[packed_size(i) + i] -= occ[i];
    }
    two_body(Fa, Fb, J, Ka, Kb, P, dD.data(), dS.data(), Da, Db, Fo, R, V, Z, n);
    const double eh = trace(Fo, dD.data(), n, 0, 0), ej = 0.5 * trace(J, dD.data(), n, 0, 0);
    const double ek = 0.5 * trace(Ka, Da, n, 0, 0) + 0.5 * trace(Kb, Db, n, 0, 0);
    const double ez = 0.5 * trace(P, dS.data(), n, 0, 0);
    *E = E0 + eh + ej + ek + ez;
    std::printf(" E0 = %15.8lf\n EH = %15.8lf\n EJ = %15.8lf\n EK = %15.8lf\n EZ = %15.8lf\n E  = %15.8lf\n", E0, eh,
                ej, ek, ez, *E);

    // Canonical orbitals within the occupied and the virtual block, then
    // the occupied-virtual gradient.
    for (SpinBlock& s : spin) {
      const int blocks[2][2] = {{0, s.no}, {s.no, s.nv}};
      for (const auto& b : blocks) {
        if (b[1] <= 0) continue;
        std::vector<double> full(int64_t{b[1]} * b[1]), packed(packed_size(b[1]));
        block_of(full.data(), s.F, s.U, n, b[0], b[1], b[0], b[1], t.data());
        for (int i = 0; i < b[1]; ++i)
          for (int j = 0; j <= i; ++j) packed[packed_size(i) + j] = full[i + int64_t{b[1]} * j];
        jacdiag(packed.data(), s.U + int64_t{b[0]} * n, s.e + b[0], b[1], n);
      }
      if (s.no > 0 && s.nv > 0) block_of(s.g, s.F, s.U, n, s.no, s.nv, 0, s.no, t.data());
    }
    const double gmax0 = r > 0 ? absmax(g, int(r)) : 0.0;
    const bool converged = gmax0 <= tol;
    if (it == 0 || converged) {
      std::printf("ea:\n");
      prmat(ea, 1, n, 0);
      std::printf("Ca:\n");
      prmat(Ua, n, n, 0);
      std::printf("eb:\n");
      prmat(eb, 1, n, 0);
      std::printf("Cb:\n");
      prmat(Ub, n, n, 0);
      std::printf("ga:\n");
      prmat(spin[0].g, nva, na, 0);
      std::printf("gb:\n");
      prmat(spin[1].g, nvb, nb, 0);
    }
    std::printf(" It = %2d: E = %19.12lf  g = %12.10lf\n", it, *E, gmax0);
    if (converged) break;

    const double t_in = std::max(std::min(gmax0 / 16.0, 16.0 * gmax0 * gmax0), tol / 2.0);
    double gap = 1024.0;
    for (const SpinBlock& s : spin) gap = devomin(s.e, s.e + s.no, s.no, s.nv, gap);
    const double shift = std::max(0.0, 0.125 - gap);
    clear(x, r, 0.0);
    int status = 0;
    double c = 0.0;
    for (int j = 0; j < maxinner; ++j) {
      const double gmax = absmax(g, int(r)), tx = absmax(x, int(r));
      if (status != 0 || gmax <= t_in || tx > 0.25) {
        print_tg(tx, gmax);
        std::printf(" %c\n", status == 0 && gmax <= t_in ? '+' : '-');
        break;
      }
      print_tg(tx, gmax);
      // Preconditioned direction, conjugate to the previous accepted one.
      for (const SpinBlock& s : spin) {
        const int64_t off = s.g - g;
        if (s.no > 0 && s.nv > 0) {
          divvo(L + off, s.g, s.e, s.e + s.no, s.no, s.nv, shift);
          scale(L + off, int64_t{s.no} * s.nv, -1.0);
        }
      }
      if (j > 0) add(L, M, r, -dot(L, N, r) / c);
      const double lmax = absmax(L, int(r));
      // Hessian product: orbital-energy differences plus the response (the
      // evaluation's Fock matrices are not needed again in this outer step).
      clear(N, r, 0.0);
      for (int k = 0; k < 2; ++k) {
        const SpinBlock& s = spin[k];
        if (s.no <= 0 || s.nv <= 0) {
          clear(d1[k].data(), m, 0.0);
          continue;
        }
        const int64_t off = s.g - g;
        addvo(N + off, L + off, s.e, s.e + s.no, s.no, s.nv);
        rotation_density(d1[k].data(), s, L + off, n, t.data());
      }
      two_body(Fa, Fb, J, Ka, Kb, P, dD.data(), dS.data(), d1[0].data(), d1[1].data(), nullptr, R, V, Z, n);
      for (const SpinBlock& s : spin) {
        if (s.no <= 0 || s.nv <= 0) continue;
        std::vector<double> h(int64_t{s.no} * s.nv);
        block_of(h.data(), s.F, s.U, n, s.no, s.nv, 0, s.no, t.data());
        add(N + (s.g - g), h.data(), int64_t(h.size()), 1.0);
      }
      c = dot(L, N, r);
      const double floor = lmax * lmax / 4096.0;
      double alpha = -dot(L, g, r) / std::max(c, floor);
      bool reject = false;
      if (std::fabs(alpha) * lmax > 0.25) {
        alpha = std::copysign(0.25 / lmax, alpha);
        if (c < floor && j > 0)
          reject = true;
        else
          status = -1;
      } else if (c < 0.0) {
        if (j > 0)
          reject = true;
        else
          status = -1;
      }
      copy(M, L, r);
      if (reject) {
        std::printf(" !\n");
        status = -2;
        continue;
      }
      add(x, L, r, alpha);
      add(g, N, r, alpha);
      std::printf(" x = %12.10lf s = %12.10lf\n", alpha * lmax, alpha);
    }
    for (SpinBlock& s : spin) {
      if (s.no > 0 && s.nv > 0) rot2x2na(s.U + int64_t{s.no} * n, s.U, x + (s.g - g), n, s.nv, s.no);
    }
  }
  std::fflush(stdout);
  arena_free(work);
}

}  // namespace qv
