// The fitting accuracy tests (ri_test2c.hpp). Local metric blocks are
// inverted (and square-rooted) through their eigenvectors, none dropped:
// the tests presume positive-definite blocks. The four-index array is held
// whole (nN (nN + 1) / 2 doubles), so the tests serve small molecules.
// Tests: tests/decks/correlation/ao_bench_ri_test_* (the global fit gives
// the fitted SCF's orbital energies; on one atom the four-centre fit is the
// global one), tests/correlation/orbital_optimised/fitted_bench_test.cpp
// (the charge of every pair-local fit, zero coefficients off its atoms).
#include "correlation/orbital_optimised/ri_test2c.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/in_memory/hf_scf.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using I = int64_t;

// f(A) = sum_k u_k u_k^T g(|lambda_k|) of the symmetric n x n A (full).
template <class G>
std::vector<double> eigen_function(const std::vector<double>& A, I n, G g) {
  // Only the packed lower triangle is handed to jacdiag, so the upper half of A is never read. For
  // the 1 x 1 matrix [4] the result is 0.25 with g = 1/x and 0.5 with g = 1/sqrt(x).
  std::vector<double> packed(static_cast<size_t>(packed_size(n))), U(static_cast<size_t>(n * n)), e(static_cast<size_t>(n));
  for (I p = 0; p < n; ++p)
    for (I q = 0; q <= p; ++q) packed[packed_size(p) + q] = A[p * n + q];
  jacdiag(packed.data(), U.data(), e.data(), int(n), 0);
  std::vector<double> out(static_cast<size_t>(n * n), 0.0);
  for (I k = 0; k < n; ++k) {
    const double w = g(std::fabs(e[k]));
    const double* u = U.data() + k * n;
    for (I p = 0; p < n; ++p)
      for (I q = 0; q < n; ++q) out[p * n + q] += w * u[p] * u[q];
  }
  return out;
}

// The fit functions of the listed atoms, in list order.
std::vector<I> fit_set(std::initializer_list<int> atoms, const int* nfit) {
  // An atom listed twice would repeat its functions and make their metric block singular, so
  // callers name each atom once.
  std::vector<I> set;
  for (int a : atoms)
    for (I m = nfit[a]; m < nfit[a + 1]; ++m) set.push_back(m);
  return set;
}

std::vector<double> metric_block(const std::vector<I>& set, const double* V, I M) {
  const I f = I(set.size());
  std::vector<double> B(static_cast<size_t>(f * f));
  for (I j = 0; j < f; ++j)
    for (I k = 0; k < f; ++k) B[j * f + k] = V[set[j] * M + set[k]];
  return B;
}

}  // namespace

// Each atom pair is first fitted without constraints, c = b Vloc^-1, then shifted along W by
// multipliers that remove the remaining multipole error. With one fit function, Vloc = 2, s = 1, b
// = 3 and Sm = 1: c = 1.5, e = -0.5, W = G = 0.5, lambda = -1, and the result 1.5 - 0.5 = 1 has
// the charge asked for.
void ri_Cnnm(double* d, const double* R, const double* V, const double* Sm, const double* s, const int* nfit,
             const int* nbasis, int Natom, int M_, int N_, int nconstr) {
  const I M = M_, nN = packed_size(I{N_}), nc = nconstr;
  for (I k = 0; k < M * nN; ++k) d[k] = 0.0;
  for (int A = 0; A < Natom; ++A)
    for (int B = 0; B <= A; ++B) {
      const std::vector<I> set = A != B ? fit_set({B, A}, nfit) : fit_set({B}, nfit);
      const I f = I(set.size());
      if (f == 0) continue;
      const std::vector<double> Vi = eigen_function(metric_block(set, V, M), f, [](double x) { return 1.0 / x; });
      // W = Vloc^-1 Q^T (f x nc), G = Q W and its inverse.
      std::vector<double> W(static_cast<size_t>(f * nc), 0.0), G(static_cast<size_t>(nc * nc), 0.0);
      for (I j = 0; j < f; ++j)
        for (I k = 0; k < nc; ++k)
          for (I l = 0; l < f; ++l) W[j * nc + k] += Vi[j * f + l] * s[k * M + set[l]];
      for (I k = 0; k < nc; ++k)
        for (I k1 = 0; k1 < nc; ++k1)
          for (I j = 0; j < f; ++j) G[k * nc + k1] += s[k * M + set[j]] * W[j * nc + k1];
      // G has rank f at most, so its inverse needs at least nc fit functions with independent
      // multipoles. With nc = 0 nothing is inverted and the loops over k below do not run, which
      // leaves the plain local fit.
      const std::vector<double> Gi =
          nc > 0 ? eigen_function(G, nc, [](double x) { return 1.0 / x; }) : std::vector<double>{};
      std::vector<double> b(static_cast<size_t>(f)), c(static_cast<size_t>(f)), e(static_cast<size_t>(nc) + 1);
      for (I p = nbasis[A]; p < nbasis[A + 1]; ++p)
        for (I q = nbasis[B]; q < nbasis[B + 1]; ++q) {
          // For A = B both (p, q) and (q, p) come by and land on the same pq; this does no harm
          // because d is assigned and not summed.
          const I pq = packed_index(p, q);
          for (I j = 0; j < f; ++j) b[j] = R[set[j] * nN + pq];
          for (I j = 0; j < f; ++j) {
            double x = 0.0;
            for (I l = 0; l < f; ++l) x += b[l] * Vi[l * f + j];
            c[j] = x;
          }
          // All residuals are taken from the unconstrained c before the next loop changes it;
          // merging the two loops would feed corrected coefficients into later residuals.
          for (I k = 0; k < nc; ++k) {
            double x = Sm[k * nN + pq];
            for (I j = 0; j < f; ++j) x -= c[j] * s[k * M + set[j]];
            e[k] = x;
          }
          for (I k = 0; k < nc; ++k) {
            double lambda = 0.0;
            for (I k1 = 0; k1 < nc; ++k1) lambda += e[k1] * Gi[k1 * nc + k];
            for (I j = 0; j < f; ++j) c[j] += lambda * W[j * nc + k];
          }
          for (I j = 0; j < f; ++j) d[set[j] * nN + pq] = c[j];
        }
    }
}

// Each element is B_cd Vsub^-1 B_ab, with Vsub over the atoms of both pairs. The inverse is split
// into two equal factors Vsub^-1/2, so each side is transformed once and an integral then costs
// one dot product of length f.
void ri_Vijkl_4c(double* V4, const double* R, const double* V, const int* nfit, const int* nbasis, int Natom, int M_,
                 int N_) {
  const I M = M_, nN = packed_size(I{N_});
  for (I k = 0; k < packed_size(nN); ++k) V4[k] = 0.0;
  for (int A = 0; A < Natom; ++A)
    for (int B = 0; B <= A; ++B)
      for (int C = 0; C <= A; ++C)
        for (int D = 0; D <= C; ++D) {
          // A >= B, C >= D and A >= C leave the order of the two pairs open when C = A, and this
          // keeps one of them: (1 0|1 1) is skipped since it comes up as (1 1|1 0).
          if (C == A && B < D) continue;
          std::vector<int> atoms;
          // Each atom enters once: (1 0|1 0) gives the list {0, 1}. A repeated atom would
          // duplicate rows of the metric block, which then has no inverse root.
          for (int a : {D, C, B, A}) {
            bool seen = false;
            for (int b : atoms) seen = seen || b == a;
            if (!seen) atoms.push_back(a);
          }
          std::vector<I> set;
          for (int a : atoms)
            for (I m = nfit[a]; m < nfit[a + 1]; ++m) set.push_back(m);
          const I f = I(set.size());
          if (f == 0) continue;
          const std::vector<double> Vh =
              eigen_function(metric_block(set, V, M), f, [](double x) { return 1.0 / std::sqrt(x); });
          // Pairs of each side and their half-fitted vectors X = Vsub^-1/2 B.
          const auto side = [&](int P, int Q, std::vector<I>& pairs) {
            for (I p = nbasis[P]; p < nbasis[P + 1]; ++p)
              for (I q = nbasis[Q]; q < nbasis[Q + 1]; ++q) pairs.push_back(packed_index(p, q));
            std::vector<double> X(pairs.size() * static_cast<size_t>(f), 0.0);
            for (size_t t = 0; t < pairs.size(); ++t)
              for (I j = 0; j < f; ++j) {
                double x = 0.0;
                for (I l = 0; l < f; ++l) x += Vh[j * f + l] * R[set[l] * nN + pairs[t]];
                X[t * f + j] = x;
              }
            return X;
          };
          std::vector<I> pcd, pab;
          const std::vector<double> X = side(D, C, pcd), Y = side(B, A, pab);
          for (size_t t = 0; t < pcd.size(); ++t)
            for (size_t u = 0; u < pab.size(); ++u) {
              double x = 0.0;
              for (I j = 0; j < f; ++j) x += X[t * f + j] * Y[u * f + j];
              // Assigned, not added: when both sides are the same atom pair, or a pair lies on one
              // atom, an element is reached more than once.
              V4[packed_index(pcd[t], pab[u])] = x;
            }
        }
}

void ri_test2c(const char* C, const char* S, const char* H, const char* Sxyz, const char* Rnnm, const char* Vmm,
               const char* s, const char* nfit, const char* nbasis, int Natom, int M_, int N_, int Nocc) {
  // nN counts packed function pairs and n4 packed pairs of those pairs: N = 2 gives nN = 3 and n4
  // = 6.
  const I M = M_, N = N_, nN = packed_size(N), mP = packed_size(M), n4 = packed_size(nN);
  std::vector<int> fit_at(static_cast<size_t>(Natom) + 1), basis_at(static_cast<size_t>(Natom) + 1);
  disk_read(nfit, 0, fit_at.data(), 4 * (I{Natom} + 1));
  disk_read(nbasis, 0, basis_at.data(), 4 * (I{Natom} + 1));
  double* block = arena_alloc<double>(4 * M * nN + 2 * M * M + mP + 4 * nN + 4 * M);
  double* R = block;
  double* c = R + M * nN;
  double* d = c + M * nN;
  double* G = d + M * nN;
  double* Vi = G + M * nN;
  double* V = Vi + M * M;
  double* packed = V + M * M;
  double* Sm = packed + mP;
  double* sm = Sm + 4 * nN;
  read_doubles(Rnnm, 0, R, M * nN);
  read_doubles(Vmm, 0, packed, mP);
  for (I m = 0; m < M; ++m)
    for (I k = 0; k < M; ++k) Vi[m * M + k] = packed[packed_index(m, k)];
  read_doubles(Vmm, 2 * mP, packed, mP);
  for (I m = 0; m < M; ++m)
    for (I k = 0; k < M; ++k) V[m * M + k] = packed[packed_index(m, k)];
  read_doubles(S, 0, Sm, nN);
  read_doubles(Sxyz, 0, Sm + nN, 3 * nN);
  read_doubles(s, 0, sm, 4 * M);
  for (I m = 0; m < M; ++m)
    for (I pq = 0; pq < nN; ++pq) {
      double x = 0.0;
      for (I k = 0; k < M; ++k) x += R[k * nN + pq] * Vi[k * M + m];
      c[m * nN + pq] = x;
    }
  ri_Cnnm(d, R, V, Sm, sm, fit_at.data(), basis_at.data(), Natom, M_, N_, 1);
  // From here the record holds coefficients. The R in memory is untouched and still serves the
  // steps below, but another run needs the integrals written anew.
  write_doubles(Rnnm, 0, d, M * nN);
  for (I m = 0; m < M; ++m)
    for (I pq = 0; pq < nN; ++pq) {
      double x = 0.0;
      for (I k = 0; k < M; ++k) x += d[k * nN + pq] * V[k * M + m];
      G[m * nN + pq] = x;
    }

  double* block2 = arena_alloc<double>(n4 + 2 * nN + N * N + N);
  double* V4 = block2;
  double* Sp = V4 + n4;
  double* Hp = Sp + nN;
  double* Cm = Hp + nN;
  double* e = Cm + N * N;
  read_doubles(S, 0, Sp, nN);
  read_doubles(H, 0, Hp, nN);
  read_doubles(C, 0, Cm, N * N);
  // V4(P, Q) = sum_m X[m][P] Y[m][Q] (+ the transposed sum), P >= Q.
  const auto pairs = [&](const double* X, const double* Y, double x, bool both) {
    // Only P >= Q is formed, so a single product must itself be symmetric, as R A R^T and d V d^T
    // are. R d^T is not, and the flag adds its transpose. Results are added to V4, which has to be
    // cleared before the first call.
    for (I P = 0; P < nN; ++P)
      for (I Q = 0; Q <= P; ++Q) {
        double t = 0.0;
        for (I m = 0; m < M; ++m) t += X[m * nN + P] * Y[m * nN + Q] + (both ? X[m * nN + Q] * Y[m * nN + P] : 0.0);
        V4[packed_size(P) + Q] += x * t;
      }
  };
  const auto scf = [&]() {
    double E = 0.0;
    if (EHFmem(Sp, Hp, V4, Cm, Cm, e, e, &E, N_, Nocc, Nocc, 1) == 0) {
      std::printf(" not converged in %d iterations: no orbital energies\n", kHfMemIterations);
      std::fflush(stdout);
      return;
    }
    std::printf("eo:\n");
    prmat(e, 1, -Nocc, 8);
    std::fflush(stdout);
  };
  const auto clear = [&] {
    for (I k = 0; k < n4; ++k) V4[k] = 0.0;
  };
  std::printf("RI:\n");
  clear();
  pairs(R, c, 1.0, false);
  scf();
  std::printf("4C:\n");
  // No clear() is needed here, since ri_Vijkl_4c zeroes V4 itself.
  ri_Vijkl_4c(V4, R, V, fit_at.data(), basis_at.data(), Natom, M_, N_);
  scf();
  std::printf("LE2:\n");
  clear();
  // R d^T + d R^T - d V d^T has an error quadratic in that of d. For one function with V = 2 and R
  // = 3 the global fit gives 3 * 3 / 2 = 4.5; with d = 1 instead of 1.5 this formula gives 3 + 3 -
  // 2 = 4.
  pairs(R, d, 1.0, true);
  pairs(G, d, -1.0, false);
  scf();
  std::printf("LE1:\n");
  clear();
  // d V d^T alone has an error linear in that of d: the same numbers give 2 in place of 4.5.
  pairs(G, d, 1.0, false);
  scf();
  arena_free(block2);
  arena_free(block);
}

}  // namespace qv
