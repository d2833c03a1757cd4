// Fragment energy test: each fragment's diagonal block of the Fock matrix is
// diagonalised alone; the No lowest fragment orbitals over all fragments are
// occupied, E0 is their energy sum, and
//   E2 = - sum_{i, j} sum_{b occ in i, a virt in j} (C_ja^T F_ji C_ib)^2 / (e_ja - e_ib).
// Fragment k belongs to process k mod Nproc: the master sends it the columns
// of F over the fragment's functions, orbitals and energies are summed to the
// master and broadcast, the E2 table summed to the master.
// Tests: tests/models/qm/orbital_models/fragment_energy_test.cpp,
// tests/decks/model_energies/fmtest_orbital_*fragment*.
#include "models/qm/orbital_models/fragment_energy.hpp"

#include <cstdio>
#include <vector>

#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

void qm_t_Emm(const double* F, const int32_t* offsets, const int32_t* frag, int No, int natoms, int mode) {
  (void)mode;
  const int N = offsets[natoms];
  const int M = frag[natoms - 1] + 1;
  std::vector<int32_t> list(natoms), aoff(M + 1), fo(M + 1);
  ilist(list.data(), aoff.data(), frag, natoms, M);
  // The atoms of a fragment are consecutive: its first atom is aoff[k].
  for (int k = 0; k <= M; ++k) fo[k] = offsets[aoff[k]];
  std::vector<int64_t> co(M + 1, 0);  // fragment k's orbitals at co[k], n_k^2 doubles
  for (int k = 0; k < M; ++k) co[k + 1] = co[k] + int64_t{fo[k + 1] - fo[k]} * (fo[k + 1] - fo[k]);
  if (master) std::printf("\n M = %d\n", M);

  // Column blocks F(:, k) to their owners.
  std::vector<std::vector<double>> Fk(M);
  for (int k = 0; k < M; ++k) {
    const int nk = fo[k + 1] - fo[k], owner = k % Nproc;
    std::vector<double> X;
    if (master || Iproc == owner) X.assign(int64_t{N} * nk, 0.0);
    if (master) submat(const_cast<double*>(F), X.data(), N, N, kStorePacked, 0, fo[k], N, nk, 1);
    if (owner != 0) {
      if (master) mpi_message(X.data(), int64_t{N} * nk, kMsgDouble, owner, 's');
      if (Iproc == owner) mpi_message(X.data(), int64_t{N} * nk, kMsgDouble, 0, 'r');
    }
    if (Iproc == owner) Fk[k] = std::move(X);
  }

  std::vector<double> e(N, 0.0), C(co[M], 0.0);
  for (int k = Iproc; k < M; k += Nproc) {
    const int nk = fo[k + 1] - fo[k];
    std::vector<double> A(packed_size(nk));
    for (int j = 0; j < nk; ++j)
      for (int i = 0; i <= j; ++i) A[packed_index(i, j)] = Fk[k][fo[k] + i + int64_t{N} * j];
    if (nk > 0) jacdiag(A.data(), C.data() + co[k], e.data() + fo[k], nk, 0);
  }
  mpi_message(e.data(), N, kMsgDouble, 0, '+');
  mpi_message(C.data(), co[M], kMsgDouble, 0, '+');
  mpi_message(e.data(), N, kMsgDouble, 0, 'b');
  mpi_message(C.data(), co[M], kMsgDouble, 0, 'b');

  std::vector<int32_t> no(M, 0);
  if (master) {
    std::vector<int32_t> fof(N), idx(N), tmp(N);
    for (int k = 0; k < M; ++k)
      for (int p = fo[k]; p < fo[k + 1]; ++p) fof[p] = k;
    ivsort(e.data(), idx.data(), tmp.data(), N);
    double E0 = 0.0;
    for (int t = 0; t < No && t < N; ++t) {
      E0 += e[idx[t]];
      ++no[fof[idx[t]]];
    }
    std::printf(" E0  = %16.10lf\n", E0);
    std::printf("no:\n");
    primat(no.data(), M, 1, 4);
    std::printf("e:\n");
    prmat(e.data(), N, 1, 0);
    for (int k = 0; k < M; ++k) {
      const int nk = fo[k + 1] - fo[k];
      std::printf("\n %3d: no = %3d e =", k + 1, no[k]);
      if (no[k] > 0)
        std::printf(" %10.6lf", e[fo[k] + no[k] - 1]);
      else
        std::printf(" %10s", "");
      if (no[k] < nk) std::printf(" %10.6lf", e[fo[k] + no[k]]);
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  mpi_message(no.data(), M, kMsgInt32, 0, 'b');

  std::vector<double> E2(int64_t{M} * M, 0.0);
  for (int i = Iproc; i < M; i += Nproc) {
    const int ni = fo[i + 1] - fo[i], o = no[i];
    if (o == 0) continue;
    std::vector<double> Y(int64_t{N} * o);
    mulmm(Fk[i].data(), C.data() + co[i], Y.data(), N, ni, o, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    for (int j = 0; j < M; ++j) {
      const int nj = fo[j + 1] - fo[j], v = nj - no[j];
      if (v == 0) continue;
      std::vector<double> Yj(int64_t{nj} * o), T(int64_t{v} * o), W(int64_t{v} * o);
      submat(Y.data(), Yj.data(), N, o, kStoreFull, fo[j], 0, nj, o, 1);
      mulmm(C.data() + co[j] + int64_t{nj} * no[j], Yj.data(), T.data(), v, nj, o, 1.0, 0.0, kStoreTransposed,
            kStoreFull, kStoreFull);
      divvo(W.data(), T.data(), e.data() + fo[i], e.data() + fo[j] + no[j], o, v, 0.0);
      E2[j + int64_t{M} * i] = -dot(T.data(), W.data(), int64_t{v} * o);
    }
  }
  mpi_message(E2.data(), int64_t{M} * M, kMsgDouble, 0, '+');
  if (master) {
    double E0 = 0.0, sum = 0.0;
    for (int k = 0; k < M; ++k)
      for (int t = 0; t < no[k]; ++t) E0 += e[fo[k] + t];
    for (double x : E2) sum += x;
    std::printf(" E2  = %16.10lf\n", sum);
    std::printf(" E   = %16.10lf\n", E0 + sum);
    prmat(E2.data(), M, M, 6);
    std::fflush(stdout);
  }
}

}  // namespace qv
