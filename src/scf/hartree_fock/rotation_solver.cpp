// SCF by orbital rotations (EHFI).
//
// The solver works on orthonormal copies of the orbitals. Each pass builds
// the densities, the Coulomb and exchange matrices from the stored
// integrals, the energy and Fock matrices and the occupied-virtual gradient,
// then takes a quasi-Newton step of plane rotations. Only the first and the
// final pass diagonalise the Fock matrix, and then only inside the
// occupied, singly occupied and virtual blocks: the occupied space stays,
// the orbitals become semi-canonical and the quasi-Newton history restarts
// from the orbital-energy preconditioner. After the convergence test
// succeeds one more pass is run, which diagonalises and prints its line.
// The largest gradient element is broadcast so that every process leaves the
// loop in the same pass.
// Tests: tests/scf/hartree_fock/scf_solver_test.cpp (water, H2 and H against
// published and peer energies; pass counts; the iteration limit).
#include "scf/hartree_fock/rotation_solver.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

constexpr double kStepLimit = 0.5;  // radians
constexpr double kShift = 0.25;     // smallest preconditioner denominator
constexpr const char* kTimers[] = {"Fock Matrix", "Matrix Multiply", "Plane Rotations", "Diagonalization",
                                   "SCF Equations"};

}  // namespace

double rotation_pass(const char* Fa, const char* Fb, const char* Ca, const char* Cb, const char* ea, const char* eb,
                     const char* gradient, const char* step, const char* history, double* limit, int* count, int n,
                     int na, int nb, int restricted, bool diagonalise, bool first) {
  const bool closed = restricted != 0 && na == nb;
  const bool rohf = restricted != 0 && na != nb;
  if (diagonalise) {
    if (closed) {
      diagFnn(Fa, Fa, Ca, ea, nullptr, n, na, 0);
    } else if (rohf) {
      diagFnn(Fa, Fb, Ca, ea, eb, n, nb, na - nb);
    } else {
      diagFnn(Fa, Fa, Ca, ea, nullptr, n, na, 0);
      diagFnn(Fb, Fb, Cb, eb, nullptr, n, nb, 0);
    }
    scfAvo(history, nullptr, ea, eb, 0, n, kShift, na, nb, restricted, 0);
    *count = 0;
  }
  double gmax = 0.0;
  scfGvo(gradient, Fa, Fb, Ca, Cb, &gmax, n, 0, n, na, nb, restricted);
  mpi_message(&gmax, 1, kMsgDouble, 0, 'b');
  *limit = kStepLimit;
  updatHX(step, gradient, history, limit, count, rotation_count(n, na, nb, restricted),
          diagonalise ? (first ? 0 : 1) : 1);
  return gmax;
}

bool end_scf_pass(ScfPasses* run, int pass, double e, double measure, const double* limit, double time,
                  const int64_t* count, double threshold, bool last_next) {
  if (master) {
    std::printf(" %3d%18.10lf%15.10lf%13.8lf", pass, e, pass > 0 ? e - run->previous : 0.0, measure);
    if (limit != nullptr) std::printf("%13.8lf", *limit);
    std::printf("%9.1lf", time);
    if (count != nullptr) std::printf("%13lld", static_cast<long long>(*count));
    std::printf("\n");
    std::fflush(stdout);
    run->previous = e;
  }
  if (run->final) {
    // The last pass's results stand either way; say when they are not converged.
    if (!run->converged && master) {
      std::printf(" SCF not converged\n");
      std::fflush(stdout);
    }
    if (master && disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, run->converged ? 1 : 0);
    return true;
  }
  int32_t flags[2] = {0, 0};
  if (master) {
    if (threshold > measure) {
      std::printf(" converged!\n");
      flags[0] = flags[1] = 1;
    } else {
      flags[0] = last_next ? 1 : 0;
    }
  }
  mpi_message(flags, 2, kMsgInt32, 0, 'b');
  run->final = flags[0] != 0;
  run->converged = flags[1] != 0;
  return false;
}

namespace {

// Master: did the order lists of $guess move any of the first n orbitals?
bool occupation_given(int n) {
  for (const char* list : {hf::kGuessNa, hf::kGuessNb}) {
    if (disk_inquire(list) == 0) continue;
    std::vector<int32_t> order(static_cast<size_t>(n));
    disk_read(list, 0, order.data(), 4 * int64_t{n});
    for (int i = 0; i < n; ++i)
      if (order[i] != i) return true;
  }
  return false;
}

}  // namespace

void refuse_excited(const ScfPasses& run, const char* ea, const char* eb, int n, int na, int nb, int restricted) {
  if (!run.converged) return;
  // spin (0 none, 1 alpha, 2 beta), occupied orbital, empty orbital (1-based)
  int32_t worst[3] = {0, 0, 0};
  double levels[2] = {0.0, 0.0};
  if (master && !occupation_given(n)) {
    std::vector<double> e(static_cast<size_t>(n));
    double gap = kOccupationSlack;
    for (int spin = 1; spin <= (restricted != 0 ? 1 : 2); ++spin) {
      const int occupied = spin == 1 ? na : nb;
      if (occupied < 1 || occupied >= n) continue;
      hf::get(spin == 1 ? ea : eb, 0, e.data(), n);
      // the highest occupied level against the lowest empty one
      const int i = static_cast<int>(std::max_element(e.begin(), e.begin() + occupied) - e.begin());
      const int a = static_cast<int>(std::min_element(e.begin() + occupied, e.end()) - e.begin());
      if (e[i] - e[a] > gap) {
        gap = e[i] - e[a];
        worst[0] = restricted != 0 ? 0 : spin;
        worst[1] = i + 1;
        worst[2] = a + 1;
        levels[0] = e[i];
        levels[1] = e[a];
      }
    }
  }
  mpi_message(worst, 3, kMsgInt32, 0, 'b');
  mpi_message(levels, 2, kMsgDouble, 0, 'b');
  if (worst[1] == 0) return;
  const char* spin = worst[0] == 1 ? "alpha " : worst[0] == 2 ? "beta " : "";
  stop_together(
      " SCF converged to a state above the ground state: occupied %sorbital %d (%.6f) lies above empty "
      "orbital %d (%.6f); no energy is given as a result; start from another guess, or place the orbitals "
      "with the order lists of $guess\n",
      spin, worst[1], levels[0], worst[2], levels[1]);
}

void EHFI(const char* S, const char* H, const char* X, const char* V, const char* Ca, const char* Cb, double threshold,
          const char* ea, const char* eb, const char* Da, const char* Db, const char* Fa, const char* Fb, const char* D,
          const char* W, const char* FJ, const char* gradient, const char* step, const char* history, double* e,
          double* e1, double* ej, double* ex, const double* enuc, int na, int nb, int n, int keep, int restricted,
          int iterations) {
  const bool closed = restricted != 0 && na == nb;
  const char* Ca0 = hf::kScfCa0;
  const char* Cb0 = restricted != 0 ? hf::kScfCa0 : hf::kScfCb0;
  const int64_t R = rotation_count(n, na, nb, restricted);
  const int64_t nn = int64_t{n} * n;

  if (master) std::printf("\n Hartree-Fock Equations:\n");
  for (const char* t : kTimers) timer(t, '0');
  timer("SCF Equations", '-');
  if (master) {
    disk_alloc(hf::kScfCa0, 8 * nn);
    disk_alloc(hf::kScfCb0, 8 * nn);
    disk_alloc(gradient, 8 * 3 * R);
    disk_alloc(step, 8 * R);
    disk_alloc(history, 8 * (2 * int64_t{iterations > 0 ? iterations : 0} + 1) * R);
  }
  orthCno(S, Ca, hf::kScfCa0, n, n);
  if (restricted == 0) orthCno(S, Cb, hf::kScfCb0, n, n);
  if (master) std::printf(" it.       energy         change         gradient     change       time\n");

  ScfPasses run;
  run.final = iterations <= 1;
  int count = 0;
  for (int i = 0;; ++i) {
    scfDnn(Da, nullptr, Ca0, n, na);
    if (!closed) scfDnn(Db, nullptr, Cb0, n, nb);
    const bool diagonalise = i == 0 || run.final;

    timer("Fock Matrix", '-');
    if (closed)
      FJKrI(FJ, Fa, Da, V, n);
    else
      FJKuI(FJ, Fa, Fb, Da, Db, V, n);
    timer("Fock Matrix", '+');
    scfEnn(H, X, FJ, Fa, Fb, Fa, 1.0, Fb, Da, Db, D, enuc, e1, ej, ex, e, n, closed ? 1 : 0);

    double limit = 0.0;
    const double gmax =
        rotation_pass(Fa, Fb, Ca0, Cb0, ea, eb, gradient, step, history, &limit, &count, n, na, nb, restricted,
                      diagonalise, i == 0);
    const double t = timer("SCF Equations", 't');
    if (end_scf_pass(&run, i, *e, gmax, &limit, t, nullptr, threshold, i + 2 == iterations)) break;
    scfXvo(step, Ca0, Cb0, n, 0, n, na, nb, restricted);
  }
  refuse_excited(run, ea, eb, n, na, nb, restricted);

  scfWnn(W, Fa, Fb, Ca0, Cb0, n, na, nb, restricted);
  orthCno(S, Ca0, Ca, n, keep != 0 ? na : n);
  if (restricted == 0) orthCno(S, hf::kScfCb0, Cb, n, keep != 0 ? nb : n);
  if (master) {
    disk_free(history);
    disk_free(step);
    disk_free(gradient);
    disk_free(hf::kScfCb0);
    disk_free(hf::kScfCa0);
  }
  timer("SCF Equations", '+');
  for (const char* t : kTimers) timer(t, 'r');
}

}  // namespace qv
