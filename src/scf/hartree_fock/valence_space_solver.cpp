// Valence-space SCF with second-order correction (valence_space_solver.hpp).
// The SCF rotates orbitals inside the valence block only (quasi-Newton steps
// of the step kernels); the external block enters through scfE2vo; the
// orbital response of that correction is solved by preconditioned conjugate
// gradients over the valence rotations. The master holds every scalar and
// broadcasts each loop decision.
// Tests: tests/scf/hartree_fock/valence_space_test.cpp.
#include "scf/hartree_fock/valence_space_solver.hpp"

#include <cmath>
#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "scf/kernels/block_products.hpp"
#include "scf/hartree_fock/external_correction.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"
#include "scf/kernels/three_group_kernels.hpp"

namespace qv {

namespace {

using hf::at;
using hf::drop;
using hf::get;
using hf::master_block;
using hf::mm;
using hf::put;

// Finds orbitals that are optimal within a valence block, adds the external functions' energy, and
// leaves relaxed densities behind, with EHF2I driving the other functions. Matrices pass between
// steps as named records, while in-memory blocks are filled and read on the master; the products,
// diagonalisations and kernels are called by every process in the same order, so a call must not
// be moved under a master test. Several records change meaning on the way: FJ turns from Coulomb
// into averaged Fock matrix, X1a and X1b from response into summed densities, and V from integrals
// into pair density.
constexpr int F = kStoreFull, Tr = kStoreTransposed, P = kStorePacked;

// Block rows r0.., columns c0.. (rows x cols) of the n x n matrix A into B.
void take(double* B, const double* A, int n, int r0, int c0, int rows, int cols) {
  // B is stored tightly with leading dimension rows, A with leading dimension n, both column by
  // column; place is the exact reverse.
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) B[i + int64_t{rows} * j] = A[r0 + i + int64_t{n} * (c0 + j)];
}
void place(double* A, const double* B, int n, int r0, int c0, int rows, int cols) {
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) A[r0 + i + int64_t{n} * (c0 + j)] = B[i + int64_t{rows} * j];
}

// Collective: X = A^(-1/2) of the symmetric m x m matrix A (master).
void inverse_root(const double* A, double* X, int m) {
  if (m <= 0) return;
  double* a = master_block(packed_size(m) + int64_t{m} * m + m);
  double* V = at(a, packed_size(m));
  double* w = at(V, int64_t{m} * m);
  if (master)
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j) a[packed_size(i) + j] = A[i + int64_t{m} * j];
  diagonalize(a, V, w, m);
  // Each eigenvector takes the fourth root because V appears twice in V V^T: for w = 16 the factor
  // is 0.5, and 0.5 * 0.5 = 0.25 = 16^(-1/2). A must be nonsingular, as a zero eigenvalue would
  // give an infinite factor.
  if (master)
    for (int k = 0; k < m; ++k) scale(V + int64_t{k} * m, m, std::pow(std::fabs(w[k]), -0.25));
  mm(V, F, V, Tr, X, m, m, m, 1.0, 0.0);
  drop(a);
}

void copy_record(const char* to, const char* from, int64_t count) { add_Xn(to, from, from, 0, 0, 0, 1.0, 0.0, count); }

}  // namespace

void ordaij(double* out, const double* in, const int32_t* q, int n) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Only the lower triangle is stored, so the larger index must be the row: q_i = 1, q_j = 3
      // reads in[6 + 1].
      const int a = q[i], b = q[j];
      out[i + int64_t{n} * j] = in[a >= b ? packed_size(a) + b : packed_size(b) + a];
    }
}

void ordci(double* out, const double* in, const int32_t* q, int n) {
  for (int c = 0; c < n; ++c)
    for (int j = 0; j < n; ++j) out[q[j] + int64_t{n} * c] = in[j + int64_t{n} * c];
}

void bfS12cov(const char* out, const char* S, const char* order, int Nc, int Nv, int n) {
  const int K = Nc + Nv, Nx = n - K;
  const int64_t nn = int64_t{n} * n;
  double* Sp = master_block(7 * nn);
  double* T = at(Sp, nn);
  double* A = at(T, nn);  // block work, n x n each
  double* B = at(A, nn);
  double* X = at(B, nn);
  double* Sxx = at(X, nn);
  double* Xxx = at(Sxx, nn);
  int32_t* q = master ? arena_alloc<int32_t>(n + 1) : nullptr;
  if (master) {
    get(S, 0, X, packed_size(n));
    disk_read(order, 0, q, 4 * int64_t{n});
    // From here on Sp is in class order (core, valence, rest), which makes each class a contiguous
    // block.
    ordaij(Sp, X, q, n);
    // The label No shows the valence count and Nv the external count.
    std::printf(" Nc=%d No=%d Nv=%d\n", Nc, Nv, Nx);
    // The blocks below the diagonal are never placed, so they rely on this clear: core columns get
    // no valence part, valence columns no external part.
    clear(T, nn, 0.0);
    for (int i = 0; i < n; ++i) T[i + int64_t{n} * i] = 1.0;
  }
  // Core block: Scc^(-1/2).
  if (master) take(A, Sp, n, 0, 0, Nc, Nc);
  inverse_root(A, X, Nc);
  if (master) place(T, X, n, 0, 0, Nc, Nc);
  // Valence block: A = -Scc^-1 Scv, S~vv = Svv + Svc A.
  double* Ccv = at(A, int64_t{Nc} * Nc);
  if (master) take(Ccv, Sp, n, 0, Nc, Nc, Nv);
  // The product has to be formed now, because X is reused for the valence root below.
  mm(X, F, X, F, B, Nc, Nc, Nc, 1.0, 0.0);  // Scc^-1
  double* Acv = at(B, int64_t{Nc} * Nc);
  mm(B, F, Ccv, F, Acv, Nc, Nc, Nv, -1.0, 0.0);
  double* Svv = at(Acv, int64_t{Nc} * Nv);
  if (master) take(Svv, Sp, n, Nc, Nc, Nv, Nv);
  mm(Ccv, Tr, Acv, F, Svv, Nv, Nc, Nv, 1.0, 1.0);
  inverse_root(Svv, X, Nv);
  if (master) place(T, X, n, Nc, Nc, Nv, Nv);
  // S~vv has served its purpose once X holds its inverse root, so its storage takes the core part
  // of the valence columns, Acv X.
  mm(Acv, F, X, F, Svv, Nc, Nv, Nv, 1.0, 0.0);
  if (master) place(T, Svv, n, 0, Nc, Nc, Nv);
  // The rest: M = X^T S(K)x with X the leading K x K block of T,
  // B = -X M, S~xx = Sxx - M^T M.
  if (master) {
    take(A, T, n, 0, 0, K, K);
    take(B, Sp, n, 0, K, K, Nx);
  }
  double* M = at(X, 0);
  // The leading columns are already orthonormal, so M holds the overlaps of the external functions
  // with them, and subtracting M^T M removes exactly that part from Sxx.
  mm(A, Tr, B, F, M, K, K, Nx, 1.0, 0.0);
  double* Bx = B;
  // B can be overwritten since M now carries all that is needed of it.
  mm(A, F, M, F, Bx, K, K, Nx, -1.0, 0.0);
  if (master) take(Sxx, Sp, n, K, K, Nx, Nx);
  mm(M, Tr, M, F, Sxx, Nx, K, Nx, -1.0, 1.0);
  inverse_root(Sxx, Xxx, Nx);
  if (master) place(T, Xxx, n, K, K, Nx, Nx);
  mm(Bx, F, Xxx, F, M, K, Nx, Nx, 1.0, 0.0);
  if (master) {
    place(T, M, n, 0, K, K, Nx);
    // Only rows return to the function order of S; columns stay core, valence, external, which
    // EHF2I relies on when it addresses blocks by column.
    ordci(Sp, T, q, n);
    put(out, 0, Sp, nn);
    arena_free(q);
  }
  drop(Sp);
}

void bfWcov(const char* W, const char* Y, const char* orbitals, int Nc, int Nv, int n) {
  const int Nx = n - Nc - Nv;
  const int64_t nn = int64_t{n} * n;
  const int h[3] = {Nc, Nv, Nx};
  double* C = master_block(3 * nn + packed_size(n) + 9 * nn);
  double* y = at(C, nn);
  double* Z = at(y, nn);
  double* w = at(Z, nn);
  double* Mb = at(w, packed_size(n));  // the six M blocks
  if (master) {
    get(orbitals, 0, C, nn);
    get(Y, 0, y, nn);
    clear(Z, nn, 0.0);
    clear(w, packed_size(n), 0.0);
  }
  int first[3] = {0, Nc, Nc + Nv};
  auto col = [&](double* base, int g) { return at(base, int64_t{n} * first[g]); };
  // M_gh (h_g x h_h) for g <= h: diagonal -(C^T Y + Y^T C) / 2, off -C_g^T Y_h.
  double* Mgh[3][3] = {};
  double* next = Mb;
  for (int g = 0; g < 3; ++g)
    for (int k = g; k < 3; ++k) {
      Mgh[g][k] = next;
      next = at(next, int64_t{h[g]} * h[k]);
      if (g == k) {
        mm(col(C, g), Tr, col(y, k), F, Mgh[g][k], h[g], n, h[k], -0.5, 0.0);
        mm(col(y, g), Tr, col(C, k), F, Mgh[g][k], h[g], n, h[k], -0.5, 1.0);
      } else {
        // Only C_g^T Y_h with g < h enters; the opposite block is taken as its transpose when W is
        // symmetrised.
        mm(col(C, g), Tr, col(y, k), F, Mgh[g][k], h[g], n, h[k], -1.0, 0.0);
      }
    }
  // Z_k = sum over g < k of C_g M_gk + C_k M_kk / 2.
  for (int k = 0; k < 3; ++k)
    for (int g = 0; g <= k; ++g) mm(col(C, g), F, Mgh[g][k], F, col(Z, k), n, h[g], h[k], g == k ? 0.5 : 1.0, 1.0);
  // Neither product is symmetric alone, but their sum is, so the packed triangle suffices. Adding
  // the transpose doubles the diagonal blocks, which is why Z took them with 0.5; the result is C
  // M C^T / 2 with M completed symmetrically.
  mm(Z, F, C, Tr, w, n, n, n, 0.5, 1.0, P);
  mm(C, F, Z, Tr, w, n, n, n, 0.5, 1.0, P);
  if (master) put(W, 0, w, packed_size(n));
  drop(C);
}

void EHF2I(const char* S, const char* H, const char* V, const char* order, const char* occupations, const char* Bnn,
           double threshold, const char* Ca, const char* ea, const char* Y, const char* Fa, const char* Fb,
           const char* Da, const char* Db, const char* D, const char* W, const char* D0, const char* F0,
           const char* FJ, const char* F1a, const char* F1b, const char* D1a, const char* D1b, const char* X1a,
           const char* X1b, const char* G, const char* X, const char* Z, double* e, double* e1, double* ej,
           double* ex, const double* enuc, int na, int nb, int Nc, int Nv, int n, int limit) {
  const bool closed = na == nb;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  // Valence orbitals split into doubly occupied, singly occupied and empty ones: na = 5, nb = 4,
  // Nc = 1, Nv = 6 gives 3, 1 and 2. This needs Nc <= nb <= na <= Nc + Nv.
  const int h1 = nb - Nc, h2 = na - nb, h3 = Nc + Nv - na;
  const int64_t R = three_group_count(h1, h2, h3);
  // In a closed shell the beta names point at the alpha records, since the closed-shell Fock
  // builds write only those.
  const char* Fbeta = closed ? Fa : Fb;
  const char* F1beta = closed ? F1a : F1b;
  auto energies = [&] {
    if (!master) return;
    std::printf(" E0 = %15.10lf\n Eq = %15.10lf\n Eh = %15.10lf\n EJ = %15.10lf\n EK = %15.10lf\n", *e, *enuc, *e1,
                *ej, *ex);
    std::fflush(stdout);
  };
  auto fock_of = [&](const char* da, const char* db) {  // two-electron matrices of first-order densities
    if (closed)
      FJKrI(nullptr, F1a, da, V, n);
    else
      FJKuI(nullptr, F1a, F1b, da, db, V, n);
  };
  auto lagrangian = [&] {
    if (closed) {
      // One spin stands for both here, so its factor 4 is the 2 + 2 of the open-shell branch.
      scfFnnCno(F1a, Ca, Y, n, na, 4.0, 1.0);
    } else {
      scfFnnCno(F1a, Ca, Y, n, na, 2.0, 1.0);
      scfFnnCno(F1b, Ca, Y, n, nb, 2.0, 1.0);
    }
  };

  // 1-2: the covalent basis and the model density.
  if (master) {
    disk_alloc(Bnn, 8 * nn);
    for (const char* r : {D0, F0, D1a, D1b, X1a, X1b, F1a, F1b}) disk_alloc(r, 8 * np);
    disk_alloc(Y, 8 * nn);
  }
  bfS12cov(Bnn, S, order, Nc, Nv, n);
  scfDo(D0, occupations, n);
  FJKrI(FJ, F0, D0, V, n);
  scfEnn(H, nullptr, FJ, F0, nullptr, F0, 1.0, nullptr, D0, D0, nullptr, enuc, e1, ej, ex, e, n, 1);
  energies();
  if (master) copy_record(Ca, Bnn, nn);
  // 3: the model Fock matrix in each block.
  diagFoo(F0, Ca, nullptr, ea, n, 0, Nc);
  diagFoo(F0, Ca, nullptr, ea, n, Nc, Nv);
  diagFoo(F0, Ca, nullptr, ea, n, Nc + Nv, n - Nc - Nv);

  // 4-5: the SCF inside the valence block.
  if (master) {
    disk_alloc(G, 8 * 3 * R);
    disk_alloc(X, 8 * R);
    // Room for one vector of length R plus two for each iteration, so limit = 50 takes 101 R
    // values; a negative limit counts as 0.
    disk_alloc(Z, 8 * (2 * int64_t{limit > 0 ? limit : 0} + 1) * R);
  }
  int32_t final_pass = 0;
  bool met = false;  // the gradient reached the threshold (master)
  int count = 0;
  for (int i = 0; i < limit; ++i) {
    scfDnn(Da, nullptr, Ca, n, na);
    if (!closed) scfDnn(Db, nullptr, Ca, n, nb);
    if (closed)
      FJKrI(FJ, Fa, Da, V, n);
    else
      FJKuI(FJ, Fa, Fb, Da, Db, V, n);
    scfEnn(H, nullptr, FJ, Fa, Fb, Fa, 1.0, Fb, Da, closed ? Da : Db, D, enuc, e1, ej, ex, e, n, closed ? 1 : 0);
    // FJ is reused for the mean of the two Fock matrices, so this must come after scfEnn has read
    // the Coulomb matrix from it.
    if (master) add_Xn(FJ, Fa, Fbeta, 0, 0, 0, 0.5, 0.5, np);
    // Orbitals are made canonical at the start and again on the last pass. Within each block all
    // orbitals have the same occupation, so mixing them leaves Da and Db valid. The step history
    // refers to the old orbitals, hence the rebuilt Z and the reset count.
    if (i == 0 || final_pass != 0) {
      diagFoo(FJ, Ca, nullptr, ea, n, 0, Nc);
      diagFoo(FJ, Ca, nullptr, ea, n, Nc, h1);
      diagFoo(FJ, Ca, nullptr, ea, n, nb, h2);
      diagFoo(FJ, Ca, nullptr, ea, n, na, h3);
      diagFoo(FJ, Ca, nullptr, ea, n, Nc + Nv, n - Nc - Nv);
      scfAvo(Z, nullptr, ea, ea, Nc, Nv, 0.25, na - Nc, nb - Nc, 1, 0);
      count = 0;
    }
    double g = 0.0, step = 0.5;
    scfGvo(G, Fa, Fb, Ca, Ca, &g, n, Nc, Nv, na - Nc, nb - Nc, 1);
    updatHX(X, G, Z, &step, &count, R, i >= 1 ? 1 : 0);
    if (master) {
      met = met || g <= threshold;
      std::printf("%cit=%3d: E=%15.10lf g=%10.8lf x=%10.8lf\n", g <= threshold ? '*' : ' ', i, *e, g, step);
      std::fflush(stdout);
    }
    // Leaving before scfXvo keeps the orbitals consistent with the densities, Fock matrices and
    // energies just computed.
    if (final_pass != 0) break;
    scfXvo(X, Ca, Ca, n, Nc, Nv, na - Nc, nb - Nc, 1);
    // One more pass always follows convergence. Near the limit it is forced: with limit = 30, i =
    // 28 requests it and i = 29 runs it.
    if (master) final_pass = g <= threshold || limit <= i + 2 ? 1 : 0;
    mpi_message(&final_pass, 1, kMsgInt32, 0, 'b');
  }
  if (master && !met) std::printf(" SCF not converged\n");
  if (master && disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, met ? 1 : 0);
  if (master) {
    // The store frees only its newest record, so these go in reverse order of allocation.
    disk_free(Z);
    disk_free(X);
    disk_free(G);
  }
  energies();

  // 7: the second-order correction of the external orbitals.
  double e2o = 0.0, e2s = 0.0;
  scfE2vo(Fa, Fbeta, Ca, D1a, D1b, Y, &e2o, &e2s, n, Nc, Nv, nb - Nc, na - nb);
  if (master) {
    *e += e2o + e2s;
    std::printf(" E2o = %14.10lf\n E2s = %14.10lf\n E2 = %15.10lf\n E  = %15.10lf\n", e2o, e2s, e2o + e2s, *e);
    std::fflush(stdout);
    // The core columns of Y need a defined start, because lagrangian adds to what the record
    // holds.
    double* zero = arena_alloc<double>(int64_t{n} * Nc + 1);
    clear(zero, int64_t{n} * Nc, 0.0);
    put(Y, 0, zero, int64_t{n} * Nc);
    arena_free(zero);
  }
  // 8: Fock matrices of the first-order densities into the Lagrangian.
  fock_of(D1a, D1b);
  if (master) {
    // Adding the SCF Fock matrices here lets one lagrangian call carry both the zeroth-order and
    // the first-order part.
    add_Xn(F1a, F1a, Fa, 0, 0, 0, 1.0, 1.0, np);
    if (!closed) add_Xn(F1b, F1b, Fb, 0, 0, 0, 1.0, 1.0, np);
  }
  lagrangian();

  // 9-11: the orbital response, A x = -r over the valence rotations.
  if (master) {
    disk_alloc(G, 8 * R);
    disk_alloc(X, 8 * 2 * R);
    disk_alloc(Z, 8 * 2 * R);
  }
  scfCnvYno(G, Y, Ca, n, Nc, h1, h2, h3);
  // Memory holds residual, direction, A times direction, previous direction and solution. In the
  // records, X keeps the direction at 0 and the solution at R, Z keeps A p at 0 and the previous
  // direction at R.
  double* r = master_block(5 * R);
  double* p = at(r, R);
  double* Ap = at(p, R);
  double* pprev = at(Ap, R);
  double* x = at(pprev, R);
  if (master) {
    get(G, 0, r, R);
    clear(x, R, 0.0);
    put(X, R, x, R);
  }
  double pAp = 0.0;
  int32_t converged = 0;
  for (int k = 0; k < limit; ++k) {
    if (master) {
      // Without any rotations the residual counts as 0, so the loop ends before it divides by pAp.
      const double g = R > 0 ? absmax(r, static_cast<int>(R)) : 0.0;
      converged = g <= threshold ? 1 : 0;
      std::printf("%cit=%3d: g=%12.10lf\n", converged != 0 ? '*' : ' ', k, g);
      std::fflush(stdout);
      put(G, 0, r, R);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0) break;
    scfXdiv(X, G, ea, Nc, h1, h2, -1.0, h3);
    if (master) {
      get(X, 0, p, R);
      if (k > 0) {
        double zAp = 0.0;
        for (int64_t t = 0; t < R; ++t) zAp += p[t] * Ap[t];
        // Ap and pAp are still those of the previous pass, which makes the new direction conjugate
        // to the old one: zAp = 0.2 and pAp = 0.5 give beta = -0.4, and 0.2 - 0.4 * 0.5 = 0.
        const double beta = -zAp / pAp;
        for (int64_t t = 0; t < R; ++t) p[t] += beta * pprev[t];
      }
      put(X, 0, p, R);
    }
    // A p is gathered in Z from a part with the SCF Fock matrices and a two-electron part, for
    // which X is turned into densities and these into F1a and F1b.
    scfY0vo(Z, X, Fa, Fbeta, Ca, n, Nc, h1, h2, h3);
    scfD1vo(X1a, X1b, Ca, X, n, Nc, 1.0, h1, h2, h3);
    fock_of(X1a, X1b);
    scfF1vo(Z, F1a, F1beta, Ca, n, Nc, h1, h2, h3);
    if (master) {
      get(Z, 0, Ap, R);
      double pr = 0.0;
      pAp = 0.0;
      for (int64_t t = 0; t < R; ++t) {
        pr += p[t] * r[t];
        pAp += p[t] * Ap[t];
      }
      // The step makes the new residual orthogonal to p: pr = -0.6 and pAp = 0.3 give alpha = 2,
      // and -0.6 + 2 * 0.3 = 0.
      const double alpha = -pr / pAp;
      for (int64_t t = 0; t < R; ++t) {
        x[t] += alpha * p[t];
        r[t] += alpha * Ap[t];
      }
      copy(pprev, p, R);
      put(Z, R, pprev, R);
      if (k + 1 == limit) std::printf(" orbital response not converged\n");
    }
  }
  // The kernels read X from its start, so the solution replaces the last search direction there.
  if (master) put(X, 0, x, R);
  drop(r);

  // 12-14: relaxation terms, their Fock matrices, the weighted density.
  scfY1vo(Y, Ca, X, Fa, Fbeta, n, 1.0, Nc, h1, h2, h3);
  scfD1vo(X1a, X1b, Ca, X, n, Nc, 0.5, h1, h2, h3);
  fock_of(X1a, X1b);
  lagrangian();
  bfWcov(W, Y, Ca, Nc, Nv, n);

  // 15-16: relaxed densities; the integral record becomes the pair density.
  if (master) {
    add_Xn(D1a, D1a, X1a, 0, 0, 0, 1.0, 1.0, np);
    // X1a has just been added to D1a and is free to hold the SCF density plus the relaxed
    // correction, the second density of the pair-density build.
    add_Xn(X1a, Da, D1a, 0, 0, 0, 1.0, 1.0, np);
    if (!closed) {
      add_Xn(D1b, D1b, X1b, 0, 0, 0, 1.0, 1.0, np);
      add_Xn(X1b, Db, D1b, 0, 0, 0, 1.0, 1.0, np);
    }
  }
  // This overwrites the integrals, so it must follow the last fock_of call, and it needs Da and Db
  // before the corrections are added to them below.
  if (closed)
    DJKrI(V, Da, X1a, n);
  else
    DJKuI(V, Da, Db, X1a, X1b, n);
  if (master) {
    add_Xn(Da, Da, D1a, 0, 0, 0, 1.0, 1.0, np);
    if (closed)
      copy_record(Db, Da, np);
    else
      add_Xn(Db, Db, D1b, 0, 0, 0, 1.0, 1.0, np);
    add_Xn(D, Da, Db, 0, 0, 0, 1.0, 1.0, np);
    // Exactly the reverse of the allocation order, as the store requires.
    for (const char* rec : {Z, X, G, Y, F1b, F1a, X1b, X1a, D1b, D1a, F0, D0, Bnn}) disk_free(rec);
  }
}

}  // namespace qv
