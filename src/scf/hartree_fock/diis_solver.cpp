// SCF by DIIS extrapolation (EHFI_diis).
//
// Every pass stores its Fock matrix and the commutator error vector in a
// ring of M slots, solves the DIIS equations over the stored count and
// diagonalises the extrapolated Fock matrix in the current orbitals, each
// new orbital keeping the place of the old one it resembles most. Error
// vectors are expressed in the start orbitals throughout. A restricted open
// shell extrapolates its effective Fock matrix, which is left in "FJ".
// After convergence (or the last allowed pass) one more pass runs and
// diagonalises its own Fock matrix alone, so the final orbitals and Fock
// matrices belong to the same density. Only the master decides; the final
// flag is broadcast once per pass so every process leaves together.
// Tests: tests/scf/hartree_fock/scf_solver_test.cpp and the decks
// tests/decks/hf_diis_* (energies of the rotation solver and the peer).
#include "scf/hartree_fock/diis_solver.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/kernels/diis_error.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/hartree_fock/rotation_solver.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

constexpr const char* kTimers[] = {"Fock Matrix", "Matrix Multiply", "Diagonalization", "SCF Equations"};


}  // namespace

void EHFI_diis(const char* S, const char* H, const char* X, const char* V, const char* Ca, const char* Cb,
               double threshold, const char* ea, const char* eb, const char* Da, const char* Db, const char* Fa,
               const char* Fb, const char* D, const char* W, const char* FJ, const char* diisFa, const char* diisFb,
               const char* diisGa, const char* diisGb, const char* diisCa, const char* diisCb, double* e, double* e1,
               double* ej, double* ex, const double* enuc, int na, int nb, int n, int restricted, int M, int L) {
  const bool closed = restricted != 0 && na == nb;
  const bool rohf = restricted != 0 && na != nb;
  const bool uhf = restricted == 0;
  const char* Cbeta = uhf ? Cb : Ca;
  const int64_t nn = int64_t{n} * n, P = packed_size(n);

  if (master) std::printf("\n Hartree-Fock Equations:\n");
  for (const char* t : kTimers) timer(t, '0');
  timer("SCF Equations", '-');
  orthCnn(S, Ca, n);
  if (uhf) orthCnn(S, Cb, n);

  double* B = nullptr;
  double* c = nullptr;
  double* row = nullptr;
  double* rowb = nullptr;
  if (master) {
    disk_alloc(diisCa, 8 * nn);
    disk_alloc(diisCb, 8 * nn);
    disk_alloc(diisFa, 8 * M * P);
    disk_alloc(diisFb, 8 * M * P);
    disk_alloc(diisGa, 8 * M * P);
    disk_alloc(diisGb, 8 * M * P);
    double* block = arena_alloc<double>(int64_t{M} * M + 3 * int64_t{M});
    clear(block, int64_t{M} * M + 3 * int64_t{M}, 0.0);
    B = block;
    c = B + int64_t{M} * M;
    row = c + M;
    rowb = row + M;
    double* copy = arena_alloc<double>(nn);
    hf::get(Ca, 0, copy, nn);
    hf::put(diisCa, 0, copy, nn);
    if (uhf) {
      hf::get(Cb, 0, copy, nn);
      hf::put(diisCb, 0, copy, nn);
    }
    arena_free(copy);
    std::printf(" it.       energy       energy change    gradient     time\n");
    std::fflush(stdout);
  }

  double* fock = hf::master_block(P);
  ScfPasses run;
  for (int it = 1, s = 0, m = 0;; ++it) {
    scfDnn(Da, nullptr, Ca, n, na);
    if (!closed) scfDnn(Db, nullptr, Cbeta, n, nb);
    timer("Fock Matrix", '-');
    if (closed)
      FJKrI(FJ, Fa, Da, V, n);
    else
      FJKuI(FJ, Fa, Fb, Da, Db, V, n);
    timer("Fock Matrix", '+');
    scfEnn(H, X, FJ, Fa, Fb, Fa, 1.0, Fb, Da, Db, D, enuc, e1, ej, ex, e, n, closed ? 1 : 0);
    m = m + 1 < M ? m + 1 : M;

    const char* stored = rohf ? FJ : Fa;
    if (rohf) Fnn_ro(FJ, Fa, Fb, S, Ca, nb, na - nb, n);
    if (master) {
      hf::get(stored, 0, fock, P);
      hf::put(diisFa, int64_t{s} * P, fock, P);
      if (uhf) {
        hf::get(Fb, 0, fock, P);
        hf::put(diisFb, int64_t{s} * P, fock, P);
      }
    }
    double error = diis_grad_spins(diisGa, diisGb, stored, uhf ? Fb : nullptr, S, Ca, Cb, diisCa, diisCb, row,
                                   rowb, na, nb, n, s, m);
    if (master) {
      for (int k = 0; k < m; ++k) B[packed_index(s, k)] = row[k];
      if (run.final) {
        clear(c, m, 0.0);
        c[s] = 1.0;
      } else {
        diiseq(B, c, m);
      }
    }
    diis_diag(diisFa, Ca, ea, c, rohf ? nb : na, rohf ? na - nb : 0, n, m);
    if (uhf) diis_diag(diisFb, Cb, eb, c, nb, 0, n, m);

    const double t = timer("SCF Equations", 't');
    if (end_scf_pass(&run, it - 1, *e, error, nullptr, t, nullptr, threshold, it >= L)) break;
    if (++s == M) s = 0;
  }
  // The maximum-overlap ordering keeps the start's occupation, however high.
  refuse_excited(run, ea, eb, n, na, nb, restricted);

  scfWnn(W, Fa, Fb, Ca, Cbeta, n, na, nb, restricted);
  hf::drop(fock);
  if (master) {
    arena_free(B);
    disk_free(diisGb);
    disk_free(diisGa);
    disk_free(diisFb);
    disk_free(diisFa);
    disk_free(diisCb);
    disk_free(diisCa);
  }
  timer("SCF Equations", '+');
  for (const char* t : kTimers) timer(t, 'r');
}

}  // namespace qv
