// Rotation sequences of the Cm test. Forward: A = F, then for each pair in
// order rot2x2m(A, i, j, sin, cos) (basis vectors i, j become c e_i + s e_j,
// c e_j - s e_i). Reverse: for k = K - 1 .. 0, A turned back, G_k from the
// derivative of that rotation with the adjoint B, B turned back. The
// optimiser's step line after each evaluation gives the directional
// derivative, curvature and step (first trial at most 2^-10, secant steps at
// most 1/4).
// Tests: tests/models/qm/orbital_models/rotation_sequences_test.cpp (the
// gradient against central differences for the three forms),
// tests/decks/model_energies/orbital_bench_rows.py (print 2000).
#include "models/qm/orbital_models/rotation_sequences.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

constexpr double kFirstStep = 0x1p-10;
constexpr double kStepCap = 0.25;
constexpr double kCurvature = 0x1p-20;
// qm_t_Etij_test divides by twice this step, written there as a factor of 2048, so the two must
// change together.
constexpr double kCheckStep = 0x1p-12;

// The order matters: rotation k acts on the matrix that rotations 0 .. k - 1 left, so a function
// may appear in several pairs.
void forward(std::vector<double>& A, const double* theta, const int32_t* pairs, int K, int N) {
  for (int k = 0; k < K; ++k) rot2x2m(A.data(), pairs[2 * k], pairs[2 * k + 1], N, std::sin(theta[k]), std::cos(theta[k]));
}

// Atom of each function.
std::vector<int> atoms_of(const int32_t* offsets, int N) {
  std::vector<int> at(N);
  // The inner loop also steps over atoms without functions. With offsets 0, 2, 5 the functions 0
  // and 1 get atom 0, and 2, 3, 4 get atom 1. The last offset must be at least N, or the walk
  // leaves the array.
  for (int a = 0, p = 0; p < N; ++p) {
    while (offsets[a + 1] <= p) ++a;
    at[p] = a;
  }
  return at;
}

// The line stays open: the callers end it with the convergence star or with the slope and step of
// the search.
void print_it(int it, int k, double E, double gmax) { std::printf("IT=%4d,%2d: E=%15.10lf g=%13.10lf", it, k, E, gmax); }

}  // namespace

void grot2x2m(double* g, const double* B, const double* A, int i, int j, int N, double s, double c) {
  const double f = A[packed_index(i, j)], D = A[packed_index(j, j)] - A[packed_index(i, i)];
  // l is the rotated coupling A'_ij, with angle derivative h D - 4 s c f. A'_ii and A'_jj change
  // at 2 l and -2 l; that 2 is already in the diagonal of B, which leaves l (B_ii - B_jj).
  const double h = c * c - s * s, l = s * c * D + h * f;
  double r = (h * D - 4.0 * s * c * f) * B[packed_index(i, j)] + l * (B[packed_index(i, i)] - B[packed_index(j, j)]);
  for (int k = 0; k < N; ++k) {
    if (k == i || k == j) continue;
    const double aik = A[packed_index(i, k)], ajk = A[packed_index(j, k)];
    // The rotated rows turn into each other: dA'_ik = A'_jk and dA'_jk = -A'_ik.
    r -= (c * aik + s * ajk) * B[packed_index(j, k)] + (s * aik - c * ajk) * B[packed_index(i, k)];
  }
  *g = r;
}

void qm_t_Etij(double* E, double* G, const double* theta, const double* F, const int32_t* offsets,
               const int32_t* pairs, int K, int N, int m) {
  const int64_t nn = packed_size(N);
  std::vector<double> A(F, F + nn), B(nn, 0.0);
  forward(A, theta, pairs, K, N);
  if (m == 0) {
    copy(B.data(), A.data(), nn);
    // Without the diagonal the trace counts each coupling a twice, so it contributes a^2 / 2, and
    // the derivative a is what B already holds.
    zer0m(B.data(), N);
    *E = 0.25 * trace(B.data(), A.data(), N, kStorePacked, kStorePacked);
  } else if (m < 0) {
    const std::vector<int> at = atoms_of(offsets, N);
    for (int q = 0; q < N; ++q)
      for (int p = 0; p <= q; ++p)
        if (at[p] != at[q]) {
          const double a = A[packed_index(p, q)];
          // The trace meets the pair twice, giving -a^4 / 4 with derivative -a^3. Pairs on one
          // atom keep the zero B was created with.
          B[packed_index(p, q)] = -a * a * a;
        }
    *E = 0.125 * trace(B.data(), A.data(), N, kStorePacked, kStorePacked);
  } else {
    std::vector<double> d(N);
    std::vector<int32_t> idx(N), tmp(N);
    for (int p = 0; p < N; ++p) d[p] = A[packed_index(p, p)];
    ivsort(d.data(), idx.data(), tmp.data(), N);
    *E = 0.0;
    for (int r = 0; r < m && r < N; ++r) {
      *E += d[idx[r]];
      B[packed_index(idx[r], idx[r])] = 2.0;
    }
  }
  for (int k = K - 1; k >= 0; --k) {
    const int i = pairs[2 * k], j = pairs[2 * k + 1];
    const double s = std::sin(theta[k]), c = std::cos(theta[k]);
    // grot2x2m needs A before rotation k but B after it, so A goes back first and B follows once
    // G[k] is taken; another order would pair matrices of different stages.
    rot2x2m(A.data(), i, j, N, -s, c);
    grot2x2m(G + k, B.data(), A.data(), i, j, N, s, c);
    rot2x2m(B.data(), i, j, N, -s, c);
  }
}

void qm_t_Etij_opt1(const double* F, double* theta, const int32_t* pairs, const int32_t* offsets, int K, int N,
                    double gthr, int m, int maxouter, int maxinner) {
  std::vector<double> g(K), g0(K), th0(K), d(K), y(K), z(K);
  double E = 0.0;
  auto evaluate = [&](int it, int k) {
    qm_t_Etij(&E, g.data(), theta, F, offsets, pairs, K, N, m);
    const double gmax = absmax(g.data(), K);
    print_it(it, k, E, gmax);
    if (gmax <= gthr) {
      std::printf("*\n");
      std::fflush(stdout);
      return true;
    }
    return false;
  };
  if (evaluate(0, 0)) return;
  // d points uphill, along the gradient, which is why a positive slope gives a negative step ds
  // below.
  copy(d.data(), g.data(), K);
  for (int it = 0; it < maxouter; ++it) {
    if (it > 0) {
      print_it(it, 0, E, absmax(g.data(), K));
      if (absmax(g.data(), K) <= gthr) {
        std::printf("*\n");
        std::fflush(stdout);
        return;
      }
      for (int k = 0; k < K; ++k) {
        y[k] = theta[k] - th0[k];
        z[k] = g[k] - g0[k];
      }
      const double yz = dot(y.data(), z.data(), K), gz = dot(g.data(), z.data(), K);
      // beta makes the new direction conjugate to the last move: (g + beta y) . z = 0. When y . z
      // is not positive, the squared old gradient takes its place as the divisor.
      const double beta = yz > 0 ? -gz / yz : -gz / dot(g0.data(), g0.data(), K);
      for (int k = 0; k < K; ++k) d[k] = g[k] + beta * y[k];
      // With the largest component at 1, a step ds changes no angle by more than |ds|, so kStepCap
      // is a limit in radians.
      scale(d.data(), K, 1.0 / absmax(d.data(), K));
    }
    copy(th0.data(), theta, K);
    copy(g0.data(), g.data(), K);
    double gd = dot(d.data(), g.data(), K), s = 0.0, hs = 1.0;
    // The search aims at gthr or an eighth of the starting slope, whichever is smaller: gthr =
    // 1e-4 and gd = 4e-4 ask for 5e-5.
    const double gs_thr = std::min(gthr, gd / 8.0);
    double ds = std::clamp(-gd, -kFirstStep, kFirstStep);
    for (int k = 0;;) {
      const bool mark = std::fabs(gd) <= gs_thr;
      std::printf("  gs=%11.8lf hs=%12.8lf ds=%11.8lf%s\n", gd, hs, ds, mark ? " *" : "");
      std::fflush(stdout);
      if (mark && k > 0) break;
      if (++k == maxinner) break;
      const double previous = s;
      s += ds;
      add(theta, d.data(), K, ds);
      if (evaluate(it, k)) return;
      const double gd1 = dot(d.data(), g.data(), K);
      // The absolute value keeps the step downhill where the curvature is negative, and fmax
      // returns the floor if the quotient is 0/0. Slopes 0.4 then 0.3 over a step of -0.05 give hs
      // = 2 and a next ds of -0.15.
      hs = std::fmax(std::fabs((gd1 - gd) / (s - previous)), kCurvature);
      gd = gd1;
      ds = std::clamp(-gd / hs, -kStepCap, kStepCap);
    }
  }
}

int qm_t_Eijt(const double* F, const double* theta, int32_t* pairs, int K, int N, int No, double thr) {
  const int64_t nn = packed_size(N);
  std::vector<double> A(F, F + nn), d(N);
  forward(A, theta, pairs, K, N);
  std::vector<int32_t> idx(N), tmp(N), mark(N, 0);
  for (int p = 0; p < N; ++p) d[p] = A[packed_index(p, p)];
  ivsort(d.data(), idx.data(), tmp.data(), N);
  for (int r = 0; r < No && r < N; ++r) mark[idx[r]] = 1;
  std::printf("F:\n");
  primat(mark.data(), 1, N, 11);
  prmat(A.data(), N, 0, 0);
  // Couplings of pairs already in the list are blanked, so the zero test below keeps them from
  // being chosen twice.
  for (int k = 0; k < K; ++k) A[packed_index(pairs[2 * k], pairs[2 * k + 1])] = 0.0;
  std::vector<int32_t> ck, cj;
  std::vector<double> key;
  for (int j = 1; j < N; ++j)
    for (int k = 0; k < j; ++k) {
      const double a = A[packed_index(k, j)];
      if (a == 0.0 || (No > 0 && mark[k] == mark[j])) continue;
      ck.push_back(k);
      cj.push_back(j);
      // Negated so that the ascending sort puts the strongest coupling first and the loop below
      // can stop at the first one under thr.
      key.push_back(-std::fabs(a));
    }
  const int L = static_cast<int>(key.size());
  std::vector<int32_t> order(L), tmp2(L);
  ivsort(key.data(), order.data(), tmp2.data(), L);
  // From here on mark means used by a new pair, no longer occupied.
  iclear(mark.data(), 0, N);
  int added = 0;
  for (int t = 0; t < L; ++t) {
    const int k = ck[order[t]], j = cj[order[t]];
    const double a = -key[order[t]];
    if (a < thr) break;
    // Greedy choice: of (0,3) at 0.5, (0,4) at 0.4 and (1,4) at 0.3 the first and third are taken,
    // since the second shares function 0.
    if (mark[k] || mark[j]) continue;
    std::printf(" ij = %4d,%4d F = %12.8lf\n", k + 1, j + 1, a);
    // pairs needs room for up to N / 2 more entries. The caller supplies their angles; zeros leave
    // the rotated matrix as it is here.
    pairs[2 * (K + added)] = k;
    pairs[2 * (K + added) + 1] = j;
    mark[k] = mark[j] = 1;
    ++added;
  }
  std::fflush(stdout);
  return added;
}

void qm_t_Ctij(double* C, const double* theta, int32_t* membership, const int32_t* offsets, const int32_t* pairs,
               int K, int natoms) {
  const int N = offsets[natoms];
  clear(C, int64_t{N} * N, 0.0);
  idenm(C, N, 1, 1.0);
  iclear(membership, 0, N * natoms);
  qm_t_K1(membership, offsets, natoms);
  for (int k = 0; k < K; ++k) {
    const int i = pairs[2 * k], j = pairs[2 * k + 1];
    rot2x2(C + int64_t{N} * i, C + int64_t{N} * j, N, std::sin(theta[k]), std::cos(theta[k]));
    for (int a = 0; a < natoms; ++a) {
      int32_t& mi = membership[int64_t{i} * natoms + a];
      int32_t& mj = membership[int64_t{j} * natoms + a];
      // Both orbitals take the union of their atoms, even at angle zero, and a later pair passes
      // it on.
      mi = mj = mi | mj;
    }
  }
}

void qm_t_Etij_test(const double* F, double* theta, const int32_t* pairs, const int32_t* offsets, int K, int N, int m) {
  std::vector<double> G0(K), Gp(K), Gm(K), h(K);
  double E0 = 0.0, Ep = 0.0, Em = 0.0;
  qm_t_Etij(&E0, G0.data(), theta, F, offsets, pairs, K, N, m);
  std::printf("F=%12.8lf\n", E0);
  std::printf("g:\n");
  prmat(G0.data(), K, 1, 0);
  for (int k = 0; k < K; ++k) {
    const double t = theta[k];
    theta[k] = t + kCheckStep;
    qm_t_Etij(&Ep, Gp.data(), theta, F, offsets, pairs, K, N, m);
    theta[k] = t - kCheckStep;
    qm_t_Etij(&Em, Gm.data(), theta, F, offsets, pairs, K, N, m);
    theta[k] = t;
    const double gnum = (Ep - Em) * 2048.0;
    // Row k of the second-derivative matrix, from the gradients at the two displaced points.
    for (int q = 0; q < K; ++q) h[q] = (Gp[q] - Gm[q]) * 2048.0;
    std::printf("g(%2d,%2d) = %12.8lf (%12.8lf)\n", pairs[2 * k], pairs[2 * k + 1], G0[k], G0[k] - gnum);
    std::printf("h:");
    prmat(h.data(), 1, K, 0);
  }
  std::fflush(stdout);
}

int qm_t_ij1(int32_t* pairs, const int32_t* offsets, int natoms) {
  int K = 0;
  for (int a = 0; a < natoms; ++a)
    for (int j = offsets[a] + 1; j < offsets[a + 1]; ++j)
      for (int i = offsets[a]; i < j; ++i) {
        // An atom with three functions from 0 gives (0,1), (0,2), (1,2); one with fewer than two
        // gives none.
        pairs[2 * K] = i;
        pairs[2 * K + 1] = j;
        ++K;
      }
  return K;
}

void qm_t_K1(int32_t* membership, const int32_t* offsets, int natoms) {
  // Writes ones and no zeros, so the caller clears the array first, as qm_t_Ctij does.
  for (int a = 0; a < natoms; ++a)
    for (int j = offsets[a]; j < offsets[a + 1]; ++j) membership[int64_t{j} * natoms + a] = 1;
}

}  // namespace qv
