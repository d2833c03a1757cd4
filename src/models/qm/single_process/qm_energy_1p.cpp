// The single-process driver of the QM model: counts the functions and
// electrons of the geometry, takes the SCF limits from the "scf" controls,
// clears the caller's results and selects the procedure of the model kind.
// Kind 1 runs the SCF over both shell sets, kinds 2 and 3 the SCF of the
// first set with the second folded in by coupling (plain or weighted);
// each gives the energy, the dipole (the field derivative of the energy),
// the nuclear gradient and, from one response solve over the coordinates
// and the field, the Hessian, the dipole derivatives and the
// polarisability. Kind 1 also copies its Fock matrices (over both sets, or
// over the minimal orthonormal set of its occupied orbitals and the first
// set) and its repulsion and spin-coupling tensors as pair supermatrices,
// the matrices the parametrisation compares. Kind 0 fills the orbitals of
// one matrix (no self-consistency, no field) and gives the band energy with its gradient
// and uncoupled Hessian. Kind -1 gives the model energy of the start
// matrix's density with its gradient and dipole (no Hessian). Kinds -36 and -32 solve the a1 block density of the
// one-electron matrix (one total, or the charge model's populations) and
// give its bond indices, no energy; kind -16 gives the model energy of the
// second's density with its gradient. Kind 4 corrects the SCF of the first
// set by the coupling energy of its density, relaxed in the gradient,
// the dipole and the second derivatives (first_order_corrected.cpp).
// Kind 5 corrects the model energy of the start matrix's orbitals by their
// second-order occupied-virtual energy and the coupling energy, with the
// uncoupled relaxation of those orbitals in the gradient and dipole
// (diagonal_corrected.cpp; no second derivatives). Kind 15 adds
// to the SCF of the first set the second-order energy into the second set
// (second_shell_correction.cpp; the energy only). Kind 8 corrects the
// hybrid-orbital SCF by its second-order energy between orbital groups and
// the coupling energy, relaxed in the gradient and dipole
// (hybrid_corrected.cpp), and in the second derivatives. Mode -4 (pmode) runs the
// model SCF with DIIS over both sets keeping the caller's occupations
// (model_diis_scf.cpp); modes -5 and -8 give the energy and terms of the
// reference density diag(d0) without SCF. Kinds -64, -63 and the other
// kinds from -128 to -2 give atomic charges only. Every other kind stops
// with one line before any work. After every kind the density copies may be
// transformed block by block (B (B'B) or B (B'B)^(1/2) per atom pair).
//
// Parameter-block options read here: the K option and first K factor
// (exchange-type terms), the second K option and factor (exchange-type
// coupling), the a flag (atom-diagonal coupling), the d flag (start matrix
// F0), the six-label flag (the three-body term), the two-centre flags (the
// store patterns) and "f0" (the level shift of the coupling denominators).
//
// Tests: tests/models/qm/single_process/qm_energy_1p_test.cpp (the limits
// and their clamps, the electron counts, the refused kinds, the energy of
// kinds 2 and 3: invariances, restricted against unrestricted, the dipole
// against field differences, the gradient against central differences);
// qm_ehf_1p_test.cpp (the second derivatives against differences of the
// first); one_matrix_kind_test.cpp (kind 0: the band energy, the gradient
// and Hessian against central differences; kind -1: the gradient and
// dipole against central differences); copies_test.cpp (kind 1's copies,
// the density transforms).
#include "models/qm/single_process/qm_energy_1p.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/energy_terms/charge_model_1p.hpp"
#include "models/qm/energy_terms/dipole_1p.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/one_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/supermatrix_1p.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/two_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "models/qm/single_process/a1_energy_kind.hpp"
#include "models/qm/single_process/diagonal_corrected.hpp"
#include "models/qm/single_process/first_order_corrected.hpp"
#include "models/qm/single_process/fock_diagonal_models.hpp"
#include "models/qm/single_process/given_density.hpp"
#include "models/qm/single_process/hybrid_corrected.hpp"
#include "models/qm/single_process/model_diis_scf.hpp"
#include "models/qm/single_process/model_terms.hpp"
#include "models/qm/single_process/qm_ehf_1p.hpp"
#include "models/qm/single_process/second_shell_correction.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

Qm1pLimits qm_limits_1p(const qm_rec::QmControl* ctrl) {
  if (!ctrl) return {0x1p-40, 0x1p-20, 80, 12};
  const double* conv = ctrl->convergence;
  const int32_t* iter = ctrl->iterations;
  return {std::clamp(conv[0], 0x1p-40, 0x1p-16), std::clamp(conv[1], 0x1p-40, 0x1p-10), std::clamp(iter[0], 4, 64),
          std::clamp(iter[1], 4, 25)};
}

void qm_occupations(int* nalpha, int* nbeta, int Ne, int charge, int mult) {
  *nbeta = (Ne - charge - mult + 1) / 2;  // C++ division truncates towards zero
  *nalpha = *nbeta + mult - 1;
}

namespace {

void clear_results(const Qm1pCall& c) {
  const int64_t n3 = 3 * int64_t{c.natm};
  if (c.Gout) std::fill_n(c.Gout, n3, 0.0);
  if (c.Mout) std::fill_n(c.Mout, 3, 0.0);
  if (c.Hout) std::fill_n(c.Hout, n3 * (n3 + 1) / 2, 0.0);
  if (c.MXout) std::fill_n(c.MXout, 3 * n3, 0.0);
  if (c.Aout) std::fill_n(c.Aout, 6, 0.0);
}

bool all_zero(const double* a, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (a[i] != 0.0) return false;
  return true;
}

// The Fock and density copies of kinds 2 and 3 (the sizes were checked).
void copies(const Qm1pCall& c, const double* C, const double* e, const double* F, const double* Fs, const double* P,
            const double* Ds, int n) {
  const int64_t np = packed_size(n);
  if (c.Hcopy && c.restricted) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double x = 0.0;
        for (int o = 0; o < n; ++o) x += C[i + int64_t{n} * o] * e[o] * C[j + int64_t{n} * o];
        c.Hcopy[packed_size(i) + j] = x;
      }
  } else if (c.Hcopy) {
    for (int64_t p = 0; p < np; ++p) c.Hcopy[p] = F[p] + Fs[p], c.Hcopy[np + p] = F[p] - Fs[p];
  }
  if (c.Dcopy && c.restricted) {
    for (int64_t p = 0; p < np; ++p) c.Dcopy[p] = 0.5 * P[p];
  } else if (c.Dcopy) {
    for (int64_t p = 0; p < np; ++p) c.Dcopy[p] = 0.5 * (P[p] + Ds[p]), c.Dcopy[np + p] = 0.5 * (P[p] - Ds[p]);
  }
}

// The counts every procedure shares.
struct Counts {
  int32_t* off;   // combined offsets, 2 natm + 1
  int32_t* wgrp;  // set-0 shell sizes closed by 0
  int n, m, nalpha, nbeta;
  Qm1pLimits lim;
};

// In a field the one-electron matrix holds field . Hr, whose diagonal is
// minus the position of each function's atom: each coordinate's perturbed
// matrix gains minus the field component on its atom's diagonal.
void field_positions(double* Fx, int64_t np, const int32_t* off, int natm, int sets, const double* field) {
  for (int a = 0; a < natm; ++a)
    for (int x = 0; x < 3; ++x) {
      double* M = Fx + (3 * a + x) * np;
      for (int s = 0; s < sets; ++s)
        for (int i = off[s * natm + a]; i < off[s * natm + a + 1]; ++i) M[packed_size(i) + i] -= field[x];
    }
}

// Kinds 2 and 3: the SCF of the first set with the coupling to the second.
void coupled_scf(const Qm1pCall& c, const Counts& k, int kind) {
  const char* qd = c.qd;
  const int natm = c.natm, n = k.n, m = k.m;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  const bool atom_diagonal = qmp::geti(qd, qmp::kAFlag) != 0;
  const int cplform = atom_diagonal ? -1 : kind == 2 ? 0 : 1;
  const int layout = atom_diagonal ? -1 : 1;
  const int64_t ncpl = qm_ncpl(k.off, natm, n, m, cplform);
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  const int kmode = qmp::geti(qd, qmp::kKOption), kcpl = qmp::geti(qd, qmp::kKOption2);
  const double wK = kmode != 0 ? qmp::getd(qd, qmp::kK1) : 0.0, wK1 = kcpl != 0 ? qmp::getd(qd, qmp::kK2) : 0.0;
  int32_t nR0 = 0, nR1 = 0, nZ0 = 0, nZ1 = 0, nR3 = 0;
  qm_numR(&nR0, &nR1, k.off, natm, tflags, 1);
  qm_numZ(&nZ0, &nZ1, k.off, natm);
  if (qmp::geti(qd, qmp::kSixLabel) != 0) qm_numR3(&nR3, k.off, natm);
  if (c.iprint != 0) std::printf(" NR=%d+%d,%d+%d,%d\n", nR0, nR1, nZ0, nZ1, nR3);
  const int sets = c.restricted ? 1 : 2;

  double* w = arena_alloc<double>(12 * np + 8 * ncpl + 5 * int64_t{n} + m + 2 * nn + 2 * int64_t{nR0} +
                                  2 * int64_t{nR1} + nZ0 + nZ1 + nR3 + 1);
  double* q = w;
  auto take = [&q](int64_t len) {
    double* p = q;
    std::fill_n(p, len, 0.0);
    q += len;
    return p;
  };
  double *H0 = take(np), *F = take(np), *Fs = take(np), *P = take(np), *Ds = take(np), *Feff = take(np);
  double *H1 = take(ncpl), *u = take(ncpl), *us = take(ncpl), *v = take(ncpl);
  double *vs = take(ncpl), *pop0 = take(n), *elev = take(n + m), *c6 = take(n);
  double *R0 = take(nR0), *R1 = take(nR1), *Zs = take(nZ0 + nZ1), *R3 = take(nR3), *R6 = take(np);
  double *Hr0 = take(3 * np), *Hr1 = take(3 * ncpl), *C = take(sets * nn), *e = take(sets * n);
  double *dj = take(nR0), *d10 = take(nR1), *d6 = take(np);

  const double* X = c.xyz;
  qm_fixed_terms_1p(c, {H0, H1, pop0, elev, Hr0, Hr1, R0, R1, Zs, R6, c6}, n, ncpl, layout);
  if (nR3 > 0) qm_R3n_1p(R3, X, c.Zat, qd, natm);
  // Start orbitals: the caller's, else the eigenvectors of the start matrix.
  qm_start_orbitals_1p(c, H0, c.Cstart ? nullptr : take(np), C, e, n, sets);

  QmScfCall a;
  a.Etot = c.Eout, a.Cmo = C, a.eorb = e, a.Feff = c.restricted ? Feff : nullptr, a.Fmo = F, a.cplv = u;
  a.Fspin = Fs, a.cplv_s = us, a.Pdens = P, a.cplg = v, a.Dspin = Ds, a.cplg_s = vs;
  a.djst = dj, a.d10st = d10, a.d6st = d6;
  a.Hcore = H0, a.cpl0 = H1, a.jst = R0, a.r10st = R1, a.r6st = R6, a.zst = Zs, a.r3st = nR3 > 0 ? R3 : nullptr;
  a.pop0 = pop0, a.elev = elev, a.notconv = c.notconv, a.wgrp = k.wgrp, a.AtomOffsets = k.off;
  a.nalpha = k.nalpha, a.nbeta = k.nbeta, a.nfun = n, a.nfun1 = m, a.nterm1 = -1, a.natm = natm, a.tflags = tflags;
  a.kmode = kmode, a.kcpl = kcpl, a.rhf = c.restricted, a.cplform = cplform, a.nocanon = 0;
  a.nsub = k.lim.nsub, a.maxit = c.iterate ? k.lim.maxit : 0, a.iprint = c.iprint;
  a.shift11 = qmp::getd(qd, qmp::kF0), a.kfac = wK, a.kfac1 = wK1, a.wpen = c.wpen, a.convthr = k.lim.convthr;
  qm_EHF_1p(a);

  if (c.Cout) std::copy_n(C, sets * nn, c.Cout);
  if (c.eout) std::copy_n(e, sets * int64_t{n}, c.eout);
  copies(c, C, e, F, Fs, P, Ds, n);
  if (c.iprint >= 2) {
    if (c.restricted) {
      qm_ceprint(C, e, k.off, n, n, std::min(k.nalpha, k.nbeta), std::abs(k.nalpha - k.nbeta), natm);
    } else {
      qm_ceprint(C, e, k.off, n, n, k.nalpha, 0, natm);
      qm_ceprint(C + nn, e + n, k.off, n, n, k.nbeta, 0, natm);
    }
  }
  if (c.Bout) qm_bond(c.Bout, P, Ds, k.off, natm);
  if (c.Qout) qm_dpop(c.Qout, P, k.off, natm);
  if (c.c6out) {
    *c.c6out = 0.0;
    for (int i = 0; i < n; ++i) *c.c6out += c6[i] * P[packed_size(i) + i];
  }
  // The final density P and the coupling gradient v carry the orbital and
  // coupling responses: the gradient is the explicit one at fixed densities.
  if (c.Gout) {
    double* G = c.Gout;
    qm_Ex0_1p(G, X, c.Zat, qd, natm);
    qm_H0xDn_1p(G, P, X, c.Zat, qd, natm);
    qm_H1xDn_1p(G, v, X, c.Zat, qd, natm, layout);
    qm_R0xPn_1p(G, dj, nullptr, X, c.Zat, qd, natm);
    qm_R1xPn_1p(G, d10, X, c.Zat, qd, natm, 1);
    qm_R6xPn_1p(G, d6, X, c.Zat, qd, natm);
  }
  for (int i = 0; i < n; ++i) P[packed_size(i) + i] -= pop0[i];  // the net density from here
  if (c.Gout && c.field) {
    std::vector<double> D(9 * int64_t{natm}, 0.0);
    qm_H0rxDn_1p(D.data(), P, X, c.Zat, qd, natm);
    for (int j = 0; j < 3 * natm; ++j)
      for (int x = 0; x < 3; ++x) c.Gout[j] += D[3 * j + x] * c.field[x];
  }
  if (c.MXout) qm_H0rxDn_1p(c.MXout, P, X, c.Zat, qd, natm);
  if (c.Hout) {
    // Explicit second derivatives at the final densities.
    double* H = c.Hout;
    for (int i = 0; i < n; ++i) P[packed_size(i) + i] += pop0[i];
    qm_Exx0_1p(H, X, c.Zat, qd, natm);
    qm_H0xxDn_1p(H, P, X, c.Zat, qd, natm);
    qm_H1xxDn_1p(H, v, X, c.Zat, qd, natm, layout);
    qm_R0xxPn_1p(H, dj, nullptr, X, c.Zat, qd, natm);
    qm_R1xxPn_1p(H, d10, X, c.Zat, qd, natm, 1);
    qm_R6xxPn_1p(H, d6, X, c.Zat, qd, natm);
    // The perturbations: the coordinates, then the field components, whose
    // one-electron derivatives are the dipole matrices.
    const int n3 = 3 * natm, npert = n3 + 3;
    std::vector<double> Fx(npert * np, 0.0), Fsx(npert * np, 0.0), ux(npert * ncpl, 0.0), usx(npert * ncpl, 0.0);
    std::vector<double> Wx(packed_size(npert), 0.0), Pnet(P, P + np);
    for (int i = 0; i < n; ++i) Pnet[packed_size(i) + i] -= pop0[i];
    qm_H0xn_1p(Fx.data(), X, c.Zat, qd, np, natm);
    qm_H1xn_1p(ux.data(), X, c.Zat, qd, ncpl, natm, layout);
    if (c.field) field_positions(Fx.data(), np, k.off, natm, 1, c.field);
    std::copy_n(Hr0, 3 * np, Fx.data() + n3 * np);
    std::copy_n(Hr1, 3 * ncpl, ux.data() + n3 * ncpl);
    qm_R0xDn_1p(Fx.data(), Fsx.data(), Pnet.data(), Ds, X, c.Zat, wK, qd, np, natm);
    qm_R6xDn_1p(Fx.data(), Fsx.data(), P, Ds, X, c.Zat, kmode == 1 ? wK : 0.0, qd, np, natm);
    qm_R10xDn_1p(Fx.data(), Fsx.data(), ux.data(), usx.data(), Pnet.data(), Ds, wK1, v, vs, X, c.Zat, qd, np, ncpl,
                 natm, layout);
    QmResponseCall r;
    r.Hxx = Wx.data(), r.Fpert = Fx.data(), r.cplpert = ux.data(), r.Fpert_s = Fsx.data(), r.cplpert_s = usx.data();
    r.Cmo = C, r.eorb = e, r.Pdens = P, r.Dspin = Ds, r.Fmo = F, r.cplv = u, r.Fspin = Fs, r.cplv_s = us;
    r.jst = R0, r.r10st = R1, r.r6st = R6, r.zst = Zs, r.r3st = nR3 > 0 ? R3 : nullptr, r.pop0 = pop0;
    r.elev = elev, r.AtomOffsets = k.off, r.wgrp = k.wgrp, r.nalpha = k.nalpha, r.nbeta = k.nbeta, r.nfun = n;
    r.nfun1 = m, r.nterm1 = -1, r.natm = natm, r.npert = npert, r.tflags = tflags, r.kmode = kmode, r.kcpl = kcpl;
    r.rhf = c.restricted, r.cplform = cplform, r.maxcg = c.iterate ? kQmResponseProducts : 0, r.iprint = c.iprint;
    r.shift11 = a.shift11, r.kfac = wK, r.kfac1 = wK1, r.convthr = k.lim.convthr2;
    int unsolved = 0;
    r.notconv = &unsolved;
    qm_ExxHF_1p(r);
    if (unsolved && c.notconv && *c.notconv == 0) *c.notconv = 2;
    for (int64_t q = 0; q < packed_size(n3); ++q) H[q] += Wx[q];
    for (int f = 0; f < 3; ++f)
      for (int j = 0; j < n3; ++j) {
        if (c.MXout) c.MXout[3 * j + f] += Wx[packed_size(n3 + f) + j];
      }
    if (c.Aout)
      for (int f = 0; f < 3; ++f)
        for (int g = 0; g <= f; ++g) c.Aout[packed_size(f) + g] = Wx[packed_size(n3 + f) + n3 + g];
    for (int i = 0; i < n; ++i) P[packed_size(i) + i] -= pop0[i];
  }
  if (c.Mout) {
    for (int x = 0; x < 3; ++x) {
      double s = trace_packed(Hr0 + x * np, P, n);
      for (int64_t p = 0; p < ncpl; ++p) s += 2.0 * Hr1[x * ncpl + p] * v[p];
      c.Mout[x] = s;
    }
  }
  // The potential of the net density and the coupling, electrons negative.
  if (c.Vout) {
    std::fill_n(c.Vout, c.npt, 0.0);
    qm_Vr0Dn_1p(c.Vout, P, c.ptxyz, X, c.Zat, qd, c.npt, natm);
    qm_Vr1Dn_1p(c.Vout, v, c.ptxyz, X, c.Zat, qd, c.npt, natm, layout);
    for (int p = 0; p < c.npt; ++p) c.Vout[p] = -c.Vout[p];
  }
  arena_free(w);
}

// The copies of kind 1 (sizes checked on entry): the Fock matrices over
// both sets, or those of the minimal orthonormal set per spin; the
// repulsion supermatrix with the three-body term of the net density W and
// the one-centre spin-coupling supermatrix, over the first or both sets.
void whole_copies(const Qm1pCall& c, const Counts& k, const double* C, const double* F, const double* Fs,
                  const double* W, const double* R, const double* Zs, const double* R3) {
  const int n = k.n, N1 = k.n + k.m, natm = c.natm;
  const int64_t np = packed_size(N1), nn = int64_t{N1} * N1, nh = packed_size(n);
  const int sets = c.restricted ? 1 : 2;
  if (c.Hcopy) {
    std::vector<double> Fa(static_cast<size_t>(np));
    for (int s = 0; s < sets; ++s) {
      for (int64_t p = 0; p < np; ++p) Fa[p] = sets == 1 ? F[p] : s == 0 ? F[p] + Fs[p] : F[p] - Fs[p];
      if (c.nHcopy == np)
        std::copy_n(Fa.data(), np, c.Hcopy + s * np);
      else
        qm_mab(c.Hcopy + s * nh, Fa.data(), C + s * nn, s == 0 ? k.nalpha : k.nbeta, n, N1);
    }
  }
  const int tflags = qmp::geti(c.qd, qmp::kTwoCentre);
  const int64_t whole = packed_size(np);
  if (c.Rcopy) {
    qm_movRn_1p(c.Rcopy, R, k.off, natm, tflags, 4, c.nRcopy == whole ? 1 : 0);
    qm_movR3Dn_1p(c.Rcopy, W, R3, k.off, natm);
  }
  if (c.Zcopy) qm_movZn_1p(c.Zcopy, Zs, k.off, natm, c.nZcopy == whole ? 1 : 0);
}

// Modes -5 and -8: the energy and terms of the reference density D0 =
// diag(d0) without SCF (copy sizes checked on entry). -5: the one-electron
// terms of the molecule's size class (one atom all terms, two the pair
// terms, more the three-centre terms), E = E0 + sum H_ii d0_i. -8: E = E0 +
// tr(H0 D0) + tr(J6[D0] D0) / 2 with its c6 sum, the Fock-type matrix H0 +
// J6[D0] and the repulsion, r^-6 and spin-coupling supermatrices.
void reference_density_mode(const Qm1pCall& c, const Counts& k) {
  const char* qd = c.qd;
  const int natm = c.natm, n = k.n, N1 = k.n + k.m;
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  const double* X = c.xyz;
  std::vector<double> d0(N1, 0.0);
  qm_d0(d0.data(), c.Zat, qd, natm);
  if (c.pmode == -5) {
    const int t = natm == 1 ? 0 : natm == 2 ? -1 : -2;
    const int64_t np = packed_size(N1);
    std::vector<double> H(np, 0.0);
    qm_E0_1p(c.Eout, X, c.Zat, qd, natm, t);
    qm_Hn_1p(H.data(), X, c.Zat, qd, natm, t);
    for (int i = 0; i < n; ++i) *c.Eout += H[packed_size(i) + i] * d0[i];
    if (c.Hcopy && c.nHcopy >= 1) std::copy_n(H.data(), c.nHcopy, c.Hcopy);
    if (c.Rcopy && c.nRcopy >= 1) {
      int32_t nR0 = 0, nR1 = 0;
      qm_numR(&nR0, &nR1, k.off, natm, tflags, 4);
      std::vector<double> R(int64_t{nR0} + nR1 + 1, 0.0);
      qm_Rn_1p(R.data(), X, c.Zat, qd, natm, 4, t);
      qm_movRn_1p(c.Rcopy, R.data(), k.off, natm, tflags, 4, c.nRcopy == packed_size(np) ? 1 : 0);
    }
    return;
  }
  const int64_t np = packed_size(n);
  std::vector<double> H(np, 0.0), R6(np, 0.0), D0(np, 0.0), c6(n, 0.0);
  qm_E0_1p(c.Eout, X, c.Zat, qd, natm, 0);
  qm_H0n_1p(H.data(), X, c.Zat, qd, natm, 0);
  qm_R6n_1p(R6.data(), X, c.Zat, qd, natm);
  for (int i = 0; i < n; ++i) D0[packed_size(i) + i] = d0[i], *c.Eout += 0.5 * H[packed_size(i) + i] * d0[i];
  qm_F6J_1p(H.data(), D0.data(), R6.data(), n);
  for (int i = 0; i < n; ++i) *c.Eout += 0.5 * H[packed_size(i) + i] * d0[i];
  if (c.c6out) {
    qm_c6n_1p(c6.data(), c.Zat, qd, natm);
    *c.c6out = 0.0;
    for (int i = 0; i < n; ++i) *c.c6out += c6[i] * d0[i];
  }
  if (c.Hcopy && c.nHcopy >= 1) std::copy_n(H.data(), np, c.Hcopy);
  if ((c.Rcopy && c.nRcopy >= 1) || (c.R0copy && c.nR0copy >= 1)) {
    int32_t nR0 = 0, nR1 = 0;
    qm_numR(&nR0, &nR1, k.off, natm, tflags, 1);
    std::vector<double> R(nR0 + 1, 0.0), R2(nR0 + 1, 0.0);
    qm_R0n_1p(R.data(), R2.data(), X, c.Zat, qd, natm, 0);
    if (c.Rcopy && c.nRcopy >= 1) {
      qm_movRn_1p(c.Rcopy, R.data(), k.off, natm, tflags, 0, 0);
      qm_movR6n_1p(c.Rcopy, R6.data(), n);
    }
    if (c.R0copy && c.nR0copy >= 1) qm_movRn_1p(c.R0copy, R2.data(), k.off, natm, tflags, 0, 0);
  }
  if (c.Zcopy && c.nZcopy >= 1) {
    int32_t nZ0 = 0, nZ1 = 0;
    qm_numZ(&nZ0, &nZ1, k.off, natm);
    std::vector<double> Z0(nZ0 + 1, 0.0);
    qm_Z0n_1p(Z0.data(), X, c.Zat, qd, natm);
    qm_movZn_1p(c.Zcopy, Z0.data(), k.off, natm, 0);
  }
}

// Mode -4: the model SCF with DIIS over both sets with the caller's
// occupations (checked on entry), from the identity orbitals.
void given_occupations(const Qm1pCall& c, const Counts& k) {
  const char* qd = c.qd;
  const int natm = c.natm, n = k.n, N1 = k.n + k.m;
  const int64_t np = packed_size(N1), nn = int64_t{N1} * N1;
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  int32_t nR0 = 0, nR1 = 0, nZ0 = 0, nZ1 = 0, nR3 = 0;
  qm_numR(&nR0, &nR1, k.off, natm, tflags, 4);
  qm_numZ(&nZ0, &nZ1, k.off, natm);
  if (qmp::geti(qd, qmp::kSixLabel) != 0) qm_numR3(&nR3, k.off, natm);
  const int64_t nR = int64_t{nR0} + nR1;
  std::vector<double> pop0(N1, 0.0), H(np, 0.0), R(nR + 1, 0.0), Zs(nZ0 + nZ1 + 1, 0.0), R3(nR3 + 1, 0.0);
  std::vector<double> C(nn, 0.0), e(N1), occ(N1, 0.0), W(np), F(np);
  const double* X = c.xyz;
  qm_d0(pop0.data(), c.Zat, qd, natm);
  qm_E0_1p(c.Eout, X, c.Zat, qd, natm, 0);
  qm_Hn_1p(H.data(), X, c.Zat, qd, natm, 0);
  qm_Rn_1p(R.data(), X, c.Zat, qd, natm, 4, 0);
  qm_Zn_1p(Zs.data(), X, c.Zat, qd, natm);
  if (nR3 > 0) qm_R3n_1p(R3.data(), X, c.Zat, qd, natm);
  std::copy_n(c.occ0, n, occ.data());
  for (int i = 0; i < N1; ++i) C[i + int64_t{N1} * i] = 1.0;
  qm_EaHF_1p(c.Eout, C.data(), e.data(), occ.data(), W.data(), F.data(), c.smear, c.qshift, k.lim.convthr, H.data(),
             R.data(), R3.data(), pop0.data(), k.off, c.notconv, k.nalpha + k.nbeta, N1, natm, tflags, c.pmode, 5,
             c.iterate ? 32 : 0, c.iprint);
  if (!c.iterate && c.notconv) *c.notconv = 0;
  if (c.Hcopy && c.nHcopy >= 1) std::copy_n(F.data(), std::min<int64_t>(c.nHcopy, np), c.Hcopy);
  const int64_t whole = packed_size(np);
  if (c.Rcopy) {
    qm_movRn_1p(c.Rcopy, R.data(), k.off, natm, tflags, 4, c.nRcopy == whole ? 1 : 0);
    qm_movR3Dn_1p(c.Rcopy, W.data(), nR3 > 0 ? R3.data() : nullptr, k.off, natm);
  }
  if (c.Zcopy) qm_movZn_1p(c.Zcopy, Zs.data(), k.off, natm, c.nZcopy == whole ? 1 : 0);
  if (c.iprint >= 2) {
    std::printf("o:\n");
    prmat(occ.data(), 1, -N1, 6);
    std::printf("e:\n");
    prmat(e.data(), 1, -N1, 6);
    std::printf("C:\n");
    prmat(C.data(), N1, N1, 6);
  }
}

// Kind 1: the SCF over both shell sets, N1 = n + m functions, with the
// whole-model Hamiltonian and stores (the second set explicit, no coupling).
void whole_scf(const Qm1pCall& c, const Counts& k) {
  const char* qd = c.qd;
  const int natm = c.natm, n = k.n, N1 = k.n + k.m;
  const int64_t np = packed_size(N1), nn = int64_t{N1} * N1, n0n = int64_t{n} * n;
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  const int kmode = qmp::geti(qd, qmp::kKOption), kcpl = qmp::geti(qd, qmp::kKOption2);
  int32_t nR0 = 0, nR1 = 0, nZ0 = 0, nZ1 = 0, nR3 = 0;
  qm_numR(&nR0, &nR1, k.off, natm, tflags, 4);
  qm_numZ(&nZ0, &nZ1, k.off, natm);
  if (qmp::geti(qd, qmp::kSixLabel) != 0) qm_numR3(&nR3, k.off, natm);
  if (c.iprint != 0) std::printf(" NR=%d+%d,%d+%d,%d\n", nR0, nR1, nZ0, nZ1, nR3);
  const int sets = c.restricted ? 1 : 2;
  const int64_t nR = int64_t{nR0} + nR1;
  double* w = arena_alloc<double>(9 * np + N1 + 2 * nR + nZ0 + nZ1 + nR3 + sets * (nn + N1) + 1);
  double* q = w;
  auto take = [&q](int64_t len) {
    double* p = q;
    std::fill_n(p, len, 0.0);
    q += len;
    return p;
  };
  double *H = take(np), *F = take(np), *Fs = take(np), *P = take(np), *Ds = take(np), *Hr = take(3 * np);
  double *pop0 = take(N1), *R = take(nR), *Zs = take(nZ0 + nZ1), *R3 = take(nR3), *dj = take(nR);
  double *C = take(sets * nn), *e = take(sets * N1);
  const double* X = c.xyz;
  qm_E0_1p(c.Eout, X, c.Zat, qd, natm, 0);
  qm_d0(pop0, c.Zat, qd, natm);
  qm_Hn_1p(H, X, c.Zat, qd, natm, 0);
  qm_Hrn_1p(Hr, X, c.Zat, qd, natm);
  qm_Rn_1p(R, X, c.Zat, qd, natm, 4, 0);
  qm_Zn_1p(Zs, X, c.Zat, qd, natm);
  if (nR3 > 0) qm_R3n_1p(R3, X, c.Zat, qd, natm);
  if (c.field)
    for (int x = 0; x < 3; ++x) {
      const double f = c.field[x];
      for (int64_t p = 0; p < np; ++p) H[p] += f * Hr[x * np + p];
      for (int i = 0; i < N1; ++i) *c.Eout -= f * Hr[x * np + packed_size(i) + i] * pop0[i];
    }
  // Start: the caller's first-set orbitals inside an identity over both
  // sets, else the eigenvectors of H.
  if (c.Cstart) {
    for (int s = 0; s < sets; ++s) {
      double* Cs = C + s * nn;
      for (int i = 0; i < N1; ++i) Cs[i + int64_t{N1} * i] = 1.0;
      for (int o = 0; o < n; ++o)
        for (int i = 0; i < n; ++i) Cs[i + int64_t{N1} * o] = c.Cstart[s * n0n + i + int64_t{n} * o];
    }
  } else {
    double* S = take(np);
    std::copy_n(H, np, S);
    for (int i = 0; i < N1; ++i) C[i + int64_t{N1} * i] = 1.0;
    jacdiag(S, C, e, N1, N1);
    ordev(C, e, N1, N1, 1);
    if (sets == 2) std::copy_n(C, nn, C + nn);
  }
  QmScfCall a;
  a.Etot = c.Eout, a.Cmo = C, a.eorb = e, a.Fmo = F, a.Fspin = Fs, a.Pdens = P, a.Dspin = Ds, a.djst = dj;
  a.Hcore = H, a.jst = R, a.zst = Zs, a.r3st = nR3 > 0 ? R3 : nullptr, a.pop0 = pop0, a.notconv = c.notconv;
  a.AtomOffsets = k.off, a.nalpha = k.nalpha, a.nbeta = k.nbeta, a.nfun = N1, a.nfun1 = 0, a.nterm1 = 1;
  a.natm = natm, a.tflags = tflags, a.kmode = kmode, a.kcpl = kcpl, a.rhf = c.restricted, a.cplform = 0;
  a.nsub = k.lim.nsub, a.maxit = c.iterate ? k.lim.maxit : 0, a.iprint = c.iprint, a.kfac = 1.0, a.kfac1 = 1.0;
  a.convthr = k.lim.convthr;
  qm_EHF_1p(a);
  if (c.Cout)
    for (int s = 0; s < sets; ++s)
      for (int o = 0; o < n; ++o)
        for (int i = 0; i < n; ++i) c.Cout[s * n0n + i + int64_t{n} * o] = C[s * nn + i + int64_t{N1} * o];
  if (c.Gout) {
    qm_Ex0_1p(c.Gout, X, c.Zat, qd, natm);
    qm_HxDn_1p(c.Gout, P, X, c.Zat, qd, natm);
    qm_RxPn_1p(c.Gout, dj, X, c.Zat, qd, natm);
  }
  std::vector<double> Pnet(P, P + np);
  for (int i = 0; i < N1; ++i) Pnet[packed_size(i) + i] -= pop0[i];
  whole_copies(c, k, C, F, Fs, Pnet.data(), R, Zs, nR3 > 0 ? R3 : nullptr);
  if (c.Vout) {
    // The first-set block of the net density: kind 1 has no coupling term.
    std::fill_n(c.Vout, c.npt, 0.0);
    qm_Vr0Dn_1p(c.Vout, Pnet.data(), c.ptxyz, X, c.Zat, qd, c.npt, natm);
    for (int p = 0; p < c.npt; ++p) c.Vout[p] = -c.Vout[p];
  }
  if (c.Gout && c.field) {
    std::vector<double> D(9 * int64_t{natm}, 0.0);
    qm_HrxDn_1p(D.data(), Pnet.data(), X, c.Zat, qd, natm);
    for (int j = 0; j < 3 * natm; ++j)
      for (int x = 0; x < 3; ++x) c.Gout[j] += D[3 * j + x] * c.field[x];
  }
  if (c.MXout) qm_HrxDn_1p(c.MXout, Pnet.data(), X, c.Zat, qd, natm);
  if (c.Hout) {
    qm_Exx0_1p(c.Hout, X, c.Zat, qd, natm);
    qm_HxxDn_1p(c.Hout, P, X, c.Zat, qd, natm);
    qm_RxxPn_1p(c.Hout, dj, X, c.Zat, qd, natm);
    const int n3 = 3 * natm, npert = n3 + 3;
    std::vector<double> Fx(npert * np, 0.0), Fsx(npert * np, 0.0), Wx(packed_size(npert), 0.0);
    qm_Hxn_1p(Fx.data(), X, c.Zat, qd, natm);
    if (c.field) field_positions(Fx.data(), np, k.off, natm, 2, c.field);
    std::copy_n(Hr, 3 * np, Fx.data() + n3 * np);
    qm_RxDn_1p(Fx.data(), Fsx.data(), Pnet.data(), Ds, X, c.Zat, kmode != 0 ? 1.0 : 0.0, qd, natm);
    QmResponseCall r;
    r.Hxx = Wx.data(), r.Fpert = Fx.data(), r.Fpert_s = Fsx.data(), r.Cmo = C, r.eorb = e, r.Pdens = P;
    r.Dspin = Ds, r.Fmo = F, r.Fspin = Fs, r.jst = R, r.zst = Zs, r.r3st = nR3 > 0 ? R3 : nullptr, r.pop0 = pop0;
    r.AtomOffsets = k.off, r.nalpha = k.nalpha, r.nbeta = k.nbeta, r.nfun = N1, r.nfun1 = 0, r.nterm1 = 1;
    r.natm = natm, r.npert = npert, r.tflags = tflags, r.kmode = kmode, r.kcpl = kcpl, r.rhf = c.restricted;
    r.cplform = 0, r.maxcg = c.iterate ? kQmResponseProducts : 0, r.iprint = c.iprint, r.kfac = 1.0, r.kfac1 = 1.0;
    r.convthr = k.lim.convthr2;
    int unsolved = 0;
    r.notconv = &unsolved;
    qm_ExxHF_1p(r);
    if (unsolved && c.notconv && *c.notconv == 0) *c.notconv = 2;
    for (int64_t p = 0; p < packed_size(n3); ++p) c.Hout[p] += Wx[p];
    for (int f = 0; f < 3; ++f)
      for (int j = 0; j < n3; ++j)
        if (c.MXout) c.MXout[3 * j + f] += Wx[packed_size(n3 + f) + j];
    if (c.Aout)
      for (int f = 0; f < 3; ++f)
        for (int g = 0; g <= f; ++g) c.Aout[packed_size(f) + g] = Wx[packed_size(n3 + f) + n3 + g];
  }
  if (c.Mout)
    for (int x = 0; x < 3; ++x) c.Mout[x] = trace_packed(Hr + x * np, Pnet.data(), N1);
  arena_free(w);
}

// Kind 0: the orbitals of one matrix (F0 with the d flag, else the set-0
// block of the whole one-electron Hamiltonian) filled from the lowest
// level; the energy is E0 and the band energy. No field acts on it, so its
// dipole, dipole derivatives and polarisability stay zero; its gradient is
// that of the band energy at the fixed density, its Hessian adds the
// uncoupled orbital response of each spin.
void one_matrix_kind(const Qm1pCall& c, const Counts& k) {
  const char* qd = c.qd;
  const int natm = c.natm, n = k.n, N1 = k.n + k.m, n3 = 3 * natm;
  const int64_t np = packed_size(n), nN = packed_size(N1), nn = int64_t{n} * n;
  const bool f0 = qmp::geti(qd, qmp::kDFlag) != 0;
  const int sets = c.restricted ? 1 : 2;
  double* w = arena_alloc<double>(2 * nN + 2 * np + N1 + sets * (nn + n) + 1);
  std::fill_n(w, 2 * nN + 2 * np + N1 + sets * (nn + n) + 1, 0.0);
  double *H = w, *PN = H + nN, *P = PN + nN, *Ds = P + np, *pop0 = Ds + np, *C = pop0 + N1, *e = C + sets * nn;
  const double* X = c.xyz;
  qm_E0_1p(c.Eout, X, c.Zat, qd, natm, 0);
  if (f0)
    qm_F0n_1p(H, X, c.Zat, qd, natm);
  else
    qm_Hn_1p(H, X, c.Zat, qd, natm, 0);  // set 0 is the leading triangle
  qm_d0(pop0, c.Zat, qd, natm);
  if (c.iprint > 2) {
    std::printf("H:\n");
    prmat(H, n, 0, 0);
  }
  if (c.Hcopy) {
    std::copy_n(H, np, c.Hcopy);
    if (!c.restricted) std::copy_n(H, np, c.Hcopy + np);
  }
  qm_EH_1p(c.Eout, C, e, P, Ds, H, 1e-8, c.Cstart, k.nalpha, k.nbeta, n, c.restricted);
  if (c.iprint > 1) {
    std::printf("e:\n");
    prmat(e, n, 1, 0);
    std::printf("C:\n");
    prmat(C, n, n, 0);
  }
  if (c.Dcopy) {
    for (int64_t p = 0; p < np; ++p) {
      if (c.restricted)
        c.Dcopy[p] = 0.5 * P[p];
      else
        c.Dcopy[p] = 0.5 * (P[p] + Ds[p]), c.Dcopy[np + p] = 0.5 * (P[p] - Ds[p]);
    }
  }
  if (c.Bout) qm_bond(c.Bout, P, Ds, k.off, natm);
  if (c.Qout) qm_dpop(c.Qout, P, k.off, natm);
  std::copy_n(P, np, PN);  // the density over both sets, set 1 empty
  if (c.Gout) {
    qm_Ex0_1p(c.Gout, X, c.Zat, qd, natm);
    if (f0)
      qm_F0xDn_1p(c.Gout, P, X, c.Zat, qd, natm);
    else
      qm_HxDn_1p(c.Gout, PN, X, c.Zat, qd, natm);
  }
  if (c.Hout) {
    qm_Exx0_1p(c.Hout, X, c.Zat, qd, natm);
    std::vector<double> Hx(n3 * np, 0.0);
    if (f0) {
      qm_F0xxDn_1p(c.Hout, P, X, c.Zat, qd, natm);
      qm_F0xn_1p(Hx.data(), X, c.Zat, qd, np, natm);
    } else {
      qm_HxxDn_1p(c.Hout, PN, X, c.Zat, qd, natm);
      std::vector<double> HxN(n3 * nN, 0.0);
      qm_Hxn_1p(HxN.data(), X, c.Zat, qd, natm);
      for (int j = 0; j < n3; ++j) std::copy_n(HxN.data() + j * nN, np, Hx.data() + j * np);
    }
    const double* Cb = c.restricted ? C : C + nn;
    const double* eb = c.restricted ? e : e + n;
    qm_ExxH_1p(c.Hout, Hx.data(), C, e, n, k.nalpha, n3);
    qm_ExxH_1p(c.Hout, Hx.data(), Cb, eb, n, k.nbeta, n3);
  }
  if (c.Vout) {
    for (int i = 0; i < n; ++i) P[packed_size(i) + i] -= pop0[i];
    std::fill_n(c.Vout, c.npt, 0.0);
    qm_Vr0Dn_1p(c.Vout, P, c.ptxyz, X, c.Zat, qd, c.npt, natm);
    for (int p = 0; p < c.npt; ++p) c.Vout[p] = -c.Vout[p];
  }
  arena_free(w);
}

// Kind -1: the density of the start matrix's orbitals (F0 with the d flag,
// else the first-set one-electron matrix in the field), restricted
// open-shell filling, given the model's energy once, without SCF. Its
// orbitals follow F0, not the Fock matrix F of the energy, so the gradient
// and the dipole carry the uncoupled response of that density: by the
// interchange of perturbations it is the one-electron derivative of F0 over
// dP, the response of the density to (F, Fs). There is no Hessian.
void start_density_kind(const Qm1pCall& c, const Counts& k) {
  const char* qd = c.qd;
  const int natm = c.natm, n = k.n, m = k.m;
  const int64_t np = packed_size(n), nn = int64_t{n} * n, ncpl = int64_t{n} * m;
  const bool f0 = qmp::geti(qd, qmp::kDFlag) != 0;
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  const int kmode = qmp::geti(qd, qmp::kKOption), kcpl = qmp::geti(qd, qmp::kKOption2);
  const double wK = kmode != 0 ? qmp::getd(qd, qmp::kK1) : 0.0, wK1 = kcpl != 0 ? qmp::getd(qd, qmp::kK2) : 0.0;
  int32_t nR0 = 0, nR1 = 0;
  qm_numR(&nR0, &nR1, k.off, natm, tflags, 1);
  if (c.iprint != 0) std::printf(" NR=%d+%d\n", nR0, nR1);
  const int64_t len = 12 * np + 5 * ncpl + 4 * int64_t{n} + m + nn + 2 * int64_t{nR0} + 2 * int64_t{nR1} + 1;
  double* w = arena_alloc<double>(len);
  std::fill_n(w, len, 0.0);
  double* q = w;
  auto take = [&q](int64_t l) {
    double* p = q;
    q += l;
    return p;
  };
  double *H0 = take(np), *F0 = take(np), *F = take(np), *Fs = take(np), *P = take(np), *Ds = take(np);
  double *dP = take(np), *Hr0 = take(3 * np), *H1 = take(ncpl), *v = take(ncpl), *Hr1 = take(3 * ncpl);
  double *pop0 = take(n), *elev = take(n + m), *c6 = take(n), *C = take(nn), *e = take(n), *R6 = take(np);
  double *R0 = take(nR0), *R1 = take(nR1), *dj = take(nR0), *d10 = take(nR1), *d6 = take(np);
  const double* X = c.xyz;
  qm_E0_1p(c.Eout, X, c.Zat, qd, natm, 0);
  qm_d0(pop0, c.Zat, qd, natm);
  qm_f0(elev, c.Zat, qd, natm);
  qm_H0n_1p(H0, X, c.Zat, qd, natm, 0);
  qm_H1n_1p(H1, X, c.Zat, qd, natm, 1, 0);
  qm_H0rn_1p(Hr0, X, c.Zat, qd, np, natm);
  qm_H1rn_1p(Hr1, X, c.Zat, qd, ncpl, natm, 1);
  qm_R0n_1p(R0, nullptr, X, c.Zat, qd, natm, 0);
  qm_R1n_1p(R1, X, c.Zat, qd, natm, 1, 0);
  qm_R6n_1p(R6, X, c.Zat, qd, natm);
  qm_c6n_1p(c6, c.Zat, qd, natm);
  if (c.field)
    for (int x = 0; x < 3; ++x) {
      const double f = c.field[x];
      for (int64_t p = 0; p < np; ++p) H0[p] += f * Hr0[x * np + p];
      for (int64_t p = 0; p < ncpl; ++p) H1[p] += f * Hr1[x * ncpl + p];
      for (int i = 0; i < n; ++i) *c.Eout -= f * Hr0[x * np + packed_size(i) + i] * pop0[i];
    }
  if (f0)
    qm_F0n_1p(F0, X, c.Zat, qd, natm);
  else
    std::copy_n(H0, np, F0);
  qm_DH_1p(P, Ds, F0, C, e, k.nalpha, k.nbeta, n);
  qm_ED_1p(c.Eout, F, Fs, P, v, Ds, dj, d10, d6, H0, H1, R0, R1, R6, pop0, elev, k.off, k.wgrp, n, m, natm, tflags,
           kmode, k.nalpha != k.nbeta, wK, wK1);
  qm_DxH_1p(dP, F, Fs, C, e, k.nalpha, k.nbeta, n);
  if (c.iprint >= 2) {
    std::printf("\n E = %15.10lf\n", *c.Eout);
    qm_ceprint(C, e, k.off, n, n, std::min(k.nalpha, k.nbeta), std::abs(k.nalpha - k.nbeta), natm);
  }
  if (c.Hcopy) {
    for (int64_t p = 0; p < np; ++p) {
      if (c.restricted)
        c.Hcopy[p] = F[p];
      else
        c.Hcopy[p] = F[p] + Fs[p], c.Hcopy[np + p] = F[p] - Fs[p];
    }
  }
  if (c.Dcopy) {
    for (int64_t p = 0; p < np; ++p) {
      if (c.restricted)
        c.Dcopy[p] = 0.5 * P[p];
      else
        c.Dcopy[p] = 0.5 * (P[p] + Ds[p]), c.Dcopy[np + p] = 0.5 * (P[p] - Ds[p]);
    }
  }
  if (c.Bout) qm_bond(c.Bout, P, Ds, k.off, natm);
  if (c.Qout) qm_dpop(c.Qout, P, k.off, natm);
  if (c.c6out) {
    *c.c6out = 0.0;
    for (int i = 0; i < n; ++i) *c.c6out += c6[i] * P[packed_size(i) + i];
  }
  if (c.Gout) {
    double* G = c.Gout;
    qm_Ex0_1p(G, X, c.Zat, qd, natm);
    if (f0) qm_F0xDn_1p(G, dP, X, c.Zat, qd, natm);
    std::vector<double> Pt(P, P + np);
    if (!f0)
      for (int64_t p = 0; p < np; ++p) Pt[p] += dP[p];
    qm_H0xDn_1p(G, Pt.data(), X, c.Zat, qd, natm);
    qm_H1xDn_1p(G, v, X, c.Zat, qd, natm, 1);
    qm_R0xPn_1p(G, dj, nullptr, X, c.Zat, qd, natm);
    qm_R1xPn_1p(G, d10, X, c.Zat, qd, natm, 1);
    qm_R6xPn_1p(G, d6, X, c.Zat, qd, natm);
  }
  // The net density from here; without F0 the field acts on the orbitals
  // too, through dP.
  for (int i = 0; i < n; ++i) P[packed_size(i) + i] -= pop0[i];
  std::vector<double> Pf(P, P + np);
  if (!f0)
    for (int64_t p = 0; p < np; ++p) Pf[p] += dP[p];
  if (c.Gout && c.field) {
    std::vector<double> D(9 * int64_t{natm}, 0.0);
    qm_H0rxDn_1p(D.data(), Pf.data(), X, c.Zat, qd, natm);
    for (int j = 0; j < 3 * natm; ++j)
      for (int x = 0; x < 3; ++x) c.Gout[j] += D[3 * j + x] * c.field[x];
  }
  if (c.Mout)
    for (int x = 0; x < 3; ++x) {
      double s = trace_packed(Hr0 + x * np, Pf.data(), n);
      for (int64_t p = 0; p < ncpl; ++p) s += 2.0 * Hr1[x * ncpl + p] * v[p];
      c.Mout[x] = s;
    }
  if (c.Vout) {
    std::fill_n(c.Vout, c.npt, 0.0);
    qm_Vr0Dn_1p(c.Vout, P, c.ptxyz, X, c.Zat, qd, c.npt, natm);
    qm_Vr1Dn_1p(c.Vout, v, c.ptxyz, X, c.Zat, qd, c.npt, natm, 1);
    for (int p = 0; p < c.npt; ++p) c.Vout[p] = -c.Vout[p];
  }
  arena_free(w);
}

// Kinds -36 and -32: the a1 density of the one-electron matrix (F0 with
// the d flag, else the whole one-electron Hamiltonian over set 0) with one
// total (-36, closed shells) or the charge model's per-atom populations
// (-32), and its bond indices; no energy. An unsolved density is reported.
void a1_density_kind(const Qm1pCall& c, const Counts& k, int kind) {
  const int natm = c.natm, n = k.n;
  const char* qd = c.qd;
  const double* X = c.xyz;
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, k.off, natm);
  const int64_t np = packed_size(n), N1 = n + k.m;
  const int64_t nb = int64_t{natm} * (natm - 1) / 2;
  double* w = arena_alloc<double>(packed_size(N1) + np + Nc + n + 7 * int64_t{natm} + nb + packed_size(natm) + 1);
  double *H = w, *D = H + packed_size(N1), *R = D + np, *a = R + Nc, *q = a + n, *qA = q + natm, *kq = qA + natm,
         *u = kq + 3 * int64_t{natm}, *d = u + natm, *b = d + natm, *A = b + nb;
  if (qmp::geti(qd, qmp::kDFlag) != 0)
    qm_F0n_1p(H, X, c.Zat, qd, natm);
  else
    qm_Hn_1p(H, X, c.Zat, qd, natm, 0);  // set 0 is the leading triangle
  std::vector<int32_t> B;
  if (kind == -32) {
    B.assign(int64_t{natm} * natm, 0);
    qm_kbnn_1p(B.data(), X, c.Zat, qd, natm);
    qm_qkbnn_1p(kq, c.Zat, B.data(), qd, natm);
    qm_u0d_1p(u, d, c.Zat, qd, natm);
    qm_An_1p(A, X, c.Zat, qd, natm);
    qm_qA_1p(qA, kq, u, d, A, natm, qmp::getd(qd, qmp::kSd));
    qm_q0(q, c.Zat, qd, natm);
    for (int i = 0; i < natm; ++i) q[i] = 0.5 * (q[i] - qA[i]);
  }
  qm_ca1(R, k.off, natm);
  std::fill_n(a, n, 1.0);
  const double thr = 0x1p-24;
  const double* targets = kind == -32 ? q : nullptr;
  const int st =
      qm_t_DDa1_opt2_1p(R, a, H, targets, k.off, natm, kind == -36 ? k.nalpha : 0, 0, thr, 1024, c.iprint - 1);
  if (c.notconv) *c.notconv = st;
  if (st != 0) {
    int32_t Nr = 0;
    qm_nca(nullptr, &Nr, k.off, natm);
    std::vector<double> r(Nr + n);
    if (targets)
      qm_t_ADDa1(r.data(), R, a, H, targets, k.off, natm, 0);
    else
      qm_t_ADDa1Q(r.data(), R, a, H, k.off, natm, k.nalpha, 0);
    double g = 0;
    for (double x : r) g = std::isnan(x) || std::isnan(g) ? NAN : std::fmax(g, std::fabs(x));
    std::printf(" QM: the a1 density solve stopped with residual %.3e above %.3e\n", g, thr);
  }
  if (targets)
    qm_t_Da1N(D, H, targets, R, a, k.off, natm);
  else
    qm_t_Da1QN(D, H, R, a, k.off, natm, k.nalpha, 1);
  for (int64_t p = 0; p < np; ++p) D[p] *= 2;
  qm_bond(b, D, nullptr, k.off, natm);
  for (int64_t p = 0; p < np; ++p) D[p] *= 0.5;
  if (c.iprint >= 2) {
    if (kind == -32) {
      std::printf("kb:\n");
      primat(B.data(), natm, natm, 0);
      std::vector<double> t(3 * int64_t{natm});
      for (int i = 0; i < natm; ++i) t[i] = kq[i], t[natm + i] = qA[i], t[2 * natm + i] = 2 * q[i];
      std::printf("qn,qu,du:\n");
      prmat(t.data(), natm, 3, 0);
    }
    std::printf("ca:\n");
    qm_ca_print(R, a, k.off, natm);
    std::printf("bond:\n");
    prmat(b, natm - 1, 0, 0);
    std::printf("D:\n");
    prmat(D, n, 0, 0);
    std::printf("H:\n");
    prmat(H, n, 0, 0);
  }
  arena_free(w);
}

// Kinds -64 and -63: the bond-network charges (the first natm of the three
// columns, or the model populations q0 - qA); every other kind from -128 to
// -2 the level-filling charges (kind -128 by equalisation of u and v, the
// others by filling integer levels). No energy, gradient or dipole.
void charge_kind(const Qm1pCall& c, int kind) {
  const int natm = c.natm;
  const char* qd = c.qd;
  const double* X = c.xyz;
  std::vector<double> q(natm, 0.0);
  if (kind == -64 || kind == -63) {
    std::vector<int32_t> B(int64_t{natm} * natm, 0);
    std::vector<double> kq(3 * int64_t{natm}, 0.0), u(natm), d(natm), A(packed_size(natm)), qA(natm);
    qm_kbnn_1p(B.data(), X, c.Zat, qd, natm);
    qm_qkbnn_1p(kq.data(), c.Zat, B.data(), qd, natm);
    qm_u0d_1p(u.data(), d.data(), c.Zat, qd, natm);
    qm_An_1p(A.data(), X, c.Zat, qd, natm);
    qm_qA_1p(qA.data(), kq.data(), u.data(), d.data(), A.data(), natm, qmp::getd(qd, qmp::kSd));
    qm_q0(q.data(), c.Zat, qd, natm);
    for (int i = 0; i < natm; ++i) q[i] -= qA[i];
    if (c.Qout) std::copy_n(kind == -64 ? kq.data() : q.data(), natm, c.Qout);
    if (c.iprint >= 2) {
      std::printf("kb:\n");
      primat(B.data(), natm, natm, 0);
      std::printf("qn,qu,du:\n");
      prmat(kq.data(), natm, 3, 0);
    }
    return;
  }
  std::vector<int32_t> nq(natm), nu(natm);
  std::vector<double> u(natm), v(natm), qu(natm), qn(natm);
  qm_nq(nq.data(), nu.data(), c.Zat, qd, natm);
  qm_Ud_1p(u.data(), v.data(), X, c.Zat, qd, natm);
  if (kind == -128)
    for (int i = 0; i < natm; ++i)
      if (!(v[i] > 0.0))
        stopf(" QM: model kind -128: atom %d (Z = %d) has the hardness %g, not positive\n", i + 1, c.Zat[i], v[i]);
  qm_qu(qu.data(), u.data(), v.data(), natm, c.charge);
  qm_qn(qn.data(), u.data(), v.data(), nq.data(), nu.data(), natm, c.charge);
  if (c.Qout) std::copy_n(kind == -128 ? qu.data() : qn.data(), natm, c.Qout);
  if (c.iprint >= 2) {
    std::vector<int32_t> t(2 * int64_t{natm});
    std::vector<double> w(4 * int64_t{natm});
    for (int i = 0; i < natm; ++i) {
      t[i] = nq[i], t[natm + i] = nu[i];
      w[i] = u[i], w[natm + i] = v[i], w[2 * natm + i] = qu[i], w[3 * natm + i] = qn[i];
    }
    std::printf("nq,nu:\n");
    primat(t.data(), natm, 2, 0);
    std::printf("u,v,q:\n");
    prmat(w.data(), natm, 4, 0);
  }
}

}  // namespace

void qm_energy_1p(const Qm1pCall& call) {
  Qm1pCall c = call;
  const int natm = c.natm;
  int32_t* offsets = arena_alloc<int32_t>(6 * int64_t{natm} + 2);
  int32_t T0 = 0, T1 = 0;
  qm_num(offsets, nullptr, nullptr, nullptr, &T0, &T1, nullptr, c.Zat, c.qd, natm);
  const int n = T0, m = T1;
  const int Ne = qm_Ne0(c.Zat, c.qd, natm);
  int nalpha = 0, nbeta = 0;
  qm_occupations(&nalpha, &nbeta, Ne, c.charge, c.mult);
  if (c.iprint != 0) std::printf(" Ne=%d,%d N=%d,%d\n", nalpha, nbeta, n, m);
  if (c.Cstart && all_zero(c.Cstart, int64_t{n} * n)) c.Cstart = nullptr, c.wpen = 0.0;
  clear_results(c);
  if (c.notconv) *c.notconv = 0;

  const int kind = qmp::geti(c.qd, qmp::kModelKind);
  const bool charges = kind >= -128 && kind <= -2 && kind != -16 && kind != -32 && kind != -36;
  if ((kind < -1 || kind > 5) && kind != -32 && kind != -36 && kind != -16 && kind != 15 && kind != 8 && !charges)
    stopf(" QM: model kind %d is not available on one process\n", kind);
  if (kind == 15 && (c.Gout || c.Hout || c.MXout || c.Aout))
    stopf(" QM: model kind 15 gives the energy only (no gradient, no second derivatives)\n");
  if (kind == 15 && c.field && (c.field[0] != 0.0 || c.field[1] != 0.0 || c.field[2] != 0.0))
    stopf(" QM: model kind 15 applies no external field: $control field = %g %g %g\n", c.field[0], c.field[1],
          c.field[2]);
  if (kind == 5 && c.Vout) stopf(" QM: model kind 5: the potential at points is not available\n");
  if (kind == 8 && c.Vout) stopf(" QM: model kind 8: the potential at points is not available\n");
  if (kind == 8 && !c.iterate)
    stopf(" QM: model kind 8 starts from its hybrid orbitals: an evaluation without SCF iterations is not available\n");
  if (charges && (c.Gout || c.Hout || c.MXout || c.Aout))
    stopf(" QM: model kind %d gives atomic charges only (no gradient, no second derivatives)\n", kind);
  if (charges && c.field && (c.field[0] != 0.0 || c.field[1] != 0.0 || c.field[2] != 0.0))
    stopf(" QM: model kind %d applies no external field: $control field = %g %g %g\n", kind, c.field[0], c.field[1],
          c.field[2]);
  if (c.pmode == -8 || c.pmode == -5) {
    // The copies of the reference-density modes, sized before any work.
    const int64_t p = c.pmode == -8 ? packed_size(n) : packed_size(n + m), whole = packed_size(p);
    const int64_t hmax = c.pmode == -8 ? p : packed_size(n + m);
    if (c.Hcopy && c.nHcopy >= 1 && (c.pmode == -8 ? c.nHcopy != p : c.nHcopy > hmax))
      stopf(" QM: mode %d: %lld doubles reserved for the Fock copy, the model's matrix has %lld\n", c.pmode,
            static_cast<long long>(c.nHcopy), static_cast<long long>(hmax));
    const struct {
      const double* at;
      int64_t len;
      const char* what;
    } copy[3] = {{c.Rcopy, c.nRcopy, "repulsion"}, {c.R0copy, c.nR0copy, "exchange-type"}, {c.Zcopy, c.nZcopy, "spin-coupling"}};
    int32_t nR0 = 0, nR1 = 0;
    qm_numR(&nR0, &nR1, offsets, natm, qmp::geti(c.qd, qmp::kTwoCentre), 4);
    for (int t = 0; t < 3; ++t) {
      if (!copy[t].at || copy[t].len < 1 || (c.pmode == -5 && t > 0)) continue;
      // Mode -5: the full supermatrix or at least the compact store.
      const bool fits = c.pmode == -8 ? copy[t].len == whole : copy[t].len == whole || copy[t].len >= nR0 + nR1;
      if (!fits)
        stopf(" QM: mode %d: %lld doubles reserved for the %s copy, the supermatrix needs %lld\n", c.pmode,
              static_cast<long long>(copy[t].len), copy[t].what, static_cast<long long>(whole));
    }
  }
  if (c.pmode == -4 && !c.occ0)
    stopf(" QM: mode -4 (the model SCF with given occupations) has no occupations to keep\n");
  if (c.pmode == -4 && !c.iterate && !c.Cstart)
    stopf(" QM: mode -4 without SCF iterations needs start orbitals and occupations\n");
  if (kind == -36 && nalpha != nbeta)
    stopf(" QM: model kind -36 needs equal alpha and beta electrons: $molecule multiplicity = %d\n", c.mult);
  if (kind == 0 && c.field && (c.field[0] != 0.0 || c.field[1] != 0.0 || c.field[2] != 0.0))
    stopf(" QM: model kind 0 applies no external field: $control field = %g %g %g\n", c.field[0], c.field[1],
          c.field[2]);
  if (kind == -1 && (c.Hout || c.MXout || c.Aout))
    stopf(" QM: model kind -1 has no second derivatives (there is no Hessian)\n");
  if (kind == -16 && (c.Hout || c.MXout || c.Aout))
    stopf(" QM: model kind -16 has no second derivatives (there is no Hessian)\n");
  if (kind == -16 && c.field && (c.field[0] != 0.0 || c.field[1] != 0.0 || c.field[2] != 0.0))
    stopf(" QM: model kind -16 applies no external field: $control field = %g %g %g\n", c.field[0], c.field[1],
          c.field[2]);
  if (kind == -16 && c.charge != 0)
    stopf(" QM: model kind -16 takes its electron counts from the charge model: $molecule charge = %d\n", c.charge);
  if (kind == -16 && c.Vout) stopf(" QM: model kind -16: the potential at points is not available\n");
  // The molecule's charge and multiplicity against the model's valence
  // electrons and its orbitals.
  const int norb = kind == 1 ? n + m : n;
  if (nbeta < 0 || Ne - c.charge < 0 || (Ne - c.charge - c.mult + 1) % 2 != 0)
    stopf(" QM: $molecule charge = %d, multiplicity = %d do not fit the model's %d valence electrons\n", c.charge,
          c.mult, Ne);
  if (nalpha > norb)
    stopf(" QM: $molecule charge = %d leaves %d valence electrons, more than the %d orbitals of each spin hold\n",
          c.charge, Ne - c.charge, norb);
  if (kind > 0 && kind != 5 && kind != 15 && !c.Cstart && !c.iterate)
    stopf(" QM: no start orbitals for an evaluation without SCF iterations\n");
  const bool whole_fock = kind == 1 && c.Hcopy && c.nHcopy == packed_size(n + m);
  if ((c.Hcopy || c.Dcopy) && c.nHcopy != packed_size(n) && !whole_fock)
    stopf(" QM: %lld doubles reserved per Fock or density copy, the model's %d functions need %lld\n",
          static_cast<long long>(c.nHcopy), n, static_cast<long long>(packed_size(n)));
  if (kind == 1 && c.Hcopy && c.nHcopy == packed_size(n) && std::max(nalpha, nbeta) > n)
    stopf(" QM: %d occupied orbitals do not fit the minimal set of %d functions for the Fock copy\n",
          std::max(nalpha, nbeta), n);
  if (kind == 1) {
    const int64_t first = packed_size(packed_size(n)), both = packed_size(packed_size(n + m));
    const struct {
      const double* at;
      int64_t len;
      const char* what;
    } tensor[2] = {{c.Rcopy, c.nRcopy, "repulsion"}, {c.Zcopy, c.nZcopy, "spin-coupling"}};
    for (const auto& t : tensor)
      if (t.at && t.len != first && t.len != both)
        stopf(" QM: %lld doubles reserved for the %s copy, the supermatrix over %d or %d functions needs %lld or "
              "%lld\n",
              static_cast<long long>(t.len), t.what, n, n + m, static_cast<long long>(first),
              static_cast<long long>(both));
  }
  if (c.Vout && (c.npt < 0 || (c.npt > 0 && !c.ptxyz)))
    stopf(" QM: %d points asked for the potential%s\n", c.npt, c.npt < 0 ? "" : " without their coordinates");
  Counts k{offsets, offsets + 2 * natm + 1, n, m, nalpha, nbeta, qm_limits_1p(c.ctrl)};
  qm_numm(k.wgrp, c.Zat, c.qd, natm);
  if (kind == 0)
    one_matrix_kind(c, k);
  else if (kind == -1)
    start_density_kind(c, k);
  else if (c.pmode == -5 || c.pmode == -8)
    reference_density_mode(c, k);
  else if (kind == 1)
    whole_scf(c, k);
  else if (c.pmode == -4)
    given_occupations(c, k);
  else if (kind == -16)
    qm_a1_energy_1p(c, k.off, k.wgrp, n, m, nalpha, nbeta);
  else if (charges)
    charge_kind(c, kind);
  else if (kind < 0)
    a1_density_kind(c, k, kind);
  else if (kind == 4)
    qm_corrected_scf_1p(c, k.off, k.wgrp, n, m, nalpha, nbeta, k.lim);
  else if (kind == 5)
    qm_corrected_diagonal_1p(c, k.off, k.wgrp, n, m, k.nalpha, k.nbeta);
  else if (kind == 8)
    qm_hybrid_scf_1p(c, k.off, k.wgrp, n, m, nalpha, nbeta, k.lim);
  else if (kind == 15)
    qm_scf_e2_1p(c, k.off, n, m, nalpha, nbeta, k.lim);
  else
    coupled_scf(c, k, kind);
  if (c.Dcopy && (c.dflags & 2) != 0) {
    const int root = (c.dflags & 3) == 2 ? 1 : 0;
    qm_D3nn(c.Dcopy, c.Dcopy, offsets, natm, root);
    if (!c.restricted) qm_D3nn(c.Dcopy + packed_size(n), c.Dcopy + packed_size(n), offsets, natm, root);
  }
  arena_free(offsets);
}

}  // namespace qv
