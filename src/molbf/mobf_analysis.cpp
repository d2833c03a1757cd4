// The MoBF analysis and its optimiser.
//
// The functional of the rotations U (mobf_Es) is minimised by restricted
// Newton steps: the Hessian columns come 16 directions per evaluation,
// are symmetrised, and eigenvalues within 2^-24 of zero count as 2^-24 so
// that a flat direction takes a bounded step instead of none; the step is
// shifted past a negative eigenvalue and cut to the trust radius in its
// largest component (rmstep). The analysis starts the atomic functions as
// the model-Hamiltonian eigenfunctions (their reference term is off: ws =
// 0) and the rotations at the identity.
// Tested in tests/molbf/mobf_analysis_test.cpp (the optimiser) and the
// decks tests/decks/molecule/mobf_*.
#include "molbf/mobf_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/analysis_blocks.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/mobf_functional.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// mobf_Es holds two extra N x No arrays for each direction, so this number bounds its memory; the
// Hessian itself does not depend on it.
constexpr int kBatch = 16;                                // Hessian directions per evaluation
constexpr double kFlat = 5.9604644775390625e-8;           // 2^-24: the smallest eigenvalue magnitude
constexpr double kPrintedWs = 0.00390625;                 // printed reference weight (the analysis runs with 0)
constexpr double kAtomicWeight = 1.52587890625e-05;       // 2^-16, the weight of the printed atomic energy
// Bounds the largest component of a single step. Each step is folded into U and the next starts
// from x = 0, so the total rotation may grow beyond it.
constexpr double kTrust = 0.125;
constexpr double kTolerance = 9.5367431640625e-07;        // 2^-20
// Counts the evaluations at the head of the optimiser's loop, so at most 63 steps are taken; the
// Hessian evaluations come on top.
constexpr int kMaxEvaluations = 64;

void print_row(const char* title, const double* x, int n) {
  std::printf("%s\n", title);
  prmat(x, 1, -n, 0);
}

// Packed (order M) B^T F B with F = S C diag(e) C^T S, the Fock matrix of one spin in the AO
// basis from its orbitals C (N x N) and energies e: B holds the M columns of N, S is packed.
std::vector<double> fock_in(const double* B, int M, const double* S, const double* C, const double* e, int N) {
  // The N x N Fock matrix is never formed: with T(i, k) = <B_i|S|C_k> the result is T diag(e) T^T,
  // which needs all N orbitals in C, the empty ones included.
  std::vector<double> SC(int64_t{N} * N, 0.0), T(int64_t{M} * N, 0.0), F(packed_size(M), 0.0);
  for (int k = 0; k < N; ++k)
    for (int mu = 0; mu < N; ++mu) {
      double v = 0.0;
      for (int nu = 0; nu < N; ++nu) v += S[packed_index(mu, nu)] * C[int64_t{k} * N + nu];
      SC[int64_t{k} * N + mu] = v;
    }
  for (int i = 0; i < M; ++i)
    for (int k = 0; k < N; ++k) {
      double v = 0.0;
      for (int mu = 0; mu < N; ++mu) v += B[int64_t{i} * N + mu] * SC[int64_t{k} * N + mu];
      T[int64_t{i} * N + k] = v;
    }
  for (int i = 0; i < M; ++i)
    for (int j = 0; j <= i; ++j) {
      double v = 0.0;
      // T is stored with k running fastest, so row i of the result reads the N consecutive numbers
      // from i N on.
      for (int k = 0; k < N; ++k) v += T[int64_t{i} * N + k] * e[k] * T[int64_t{j} * N + k];
      F[packed_index(i, j)] = v;
    }
  return F;
}

}  // namespace

// The evaluations and the step run on the master, but diagonalize is collective. All processes
// therefore walk the same loop and must leave it in the same pass, which the shared counter and
// the broadcast flag ensure.
void mobf_opt2(const double* X, double* U, double** const* S, double** const* Q, const int32_t* const* n,
               const int32_t* const* c, double ws, double trust, double tolerance, const int32_t* const* o,
               const int32_t* L, int q, int r, int natoms, int maxit) {
  const int No = static_cast<int>(mbf_nf(nullptr, o, L, nullptr, natoms));
  // Parameters: the pair rotations among the No orbitals first, then the r x q mixings of kept
  // with remaining virtual orbitals. With No = 6, q = 2, r = 6 that is 15 + 12 = 27.
  const int nx = No * (No - 1) / 2 + q * r;
  const int64_t nn = int64_t{nx} * nx;
  std::vector<double> g(nx + 1), H(nn + 1), Hp(packed_size(nx) + 1), V(nn + 1), e(nx + 1), gt(nx + 1), y(nx + 1),
      step(nx + 1), dirs(int64_t{kBatch} * nx + 1), cols(int64_t{kBatch} * nx + 1);
  int32_t converged = 0;
  for (int it = 0;; ) {
    double f = 0.0;
    mobf_Es(&f, g.data(), nullptr, nullptr, X, U, ws, S, Q, n, c, o, L, q, r, natoms, 0);
    if (master) {
      double gmax = 0.0;
      for (int i = 0; i < nx; ++i) gmax = std::max(gmax, std::fabs(g[i]));
      std::printf(" it=%2d: f=%14.10lf g=%10.8lf", it, f, gmax);
      std::fflush(stdout);
    }
    // The flag was set by the step before, so the values just printed belong to the final U, with
    // that last small step included.
    if (converged != 0) {
      if (master) std::printf(" conv!\n");
      return;
    }
    // The counter rises before the comparison, so maxit = 1 evaluates once and leaves U as it
    // came. Without parameters there is nothing to turn, and the return avoids an eigenproblem of
    // order 0.
    if (++it == maxit || nx == 0) {
      if (master) std::printf(nx == 0 ? " conv!\n" : " conv?\n");
      return;
    }
    // For nx = 27 the passes cover parameters 0 to 15 and 16 to 26, the second with count = 11.
    for (int m0 = 0; m0 < nx; m0 += kBatch) {
      const int count = std::min(kBatch, nx - m0);
      if (master) {
        // The whole array is cleared because the ones of the previous batch sit in other rows.
        std::fill(dirs.begin(), dirs.end(), 0.0);
        for (int k = 0; k < count; ++k) dirs[int64_t{k} * nx + m0 + k] = 1.0;
      }
      double unused = 0.0;
      // The gradient comes back with every batch; it goes to gt, which is free until the
      // projection below, so that g stays untouched.
      mobf_Es(&unused, gt.data(), cols.data(), dirs.data(), X, U, ws, S, Q, n, c, o, L, q, r, natoms, count);
      if (master) std::copy(cols.begin(), cols.begin() + int64_t{count} * nx, H.begin() + int64_t{m0} * nx);
    }
    // A column is the change of a gradient taken relative to the turned U, so H(i, j) and H(j, i)
    // can differ while the gradient is not zero. Their mean is the second derivative the step
    // needs.
    if (master)
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j <= i; ++j) Hp[packed_index(i, j)] = 0.5 * (H[i + int64_t{nx} * j] + H[j + int64_t{nx} * i]);
    diagonalize(Hp.data(), V.data(), e.data(), nx);
    if (master) {
      for (int i = 0; i < nx; ++i) {
        // The replacement is positive whatever the sign was: -1e-8 becomes +5.96e-8 and no longer
        // counts as a negative curvature.
        if (std::fabs(e[i]) < kFlat) e[i] = kFlat;
        double sum = 0.0;
        for (int k = 0; k < nx; ++k) sum += V[int64_t{nx} * i + k] * g[k];
        // Component of the gradient along eigenvector i, the form in which it is handed to rmstep
        // together with e.
        gt[i] = sum;
      }
      rmstep(step.data(), y.data(), gt.data(), e.data(), V.data(), nullptr, trust, nx, nx, 1);
      double smax = 0.0;
      for (int i = 0; i < nx; ++i) smax = std::max(smax, std::fabs(step[i]));
      // Judged on the step about to be taken, not on the gradient; the step is still applied
      // below.
      converged = smax <= tolerance ? 1 : 0;
      std::printf(" d=%10.8lf\n", smax);
      std::fflush(stdout);
      print_row(" g:", gt.data(), nx);
      print_row(" x:", y.data(), nx);
      print_row(" h:", e.data(), nx);
      std::printf(" V:\n");
      prmat(V.data(), nx, nx, 0);
    }
    // Working in place is possible since mobf_Ux forms each product in a scratch block first. Mode
    // 1 re-orthonormalises the rotation, so U stays orthogonal over many steps.
    mobf_Ux(U, U, step.data(), No - q, q, r, 1);
    // Without this the master would return while the others wait in the next diagonalize.
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  }
}

// Ca must hold the core orbitals first, then the occupied valence and then the empty ones, since
// the blocks are cut from it by column offsets alone.
void mobf_project(const char* Fa_out, const char* Fb_out, const char* S_rec, const char* Ca_rec, const char* Cb_rec, const char* ea_rec, const char* eb_rec,
                  const char* mol_rec, const char* basis_rec, const char* ecp_rec, int* Nc_out, int* No_out, int Na,
                  int Nb, int restricted) {
  // Taken from the arena before anything else here, because the release at the end goes back to
  // this block.
  MoleculeBlock* mol = rdmol(1, mol_rec);
  BasisBlock* basis = rdbas(1, basis_rec, mol);
  const int natoms = mol->natom;
  const AtomicBasisBlock* const* blocks = basis->atoms;
  // The entries stay null for all atoms when no potentials are given.
  std::vector<const EcpEntry*> ecp(static_cast<size_t>(natoms), nullptr);
  if (ecp_rec != nullptr) {
    EcpEntry* data = arena_alloc<EcpEntry>(natoms);
    if (master) disk_read(ecp_rec, 0, data, static_cast<int64_t>(sizeof(EcpEntry)) * natoms);
    mpi_message(data, static_cast<int64_t>(sizeof(EcpEntry)) * natoms, kMsgChar, 0, 'b');
    for (int a = 0; a < natoms; ++a) ecp[a] = data + a;
  }
  std::vector<int32_t*> tn(natoms), tc(natoms), to(natoms), tv(natoms);
  MbfAtomSets sets;
  sets.n = tn.data(), sets.c = tc.data(), sets.o = to.data(), sets.v = tv.data();
  mbf_nbas(sets, blocks, natoms);
  const int32_t* L = sets.L;
  const int32_t* const* n = sets.n;
  const int32_t* const* c = sets.c;
  const int32_t* const* o = sets.o;
  int32_t dims[3] = {0, 0, 0};
  std::vector<double**> C(natoms), C0(natoms), S0(natoms), H0(natoms), eps(natoms), R(natoms);
  double** pointers = nullptr;
  if (master) {
    dims[0] = static_cast<int32_t>(basis->nbf);
    dims[1] = static_cast<int32_t>(mbf_nf(nullptr, c, L, nullptr, natoms));
    dims[2] = static_cast<int32_t>(mbf_nf(nullptr, o, L, nullptr, natoms));
    mbf_print_dims("MoBF", dims[1], dims[2], Na, Nb, dims[0], n, c, o, nullptr, mol->z, L, natoms, 1);
    std::printf(" ws = %10.8lf\n", kPrintedWs);
  }
  mpi_message(dims, 3, kMsgInt32, 0, 'b');
  const int N = dims[0], Nc = dims[1], No = dims[2];
  if (Nc_out != nullptr) *Nc_out = Nc;
  if (No_out != nullptr) *No_out = No;
  // p occupied valence orbitals, q virtual combinations to complete the No functions, r virtual
  // orbitals left over. Na = 5, Nc = 1, No = 6, N = 13 gives p = 4, q = 2, r = 6, and q + r = 8 =
  // N - Na.
  const int p = Na - Nc, q = No - p, r = N - Nc - No;
  // Tested on the broadcast counts, so every process comes to the same verdict.
  if (p < 0 || q < 0 || r < 0)
    stop_together(
        " MOBF: %d occupied orbitals over %d core functions against %d valence functions of %d: no such rotation\n", Na,
        Nc, No, N);
  mbf_clmem(C.data(), &pointers, n, L, natoms, kMbfSquare);
  mbf_clmem(C0.data(), &pointers, n, L, natoms, kMbfSquare);
  mbf_clmem(S0.data(), &pointers, n, L, natoms, kMbfPacked);
  mbf_clmem(H0.data(), &pointers, n, L, natoms, kMbfPacked);
  mbf_clmem(eps.data(), &pointers, n, L, natoms, kMbfVector);
  mbf_clmem(R.data(), &pointers, n, L, natoms, kMbfVector);
  const int64_t NN = int64_t{N} * N, nv = int64_t{q + r} * (q + r);
  std::vector<double> S(packed_size(N) + 1), Ca(NN + 1), X(NN + 1), U(int64_t{No} * No + nv + 1, 0.0);
  if (master) {
    disk_read(S_rec, 0, S.data(), 8 * packed_size(N));
    disk_read(Ca_rec, 0, Ca.data(), 8 * NN);
    if (restricted == 0) {
      std::vector<double> Cb(NN + 1);
      disk_read(Cb_rec, 0, Cb.data(), 8 * NN);
    }
    std::printf(" E0=%14.10lf\n", mbf_scf_E0(ea_rec, eb_rec, N, Na, Nb, restricted));
    mbf_h0fun(C.data(), eps.data(), S0.data(), H0.data(), mol, basis, ecp.data(), n, L);
    mbf_print_fun(C.data(), eps.data(), R.data(), basis, n, c, o, L);
    // This copy is what the optimiser receives as Q; mobf_EsC skips its first c[a][l] columns, the
    // core functions.
    for (int a = 0; a < natoms; ++a)
      for (int l = 0; l <= L[a]; ++l) std::copy(C[a][l], C[a][l] + int64_t{n[a][l]} * n[a][l], C0[a][l]);
    mbf_print_Ea(C.data(), H0.data(), kAtomicWeight, n, c, o, L, natoms);
    // Two identity blocks, No x No and then (q + r) x (q + r): the start is the p occupied
    // orbitals and the first q empty ones as they stand in Ca.
    for (int i = 0; i < No; ++i) U[int64_t{i} * No + i] = 1.0;
    for (int i = 0; i < q + r; ++i) U[int64_t{No} * No + int64_t{i} * (q + r) + i] = 1.0;
  }
  // Outside the master's block because the product is collective.
  multiply(S.data(), Ca.data(), X.data(), N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mobf_opt2(X.data() + int64_t{N} * Nc, U.data(), S0.data(), C0.data(), n, c, 0.0, kTrust, kTolerance, o, L, q, r,
            natoms, kMaxEvaluations);
  if (master) {
    std::vector<double> Cnm(int64_t{N} * No + 1);
    // The rotation found for S C is applied to C itself, which yields basis-function coefficients;
    // the core columns are skipped as in the optimiser's X.
    mobf_C(Cnm.data(), Ca.data() + int64_t{N} * Nc, U.data(), N, p, q, r);
    std::printf("Cnm:\n");
    prmat(Cnm.data(), N, No, 0);
    std::fflush(stdout);
    // The set: the core orbitals, then the MoBF orbitals.
    std::vector<double> B(int64_t{N} * (Nc + No) + 1);
    std::copy(Ca.data(), Ca.data() + int64_t{N} * Nc, B.data());
    std::copy(Cnm.data(), Cnm.data() + int64_t{N} * No, B.data() + int64_t{N} * Nc);
    std::vector<double> e(N + 1);
    if (Fa_out != nullptr) {
      disk_read(ea_rec, 0, e.data(), 8 * int64_t{N});
      const std::vector<double> F = fock_in(B.data(), Nc + No, S.data(), Ca.data(), e.data(), N);
      disk_write(Fa_out, 0, F.data(), 8 * packed_size(Nc + No));
    }
    if (Fb_out != nullptr) {
      // The copy serves the restricted case, where both spins share the orbitals. B stays built
      // from Ca in either case, so both Fock matrices refer to the same functions.
      std::vector<double> Cb(Ca);
      if (restricted == 0) {
        disk_read(Cb_rec, 0, Cb.data(), 8 * NN);
        disk_read(eb_rec, 0, e.data(), 8 * int64_t{N});
      } else {
        // Read again because e is still zero when no alpha output was asked for.
        disk_read(ea_rec, 0, e.data(), 8 * int64_t{N});
      }
      const std::vector<double> F = fock_in(B.data(), Nc + No, S.data(), Cb.data(), e.data(), N);
      disk_write(Fb_out, 0, F.data(), 8 * packed_size(Nc + No));
    }
  }
  arena_free(mol);  // and everything taken after it
}

}  // namespace qv
