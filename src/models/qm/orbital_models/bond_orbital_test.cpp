// Bond-orbital test driver. Every process holds the orbital set so the
// collective products can be entered with the same operands; only the
// master's copy is meaningful and only the master prints.
// Tests: tests/decks/model_energies/orbital_bench_rows.py (print 800-899).
#include "models/qm/orbital_models/bond_orbital_test.hpp"

#include <cstdio>
#include <vector>

#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "models/qm/orbital_models/bond_coefficients.hpp"
#include "models/qm/orbital_models/bond_orbital_utilities.hpp"
#include "models/qm/orbital_models/bond_rotations.hpp"
#include "models/qm/orbital_models/pair_class_diagonaliser.hpp"
#include "models/qm/orbital_models/rotation_scan.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Diagonalises F, prints the canonical orbitals and then runs the experiment chosen by v: a
// derivative check, or a localisation by rotations or by free coefficients. The cases share one
// CbRun, whose C is changed in place from stage to stage, while W and T are scratch that the next
// stage may overwrite. Some cases go on from the canonical orbitals and others first reset C to
// the identity. Between stages the orbitals are ordered, because later calls take the first No
// columns as the occupied ones.
struct CbRun {
  const double* F;
  const int32_t* offsets;
  int natoms, N, No;
  double p0, w, z, s;
  double *W, *T, *C, *e;
};

// Gives a start that carries nothing over from the canonical orbitals. The other processes return
// at once, so it may be called inside or outside a master block.
void identity(CbRun& r) {
  if (!master) return;
  clear(r.C, int64_t{r.N} * r.N, 0.0);
  idenm(r.C, r.N, 1, 1.0);
}

// An optimiser may leave the columns in any order, so this has to precede whatever reads the first
// No columns as occupied.
void order(CbRun& r, int m) { qm_t_F_ord(r.F, r.C, r.e, r.N, m); }
void report(CbRun& r, int m, int k) { qm_t_ECb_print(r.F, r.C, r.offsets, r.natoms, m, k); }

void energies_row(const double* e, int N) {
  std::printf("e:\n");
  prmatn(1, N, 0);
  prmat(e, 1, N, 0);
}

// Cases 2 and 3: the penalty alone on the occupied and on the virtual block,
// then the full functional over all orbitals.
void block_then_full(CbRun& r, bool newton) {
  const int maxit = newton ? 512 : 8192;
  const auto opt = newton ? qm_t_fCboo_opt2 : qm_t_fCboo_opt1;
  // The coupling weight is 0 throughout: the full run adds the orbital energies only.
  const BondPenalty p{0.0, r.w, r.z, r.s};
  opt(nullptr, r.C, r.offsets, r.natoms, r.No, 0, p, 1e-8, maxit);
  order(r, r.No);
  report(r, r.No, 0);
  // Starting at column No leaves the occupied columns alone, so this call cannot mix the two
  // spaces.
  opt(nullptr, r.C + int64_t{r.N} * r.No, r.offsets, r.natoms, r.N - r.No, 0, p, 1e-8, maxit);
  order(r, r.N);
  report(r, r.N, 0);
  opt(r.F, r.C, r.offsets, r.natoms, r.N, r.No, p, 1e-8, maxit);
  order(r, r.N);
  report(r, r.No, 0);
  report(r, r.N, 0);
}

// Cases 4 and 5: the orbital energies against the canonical sum, the Fock
// matrix over the orbitals, their populations and the bond indices.
void final_report(CbRun& r, double E0) {
  const int N = r.N;
  order(r, N);
  multiply(r.F, r.C, r.T, N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(r.C, r.T, r.W, N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    // With orthonormal orbitals a sum of No diagonal elements of F cannot lie below its No lowest
    // eigenvalues, so dE should be zero or more up to rounding.
    const double E = sumn(r.e, r.No);
    std::printf("\n E0 = %16.12lf\n E  = %16.12lf\n dE = %16.12lf\n", E0, E, E - E0);
    std::printf("F:\n");
    prmat(r.W, N, 0, 0);
    energies_row(r.e, N);
    std::printf("C:\n");
    prmat(r.C, N, N, 0);
    // Overwrites W with the populations, so the matrix F over the orbitals has to be printed
    // first.
    qm_pop(r.W, r.C, r.offsets, r.natoms, N);
    std::printf("p:\n");
    prmat(r.W, r.natoms, N, 0);
  }
  // Density of the first No orbitals, each counted twice. The product is collective and therefore
  // stands outside the master blocks.
  multiply(r.C, r.C, r.W, N, r.No, N, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  // The table has natoms - 1 rows, so a single atom has nothing to print.
  if (master && r.natoms > 1) {
    qm_bond(r.T, r.W, nullptr, r.offsets, r.natoms);
    std::printf("bond:\n");
    prmat(r.T, r.natoms - 1, 0, 0);
  }
}

}  // namespace

// A v without a case of its own, such as 1 or 6, still prints the canonical orbitals and their
// report.
void qm_t_Cb_test(const double* F, const int32_t* offsets, const double* penalty, int No, int natoms, int v) {
  const int N = offsets[natoms];
  const int64_t NN = int64_t{N} * N;
  std::vector<double> work(3 * NN + N);
  std::vector<int32_t> M(int64_t{natoms} * N);
  CbRun r{F, offsets, natoms, N, No, penalty[0], penalty[1], penalty[2], penalty[3],
          work.data(), work.data() + NN, work.data() + 2 * NN, work.data() + 3 * NN};
  // The diagonaliser works on a copy, as F is needed unchanged by the cases below.
  if (master) copy(r.W, F, packed_size(N));
  diagonalize(r.W, r.C, r.e, N);
  const double E0 = sumn(r.e, No);
  if (master) {
    std::printf("\n\n E0 = %15.10lf\n", E0);
    energies_row(r.e, N);
    std::printf("C:\n");
    prmat(r.C, N, N, 0);
    std::fflush(stdout);
  }
  report(r, No, 0);
  // With b = 0 this is the penalised form without coupling; penalty[0] becomes the overlap weight
  // c.
  const BondCoefficients base{1.0, 0.0, r.p0, r.w, r.z, r.s};
  switch (v) {
    case 0:
      qm_t_fCboo_test(F, r.C, offsets, natoms, N, No, BondPenalty{1.0, r.w, r.z, r.s});
      break;
    case 2:
    case 3:
      block_then_full(r, v == 2);
      break;
    case 4:
      identity(r);
      qm_t_fCboo_opt2(F, r.C, offsets, natoms, N, 0, BondPenalty{1.0, r.w, r.z, r.s}, 1e-8, 512);
      final_report(r, E0);
      break;
    case 5:
      // The conjugate-direction line search of the rotation optimiser, with
      // the coupling term alone (no orbital energies).
      identity(r);
      qm_t_fCboo_opt1(F, r.C, offsets, natoms, N, 0, BondPenalty{1.0, r.w, r.z, r.s}, 1e-8, 8192);
      final_report(r, E0);
      break;
    case 7:
    case 8: {
      BondCoefficients p = base;
      // 0.125 tests the penalised form with coupling, while -1.0 selects the subspace form by its
      // sign alone.
      p.b = v == 7 ? 0.125 : -1.0;
      qm_t_ECb_test(F, r.C, offsets, natoms, No, p);
      break;
    }
    case 9: {
      identity(r);
      BondCoefficients p = base;
      // The first stage drops the orbital energies and minimises the couplings over all N
      // orbitals; the second then treats only the lowest No, with the energies back in.
      p.a = 0.0, p.b = 1.0;
      qm_t_ECb_opt2(F, r.C, offsets, natoms, N, 512, p, 1e-6);
      order(r, N);
      report(r, No, 0);
      qm_t_ECb_opt2(F, r.C, offsets, natoms, No, 512, base, 1e-6);
      report(r, No, 0);
      break;
    }
    case 10: {
      identity(r);
      double soft = 0.125;
      if (master) std::printf("\n\n z = %12.10lf\n\n", soft);
      BondCoefficients p = base;
      p.a = 0.0, p.b = 1.0, p.s = soft;
      qm_t_ECb_opt2(F, r.C, offsets, natoms, N, 512, p, 1e-6);
      order(r, N);
      report(r, No, 0);
      // Each pass starts from the previous result with s halved. For r.s = 0.03 the values are
      // 0.125, 0.0625 and 0.03125, since 0.015625 is below r.s. With r.s = 0 all 16 passes run,
      // down to about 3.8e-6.
      for (int pass = 0; pass < 16; ++pass) {
        if (master) std::printf("\n\n z = %12.10lf\n\n", soft);
        p = base;
        p.s = soft;
        qm_t_ECb_opt2(F, r.C, offsets, natoms, No, 512, p, 1e-6);
        order(r, N);
        report(r, No, 0);
        soft *= 0.5;
        if (soft < r.s) break;
      }
      break;
    }
    case 11: {
      identity(r);
      BondCoefficients p = base;
      p.a = 0.0, p.b = 1.0;
      qm_t_ECb_opt1(F, r.C, nullptr, offsets, natoms, N, 4096, p, 1e-6);
      order(r, N);
      report(r, No, 0);
      qm_t_ECb_opt1(F, r.C, nullptr, offsets, natoms, No, 8192, base, 1e-6);
      order(r, No);
      report(r, No, 0);
      p = base;
      // Setting s to 0 switches to the penalty form that takes w alone. The threshold 0.01 is a
      // squared norm, so blocks with a norm below 0.1 are zeroed.
      p.z = 0.0, p.s = 0.0;
      qm_t_ECb_c0_test(F, r.C, offsets, natoms, No, p, 0.01);
      break;
    }
    case 12: {
      identity(r);
      if (master) qm_t_sF(r.T, F, offsets, natoms, 0.03125);
      qm_t_ECb_opt1(F, r.C, r.T, offsets, natoms, N, 4096, BondCoefficients{0.0, 1.0, r.p0, 0.0, 0.0, 0.0}, 1e-6);
      order(r, N);
      report(r, N, 0);
      // The first mask was tied to column positions that the ordering may have changed, so a new
      // one is made from the ordered orbitals.
      if (master) qm_t_sC(r.T, r.C, offsets, natoms, N, 1e-10);
      qm_t_ECb_opt1(F, r.C, r.T, offsets, natoms, No, 4096, base, 1e-6);
      order(r, No);
      report(r, No, 0);
      break;
    }
    case 14: {
      BondCoefficients p = base;
      // Starts from the canonical orbitals, which are independent as this form requires. Its trace
      // does not change when the No orbitals are mixed among themselves, so the overlap and
      // penalty terms decide between such mixtures.
      p.b = -1.0;
      qm_t_ECb_opt1(F, r.C, nullptr, offsets, natoms, No, 8192, p, 1e-6);
      order(r, No);
      report(r, No, 1);
      break;
    }
    case 16:
      if (master) {
        qm_t_iF(M.data(), F, offsets, natoms, 0.0625);
        std::printf("\ni:\n");
        primat(M.data(), natoms, N, 0);
        identity(r);
        qm_t_i_diag(F, r.C, offsets, M.data(), natoms, N);
      }
      order(r, N);
      report(r, No, 0);
      break;
    case 32:
      if (master) {
        identity(r);
        // The rotation routine is given a copy, so the caller's F stays as it was.
        copy(r.T, F, packed_size(N));
        qm_t_mrot(r.T, r.C, r.e, offsets, natoms, r.w);
      }
      break;
    default:
      break;
  }
  std::fflush(stdout);
}

}  // namespace qv
