// Atom-block rotations of the Haa functional. Gradient by the elements of R:
//   G_a = 2 wa F_aa R_a H~_aa - 4 wc R_a^3 - 4 sum_{b != a} F_ab R_b (H_ab^3)^T
// (H~ without its diagonal, cubes element by element); angle forms through
// the block-rotation conversions of the density models.
// Tests: tests/models/qm/orbital_models/atom_block_rotations_test.cpp.
#include "models/qm/orbital_models/atom_block_rotations.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "models/qm/rotations/block_localisation.hpp"
#include "numlib/numerics/diis.hpp"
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

constexpr double kFloor = 0x1p-40;
constexpr double kRadius = 0.0625;
// Step of the central differences in qm_t_fHaa_test. The test divides by twice this step through
// the literals 0.5 * 65536 and 32768, both 2^15, so a new step needs new literals there.
constexpr double kStep = 0x1p-16;

int size_of(const int32_t* offsets, int a) { return offsets[a + 1] - offsets[a]; }

// Start of each atom's block in R (natoms + 1 entries).
std::vector<int64_t> block_starts(const int32_t* offsets, int natoms) {
  // The blocks lie one after another with d * d values each: sizes 1 and 4 give the starts 0, 1
  // and 17. The last entry is the total length.
  std::vector<int64_t> s(natoms + 1, 0);
  for (int a = 0; a < natoms; ++a) s[a + 1] = s[a] + int64_t{size_of(offsets, a)} * size_of(offsets, a);
  return s;
}

// Dense block (rows of atom r, columns of atom c) of the packed F.
void take(std::vector<double>& B, const double* F, const int32_t* offsets, int r, int c) {
  // The vectors are reused from pair to pair, so the size is set anew here. The final argument 1
  // of submat copies out of the packed matrix, while 0, as in qm_t_Haa, stores into it.
  B.resize(int64_t{size_of(offsets, r)} * size_of(offsets, c));
  submat(const_cast<double*>(F), B.data(), 0, 0, kStorePacked, offsets[r], offsets[c], size_of(offsets, r),
         size_of(offsets, c), 1);
}

// C (n x m) = beta C + alpha op(A) op(B), with k the contracted length; n, k and m are the sizes
// after any transposition.
void mm(const double* A, int codeA, const double* B, int codeB, double* C, int n, int k, int m, double alpha,
        double beta) {
  mulmm(A, B, C, n, k, m, alpha, beta, codeA, codeB, kStoreFull);
}

int angles(const int32_t* offsets, int natoms) {
  int32_t L = 0;
  qm_nca(nullptr, &L, offsets, natoms);
  return L;
}

int squares(const int32_t* offsets, int natoms) {
  int32_t M = 0;
  qm_nca(&M, nullptr, offsets, natoms);
  return M;
}

// The gradient (and with dR its derivative) of the Haa functional; returns f.
double haa(double* G, double* Gp, const double* R, const double* dR, const double* F, const int32_t* offsets,
           int natoms, double wa, double wc) {
  const int M = squares(offsets, natoms);
  const std::vector<int64_t> at = block_starts(offsets, natoms);
  // Both outputs are cleared first because the loops below add to them, several pairs reaching the
  // same atom's block.
  clear(G, M, 0.0);
  if (Gp) clear(Gp, M, 0.0);
  double f = 0.0;
  std::vector<double> Fji, Fij, T1, T2, T3, T4, Y, Yp;
  for (int i = 0; i < natoms; ++i) {
    const int di = size_of(offsets, i);
    const double* Ri = R + at[i];
    for (int j = 0; j < i; ++j) {
      const int dj = size_of(offsets, j);
      const double* Rj = R + at[j];
      take(Fji, F, offsets, j, i);
      take(Fij, F, offsets, i, j);
      T1.assign(int64_t{dj} * di, 0.0);
      T2.assign(int64_t{di} * dj, 0.0);
      Y.assign(int64_t{dj} * di, 0.0);
      mm(Fji.data(), kStoreFull, Ri, kStoreFull, T1.data(), dj, di, di, 1.0, 0.0);
      mm(Fij.data(), kStoreFull, Rj, kStoreFull, T2.data(), di, dj, dj, 1.0, 0.0);
      // Y = R_j^T F_ji R_i is the rotated block H_ji. The half products T1 and T2 are kept because
      // the gradient of atom j needs F_ji R_i and that of atom i needs F_ij R_j.
      mm(Rj, kStoreTransposed, T1.data(), kStoreFull, Y.data(), dj, dj, di, 1.0, 0.0);
      if (Gp) {
        T3.assign(int64_t{dj} * di, 0.0);
        T4.assign(int64_t{di} * dj, 0.0);
        Yp.assign(int64_t{dj} * di, 0.0);
        mm(Fji.data(), kStoreFull, dR + at[i], kStoreFull, T3.data(), dj, di, di, 1.0, 0.0);
        mm(Fij.data(), kStoreFull, dR + at[j], kStoreFull, T4.data(), di, dj, dj, 1.0, 0.0);
        mm(dR + at[j], kStoreTransposed, T1.data(), kStoreFull, Yp.data(), dj, dj, di, 1.0, 0.0);
        mm(Rj, kStoreTransposed, T3.data(), kStoreFull, Yp.data(), dj, dj, di, 1.0, 1.0);
        // This has to run while Y still holds the plain H_ji, before the next loop overwrites it.
        // The derivative of -4 y^3 is -12 y^2 y', so y = 0.5 and y' = 0.1 give -0.3.
        for (size_t k = 0; k < Y.size(); ++k) Yp[k] *= -12.0 * Y[k] * Y[k];
      }
      for (double& y : Y) {
        f -= y * y * y * y;
        // y becomes the derivative of -y^4, ready for the gradient products: y = 0.5 takes 0.0625
        // from f and turns into -0.5.
        y *= -4.0 * y * y;
      }
      mm(T1.data(), kStoreFull, Y.data(), kStoreTransposed, G + at[j], dj, di, dj, 1.0, 1.0);
      mm(T2.data(), kStoreFull, Y.data(), kStoreFull, G + at[i], di, dj, di, 1.0, 1.0);
      if (Gp) {
        // Product rule on the two gradient products above: for each atom one term has the varied F
        // R, the other the varied cube.
        mm(T3.data(), kStoreFull, Y.data(), kStoreTransposed, Gp + at[j], dj, di, dj, 1.0, 1.0);
        mm(T1.data(), kStoreFull, Yp.data(), kStoreTransposed, Gp + at[j], dj, di, dj, 1.0, 1.0);
        mm(T4.data(), kStoreFull, Y.data(), kStoreFull, Gp + at[i], di, dj, di, 1.0, 1.0);
        mm(T2.data(), kStoreFull, Yp.data(), kStoreFull, Gp + at[i], di, dj, di, 1.0, 1.0);
      }
    }
    // Dp is allocated and zeroed even without Gp, because the element loop below writes to it in
    // either case.
    std::vector<double> Fii, T(int64_t{di} * di), Tp(int64_t{di} * di), D(int64_t{di} * di), Dp(int64_t{di} * di);
    take(Fii, F, offsets, i, i);
    mm(Fii.data(), kStoreFull, Ri, kStoreFull, T.data(), di, di, di, 1.0, 0.0);
    mm(Ri, kStoreTransposed, T.data(), kStoreFull, D.data(), di, di, di, 1.0, 0.0);
    if (Gp) {
      mm(Fii.data(), kStoreFull, dR + at[i], kStoreFull, Tp.data(), di, di, di, 1.0, 0.0);
      mm(dR + at[i], kStoreTransposed, T.data(), kStoreFull, Dp.data(), di, di, di, 1.0, 0.0);
      mm(Ri, kStoreTransposed, Tp.data(), kStoreFull, Dp.data(), di, di, di, 1.0, 1.0);
    }
    double s = 0.0;
    for (int l = 0; l < di; ++l)
      for (int k = 0; k < di; ++k) {
        const int64_t p = k + int64_t{di} * l;
        // The diagonal of H_aa carries no penalty. Zeroing it here also keeps it out of the matrix
        // products that follow, so a 1 x 1 block gets nothing from the wa term.
        if (k == l) {
          D[p] = 0.0;
          Dp[p] = 0.0;
        } else {
          s += D[p] * D[p];
          // The factor 2 arises because R_a stands on both sides of H_aa; the product below
          // supplies wa and F R.
          D[p] *= 2.0;
          Dp[p] *= 2.0;
        }
      }
    f += 0.5 * wa * s;
    mm(T.data(), kStoreFull, D.data(), kStoreFull, G + at[i], di, di, di, wa, 1.0);
    if (Gp) {
      mm(Tp.data(), kStoreFull, D.data(), kStoreFull, Gp + at[i], di, di, di, wa, 1.0);
      mm(T.data(), kStoreFull, Dp.data(), kStoreFull, Gp + at[i], di, di, di, wa, 1.0);
    }
    double t = 0.0;
    for (int64_t p = at[i]; p < at[i + 1]; ++p) {
      const double r = R[p];
      // This term acts on the elements of R directly. With wc = 1, r = 0.5 lowers f by 0.0625 and
      // G by 0.5, and dR = 0.1 lowers Gp by 0.3.
      G[p] -= 4.0 * wc * r * r * r;
      if (Gp) Gp[p] -= 12.0 * wc * r * r * dR[p];
      t -= r * r * r * r;
    }
    f += wc * t;
  }
  return f;
}

void row(const char* title, const double* v, int n) {
  std::printf("%s\n", title);
  if (n > 0) prmat(v, 1, n, 0);
}

}  // namespace

void qm_t_Haa(double* H, const double* F, const double* R, const int32_t* offsets, int natoms) {
  const std::vector<int64_t> at = block_starts(offsets, natoms);
  std::vector<double> B, T;
  for (int i = 0; i < natoms; ++i)
    for (int j = 0; j <= i; ++j) {
      const int di = size_of(offsets, i), dj = size_of(offsets, j);
      // Working in place is possible because block (j, i) is read in full before the same
      // positions are written, and no other pass of the loops touches them.
      take(B, F, offsets, j, i);
      T.assign(int64_t{dj} * di, 0.0);
      mm(B.data(), kStoreFull, R + at[i], kStoreFull, T.data(), dj, di, di, 1.0, 0.0);
      mm(R + at[j], kStoreTransposed, T.data(), kStoreFull, B.data(), dj, dj, di, 1.0, 0.0);
      submat(H, B.data(), 0, 0, kStorePacked, offsets[j], offsets[i], dj, di, 0);
    }
}

void qm_t_c0Haa(double* R, const double* F, const int32_t* offsets, int natoms, int maxsweeps, double thr) {
  const int n = offsets[natoms];
  const std::vector<int64_t> at = block_starts(offsets, natoms);
  for (int a = 0; a < natoms; ++a) {
    const int d = size_of(offsets, a);
    double* Ra = R + at[a];
    clear(Ra, int64_t{d} * d, 0.0);
    idenm(Ra, d, 1, 1.0);
    // A single function has nothing to mix with, so its block stays at 1.
    if (d <= 1) continue;
    std::vector<double> V(int64_t{n} * d);
    // Column k of V is row offsets[a] + k of F. V is a private copy, so F is unchanged and the
    // start rotation of one atom does not depend on those of the others.
    for (int k = 0; k < d; ++k)
      for (int q = 0; q < n; ++q)
        V[q + int64_t{n} * k] = q >= offsets[a] && q < offsets[a + 1] ? 0.0 : F[packed_index(offsets[a] + k, q)];
    loc4(V.data(), Ra, offsets, natoms, d, maxsweeps, thr);
  }
}

void qm_t_c1Haa(double* R, const double* F, const int32_t* offsets, int natoms, int maxsweeps, int maxit, double thr) {
  const int n = offsets[natoms];
  const std::vector<int64_t> at = block_starts(offsets, natoms);
  std::vector<double> H(packed_size(n));
  // H starts from the R passed in. Later rotations are carried into both R and H, so this full
  // transformation is done once; with maxit <= 0 R is left as it came.
  qm_t_Haa(H.data(), F, R, offsets, natoms);
  if (maxit <= 0) return;
  if (natoms < 1) {
    std::printf("It=%2d: Nt=%3d\n", 0, 0);
    return;
  }
  for (int it = 0;; ++it) {
    int Nt = 0;
    for (int a = 0; a < natoms; ++a) {
      const int d = size_of(offsets, a), len = n - d;
      if (d <= 1) continue;
      std::vector<double> Y(int64_t{len} * d);
      // Maps a row of Y to a function outside atom a by jumping over its block: with offsets[a] =
      // 4 and d = 3, q = 3 stays 3 and q = 4 becomes 7.
      auto column = [&](int q) { return q < offsets[a] ? q : q + d; };
      for (int k = 0; k < d; ++k)
        for (int q = 0; q < len; ++q) Y[q + int64_t{len} * k] = H[packed_index(offsets[a] + k, column(q))];
      const int rc = loc4(Y.data(), R + at[a], nullptr, len, d, maxsweeps, thr);
      // Rotated rows go back into H at once, so the next atoms of the same pass work on them. The
      // atom's own block of H is not updated and stops matching R, but column() skips it and H is
      // local.
      if (rc != 0)
        for (int k = 0; k < d; ++k)
          for (int q = 0; q < len; ++q) H[packed_index(offsets[a] + k, column(q))] = Y[q + int64_t{len} * k];
      Nt += std::abs(rc);
    }
    std::printf("It=%2d: Nt=%3d\n", it, Nt);
    std::fflush(stdout);
    if (Nt == 0 || it + 1 == maxit) break;
  }
}

void qm_t_fHaan(double* f, double* G, const double* R, const double* F, const int32_t* offsets, int natoms, double wa,
                double wc) {
  *f = haa(G, nullptr, R, nullptr, F, offsets, natoms, wa, wc);
}

// natoms comes last here, unlike in the neighbouring functions. A call in their order would still
// compile through implicit conversions and mix up the weights.
void qm_t_fxHaan(double* G, double* Gp, const double* R, const double* dR, const double* F, const int32_t* offsets,
                 double wa, double wc, int natoms) {
  haa(G, Gp, R, dR, F, offsets, natoms, wa, wc);
}

void qm_t_fHaa(double* f, double* gX, const double* R, const double* F, const int32_t* offsets, int natoms, double wa,
               double wc) {
  std::vector<double> G(squares(offsets, natoms));
  qm_t_fHaan(f, G.data(), R, F, offsets, natoms, wa, wc);
  // The element gradient is turned into angle form at the current R, so the angles are counted
  // from R and not from the identity.
  qm_t_gca(gX, G.data(), R, offsets, natoms);
}

void qm_t_fxHaa(double* hX, const double* R, const double* dX, const double* F, const int32_t* offsets, int natoms,
                double wa, double wc) {
  const int M = squares(offsets, natoms);
  std::vector<double> G(M), Gp(M), dR(M);
  qm_t_xca(dR.data(), R, dX, offsets, natoms);
  qm_t_fxHaan(G.data(), Gp.data(), R, dR.data(), F, offsets, wa, wc, natoms);
  // G is needed beside Gp because R depends on the angles nonlinearly: the second-order change of
  // R contracts with the plain gradient.
  qm_t_gxca(hX, G.data(), Gp.data(), R, dR.data(), dX, offsets, natoms);
}

void qm_t_fHaa_opt2(double* R, const double* F, const int32_t* offsets, int natoms, int maxit, double wa, double wc,
                    double thr) {
  const int L = angles(offsets, natoms);
  const bool m0 = master != 0;
  // The two large matrices have storage on the master alone, which evaluates f, builds the Hessian
  // and updates R. The other processes join in diagonalize and in the broadcast of it.
  std::vector<double> H(m0 ? packed_size(L) : 0), Z(m0 ? int64_t{L} * L : 0), h(L), gt(L), dt(L), gX(L), X(L),
      col(L);
  for (int32_t it = 0;;) {
    double f = 0.0, gmax = 0.0;
    if (m0) {
      qm_t_fHaa(&f, gX.data(), R, F, offsets, natoms, wa, wc);
      gmax = absmax(gX.data(), L);
      std::printf("It=%3d: f=%16.12lf g=%13.10lf\n", it, f, gmax);
      std::fflush(stdout);
    }
    // A negative counter marks convergence in the previous pass. This pass has just printed f and
    // the gradient after the last step, and every process leaves here.
    if (it < 0) break;
    if (m0)
      for (int k = 0; k < L; ++k) {
        clear(X.data(), L, 0.0);
        X[k] = 1.0;
        qm_t_fxHaa(col.data(), R, X.data(), F, offsets, natoms, wa, wc);
        // The product with unit vector k is column k of the Hessian. By symmetry the part q <= k
        // is enough, packed by columns: k = 2, q = 1 goes to 3 + 1 = 4.
        for (int q = 0; q <= k; ++q) H[packed_size(k) + q] = col[q];
      }
    diagonalize(H.data(), Z.data(), h.data(), L);
    if (m0) {
      vmaxabs(h.data(), L, kFloor);
      // The gradient is taken into the eigenvector basis of the Hessian, where rmstep pairs it
      // with h. X receives the step in the angles and dt the step by modes.
      mulmv(Z.data(), gX.data(), gt.data(), L, L, -1, 1.0, 0.0);
      clear(X.data(), L, 0.0);
      if (L > 0) rmstep(X.data(), dt.data(), gt.data(), h.data(), Z.data(), nullptr, kRadius, L, L, 1);
      row("g:", gt.data(), L);
      row("d:", dt.data(), L);
      row("h:", h.data(), L);
      std::printf("Z:\n");
      prmat(Z.data(), L, L, 0);
      std::fflush(stdout);
      // The step is still applied after convergence. At it = 3 the counter becomes -5 and, after
      // the increment, -4; the 2 keeps it = 0 from returning to a non-negative value.
      if (thr >= gmax) it = -it - 2;
      // R absorbs the step, so the next pass again starts from zero angles.
      qm_t_carot(R, X.data(), offsets, natoms);
    }
    // Without the shared counter the processes could leave the loop in different passes and wait
    // for each other in diagonalize.
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    // The limit is tested after the step, so one step is taken even with maxit = 0, and when the
    // limit ends the loop the last R is not evaluated.
    if (++it >= maxit) break;
  }
}

void qm_t_fHaa_test(const double* R, const double* F, const int32_t* offsets, int natoms, double wa, double wc) {
  const int L = angles(offsets, natoms), M = squares(offsets, natoms);
  std::vector<double> g0(L), hX(L), gp(L), gm(L), X(L), Rc(M);
  double f0 = 0.0, fp = 0.0, fm = 0.0;
  qm_t_fHaa(&f0, g0.data(), R, F, offsets, natoms, wa, wc);
  std::printf("\nf = %17.12lf\n", f0);
  for (int k = 0; k < L; ++k) {
    for (double step : {kStep, -kStep}) {
      clear(X.data(), L, 0.0);
      X[k] = step;
      // The rotation works in place, so each displacement starts from a fresh copy of R.
      copy(Rc.data(), R, M);
      qm_t_carot(Rc.data(), X.data(), offsets, natoms);
      qm_t_fHaa(step > 0 ? &fp : &fm, step > 0 ? gp.data() : gm.data(), Rc.data(), F, offsets, natoms, wa, wc);
    }
    // The value in parentheses is the analytic gradient minus the numerical one, so it should be
    // near zero.
    std::printf("g(%3d) = %15.12lf (%15.12lf)\n", k + 1, g0[k], g0[k] - (fp - fm) * 0.5 * 65536.0);
    clear(X.data(), L, 0.0);
    X[k] = 1.0;
    qm_t_fxHaa(hX.data(), R, X.data(), F, offsets, natoms, wa, wc);
    prmat(hX.data(), 1, L, 0);
    // The first printed row is the analytic Hessian row, the second what remains after subtracting
    // the central difference of the gradients.
    for (int q = 0; q < L; ++q) hX[q] -= (gp[q] - gm[q]) * 32768.0;
    prmat(hX.data(), 1, L, 0);
  }
  std::fflush(stdout);
}

void qm_t_E2vo(double* E2, const double* A, int No, int n) {
  double e = 0.0;
  if (No > 0 && No < n)
    for (int i = 0; i < No; ++i)
      for (int a = No; a < n; ++a) {
        const double f = A[packed_size(a) + i];
        // Negative when the occupied diagonal lies below the virtual one: f = 0.1 between -0.5 and
        // 0.5 adds 0.01 / -1 = -0.01.
        e += f * f / (A[packed_size(i) + i] - A[packed_size(a) + a]);
      }
  *E2 = e;
}

}  // namespace qv
