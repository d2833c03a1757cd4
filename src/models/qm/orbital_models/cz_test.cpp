// Cz test driver: the canonical orbitals of F, the atom-pair weights of the
// distance window, then by t the classical localisations, the check of the
// rotation functional or its Newton runs, each reported by orbital energies,
// coefficients and atomic populations.
// Tests: tests/decks/model_energies/orbital_bench_rows.py (print 1200-1203).
#include "models/qm/orbital_models/cz_test.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "models/qm/density_models/coefficient_routines.hpp"
#include "models/qm/orbital_models/bond_orbital_utilities.hpp"
#include "models/qm/orbital_models/pair_localisation.hpp"
#include "models/qm/rotations/block_localisation.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/population_localisation.hpp"

namespace qv {
namespace {

// Runs one orbital localisation experiment on a Fock matrix and prints each stage. Every route
// starts from the eigenvectors of a copy of F and a pair-weight matrix z, which the master alone
// refills when a distance window is set. C is then turned in place, so each stage starts from the
// orbitals the previous one left. Printing sits on the master, while the diagonalisation and the
// optimisers are entered by every process. Routes 2 and 3 prepare C differently and meet in the
// same joint run at the end.
constexpr double kThreshold = 0x1p-16;
constexpr int kJointIterations = 128;

// Master: energies, orbitals and populations of m orbitals after ordering.
void report(const char* e, const char* c, const double* energies, const double* C, const int32_t* offsets, int natoms,
            int m) {
  const int N = offsets[natoms];
  std::vector<double> P(int64_t{natoms} * m);
  std::printf("%s\n", e);
  if (m > 0) prmat(energies, 1, m, 0);
  std::printf("%s\n", c);
  prmat(C, N, m, 0);
  qm_pop(P.data(), C, offsets, natoms, m);
  std::printf("c:\n");
  prmat(P.data(), natoms, m, 0);
  std::fflush(stdout);
}

// Master: the shells of the atom blocks for the shell localisation; a block
// whose size is not a square has no shells, and the run ends naming it.
int shells(int32_t* list, const int32_t* offsets, int natoms) {
  const int count = qm_t_mn(list, offsets, natoms);
  if (count >= 0) return count;
  for (int a = 0; a < natoms; ++a) {
    const int n = offsets[a + 1] - offsets[a];
    // Rounding to the nearest integer keeps an inexact square root from failing a true square: 9
    // functions give l = 3 and pass, while 6 give l = 2 and stop the run, since 2 * 2 != 6.
    const int l = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
    if (l * l != n)
      stopf(" QM bench: Cz test: atom %d has %d functions, not a square (1, 4, 9, ..): no shells\n", a + 1, n);
  }
  stopf(" QM bench: Cz test: the atom blocks have no shell list\n");
}

}  // namespace

void qm_t_Cz_test(const double* F, const double* xyz, const int32_t* offsets, const double* penalty,
                  const double* distance, int No, int natoms, int t) {
  const int N = offsets[natoms];
  const int64_t nn = packed_size(N);
  const double d0 = distance[0], d1 = distance[1];
  // W is a working copy because F is const and is needed again by the later runs. z starts at 1
  // for every pair, so without a distance window (d0 <= 0) all pairs weigh the same.
  std::vector<double> W(F, F + nn), C(int64_t{N} * N), e(N), e2(N), z(packed_size(natoms), 1.0);
  if (master) {
    std::printf("\n\n No = %d  N = %d\n", No, N);
    std::printf(" w = %12.6lf\n", penalty[0]);
    std::printf(" r = %10.6lf,%9.6lf\n", d0, d1);
  }
  diagonalize(W.data(), C.data(), e.data(), N);
  if (master) {
    std::printf("e:\n");
    prmat(e.data(), 1, N, 0);
    std::printf("C:\n");
    prmat(C.data(), N, N, 0);
    std::printf(" E0 = %15.8lf\n", sumn(e.data(), No));
    if (d0 > 0) {
      qm_n3_O1(z.data(), xyz, nullptr, natoms, d0, d1);
      std::printf("z:\n");
      prmat(z.data(), natoms, 0, 0);
    }
    std::fflush(stdout);
  }
  if (t == 0) {
    if (!master) return;
    prloc(C.data(), C.data(), offsets, N, No, natoms);
    // Works in place on the occupied columns, so the two prloc reports around it compare the same
    // No orbitals before and after.
    loc4(C.data(), nullptr, offsets, natoms, No, 256, 0x1p-32);
    prloc(C.data(), C.data(), offsets, N, No, natoms);
    std::vector<int32_t> list(4 * int64_t{natoms} + 1);
    const int count = shells(list.data(), offsets, natoms);
    std::printf("m:\n");
    primat(list.data(), count + 1, 1, 0);
    localize(C.data(), C.data(), list.data(), N, No, count);
    return;
  }
  if (t == 1) {
    qm_t_fCCz_test(C.data(), F, z.data(), offsets, No, -1, 1.0, natoms);
    return;
  }
  if (t == 2) {
    qm_t_fCCz_opt2_penalty(C.data(), z.data(), offsets, No, natoms);
    qm_t_F_ord(F, C.data(), e2.data(), N, No);
    if (master) report("eo:", "Co:", e2.data(), C.data(), offsets, natoms, No);
    // The columns of C lie one after another with N entries each, so the virtual orbitals begin at
    // N * No. With N = 10 and No = 4 that is element 40. Both penalty runs stay inside their own
    // columns.
    double* Cv = C.data() + int64_t{N} * No;
    qm_t_fCCz_opt2_penalty(Cv, z.data(), offsets, N - No, natoms);
    // The penalty runs take no F, so the energies must be formed afterwards. The virtual ones go
    // behind the No occupied ones in e2.
    qm_t_F_ord(F, Cv, e2.data() + No, N, N - No);
    if (master) report("ev:", "Cv:", e2.data() + No, Cv, offsets, natoms, N - No);
  } else if (t == 3) {
    if (master) {
      // Discards the canonical orbitals: this route starts from the basis functions themselves, so
      // its result does not depend on the earlier diagonalisation.
      clear(C.data(), int64_t{N} * N, 0.0);
      idenm(C.data(), N, 1, 1.0);
    }
    // Passes -1 where the joint run below passes No, as the derivative check of route 1 does.
    qm_t_fCCz_opt2(C.data(), F, z.data(), offsets, N, -1, penalty[0], kThreshold, natoms, kJointIterations);
    qm_t_F_ord(F, C.data(), e2.data(), N, N);
    if (master) report("e:", "C:", e2.data(), C.data(), offsets, natoms, N);
  } else {
    return;
  }
  // Reached by routes 2 and 3 alone. It covers all N columns at once, so it continues from the
  // separately treated sets or from the result of the first coupling run.
  qm_t_fCCz_opt2(C.data(), F, z.data(), offsets, N, No, penalty[0], kThreshold, natoms, kJointIterations);
  qm_t_F_ord(F, C.data(), e2.data(), N, N);
  if (master) report("e:", "C:", e2.data(), C.data(), offsets, natoms, N);
}

}  // namespace qv
