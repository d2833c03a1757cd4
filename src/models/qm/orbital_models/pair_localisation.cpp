// Localisation functional of orbital rotations. The rotation of pair (i, j)
// by s turns c_i to cos s c_i - sin s c_j and c_j to cos s c_j + sin s c_i;
// with a the coefficient gradient, dF/ds_(i,j) = c_i . a_j - c_j . a_i.
// The Hessian product in the pair angles d (Delta = A(d), dC = C Delta):
//   W2 = C^T g2 + dC^T g1 / 2 - (C^T g1) Delta / 2,  Hd = W2 - W2^T,
// g1 the coefficient gradient, g2 its change along dC: the symmetric part of
// the derivative of the angle gradient.
// Tests: tests/decks/model_energies/orbital_bench_rows.py (print 1201: the central
// differences of the gradient and Hessian; 1202, 1203: the optimisers).
#include "models/qm/orbital_models/pair_localisation.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Evaluates a penalty on atomic populations plus an optional Fock term, differentiates it by the
// pair rotation angles and minimises it with Newton steps. Value and gradient are first formed in
// the orbital coefficients; multiplying by C^T and taking the antisymmetric difference turns them
// into pair angles. The optimiser assembles the full angle Hessian from products with unit
// vectors, and the check sets those same products against central differences. The matrices are
// held on the master while the multiplies are collective, so every process has to make the same
// calls with the same M and m.
constexpr double kFloor = 0x1p-20;   // smallest Hessian eigenvalue in a step
constexpr double kRadius = 0.0625;   // largest single angle of a step
constexpr double kStep = 0x1p-16;    // angle step of the check
// The cosine belonging to kStep, 1 - s^2 / 2 with s = 2^-16; the next term, s^4 / 24, is below
// double precision.
constexpr double kCosine = 1.0 - 0x1p-33;

// Both the number of pairs among M orbitals and the position of the first pair whose larger index
// is M: pair (1, 3) sits at pairs(3) + 1 = 4.
int64_t pairs(int M) { return int64_t{M} * (M - 1) / 2; }

// One row of n values; nothing for n = 0 (prmat would read a packed row).
void row(const char* title, const double* v, int n) {
  std::printf("%s\n", title);
  if (n > 0) prmat(v, 1, n, 0);
}

// With a = b this is the population of atom A in one orbital.
double part(const double* a, const double* b, const int32_t* offsets, int A) {
  return dot(a + offsets[A], b + offsets[A], offsets[A + 1] - offsets[A]);
}

// Hd (pair vector) = W - W^T of the M x M W.
void antisymmetric(double* G, const double* W, int M) {
  // W is stored by columns, so W[i + M j] is c_i . a_j. The diagonal cancels and is not visited.
  for (int j = 1; j < M; ++j)
    for (int i = 0; i < j; ++i) G[pairs(j) + i] = W[i + int64_t{M} * j] - W[j + int64_t{M} * i];
}

// The coefficient gradient (penalty and Fock term) of the M orbitals into A;
// returns the value. B = F C (N x M) on the master.
double coefficient_gradient(double x, double* A, const double* C, const double* F, const double* z,
                            const int32_t* offsets, int M, int m, int natoms) {
  const int N = offsets[natoms];
  // The number of orbitals the Fock term covers. A positive m must not exceed M, because A and C
  // hold only M columns.
  const int Mo = m > 0 ? m : (m < 0 ? M : 0);
  double f = 0.0;
  if (master) {
    clear(A, int64_t{N} * M, 0.0);
    for (int k = 0; k < M; ++k) qm_t_fccz(x, &f, A + int64_t{N} * k, C + int64_t{N} * k, z, offsets, natoms);
  }
  // Without a Fock term F is never touched, which is what lets the penalty-only optimiser pass a
  // null F.
  if (m == 0) return f;
  std::vector<double> B(master ? int64_t{N} * Mo : 0);
  multiply(F, C, B.data(), N, N, Mo, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (m > 0) {
    if (master)
      for (int k = 0; k < Mo; ++k) {
        f += dot(C + int64_t{N} * k, B.data() + int64_t{N} * k, N);
        add(A + int64_t{N} * k, B.data() + int64_t{N} * k, N, 2.0);
      }
    return f;
  }
  std::vector<double> P(master ? packed_size(M) : 0);
  multiply(C, B.data(), P.data(), M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    // The sum below takes only l < k, so P must carry no diagonal when it multiplies B, or the
    // gradient would contain terms that the value lacks.
    zer0m(P.data(), M);
    for (int k = 1; k < M; ++k)
      for (int l = 0; l < k; ++l) f += P[packed_size(k) + l] * P[packed_size(k) + l];
  }
  // The sum over l < k is half of the sum over k != l, and P holds C twice, so the derivative is 2
  // F C P. The factor 1.0 keeps the penalty gradient already in A.
  multiply(B.data(), P.data(), A, N, M, M, 2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
  return f;
}

}  // namespace

void qm_t_fccz(double x, double* f, double* g, const double* c, const double* z, const int32_t* offsets, int natoms) {
  for (int a = 1; a < natoms; ++a)
    for (int b = 0; b < a; ++b) {
      // For x = 1, z = 0.25 and both populations 0.5, w is 0.75: f grows by 0.1875, and each
      // atom's coefficients enter g times 2 * 0.75 * 0.5 = 0.75.
      const double w = (1.0 - z[packed_size(a) + b]) * x;
      const double pa = part(c, c, offsets, a), pb = part(c, c, offsets, b);
      *f += w * pa * pb;
      add(g + offsets[b], c + offsets[b], offsets[b + 1] - offsets[b], 2.0 * w * pa);
      add(g + offsets[a], c + offsets[a], offsets[a + 1] - offsets[a], 2.0 * w * pb);
    }
}

void qm_t_fxccz(double x, double* h, const double* d, const double* c, const double* z, const int32_t* offsets,
                int natoms) {
  for (int a = 1; a < natoms; ++a)
    for (int b = 0; b < a; ++b) {
      const double w = (1.0 - z[packed_size(a) + b]) * x;
      const double pa = part(c, c, offsets, a), pb = part(c, c, offsets, b);
      // qa and qb are half the first-order changes of the populations, as p = c . c changes by 2 d
      // . c. Differentiating 2 w pa c_b therefore gives 2 w pa d_b + 4 w qa c_b, and likewise for
      // atom a.
      const double qa = part(d, c, offsets, a), qb = part(d, c, offsets, b);
      const int nb = offsets[b + 1] - offsets[b], na = offsets[a + 1] - offsets[a];
      add(h + offsets[b], d + offsets[b], nb, 2.0 * w * pa);
      add(h + offsets[b], c + offsets[b], nb, 4.0 * w * qa);
      add(h + offsets[a], d + offsets[a], na, 2.0 * w * pb);
      add(h + offsets[a], c + offsets[a], na, 4.0 * w * qb);
    }
}

void qm_t_fCCz(double x, double* f, double* G, const double* C, const double* F, const double* z,
               const int32_t* offsets, int M, int m, int natoms) {
  const int N = offsets[natoms];
  std::vector<double> A(master ? int64_t{N} * M : 0), W(master ? int64_t{M} * M : 0);
  const double value = coefficient_gradient(x, A.data(), C, F, z, offsets, M, m, natoms);
  multiply(C, A.data(), W.data(), M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master) {
    *f = value;
    antisymmetric(G, W.data(), M);
  }
}

void qm_t_fxCCz(double x, double* Hd, const double* d, const double* C, const double* F, const double* z,
                const int32_t* offsets, int M, int m, int natoms) {
  const int N = offsets[natoms];
  const int Mo = m > 0 ? m : (m < 0 ? M : 0);
  const bool m0 = master != 0;
  const int64_t NM = int64_t{N} * M, MM = int64_t{M} * M;
  std::vector<double> Delta(m0 ? MM : 0), dC(m0 ? NM : 0), g1(m0 ? NM : 0), g2(m0 ? NM : 0), W1(m0 ? MM : 0),
      W2(m0 ? MM : 0);
  // Unpacks d into the antisymmetric generator. Column j gets +d from each i < j and column i gets
  // -d, so C Delta is the first-order change of the orbitals with the sign convention of the pair
  // rotation.
  if (m0)
    for (int j = 0; j < M; ++j)
      for (int i = 0; i < M; ++i)
        Delta[i + int64_t{M} * j] = i < j ? d[pairs(j) + i] : (i > j ? -d[pairs(i) + j] : 0.0);
  multiply(C, Delta.data(), dC.data(), N, M, M, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (m0) {
    // Only the gradient is wanted here; the value is discarded. Both routines add to their output
    // and rely on g1 and g2 starting at zero.
    double scratch = 0.0;
    for (int k = 0; k < M; ++k) {
      qm_t_fccz(x, &scratch, g1.data() + int64_t{N} * k, C + int64_t{N} * k, z, offsets, natoms);
      qm_t_fxccz(x, g2.data() + int64_t{N} * k, dC.data() + int64_t{N} * k, C + int64_t{N} * k, z, offsets, natoms);
    }
  }
  if (m > 0) {
    multiply(F, C, g1.data(), N, N, Mo, 2.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(F, dC.data(), g2.data(), N, N, Mo, 2.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
  } else if (m < 0) {
    std::vector<double> B(m0 ? NM : 0), E(m0 ? NM : 0), P(m0 ? packed_size(M) : 0), Q(m0 ? packed_size(M) : 0);
    multiply(F, C, B.data(), N, N, M, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(F, dC.data(), E.data(), N, N, M, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(C, B.data(), P.data(), M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    // Q, the change of P, is C^T F dC + dC^T F C. Neither term is symmetric alone, but they are
    // transposes of each other, so the sum fits packed storage once the next product is added.
    multiply(C, E.data(), Q.data(), M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    multiply(dC.data(), B.data(), Q.data(), M, N, M, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
    if (m0) {
      zer0m(P.data(), M);
      zer0m(Q.data(), M);
    }
    multiply(B.data(), P.data(), g1.data(), N, M, M, 2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
    // The product rule on 2 B P: this line takes the change of P, the next one the change of B.
    multiply(B.data(), Q.data(), g2.data(), N, M, M, 2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
    multiply(E.data(), P.data(), g2.data(), N, M, M, 2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
  }
  multiply(C, g1.data(), W1.data(), M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(C, g2.data(), W2.data(), M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(dC.data(), g1.data(), W2.data(), M, N, M, 0.5, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(W1.data(), Delta.data(), W2.data(), M, M, M, -0.5, 1.0, kStoreFull, kStoreFull, kStoreFull);
  if (m0) antisymmetric(Hd, W2.data(), M);
}

void qm_t_fCCz_opt2(double* C, const double* F, const double* z, const int32_t* offsets, int M, int m, double x,
                    double threshold, int natoms, int maxit) {
  const int N = offsets[natoms];
  const int K = static_cast<int>(pairs(M));
  const bool m0 = master != 0;
  std::vector<double> H(m0 ? packed_size(K) : 0), V(m0 ? int64_t{K} * K : 0), h(K), G(K), u(K), hf(K), gt(K),
      st(K), s(K), col(K);
  for (int32_t it = 0; it < maxit;) {
    double f = 0.0;
    qm_t_fCCz(x, &f, G.data(), C, F, z, offsets, M, m, natoms);
    const double gmax = m0 ? absmax(G.data(), K) : 0.0;
    if (m0) {
      std::printf("It=%3d: f=%16.12lf g=%13.10lf\n", it, f, gmax);
      std::fflush(stdout);
    }
    if (it < 0) break;
    if (M >= 2)
      for (int p = 0; p < K; ++p) {
        if (m0) {
          clear(u.data(), K, 0.0);
          u[p] = 1.0;
        }
        qm_t_fxCCz(x, col.data(), u.data(), C, F, z, offsets, M, m, natoms);
        if (m0)
          for (int q = 0; q <= p; ++q) H[packed_size(p) + q] = col[q];
      }
    diagonalize(H.data(), V.data(), h.data(), K);
    if (m0) {
      mulmv(V.data(), G.data(), gt.data(), K, K, -1, 1.0, 0.0);
      // The step uses a copy bounded by kFloor, while h keeps the eigenvalues from the
      // diagonalisation for the printout.
      copy(hf.data(), h.data(), K);
      vmaxabs(hf.data(), K, kFloor);
      if (K > 0) rmstep(s.data(), st.data(), gt.data(), hf.data(), V.data(), nullptr, kRadius, K, K, 1);
      // A negative it marks convergence and survives the increment below: 5 becomes -6, then -5,
      // and the next pass prints the final value and leaves. Zero needs -2, since -1 would be
      // raised to 0 and restart the loop.
      if (gmax <= threshold) it = it == 0 ? -2 : -it - 1;
      if (it < 0 || it + 1 >= maxit) {
        row("g:", gt.data(), K);
        row("d:", st.data(), K);
        row("h:", h.data(), K);
        std::printf("C:\n");
        prmat(V.data(), K, K, 0);
        std::fflush(stdout);
      }
    }
    // Only the master has tested convergence. The others need its it before the next collective
    // call, or the processes would leave the loop at different passes. The converged pass still
    // applies its step.
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    rotate(C, C, s.data(), N, M, M);
    ++it;
  }
}

void qm_t_fCCz_opt2_penalty(double* C, const double* z, const int32_t* offsets, int M, int natoms) {
  qm_t_fCCz_opt2(C, nullptr, z, offsets, M, 0, 1.0, 0x1p-16, natoms, 256);
}

void qm_t_fCCz_test(const double* C, const double* F, const double* z, const int32_t* offsets, int M, int m, double x,
                    int natoms) {
  const int N = offsets[natoms];
  const int K = static_cast<int>(pairs(M));
  const bool m0 = master != 0;
  std::vector<double> G0(K), Gp(K), Gm(K), u(K), Ct(m0 ? int64_t{N} * M : 0), Hn(int64_t{K} * K),
      Ha(int64_t{K} * K), col(K);
  double f0 = 0.0, fp = 0.0, fm = 0.0;
  qm_t_fCCz(x, &f0, G0.data(), C, F, z, offsets, M, m, natoms);
  if (m0) {
    std::printf("\nf = %13.10lf\n", f0);
    std::printf("g:\n");
    // The pair vector has the layout of a packed triangle of order M - 1, row j - 1 holding the
    // pairs (0, j) to (j - 1, j).
    prmat(G0.data(), M - 1, 0, 0);
  }
  for (int j = 1; j < M; ++j)
    for (int i = 0; i < j; ++i) {
      const int64_t p = pairs(j) + i;
      for (double sine : {kStep, -kStep}) {
        if (m0) {
          copy(Ct.data(), C, int64_t{N} * M);
          rot2x2(Ct.data() + int64_t{N} * j, Ct.data() + int64_t{N} * i, N, sine, kCosine);
        }
        qm_t_fCCz(x, sine > 0 ? &fp : &fm, sine > 0 ? Gp.data() : Gm.data(), Ct.data(), F, z, offsets, M, m,
                  natoms);
      }
      if (m0) {
        // Division by twice the step: 0.5 * 65536 is 1 / (2 * 2^-16), the same factor as the 32768
        // used for the Hessian.
        const double gnum = (fp - fm) * 0.5 * 65536.0;
        std::printf("G(%2d,%2d) = %12.8lf (%11.8lf)\n", i + 1, j + 1, G0[p], G0[p] - gnum);
        for (int q = 0; q < K; ++q) Hn[p + int64_t{K} * q] = (Gp[q] - Gm[q]) * 32768.0;
        clear(u.data(), K, 0.0);
        u[p] = 1.0;
      }
      qm_t_fxCCz(x, col.data(), u.data(), C, F, z, offsets, M, m, natoms);
      if (m0)
        for (int q = 0; q < K; ++q) Ha[p + int64_t{K} * q] = col[q];
    }
  if (m0) {
    std::printf("Hn:\n");
    prmat(Hn.data(), K, K, 0);
    // The analytic product yields just the symmetric part of the derivative, so the numerical
    // matrix is symmetrised before the two are subtracted.
    tposm(Hn.data(), Hn.data(), K, 0.5, 0.5);
    std::printf("Hn(s):\n");
    prmat(Hn.data(), K, K, 0);
    std::printf("H:\n");
    prmat(Ha.data(), K, K, 0);
    add(Hn.data(), Ha.data(), int64_t{K} * K, -1.0);
    std::printf("max=%5.0e\n", absmax(Hn.data(), K * K));
    prmat(Hn.data(), K, K, 0);
    std::fflush(stdout);
  }
}

void qm_t_Cz_print(const double* c, const double* z, const int32_t* offsets, int natoms) {
  for (int a = 1; a < natoms; ++a) {
    for (int b = 0; b < a; ++b) {
      // Pairs with w <= 0 are left blank, 12 characters wide like a printed entry, to keep the
      // columns aligned.
      const double w = 1.0 - z[packed_size(a) + b];
      if (w <= 0)
        std::printf("            ");
      else
        std::printf(" %11.8lf", w * part(c, c, offsets, a) * part(c, c, offsets, b));
    }
    std::printf("\n");
  }
}

}  // namespace qv
