// The magnetic bench (magnetic_bench.hpp). Everything is dense and in
// memory: the complex V alone is 16 N^4 bytes and is rebuilt for every one
// of the 7 + 36 Natom solutions, each warm-started from the previous
// orbitals, so the small displacements need few iterations.
// Tests: tests/correlation/orbital_optimised/magnetic_bench_test.cpp.
#include "correlation/orbital_optimised/magnetic_bench.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>

#include "correlation/orbital_optimised/field_derivative_integrals.hpp"
#include "correlation/orbital_optimised/records.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/hermitian_eigen.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "scf/ri/packed_four_index.hpp"

namespace qv {

namespace {

using I = int64_t;
using Z = std::complex<double>;

// A complex array is passed around as a double pointer. std::complex<double> is two doubles with
// the real part first, so the view shares the storage: element i covers doubles 2i and 2i + 1, and
// lengths counted in doubles are twice the complex ones.
Z* as_z(double* p) { return reinterpret_cast<Z*>(p); }
const Z* as_z(const double* p) { return reinterpret_cast<const Z*>(p); }

// The work size in rm_EHF ends in 15, the packed triangle of 5 slots (5 * 6 / 2); a change here
// must change that number as well.
constexpr int kSlots = 5;  // DIIS history
constexpr double kThreshold = 9.5367431640625e-7;  // 2^-20
constexpr int kLimit = 32;
// A power of two, so the displacements and the final factor 0.25 / step^2 = 256 are exact in
// binary.
constexpr double kStep = 0.03125;

// C = A B, n x n complex, row-major.
void zmul(Z* C, const Z* A, const Z* B, I n) {
  // C is cleared before A and B are read, so it must not overlap either of them.
  for (I i = 0; i < n * n; ++i) C[i] = 0.0;
  for (I i = 0; i < n; ++i)
    for (I k = 0; k < n; ++k) {
      const Z a = A[i * n + k];
      if (a == 0.0) continue;
      for (I j = 0; j < n; ++j) C[i * n + j] += a * B[k * n + j];
    }
}
// C = A B^H.
void zmul_h(Z* C, const Z* A, const Z* B, I n) {
  // C must be separate storage here too: row i of A is still needed after C[i][0] is written.
  for (I i = 0; i < n; ++i)
    for (I j = 0; j < n; ++j) {
      Z s = 0.0;
      for (I k = 0; k < n; ++k) s += A[i * n + k] * std::conj(B[j * n + k]);
      C[i * n + j] = s;
    }
}

}  // namespace

void rmci_ann(double* X, const double* packed, int N, double x) {
  Z* Xz = as_z(X);
  for (I u = 0; u < N; ++u)
    for (I w = 0; w <= u; ++w) {
      const double v = x * packed[packed_index(u, w)];
      Xz[u * N + w] += v;
      // The diagonal has no mirror element; without the test it would be added twice.
      if (u != w) Xz[w * N + u] += v;
    }
}

void rmci_bnn(double* X, const double* packed, int N, double x) {
  Z* Xz = as_z(X);
  for (I u = 0; u < N; ++u)
    for (I w = 0; w < u; ++w) {
      // With x v = 2 the pair becomes +2i at (u, w) and -2i at (w, u), which keeps X Hermitian.
      const Z v(0.0, x * packed[packed_index(u, w)]);
      Xz[u * N + w] += v;
      Xz[w * N + u] -= v;
    }
}

void rmci_annnn(double* V, const double* unique, int N) {
  Z* Vz = as_z(V);
  const I n = N;
  auto at = [n](I p, I q, I r, I s) { return ((p * n + q) * n + r) * n + s; };
  for (I i = 0; i < n; ++i)
    for (I j = 0; j <= i; ++j)
      for (I k = 0; k < n; ++k)
        for (I l = 0; l <= k; ++l) {
          // Only pairs with P(k, l) <= P(i, j) are visited, since the eight images below cover the
          // exchange of the two pairs. Every element of V is an image of some visited quartet, so
          // V needs no clearing beforehand.
          if (packed_index(k, l) > packed_index(i, j)) continue;
          const Z w(unique[packed_four_index(i, j, k, l)], 0.0);
          for (I o : {at(i, j, k, l), at(i, j, l, k), at(j, i, k, l), at(j, i, l, k), at(k, l, i, j), at(k, l, j, i),
                      at(l, k, i, j), at(l, k, j, i)})
            Vz[o] = w;
        }
}

void rmci_bnnnn(double* V, const double* T, int N, double x) {
  Z* Vz = as_z(V);
  const I n = N, M = packed_size(n);
  auto at = [n](I p, I q, I r, I s) { return ((p * n + q) * n + r) * n + s; };
  for (I i = 0; i < n; ++i)
    for (I j = 0; j <= i; ++j)
      for (I k = 0; k < n; ++k)
        for (I l = 0; l <= k; ++l) {
          // Here all ordered pairs of pairs are visited, because T is not symmetric under their
          // exchange. The element (ij|kl) collects T[ij][kl] from its own turn and T[kl][ij] from
          // the turn with the pairs swapped. For k = l the plus and minus entries cancel.
          const Z t(0.0, x * T[packed_index(i, j) * M + packed_index(k, l)]);
          Vz[at(i, j, k, l)] += t;
          Vz[at(i, j, l, k)] -= t;
          Vz[at(k, l, i, j)] += t;
          Vz[at(l, k, i, j)] -= t;
          // With i = j the four places below are the same as the four above and would be counted
          // twice.
          if (i != j) {
            Vz[at(j, i, k, l)] += t;
            Vz[at(j, i, l, k)] -= t;
            Vz[at(k, l, j, i)] += t;
            Vz[at(l, k, j, i)] -= t;
          }
        }
}

void rm_FJ(double* F, const double* D, const double* V, int N) {
  Z* Fz = as_z(F);
  const Z *Dz = as_z(D), *Vz = as_z(V);
  const I nn = I{N} * N;
  for (I kl = 0; kl < nn; ++kl) {
    // D holds each occupied orbital once, so the factor 2 supplies both spins. Taking kl outermost
    // lets the inner loop run along contiguous V.
    const Z d = 2.0 * std::conj(Dz[kl]);
    if (d == 0.0) continue;
    const Z* v = Vz + kl * nn;
    for (I ij = 0; ij < nn; ++ij) Fz[ij] += v[ij] * d;
  }
}

void rm_FK(double* F, const double* D, const double* V, int N) {
  Z* Fz = as_z(F);
  const Z *Dz = as_z(D), *Vz = as_z(V);
  const I n = N;
  for (I i = 0; i < n; ++i)
    for (I l = 0; l < n; ++l)
      for (I k = 0; k < n; ++k) {
        const Z d = std::conj(Dz[k * n + l]);
        if (d == 0.0) continue;
        // The offset fixes i, l, k, leaving j as the contiguous last index of V[i][l][k][j].
        // Exchange has no factor 2, as it couples equal spins only.
        const Z* v = Vz + ((i * n + l) * n + k) * n;
        Z* f = Fz + i * n;
        for (I j = 0; j < n; ++j) f[j] -= v[j] * d;
      }
}

bool rm_EHF(const double* S, const double* H, const double* V, double* C, double* E, int N, double Enuc,
            double threshold, int Nocc, int limit) {
  const I n = N, nn = n * n;
  // One block holds five complex matrices, the two DIIS histories, the complex packed triangle,
  // then the real eigenvalues, coefficients and DIIS matrix.
  double* work = arena_alloc<double>(2 * nn * (5 + 2 * kSlots) + packed_size(n) * 2 + n + kSlots + 15);
  Z* F = as_z(work);
  Z* D = F + nn;
  Z* G = D + nn;
  Z* C0 = G + nn;
  Z* W = C0 + nn;
  Z* fock = W + nn;
  Z* error = fock + kSlots * nn;
  Z* P = error + kSlots * nn;  // packed Hermitian, upper triangle
  double* e = reinterpret_cast<double*>(P + packed_size(n));
  double* c = e + n;
  double* B = c + kSlots;
  const Z *Sz = as_z(S), *Hz = as_z(H);
  Z* Cz = as_z(C);

  // The metric of the rows: |row|^2 = sum_uw c[u] S[u][w] conj(c[w]), so
  // the Hermitian form over the rows is conj(S), whose upper triangle
  // (u <= w) is S[w][u].
  for (I w = 0; w < n; ++w)
    for (I u = 0; u <= w; ++u) P[packed_size(w) + u] = Sz[w * n + u];
  corthv(reinterpret_cast<double*>(P), C, N, N, 0.0);
  // C0 stays fixed through the iterations. Error matrices must all be expressed in the same basis
  // before DIIS may combine them, and C itself changes in each step.
  std::copy(Cz, Cz + nn, C0);

  bool converged = false;
  int count = 0, slot = 0;
  for (int it = 0; it < limit; ++it) {
    for (I i = 0; i < nn; ++i) D[i] = 0.0;
    for (I k = 0; k < Nocc; ++k)
      for (I u = 0; u < n; ++u) {
        const Z cu = std::conj(Cz[k * n + u]);
        for (I w = 0; w < n; ++w) D[u * n + w] += cu * Cz[k * n + w];
      }
    std::copy(Hz, Hz + nn, F);
    rm_FJ(reinterpret_cast<double*>(F), reinterpret_cast<double*>(D), V, N);
    rm_FK(reinterpret_cast<double*>(F), reinterpret_cast<double*>(D), V, N);
    double energy = Enuc;
    // With D counting each orbital once, the sum of D (H + F) is the full electronic energy. For
    // one orbital with h = -2 and J = K = 1, F = -2 + 2 - 1 = -1 and the sum is -3 = 2h + J.
    for (I i = 0; i < nn; ++i) energy += (std::conj(Hz[i]) * D[i]).real() + (std::conj(F[i]) * D[i]).real();
    *E = energy;

    // G = C0 (S D F) C0^H less its adjoint.
    zmul(G, Sz, D, n);
    // G and W take turns as target because the products cannot be formed in place.
    zmul(W, G, F, n);
    zmul(G, C0, W, n);
    zmul_h(W, G, C0, n);
    double g = 0.0;
    for (I i = 0; i < n; ++i)
      for (I j = 0; j < n; ++j) {
        // The difference is anti-Hermitian and vanishes when F no longer mixes occupied with
        // virtual orbitals.
        G[i * n + j] = W[i * n + j] - std::conj(W[j * n + i]);
        g = std::max(g, std::abs(G[i * n + j]));
      }
    std::printf("it=%3d: E=%16.10lf g=%12.10lf\n", it, energy, g);
    std::fflush(stdout);
    // The test comes before the orbital update, so on success C still holds the orbitals that gave
    // the stored energy.
    if (g <= threshold) {
      converged = true;
      break;
    }

    // The slots form a ring: the sixth iteration overwrites slot 0. Fock and error matrices must
    // share a slot, since one coefficient serves both.
    std::copy(F, F + nn, fock + slot * nn);
    std::copy(G, G + nn, error + slot * nn);
    count = std::min(count + 1, kSlots);
    for (int k = 0; k < count; ++k)
      for (int l = 0; l <= k; ++l) {
        const double* a = reinterpret_cast<const double*>(error + k * nn);
        const double* b = reinterpret_cast<const double*>(error + l * nn);
        double s = 0.0;
        // Summing over the doubles gives the real part of the complex product. B and the
        // coefficients are therefore real, and the combined F stays Hermitian.
        for (I x = 0; x < 2 * nn; ++x) s += a[x] * b[x];
        B[packed_index(k, l)] = s;
      }
    diiseq(B, c, count);
    for (I i = 0; i < nn; ++i) {
      Z s = 0.0;
      for (int k = 0; k < count; ++k) s += c[k] * fock[k * nn + i];
      F[i] = s;
    }
    slot = (slot + 1) % kSlots;

    // F over the current orbitals, its eigenvectors v_k, and the new rows
    // c'_k = sum_a conj(v_k[a]) c_a.
    zmul(W, Cz, F, n);
    zmul_h(G, W, Cz, n);
    for (I w = 0; w < n; ++w)
      for (I u = 0; u <= w; ++u) P[packed_size(w) + u] = G[u * n + w];
    cdiagm(reinterpret_cast<double*>(P), reinterpret_cast<double*>(W), e, N);
    for (I k = 0; k < n; ++k)
      for (I u = 0; u < n; ++u) {
        Z s = 0.0;
        for (I a = 0; a < n; ++a) s += std::conj(W[k * n + a]) * Cz[a * n + u];
        // Each new row needs all the old ones, so they are gathered in G before C is replaced.
        G[k * n + u] = s;
      }
    std::copy(G, G + nn, Cz);
    // The next density takes the first Nocc rows, so the orbitals must be back in ascending order
    // by then.
    cordev(C, e, N, N, 1);
  }
  arena_free(work);
  return converged;
}

bool rmCIEnergy(const double* S, const double* H, const double* V, double* C, const char* method, double* E,
                double Enuc, int N, int Nc, int No) {
  // For another word E keeps the caller's value, so the bench would difference its initial zeros.
  if (std::strcmp(method, "HF") != 0) return true;
  return rm_EHF(S, H, V, C, E, N, Enuc, kThreshold, Nc + No, kLimit);
}

void rmCIInt(double* S, double* H, double* V, const char* S_name, const char* H_name, const char* Sh_name,
             const char* Hh_name, const char* Vqm_name, const char* Vqmh_name, const char* V_name,
             const char* Vh_name, const double* B, const double* m, int N, int Natom) {
  const I n = N, nn = n * n, M = packed_size(n);
  double* tri = arena_alloc<double>(M);
  // The rmci routines for S and H accumulate, so both matrices start from zero on each call.
  clear(S, 2 * nn, 0.0);
  read_doubles(S_name, 0, tri, M);
  rmci_ann(S, tri, N, 1.0);
  for (int c = 0; c < 3; ++c) {
    read_doubles(Sh_name, c * M, tri, M);
    rmci_bnn(S, tri, N, B[c]);
  }
  clear(H, 2 * nn, 0.0);
  read_doubles(H_name, 0, tri, M);
  rmci_ann(H, tri, N, 1.0);
  for (int c = 0; c < 3; ++c) {
    read_doubles(Hh_name, c * M, tri, M);
    rmci_bnn(H, tri, N, B[c]);
  }
  for (int A = 0; A < Natom; ++A) {
    for (int q = 0; q < 9; ++q) {
      read_doubles(Vqmh_name, (9 * I{A} + q) * M, tri, M);
      // q runs over field times moment: q = 5 is field component 1 with moment component 2. The
      // term is bilinear and drops out when either is zero.
      rmci_ann(H, tri, N, m[3 * A + q % 3] * B[q / 3]);
    }
    // The moment matrices hold their lower triangle with the orientation
    // opposite to that of the field derivatives: only with the sign turned
    // do the mixed matrices change under a translation of the molecule as
    // the London phases ask (and the energy stay put).
    for (int a = 0; a < 3; ++a) {
      read_doubles(Vqm_name, (3 * I{A} + a) * M, tri, M);
      rmci_bnn(H, tri, N, -m[3 * A + a]);
    }
  }
  arena_free(tri);

  RnnnnI(ao_bench::kTmpV, V_name, 1);
  RnnnnhI(ao_bench::kTmpVh, Vh_name, 1);
  {
    double* unique = arena_alloc<double>(packed_four_index_size(n));
    read_doubles(ao_bench::kTmpV, 0, unique, packed_four_index_size(n));
    // The real part goes in first, as it overwrites V; the field terms are then added to it.
    rmci_annnn(V, unique, N);
    arena_free(unique);
  }
  double* T = arena_alloc<double>(M * M);
  for (int c = 0; c < 3; ++c) {
    read_doubles(ao_bench::kTmpVh, c * M * M, T, M * M);
    rmci_bnnnn(V, T, N, B[c]);
  }
  arena_free(T);
  disk_free(ao_bench::kTmpVh);
  disk_free(ao_bench::kTmpV);
}

void rmCItest(const char* S_name, const char* H_name, const char* Sh_name, const char* Hh_name, const char* Vqm_name,
              const char* Vqmh_name, double Enuc, const char* V_name, const char* Vh_name, const char* orbitals,
              const char* method, int Natom, int N, int Nc, int No) {
  if (Nproc > 1) stop_together(" the magnetic AO-basis bench runs on one process only, not %d\n", Nproc);
  const I n = N, nn = n * n, nm = 3 * I{Natom};
  double* B = arena_alloc<double>(3 + nm + 3 * nm + 6 * nn + 2 * nn * nn);
  double* m = B + 3;
  double* R = m + nm;
  double* S = R + 3 * nm;
  double* H = S + 2 * nn;
  double* C = H + 2 * nn;
  double* V = C + 2 * nn;
  clear(B, 3 + nm + 3 * nm, 0.0);
  read_doubles(orbitals, 0, C, nn);
  // The real orbitals are widened in place from the back: element i moves to 2i, never below i, so
  // no unread value is overwritten.
  for (I i = nn - 1; i >= 0; --i) {
    C[2 * i] = C[i];
    C[2 * i + 1] = 0.0;
  }
  double E = 0.0;
  // The lambda works on the shared B, m and C: callers set the displacement first, and each
  // solution leaves its orbitals as the next start.
  auto evaluate = [&]() {
    rmCIInt(S, H, V, S_name, H_name, Sh_name, Hh_name, Vqm_name, Vqmh_name, V_name, Vh_name, B, m, N, Natom);
    if (!rmCIEnergy(S, H, V, C, method, &E, Enuc, N, Nc, No))
      stop_at_limit("RM_HF complex Hartree-Fock", kLimit, "iterations", nullptr, nullptr);
    return E;
  };
  evaluate();
  for (int i = 0; i < 3; ++i) {
    for (const double sign : {1.0, -1.0}) {
      B[i] = sign * kStep;
      // This energy is discarded; the solve only brings the orbitals to the new field before the
      // moments are displaced.
      evaluate();
      for (I j = 0; j < nm; ++j) {
        m[j] = kStep;
        // Over both signs of B the element gathers E(++) - E(+-) - E(-+) + E(--). A term a B m
        // contributes 4 a step^2, which the scaling below turns into a.
        R[nm * i + j] += sign * evaluate();
        m[j] = -kStep;
        R[nm * i + j] -= sign * evaluate();
        // Both m[j] and, further down, B[i] return to zero so that only one field and one moment
        // component are displaced at a time.
        m[j] = 0.0;
      }
    }
    B[i] = 0.0;
  }
  scale(R, 3 * nm, 0.25 / (kStep * kStep));
  // The moment index runs fastest in R, so each field component is one stored column of 3 Natom
  // values.
  prmat(R, static_cast<int>(nm), 3, 0);
  std::fflush(stdout);
  arena_free(B);
}

}  // namespace qv
