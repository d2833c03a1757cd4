// Model kind -16: the per-spin targets are half the valence counts less the
// charge model's charges; the a1 density of F0 solved to them is doubled
// and given the model energy once (no SCF). Its gradient is that of the
// energy at a fixed density plus the density's response: the total
// derivatives of the energy by F0 and by the targets come from the a1
// multipliers, the first through the derivatives of F0, the second through
// the charge model's matrix A. The density carries no spin polarisation.
//
// Tests: tests/models/qm/single_process/a1_energy_kind_test.cpp (the
// gradient against central differences of the energy, the density's
// populations against the targets, the refusals).
#include "models/qm/single_process/a1_energy_kind.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/a1_response.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/energy_terms/charge_model_1p.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/one_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/two_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "models/qm/single_process/given_density.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

void qm_a1_energy_1p(const Qm1pCall& c, const int32_t* off, const int32_t* wgrp, int n, int m, int nalpha,
                     int nbeta) {
  const char* qd = c.qd;
  const int natm = c.natm;
  const double* X = c.xyz;
  const int64_t np = packed_size(n), ncpl = int64_t{n} * m;
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  const int kmode = qmp::geti(qd, qmp::kKOption), kcpl = qmp::geti(qd, qmp::kKOption2);
  const double wK = kmode != 0 ? qmp::getd(qd, qmp::kK1) : 0.0, wK1 = kcpl != 0 ? qmp::getd(qd, qmp::kK2) : 0.0;
  int32_t Nc = 0, Nr = 0, nR0 = 0, nR1 = 0;
  qm_nca(&Nc, &Nr, off, natm);
  qm_numR(&nR0, &nR1, off, natm, tflags, 1);
  const int64_t len = 9 * np + 2 * ncpl + 4 * int64_t{n} + m + Nc + 2 * int64_t{nR0} + 2 * int64_t{nR1} +
                      8 * int64_t{natm} + 2 * packed_size(natm) + Nr + n + 1;
  double* w = arena_alloc<double>(len);
  std::fill_n(w, len, 0.0);
  double* p = w;
  auto take = [&p](int64_t l) {
    double* r = p;
    p += l;
    return r;
  };
  double *H0 = take(np), *F0 = take(np), *F = take(np), *Fs = take(np), *D = take(np), *Ds = take(np);
  double *Dn = take(np), *R6 = take(np), *d6 = take(np), *H1 = take(ncpl), *v = take(ncpl);
  double *pop0 = take(n), *elev = take(n + m), *c6 = take(n), *a = take(n), *R = take(Nc);
  double *R0 = take(nR0), *R1 = take(nR1), *dj = take(nR0), *d10 = take(nR1);
  double *kq = take(3 * int64_t{natm}), *u = take(natm), *d = take(natm), *qA = take(natm), *q = take(natm);
  double *pu = take(natm), *Wq = take(packed_size(natm)), *A = take(packed_size(natm));
  double* r = take(Nr + n);

  // The charge model's targets.
  std::vector<int32_t> B(int64_t{natm} * natm, 0);
  qm_kbnn_1p(B.data(), X, c.Zat, qd, natm);
  qm_qkbnn_1p(kq, c.Zat, B.data(), qd, natm);
  qm_u0d_1p(u, d, c.Zat, qd, natm);
  qm_An_1p(A, X, c.Zat, qd, natm);
  const double sd = qmp::getd(qd, qmp::kSd);
  qm_qA_1p(qA, kq, u, d, A, natm, sd);
  qm_q0(q, c.Zat, qd, natm);
  for (int i = 0; i < natm; ++i) q[i] -= qA[i];
  if (c.Qout) std::copy_n(q, natm, c.Qout);
  for (int i = 0; i < natm; ++i) q[i] *= 0.5;

  qm_E0_1p(c.Eout, X, c.Zat, qd, natm, 0);
  qm_d0(pop0, c.Zat, qd, natm);
  qm_f0(elev, c.Zat, qd, natm);
  qm_H0n_1p(H0, X, c.Zat, qd, natm, 0);
  qm_H1n_1p(H1, X, c.Zat, qd, natm, 1, 0);
  qm_R0n_1p(R0, nullptr, X, c.Zat, qd, natm, 0);
  qm_R1n_1p(R1, X, c.Zat, qd, natm, 1, 0);
  qm_R6n_1p(R6, X, c.Zat, qd, natm);
  qm_c6n_1p(c6, c.Zat, qd, natm);
  qm_F0n_1p(F0, X, c.Zat, qd, natm);

  qm_ca1(R, off, natm);
  std::fill_n(a, n, 1.0);
  const double thr = 0x1p-24;
  const int st = qm_t_DDa1_opt2_1p(R, a, F0, q, off, natm, 0, 0, thr, 1024, c.iprint - 1);
  if (c.notconv) *c.notconv = st;
  if (st != 0) {
    // No energy of an unsolved density: the caller stops on notconv.
    qm_t_ADDa1(r, R, a, F0, q, off, natm, 0);
    double g = 0;
    for (int64_t i = 0; i < Nr + n; ++i) g = std::isnan(r[i]) || std::isnan(g) ? NAN : std::fmax(g, std::fabs(r[i]));
    std::printf(" QM: the a1 density solve stopped with residual %.3e above %.3e\n", g, thr);
    if (c.Eout) *c.Eout = 0.0;  // not the zeroth-order part alone
    arena_free(w);
    return;
  }
  if (c.iprint >= 2) {
    std::printf("ca:\n");
    qm_ca_print(R, a, off, natm);
  }

  qm_t_Da1N(D, F0, q, R, a, off, natm);
  if (c.Dcopy)
    for (int64_t k = 0; k < np; ++k) {
      c.Dcopy[k] = D[k];
      if (!c.restricted) c.Dcopy[np + k] = D[k];
    }
  for (int64_t k = 0; k < np; ++k) D[k] *= 2;
  qm_ED_1p(c.Eout, F, Fs, D, v, Ds, dj, d10, d6, H0, H1, R0, R1, R6, pop0, elev, off, wgrp, n, m, natm, tflags, kmode,
           nalpha != nbeta, wK, wK1);
  // The energy's total derivatives by F0 and by the targets: F is dE/dD of
  // the doubled density, so dE/dF0 is twice the kernel's and dE/dqA (qA
  // enters the targets with -1/2) is minus its target part.
  qm_t_PuDDa1_1p(Dn, pu, R, a, F, F0, q, off, natm);
  for (int64_t k = 0; k < np; ++k) Dn[k] *= 2;
  for (int i = 0; i < natm; ++i) pu[i] = -pu[i];
  qm_uA_1p(Wq, pu, kq, u, d, A, sd, natm);

  if (c.Hcopy)
    for (int64_t k = 0; k < np; ++k) {
      if (c.restricted)
        c.Hcopy[k] = F[k];
      else
        c.Hcopy[k] = F[k] + Fs[k], c.Hcopy[np + k] = F[k] - Fs[k];
    }
  if (c.Bout) qm_bond(c.Bout, D, Ds, off, natm);
  if (c.c6out) {
    *c.c6out = 0.0;
    for (int i = 0; i < n; ++i) *c.c6out += c6[i] * D[packed_size(i) + i];
  }
  if (c.iprint >= 2) {
    std::printf("D:\n");
    prmat(D, n, 0, 0);
    std::printf("F:\n");
    prmat(F, n, 0, 0);
    std::printf("Dn:\n");
    prmat(Dn, n, 0, 0);
    std::printf("pu:\n");
    prmat(pu, natm, 1, 0);
    std::printf("W:\n");
    prmat(Wq, natm, 0, 0);
  }
  if (c.Gout) {
    double* G = c.Gout;
    qm_Ex0_1p(G, X, c.Zat, qd, natm);
    qm_H0xDn_1p(G, D, X, c.Zat, qd, natm);
    qm_H1xDn_1p(G, v, X, c.Zat, qd, natm, 1);
    qm_R0xPn_1p(G, dj, nullptr, X, c.Zat, qd, natm);
    qm_R1xPn_1p(G, d10, X, c.Zat, qd, natm, 1);
    qm_R6xPn_1p(G, d6, X, c.Zat, qd, natm);
    if (c.iprint >= 2) {
      std::printf("g(0):\n");
      prmat(G, natm, -3, 0);
    }
    qm_F0xDn_1p(G, Dn, X, c.Zat, qd, natm);
    if (c.iprint >= 2) {
      std::printf("g(1):\n");
      prmat(G, natm, -3, 0);
    }
    qm_AxWn_1p(G, Wq, X, c.Zat, qd, natm);
    if (c.iprint >= 2) {
      std::printf("g:\n");
      prmat(G, natm, -3, 0);
    }
  }
  arena_free(w);
}

}  // namespace qv
