// Block functional of a density against a reference projector. Gradient
// blocks, for each atom a and partner b (the pair's packed positions get the
// contributions of both atoms' loops):
//   G_aa = 2 w0 (X_aa - Y_aa);
//   G_ba += w1 X_ba Z_a + w2 X_ba Q_ab^2 + w4/2 (X_ba R_ab R_ba + R_ba X_ab X_ba)
//           (+ w3 X_ba X_ab X_ba for b < a);
// then the diagonal halved. The Hessian product differentiates each term
// along d with the same loops.
// Tests: tests/models/qm/orbital_models/block_density_functional_test.cpp,
// tests/decks/model_energies/orbital_bench_rows.py (print 2100, 2400).
#include "models/qm/orbital_models/block_density_functional.hpp"

#include <array>
#include <cstdio>
#include <vector>

#include "models/qm/density_models/block_printers.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// The divisions in qm_t_EDo_test use the literals 0.5 * 65536 and 32768, both 1 / (2 * 2^-16), and
// have to change together with this step.
constexpr double kStep = 0x1p-16;
// A dense work block of up to 16 x 16, cleared when made.
struct Block : std::array<double, kDoBlock * kDoBlock> {
  // Blocks are packed with the atom's own size as the column length, not kDoBlock, so element (i,
  // j) sits at i + na * j. Nothing here checks the size; qm_t_Do_test does so before its calls,
  // and other callers must keep to atoms of at most kDoBlock functions.
  Block() : std::array<double, kDoBlock * kDoBlock>{} {}
};

int size_of(const int32_t* offsets, int a) { return offsets[a + 1] - offsets[a]; }

// Dense block (rows of atom a, columns of atom b) of a packed matrix.
void take(Block& out, const double* M, const int32_t* offsets, int a, int b) {
  submat(const_cast<double*>(M), out.data(), 0, 0, kStorePacked, offsets[a], offsets[b], size_of(offsets, a),
         size_of(offsets, b), 1);
}

// The packed block (rows of b, columns of a) += add.
void add_block(double* G, const Block& add, const int32_t* offsets, int b, int a) {
  // submat overwrites when storing, hence the read, add and write. Both (a, b) and (b, a) map to
  // the same packed elements, so the sums from the two atoms' loops meet there.
  Block cur;
  const int nb = size_of(offsets, b), na = size_of(offsets, a);
  take(cur, G, offsets, b, a);
  for (int k = 0; k < nb * na; ++k) cur[k] += add[k];
  submat(G, cur.data(), 0, 0, kStorePacked, offsets[b], offsets[a], nb, na, 0);
}

// C = beta C + alpha A B, dense blocks (n x k times k x m).
void mm(const Block& A, const Block& B, Block& C, int n, int k, int m, double alpha, double beta) {
  mulmm(A.data(), B.data(), C.data(), n, k, m, alpha, beta, kStoreFull, kStoreFull, kStoreFull);
}

double dotb(const Block& A, const Block& B, int n) { return dot(A.data(), B.data(), n); }

// The pair quantities of atoms a and b != a: the blocks of X, Y and R both
// ways and S = Q_ab^2.
struct Pair {
  // Rab and Rba are the differences X - Y. S depends on Y alone, so it is a constant in the
  // derivatives with respect to X.
  Block Xab, Xba, Yab, Yba, Rab, Rba, S;
};

void pair(Pair& p, const double* X, const double* Y, const int32_t* offsets, int a, int b) {
  const int na = size_of(offsets, a), nb = size_of(offsets, b);
  take(p.Xab, X, offsets, a, b);
  take(p.Xba, X, offsets, b, a);
  take(p.Yab, Y, offsets, a, b);
  take(p.Yba, Y, offsets, b, a);
  for (int k = 0; k < na * nb; ++k) {
    p.Rab[k] = p.Xab[k] - p.Yab[k];
    p.Rba[k] = p.Xba[k] - p.Yba[k];
  }
  // S0 is Q_ab = 1/4 - Y_ab Y_ba. For one function per atom, Y_ab = 0.5 gives Q = 0 and no
  // penalty, while Y_ab = 0 gives Q = 0.25 and S = 0.0625.
  Block S0;
  mm(p.Yab, p.Yba, S0, na, nb, na, -1.0, 0.0);
  for (int i = 0; i < na; ++i) S0[i + na * i] += 0.25;
  mm(S0, S0, p.S, na, na, na, 1.0, 0.0);
}

// Z_a = Y_aa^2 - Y_aa + sum_{b != a} X_ab X_ba.
void zblock(Block& Z, const double* X, const double* Y, const int32_t* offsets, int a, int natoms) {
  const int na = size_of(offsets, a);
  Block Yaa, Xab;
  take(Yaa, Y, offsets, a, a);
  // The diagonal block comes from Y and the pair blocks from X, so Z does not depend on X_aa. When
  // X equals Y and Y is a projector, Z vanishes, being the (a, a) block of Y^2 - Y.
  mm(Yaa, Yaa, Z, na, na, na, 1.0, 0.0);
  for (int k = 0; k < na * na; ++k) Z[k] -= Yaa[k];
  for (int b = 0; b < natoms; ++b) {
    if (b == a) continue;
    const int nb = size_of(offsets, b);
    Block Xba;
    take(Xab, X, offsets, a, b);
    take(Xba, X, offsets, b, a);
    mm(Xab, Xba, Z, na, nb, na, 1.0, 1.0);
  }
}

// One row of n values with the given decimals.
void row(const char* title, const double* v, int n, int digits) {
  std::printf("%s\n", title);
  if (n > 0) prmat(v, 1, n, digits);
}

}  // namespace

// Squares B + 1/4 for a packed symmetric B of at most kDoBlock functions. B is expanded to a dense
// block before anything is written, so out may be B itself.
void qm_t_fwDo(double* out, const double* B, int n) {
  Block A, S;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) A[i + n * j] = B[packed_index(i, j)] + (i == j ? 0.25 : 0.0);
  mm(A, A, S, n, n, n, 1.0, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) out[packed_index(i, j)] = S[i + n * j];
}

void qm_t_EDo(double* E, double* G, const double* X, const double* Y, const int32_t* offsets, const double* w,
              int natoms) {
  const int N = offsets[natoms];
  clear(G, packed_size(N), 0.0);
  double e = 0.0;
  Pair p;
  for (int a = 0; a < natoms; ++a) {
    const int na = size_of(offsets, a);
    Block Xaa, Yaa, D, Z;
    take(Xaa, X, offsets, a, a);
    take(Yaa, Y, offsets, a, a);
    for (int k = 0; k < na * na; ++k) D[k] = Xaa[k] - Yaa[k];
    e += 0.5 * w[0] * dotb(D, D, na * na);
    // The gradient is taken by packed elements, and an off-diagonal one stands for two entries of
    // the block. With w0 = 1, D = 0.1 off the diagonal gives the energy 0.01 and the derivative
    // 0.2; on the diagonal the derivative is 0.1, reached by the halving at the end.
    for (int k = 0; k < na * na; ++k) D[k] *= 2.0 * w[0];
    add_block(G, D, offsets, a, a);
    // Z sums over all partners of a, so it is complete before the loop over b uses it.
    zblock(Z, X, Y, offsets, a, natoms);
    e += 0.25 * w[1] * dotb(Z, Z, na * na);
    for (int b = 0; b < natoms; ++b) {
      if (b == a) continue;
      const int nb = size_of(offsets, b);
      pair(p, X, Y, offsets, a, b);
      Block g, XS, P, Pr;
      mm(p.Xba, Z, g, nb, na, na, w[1], 0.0);
      mm(p.Xba, p.S, XS, nb, na, na, 1.0, 0.0);
      e += 0.5 * w[2] * dotb(p.Xba, XS, nb * na);
      for (int k = 0; k < nb * na; ++k) g[k] += w[2] * XS[k];
      mm(p.Xab, p.Xba, P, na, nb, na, 1.0, 0.0);
      // The trace behind this term is the same for (a, b) and (b, a), so it is counted for one
      // order; the gradient block reaches both atoms through the shared packed positions.
      if (b < a) {
        e += 0.25 * w[3] * dotb(P, P, na * na);
        mm(p.Xba, P, g, nb, na, na, w[3], 1.0);
      }
      mm(p.Rab, p.Rba, Pr, na, nb, na, 1.0, 0.0);
      e += 0.25 * w[4] * dotb(P, Pr, na * na);
      // P and Pr both vary with X, since R = X - Y with Y fixed. That gives two gradient terms,
      // each with half the weight.
      mm(p.Xba, Pr, g, nb, na, na, 0.5 * w[4], 1.0);
      mm(p.Rba, P, g, nb, na, na, 0.5 * w[4], 1.0);
      add_block(G, g, offsets, b, a);
    }
  }
  // Must come after all blocks are added: it corrects the diagonal, which the full-block formulas
  // count twice.
  scal1m(G, N, 0.5);
  *E = e;
}

void qm_t_ExDo(double* Hd, const double* d, const double* X, const double* Y, const int32_t* offsets, const double* w,
               int natoms) {
  const int N = offsets[natoms];
  clear(Hd, packed_size(N), 0.0);
  Pair p;
  for (int a = 0; a < natoms; ++a) {
    const int na = size_of(offsets, a);
    Block daa, Z, dZ;
    take(daa, d, offsets, a, a);
    // X_aa enters the energy through the w0 term alone, so the diagonal block of d needs no
    // further terms.
    for (int k = 0; k < na * na; ++k) daa[k] *= 2.0 * w[0];
    add_block(Hd, daa, offsets, a, a);
    zblock(Z, X, Y, offsets, a, natoms);
    clear(dZ.data(), na * na, 0.0);
    // First pass over the partners: dZ must hold the change from every b before the second loop
    // multiplies with it.
    for (int b = 0; b < natoms; ++b) {
      if (b == a) continue;
      const int nb = size_of(offsets, b);
      Block dab, dba, Xab, Xba;
      take(dab, d, offsets, a, b);
      take(dba, d, offsets, b, a);
      take(Xab, X, offsets, a, b);
      take(Xba, X, offsets, b, a);
      mm(dab, Xba, dZ, na, nb, na, 1.0, 1.0);
      mm(Xab, dba, dZ, na, nb, na, 1.0, 1.0);
    }
    for (int b = 0; b < natoms; ++b) {
      if (b == a) continue;
      const int nb = size_of(offsets, b);
      pair(p, X, Y, offsets, a, b);
      Block dab, dba, h, P, dP, Pr, dPr;
      take(dab, d, offsets, a, b);
      take(dba, d, offsets, b, a);
      mm(dba, Z, h, nb, na, na, w[1], 0.0);
      mm(p.Xba, dZ, h, nb, na, na, w[1], 1.0);
      // S has no derivative term because it is built from Y.
      mm(dba, p.S, h, nb, na, na, w[2], 1.0);
      mm(p.Xab, p.Xba, P, na, nb, na, 1.0, 0.0);
      mm(dab, p.Xba, dP, na, nb, na, 1.0, 0.0);
      mm(p.Xab, dba, dP, na, nb, na, 1.0, 1.0);
      if (b < a) {
        mm(dba, P, h, nb, na, na, w[3], 1.0);
        mm(p.Xba, dP, h, nb, na, na, w[3], 1.0);
      }
      mm(p.Rab, p.Rba, Pr, na, nb, na, 1.0, 0.0);
      // The change of R is d itself, as Y is fixed, so dPr is formed from the same blocks of d as
      // dP.
      mm(dab, p.Rba, dPr, na, nb, na, 1.0, 0.0);
      mm(p.Rab, dba, dPr, na, nb, na, 1.0, 1.0);
      mm(dba, Pr, h, nb, na, na, 0.5 * w[4], 1.0);
      mm(p.Xba, dPr, h, nb, na, na, 0.5 * w[4], 1.0);
      mm(dba, P, h, nb, na, na, 0.5 * w[4], 1.0);
      mm(p.Rba, dP, h, nb, na, na, 0.5 * w[4], 1.0);
      add_block(Hd, h, offsets, b, a);
    }
  }
  // The same halving as in qm_t_EDo; without it the Hessian would not match the gradient on the
  // diagonal.
  scal1m(Hd, N, 0.5);
}

void qm_t_EDo_opt2(double* X, const double* Y, const int32_t* offsets, const double* w, int natoms, int maxit,
                   double threshold, double radius) {
  const int N = offsets[natoms];
  const int K2 = static_cast<int>(packed_size(N));
  const bool m0 = master != 0;
  // The unknowns are the packed elements of X, and the Hessian is stored over pairs of them: N = 8
  // gives K2 = 36, with 666 values in H and 1296 in V. These two have storage on the master alone.
  std::vector<double> H(m0 ? packed_size(K2) : 0), V(m0 ? int64_t{K2} * K2 : 0), h(K2), gt(K2), st(K2), G(K2), s(K2),
      u(K2), col(K2);
  // The limit is tested before a pass, so maxit <= 0 leaves X untouched.
  for (int32_t it = 0; it < maxit;) {
    double E = 0.0, gmax = 0.0;
    if (m0) {
      qm_t_EDo(&E, G.data(), X, Y, offsets, w, natoms);
      gmax = absmax(G.data(), K2);
      std::printf("It=%3d: E=%15.12lf g=%13.10lf\n", it, E, gmax);
      std::fflush(stdout);
    }
    // Reached with a negative counter after convergence, once the energy of the final X has been
    // printed.
    if (it < 0) break;
    if (m0)
      for (int q = 0; q < K2; ++q) {
        clear(u.data(), K2, 0.0);
        u[q] = 1.0;
        qm_t_ExDo(col.data(), u.data(), X, Y, offsets, w, natoms);
        // Symmetry makes the upper part of each column sufficient; column q starts at
        // packed_size(q).
        for (int r = 0; r <= q; ++r) H[packed_size(q) + r] = col[r];
      }
    // Called by every process, though the matrices are filled on the master.
    diagonalize(H.data(), V.data(), h.data(), K2);
    if (m0) {
      mulmv(V.data(), G.data(), gt.data(), K2, K2, -1, 1.0, 0.0);
      rmstep(s.data(), st.data(), gt.data(), h.data(), V.data(), nullptr, radius, K2, K2, 1);
      row("g:", gt.data(), K2, 6);
      row("d:", st.data(), K2, 6);
      row("h:", h.data(), K2, 6);
      std::printf("C:\n");
      prmat(V.data(), K2, K2, 6);
      std::fflush(stdout);
      // X is a free symmetric matrix here, so the step is simply added, with no projection back to
      // a density. This happens on the master only.
      add(X, s.data(), K2, 1.0);
      // The converged step has already been added. it = 0 becomes -2 and then -1, which passes the
      // loop test and stops in the next pass on every process.
      if (gmax <= threshold) it = -2 - it;
    }
    // Shares the master's decision, so that all processes make the same number of calls to
    // diagonalize.
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    ++it;
  }
}

void qm_t_EDo_test(double* X, const double* Y, const int32_t* offsets, const double* w, int natoms) {
  const int N = offsets[natoms];
  const int K2 = static_cast<int>(packed_size(N));
  std::vector<double> G0(K2), Gp(K2), Gm(K2), u(K2, 0.0), Ha(K2), Hn(K2);
  double E0 = 0.0, Ep = 0.0, Em = 0.0, gworst = 0.0, hworst = 0.0;
  qm_t_EDo(&E0, G0.data(), X, Y, offsets, w, natoms);
  std::printf("E=%12.8lf\n", E0);
  for (int e = 0; e < N; ++e)
    for (int i = 0; i <= e; ++i) {
      const int64_t p = packed_size(e) + i;
      // The saved value is put back after the two displacements, so X returns exactly and no
      // rounding builds up from element to element.
      const double x = X[p];
      X[p] = x + kStep;
      qm_t_EDo(&Ep, Gp.data(), X, Y, offsets, w, natoms);
      X[p] = x - kStep;
      qm_t_EDo(&Em, Gm.data(), X, Y, offsets, w, natoms);
      X[p] = x;
      const double gnum = (Ep - Em) * 0.5 * 65536.0;
      gworst = std::fmax(gworst, std::fabs(G0[p] - gnum));
      for (int q = 0; q < K2; ++q) Hn[q] = (Gp[q] - Gm[q]) * 32768.0;
      std::printf("G(%2d,%2d) = %12.8lf (%12.8lf)\n", i + 1, e + 1, G0[p], G0[p] - gnum);
      u[p] = 1.0;
      qm_t_ExDo(Ha.data(), u.data(), X, Y, offsets, w, natoms);
      u[p] = 0.0;
      // Hn changes from the numerical column to analytic minus numerical; its largest entry feeds
      // the overall worst case printed at the end.
      for (int q = 0; q < K2; ++q) Hn[q] = Ha[q] - Hn[q];
      const double hmax = absmax(Hn.data(), K2);
      hworst = std::fmax(hworst, hmax);
      std::printf("max=%5.0e\n", hmax);
      prmat(Ha.data(), 1, K2, 0);
      prmat(Hn.data(), 1, K2, 0);
    }
  std::printf("max=%5.0e,%5.0e\n", gworst, hworst);
  std::fflush(stdout);
}

void qm_t_Do_test(const double* F, const int32_t* offsets, const double* penalty, int No, int natoms, int t) {
  // This check comes before any work on the fixed-size blocks, which a larger atom would overrun.
  for (int a = 0; a < natoms; ++a)
    if (size_of(offsets, a) > kDoBlock)
      stop_together(" QM bench: Do test: atom %d has %d functions, more than the %d of its block work areas\n", a + 1,
                    size_of(offsets, a), kDoBlock);
  const int N = offsets[natoms];
  const int64_t K2 = packed_size(N);
  // The first two weights are fixed at 1; the three penalties of the control record become w[2] to
  // w[4].
  const double w[5] = {1.0, 1.0, penalty[0], penalty[1], penalty[2]};
  if (master)
    std::printf(" N = %d  w = %12.8lf, %12.8lf, %12.8lf, %12.8lf, %12.8lf\n", N, w[0], w[1], w[2], w[3], w[4]);
  std::vector<double> Y(F, F + K2), X(K2), C(int64_t{N} * N), e(N);
  diagonalize(Y.data(), C.data(), e.data(), N);
  // Y is overwritten with the projector on the first No eigenvectors, the reference density. It
  // began as a copy, so F is still intact for the printout and the derivative test.
  multiply(C.data(), C.data(), Y.data(), N, No, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master) {
    std::printf("H:\n");
    prmat(F, N, 0, 6);
    row("e:", e.data(), N, 6);
    std::printf("C:\n");
    prmat(C.data(), N, N, 6);
    std::printf("D:\n");
    prmat(Y.data(), N, 0, 6);
    std::fflush(stdout);
    // At X = Y the w0, w1 and w4 terms are zero, because D, Z and R vanish for a projector, so the
    // starting energy comes from the w2 and w3 terms.
    copy(X.data(), Y.data(), K2);
  }
  if (t == 0) {
    qm_t_EDo_opt2(X.data(), Y.data(), offsets, w, natoms, 64, 0x1p-24, 0x1p-6);
    if (master) {
      std::printf("D0:\n");
      prmat(Y.data(), N, 0, 6);
      qm_t_db_print(X.data(), Y.data(), offsets, natoms);
      std::fflush(stdout);
    }
  } else if (master) {
    // The derivatives are checked at X = -F and not at Y, where D and R would be zero and the
    // terms built on them would hardly be tested.
    for (int64_t q = 0; q < K2; ++q) X[q] = -F[q];
    qm_t_EDo_test(X.data(), Y.data(), offsets, w, natoms);
  }
}

}  // namespace qv
