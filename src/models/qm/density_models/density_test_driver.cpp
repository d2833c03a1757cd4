// The density-matrix test driver: the common start, then the experiment of
// the code t. t = 0: the density fit's check at a random point; t = 1 the
// fit; t = 8..11 the check of the idempotency-penalty functional in form
// t & 3 at a random displacement of the exact density, t = 12..15 its
// minimum from the exact density and the a1 fit to that minimum; t = 32, 33 the fit and the checks of the residual's and the
// energy's parameter derivatives (flag t & 1); t = 72, 73: the fit, the a1 solve (per-atom or one total count) and
// the weighted response iteration; t = 63..67 the target response of the a1 band energy (its checks, or
// the Newton search over target displacements); t = 48..55 the weighted energy of the masked a0 model; t = 36..39: the a0 model by atom and then by shell (bit 0
// set: one total count in place of the per-atom counts), followed by the
// a1 model (bit 1 clear) or the a model (bit 1 set) from the a0 values;
// t = 80..87 the weighted energy of the a1 model (82, 83; 80 and 81 stop
// with one line, as that model has no first optimiser) or of the a model,
// minimised over the matrix standing in for F; t = 96..99 the closed-form a0 values under the masks and the
// masked idempotency functional (iterative route, pair coordinates) or the
// dual function of the multipliers from them; any other code ends after the start.
// The exact density's matrix is broadcast before the shared
// diagonalisation, so that any number of processes gives the same numbers.
// Tests: tests/decks/model_energies/fmtest_bench* (the closed forms of the
// start, the exact projector of a block-diagonal F, 1 and 2 processes) and
// tests/decks/model_energies/density_bench_rows.py (the other rows).
#include "models/qm/density_models/density_test_driver.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "models/qm/bench_kernels/occupation_print.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a0_block_density.hpp"
#include "models/qm/density_models/a0_functional.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_density_fit.hpp"
#include "models/qm/density_models/a1_derivative_checks.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/a1_target_response.hpp"
#include "models/qm/density_models/a_block_density.hpp"
#include "models/qm/density_models/block_printers.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "models/qm/density_models/block_solvers.hpp"
#include "models/qm/density_models/masked_density_energy.hpp"
#include "models/qm/density_models/masked_idempotency.hpp"
#include "models/qm/density_models/masked_idempotency_pairs.hpp"
#include "models/qm/density_models/multiplier_dual.hpp"
#include "models/qm/density_models/penalty_functional.hpp"
#include "models/qm/density_models/weighted_energies.hpp"
#include "models/qm/density_models/weighted_response.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/random.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr double kTol = 5.960464477539063e-08;  // 2^-24

struct Start {
  int n, L, No;
  std::vector<double> D, D0, C, e, a, c, d, q, q0, bond;
  double E0 = 0;
};

// The fit of the a1 parameters to s.D; at its limit the experiment gives
// nothing built on an unfitted start.
void fit_a1(Start& s, const double* F, const int32_t* offsets, int L, int maxit) {
  if (qm_t_fDa1D0_opt2(s.D.data(), F, s.c.data(), s.a.data(), offsets, L, kTol, maxit) != 0)
    stop_at_limit("a1 density fit", maxit, "steps", nullptr, nullptr);
}

void print_energy(const Start& s, const double* F) {
  const double E = trace(F, s.D.data(), s.n, kStorePacked, kStorePacked);
  std::printf("  E = %15.8lf\n", E);
  std::printf(" dE = %15.8lf\n", E - s.E0);
}


void print_changes(const Start& s, const int32_t* offsets) {
  qm_t_dq_print(s.D.data(), s.D0.data(), offsets, s.L);
  qm_t_db_print(s.D.data(), s.D0.data(), offsets, s.L);
}

// t = 36..39.
void a0_then_a1_or_a(Start& s, const double* F, const int32_t* offsets, int t) {
  const int L = s.L, No = s.No;
  const bool total = (t & 1) != 0, a_model = (t & 2) != 0;
  const double* q = total ? nullptr : s.q.data();
  for (int mode : {1, 2}) qm_t_DDa0_opt2(s.a.data(), F, nullptr, nullptr, q, offsets, No, 0, kTol, L, mode, 1024, 1);
  if (master) {
    if (total)
      qm_t_Da0QN(s.D.data(), F, s.a.data(), nullptr, nullptr, offsets, L, No, 1);
    else
      qm_t_Da0N(s.D.data(), F, q, s.a.data(), offsets, L);
  }
  qm_t_oD_print(s.D.data(), s.n, No, 1);
  if (master) qm_ca_print(s.c.data(), s.a.data(), offsets, L);
  if (!a_model) {
    qm_t_DDa1_opt2(s.c.data(), s.a.data(), F, q, offsets, L, No, 0, kTol, 1, 1024, 1);
    if (master) {
      qm_ca_print(s.c.data(), s.a.data(), offsets, L);
      if (total)
        qm_t_Da1QN(s.D.data(), F, s.c.data(), s.a.data(), offsets, L, No, 1);
      else
        qm_t_Da1N(s.D.data(), F, q, s.c.data(), s.a.data(), offsets, L);
    }
  } else {
    if (master) qm_cac(s.d.data(), s.c.data(), s.a.data(), offsets, L);
    qm_t_DDa_opt2(s.d.data(), F, offsets, L, 1024, 1, No, kTol);
    if (master) {
      qm_t_da_print(s.d.data(), offsets, L);
      qm_t_DaQN(s.D.data(), F, s.d.data(), nullptr, offsets, L, No, 1);
    }
  }
  qm_t_oD_print(s.D.data(), s.n, No, 1);
  if (master) {
    print_energy(s, F);
    print_changes(s, offsets);
  }
}

// t = 96..99: the closed-form a0 values under the masks (bit 0: in their
// square-root form) start the multipliers A = diag(a) of the masked
// idempotency functional, on its iterative route (96) or in pair
// coordinates (97), or of the dual function of the masked-density energy
// (bit 1), whose stationary density then follows.
void masked_a0_then_multipliers(Start& s, const double* F, const double* Z, const double* Zc, const int32_t* offsets,
                                double w0, int t) {
  const int n = s.n, L = s.L, No = s.No;
  const int64_t np = packed_size(n);
  double shift = -1;
  if (t & 1) {
    if (master) {
      const double x = s.a[0] - 0x1p-5 < 0x1p-12 ? 0x1p-6 : std::sqrt(s.a[0] - 0x1p-5);
      for (double& v : s.a) v = x;
    }
    shift = 0x1p-5;
  }
  for (int k = 0; k < 4; ++k) qm_t_fDDa0_opt2(s.a.data(), F, Z, Zc, offsets, L, No, shift, 0x1p-32, k, 1024, 1);
  std::vector<double> A(np, 0.0);
  double h = 0;
  if (master) {
    qm_ca_print(nullptr, s.a.data(), offsets, L);
    addvm(A.data(), s.a.data(), 0, n, 0, 1);
    s.D = s.D0;
  }
  if (t & 2) {
    qm_t_fDFU_opt1(F, A.data(), Z, Zc, n, 1024, No, shift, 0x1p-40, kTol, 2048, 16);
    if (shift >= 0) {
      multiply(A.data(), A.data(), s.D.data(), n, n, n, 1, 0, kStorePacked, kStorePacked, kStorePacked);
      if (master) {
        copy(A.data(), s.D.data(), np);
        add1m(A.data(), 0, n, shift);
      }
    }
    qm_t_DFV_1(s.D.data(), &h, F, A.data(), Z, Zc, No, -1, 0x1p-32, n, 1024);
    if (master) muln(s.D.data(), s.D.data(), Z, np);
  } else if (t & 1) {
    qm_t_EDU_opt2(A.data(), F, Z, n, 16, No, w0, 0x1p-12);
    qm_t_EDU_D_2(s.D.data(), &h, F, A.data(), Z, n, 0, No, w0);
  } else {
    qm_t_EDU_opt1(A.data(), F, Z, n, 16, 128, No, w0, 0x1p-20, 0x1p-32);
    qm_t_EDU_D_1(s.D.data(), F, A.data(), Z, n, 128, No, w0, 0x1p-32);
  }
  if (master) {
    if (t != 96) std::printf("h = %12.8lf\n", h);
    std::printf("A:\n");
    prmat(A.data(), n, 0, 0);
    std::printf("D:\n");
    prmat(s.D.data(), n, 0, 0);
    print_energy(s, F);
    print_changes(s, offsets);
  }
  qm_t_oD_print(s.D.data(), n, No, 1);
  mpi_message(A.data(), np, kMsgDouble, 0, 'b');
  diagonalize(A.data(), s.C.data(), s.a.data(), n);
  if (master) {
    std::printf("a:\n");
    prmat(s.a.data(), n, 1, 0);
  }
}

// t = 48..55: the masked a0 values (one value, then per atom), A = minus
// the response-form density of F, the values reset to 1/2, then the
// weighted a0 energy of level t & 7 minimised over A; level 2 feeds the
// response back four times in place of F.
void masked_a0_weighted(Start& s, const double* F, const double* z, const double* zc, const int32_t* offsets,
                        double w0, int t) {
  const int n = s.n, L = s.L, No = s.No, level = t & 7;
  const int64_t np = packed_size(n);
  std::vector<double> A(np, 0.0), A2(np, 0.0);
  qm_t_DDa0_opt2(s.a.data(), F, z, zc, nullptr, offsets, No, 0, kTol, L, 0, 1024, 1);
  if (master) std::printf("a=%11.8lf\n", s.a[0]);
  qm_t_DDa0_opt2(s.a.data(), F, z, zc, nullptr, offsets, No, 0, kTol, L, 1, 1024, 1);
  if (master) {
    qm_ca_print(nullptr, s.a.data(), offsets, L);
    qm_t_Da0QN(s.D.data(), F, s.a.data(), z, zc, offsets, L, No, 1);
    qm_n3_sO(s.D.data(), z, offsets, 1, L);
  }
  qm_t_oD_print(s.D.data(), n, No, 1);
  if (master) {
    qm_t_Da0QN(A.data(), F, s.a.data(), z, zc, offsets, L, No, -1);
    for (double& x : A) x = -x;
    for (double& x : s.a) x = 0.5;
  }
  qm_t_EDDa0w_opt1(s.D.data(), A.data(), F, s.a.data(), z, zc, offsets, L, 1, level, 1024, 32, No, w0, 0x1p-6,
                   0x1p-5, kTol, 0x1p-20);
  if (master) {
    qm_ca_print(nullptr, s.a.data(), offsets, L);
    print_energy(s, F);
    std::printf(" dN = %15.8lf\n", trace1(s.D.data(), n, 0) - No);
  }
  qm_t_oD_print(s.D.data(), n, No, 1);
  if (master) print_changes(s, offsets);
  if (level != 2) return;
  for (int pass = 0; pass < 4; ++pass) {
    if (master) A2 = A;
    qm_t_EDDa0w_opt1(s.D.data(), A.data(), A2.data(), s.a.data(), z, zc, offsets, L, 1, 2, 1024, 32, No, w0, 0x1p-6,
                     0x1p-5, 0x1p-40, 0x1p-32);
    qm_t_oD_print(s.D.data(), n, No, 1);
  }
  if (master) print_energy(s, F);
}

// t = 80..87: the a1 model (bit 2 clear) or the a model solved for F, A =
// -D and the values reset to 1/2, then the weighted energy of that model
// minimised over A by Newton steps (bit 1) or, for the a model only,
// conjugate gradients; bit 0 is the energy's flag. The density of the final
// A is measured with F.
void weighted_a1_or_a(Start& s, const double* F, const double* z, const int32_t* offsets, const double* w, int t) {
  const int n = s.n, L = s.L, No = s.No;
  const int64_t np = packed_size(n);
  std::vector<double> A(np, 0.0);
  if (t & 4) {
    if (master) qm_cac(s.d.data(), s.c.data(), s.a.data(), offsets, L);
    qm_t_DDa_opt2(s.d.data(), F, offsets, L, 1024, 1, No, kTol);
    if (master) {
      qm_t_da_print(s.d.data(), offsets, L);
      qm_t_DaQN(s.D.data(), F, s.d.data(), nullptr, offsets, L, No, 1);
      for (int64_t p = 0; p < np; ++p) A[p] = -s.D[p];
      for (double& x : s.a) x = 0.5;
      qm_ca1(s.c.data(), offsets, L);
      qm_cac(s.d.data(), s.c.data(), s.a.data(), offsets, L);
    }
    if (t & 2)
      qm_t_EDDaw_opt2n(A.data(), F, s.d.data(), z, offsets, t & 1, No, w[0], w[1], w[2], kTol, 0x1p-10, L, 128);
    else
      qm_t_EDDaw_opt1(A.data(), F, s.d.data(), z, offsets, t & 1, No, w[0], w[1], w[2], kTol, 0x1p-10, L, 128, 16);
    if (master) {
      std::printf("A:\n");
      prmat(A.data(), n, 0, 0);
      qm_t_da_print(s.d.data(), offsets, L);
      qm_t_DaQN(s.D.data(), A.data(), s.d.data(), nullptr, offsets, L, No, 1);
      print_energy(s, F);
      print_changes(s, offsets);
    }
    return;
  }
  qm_t_DDa1_opt2(s.c.data(), s.a.data(), F, nullptr, offsets, L, No, 0, kTol, 1, 1024, 1);
  if (master) {
    qm_ca_print(s.c.data(), s.a.data(), offsets, L);
    qm_t_Da1QN(s.D.data(), F, s.c.data(), s.a.data(), offsets, L, No, 1);
    for (int64_t p = 0; p < np; ++p) A[p] = -s.D[p];
    for (double& x : s.a) x = 0.5;
  }
  if (!(t & 2))
    stop_together(" QM bench: density-matrix test t = %d: the weighted a1 energy has no first optimiser (t = 82, 83"
                  " take the second)\n",
                  t);
  qm_t_EDDa1w_opt2n(A.data(), F, s.c.data(), s.a.data(), offsets, L, No, w[0], w[1], w[2], kTol, 0x1p-10, 1, 128);
  if (master) {
    std::printf("A:\n");
    prmat(A.data(), n, 0, 0);
    qm_ca_print(s.c.data(), s.a.data(), offsets, L);
    qm_t_Da1QN(s.D.data(), A.data(), s.c.data(), s.a.data(), offsets, L, No, 1);
    print_energy(s, F);
    print_changes(s, offsets);
  }
}

}  // namespace

void qm_t_Da_test(const double* F, const double* xyz, const int32_t* offsets, const double* w, const double* r, int No,
                  int L, int t) {
  Start s;
  s.n = offsets[L], s.L = L, s.No = No;
  const int n = s.n;
  const int64_t np = packed_size(n), P = packed_size(L);
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  if (master) {
    std::printf("\n\n t = %d\n", t);
    std::printf("\n No = %d  N = %d  Nc = %d  w = %12.6lf,%12.6lf,%12.6lf\n", No, n, Nc, w[0], w[1], w[2]);
    std::printf(" r = %10.6lf,%9.6lf\n", r[0], r[1]);
  }
  s.D.assign(np, 0.0), s.D0.assign(np, 0.0), s.C.assign(int64_t{n} * n, 0.0), s.e.assign(n, 0.0);
  s.a.assign(n, 0.0), s.c.assign(Nc, 0.0), s.d.assign((Nc + n) / 2, 0.0);
  s.q.assign(L, 0.0), s.q0.assign(L, 0.0), s.bond.assign(int64_t{L} * (L - 1) / 2 + 1, 0.0);
  std::vector<double> z(P, 1.0), zc(P, 0.0), Z(np, 1.0), Zc(np, 1.0), sm(P, 1.0);
  if (master) {
    if (r[0] > 0) {
      const int32_t k = qm_n3_O1(z.data(), xyz, nullptr, L, r[0], r[1]);
      std::printf("z: %d/%lld = %8.6lf\n", k, static_cast<long long>(P), static_cast<double>(k) / P);
      prmat(z.data(), L, 0, 0);
    }
    qm_n3_sO(Z.data(), z.data(), offsets, 1, L);
    for (int64_t p = 0; p < P; ++p) zc[p] = 1 - z[p] * z[p];
    qm_n3_sO(Zc.data(), zc.data(), offsets, 0, L);
    for (int64_t p = 0; p < np; ++p) s.D[p] = F[p];
  }
  // The exact density: the projector onto the No lowest orbitals of F.
  mpi_message(s.D.data(), np, kMsgDouble, 0, 'b');
  diagonalize(s.D.data(), s.C.data(), s.e.data(), n);
  multiply(s.C.data(), s.C.data(), s.D.data(), n, No, n, 1, 0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master) {
    for (int k = 0; k < No; ++k) s.E0 += s.e[k];
    std::printf(" E0 = %15.8lf\n", s.E0);
    std::printf("eo:\n");
    prmat(s.e.data(), No, 1, 0);
    std::printf("ev:\n");
    prmat(s.e.data() + No, n - No, 1, 0);
    qm_t_qD(s.q.data(), s.D.data(), offsets, L);
    s.q0 = s.q;
    std::printf("q:\n");
    prmat(s.q.data(), L, 1, 0);
    for (double& x : s.D) x *= 2;
    qm_bond(s.bond.data(), s.D.data(), nullptr, offsets, L);
    for (double& x : s.D) x *= 0.5;
    std::printf("bond:\n");
    prmat(s.bond.data(), L - 1, 0, 0);
    s.D0 = s.D;
    std::printf("D:\n");
    prmat(s.D.data(), n, 0, 0);
    for (int i = 0; i < L; ++i) sm[packed_size(i) + i] = 1 - L;
    std::printf("s:\n");
    prmat(sm.data(), L, 0, 0);
    const double tF = trace1(F, n, 0), tFF = trace(F, F, n, kStorePacked, kStorePacked);
    const double a0 = std::sqrt((n * tFF - tF * tF) / (4.0 * No * (n - No)));
    std::printf("a=%11.8lf\n", a0);
    for (double& x : s.a) x = a0;
    qm_ca1(s.c.data(), offsets, L);
  }
  if (t == 0) {
    if (!master) return;
    for (double& x : s.c) x += 0.125 * (frand48(0) - 0.5);
    for (double& x : s.a) x += 0.125 * (frand48(0) - 0.5);
    qm_t_fDa1D0_test(s.D.data(), F, s.c.data(), s.a.data(), offsets, L);
    return;
  }
  if (t == 1) {
    fit_a1(s, F, offsets, L, 128);
    if (master) {
      qm_ca_print(s.c.data(), s.a.data(), offsets, L);
      qm_t_Da1N(s.D.data(), F, s.q.data(), s.c.data(), s.a.data(), offsets, L);
      for (double& x : s.D) x *= 2;
      qm_bond(s.bond.data(), s.D.data(), nullptr, offsets, L);
      for (double& x : s.D) x *= 0.5;
      std::printf("bond:\n");
      prmat(s.bond.data(), L - 1, 0, 0);
      std::printf("D:\n");
      prmat(s.D.data(), n, 0, 0);
    }
    return;
  }
  if (t >= 8 && t <= 11) {
    qm_t_fHD2w_test(s.D.data(), F, s.q.data(), offsets, t & 3, L, w[0], w[0]);
    return;
  }
  if (t >= 12 && t <= 15) {
    qm_t_fHD2w_opt2(s.D.data(), F, s.q.data(), offsets, t & 3, L, w[0], w[0], kTol, 128);
    if (master) {
      const double tr = trace1(s.D.data(), n, 0);
      std::printf("  N = %15.8lf\n", tr);
      std::printf(" dN = %15.8lf\n", tr - No);
      print_energy(s, F);
      qm_t_qD(s.q.data(), s.D.data(), offsets, L);
      std::printf("q:\n");
      prmat(s.q.data(), L, 1, 0);
      for (double& x : s.D) x *= 2;
      qm_bond(s.bond.data(), s.D.data(), nullptr, offsets, L);
      for (double& x : s.D) x *= 0.5;
      std::printf("bond:\n");
      prmat(s.bond.data(), L - 1, 0, 0);
    }
    fit_a1(s, F, offsets, L, 1024);
    if (master) qm_ca_print(s.c.data(), s.a.data(), offsets, L);
    return;
  }
  if (t == 32 || t == 33) {
    fit_a1(s, F, offsets, L, 128);
    if (master) {
      qm_t_DDa1_test(s.c.data(), s.a.data(), F, s.q.data(), offsets, L, t & 1);
      qm_t_DDa1o_test(s.c.data(), s.a.data(), F, s.q.data(), offsets, L, t & 1);
    }
    return;
  }
  if (t == 72 || t == 73) {
    const double* qa = t == 72 ? s.q.data() : nullptr;
    fit_a1(s, F, offsets, L, 1024);
    qm_t_DDa1_opt2(s.c.data(), s.a.data(), F, qa, offsets, L, No, 0, kTol, t & 1, 1024, 1);
    std::vector<double> A(np, 0.0);
    if (master) qm_ca_print(s.c.data(), s.a.data(), offsets, L);
    qm_t_DDa1w_opt(s.D.data(), A.data(), F, qa, s.c.data(), s.a.data(), No, w[0], kTol, offsets, L, t & 1, 16);
    if (master) {
      qm_ca_print(s.c.data(), s.a.data(), offsets, L);
      print_energy(s, F);
      print_changes(s, offsets);
    }
    return;
  }
  if (t >= 63 && t <= 67) {
    fit_a1(s, F, offsets, L, 1024);
    qm_t_DDa1_opt2(s.c.data(), s.a.data(), F, s.q.data(), offsets, L, 0, 0, kTol, t == 63 ? 1 : t & 1, 1024, 1);
    if (t == 63) {
      if (master) qm_t_HDa1_test(s.c.data(), s.a.data(), F, s.q.data(), offsets, L);
      qm_t_uvDDa1_test(s.c.data(), s.a.data(), F, s.q.data(), offsets, L, 0, 1);
      return;
    }
    if (master) qm_ca_print(s.c.data(), s.a.data(), offsets, L);
    if (t <= 65) {
      qm_t_uDDa1_test(s.c.data(), s.a.data(), F, s.q.data(), offsets, L, t & 1);
      return;
    }
    std::vector<double> dq(L, 0.0);
    qm_t_uDDa1_opt2(s.c.data(), s.a.data(), F, s.q.data(), s.q0.data(), sm.data(), dq.data(), offsets, L, t & 1, 64,
                    kTol);
    if (master) {
      double sum = 0;
      for (double x : s.q) sum += x;
      std::printf("q: sum = %12.8lf (%11.8lf)\n", sum, sum - No);
      std::vector<double> table(3 * int64_t{L});
      for (int i = 0; i < L; ++i) table[i] = s.q[i], table[L + i] = s.q0[i], table[2 * L + i] = dq[i];
      prmat(table.data(), L, 3, 0);
      qm_ca_print(s.c.data(), s.a.data(), offsets, L);
    }
    return;
  }
  if (t >= 36 && t <= 39) {
    a0_then_a1_or_a(s, F, offsets, t);
    return;
  }
  if (t >= 96 && t <= 99) {
    masked_a0_then_multipliers(s, F, Z.data(), Zc.data(), offsets, w[0], t);
    return;
  }
  if (t >= 48 && t <= 55) {
    masked_a0_weighted(s, F, z.data(), zc.data(), offsets, w[0], t);
    return;
  }
  if (t >= 80 && t <= 87) {
    weighted_a1_or_a(s, F, z.data(), offsets, w, t);
    return;
  }
}

}  // namespace qv
