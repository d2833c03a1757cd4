// Far-pair density test. Penalty gradient G = 2 C_v^T K C_o with
// K = F + S(w P_far); multiplier gradient 2 P_far with its first-order change
// from dC_o = -C_v A, A(a, i) = (C_v^T S(X) C_o)(a, i) / (e_a - e_i).
// Tests: tests/decks/model_energies/orbital_bench_rows.py (print 700-702: the checks, the
// far-pair density vanishing at the multiplier optimum), the unit test of
// the degenerate pair.
#include "models/qm/orbital_models/far_pair_density.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/populations/analysis_kernels.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Looks for the occupied orbitals of lowest energy whose density vanishes between atoms at least
// r0 apart. One method adds a quadratic penalty on the far elements and rotates the orbitals by
// Newton steps; the other puts a multiplier on each far element, shifts F with them and adjusts
// them until the far density is gone. Both share the list of packed far positions, and w P from
// the penalty method can start the multipliers. Large work arrays exist on the master alone, yet
// every process must make the same calls, because the products and diagonalisations are
// collective.
constexpr double kStep = 0x1p-16;
// The multiplier floor is applied to squared eigenvalues, so 2^-40 there corresponds to 2^-20 on
// the eigenvalue itself. The penalty floor acts on the eigenvalues directly.
constexpr double kPenaltyFloor = 0x1p-18, kMultiplierFloor = 0x1p-40;
constexpr double kPenaltyRadius = 0.03125, kMultiplierRadius = 0.0625;

// On other processes the vector is empty. Its pointer may go to the collective routines, but
// elements may be touched on the master only.
std::vector<double> work(int64_t n) { return std::vector<double>(master ? n : 0, 0.0); }

// K = F + S(v) (master).
void effective(std::vector<double>& K, const double* F, const double* v, const int32_t* list, int n, int L) {
  if (!master) return;
  K.assign(F, F + packed_size(n));
  // One packed element stands for both (p, q) and (q, p), so each v[k] enters the symmetric matrix
  // twice. The factors of 2 in the gradients rest on this.
  for (int k = 0; k < L; ++k) K[list[k]] += v[k];
}

// Packed P = C_o C_o^T (collective).
void density(std::vector<double>& P, const double* C, int n, int No) {
  multiply(C, C, P.data(), n, No, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
}

// Skips the matrix print for an empty set but still writes the title.
void row(const char* title, const double* v, int n) {
  std::printf("%s\n", title);
  if (n > 0) prmat(v, 1, n, 0);
}

// Master: "D:", then the bond indices of 2 P.
void density_report(std::vector<double>& P, const int32_t* offsets, int natoms, int n, bool show) {
  if (show) {
    std::printf("D:\n");
    prmat(P.data(), n, 0, 0);
  }
  // Doubles P in place for two electrons per orbital. The caller must rebuild P with density
  // before using it as C_o C_o^T again.
  scale(P.data(), P.size(), 2.0);
  // Bond indices belong to pairs of different atoms: 4 atoms give 6 pairs, which is
  // packed_size(3). A single atom has no pair, and one element is kept so that the storage is not
  // empty.
  std::vector<double> B(natoms > 1 ? packed_size(natoms - 1) : 1);
  qm_bond(B.data(), P.data(), nullptr, offsets, natoms);
  std::printf("bond:\n");
  prmat(B.data(), natoms - 1, 0, 0);
  std::fflush(stdout);
}

}  // namespace

// With a null list it just counts, so callers run it twice with the same arguments, first for the
// size and then for the content. The result depends on positions and offsets alone, and the order
// is the same both times.
int qm_t_ijr(int32_t* list, const double* xyz, const int32_t* offsets, int natoms, double r0) {
  int L = 0;
  for (int i = 1; i < natoms; ++i)
    for (int j = 0; j < i; ++j) {
      const double dx = xyz[3 * j] - xyz[3 * i], dy = xyz[3 * j + 1] - xyz[3 * i + 1], dz = xyz[3 * j + 2] - xyz[3 * i + 2];
      // A pair exactly at r0 counts as far. With r0 <= 0 every pair of different atoms is listed,
      // but functions on the same atom never are.
      if (r0 > std::sqrt(dx * dx + dy * dy + dz * dz)) continue;
      for (int p = offsets[i]; p < offsets[i + 1]; ++p)
        for (int q = offsets[j]; q < offsets[j + 1]; ++q) {
          // Atom i comes after atom j, so p > q and the position falls in the stored triangle. For
          // p = 4 and q = 1 it is 10 + 1 = 11. Each position occurs once.
          if (list) list[L] = static_cast<int32_t>(packed_size(p) + q);
          ++L;
        }
    }
  return L;
}

// Compares squared distances and takes one root at the end. A single atom gives 0.
double qm_t_rmax(const double* xyz, int natoms) {
  double r2 = 0.0;
  for (int i = 1; i < natoms; ++i)
    for (int j = 0; j < i; ++j) {
      const double dx = xyz[3 * j] - xyz[3 * i], dy = xyz[3 * j + 1] - xyz[3 * i + 1], dz = xyz[3 * j + 2] - xyz[3 * i + 2];
      r2 = std::fmax(r2, dx * dx + dy * dy + dz * dz);
    }
  return std::sqrt(r2);
}

// E is trace(F P) plus w times the sum of the squared far elements. E and u are written on the
// master, and G is nv by No with the virtual index running fastest. A null u is skipped.
void qm_t_EwC(double* E, double* G, const double* F, const double* C, double* u, const int32_t* list, int n, int No,
              int L, double w) {
  const int nv = n - No;
  std::vector<double> P = work(packed_size(n)), K, T = work(int64_t{n} * No), v(L);
  density(P, C, n, No);
  if (master) {
    double e = trace(F, P.data(), n, kStorePacked, kStorePacked);
    for (int k = 0; k < L; ++k) {
      v[k] = P[list[k]];
      e += w * v[k] * v[k];
      // The square contributes a factor of 2, but the symmetric K already counts the element
      // twice, so w P and not 2 w P belongs in it. The value is scaled after the energy has used
      // it, and u receives the scaled one, which has the meaning of a multiplier.
      v[k] *= w;
    }
    if (u) copy(u, v.data(), L);
    *E = e;
  }
  effective(K, F, v.data(), list, n, L);
  multiply(K.data(), C, T.data(), n, n, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C + int64_t{n} * No, T.data(), G, nv, n, No, 2.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}

// Product of the penalty Hessian with a rotation X, from the product rule on G = 2 Cv^T K Co: one
// term for the change of Cv, one for Co and one for K through the density.
void qm_t_EwCx(double* Y, const double* F, const double* C, const double* X, const int32_t* list, int n, int No, int L,
               double w) {
  const int nv = n - No;
  const double* Co = C;
  const double* Cv = C + int64_t{n} * No;
  std::vector<double> dC = work(int64_t{n} * n), P = work(packed_size(n)), dP = work(packed_size(n)), K, dK,
                      T = work(int64_t{n} * No), v(L), dv(L);
  double* dCo = dC.data();
  double* dCv = dC.data() + int64_t{n} * No;
  multiply(Cv, X, dCo, n, nv, No, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  // The minus sign and the transpose keep occupied and virtual orbitals orthogonal to first order
  // while Co moves by Cv X.
  multiply(Co, X, dCv, n, No, nv, -1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  density(P, C, n, No);
  multiply(dCo, Co, dP.data(), n, No, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  // Adds the transposed half. The first product alone is not symmetric, so its packed triangle
  // would miss part of dP.
  multiply(Co, dCo, dP.data(), n, No, n, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master)
    for (int k = 0; k < L; ++k) {
      v[k] = w * P[list[k]];
      dv[k] = w * dP[list[k]];
    }
  effective(K, F, v.data(), list, n, L);
  if (master) {
    // F does not depend on the orbitals, so the change of K has entries at the far positions
    // alone.
    dK.assign(packed_size(n), 0.0);
    for (int k = 0; k < L; ++k) dK[list[k]] = dv[k];
  }
  multiply(K.data(), Co, T.data(), n, n, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  // Uses T = K Co before the next product overwrites T, and starts Y. The last product of the
  // routine adds to it.
  multiply(dCv, T.data(), Y, nv, n, No, 2.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(K.data(), dCo, T.data(), n, n, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(dK.data(), Co, T.data(), n, n, No, 1.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cv, T.data(), Y, nv, n, No, 2.0, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
}

// Newton minimisation over the nv * No rotations at fixed w. The Hessian is built column by column
// from unit rotations, so one iteration costs m calls of qm_t_EwCx, each with several collective
// products.
void qm_t_EwC_opt(double* C, const double* F, double* u, const int32_t* list, int n, int No, int L, int maxit,
                  double w, double conv) {
  const int nv = n - No, m = nv * No;
  const bool m0 = master != 0;
  std::vector<double> H = work(packed_size(m)), V = work(int64_t{m} * m), h(m), b(m), x(m), s(m), G(m), X(m), col(m);
  for (int32_t it = 0; it < maxit;) {
    double E = 0.0;
    qm_t_EwC(&E, G.data(), F, C, u, list, n, No, L, w);
    double gmax = 0.0;
    if (m0) {
      gmax = rnmax(G.data(), m, nv);
      std::printf("It=%2d: E=%16.12lf g=%13.10lf\n", it, E, gmax);
      std::fflush(stdout);
    }
    // Reached with it = -1 after convergence. The evaluation above has then already refreshed E
    // and u for the final orbitals.
    if (it < 0) return;
    for (int k = 0; k < m; ++k) {
      if (m0) {
        clear(X.data(), m, 0.0);
        X[k] = 1.0;
      }
      qm_t_EwCx(col.data(), F, C, X.data(), list, n, No, L, w);
      // Fills row k of the packed symmetric Hessian; the elements with q > k come with later
      // columns.
      if (m0)
        for (int q = 0; q <= k; ++q) H[packed_size(k) + q] = col[q];
    }
    diagonalize(H.data(), V.data(), h.data(), m);
    if (m0) {
      vmaxabs(h.data(), m, kPenaltyFloor);
      mulmv(V.data(), G.data(), b.data(), m, m, -1, 1.0, 0.0);
      clear(x.data(), m, 0.0);
      // Works in the eigenvector basis of the Hessian with the step limited by the radius. There
      // is nothing to rotate when either set is empty.
      if (m > 0) rmstep(x.data(), s.data(), b.data(), h.data(), V.data(), nullptr, kPenaltyRadius, m, m, nv);
      // The last step is still applied below. The value -2 becomes -1 after the increment, which
      // passes the loop test once more and leads to the return above.
      if (gmax <= conv) it = -2;
    }
    rotate(C + int64_t{n} * No, C, x.data(), n, nv, No);
    // Only the master sees gmax, so the counter must be shared before the loop test, or the
    // processes would disagree on whether to go on.
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    ++it;
  }
}

// Compares the analytic gradient and Hessian columns with central differences for each single
// rotation. The second number of each gradient line and the second printed row are residuals, so
// small values mean agreement.
void qm_t_EwC_test(const double* F, const double* C, const int32_t* list, int n, int No, int L, double w) {
  const int nv = n - No, m = nv * No;
  const bool m0 = master != 0;
  std::vector<double> g0(m), gp(m), gm(m), X(m), col(m), diff(m), Ct = work(int64_t{n} * n);
  double E0 = 0.0, Ep = 0.0, Em = 0.0;
  qm_t_EwC(&E0, g0.data(), F, C, nullptr, list, n, No, L, w);
  for (int k = 0; k < m; ++k) {
    for (double step : {kStep, -kStep}) {
      if (m0) {
        // Restarts from the unrotated orbitals for each sign, because rotate changes Ct in place.
        copy(Ct.data(), C, int64_t{n} * n);
        clear(X.data(), m, 0.0);
        X[k] = step;
      }
      rotate(Ct.data() + int64_t{n} * No, Ct.data(), X.data(), n, nv, No);
      qm_t_EwC(step > 0 ? &Ep : &Em, step > 0 ? gp.data() : gm.data(), F, Ct.data(), nullptr, list, n, No, L, w);
    }
    if (m0) {
      // The factor 32768 is 1 / (2 * 2^-16), the inverse of the distance between the two displaced
      // points. The index splits into virtual and occupied: with nv = 3, k = 7 is virtual 1 of
      // occupied 2, counted from 0.
      std::printf("g(%3d,%2d) = %11.8lf (%11.8lf)\n", k % nv, k / nv, g0[k], g0[k] - (Ep - Em) * 32768.0);
      std::fflush(stdout);
      for (int q = 0; q < m; ++q) diff[q] = (gp[q] - gm[q]) * 32768.0;
      clear(X.data(), m, 0.0);
      X[k] = 1.0;
    }
    qm_t_EwCx(col.data(), F, C, X.data(), list, n, No, L, w);
    if (m0) {
      prmat(col.data(), 1, m, 0);
      for (int q = 0; q < m; ++q) col[q] -= diff[q];
      prmat(col.data(), 1, m, 0);
      std::fflush(stdout);
    }
  }
}

// Solves for the orbitals of K = F + S(U) and returns the occupied energy sum with its derivative
// for each multiplier. With flag 0 the incoming C is ignored; otherwise K is diagonalised in the
// basis of C, which must then hold valid orbitals.
void qm_t_E0C(double* E, double* G, double* C, double* e, const double* F, const double* U, const int32_t* list, int n,
              int No, int L, int flag) {
  std::vector<double> K, P = work(packed_size(n));
  effective(K, F, U, list, n, L);
  if (flag == 0) {
    diagonalize(K.data(), C, e, n);
  } else {
    std::vector<double> T = work(int64_t{n} * n), W = work(packed_size(n)), V = work(int64_t{n} * n);
    multiply(K.data(), C, T.data(), n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(C, T.data(), W.data(), n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    diagonalize(W.data(), V.data(), e, n);
    if (master) {
      ordev(V.data(), e, n, n, 0);
      // This call and the next each reorder inside one set, so they cannot move an orbital across
      // the occupied-virtual boundary.
      ordev(V.data(), e, n, No, 1);
      ordev(V.data() + int64_t{n} * No, e + No, n, n - No, 1);
    }
    multiply(C, V.data(), T.data(), n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    if (master) copy(C, T.data(), int64_t{n} * n);
  }
  density(P, C, n, No);
  if (master) {
    *E = sumn(e, No);
    // An element of U acts at (p, q) and (q, p), hence the 2. The derivative is zero exactly when
    // the far density element is zero, which is the condition sought.
    for (int k = 0; k < L; ++k) G[k] = 2.0 * P[list[k]];
  }
}

// First-order change of the multiplier gradient when U moves along X. It needs C and e from the
// latest qm_t_E0C, since perturbation theory holds for the eigenvectors and eigenvalues of the
// current K.
void qm_t_E0Cx(double* Y, const double* C, const double* e, const double* X, const int32_t* list, int n, int No,
               int L) {
  const int nv = n - No;
  const double* Co = C;
  const double* Cv = C + int64_t{n} * No;
  std::vector<double> dK = work(packed_size(n)), T = work(int64_t{n} * No), A = work(int64_t{nv} * No),
                      dCo = work(int64_t{n} * No), dP = work(packed_size(n));
  if (master)
    for (int k = 0; k < L; ++k) dK[list[k]] = X[k];
  multiply(dK.data(), Co, T.data(), n, n, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cv, T.data(), A.data(), nv, n, No, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < nv; ++a) {
        const double d = e[No + a] - e[i];
        // Degenerate levels have no first-order response: end here, not with
        // infinities in the Hessian.
        if (d == 0.0)
          stopf(" QM bench: D0C test: occupied orbital %d and virtual orbital %d have the same energy %.10lf\n",
                i + 1, No + a + 1, e[i]);
        A[a + int64_t{nv} * i] /= d;
      }
  // The denominators are virtual minus occupied, positive in the usual order, so the minus sign
  // makes an occupied orbital mix in the virtual ones that lower its energy.
  multiply(Cv, A.data(), dCo.data(), n, nv, No, -1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  multiply(dCo.data(), Co, dP.data(), n, No, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  multiply(Co, dCo.data(), dP.data(), n, No, n, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master)
    for (int k = 0; k < L; ++k) Y[k] = 2.0 * dP[list[k]];
}

// Searches for the multipliers at which every far density element vanishes. U must hold a starting
// guess on the master and is updated there; C, e and E follow from it.
void qm_t_E0C_opt(double* E, double* C, double* e, const double* F, double* U, const int32_t* list, int n, int No,
                  int L, int maxit, int flag, double conv) {
  const bool m0 = master != 0;
  std::vector<double> H = work(packed_size(L)), V = work(int64_t{L} * L), h(L), G(L), X(L), col(L), b(L), t1(L),
      t2(L), x(L), s(L);
  for (int32_t it = 0; it < maxit;) {
    // With flag 0 the first evaluation (0 | 0) diagonalises from scratch, and later ones (0 | 1, 0
    // | 2, ..) continue in the basis of C. The closing evaluation has it = -1, which is nonzero
    // too. With flag 1 even the first one continues from the given orbitals.
    qm_t_E0C(E, G.data(), C, e, F, U, list, n, No, L, flag | it);
    double gmax = 0.0;
    if (m0) {
      gmax = absmax(G.data(), L);
      std::printf("\nIt=%2d: E=%16.12lf g=%13.10lf\n", it, *E, gmax);
      std::fflush(stdout);
    }
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    if (it < 0) return;
    for (int k = 0; k < L; ++k) {
      if (m0) {
        clear(X.data(), L, 0.0);
        X[k] = 1.0;
      }
      qm_t_E0Cx(col.data(), C, e, X.data(), list, n, No, L);
      // The sign is turned here and again in b, so raising E by the multipliers is written as a
      // minimisation.
      if (m0)
        for (int q = 0; q <= k; ++q) H[packed_size(k) + q] = -col[q];
    }
    diagonalize(H.data(), V.data(), h.data(), L);
    if (m0) {
      mulmv(V.data(), G.data(), b.data(), L, L, -1, -1.0, 0.0);
      for (int k = 0; k < L; ++k) {
        // Squaring h and multiplying b by h leaves the ratio b / h unchanged while making the
        // curvature nonnegative. For h = -2 and b = 6 the pair becomes 4 and -12, with the ratio
        // still -3.
        t1[k] = h[k] * h[k];
        t2[k] = h[k] * b[k];
      }
      vmaxabs(t1.data(), L, kMultiplierFloor);
      clear(x.data(), L, 0.0);
      if (L > 0) rmstep(x.data(), s.data(), t2.data(), t1.data(), V.data(), nullptr, kMultiplierRadius, L, L, 1);
      add(U, x.data(), L, 1.0);
      // On convergence the step just added still counts: -1 lets the loop evaluate E, C and e once
      // more for the new U before it returns.
      it = gmax <= conv ? -1 : it + 1;
    }
    // Every process takes the next evaluation's form (flag | it) from here.
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
  }
}

// Diagonalises K inside the space of the k given columns. They mix among themselves alone, so the
// space and its density stay the same while the orbitals gain definite energies.
void qm_t_E0C_diag(double* Cb, double* eb, const double* F, const double* U, const int32_t* list, int n, int k, int L) {
  std::vector<double> K, T = work(int64_t{n} * k), B = work(packed_size(k)), V = work(int64_t{k} * k);
  effective(K, F, U, list, n, L);
  multiply(K.data(), Cb, T.data(), n, n, k, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cb, T.data(), B.data(), k, n, k, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  diagonalize(B.data(), V.data(), eb, k);
  multiply(Cb, V.data(), T.data(), n, k, k, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    copy(Cb, T.data(), int64_t{n} * k);
    std::printf("\n");
    prmatn(1, k, 0);
    row("e:", eb, k);
    std::printf("C:\n");
    prmat(Cb, n, k, 0);
    std::fflush(stdout);
  }
}

void qm_t_D0Ctest(const double* F, const double* xyz, const int32_t* offsets, int No, int natoms, int mode, double r0) {
  const int n = offsets[natoms], nv = n - No;
  const int64_t NN = packed_size(n);
  const bool m0 = master != 0;
  std::vector<double> C(int64_t{n} * n), e(n), P(NN), U(NN, 0.0);
  std::vector<int32_t> list;
  int32_t L = 0;
  if (m0) {
    std::printf("\n rmax = %12.8lf\n r0    = %12.8lf\n", qm_t_rmax(xyz, natoms), r0);
    L = qm_t_ijr(nullptr, xyz, offsets, natoms, r0);
    list.resize(L);
    qm_t_ijr(list.data(), xyz, offsets, natoms, r0);
    std::printf("\n No = %d, N = %d, NN = %d, L = %d\n\n", No, n, static_cast<int>(NN), L);
    std::vector<double> mask(NN, 1.0);
    // Prints a map of the matrix with 0 at the far positions and 1 elsewhere.
    for (int32_t p : list) mask[p] = 0.0;
    prmat(mask.data(), n, 0, 0);
    // U serves first as the copy of F for the diagonalisation. Its leading L elements are cleared
    // further down, before it carries multipliers. Its size is sufficient because the L listed
    // positions are distinct packed elements.
    copy(U.data(), F, NN);
  }
  // The other processes need L for their vector sizes and loop bounds. Their list stays empty,
  // since it is read on the master alone.
  mpi_message(&L, 1, kMsgInt32, 0, 'b');
  diagonalize(U.data(), C.data(), e.data(), n);
  density(P, C.data(), n, No);
  double E0 = 0.0;
  if (m0) {
    E0 = sumn(e.data(), No);
    std::printf("\n E0 = %16.12lf\n", E0);
    row("e:", e.data(), n);
    std::printf("C:\n");
    prmat(C.data(), n, n, 0);
    density_report(P, offsets, natoms, n, true);
    clear(U.data(), L, 0.0);
  }
  // Occupied and virtual columns are diagonalised separately with the current U, so the density
  // found by the optimiser is kept. P is rebuilt afterwards because the report doubles it.
  auto blocks = [&]() {
    qm_t_E0C_diag(C.data(), e.data(), F, U.data(), list.data(), n, No, L);
    qm_t_E0C_diag(C.data() + int64_t{n} * No, e.data() + No, F, U.data(), list.data(), n, nv, L);
    density(P, C.data(), n, No);
    if (m0) {
      std::printf("umax = %12.8lf\n", absmax(U.data(), L));
      density_report(P, offsets, natoms, n, false);
    }
  };
  if (mode == 0) {
    qm_t_EwC_test(F, C.data(), list.data(), n, No, L, 4.0);
  } else if (mode == 1) {
    double w = 1.0;
    // The weight runs 1, 2, 4, .. up to 512, and each pass starts from the orbitals of the one
    // before, so the stiff problem is approached gradually.
    for (int pass = 0; pass < 10; ++pass, w *= 2.0) {
      qm_t_EwC_opt(C.data(), F, U.data(), list.data(), n, No, L, 32, w, 1e-6);
      blocks();
    }
    double E = 0.0;
    // Flag 1 keeps the penalty orbitals as the starting basis, and U still holds w P of the last
    // pass as the first guess for the multipliers.
    qm_t_E0C_opt(&E, C.data(), e.data(), F, U.data(), list.data(), n, No, L, 32, 1, 1e-6);
    blocks();
  } else {
    double E = 0.0;
    // Flag 0 with U cleared makes the first evaluation a plain diagonalisation of F, so this route
    // uses nothing from the penalty method.
    qm_t_E0C_opt(&E, C.data(), e.data(), F, U.data(), list.data(), n, No, L, 64, 0, 1e-6);
    density(P, C.data(), n, No);
    if (m0) {
      // Once the far density is zero, the multiplier part of the energy sum vanishes, so dE is the
      // cost in trace(F P) of removing that density.
      std::printf("\n E0 = %16.12lf\n E  = %16.12lf\n dE = %16.12lf\n", E0, sumn(e.data(), No), sumn(e.data(), No) - E0);
      row("e:", e.data(), n);
      std::printf("C:\n");
      prmat(C.data(), n, n, 0);
      density_report(P, offsets, natoms, n, true);
      std::vector<double> S(NN, 0.0);
      // Spreads the L multipliers over a packed matrix so that they print at the positions of
      // their function pairs.
      for (int k = 0; k < L; ++k) S[list[k]] = U[k];
      std::printf("U:\n");
      prmat(S.data(), n, 0, 0);
      std::fflush(stdout);
    }
  }
}

}  // namespace qv
