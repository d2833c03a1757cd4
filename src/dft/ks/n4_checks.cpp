// Finite-difference checks of the DFT_N4 Coulomb and exchange derivative
// builders. Not called by any driver: started by hand on a record store
// that a DFT_N4 calculation has left.
#include "dft/ks/n4_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/ks/n4_dispersion.hpp"
#include "dft/ks/n4_dispersion_derivatives.hpp"
#include "dft/ks/n4_exchange_correlation.hpp"
#include "dft/ks/records.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/one_electron_gradient.hpp"

namespace qv {
namespace {

// Builds each analytic derivative once at the starting geometry or density, then rebuilds the
// differentiated quantity at displaced points and prints the discrepancy. The second-derivative
// and derivative-matrix tests bind a pair of builders as lambdas for n4_second_derivative_check or
// n4_matrix_check; the tests of the C6 potential, gradient and response carry their own loops.
// Data pass through scratch records that the master fills and reads back, while every process
// enters the builders. The molecule record is shared state: it holds a displaced nucleus during a
// build and gets the saved coordinate back before the next coordinate's turn.
constexpr double kNuclearStep = 1e-4;
// Belongs to kNuclearStep and also to kDensityStep in dfn4_F1C6_test; a step changed without it
// scales the quotients wrongly. A gradient difference of 3e-5 between the two sides gives 3e-5 *
// 5000 = 0.15.
constexpr double kInverseTwoSteps = 5000.0;  // 1 / (2 kNuclearStep)

// Overwrites the first count doubles of an existing record. Builders that add to their record need
// this first, or what an earlier build left would show up as a false discrepancy.
void write_zeros(const char* name, int64_t count) {
  const std::vector<double> zero(count, 0.0);
  disk_write(name, 0, zero.data(), 8 * count);
}

// Master: sets coordinate c of the block and writes the geometry to the
// molecule record.
void place(MoleculeBlock* mol, const char* molecule, int c, double value) {
  // The builders find the geometry by record name, so a displacement takes effect only once the
  // changed block has been written back.
  mol->xyz[c] = value;
  wrmol(molecule, mol);
}

}  // namespace

// Both builders are collective, so every process must call this. For two atoms it costs one
// Hessian build and twelve gradient builds, two for each of the six coordinates.
double n4_second_derivative_check(const char* molecule, const CheckBuild& analytic, const CheckBuild& gradient) {
  MoleculeBlock* mol = nullptr;
  int32_t n3 = 0;
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    n3 = 3 * mol->natom;
  }
  // Workers still hold n3 = 0 here, so nh is meaningful on the master alone, which is also the
  // only process to use it. Two atoms give n3 = 6 and nh = 21.
  const int64_t nh = int64_t{n3} * (n3 + 1) / 2;
  std::vector<double> H, q, d;
  if (master) {
    // The lower bound of one element keeps a molecule without atoms from asking for a record of
    // zero length.
    disk_alloc(ks::kCheckG, 8 * std::max<int64_t>(n3, 1));
    disk_alloc(ks::kCheckH, 8 * std::max<int64_t>(nh, 1));
    write_zeros(ks::kCheckH, nh);
  }
  // The workers need n3 as their loop bound: with 0 they would skip the gradient builds below, and
  // the collective calls would no longer match the master's.
  mpi_message(&n3, 1, kMsgInt32, 0, 'b');
  analytic(ks::kCheckH);
  double largest = 0.0;
  if (master) {
    H.resize(nh);
    q.resize(int64_t{n3} * n3);
    d.resize(n3);
    disk_read(ks::kCheckH, 0, H.data(), 8 * nh);
    std::printf("H:\n");
    prmat(H.data(), n3, 0, 0);
    std::printf("d:\n");
  }
  std::vector<double> gp(n3), gm(n3);
  for (int i = 0; i < n3; ++i) {
    const double x = master ? mol->xyz[i] : 0.0;
    for (int side = 0; side < 2; ++side) {
      if (master) {
        place(mol, molecule, i, side == 0 ? x + kNuclearStep : x - kNuclearStep);
        // Cleared for each side, because gradient adds to its record; otherwise the minus side
        // would contain the plus side too.
        write_zeros(ks::kCheckG, n3);
      }
      gradient(ks::kCheckG);
      if (master) disk_read(ks::kCheckG, 0, (side == 0 ? gp : gm).data(), 8 * int64_t{n3});
    }
    // Workers may leave the pass only here, after both collective builds.
    if (!master) continue;
    // Puts back the saved value instead of adding the step again, so no rounding error builds up
    // from one coordinate to the next.
    place(mol, molecule, i, x);
    double row = 0.0;
    for (int c = 0; c < n3; ++c) {
      // Row i belongs to the displaced coordinate, column c to the gradient component that answers
      // it.
      q[int64_t{i} * n3 + c] = (gp[c] - gm[c]) * kInverseTwoSteps;
      // H is a packed lower triangle, so the larger index must come first. The pairs (2,1) and
      // (1,2) both lead to element 2*3/2 + 1 = 4.
      const double h = H[i >= c ? int64_t{i} * (i + 1) / 2 + c : int64_t{c} * (c + 1) / 2 + i];
      d[c] = h - q[int64_t{i} * n3 + c];
      row = std::max(row, std::fabs(d[c]));
    }
    prmat(d.data(), 1, n3, 0);
    std::printf("max=%5.0e\n", row);
    largest = std::max(largest, row);
  }
  if (master) {
    // Line r, column c: the quotient of gradient component r for coordinate c.
    std::printf("H:\n");
    prmat(q.data(), n3, n3, 0);
    disk_free(ks::kCheckH);
    disk_free(ks::kCheckG);
    arena_free(mol);
  }
  return largest;
}

// Follows the plan of n4_second_derivative_check, with a packed matrix per coordinate and spin in
// place of one row of numbers.
double n4_matrix_check(const char* molecule, int64_t n, int closed, double factor, const MatrixCheckNames& names,
                       const CheckMatrixBuild& analytic, const CheckMatrixBuild& matrix,
                       const std::function<void()>& start) {
  const int64_t np = n * (n + 1) / 2;
  // g is the length of one coordinate's block, alpha followed by beta. For n = 4, np is 10 and g
  // is 10 closed-shell or 20 open-shell.
  const int64_t g = closed != 0 ? np : 2 * np;
  // The beta half is compared only for open shells with a beta record; a closed-shell call may
  // still name one for the builder to fill.
  const bool two = closed == 0 && names.analyticB != nullptr;
  MoleculeBlock* mol = nullptr;
  int32_t n3 = 0;
  std::vector<double> A;
  if (master) {
    mol = rdmol(0, names.geometry);
    n3 = 3 * mol->natom;
    // One buffer holds the n3 analytic blocks and, behind them, two blocks for the plus and minus
    // sides.
    A.assign(int64_t{n3} * g + 2 * g, 0.0);
    disk_alloc(names.analyticA, 8 * std::max<int64_t>(int64_t{n3} * np, 1));
    write_zeros(names.analyticA, int64_t{n3} * np);
    if (names.analyticB != nullptr) {
      disk_alloc(names.analyticB, 8 * std::max<int64_t>(int64_t{n3} * np, 1));
      write_zeros(names.analyticB, int64_t{n3} * np);
    }
  }
  analytic(names.analyticA, names.analyticB);
  if (master) {
    for (int i = 0; i < n3; ++i) {
      disk_read(names.analyticA, 8 * i * np, A.data() + int64_t{i} * g, 8 * np);
      if (two) disk_read(names.analyticB, 8 * i * np, A.data() + int64_t{i} * g + np, 8 * np);
    }
    // The analytic matrices now live in A, so their records can go before those of the displaced
    // matrices are made.
    if (names.analyticB != nullptr) disk_free(names.analyticB);
    disk_free(names.analyticA);
    disk_alloc(names.matrixA, 8 * np);
    if (names.matrixB != nullptr) disk_alloc(names.matrixB, 8 * np);
  }
  mpi_message(&n3, 1, kMsgInt32, 0, 'b');
  // Runs at the undisplaced geometry, after the matrix records exist, so a hook may use them as
  // targets.
  if (start) start();
  double largest = 0.0;
  double* const plus = master ? A.data() + int64_t{n3} * g : nullptr;
  double* const minus = master ? plus + g : nullptr;
  for (int i = 0; i < n3; ++i) {
    const double x = master ? mol->xyz[i] : 0.0;
    for (int side = 0; side < 2; ++side) {
      if (master) place(mol, molecule, i, side == 0 ? x + kNuclearStep : x - kNuclearStep);
      // No clearing precedes this call: matrix has to replace what its records hold. A builder
      // that adds must clear them itself, as the lambda in dfn4_FxC6_test does.
      matrix(names.matrixA, names.matrixB);
      if (!master) continue;
      double* const f = side == 0 ? plus : minus;
      disk_read(names.matrixA, 0, f, 8 * np);
      if (two) disk_read(names.matrixB, 0, f + np, 8 * np);
      // Brings the displaced matrices to the scale of the analytic ones, for builders whose
      // analytic side already contains the factor.
      for (int64_t k = 0; k < g; ++k) f[k] *= factor;
    }
    if (!master) continue;
    place(mol, molecule, i, x);
    const double* const a = A.data() + int64_t{i} * g;
    double worst = 0.0;
    for (int64_t k = 0; k < g; ++k) {
      // Overwrites the plus block in place, which is harmless because the next coordinate reads
      // both sides afresh.
      plus[k] = a[k] - (plus[k] - minus[k]) * kInverseTwoSteps;  // the discrepancy
      worst = std::max(worst, std::fabs(plus[k]));
    }
    std::printf("%s(%d):\n", names.labelA, i + 1);
    prmat(a, static_cast<int>(n), 0, 0);
    if (two) {
      std::printf("%s(%d):\n", names.labelB, i + 1);
      prmat(a + np, static_cast<int>(n), 0, 0);
    }
    std::printf("max=%5.0e\n", worst);
    prmat(plus, static_cast<int>(n), 0, 0);
    if (two) prmat(plus + np, static_cast<int>(n), 0, 0);
    largest = std::max(largest, worst);
  }
  if (master) {
    // Records go in the reverse order of their making: the hook's scratch record came last and
    // leaves first.
    if (names.scratch != nullptr) disk_free(names.scratch);
    if (names.matrixB != nullptr) disk_free(names.matrixB);
    disk_free(names.matrixA);
    arena_free(mol);
  }
  return largest;
}

// The returned maximum is dropped, so the printed matrices and row maxima are the whole result of
// this test.
void dfn4_ExyJ_test(const char* density, const char* molecule, const char* basis, double cutoff) {
  n4_second_derivative_check(
      molecule, [&](const char* h) { dfn4_ExyJ(h, density, molecule, basis, cutoff); },
      [&](const char* gr) { dfn4_ExJ(gr, density, molecule, basis, cutoff); });
}

// The table record must exist beforehand, made by a dfn4_FK call with estimate set, because both
// exchange builders read it. It stays the same through all displacements, while the pair threshold
// is computed anew in each build.
void dfn4_ExyK_test(const char* densityA, const char* densityB, const char* table, const char* molecule,
                    const char* basis, double factor, double cutoff, const ExchangeAttenuation* attenuation,
                    int closed) {
  n4_second_derivative_check(
      molecule,
      [&](const char* h) {
        dfn4_ExyK(h, densityA, densityB, table, molecule, basis, factor, cutoff, attenuation, closed);
      },
      [&](const char* gr) {
        dfn4_ExK(gr, densityA, densityB, table, molecule, basis, factor, cutoff, attenuation, closed);
      });
}

void dfn4_FxJ_test(const char* density, const char* molecule, const char* basis, int64_t n, double cutoff) {
  // The Coulomb matrix has no spin parts, so the beta names are null, the lambdas ignore their
  // second argument and the check runs as a closed shell.
  const MatrixCheckNames names{ks::kCheckHx, nullptr, ks::kCheckH, nullptr, "H", "H"};
  n4_matrix_check(
      molecule, n, 1, 1.0, names, [&](const char* a, const char*) { dfn4_FxJ(a, density, molecule, basis, cutoff); },
      [&](const char* a, const char*) { dfn4_FJ(a, density, molecule, basis, 1, cutoff); });
}

void dfn4_FxK_test(const char* densityA, const char* densityB, const char* estimates, const char* table,
                   const char* molecule, const char* basis, const ExchangeAttenuation* attenuation, double factor,
                   double cutoff, int closed, int64_t n) {
  // Both spin records are named whatever the spin case, since the builders take two names; for a
  // closed shell the check reads only the alpha ones.
  const MatrixCheckNames names{ks::kCheckFax, ks::kCheckFbx, ks::kCheckFa, ks::kCheckFb, "Fa", "Fb"};
  n4_matrix_check(
      molecule, n, closed, factor, names,
      [&](const char* a, const char* b) {
        dfn4_FxK(a, b, densityA, densityB, table, molecule, factor, cutoff, basis, attenuation, closed);
      },
      // Stored estimates reused, contents replaced, factor 1: the check
      // applies the factor to what it reads back.
      [&](const char* a, const char* b) {
        dfn4_FK(a, b, densityA, densityB, estimates, table, 1.0, cutoff, molecule, basis, attenuation, 0, 1, closed,
                0);
      });
}

// The overlap derivatives are computed (FxSTV fills both records) but not
// compared; Hamiltonian code 0, no field matrices.
void dfn4_FxSTV_test(const char* molecule, const char* basis, const char* ecp, int64_t n, double cutoff) {
  // The second pair of names carries the overlap. With the closed flag set to 1, the check never
  // reads it back.
  const MatrixCheckNames names{ks::kCheckHx, ks::kCheckSx, ks::kCheckH, ks::kCheckS, "H", "H"};
  n4_matrix_check(
      molecule, n, 1, 1.0, names,
      [&](const char* h, const char* s) { FxSTV(molecule, basis, ecp, s, h, 0, cutoff, 0); },
      [&](const char* h, const char* s) {
        // The nuclear repulsion and the nuclear array are outputs that intSTV needs a place for;
        // nothing here looks at them.
        double enn = 0.0, nuclear[9] = {};
        const double no_field[3] = {0.0, 0.0, 0.0};
        intSTV(cutoff, molecule, ecp, basis, s, h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &enn,
               no_field, nuclear, 0);
      });
}

void dfn4_ExyXC_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                     const char* grid, const FunctionalDescriptor* functional, int closed) {
  n4_second_derivative_check(
      molecule,
      [&](const char* h) { dfn4_ExyXC(h, densityA, densityB, molecule, basis, grid, functional, closed, 0); },
      [&](const char* gr) { dfn4_ExXC(gr, densityA, densityB, molecule, basis, grid, functional, closed, 0); });
}

// The point weights follow the displaced nuclei: new weights, none stored,
// the grid not rebuilt.
void dfn4_FxXC_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                    const char* grid, const FunctionalDescriptor* functional, int closed, int64_t n) {
  const MatrixCheckNames names{ks::kCheckFax, ks::kCheckFbx, ks::kCheckFa, ks::kCheckFb, "Fa", "Fb"};
  n4_matrix_check(
      molecule, n, closed, 1.0, names,
      [&](const char* a, const char* b) {
        dfn4_FxXC(a, b, densityA, densityB, molecule, basis, grid, functional, closed, 0);
      },
      [&](const char* a, const char* b) {
        // The energies come along with the matrices and are not used by this check.
        double energies[3] = {0.0, 0.0, 0.0};
        dfn4_FXC(a, b, densityA, densityB, molecule, basis, grid, nullptr, nullptr, functional, energies, closed, 0,
                 1);
      });
}

void dfn4_ExyC6_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                     const char* grid, const FunctionalDescriptor* functional, int closed) {
  n4_second_derivative_check(
      molecule,
      [&](const char* h) { dfn4_ExyC6(h, densityA, densityB, molecule, basis, grid, functional, closed, 1, 0); },
      [&](const char* gr) { dfn4_ExC6(gr, densityA, densityB, molecule, basis, grid, functional, closed, 0); });
}

// Alpha matrices only, whatever the spin case. The point weights follow the
// displaced nuclei through "wg_tmp", which the first weights call makes.
void dfn4_FxC6_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                    const char* grid, const FunctionalDescriptor* functional, int closed, int64_t n) {
  const int64_t np = n * (n + 1) / 2;
  // Both labels name alpha because only that block is compared. The beta records are still made,
  // for the builders that take them.
  MatrixCheckNames names{ks::kCheckFax, ks::kCheckFbx, ks::kCheckFa, ks::kCheckFb, "Fa", "Fa"};
  names.geometry = molecule;
  names.scratch = ks::kCheckW;
  double energies[3] = {0.0, 0.0, 0.0}, e6 = 0.0;
  const auto weights = [&] {
    // Called for the weights it stores in kCheckW. It is also given the two matrix records as
    // targets, so their contents cannot be relied on afterwards.
    dfn4_FXC(ks::kCheckFa, ks::kCheckFb, densityA, densityB, molecule, basis, grid, ks::kCheckW, nullptr, functional,
             energies, closed, 0, 1);
  };
  // The skeleton gets closed = 1 to limit the comparison to alpha, while the builders receive the
  // caller's spin case.
  n4_matrix_check(
      molecule, n, 1, 1.0, names,
      [&](const char* a, const char* b) {
        dfn4_FxC6(a, b, densityA, densityB, molecule, basis, grid, functional, closed, 1, 0);
      },
      [&](const char* a, const char* b) {
        // The order matters: the weights for the displaced geometry come first, then the clearing
        // of the matrices that call was given, then the C6 potential, which reads the weights.
        weights();
        if (master) {
          write_zeros(a, np);
          write_zeros(b, np);
        }
        dfn4_FC6(a, b, densityA, densityB, molecule, basis, grid, ks::kCheckW, functional, &e6, nullptr, closed);
      },
      weights);
}

// The C6 potential against differences of the C6 energy in one packed
// density element at a time (closed shell: the total density is twice it).
void dfn4_FC6_test(const char* density, const char* molecule, const char* basis, const char* grid,
                   const char* weights, const FunctionalDescriptor* functional, int64_t n) {
  const int64_t np = n * (n + 1) / 2;
  std::vector<double> D, F;
  if (master) {
    D.resize(np);
    F.resize(np);
    disk_read(density, 0, D.data(), 8 * np);
    for (const char* r : {ks::kCheckDa, ks::kCheckDb, ks::kCheckFa, ks::kCheckFb}) disk_alloc(r, 8 * np);
    disk_write(ks::kCheckDa, 0, D.data(), 8 * np);
    disk_write(ks::kCheckDb, 0, D.data(), 8 * np);
    write_zeros(ks::kCheckFa, np);
    write_zeros(ks::kCheckFb, np);
  }
  double e6 = 0.0;
  // Returns the C6 energy of the density now in kCheckDa. The call is collective; the value counts
  // on the master, the only process that forms quotients from it.
  const auto energy = [&] {
    dfn4_FC6(ks::kCheckFa, ks::kCheckFb, ks::kCheckDa, ks::kCheckDb, molecule, basis, grid, weights, functional, &e6,
             nullptr, 1);
    return e6;
  };
  energy();
  if (master) {
    // F is read once, straight after the build that started from zeroed records; the later builds
    // serve only their energy.
    disk_read(ks::kCheckFa, 0, F.data(), 8 * np);
    std::printf("F:\n");
    prmat(F.data(), static_cast<int>(n), 0, 0);
  }
  for (int64_t r = 0; r < n; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      const int64_t k = r * (r + 1) / 2 + c;
      // An off-diagonal packed element stands for two matrix elements, so half the step gives the
      // same energy change per unit of F. With total density 2D, up - down is 2*2*1e-4*F on the
      // diagonal and 2*2*2*5e-5*F off it, both 4e-4*F.
      const double s = r == c ? 1e-4 : 5e-5;
      const double d = master ? D[k] : 0.0;
      if (master) {
        D[k] = d + s;
        disk_write(ks::kCheckDa, 0, D.data(), 8 * np);
      }
      const double up = energy();
      if (master) {
        D[k] = d - s;
        disk_write(ks::kCheckDa, 0, D.data(), 8 * np);
      }
      const double down = energy();
      if (!master) continue;
      // Restoring the copy in memory is enough, since the next pass writes the whole density again
      // before its first energy.
      D[k] = d;
      // Turns the difference of 4e-4*F into F: dividing by 2e-4 gives 2F, and the factor 0.5
      // removes the doubling of the density.
      const double value = (up - down) / 2e-4 * 0.5;
      std::printf("F(%2d,%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(c + 1), static_cast<int>(r + 1), value,
                  F[k] - value);
      std::fflush(stdout);
    }
  if (master)
    for (const char* r : {ks::kCheckFb, ks::kCheckFa, ks::kCheckDb, ks::kCheckDa}) disk_free(r);
}

// The C6 gradient against differences of the C6 energy, the point weights
// recomputed into "wg_tmp" at every displaced geometry.
void dfn4_ExC6_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                    const char* grid, const FunctionalDescriptor* functional, int closed, int64_t n) {
  const int64_t np = n * (n + 1) / 2;
  MoleculeBlock* mol = nullptr;
  int32_t n3 = 0;
  std::vector<double> ex;
  if (master) {
    mol = rdmol(0, molecule);
    n3 = 3 * mol->natom;
    ex.assign(n3, 0.0);
    disk_alloc(ks::kCheckEx, 8 * std::max<int64_t>(n3, 1));
    write_zeros(ks::kCheckEx, n3);
  }
  // The analytic gradient is taken first, while the molecule record still holds the starting
  // geometry.
  dfn4_ExC6(ks::kCheckEx, densityA, densityB, molecule, basis, grid, functional, closed, 0);
  if (master) {
    disk_read(ks::kCheckEx, 0, ex.data(), 8 * int64_t{n3});
    std::printf("Ex:\n");
    prmat(ex.data(), 3, n3 / 3, 0);
    disk_free(ks::kCheckEx);
    disk_alloc(ks::kCheckFa, 8 * np);
    disk_alloc(ks::kCheckFb, 8 * np);
  }
  mpi_message(&n3, 1, kMsgInt32, 0, 'b');
  double energies[3] = {0.0, 0.0, 0.0}, e6 = 0.0;
  const auto energy = [&] {
    // Must precede the C6 call, which reads the weights from kCheckW; with old weights the
    // quotient would miss the part of the gradient that comes from the moving grid.
    dfn4_FXC(ks::kCheckFa, ks::kCheckFb, densityA, densityB, molecule, basis, grid, ks::kCheckW, nullptr, functional,
             energies, closed, 0, 1);
    dfn4_FC6(ks::kCheckFa, ks::kCheckFb, densityA, densityB, molecule, basis, grid, ks::kCheckW, functional, &e6,
             nullptr, closed);
    return e6;
  };
  // Makes the weights record once at the starting geometry, before the loop replaces its contents.
  dfn4_FXC(ks::kCheckFa, ks::kCheckFb, densityA, densityB, molecule, basis, grid, ks::kCheckW, nullptr, functional,
           energies, closed, 0, 1);
  for (int i = 0; i < n3; ++i) {
    const double x = master ? mol->xyz[i] : 0.0;
    if (master) place(mol, molecule, i, x + kNuclearStep);
    const double up = energy();
    if (master) place(mol, molecule, i, x - kNuclearStep);
    const double down = energy();
    if (!master) continue;
    place(mol, molecule, i, x);
    // The divisor is twice kNuclearStep written out, so the two must change together.
    const double q = (up - down) / 2e-4;
    std::printf("Ex(%2d) = %15.12lf (%15.12lf)\n", i + 1, q, ex[i] - q);
    std::fflush(stdout);
  }
  if (master) {
    for (const char* r : {ks::kCheckW, ks::kCheckFb, ks::kCheckFa}) disk_free(r);
    arena_free(mol);
  }
}

// The C6 response matrices against differences of the C6 potential along
// each first-order density (closed shell: both spins move with it).
void dfn4_F1C6_test(const char* density, const char* first_order, const char* molecule, const char* basis,
                    const char* grid, const char* weights, const FunctionalDescriptor* functional, int64_t n,
                    int nvec) {
  // Equal to the nuclear step, which is what lets the quotient below use kInverseTwoSteps.
  constexpr double kDensityStep = 1e-4;
  // np is the length of one packed matrix and mn that of all nvec. With nvec = 0 the record
  // traffic for the vectors is skipped, yet each record still gets one element.
  const int64_t np = n * (n + 1) / 2, mn = int64_t{nvec} * np;
  std::vector<double> D, D1, F1, Fp, Fm, shifted;
  if (master) {
    D.resize(np);
    D1.resize(mn);
    F1.resize(mn);
    Fp.resize(np);
    Fm.resize(np);
    shifted.resize(np);
    disk_read(density, 0, D.data(), 8 * np);
    if (mn > 0) disk_read(first_order, 0, D1.data(), 8 * mn);
    for (const char* r : {ks::kCheckDa, ks::kCheckDb}) {
      disk_alloc(r, 8 * np);
      disk_write(r, 0, D.data(), 8 * np);
    }
    // Both spins receive the same first-order densities, as a closed shell requires.
    for (const char* r : {ks::kCheckDax, ks::kCheckDbx}) {
      disk_alloc(r, 8 * std::max<int64_t>(mn, 1));
      if (mn > 0) disk_write(r, 0, D1.data(), 8 * mn);
    }
    for (const char* r : {ks::kCheckFax, ks::kCheckFbx}) {
      disk_alloc(r, 8 * std::max<int64_t>(mn, 1));
      write_zeros(r, mn);
    }
    for (const char* r : {ks::kCheckFa, ks::kCheckFb}) disk_alloc(r, 8 * np);
  }
  dfn4_F1C6(ks::kCheckFax, ks::kCheckFbx, ks::kCheckDax, ks::kCheckDbx, ks::kCheckDa, ks::kCheckDb, molecule, basis,
            grid, weights, functional, nvec, 1, 1);
  if (master) {
    if (mn > 0) disk_read(ks::kCheckFax, 0, F1.data(), 8 * mn);
    for (int k = 0; k < nvec; ++k) {
      std::printf("F1(%d):\n", k + 1);
      prmat(F1.data() + k * np, static_cast<int>(n), 0, 0);
    }
  }
  double e6 = 0.0;
  // F (the alpha matrix, master) at D + sign step D1_k.
  const auto potential = [&](int k, double sign, std::vector<double>& F) {
    if (master) {
      // Starts from the unshifted D each time, so shifts do not pile up. With D = 0.5 and D1 = 2
      // the two sides are 0.5002 and 0.4998.
      for (int64_t e = 0; e < np; ++e) shifted[e] = D[e] + sign * kDensityStep * D1[k * np + e];
      disk_write(ks::kCheckDa, 0, shifted.data(), 8 * np);
      // Cleared before each build, so that the matrix read back belongs to this density alone.
      write_zeros(ks::kCheckFa, np);
      write_zeros(ks::kCheckFb, np);
    }
    dfn4_FC6(ks::kCheckFa, ks::kCheckFb, ks::kCheckDa, ks::kCheckDb, molecule, basis, grid, weights, functional, &e6,
             nullptr, 1);
    if (master) disk_read(ks::kCheckFa, 0, F.data(), 8 * np);
  };
  for (int k = 0; k < nvec; ++k) {
    potential(k, 1.0, Fp);
    potential(k, -1.0, Fm);
    // Both potential builds are collective, so the workers drop out only after them.
    if (!master) continue;
    double worst = 0.0;
    for (int64_t e = 0; e < np; ++e) {
      Fp[e] = F1[k * np + e] - (Fp[e] - Fm[e]) * kInverseTwoSteps;  // the discrepancy
      worst = std::max(worst, std::fabs(Fp[e]));
    }
    std::printf("F1(%d): max=%5.0e\n", k + 1, worst);
    prmat(Fp.data(), static_cast<int>(n), 0, 0);
  }
  if (master)
    for (const char* r : {ks::kCheckFb, ks::kCheckFa, ks::kCheckFbx, ks::kCheckFax, ks::kCheckDbx, ks::kCheckDax,
                          ks::kCheckDb, ks::kCheckDa})
      disk_free(r);
}

}  // namespace qv
