// C test driver: the start (perturbed unit matrix or eigenvectors, centres
// on the atoms of the functions), then checks or optimisation chains of the
// orbital-centre functional.
// Tests: tests/decks/model_energies/orbital_bench_rows.py (print 600-699).
#include "models/qm/orbital_models/c_test.hpp"

#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/orbital_models/atom_block_rotations.hpp"
#include "models/qm/orbital_models/centre_functional.hpp"
#include "models/qm/orbital_models/centre_optimisers.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/random.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

// Prepares a Fock matrix, a start matrix C and one centre per orbital, then hands them to a chain
// chosen by the mode. The stages pass C and r along in place, so a stage starts from what the one
// before it left. Preparation and printing run on the master, while the functional, diagonaliser
// and optimiser calls run on all processes. The penalties arrive with ws first, but the functional
// takes wf before ws, so the order of the arguments below matters.
void qm_t_Ctest(const double* F, const double* R, const int32_t* Z, const int32_t* offsets, const double* distance,
                const double* penalty, int No, int natoms, int mode) {
  const int n = offsets[natoms];
  const int64_t nn = packed_size(n);
  const bool m0 = master != 0;
  const double a = distance[0], b = distance[1];
  const double ws = penalty[0], wf = penalty[1], wc = penalty[2], wr = penalty[3], wq = penalty[4];
  if (m0) {
    std::printf("\n\nn:\n");
    primat(offsets, natoms + 1, 1, 0);
    std::printf("\n N  = %3d\n No = %3d\n", n, No);
    std::printf("rb = %10.6lf,%9.6lf\n", a, b);
    std::printf("ws = %10.6lf\nwf = %10.6lf\nwc = %10.6lf\nwr = %10.6lf\nwq = %10.6lf\n", ws, wf, wc, wr, wq);
  }
  std::vector<double> Fw(F, F + nn), C(int64_t{n} * n, 0.0), V(int64_t{n} * n), A(nn), e(n), r(3 * int64_t{n}),
      G(int64_t{n} * n), gr(3 * int64_t{n});
  if (mode & 4) {
    // C serves as the rotation here and is rebuilt below as the start matrix. Fw is transformed in
    // place, so the reference energies and the chains work in the rotated functions.
    if (m0) qm_ca1(C.data(), offsets, natoms);
    qm_t_fHaa_opt2(C.data(), Fw.data(), offsets, natoms, 128, 0x1p-20, 0x1p-25, 0x1p-20);
    if (m0) qm_t_Haa(Fw.data(), Fw.data(), C.data(), offsets, natoms);
  }
  if (m0) {
    // Orbital mu starts as function mu, so its centre is the atom carrying that function. With
    // offsets 0, 4, 5, orbitals 0 to 3 start on atom 0 and orbital 4 on atom 1.
    for (int a0 = 0; a0 < natoms; ++a0)
      for (int mu = offsets[a0]; mu < offsets[a0 + 1]; ++mu)
        for (int c = 0; c < 3; ++c) r[3 * mu + c] = R[3 * a0 + c];
    clear(C.data(), int64_t{n} * n, 0.0);
    idenm(C.data(), n, 1, 1.0);
    // A random value of 0.75 shifts an element by 0.25 / 1024, about 0.00024. An exact unit matrix
    // can be a stationary point by symmetry, which a descent would not leave.
    for (int64_t k = 0; k < int64_t{n} * n; ++k) C[k] += (frand48(0) - 0.5) * 0x1p-10;
    copy(A.data(), Fw.data(), nn);
  }
  diagonalize(A.data(), V.data(), e.data(), n);
  if (m0) {
    std::printf(" E0 = %18.12lf\n", sumn(e.data(), No));
    std::printf("e:\n");
    prmat(e.data(), 1, n, 0);
    std::printf("C:\n");
    prmat(V.data(), n, n, 0);
    std::fflush(stdout);
    if (mode & 1) copy(C.data(), V.data(), int64_t{n} * n);
  }
  // Mode 67 = 64 + 2 + 1 gives route 2 from the eigenvectors with the extra test at its end; 96
  // and above take the last chain.
  const int route = mode / 32;
  if (route <= 1) {
    qm_t_fCn_test1(Fw.data(), C.data(), r.data(), R, offsets, natoms, No, a, b, 1.0, wf, ws, wc, wr, wq);
    double f = 0.0;
    qm_t_fCn(&f, G.data(), gr.data(), Fw.data(), C.data(), r.data(), a, b, 1.0, wf, ws, wc, wr, wq, R, offsets,
             natoms, No);
    qm_t_fCn_test2(Fw.data(), C.data(), G.data(), r.data(), gr.data(), R, a, b, 1.0, wf, ws, wc, wr, wq, offsets,
                   natoms, No);
    if (mode & 2)
      qm_t_fCn_test3(Fw.data(), C.data(), r.data(), R, offsets, natoms, a, b, 1.0, wf, ws, wc, wr, wq, No);
  } else if (route == 2) {
    // The first stage takes all n orbitals with the energy weight at 0 and the coupling weight at
    // 1; for n orthonormal orbitals the energy sum is the trace of Fw and could not guide it. The
    // sort that follows decides which No orbitals the second stage works on.
    qm_t_fCn_opt1(Fw.data(), C.data(), r.data(), R, offsets, natoms, a, b, 0.0, 1.0, ws, wc, wr, wq, 0.001, n, 1, 1024);
    qm_t_oCn(Fw.data(), C.data(), e.data(), r.data(), R, offsets, natoms, n, a, b);
    qm_t_fCn_print(Fw.data(), C.data(), r.data(), R, Z, offsets, natoms, n, a, b);
    qm_t_fCn_opt1(Fw.data(), C.data(), r.data(), R, offsets, natoms, a, b, 1.0, wf, ws, wc, wr, wq, 1e-6, No, 1,
                  32768);
    qm_t_oCn(Fw.data(), C.data(), e.data(), r.data(), R, offsets, natoms, n, a, b);
    qm_t_fCn_print(Fw.data(), C.data(), r.data(), R, Z, offsets, natoms, No, a, b);
    if (mode & 2)
      qm_t_fCn_test3(Fw.data(), C.data(), r.data(), R, offsets, natoms, a, b, 1.0, wf, ws, wc, wr, wq, No);
  } else {
    // Penalties enter in stages: the first has wr and wq at 0, the second adds wq and the third
    // wr, starting from the orbitals already found.
    qm_t_fCn_opt2(Fw.data(), C.data(), r.data(), R, offsets, natoms, a, b, 0.0, 1.0, ws, wc, 0.0, 0.0, n, 0, 256);
    qm_t_oCn(Fw.data(), C.data(), e.data(), r.data(), R, offsets, natoms, n, a, b);
    qm_t_fCn_print(Fw.data(), C.data(), r.data(), R, Z, offsets, natoms, n, a, b);
    qm_t_fCn_opt2(Fw.data(), C.data(), r.data(), R, offsets, natoms, a, b, 1.0, wf, ws, wc, 0.0, wq, No, 0, 256);
    qm_t_fCn_print(Fw.data(), C.data(), r.data(), R, Z, offsets, natoms, n, a, b);
    qm_t_fCn_opt2(Fw.data(), C.data(), r.data(), R, offsets, natoms, a, b, 1.0, wf, ws, wc, wr, wq, No, 1, 256);
    qm_t_fCn_print(Fw.data(), C.data(), r.data(), R, Z, offsets, natoms, n, a, b);
  }
}

}  // namespace qv
