// Multi-state CIS+PT2. The CIS matrix over alpha singles i -> A then beta
// singles j -> B (relative to the reference energy):
//   same spin:  delta_ij F(A,B) - delta_ab F(i,j) + (Ai|Bj) - (AB|ij),
//   beta-alpha: (B j|A i).
// For each CIS state Psi with energy E1 the sigma kernels form H Psi on the
// singles (the residual against E1 checks kernels and matrix against each
// other) and on the seven blocks of levels 2 and 3 it reaches; then
//   E2 = sum_X S_X^2 / (E1 - D_X),   D_X the orbital-energy difference of X.
// A determinant whose denominator vanishes (an intruder) is left out of E2,
// and the state's line says how many were. Checked against the explicit CI.
#include "correlation/determinant_ci/cispt2.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/reference_terms.hpp"
#include "correlation/determinant_ci/sigma_kernels.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

using ci::pair;
using ci::vi;

// Fills the lower triangle (I >= J) of the packed CIS matrix on the master; other processes return
// before touching H11, which cispt2 leaves null there. Alpha singles come first, numbered i va +
// a, then beta singles from N1a on, numbered j vb + b. With Na = 2 and va = 3, the single from
// orbital 1 to orbital 3 (a = 1) has index 4.
void ciH11(double* H11, const double* Fa, const double* Fb, const double* V, int Na, int Nb, int n) {
  if (!master) return;
  const int va = n - Na, vb = n - Nb;
  const int64_t N1a = int64_t{Na} * va, D = N1a + int64_t{Nb} * vb;
  std::fill(H11, H11 + packed_size(D), 0.0);
  auto at = [H11](int64_t I, int64_t J) -> double& { return H11[packed_index(I, J)]; };
  // One spin: its singles start at `first`, N electrons, F its Fock matrix.
  auto same = [&](int64_t first, int N, int nv, const double* F, int term) {
    for (int i = 0; i < N; ++i)
      for (int a = 0; a < nv; ++a)
        for (int j = 0; j < N; ++j)
          for (int b = 0; b < nv; ++b) {
            const int64_t I = first + int64_t{i} * nv + a, J = first + int64_t{j} * nv + b;
            // Each symmetric pair is stored once, so the upper half is skipped; without this the
            // mirrored element would be added to the matrix as well.
            if (I < J) continue;
            const int A = N + a, B = N + b;
            if (term == 0 && a == b) at(I, J) -= F[pair(i, j)];
            if (term == 1 && i == j) at(I, J) += F[pair(A, B)];
            if (term == 2) at(I, J) += V[vi(A, i, B, j)] - V[vi(A, B, i, j)];
          }
  };
  same(0, Na, va, Fa, 0);
  same(N1a, Nb, vb, Fb, 0);
  same(0, Na, va, Fa, 1);
  same(N1a, Nb, vb, Fb, 1);
  same(0, Na, va, Fa, 2);
  same(N1a, Nb, vb, Fb, 2);
  // Beta rows start at N1a, past every alpha column, so I > J holds here without a test. The spins
  // differ, hence no exchange integral.
  for (int j = 0; j < Nb; ++j)
    for (int b = 0; b < vb; ++b)
      for (int i = 0; i < Na; ++i)
        for (int a = 0; a < va; ++a)
          at(N1a + int64_t{j} * vb + b, int64_t{i} * va + a) += V[vi(Nb + b, j, Na + a, i)];
}

namespace ci {

// Collective: the master owns all the arrays and does the reading and printing, while the other
// processes pass null pointers to the kernels and must still make each call in the same order.
// energies takes nstates totals and residuals two norms per state; either may be null.
void cispt2(const char* one, const char* two, const double* Ec, int Na, int Nb, int n, int nstates, double* energies,
            double* residuals) {
  auto sz = [&](int ia, int ib) {
    return int64_t{ncomb(Na, ia)} * ncomb(n - Na, ia) * ncomb(Nb, ib) * ncomb(n - Nb, ib);
  };
  const int64_t N1a = sz(1, 0), N1b = sz(0, 1), D = N1a + N1b;
  // The CIS matrix has only D eigenvectors, so more states cannot be served; D = 0, with no single
  // replacement possible, stops for any nstates.
  if (nstates < 1 || nstates > D)
    stopf(" CISPT2: %d states asked for, with %lld single replacements\n", nstates, static_cast<long long>(D));
  const int64_t np = packed_size(n), nV = pair_packed_size(n);
  struct Blk {
    int ia, ib;
  };
  // The order fixes the meaning of S[k], T[k] and e[k]: the first three are the level 2 blocks
  // summed into Evv, the last four the level 3 blocks summed into Evvv. The kernel calls and the
  // printed labels rely on it.
  const Blk pert[7] = {{2, 0}, {0, 2}, {1, 1}, {3, 0}, {0, 3}, {2, 1}, {1, 2}};
  double *ints = nullptr, *h = nullptr, *V = nullptr, *Fa = nullptr, *Fb = nullptr;
  double *eig = nullptr, *vec = nullptr, *E1 = nullptr, *H11 = nullptr, *work = nullptr;
  double *S10 = nullptr, *S01 = nullptr, *Ca = nullptr, *Cb = nullptr;
  double* S[7] = {};
  double* T[7] = {};
  double Eref = 0, E0 = 0;
  if (master) {
    ints = arena_alloc<double>(3 * np + nV);
    h = ints;
    V = h + np;
    Fa = V + nV;
    Fb = Fa + np;
    disk_read(one, 0, h, 8 * np);
    disk_read(two, 0, V, 8 * nV);
  }
  ciF0(Fa, Fb, &Eref, h, V, Na, Nb, n);
  if (master) {
    E0 = *Ec + Eref;
    std::printf(" E0 = %12.8lf\n", E0);
    eig = arena_alloc<double>(D * D + D + packed_size(D));
    vec = eig;
    E1 = vec + D * D;
    H11 = E1 + D;
  }
  ciH11(H11, Fa, Fb, V, Na, Nb, n);
  if (master) {
    diagm(H11, vec, E1, static_cast<int>(D));
    std::printf("E1:\n");
    prmat(E1, 1, nstates, 0);
    std::printf("C11:\n");
    prmat(vec, static_cast<int>(D), nstates, 0);
    // One allocation holds the singles part of sigma and of the CI vector (2 D), then S and T for
    // the seven blocks. S01 directly follows S10, which lets one fill clear both.
    int64_t total = 2 * D;
    for (const Blk& b : pert) total += 2 * sz(b.ia, b.ib);
    work = arena_alloc<double>(total);
    S10 = work;
    S01 = S10 + N1a;
    Ca = S01 + N1b;
    Cb = Ca + N1a;
    double* at = Cb + N1b;
    for (int k = 0; k < 7; ++k) {
      S[k] = at;
      at += sz(pert[k].ia, pert[k].ib);
    }
    for (int k = 0; k < 7; ++k) {
      T[k] = at;
      at += sz(pert[k].ia, pert[k].ib);
    }
  }
  for (int s = 1; s <= nstates; ++s) {
    if (master) {
      std::printf(" STATE %2d:\n", s);
      std::fflush(stdout);
      std::copy(vec + (s - 1) * D, vec + (s - 1) * D + N1a, Ca);
      std::copy(vec + (s - 1) * D + N1a, vec + s * D, Cb);
      std::fill(S10, S10 + N1a + N1b, 0.0);
      // The kernels add into their targets, and three blocks get two contributions, so everything
      // is cleared again for each state.
      for (int k = 0; k < 7; ++k) std::fill(S[k], S[k] + sz(pert[k].ia, pert[k].ib), 0.0);
    }
    // H Psi on the singles: each spin's block collects a term from its own coefficients and one
    // from the other spin's. In the cross calls the last two arguments name the block of the
    // coefficients, whereas from cin_Ha1 on they name the target block.
    cin_H00(S10, Ca, Fa, Fb, V, Na, Nb, n, 1, 0);
    cin_H00(S01, Cb, Fa, Fb, V, Na, Nb, n, 0, 1);
    cin_Ha0(S10, Cb, V, Na, Nb, n, 0, 1);
    cin_Hb0(S01, Ca, V, Na, Nb, n, 1, 0);
    cin_Ha1(S[0], Ca, Fa, V, Na, Nb, n, 2, 0);
    cin_Hb1(S[1], Cb, Fb, V, Na, Nb, n, 0, 2);
    // Block (1,1) is reached from both kinds of singles, as are (2,1) and (1,2) below, so both
    // calls are needed to complete it.
    cin_Ha1(S[2], Cb, Fa, V, Na, Nb, n, 1, 1);
    cin_Hb1(S[2], Ca, Fb, V, Na, Nb, n, 1, 1);
    cin_Haa2(S[3], Ca, V, Na, Nb, n, 3, 0);
    cin_Hbb2(S[4], Cb, V, Na, Nb, n, 0, 3);
    cin_Hab2(S[5], Ca, V, Na, Nb, n, 2, 1);
    cin_Haa2(S[5], Cb, V, Na, Nb, n, 2, 1);
    cin_Hab2(S[6], Cb, V, Na, Nb, n, 1, 2);
    cin_Hbb2(S[6], Ca, V, Na, Nb, n, 1, 2);
    double shift = 0;
    if (master) {
      shift = E1[s - 1];
      double ra = 0, rb = 0;
      for (int64_t k = 0; k < N1a; ++k) {
        // For an exact eigenvector H Psi = E1 Psi, so what remains in S10 and S01 should be
        // rounding error.
        S10[k] -= shift * Ca[k];
        ra += S10[k] * S10[k];
      }
      for (int64_t k = 0; k < N1b; ++k) {
        S01[k] -= shift * Cb[k];
        rb += S01[k] * S01[k];
      }
      ra = std::sqrt(ra);
      rb = std::sqrt(rb);
      std::printf(" ra   = %15.8lf\n rb   = %15.8lf\n", ra, rb);
      if (residuals) {
        residuals[2 * (s - 1)] = ra;
        residuals[2 * (s - 1) + 1] = rb;
      }
      for (int k = 0; k < 7; ++k) std::fill(T[k], T[k] + sz(pert[k].ia, pert[k].ib), 0.0);
    }
    // E1 exists only on the master, so its value is sent out before the denominators are formed;
    // elsewhere shift is still 0 at this point.
    mpi_message(&shift, 1, kMsgDouble, 0, 'b');
    int64_t intruders = 0;
    for (int k = 0; k < 7; ++k)
      intruders += first_order_block(T[k], S[k], Fa, Fb, Na, Nb, shift, n, pert[k].ia, pert[k].ib);
    if (master) {
      double e[7];
      for (int k = 0; k < 7; ++k) {
        e[k] = 0;
        // T holds S / (D - E1), so the minus sign gives S^2 / (E1 - D). With S = 0.1, D = 1.5 and
        // E1 = 0.5, T is 0.1 and the term is -0.01.
        for (int64_t x = 0; x < sz(pert[k].ia, pert[k].ib); ++x) e[k] -= S[k][x] * T[k][x];
      }
      const double Evv = e[0] + e[1] + e[2], Evvv = e[3] + e[4] + e[5] + e[6], E2 = Evv + Evvv;
      // Total energy: core plus reference (E0), the CIS excitation energy and the second-order
      // sum.
      const double E = E0 + shift + E2;
      std::printf(
          " Eaa  = %15.8lf\n Ebb  = %15.8lf\n Eab  = %15.8lf\n Eaaa = %15.8lf\n Ebbb = %15.8lf\n Eaab = %15.8lf\n"
          " Eabb = %15.8lf\n Evv  = %15.8lf\n Evvv = %15.8lf\n E2   = %15.8lf\n E    = %15.8lf\n",
          e[0], e[1], e[2], e[3], e[4], e[5], e[6], Evv, Evvv, E2, E);
      if (intruders)
        std::printf(" STATE %2d: %lld intruder determinants (zero denominator) left out of E2\n", s,
                    static_cast<long long>(intruders));
      std::fflush(stdout);
      if (energies) energies[s - 1] = E;
    }
  }
  if (master) {
    arena_free(work);
    arena_free(eig);
    arena_free(ints);
  }
}

}  // namespace ci

// The residual norms are still printed on this route, but not handed back.
void ECISPT2M(const char* one, const char* two, const double* Ec, int Na, int Nb, int n, int nstates,
              double* energies) {
  ci::cispt2(one, two, Ec, Na, Nb, n, nstates, energies, nullptr);
}

}  // namespace qv
