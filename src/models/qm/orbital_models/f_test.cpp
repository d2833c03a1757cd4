// F test driver: E0 of F; atom-block rotations (start, refined or
// optimised); then by mode the Haa check, the rotated matrix, pair energies,
// or groups of strong couplings with their orbitals followed by the
// second-order energy (0, 1), rotation passes with localisation and pairwise
// orthogonalisation (2-7), or first-order iterations with iterative
// orthonormalisation (8-95). Whole matrices are printed up to 128 functions.
// Tests: tests/decks/model_energies/orbital_bench_rows.py (print 900-999).
#include "models/qm/orbital_models/f_test.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/block_printers.hpp"
#include "models/qm/orbital_models/atom_block_rotations.hpp"
#include "models/qm/orbital_models/coupling_groups.hpp"
#include "models/qm/orbital_models/sparse_orbital_kernels.hpp"
#include "models/qm/populations/n3_analyses.hpp"
#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Measures how closely sparse, atom-centred orbitals reproduce the occupied energy sum of F. One
// state object carries the matrices through the run: exact diagonalisation gives the reference E0,
// atom-block rotations R turn F into A, and groups of strong couplings in A supply new orbitals C.
// The later routes then alternate between rebuilding A from C and rotating C to reduce the
// occupied-virtual couplings. The first No columns of C are the occupied ones throughout these
// steps. Matrix products are collective, whereas most of the sparse steps and the printing run on
// the master, which broadcasts its rotation count so that all processes leave a loop together.
constexpr int kPrintLimit = 128;  // whole matrices are printed up to this size
// Passed to both first-order rotation builders, for the occupied-virtual step and for the
// localisation inside each set.
constexpr double kSmax = 0.0625;
constexpr int kPasses = 16, kSweeps = 16, kIterations = 128;

// State shared by the steps of one run. F and offsets are borrowed and must outlive it. A is
// packed; C, W and T are full n by n matrices stored by columns; R holds the atom blocks. A must
// be rebuilt by transformed after C changes, and W is overwritten there. E0 and E carry meaningful
// values on the master, which computes and prints them.
struct Ftest {
  const double* F;
  const int32_t* offsets;
  int n, No, Nv, natoms;
  bool small;
  std::vector<double> A, C, W, T, e, R;
  double E0 = 0.0, E = 0.0;
};

// The populations of the n orbitals on every atom, one line per atom.
void populations(const Ftest& t) { qm_n3_Cpop(t.C.data(), t.offsets, t.natoms, t.n); }

// The format must take an int and then a double. The second number is zeros per nonzero element:
// 75 zeros among 100 values print 75 and 3.00.
void zero_count(const char* fmt, const double* v, int64_t size) {
  const int64_t z = nzero(v, size);
  std::printf(fmt, static_cast<int>(z), static_cast<double>(z) / static_cast<double>(size - z));
}

void sparsity(const Ftest& t, bool pops) {
  if (pops && t.small) populations(t);
  zero_count(" N0 = %d (%6.2lf)\n", t.C.data(), int64_t{t.n} * t.n);
  std::printf("log2(C):\n");
  print_log2(t.C.data(), t.n * t.n, 1, 64);
  std::fflush(stdout);
}

// A = C^T F C (collective).
void transformed(Ftest& t) {
  // The half product F C goes to W first. The second product writes packed storage, which is
  // enough because C^T F C is symmetric.
  multiply(t.F, t.C.data(), t.W.data(), t.n, t.n, t.n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(t.C.data(), t.W.data(), t.A.data(), t.n, t.n, t.n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
}

// S = C^T C - I and its largest element (collective; printed by the master).
void overlap_line(Ftest& t) {
  std::vector<double> S(packed_size(t.n));
  multiply(t.C.data(), t.C.data(), S.data(), t.n, t.n, t.n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (!master) return;
  // With the unit matrix removed, dS reports lost normalisation and lost orthogonality in one
  // number.
  add1m(S.data(), 0, t.n, -1.0);
  std::printf("\n dS = %14.12lf\n", absmax(S.data(), static_cast<int>(S.size())));
  if (t.small) {
    std::printf("S:\n");
    prmat(S.data(), t.n, 0, 4);
  }
  std::fflush(stdout);
}

// Master: G, e and E of the current A, their printout; returns thr.
double couplings(Ftest& t, std::vector<double>& G, double g0) {
  // Each occupied orbital i owns a run of Nv consecutive values, so element (a, i) sits at i * Nv
  // + a. The sparse rotation and the Nv by No printout use this same layout.
  G.assign(int64_t{t.No} * t.Nv, 0.0);
  for (int i = 0; i < t.No; ++i)
    for (int a = 0; a < t.Nv; ++a) G[int64_t{i} * t.Nv + a] = t.A[packed_index(i, t.No + a)];
  for (int k = 0; k < t.n; ++k) t.e[k] = t.A[packed_index(k, k)];
  // The sum of the occupied diagonal elements of A is the energy of the current orbitals, provided
  // they are orthonormal.
  t.E = sumn(t.e.data(), t.No);
  const double gmax = absmax(G.data(), static_cast<int>(G.size()));
  std::printf("  E = %15.8lf\n", t.E);
  std::printf(" dE = %15.8lf\n", t.E - t.E0);
  std::printf(" g = %10.8lf\n", gmax);
  if (t.small) {
    std::printf("F:\n");
    prmat(t.A.data(), t.n, 0, 4);
    std::printf("Fvo:\n");
    prmat(G.data(), t.Nv, t.No, 0);
    std::printf("log2(Fvo):\n");
    print_log2(G.data(), t.Nv, t.No, 32);
  }
  std::printf("log2(Fvo):\n");
  print_log2(G.data(), t.No * t.Nv, 1, 32);
  std::fflush(stdout);
  // The threshold follows the largest coupling down, so the strong couplings are treated first,
  // and it stops at g0. With g0 = 0.001, a largest coupling of 0.08 gives 0.01, while 0.004 gives
  // 0.0005 and is raised to 0.001.
  return std::fmax(gmax / 8.0, g0);
}

// Expects A to hold F in the basis rotated by R, so qm_t_Haa has to run before it.
void print_rotations(const Ftest& t) {
  if (!t.small) return;
  qm_ca_print(t.R.data(), nullptr, t.offsets, t.natoms);
  std::printf("F:\n");
  prnmat(t.A.data(), t.offsets, t.offsets, t.n, 0, 6);
  std::fflush(stdout);
}

// Uses C as storage for the pair energies and so destroys the orbitals; the caller returns right
// after it. The same matrix is printed before and after the same-atom pairs are overwritten.
void pair_energies(Ftest& t) {
  const int n = t.n;
  qm_t_eaa(t.C.data(), t.A.data(), n);
  std::printf("\neij:\n");
  prnmat(t.C.data(), t.offsets, t.offsets, n, n, 6);
  // Gives every off-diagonal pair within one atom the fixed value 8.0 before sorting, so these
  // pairs no longer enter the order by their own energy. Diagonal elements keep their value.
  for (int a = 0; a < t.natoms; ++a)
    for (int i = t.offsets[a]; i < t.offsets[a + 1]; ++i)
      for (int j = t.offsets[a]; j < t.offsets[a + 1]; ++j)
        if (i != j) t.C[i + int64_t{n} * j] = 8.0;
  std::printf("\neij:\n");
  prnmat(t.C.data(), t.offsets, t.offsets, n, n, 6);
  std::vector<int32_t> order(int64_t{n} * n), tmp(int64_t{n} * n), pairs(2 * int64_t{n} * n + 2 * n);
  ivsort(t.C.data(), order.data(), tmp.data(), n * n);
  qm_t_oeaa(t.C.data(), pairs.data(), order.data(), n);
  std::fflush(stdout);
}

// Master: the groups of strong couplings of A and their orbitals in C.
void groups(Ftest& t, double g0) {
  const int n = t.n;
  // The first call has null outputs and serves to size the list. The second must repeat the same
  // flag, fraction and floor, or the count would not fit what is written.
  const int LF = qm_t_ijF(t.A.data(), nullptr, nullptr, nullptr, t.offsets, 1, 0.25, 0x1p-6, t.natoms);
  std::printf("LF = %d\n", LF);
  std::vector<int32_t> list(LF), off(n + 1), order(n), members(n), goff(n + 1), slots(n), tmp(n);
  qm_t_ijF(t.A.data(), list.data(), off.data(), order.data(), t.offsets, 1, 0.25, 0x1p-6, t.natoms);
  qm_t_ijF_print(t.A.data(), list.data(), off.data(), order.data(), 1, n);
  const int ng = qm_t_nijF(members.data(), goff.data(), list.data(), off.data(), order.data(), n);
  std::printf("\n\n");
  print_ij(members.data(), goff.data(), ng, 3);
  int32_t nnc = 0;
  // The same helper that sizes R from the atom offsets sizes the group eigenvectors here, with
  // groups in place of atoms.
  qm_nca(&nnc, nullptr, goff.data(), ng);
  std::printf("nnc=%d\n", nnc);
  std::vector<double> Cg(nnc);
  qm_t_eij(t.A.data(), Cg.data(), t.e.data(), members.data(), goff.data(), ng);
  std::printf("e:\n");
  prmat(t.e.data(), n, 1, 0);
  // Sorts an index list and leaves e in slot order, because members, goff and Cg refer to the
  // slots as they stand.
  ivsort(t.e.data(), slots.data(), tmp.data(), n);
  for (int k = 0; k < n; ++k) std::printf(" %3d %12.8lf\n", slots[k] + 1, t.e[slots[k]]);
  t.E = 0.0;
  // The No lowest group eigenvalues count as occupied, whichever groups they come from, so a group
  // may contribute several orbitals or none.
  for (int k = 0; k < t.No; ++k) t.E += t.e[slots[k]];
  std::printf("  E = %15.8lf\n", t.E);
  std::printf(" dE = %15.8lf\n", t.E - t.E0);
  // Replaces the exact eigenvectors in C. Taking the columns in sorted order puts the occupied
  // orbitals first, which the later split at column No depends on. R brings them back to the
  // original basis, so the next A can be formed with the unrotated F.
  qm_t_BCij(t.C.data(), t.R.data(), Cg.data(), t.offsets, members.data(), goff.data(), slots.data(), ng);
  if (t.small) {
    std::printf("C:\n");
    prmat(t.C.data(), n, n, 0);
  }
  std::printf(" g0 = %10.8lf\n s0 = %10.8lf\n c0 = %10.8lf\n", g0, g0, 0.5 * g0);
  std::fflush(stdout);
}

// Works in three stages: occupied-virtual rotations until none is left or kPasses is reached,
// localisation inside each set, then one round of pairwise orthogonalisation. The overlap error is
// printed after each stage, so the loss and recovery of orthogonality can be followed.
void rotation_passes(Ftest& t, int mode, double g0) {
  const int n = t.n, No = t.No, Nv = t.Nv;
  const double zc = 0.5 * g0;
  double* Co = t.C.data();
  double* Cv = t.C.data() + int64_t{n} * No;
  std::vector<double> G;
  for (int pass = 0; pass < kPasses; ++pass) {
    if (master) sparsity(t, true);
    transformed(t);
    int32_t Nt = 0;
    if (master) {
      const double thr = couplings(t, G, g0);
      // Mode 7 rotates from the full matrix A and skips the cut with zc and the renormalisation.
      // The other modes work from the coupling block G and the diagonal energies e.
      if (mode == 7) {
        Nt = qm_t_rotFvo(t.C.data(), t.A.data(), n, No, thr);
      } else {
        qm_t_zerCnN(t.C.data(), t.offsets, n, n, zc);
        Nt = qm_t_rotGvo(t.C.data(), G.data(), t.e.data(), t.offsets, n, No, thr, zc);
        // Comes last because both the cut and the rotations before it may change column lengths.
        qm_t_normCNN(t.C.data(), n, n);
      }
      std::printf("\n Nt = %d\n\n", Nt);
      std::fflush(stdout);
    }
    // The count is known to the master alone. Without this broadcast the other processes would
    // stay in the loop and wait in the next collective product after the master had left.
    mpi_message(&Nt, 1, kMsgInt32, 0, 'b');
    if (Nt == 0) break;
  }
  overlap_line(t);
  if (master) {
    // Both sweep loops live entirely on the master, so their early exits need no message. Each set
    // is mixed within itself, which leaves the occupied-virtual split alone.
    for (int s = 0; s < kSweeps; ++s) {
      const int Nt = qm_t_loc4C(Co, t.offsets, t.natoms, No, g0, zc);
      std::printf(" o: Nt = %d\n", Nt);
      std::fflush(stdout);
      if (Nt == 0) break;
    }
    for (int s = 0; s < kSweeps; ++s) {
      const int Nt = qm_t_loc4C(Cv, t.offsets, t.natoms, Nv, g0, zc);
      std::printf(" v: Nt = %d\n", Nt);
      std::fflush(stdout);
      if (Nt == 0) break;
    }
    sparsity(t, true);
  }
  overlap_line(t);
  std::vector<double> Svv(packed_size(Nv)), Sov(int64_t{No} * Nv), Soo(packed_size(No));
  // The three overlaps cannot be formed together up front. Each step changes orbitals that enter
  // the next, so Sov is computed after the virtual set has been treated and Soo after the occupied
  // set has been treated against the virtual one.
  multiply(Cv, Cv, Svv.data(), Nv, n, Nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) std::printf(" vv: Ns = %d\n", qm_t_orthSoo1(Cv, Svv.data(), t.offsets, n, Nv, zc, zc));
  multiply(Cv, Co, Sov.data(), Nv, n, No, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master) std::printf(" ov: Ns = %d\n", qm_t_orthSov1(Co, Cv, Sov.data(), t.offsets, n, No, zc, zc, Nv));
  multiply(Co, Co, Soo.data(), No, n, No, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    std::printf(" oo: Ns = %d\n", qm_t_orthSoo1(Co, Soo.data(), t.offsets, n, No, zc, zc));
    sparsity(t, false);
  }
  overlap_line(t);
}

// Treats the occupied set first, then the virtual set against it, then the virtual set within
// itself. That is the reverse of the order in rotation_passes, and here the virtual columns are
// passed first in the mixed step. It is called on every process.
void orthonormalise(Ftest& t, double s0, double zc) {
  double* Co = t.C.data();
  double* Cv = t.C.data() + int64_t{t.n} * t.No;
  qm_t_orthSooNN(Co, t.offsets, t.n, t.No, s0, zc);
  qm_t_orthSovNN(Cv, Co, t.offsets, t.n, t.Nv, t.No, s0, zc);
  qm_t_orthSooNN(Cv, t.offsets, t.n, t.Nv, s0, zc);
}

// Each iteration applies a first-order occupied-virtual correction, restores orthonormality,
// applies a first-order localisation inside each set and restores orthonormality again. Such
// corrections are not exact rotations, so skipping a repair would let the overlap error build up.
void first_order_iterations(Ftest& t, double g0) {
  const int n = t.n, No = t.No, Nv = t.Nv;
  const double s0 = g0, zc = 0.5 * g0;
  double* Co = t.C.data();
  double* Cv = t.C.data() + int64_t{n} * No;
  std::vector<double> G, X(int64_t{n} * n), P(int64_t{n} * t.natoms);
  for (int it = 0; it < kIterations; ++it) {
    if (master) {
      std::printf("\n It = %3d\n", it);
      if (t.small) populations(t);
      qm_t_CnNN(P.data(), t.C.data(), t.offsets, t.natoms, n);
      // P has natoms values per orbital with the occupied orbitals first, so the virtual part
      // begins at No * natoms. For 4 occupied orbitals on 3 atoms that is element 12.
      zero_count(" N0 = %8d (%6.2lf)\n", P.data(), int64_t{No} * t.natoms);
      zero_count(" N0 = %8d (%6.2lf)\n", P.data() + int64_t{No} * t.natoms, int64_t{Nv} * t.natoms);
      std::printf("log2(Co):\n");
      print_log2(P.data(), No * t.natoms, 1, 64);
      std::printf("log2(Cv):\n");
      print_log2(P.data() + int64_t{No} * t.natoms, Nv * t.natoms, 1, 64);
    }
    transformed(t);
    int32_t Nt = 0;
    if (master) {
      const double thr = couplings(t, G, g0);
      Nt = qm_t_xrotFvo(X.data(), t.A.data(), n, No, thr, kSmax);
      std::printf("\n Nt = %d\n\n", Nt);
      if (t.small) {
        std::printf("Xvo:\n");
        prmat(X.data(), Nv, No, 0);
      }
      std::fflush(stdout);
    }
    mpi_message(&Nt, 1, kMsgInt32, 0, 'b');
    // Leaves before C is touched, so the final orbitals are the ones whose couplings were just
    // printed.
    if (Nt == 0) break;
    // Adds Cv X to Co, since the last factor of 1.0 keeps the old content. Cv gets no matching
    // change here; orthonormalise brings it into line with the new occupied set.
    multiply(Cv, X.data(), Co, n, Nv, No, 1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
    if (master) {
      qm_t_zerCnN(t.C.data(), t.offsets, n, n, zc);
      qm_t_normCNN(t.C.data(), n, n);
    }
    overlap_line(t);
    orthonormalise(t, s0, zc);
    overlap_line(t);
    // Occupied orbitals first, then virtual ones. X is reused for both sets and fits because
    // neither No nor Nv exceeds n.
    for (int set = 0; set < 2; ++set) {
      double* Cs = set == 0 ? Co : Cv;
      const int m = set == 0 ? No : Nv;
      if (master) {
        const int nt = qm_t_xloc4C(X.data(), Cs, t.offsets, t.natoms, m, g0, kSmax);
        std::printf("%s: max = %10.8lf nt = %8d\n", set == 0 ? "Xoo" : "Xvv", absmax(X.data(), m * m), nt);
        if (t.small) prmat(X.data(), m, m, 4);
        std::fflush(stdout);
        // The product below adds T X to Cs, so it needs the old columns in separate storage.
        // Reading and updating Cs at once would mix old and new values.
        copy(t.T.data(), Cs, int64_t{n} * m);
      }
      multiply(t.T.data(), X.data(), Cs, n, m, m, 1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
    }
    if (master) {
      qm_t_zerCnN(t.C.data(), t.offsets, n, n, zc);
      qm_t_normCNN(t.C.data(), n, n);
    }
    overlap_line(t);
    orthonormalise(t, s0, zc);
    overlap_line(t);
  }
  if (master && t.small) {
    std::printf("C:\n");
    prmat(t.C.data(), n, n, 0);
    std::fflush(stdout);
  }
}

// Rebuilds A from the final C and adds the second-order energy of the remaining occupied-virtual
// couplings to E. The difference from E0 then shows the error left after that correction.
void final_e2(Ftest& t) {
  transformed(t);
  if (!master) return;
  if (t.small) {
    std::printf("F:\n");
    prmat(t.A.data(), t.n, 0, 0);
  }
  double E2 = 0.0;
  qm_t_E2vo(&E2, t.A.data(), t.No, t.n);
  std::printf(" E2 = %15.8lf\n", E2);
  std::printf("  E = %15.8lf\n", t.E + E2);
  std::printf(" dE = %15.8lf\n", t.E + E2 - t.E0);
  std::fflush(stdout);
}

}  // namespace

// Modes are sorted out in the order of the work they need: 0 and 97 return before the rotations
// are refined, 98, 99 and 96 before the groups are built. Modes 2 to 6 differ from one another
// merely by parity, which selects how R is improved, and so do the modes that reach the
// first-order iterations.
void qm_t_Ftest(const double* F, const int32_t* offsets, int No, int natoms, int mode, double wa, double wc,
                double g0) {
  Ftest t;
  t.F = F;
  t.offsets = offsets;
  t.n = offsets[natoms];
  t.No = No;
  t.Nv = t.n - No;
  t.natoms = natoms;
  t.small = t.n <= kPrintLimit;
  const int n = t.n;
  int32_t M = 0, L = 0;
  qm_nca(&M, &L, offsets, natoms);
  if (master) {
    std::printf("\n N = %3d  No = %3d Nv = %3d\n M = %3d\n L = %3d\n", n, No, t.Nv, M, L);
    std::printf(" wa = %12.10lf\n wc = %12.10lf\n", wa, wc);
    if (t.small) {
      std::printf("F:\n");
      prnmat(F, offsets, offsets, n, 0, 6);
    }
  }
  // A starts as a copy because F is const and later steps need it unchanged. After the
  // diagonalisation A is scratch until qm_t_Haa or transformed fills it again.
  t.A.assign(F, F + packed_size(n));
  t.C.assign(int64_t{n} * n, 0.0);
  t.W.assign(int64_t{n} * n, 0.0);
  t.T.assign(int64_t{n} * n, 0.0);
  t.e.assign(n, 0.0);
  t.R.assign(M, 0.0);
  diagonalize(t.A.data(), t.C.data(), t.e.data(), n);
  if (master) {
    t.E0 = sumn(t.e.data(), No);
    std::printf(" E0 = %15.8lf\n", t.E0);
    std::fflush(stdout);
    // This starting R is needed by every route below: mode 0 tests with it, mode 97 prints its
    // effect, and the others improve it.
    qm_t_c0Haa(t.R.data(), F, offsets, natoms, 256, 0x1p-24);
  }
  if (mode == 0) {
    if (master) qm_t_fHaa_test(t.R.data(), F, offsets, natoms, wa, wc);
    // C still holds the exact eigenvectors, so A comes out diagonal apart from rounding and the
    // final energies can be compared directly with E0.
    t.E = t.E0;
    final_e2(t);
    return;
  }
  if (mode == 97) {
    if (!master) return;
    qm_t_Haa(t.A.data(), F, t.R.data(), offsets, natoms);
    print_rotations(t);
    return;
  }
  // Odd modes such as 1, 3 or 99 refine R on the master without wa and wc. Even modes such as 2, 4
  // or 98 call the weighted optimisation on every process.
  if (mode % 2 == 1) {
    if (master) qm_t_c1Haa(t.R.data(), F, offsets, natoms, 256, 256, 0x1p-32);
  } else {
    qm_t_fHaa_opt2(t.R.data(), F, offsets, natoms, 128, wa, wc, 0x1p-32);
  }
  if (master) {
    qm_t_Haa(t.A.data(), F, t.R.data(), offsets, natoms);
    print_rotations(t);
  }
  if (mode == 98 || mode == 99) {
    if (master) pair_energies(t);
    return;
  }
  if (mode == 96) return;
  // Changes C, e and E on the master alone; the products that follow take their input from there.
  if (master) groups(t, g0);
  if (mode == 1) {
    final_e2(t);
  } else if (mode <= 7) {
    rotation_passes(t, mode, g0);
  } else {
    first_order_iterations(t, g0);
  }
}

}  // namespace qv
