// The orbital-Hessian product and the conjugate-gradient response solve of
// the single-process SCF. q = A p in four steps: the response density pair
// of p (qm_vo_density), its response Fock pair (J, r^-6, Z and exchange-type
// contractions), the Fock-block terms with the pair of the SCF held fixed,
// and the projection of the response pair (qm_vo_project). Restricted
// open-shell Fock-block terms, common to every mode:
//   q_vc += 2 F_vv p_vc - 2 p_vc F_cc
//   q_sc += F_ss p_sc - p_sc F_cc - Fs_ss p_sc + p_sc Fs_cc - p_vs' Fs_vc
//   q_vs += F_vv p_vs - p_vs F_ss + Fs_vv p_vs - p_vs Fs_ss - Fs_vc p_sc'
// with the mode-dependent terms of kModeTerms. The conjugate gradients keep
// r = B + A X, so at convergence X = -A^-1 B.
//
// Tests: tests/models/qm/single_process/response_solver_test.cpp (the
// product against central differences of the orbital gradient under
// rotations, the solve against the product, symmetry of the product).
#include "models/qm/single_process/response_solver.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/fock/fock.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The smallest orbital-energy difference the preconditioner keeps
// unshifted, and the cap of the search for the smallest one (hartree).
constexpr double kPreconditionShiftFloor = 0.125;
constexpr double kPreconditionGapCap = 1024.0;

// C (rows x cols, ldc) += alpha op(A) op(B), op(A) rows x inner.
void mm(double* C, int ldc, const double* A, int lda, int ta, const double* B, int ldb, int tb, int rows, int inner,
        int cols, double alpha) {
  if (rows == 0 || inner == 0 || cols == 0 || alpha == 0.0) return;
  mulmm_ld(A, lda, ta, B, ldb, tb, C, ldc, rows, inner, cols, alpha, 1.0);
}

void unpack(const double* P, double* F, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) F[i + int64_t{n} * j] = F[j + int64_t{n} * i] = P[int64_t{i} * (i + 1) / 2 + j];
}

// M = C' G C over n x n, W scratch n x n.
void to_mo(double* M, const double* G, const double* C, int n, double* W) {
  mulmm_ld(G, n, 1, C, n, 1, W, n, n, n, n, 1.0, 0.0);
  mulmm_ld(C, n, -1, W, n, 1, M, n, n, n, n, 1.0, 0.0);
}

// Mode-dependent restricted terms: coefficients for mode > 0, mode < 0,
// mode 0 (the mean).
struct ModeTerm {
  double plus, minus, mean;
};
constexpr ModeTerm kVcFvsPsc{2, 1, 1.5}, kVcPvsFsc{-2, -1, -1.5}, kVcFsvsPsc{0, -1, -0.5}, kVcPvsFssc{0, -1, -0.5};
constexpr ModeTerm kScFsvPvc{1, 2, 1.5}, kScPvsFvc{1, -1, 0}, kScFssvPvc{-1, 0, -0.5};
constexpr ModeTerm kVsPvcFcs{-1, -2, -1.5}, kVsFvcPcs{-1, 1, 0}, kVsPvcFscs{-1, 0, -0.5};

double coef(const ModeTerm& t, int mode) { return mode > 0 ? t.plus : mode < 0 ? t.minus : t.mean; }

bool spin_polarised(const VoSpace& s) { return !s.rhf || s.na != s.nb; }

}  // namespace

void qm_vo_fock_pair(double* dF, double* dFs, const double* dP, const double* dDs, const VoStores& t,
                     const VoSpace& s) {
  const int n = s.n;
  const int64_t np = int64_t{n} * (n + 1) / 2;
  std::fill_n(dF, np, 0.0);
  std::fill_n(dFs, np, 0.0);
  const bool spin = spin_polarised(s);
  const double* kst = t.kst ? t.kst : t.jst;
  qm_FJ0_1p(dF, dP, t.jst, t.off, t.natm, t.tflags);
  qm_F6J_1p(dF, dP, t.r6st, n);
  if (spin && t.zst) qm_FZ0_1p(dFs, dDs, t.zst, t.off, t.natm);
  if (t.kmode != 0) {
    qm_FK0_1p(dF, dP, kst, t.off, t.natm, t.tflags, t.kfac);
    if (t.kmode == 1) qm_F6K_1p(dF, dP, t.r6st, n, t.kfac);
    if (spin) {
      qm_FK0_1p(dFs, dDs, kst, t.off, t.natm, t.tflags, t.kfac);
      if (t.kmode == 1) qm_F6K_1p(dFs, dDs, t.r6st, n, t.kfac);
    }
  }
}

void qm_vo_fock_mo(double* Fmo, const double* F, const double* Fs, const double* C, const VoSpace& s) {
  const int n = s.n;
  const int64_t nn = int64_t{n} * n;
  double* G = arena_alloc<double>(3 * nn);  // F, Fs full, scratch
  double* Gs = G + nn;
  double* W = Gs + nn;
  unpack(F, G, n);
  if (Fs)
    unpack(Fs, Gs, n);
  else
    std::fill_n(Gs, nn, 0.0);
  if (s.rhf) {
    to_mo(Fmo, G, C, n, W);
    to_mo(Fmo + nn, Gs, C, n, W);
  } else {
    for (int64_t k = 0; k < nn; ++k) {
      const double a = G[k] + Gs[k], b = G[k] - Gs[k];
      G[k] = a, Gs[k] = b;
    }
    to_mo(Fmo, G, C, n, W);
    to_mo(Fmo + nn, Gs, C + nn, n, W);
  }
  arena_free(G);
}

void qm_vo_fock_terms(double* q, const double* p, const double* Fmo, const double* eorb, const VoSpace& s,
                      int mode) {
  const int n = s.n;
  const int64_t nn = int64_t{n} * n;
  if (!s.rhf) {
    for (int spin = 0; spin < 2; ++spin) {
      const int no = spin == 0 ? s.na : s.nb, nv = n - no;
      const double* M = Fmo + spin * nn;
      if (eorb) {
        const double* e = eorb + spin * n;
        for (int i = 0; i < no; ++i)
          for (int a = 0; a < nv; ++a) q[int64_t{i} * nv + a] += (e[no + a] - e[i]) * p[int64_t{i} * nv + a];
      } else {
        mm(q, nv, M + no + int64_t{n} * no, n, 1, p, nv, 1, nv, nv, no, 1.0);
        mm(q, nv, p, nv, 1, M, n, 1, nv, no, no, -1.0);
      }
      q += int64_t{no} * nv, p += int64_t{no} * nv;
    }
    return;
  }
  const int nc = s.nc, ns = s.ns, nv = s.nv, c0 = 0, s0 = nc, v0 = nc + ns;
  const double *F = Fmo, *Fs = Fmo + nn;
  auto blk = [n](const double* M, int r0, int q0) { return M + r0 + int64_t{n} * q0; };
  const double *psc = p, *pvc = p + int64_t{nc} * ns, *pvs = pvc + int64_t{nc} * nv;
  double *qsc = q, *qvc = q + int64_t{nc} * ns, *qvs = qvc + int64_t{nc} * nv;
  // The three terms orbital energies replace when the orbitals are canonical.
  if (eorb) {
    for (int i = 0; i < nc; ++i) {
      for (int a = 0; a < nv; ++a)
        qvc[int64_t{i} * nv + a] += 2.0 * (eorb[v0 + a] - eorb[c0 + i]) * pvc[int64_t{i} * nv + a];
      for (int a = 0; a < ns; ++a) qsc[int64_t{i} * ns + a] -= eorb[c0 + i] * psc[int64_t{i} * ns + a];
    }
    for (int i = 0; i < ns; ++i)
      for (int a = 0; a < nv; ++a) qvs[int64_t{i} * nv + a] += eorb[v0 + a] * pvs[int64_t{i} * nv + a];
  } else {
    mm(qvc, nv, blk(F, v0, v0), n, 1, pvc, nv, 1, nv, nv, nc, 2.0);
    mm(qvc, nv, pvc, nv, 1, blk(F, c0, c0), n, 1, nv, nc, nc, -2.0);
    mm(qsc, ns, psc, ns, 1, blk(F, c0, c0), n, 1, ns, nc, nc, -1.0);
    mm(qvs, nv, blk(F, v0, v0), n, 1, pvs, nv, 1, nv, nv, ns, 1.0);
  }
  // q_sc (ns x nc)
  mm(qsc, ns, blk(F, s0, s0), n, 1, psc, ns, 1, ns, ns, nc, 1.0);
  mm(qsc, ns, blk(Fs, s0, s0), n, 1, psc, ns, 1, ns, ns, nc, -1.0);
  mm(qsc, ns, psc, ns, 1, blk(Fs, c0, c0), n, 1, ns, nc, nc, 1.0);
  mm(qsc, ns, pvs, nv, -1, blk(Fs, v0, c0), n, 1, ns, nv, nc, -1.0);
  mm(qsc, ns, blk(F, s0, v0), n, 1, pvc, nv, 1, ns, nv, nc, coef(kScFsvPvc, mode));
  mm(qsc, ns, pvs, nv, -1, blk(F, v0, c0), n, 1, ns, nv, nc, coef(kScPvsFvc, mode));
  mm(qsc, ns, blk(Fs, s0, v0), n, 1, pvc, nv, 1, ns, nv, nc, coef(kScFssvPvc, mode));
  // q_vc (nv x nc)
  mm(qvc, nv, blk(F, v0, s0), n, 1, psc, ns, 1, nv, ns, nc, coef(kVcFvsPsc, mode));
  mm(qvc, nv, pvs, nv, 1, blk(F, s0, c0), n, 1, nv, ns, nc, coef(kVcPvsFsc, mode));
  mm(qvc, nv, blk(Fs, v0, s0), n, 1, psc, ns, 1, nv, ns, nc, coef(kVcFsvsPsc, mode));
  mm(qvc, nv, pvs, nv, 1, blk(Fs, s0, c0), n, 1, nv, ns, nc, coef(kVcPvsFssc, mode));
  // q_vs (nv x ns)
  mm(qvs, nv, pvs, nv, 1, blk(F, s0, s0), n, 1, nv, ns, ns, -1.0);
  mm(qvs, nv, blk(Fs, v0, v0), n, 1, pvs, nv, 1, nv, nv, ns, 1.0);
  mm(qvs, nv, pvs, nv, 1, blk(Fs, s0, s0), n, 1, nv, ns, ns, -1.0);
  mm(qvs, nv, blk(Fs, v0, c0), n, 1, psc, ns, -1, nv, nc, ns, -1.0);
  mm(qvs, nv, pvc, nv, 1, blk(F, c0, s0), n, 1, nv, nc, ns, coef(kVsPvcFcs, mode));
  mm(qvs, nv, blk(F, v0, c0), n, 1, psc, ns, -1, nv, nc, ns, coef(kVsFvcPcs, mode));
  mm(qvs, nv, pvc, nv, 1, blk(Fs, c0, s0), n, 1, nv, nc, ns, coef(kVsPvcFscs, mode));
}

void qm_vo_hessian_product(double* q, const double* p, const double* C, const double* Fmo, const double* eorb,
                           const VoStores& t, const VoSpace& s) {
  const int64_t np = int64_t{s.n} * (s.n + 1) / 2;
  double* w = arena_alloc<double>(4 * np);  // dP, dDs, dF, dFs
  std::fill_n(q, s.nrot, 0.0);
  qm_vo_density(w, w + np, p, C, s);
  qm_vo_fock_pair(w + 2 * np, w + 3 * np, w, w + np, t, s);
  qm_vo_fock_terms(q, p, Fmo, eorb, s, 0);
  qm_vo_project(q, w + 2 * np, spin_polarised(s) ? w + 3 * np : nullptr, C, s);
  arena_free(w);
}

void qm_XHF_1p(double* X, const double* B, const double* Cmo, const double* eorb, const double* Fmo,
               const double* Fspin, double convthr, const VoStores& t, const VoSpace& s, int K, int nocanon,
               int maxit, int iprint, int* notconv) {
  if (notconv) *notconv = 0;
  if (K <= 0) return;
  const int nalpha = s.na, nbeta = s.nb, nfun = s.n;
  const bool rhf = s.rhf;
  const int64_t nrot = s.nrot, nn = int64_t{nfun} * nfun;
  const bool blocks = rhf != 0 || nocanon < 0;
  double* w = arena_alloc<double>(5 * nrot + 2 * nn + 1);  // r, z, p, p', q', Fock blocks
  double *r = w, *z = r + nrot, *p = z + nrot, *pp = p + nrot, *qp = pp + nrot, *Fb = qp + nrot;
  if (blocks) qm_vo_fock_mo(Fb, Fmo, Fspin, Cmo, s);
  const double* ecan = nocanon < 0 ? nullptr : eorb;

  // Preconditioner: the orbital-energy difference of each rotation (halved
  // closed to virtual in the restricted form); equal energies are skipped.
  // Where an upper orbital lies below a lower one (or close above it) a level
  // shift keeps it positive: otherwise p.r turns negative and passes the
  // convergence test with the residual still large.
  double gap = kPreconditionGapCap;
  auto mingap = [&](const double* e, int lo, int nl, int up, int nu) {
    for (int i = 0; i < nl; ++i)
      for (int a = 0; a < nu; ++a) gap = std::min(gap, e[up + a] - e[lo + i]);
  };
  if (rhf) {
    mingap(eorb, 0, s.nc, s.nc, s.ns);
    mingap(eorb, 0, s.nc, s.nc + s.ns, s.nv);
    mingap(eorb, s.nc, s.ns, s.nc + s.ns, s.nv);
  } else {
    mingap(eorb, 0, nalpha, nalpha, nfun - nalpha);
    mingap(eorb + nfun, 0, nbeta, nbeta, nfun - nbeta);
  }
  const double shift = std::max(0.0, kPreconditionShiftFloor - gap);
  int64_t skipped = 0;
  auto precondition = [&]() {
    skipped = 0;
    auto div = [&](double* zb, const double* rb, const double* e, int lo, int nl, int up, int nu, double f) {
      for (int i = 0; i < nl; ++i)
        for (int a = 0; a < nu; ++a) {
          const int64_t k = int64_t{i} * nu + a;
          const double d = e[up + a] - e[lo + i] + shift;
          if (d == 0.0)
            zb[k] = 0.0, ++skipped;
          else
            zb[k] = f * rb[k] / d;
        }
    };
    if (rhf) {
      const int nc = s.nc, ns = s.ns, nv = s.nv;
      div(z, r, eorb, 0, nc, nc, ns, 1.0);
      div(z + int64_t{nc} * ns, r + int64_t{nc} * ns, eorb, 0, nc, nc + ns, nv, 0.5);
      div(z + int64_t{nc} * (ns + nv), r + int64_t{nc} * (ns + nv), eorb, nc, ns, nc + ns, nv, 1.0);
    } else {
      div(z, r, eorb, 0, nalpha, nalpha, nfun - nalpha, 1.0);
      const int64_t off = int64_t{nalpha} * (nfun - nalpha);
      div(z + off, r + off, eorb + nfun, 0, nbeta, nbeta, nfun - nbeta, 1.0);
    }
  };

  bool reported = false;
  for (int k = 0; k < K; ++k) {
    double* Xk = X + k * nrot;
    std::copy_n(B + k * nrot, nrot, r);
    std::fill_n(Xk, nrot, 0.0);
    bool done = false;
    for (int it = 0; it < maxit; ++it) {
      precondition();
      if (skipped > 0 && !reported) {
        std::printf(" qm_XHF_1p: %lld rotations between equal orbital energies skipped\n",
                    static_cast<long long>(skipped));
        reported = true;
      }
      if (it == 0) {
        std::copy_n(z, nrot, p);
      } else {
        const double beta = dotseq(z, qp, nrot) / dotseq(pp, qp, nrot);
        for (int64_t m = 0; m < nrot; ++m) p[m] = z[m] - beta * pp[m];
      }
      const double rho = dotseq(p, r, nrot);
      if (rho <= convthr * convthr) {
        if (iprint) std::printf("*");
        done = true;
        break;
      }
      if (iprint) std::printf(".");
      qm_vo_hessian_product(qp, p, Cmo, Fb, ecan, t, s);
      const double alpha = rho / dotseq(p, qp, nrot);
      for (int64_t m = 0; m < nrot; ++m) Xk[m] -= alpha * p[m], r[m] -= alpha * qp[m];
      std::copy_n(p, nrot, pp);
    }
    if (!done && notconv) *notconv = 1;
    if (iprint) std::printf("\n");
  }
  arena_free(w);
}

}  // namespace qv
