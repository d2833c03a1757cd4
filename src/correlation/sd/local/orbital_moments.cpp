// Orbital moments, polarisabilities and the pair-energy model. polCno's b_i
// is the mean of the excitation energies e_a - e_i weighted by
// mu_c,ai^2 / (e_a - e_i)^2 summed over c; model_Eoo sets a pair energy E
// against E r^6 and E r^6 / (alpha_i : alpha_j), r the distance of the
// centroids.
//
// Tests: tests/correlation/sd/local_spaces_test.cpp.
#include "correlation/sd/local/orbital_moments.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// At least one element is requested, so an empty orbital space (n, No or nv of 0) still yields a
// block that can be freed like the others.
double* scratch(int64_t n) { return arena_alloc<double>(std::max<int64_t>(n, 1)); }

// Positions of the six tensor elements xx, xy, yy, xz, yz, zz and their components.
constexpr int kTensorC[6] = {0, 0, 1, 0, 1, 2};
// Pair x of the two tables sits at its packed position d(d+1)/2 + c with c <= d: x = 4 has c = 1,
// d = 2, and 3 + 1 = 4. The diagonal elements therefore lie at 0, 2 and 5, which polCno's trace
// and model_Eoo's contraction rely on.
constexpr int kTensorD[6] = {0, 1, 1, 2, 2, 2};
constexpr double kPairCut = 2.0;  // pairs closer than this are not printed

}  // namespace

// Holds one operator in memory at a time. Every process must enter with the same n, N and K,
// because multiply is reached by all of them once per operator, while the records, the sums and
// the printing belong to the master.
void localXnn(const char* operators, const char* C, const char* out, int first, int n, int N, int K) {
  const int64_t Nn = int64_t{N} * n, npk = packed_size(N);
  double* Cb = scratch(Nn);
  double* M = scratch(npk);
  double* MC = scratch(Nn);
  double* x = scratch(int64_t{K} * n);
  if (master) disk_read(C, 8 * int64_t{N} * first, Cb, 8 * Nn);
  for (int64_t k = 0; k < K; ++k) {
    if (master) disk_read(operators, 8 * npk * k, M, 8 * npk);
    multiply(M, Cb, MC, N, N, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    if (master)
      for (int64_t i = 0; i < n; ++i) {
        // Only the diagonal elements are wanted, so a column-by-column dot product of C with M C
        // replaces the full n x n product.
        double s = 0.0;
        for (int64_t mu = 0; mu < N; ++mu) s += Cb[mu + N * i] * MC[mu + N * i];
        // The operator index runs fastest. model_Eoo steps through its moments nine per orbital,
        // so a record meant for it needs K = 9.
        x[k + K * i] = s;
      }
  }
  if (master) {
    disk_write(out, 0, x, 8 * int64_t{K} * n);
    std::printf("xo:\n");
    prmat(x, K, n, 0);
    std::fflush(stdout);
  }
  for (double* b : {x, MC, M, Cb}) arena_free(b);
}

// Columns run core, correlated occupied, virtual. The record eo starts at the first correlated
// orbital, whereas e, Co and Cv are addressed from the first core orbital: with N = 10, core = 2
// and No = 3, nv is 5 and the virtual energies and columns start at index 5.
void polCno(const char* out, const char* eo, const char* e, const char* dipoles, const char* Co, const char* Cv, int N,
            int core, int No) {
  const int nv = N - core - No;
  const int64_t npk = packed_size(N), nvo = int64_t{nv} * No;
  double* ei = scratch(No);
  double* ea = scratch(nv);
  double* Cob = scratch(int64_t{N} * No);
  double* Cvb = scratch(int64_t{N} * nv);
  double* D = scratch(npk);
  double* DC = scratch(int64_t{N} * No);
  double* mu = scratch(3 * nvo);
  double* res = scratch(7 * int64_t{No});
  if (master) {
    disk_read(eo, 0, ei, 8 * int64_t{No});
    disk_read(e, 8 * int64_t{core + No}, ea, 8 * int64_t{nv});
    disk_read(Co, 8 * int64_t{N} * core, Cob, 8 * int64_t{N} * No);
    disk_read(Cv, 8 * int64_t{N} * (core + No), Cvb, 8 * int64_t{N} * nv);
  }
  for (int c = 0; c < 3; ++c) {
    if (master) disk_read(dipoles, 8 * npk * c, D, 8 * npk);
    multiply(D, Cob, DC, N, N, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(Cvb, DC, mu + c * nvo, nv, N, No, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  }
  if (master) {
    for (int64_t i = 0; i < No; ++i) {
      double s2 = 0.0, t[6] = {};
      for (int64_t a = 0; a < nv; ++a) {
        // The difference divides below, so no virtual energy may equal an occupied one.
        const double d = ea[a] - ei[i];
        double s[3];
        for (int c = 0; c < 3; ++c) {
          s[c] = mu[c * nvo + a + nv * i] / d;
          s2 += s[c] * s[c];
        }
        for (int x = 0; x < 6; ++x) t[x] += mu[kTensorC[x] * nvo + a + nv * i] * s[kTensorD[x]];
      }
      std::copy(t, t + 6, res + 6 * i);
      // The trace sums mu^2 / d and s2 sums mu^2 / d^2, so the ratio is a mean of d. With d = 1, 2
      // and mu^2 = 1, 4 the trace is 1 + 2 = 3, s2 is 1 + 1 = 2 and b_i is 1.5.
      res[6 * No + i] = (t[0] + t[2] + t[5]) / s2;
      std::printf("b(%d)=%12.8lf\n", static_cast<int>(i), res[6 * No + i]);
      prmat(t, 3, 0, 0);
    }
    std::fflush(stdout);
    disk_write(out, 0, res, 8 * 7 * int64_t{No});
  }
  for (double* b : {res, mu, DC, D, Cvb, Cob, ea, ei}) arena_free(b);
}

// The n here must equal the No given to polCno, since the b values are found behind 6 n tensor
// elements.
void model_Eoo(const char* Eoo, const char* moments, const char* pol, int n) {
  if (!master) return;
  const int64_t nn = int64_t{n} * n;
  double* E = scratch(nn + 9 * int64_t{n} + 7 * int64_t{n});
  double* x = E + nn;
  double* A = x + 9 * int64_t{n};
  if (n > 0) {
    disk_read(Eoo, 0, E, 8 * nn);
    disk_read(moments, 0, x, 8 * 9 * int64_t{n});
    disk_read(pol, 0, A, 8 * 7 * int64_t{n});
  }
  // Trace of the spread tensor of orbital i.
  auto q = [x](int64_t i) {
    const double* m = x + 9 * i;
    // Second moments at 3 to 5 minus the squared centroid at 0 to 2 give the variance along each
    // axis, which does not depend on the origin.
    return (m[3] - m[0] * m[0]) + (m[4] - m[1] * m[1]) + (m[5] - m[2] * m[2]);
  };
  std::printf("  i  j   E            E*r^6        E*r^6/a      r          a*a         b         q          q      \n");
  for (int64_t i = 1; i < n; ++i)
    for (int64_t j = 0; j < i; ++j) {
      double r2 = 0.0;
      for (int c = 0; c < 3; ++c) r2 += (x[9 * i + c] - x[9 * j + c]) * (x[9 * i + c] - x[9 * j + c]);
      const double r = std::sqrt(r2);
      if (r < kPairCut) continue;
      const double* ai = A + 6 * i;
      const double* aj = A + 6 * j;
      // Off-diagonal elements (xy, xz, yz at 1, 3, 4) count twice.
      const double aa =
          ai[0] * aj[0] + ai[2] * aj[2] + ai[5] * aj[5] + 2.0 * (ai[1] * aj[1] + ai[3] * aj[3] + ai[4] * aj[4]);
      const double b = std::sqrt(A[6 * n + i] * A[6 * n + j]);
      // r^6 comes from r2 without the root: r = 2 gives 4 * 4 * 4 = 64. The energy is taken from
      // the j < i half of the full square.
      const double e = E[j + n * i], r6 = r2 * r2 * r2;
      // Orbitals are numbered from 1 here but from 0 in polCno's b(i) lines; the smaller index and
      // its spread come first.
      std::printf(" %2d %2d %11.8lf %12.8lf %12.8lf %10.6lf %10.6lf %10.6lf %10.6lf %10.6lf\n", static_cast<int>(j + 1),
                  static_cast<int>(i + 1), e, e * r6, e * r6 / aa, r, aa, b, q(j), q(i));
    }
  std::fflush(stdout);
  arena_free(E);
}

}  // namespace qv
