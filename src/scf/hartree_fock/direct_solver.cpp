// SCF by orbital rotations with a direct Fock build (EHF).
//
// The passes are those of the stored-integral rotation solver: block
// diagonalisation in the first and final pass only, quasi-Newton plane
// rotations between, one extra pass after convergence. Every pass rebuilds
// Coulomb and exchange from the current densities alone (the Fock records
// are emptied before the energy step adds into them), so the final Fock
// matrices depend on the final orbitals only. A limit below 1 still runs
// one pass, so that the energies reported afterwards were computed.
// Tests: tests/scf/hartree_fock/direct_solver_test.cpp and scf_mpi_test.cpp.
#include "scf/hartree_fock/direct_solver.hpp"

#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/kernels/direct_fock.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/hartree_fock/rotation_solver.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

constexpr const char* kTimers[] = {"Fock Matrix", "Matrix Multiply", "Plane Rotations", "Diagonalization",
                                   "SCF Equations"};

// Master: the record emptied (the energy step adds the exchange into it).
void empty(const char* name, int64_t count) {
  if (!master) return;
  double* z = arena_alloc<double>(count + 1);
  clear(z, count, 0.0);
  hf::put(name, 0, z, count);
  arena_free(z);
}

}  // namespace

void EHF(const char* molecule, const char* basis, const char* S, const char* H, const char* Q, const char* Ca,
         double cut, double threshold, const char* Cb, const char* ea, const char* eb, const char* Da,
         const char* Db, const char* Fa, const char* Fb, const char* D, const char* W, const char* FJ,
         const char* Ka, const char* Kb, const char* gradient, const char* step, const char* history, double* e,
         double* e1, double* ej, double* ex, const double* enuc, int na, int nb, int n, int restricted,
         int iterations) {
  const bool closed = restricted != 0 && na == nb;
  const char* Cbeta = restricted != 0 ? Ca : Cb;
  const int L = iterations < 1 ? 1 : iterations;
  const int64_t R = rotation_count(n, na, nb, restricted);
  const int64_t np = packed_size(n);

  if (master) std::printf("\n Hartree-Fock Equations:\n");
  for (const char* t : kTimers) timer(t, '0');
  timer("SCF Equations", '-');
  orthCnn(S, Ca, n);
  if (restricted == 0) orthCnn(S, Cb, n);
  if (master) {
    disk_alloc(Ka, 8 * np);
    disk_alloc(Kb, 8 * np);
    disk_alloc(gradient, 8 * 3 * R);
    disk_alloc(step, 8 * R);
    disk_alloc(history, 8 * 2 * int64_t{L} * R);
    std::printf(" it.       energy         change         gradient     change       time     integrals\n");
  }
  int64_t* counts = arena_alloc<int64_t>(2 * (int64_t{Nproc} + 1));
  int64_t* blocks = counts;
  int64_t* values = counts + Nproc + 1;

  ScfPasses run;
  run.final = L <= 1;
  int count = 0;
  for (int i = 0;; ++i) {
    scfDnn(Da, nullptr, Ca, n, na);
    if (!closed) scfDnn(Db, nullptr, Cbeta, n, nb);
    const bool diagonalise = i == 0 || run.final;

    timer("Fock Matrix", '-');
    FJKnn(molecule, basis, Da, Db, FJ, Ka, cut, Kb, Q, blocks, values, closed ? 1 : 0);
    timer("Fock Matrix", '+');
    empty(Fa, np);
    if (!closed) empty(Fb, np);
    scfEnn(H, nullptr, FJ, Ka, Kb, Fa, 1.0, Fb, Da, Db, D, enuc, e1, ej, ex, e, n, closed ? 1 : 0);

    double limit = 0.0;
    const double gmax = rotation_pass(Fa, Fb, Ca, Cbeta, ea, eb, gradient, step, history, &limit, &count, n, na, nb,
                                      restricted, diagonalise, i == 0);
    const double t = timer("SCF Equations", 't');
    if (end_scf_pass(&run, i, *e, gmax, &limit, t, &values[Nproc], threshold, i + 2 == L)) break;
    scfXvo(step, Ca, Cbeta, n, 0, n, na, nb, restricted);
  }
  refuse_excited(run, ea, eb, n, na, nb, restricted);

  arena_free(counts);
  if (master) {
    disk_free(history);
    disk_free(step);
    disk_free(gradient);
    disk_free(Kb);
    disk_free(Ka);
  }
  scfWnn(W, Fa, Fb, Ca, Cbeta, n, na, nb, restricted);
  timer("SCF Equations", '+');
  for (const char* t : kTimers) timer(t, 'r');
}

}  // namespace qv
