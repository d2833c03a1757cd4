// The single-process SCF of the QM model. Every iteration: densities of the
// orbitals, the energy and Fock pair (F, Fs) with F = dE/dP, Fs = dE/dDs,
// canonical orbitals within each space, the orbital gradient G (half the
// derivative of E along the rotations), then a Newton step A x = -G solved
// in a subspace of residuals preconditioned by orbital-energy differences
// under a restricted step (largest rotation 0.125). The orbitals turn by x
// through plane rotations (lower <- cos lower + sin upper), so they stay
// orthonormal. Converged: the first preconditioned residual of an iteration
// below convthr^2. Then the lowest curvature of the orbital Hessian (by
// Davidson's method over the same products): a negative one makes the
// point a saddle, which a symmetric start reaches with zero gradient (H2's
// symmetric orbital, water's state with an occupied level above an empty
// one on the model-kind-2 set); the SCF says so in one line, turns the
// orbitals along that rotation to the lowest of a few angles and converges
// again, at most four times, and a point still a saddle is not converged
// (notconv 3, apart from the iteration limit's 1).
//
// What could go wrong: the coupling members keep T, Q and u of the last
// evaluation, which every Hessian product of the same iteration reads; the
// iteration limit counts evaluations, so the last one is never followed by
// a rotation and the outputs belong to the orbitals returned.
//
// qm_ExxHF_1p is the response of the converged SCF to perturbations of its
// Fock pair and coupling vectors, for second derivatives: A U = -B by
// preconditioned conjugate gradients with the same orbital-Hessian product.
//
// Tests: tests/models/qm/single_process/qm_ehf_1p_test.cpp (the converged
// orbitals stationary under rotations, a symmetric two-function case whose
// symmetric orbital is a saddle, H2 and water of the model-kind-2 set at
// minima by second differences, restricted against unrestricted, the
// dipole, gradient and second derivatives against differences, the
// iteration limit); tests/decks/model_energies/qm_kind2_saddle_*.in.
#include "models/qm/single_process/qm_ehf_1p.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/fock/fock.hpp"
#include "models/qm/single_process/f11_coupling.hpp"
#include "models/qm/single_process/response_solver.hpp"
#include "models/qm/single_process/rotation_space.hpp"
#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/lowest_eigen.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

int64_t qm_ncpl(const int32_t* off, int natm, int n, int m, int cplform) {
  if (cplform < 0) return qm_N10(off, off + natm, natm);
  return int64_t{n} * m;
}

namespace {

constexpr double kStepRadius = 0.125;
constexpr double kGapCap = 1024.0;
constexpr double kShiftFloor = 0.125;
// The stability check after convergence: a lowest curvature of the orbital
// Hessian below kSaddle makes the point a saddle (a minimum's zero modes
// come out near 1e-10); restarts along the negative curvature, at most
// kRestarts; Davidson's subspace (at most kDavidson vectors from
// kDavidsonStart unit rotations, ended at a residual norm of
// kDavidsonResidual) and the angles tried along the rotation.
constexpr double kSaddle = -1e-6;
constexpr int kRestarts = 4;
constexpr int kDavidson = 32;
constexpr int kDavidsonStart = 4;
constexpr double kDavidsonResidual = 1e-6;
constexpr double kDownhillAngles[] = {0.05, 0.1, 0.2, 0.4, 0.8, 1.2, 1.6};
constexpr double kTie = 1e-12;

void axpy(double* y, const double* x, int64_t n, double a) {
  for (int64_t i = 0; i < n; ++i) y[i] += a * x[i];
}

// D (packed) = alpha sum over k columns of C C'.
void dens(double* D, const double* C, int n, int k, double alpha) {
  for (int i = 0, p = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++p) {
      double s = 0.0;
      for (int o = 0; o < k; ++o) s += C[i + int64_t{n} * o] * C[j + int64_t{n} * o];
      D[p] += alpha * s;
    }
}

// An orbital space: its k columns of the orbitals and their energies.
struct Space {
  double* C;
  double* e;
  int k;
};

struct Scf {
  const QmScfCall& a;
  VoSpace s;
  int n, m;
  int64_t np, ncpl, nrot;
  bool spin, coupling;
  // packed over the first set
  double *P, *Ds, *Da, *Db, *W, *F, *Fs, *F6, *F6s, *F3, *Da0, *Db0;
  double *dP, *dDs, *dDa, *dDb, *dF, *dFs, *dFa, *dFb;
  // coupling vectors
  double *u, *us, *ua, *ub, *Ta, *Tb, *Qa, *Qb, *va, *vb, *v, *vs, *Fva, *Fvb;
  double *du, *dus, *dua, *dub, *dva, *dvb, *dv, *dvs;
  double* Fmo;  // n x n orbital-basis pair (qm_vo_fock_mo)
  double E1 = 0, E2 = 0, E2s = 0, E6 = 0, E3 = 0, Ev = 0;

  explicit Scf(const QmScfCall& c) : a(c) {}

  void member(double* Fv, double* vv, double* T, double* Q, const double* D, const double* uu) const {
    if (a.cplform < 0) {
      std::fill_n(Fv, np, 0.0);
      qm_F11a(Fv, vv, T, D, uu, a.elev, a.shift11, a.AtomOffsets, a.natm);
    } else if (a.cplform == 0) {
      qm_F11(Fv, vv, T, D, uu, a.elev, a.shift11, n, m);
    } else {
      qm_F11w(Fv, vv, T, Q, D, uu, a.shift11, a.wgrp, a.elev, n, m);
    }
  }
  void member_x(double* dFv, double* dvv, const double* T, const double* Q, const double* D, const double* dD,
                const double* uu, const double* duu) const {
    if (a.cplform < 0) {
      std::fill_n(dFv, np, 0.0);
      qm_F11ax(dFv, dvv, T, D, dD, uu, a.shift11, duu, a.elev, a.AtomOffsets, a.natm);
    } else if (a.cplform == 0) {
      qm_F11x(dFv, dvv, T, D, dD, uu, a.shift11, duu, a.elev, n, m);
    } else {
      qm_F11wx(dFv, dvv, T, Q, D, dD, a.shift11, uu, duu, a.wgrp, a.elev, n, m);
    }
  }
  int kcpl() const { return a.cplform < 0 ? 0 : a.kcpl; }
  const double* kst() const { return a.kst ? a.kst : a.jst; }

  void densities(const double* C) {
    std::fill_n(P, np, 0.0);
    std::fill_n(Ds, np, 0.0);
    if (s.rhf) {
      dens(P, C, n, s.nc, 2.0);
      dens(Ds, C + int64_t{n} * s.nc, n, s.ns, 1.0);
      for (int64_t k = 0; k < np; ++k) P[k] += Ds[k];
    } else {
      dens(P, C, n, s.na, 1.0);
      dens(Ds, C, n, s.na, 1.0);
      dens(P, C + int64_t{n} * n, n, s.nb, 1.0);
      dens(Ds, C + int64_t{n} * n, n, s.nb, -1.0);
    }
    for (int64_t k = 0; k < np; ++k) Da[k] = 0.5 * (P[k] + Ds[k]), Db[k] = 0.5 * (P[k] - Ds[k]);
    std::copy_n(P, np, W);
    for (int i = 0; i < n; ++i) W[packed_size(i) + i] -= a.pop0[i];
  }

  // The energy and the pair (F, Fs) of the current densities.
  double evaluate() {
    const int32_t* off = a.AtomOffsets;
    const int N = a.natm;
    E1 = trace_packed(a.Hcore, P, n);
    if (a.Hspin) E1 += trace_packed(a.Hspin, Ds, n);
    for (double* x : {F, Fs, F6, F6s, F3}) std::fill_n(x, np, 0.0);
    if (coupling) {
      qm_FJ0_1p(F, W, a.jst, off, N, a.tflags);
      if (a.zst) qm_FZ0_1p(Fs, Ds, a.zst, off, N);
      if (a.r6st) qm_F6J_1p(F6, P, a.r6st, n);
      if (a.kmode != 0) {
        qm_FK0_1p(F, W, kst(), off, N, a.tflags, a.kfac);
        if (a.kmode == 1 && a.r6st) qm_F6K_1p(F6, P, a.r6st, n, a.kfac);
        if (spin) {
          qm_FK0_1p(Fs, Ds, kst(), off, N, a.tflags, a.kfac);
          if (a.kmode == 1 && a.r6st) qm_F6K_1p(F6s, Ds, a.r6st, n, a.kfac);
        }
      }
    } else {
      qm_FJ_1p(F, W, a.jst, off, N, a.tflags, a.nterm1);
      if (a.zst) qm_FZ_1p(Fs, Ds, a.zst, off, N, a.nterm1);
      if (a.r6st) qm_F6J_1p(F6, P, a.r6st, n);
      if (a.kmode != 0) {
        qm_FK_1p(F, W, kst(), off, N, a.tflags, a.kfac, a.nterm1);
        if (a.kmode == 1 && a.r6st) qm_F6K_1p(F6, P, a.r6st, n, a.kfac);
        if (spin) {
          qm_FK_1p(Fs, Ds, kst(), off, N, a.tflags, a.kfac, a.nterm1);
          if (a.kmode == 1 && a.r6st) qm_F6K_1p(F6s, Ds, a.r6st, n, a.kfac);
        }
      }
    }
    if (a.r3st) qm_FJ3_1p(F3, W, nullptr, a.r3st, off, N);
    const double t2 = trace_packed(F, W, n), t2s = trace_packed(Fs, Ds, n), t6 = trace_packed(F6, P, n) + trace_packed(F6s, Ds, n);
    axpy(F, F6, np, 1.0);
    axpy(Fs, F6s, np, 1.0);
    const double t3 = trace_packed(F3, W, n);
    axpy(F, F3, np, 0.5);
    double tv = 0.0, tvs = 0.0;
    if (coupling) {
      std::copy_n(a.cpl0, ncpl, u);
      std::fill_n(us, ncpl, 0.0);
      qm_FJ10_1p(u, W, a.r10st, off, N, a.cplform);
      if (kcpl() != 0) {
        qm_FK10_1p(u, W, a.r10st, off, N, a.kfac1);
        if (spin) qm_FK10_1p(us, Ds, a.r10st, off, N, a.kfac1);
      }
      if (spin) {
        for (int64_t k = 0; k < ncpl; ++k) ua[k] = u[k] + us[k], ub[k] = u[k] - us[k];
        member(Fva, va, Ta, Qa, Da, ua);
        member(Fvb, vb, Tb, Qb, Db, ub);
        for (int64_t k = 0; k < np; ++k) {
          const double x = Fva[k], y = Fvb[k];
          Fva[k] = 0.5 * (x + y), Fvb[k] = 0.5 * (x - y);  // Fv, Fvs
        }
        for (int64_t k = 0; k < ncpl; ++k) v[k] = va[k] + vb[k], vs[k] = va[k] - vb[k];
      } else {
        std::copy_n(u, ncpl, ua);
        member(Fva, va, Ta, Qa, Da, ua);
        std::fill_n(Fvb, np, 0.0);
        for (int64_t k = 0; k < ncpl; ++k) v[k] = 2.0 * va[k], vs[k] = 0.0;
      }
      tv = trace_packed(Fva, P, n);
      axpy(F, Fva, np, 1.0);
      tvs = trace_packed(Fvb, Ds, n);
      axpy(Fs, Fvb, np, 1.0);
      qm_FJ01_1p(F, v, a.r10st, off, N, a.cplform);
      if (kcpl() != 0) {
        qm_FK01_1p(F, v, a.r10st, off, N, -0.5 * a.kfac1);
        if (spin) qm_FK01_1p(Fs, vs, a.r10st, off, N, -0.5 * a.kfac1);
      }
    }
    E2 = 0.5 * t2, E2s = 0.5 * t2s, E6 = 0.5 * t6, E3 = t3 / 6.0, Ev = tv + tvs;
    // Added in the order of the energy's definition.
    double E = E1;
    E += E0;
    E += E2;
    E += E2s;
    E += E6;
    E += E3;
    E += Ev;
    axpy(F, a.Hcore, np, 1.0);
    if (a.Hspin) axpy(Fs, a.Hspin, np, 1.0);
    if (a.wpen > 0.0)
      for (int64_t k = 0; k < np; ++k) {
        const double dA = Da[k] - Da0[k], dB = Db[k] - Db0[k];
        F[k] += 0.5 * a.wpen * (dA + dB);
        Fs[k] += 0.5 * a.wpen * (dA - dB);
      }
    if (a.iprint > 2) {
      std::printf("E0=%14.8lf\nE1=%14.8lf\nE2=%14.8lf,%14.8lf\nE6=%14.8lf\nE3=%14.8lf\nEv=%14.8lf\n", E0, E1, E2, E2s,
                  E6, E3, Ev);
      std::printf("E =%14.8lf\n", E);
      std::printf("EF=%14.8lf\n", trace_packed(F, P, n));
    }
    return E;
  }
  double E0 = 0.0;  // the density-independent energy
  bool response = false;  // the product of the second-derivative response

  // The spaces of the orbital form: restricted closed, open, virtual;
  // unrestricted alpha occupied, alpha virtual, beta occupied, beta virtual.
  int spaces(Space* sp, double* C, double* e) const {
    const int64_t nn = int64_t{n} * n;
    if (s.rhf) {
      sp[0] = {C, e, s.nc};
      sp[1] = {C + int64_t{n} * s.nc, e + s.nc, s.ns};
      sp[2] = {C + int64_t{n} * (s.nc + s.ns), e + s.nc + s.ns, s.nv};
      return 3;
    }
    sp[0] = {C, e, s.na};
    sp[1] = {C + int64_t{n} * s.na, e + s.na, n - s.na};
    sp[2] = {C + nn, e + n, s.nb};
    sp[3] = {C + nn + int64_t{n} * s.nb, e + n + s.nb, n - s.nb};
    return 4;
  }

  // Orbital energies of the spaces; canonical orbitals unless nocanon < 0.
  void canonicalise(double* C, double* e) {
    Space sp[4];
    const int ns = spaces(sp, C, e);
    double* Fa = arena_alloc<double>(2 * np);
    double* Fb = Fa + np;
    for (int64_t k = 0; k < np; ++k) Fa[k] = s.rhf ? F[k] : F[k] + Fs[k], Fb[k] = F[k] - Fs[k];
    for (int q = 0; q < ns; ++q) {
      const int k = sp[q].k;
      if (k == 0) continue;
      const double* M = (!s.rhf && q >= 2) ? Fb : Fa;
      double* blk = arena_alloc<double>(packed_size(k) + int64_t{k} * k + int64_t{n} * k);
      double* U = blk + packed_size(k);
      double* Y = U + int64_t{k} * k;  // n x k: M C_space, then C_space U
      // Y = M C (M packed)
      for (int i = 0; i < n; ++i)
        for (int o = 0; o < k; ++o) {
          double x = 0.0;
          for (int j = 0; j < n; ++j) x += M[packed_index(i, j)] * sp[q].C[j + int64_t{n} * o];
          Y[i + int64_t{n} * o] = x;
        }
      for (int o = 0, p = 0; o < k; ++o)
        for (int r = 0; r <= o; ++r, ++p) blk[p] = dotseq(sp[q].C + int64_t{n} * o, Y + int64_t{n} * r, n);
      if (a.nocanon < 0) {
        for (int o = 0; o < k; ++o) sp[q].e[o] = blk[packed_size(o) + o];
      } else {
        jacdiag(blk, U, sp[q].e, k, 0);
        ordev(U, sp[q].e, k, k, 1);
        mulmm_ld(sp[q].C, n, 1, U, k, 1, Y, n, n, k, k, 1.0, 0.0);
        std::copy_n(Y, int64_t{n} * k, sp[q].C);
      }
      arena_free(blk);
    }
    arena_free(Fa);
  }

  // Divides a rotation vector by the orbital-energy differences plus shift.
  void precondition(double* X, const double* e, double shift) const {
    if (s.rhf) {
      const double *ec = e, *es = e + s.nc, *ev = e + s.nc + s.ns;
      double* x = X;
      divvo(x, x, ec, es, s.nc, s.ns, shift);
      x += int64_t{s.nc} * s.ns;
      divvo(x, x, ec, ev, s.nc, s.nv, shift);
      for (int64_t k = 0; k < int64_t{s.nc} * s.nv; ++k) x[k] *= 0.5;
      x += int64_t{s.nc} * s.nv;
      divvo(x, x, es, ev, s.ns, s.nv, shift);
    } else {
      divvo(X, X, e, e + s.na, s.na, n - s.na, shift);
      divvo(X + int64_t{s.na} * (n - s.na), X + int64_t{s.na} * (n - s.na), e + n, e + n + s.nb, s.nb, n - s.nb,
            shift);
    }
  }
  double gap(const double* e) const {
    double g = kGapCap;
    if (s.rhf) {
      const double *ec = e, *es = e + s.nc, *ev = e + s.nc + s.ns;
      g = devomin(ec, ev, s.nc, s.nv, g);
      g = devomin(es, ev, s.ns, s.nv, g);
      g = devomin(ec, es, s.nc, s.ns, g);
    } else {
      g = devomin(e, e + s.na, s.na, n - s.na, g);
      g = devomin(e + n, e + n + s.nb, s.nb, n - s.nb, g);
    }
    return g;
  }

  // q = A p, the orbital Hessian of the SCF energy (half its second
  // derivative along the rotations).
  void hessian_product(double* q, const double* p, const double* C, const double* e) {
    const int32_t* off = a.AtomOffsets;
    const int N = a.natm;
    qm_vo_density(dP, dDs, p, C, s);
    for (int64_t k = 0; k < np; ++k) dDa[k] = 0.5 * (dP[k] + dDs[k]), dDb[k] = 0.5 * (dP[k] - dDs[k]);
    if (coupling) {
      VoStores t;
      t.jst = a.jst, t.kst = kst(), t.r6st = a.r6st, t.zst = a.zst, t.off = off, t.natm = N, t.tflags = a.tflags,
      t.kmode = a.kmode, t.kfac = a.kfac;
      qm_vo_fock_pair(dF, dFs, dP, dDs, t, s);
    } else {
      std::fill_n(dF, np, 0.0);
      std::fill_n(dFs, np, 0.0);
      // The second-derivative response leaves the r^-6 terms out here.
      const double* r6 = response ? nullptr : a.r6st;
      qm_FJ_1p(dF, dP, a.jst, off, N, a.tflags, a.nterm1);
      if (r6) qm_F6J_1p(dF, dP, r6, n);
      if (spin && a.zst) qm_FZ_1p(dFs, dDs, a.zst, off, N, a.nterm1);
      if (a.kmode != 0) {
        qm_FK_1p(dF, dP, kst(), off, N, a.tflags, a.kfac, a.nterm1);
        if (a.kmode == 1 && r6) qm_F6K_1p(dF, dP, r6, n, a.kfac);
        if (spin) {
          qm_FK_1p(dFs, dDs, kst(), off, N, a.tflags, a.kfac, a.nterm1);
          if (a.kmode == 1 && r6) qm_F6K_1p(dFs, dDs, r6, n, a.kfac);
        }
      }
    }
    if (a.r3st) qm_FJ3_1p(dF, dP, W, a.r3st, off, N);
    if (a.wpen > 0.0)
      for (int64_t k = 0; k < np; ++k) {
        dF[k] += 0.5 * a.wpen * (dDa[k] + dDb[k]);
        dFs[k] += 0.5 * a.wpen * (dDa[k] - dDb[k]);
      }
    if (coupling) {
      std::fill_n(du, ncpl, 0.0);
      std::fill_n(dus, ncpl, 0.0);
      qm_FJ10_1p(du, dP, a.r10st, off, N, a.cplform);
      if (kcpl() != 0) {
        qm_FK10_1p(du, dP, a.r10st, off, N, a.kfac1);
        if (spin) qm_FK10_1p(dus, dDs, a.r10st, off, N, a.kfac1);
      }
      if (spin) {
        for (int64_t k = 0; k < ncpl; ++k) dua[k] = du[k] + dus[k], dub[k] = du[k] - dus[k];
        member_x(dFa, dva, Ta, Qa, Da, dDa, ua, dua);
        member_x(dFb, dvb, Tb, Qb, Db, dDb, ub, dub);
        for (int64_t k = 0; k < np; ++k) dF[k] += 0.5 * (dFa[k] + dFb[k]), dFs[k] += 0.5 * (dFa[k] - dFb[k]);
        for (int64_t k = 0; k < ncpl; ++k) dv[k] = dva[k] + dvb[k], dvs[k] = dva[k] - dvb[k];
      } else {
        member_x(dFa, dva, Ta, Qa, Da, dDa, ua, du);
        axpy(dF, dFa, np, 1.0);
        for (int64_t k = 0; k < ncpl; ++k) dv[k] = 2.0 * dva[k], dvs[k] = 0.0;
      }
      qm_FJ01_1p(dF, dv, a.r10st, off, N, a.cplform);
      if (kcpl() != 0) {
        qm_FK01_1p(dF, dv, a.r10st, off, N, -0.5 * a.kfac1);
        if (spin) qm_FK01_1p(dFs, dvs, a.r10st, off, N, -0.5 * a.kfac1);
      }
    }
    std::fill_n(q, nrot, 0.0);
    // The response always takes the Fock blocks in the restricted open-shell
    // form and the orbital energies otherwise.
    const bool blocks = response ? s.rhf && s.ns > 0 : a.nocanon < 0;
    qm_vo_fock_terms(q, p, Fmo, blocks ? nullptr : e, s, 0);
    qm_vo_project(q, dF, dFs, C, s);
  }

  // Turns the orbitals by x: lower <- cos lower + sin upper per pair.
  void rotate(double* C, const double* x) const {
    const int64_t nn = int64_t{n} * n;
    if (s.rhf) {
      double *Cc = C, *Cs = C + int64_t{n} * s.nc, *Cv = C + int64_t{n} * (s.nc + s.ns);
      if (s.nc > 0 && s.ns > 0) rot2x2na(Cs, Cc, x, n, s.ns, s.nc);
      x += int64_t{s.nc} * s.ns;
      if (s.nc > 0 && s.nv > 0) rot2x2na(Cv, Cc, x, n, s.nv, s.nc);
      x += int64_t{s.nc} * s.nv;
      if (s.ns > 0 && s.nv > 0) rot2x2na(Cv, Cs, x, n, s.nv, s.ns);
    } else {
      for (int sp = 0; sp < 2; ++sp) {
        const int no = sp == 0 ? s.na : s.nb;
        double* Co = C + sp * nn;
        if (no > 0 && n - no > 0) rot2x2na(Co + int64_t{n} * no, Co, x, n, n - no, no);
        x += int64_t{no} * (n - no);
      }
    }
  }
};

// The lowest eigenvalue of the orbital Hessian A (half the second
// derivative of E along unit rotations) and its unit vector v, by
// Davidson's method from the rotations of the smallest orbital-energy
// differences, corrected by those differences less the eigenvalue. Reads
// the state of the last evaluation, as the Newton steps do; Fmo current.
double lowest_curvature(Scf& z, double* v, const double* C, const double* e, double shift) {
  const int64_t nr = z.nrot;
  if (nr < 1) return 0.0;  // no rotation: nothing to lower
  const int most = static_cast<int>(std::min<int64_t>(nr, kDavidson));
  // With room for the projected matrix, which the shared search keeps
  // itself: the arena's high-water mark, which the report prints, stays.
  double* w = arena_alloc<double>(2 * most * nr + 2 * nr + packed_size(most) + int64_t{most} * most + most);
  double *B = w, *AB = B + most * nr, *diag = AB + most * nr, *t = diag + nr;
  // The preconditioner's own diagonal: the orbital-energy differences.
  std::fill_n(diag, nr, 1.0);
  z.precondition(diag, e, shift);
  for (int64_t k = 0; k < nr; ++k) diag[k] = 1.0 / diag[k];
  const int first = std::min(most, kDavidsonStart);
  FlatCurvatureSpace space(nr, first, B, AB, t, v, diag, nullptr, dotseq,
                           [&](const double* b, double* Ab) { z.hessian_product(Ab, b, C, e); });
  const double theta = qv::lowest_curvature(
      space, {.most = most, .first = first, .residual = kDavidsonResidual, .solver = SubspaceSolver::kJacobi});
  // The sign that makes the largest element positive: the same choice for
  // nearby problems, so that derivatives by differences follow one state.
  largest_positive(v, nr);
  arena_free(w);
  return theta;
}

// Turns the orbitals C along the unit rotation v to the lowest energy of
// a few angles either way (the energy falls along v at second order);
// returns that energy, the state evaluated at it. x: scratch of nrot.
double downhill(Scf& z, double* C, const double* v, double* x) {
  const int64_t nn = int64_t{z.n} * z.n, size = (z.s.rhf ? 1 : 2) * nn;
  double* Ct = arena_alloc<double>(2 * size);
  double* best = Ct + size;
  double Ebest = 0.0;
  bool any = false;
  for (const double t : kDownhillAngles)
    for (const double sign : {1.0, -1.0}) {
      std::copy_n(C, size, Ct);
      for (int64_t k = 0; k < z.nrot; ++k) x[k] = sign * t * v[k];
      z.rotate(Ct, x);
      z.densities(Ct);
      const double E = z.evaluate();
      // A mirror image of a symmetric saddle's minimum ties with it: the
      // earlier one (the positive turn) stands unless clearly above.
      if (!any || E < Ebest - kTie * (1.0 + std::fabs(Ebest))) Ebest = E, std::copy_n(Ct, size, best), any = true;
    }
  std::copy_n(best, size, C);
  arena_free(Ct);
  return Ebest;
}

}  // namespace

void qm_EHF_1p(const QmScfCall& a) {
  Scf z(a);
  const int n = a.nfun, m = a.nfun1;
  z.n = n, z.m = m;
  z.s = qm_vo_space(n, a.nalpha, a.nbeta, a.rhf);
  const VoSpace& s = z.s;
  z.np = packed_size(n);
  z.coupling = a.nterm1 < 0;
  z.ncpl = z.coupling ? qm_ncpl(a.AtomOffsets, a.natm, n, m, a.cplform) : 0;
  z.nrot = s.nrot;
  z.spin = !s.rhf || a.nalpha != a.nbeta;
  z.E0 = *a.Etot;
  const int64_t np = z.np, nc = z.ncpl, nr = z.nrot, nn = int64_t{n} * n;
  const int nsub = std::max(a.nsub, 0);

  // Subspace, then the packed matrices and the coupling vectors.
  double* sub = arena_alloc<double>(2 * int64_t{nsub} * nr + packed_size(nsub) + 4 * int64_t{nsub} + 4 * nr + 1);
  double* V = sub;
  double* AV = V + int64_t{nsub} * nr;
  double* Asub = AV + int64_t{nsub} * nr;
  double* bsub = Asub + packed_size(nsub);
  double* lam = bsub + nsub;
  double* csub = lam + nsub;
  double* ssub = csub + nsub;
  double* G = ssub + nsub;
  double* R = G + nr;
  double* X = R + nr;
  double* x = X + nr;
  double* Usub = arena_alloc<double>(int64_t{nsub} * nsub + 1);
  double* Fmo = arena_alloc<double>(2 * nn);
  z.Fmo = Fmo;
  double* mats = arena_alloc<double>(25 * np + 22 * nc + 1);
  double* q = mats;
  auto take = [&q](int64_t k) {
    double* p = q;
    q += k;
    return p;
  };
  z.P = a.Pdens, z.Ds = a.Dspin, z.F = a.Fmo, z.Fs = a.Fspin;
  z.Da = take(np), z.Db = take(np), z.W = take(np), z.F6 = take(np), z.F6s = take(np), z.F3 = take(np);
  z.Da0 = take(np), z.Db0 = take(np), z.dP = take(np), z.dDs = take(np), z.dDa = take(np), z.dDb = take(np);
  z.dF = take(np), z.dFs = take(np), z.dFa = take(np), z.dFb = take(np), z.Fva = take(np), z.Fvb = take(np);
  z.u = a.cplv ? a.cplv : take(nc), z.us = a.cplv_s ? a.cplv_s : take(nc);
  z.v = a.cplg ? a.cplg : take(nc), z.vs = a.cplg_s ? a.cplg_s : take(nc);
  z.ua = take(nc), z.ub = take(nc), z.Ta = take(nc), z.Tb = take(nc), z.Qa = take(nc), z.Qb = take(nc);
  z.va = take(nc), z.vb = take(nc), z.du = take(nc), z.dus = take(nc), z.dua = take(nc), z.dub = take(nc);
  z.dva = take(nc), z.dvb = take(nc), z.dv = take(nc), z.dvs = take(nc);
  std::fill(mats, q, 0.0);

  double* C = a.Cmo;
  double* e = a.eorb;
  // Set-up: orthonormal start orbitals, the reference densities of the penalty.
  if (s.rhf) {
    orthv(nullptr, C, n, n, 0.0);
  } else {
    orthv(nullptr, C, n, n, 0.0);
    orthv(nullptr, C + nn, n, n, 0.0);
  }
  if (a.wpen > 0.0) {
    dens(z.Da0, C, n, a.nalpha, 1.0);
    dens(z.Db0, s.rhf ? C : C + nn, n, a.nbeta, 1.0);
  }
  const double thr2 = a.convthr * a.convthr;
  double shift = 0.0;
  // The SCF from the orbitals C: true once converged (or with no
  // iterations asked for), false at the iteration limit.
  auto converge = [&]() {
    bool converged = false;
    int it = 0;
    for (;;) {
      z.densities(C);
      const double E = z.evaluate();
      *a.Etot = E;
      z.canonicalise(C, e);
      std::fill_n(G, nr, 0.0);
      qm_vo_project(G, z.F, z.Fs, C, s);
      const double g = std::sqrt(dotseq(G, G, nr));
      if (a.maxit < 1) {
        if (a.iprint != 0) std::printf("  E=%15.10lf g=%12.10lf\n", E, g);
        converged = true;
        break;
      }
      shift = std::max(0.0, kShiftFloor - z.gap(e));
      std::copy_n(G, nr, R);
      int ne = 0;
      if (a.nsub < 1) {
        ne = 0;
      } else if (it + 1 < a.maxit) {
        qm_vo_fock_mo(Fmo, z.F, z.Fs, C, s);
        for (;;) {
          std::copy_n(R, nr, X);
          z.precondition(X, e, shift);
          const double d = dotseq(X, R, nr);
          if (thr2 >= d) break;
          for (int64_t k = 0; k < nr; ++k) X[k] /= std::sqrt(d);
          for (int k = 0; k < ne; ++k) axpy(X, V + k * nr, nr, -dotseq(V + k * nr, X, nr));
          const double d2 = dotseq(X, X, nr);
          if (thr2 >= d2) break;
          for (int64_t k = 0; k < nr; ++k) X[k] /= std::sqrt(d2);
          std::copy_n(X, nr, V + ne * nr);
          z.hessian_product(AV + ne * nr, X, C, e);
          ++ne;
          for (int i = 0, p = 0; i < ne; ++i) {
            for (int j = 0; j <= i; ++j, ++p)
              Asub[p] = 0.5 * (dotseq(V + i * nr, AV + j * nr, nr) + dotseq(V + j * nr, AV + i * nr, nr));
            bsub[i] = dotseq(V + i * nr, G, nr);
          }
          jacdiag(Asub, Usub, lam, ne, 0);
          for (int i = 0; i < ne; ++i) ssub[i] = dotseq(Usub + int64_t{i} * ne, bsub, ne);
          std::copy_n(ssub, ne, bsub);  // b' = U' b
          double mu = 0.0;
          rmstep(csub, ssub, bsub, lam, Usub, &mu, kStepRadius, ne, ne, 1);
          std::copy_n(G, nr, R);
          for (int k = 0; k < ne; ++k) {
            axpy(R, AV + k * nr, nr, csub[k]);
            axpy(R, V + k * nr, nr, mu * csub[k]);
          }
          if (ne == nsub) break;
        }
        if (ne == 0) converged = true;
      } else {
        std::copy_n(R, nr, X);
        z.precondition(X, e, shift);
        if (thr2 >= dotseq(X, R, nr)) {
          converged = true;
          ne = 0;
        } else {
          ne = -1;
        }
      }
      std::fill_n(x, nr, 0.0);
      for (int k = 0; k < ne; ++k) axpy(x, V + k * nr, nr, csub[k]);
      if (a.iprint != 0)
        std::printf(" it=%2d: E=%18.13lf g=%12.10lf x=%12.10lf n=%d\n", it, E, g, std::sqrt(dotseq(x, x, nr)), ne);
      if (ne <= 0) break;
      z.rotate(C, x);
      ++it;
      if (it >= a.maxit) break;
    }
    return converged;
  };
  bool converged = converge();
  // A converged point is a minimum only where no orbital rotation lowers
  // the energy at second order: where the lowest curvature of the orbital
  // Hessian is negative the point is a saddle (symmetric starts reach them
  // with zero gradient), and the SCF steps along that rotation to the
  // lowest energy it finds and converges again, a bounded number of times.
  bool saddle = false;
  for (int restart = 0; converged && a.maxit >= 1; ++restart) {
    qm_vo_fock_mo(Fmo, z.F, z.Fs, C, s);
    const double lowest = lowest_curvature(z, x, C, e, shift);
    if (!(lowest < kSaddle)) break;
    if (restart == kRestarts) {
      if (a.iprint != 0)
        std::printf(" QM SCF: still a saddle point after %d restarts (orbital-rotation curvature %.6f)\n", kRestarts,
                    2.0 * lowest);
      converged = false;
      saddle = true;
      break;
    }
    const double E0 = *a.Etot;
    const double E1 = downhill(z, C, x, G);
    if (a.iprint != 0)
      std::printf(
          " QM SCF: converged to a saddle point, E=%.10f with orbital-rotation curvature %.6f; restarted"
          " along that rotation from E=%.10f\n",
          E0, 2.0 * lowest, E1);
    converged = converge();
  }
  if (a.notconv) *a.notconv = converged ? 0 : saddle ? 3 : 1;
  if (a.Feff && s.rhf) {
    std::fill_n(a.Feff, np, 0.0);
    for (int k = 0; k < n; ++k)
      for (int i = 0, p = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j, ++p) a.Feff[p] += e[k] * C[i + int64_t{n} * k] * C[j + int64_t{n} * k];
  }
  // Density products of the final density.
  if (a.djst) {
    const int32_t* off = a.AtomOffsets;
    const int N = a.natm;
    double* dk = a.dkst ? a.dkst : a.djst;
    const double* W = z.W;
    if (z.coupling) {
      qm_DJ0_1p(W, nullptr, a.djst, off, N, a.tflags);
      if (a.d6st) qm_D6J_1p(z.P, nullptr, a.d6st, n);
      if (a.kmode != 0) {
        qm_DK0_1p(W, nullptr, dk, off, N, a.tflags, a.kfac);
        if (a.kmode == 1 && a.d6st) qm_D6K_1p(z.P, nullptr, a.d6st, n, a.kfac);
        if (z.spin) {
          qm_DK0_1p(z.Ds, nullptr, dk, off, N, a.tflags, a.kfac);
          if (a.kmode == 1 && a.d6st) qm_D6K_1p(z.Ds, nullptr, a.d6st, n, a.kfac);
        }
      }
      if (a.d10st) {
        qm_DJ10_1p(z.v, W, a.d10st, off, N, a.cplform);
        if (z.kcpl() != 0) {
          qm_DK10_1p(z.v, W, a.d10st, off, N, a.kfac1);
          if (z.spin) qm_DK10_1p(z.vs, z.Ds, a.d10st, off, N, a.kfac1);
        }
      }
    } else {
      qm_DJ_1p(W, a.djst, off, N, a.tflags, a.nterm1);
      if (a.d6st) qm_D6J_1p(z.P, nullptr, a.d6st, n);
      if (a.kmode != 0) {
        qm_DK_1p(W, dk, off, N, a.tflags, a.nterm1, a.kfac);
        if (a.kmode == 1 && a.d6st) qm_D6K_1p(z.P, nullptr, a.d6st, n, a.kfac);
        if (z.spin) {
          qm_DK_1p(z.Ds, dk, off, N, a.tflags, a.nterm1, a.kfac);
          if (a.kmode == 1 && a.d6st) qm_D6K_1p(z.Ds, nullptr, a.d6st, n, a.kfac);
        }
      }
    }
  }
  arena_free(sub);
}

void qm_ExxHF_1p(const QmResponseCall& r) {
  const int n = r.nfun, m = r.nfun1, p = r.npert;
  if (p < 1) return;
  QmScfCall a;
  a.Hcore = nullptr, a.jst = r.jst, a.kst = nullptr, a.r10st = r.r10st, a.r6st = r.r6st, a.zst = r.zst;
  a.r3st = r.r3st, a.pop0 = r.pop0, a.elev = r.elev, a.wgrp = r.wgrp, a.AtomOffsets = r.AtomOffsets;
  a.nalpha = r.nalpha, a.nbeta = r.nbeta, a.nfun = n, a.nfun1 = m, a.nterm1 = r.nterm1, a.natm = r.natm;
  a.tflags = r.tflags, a.kmode = r.kmode, a.kcpl = r.kcpl, a.rhf = r.rhf, a.cplform = r.cplform;
  a.shift11 = r.shift11, a.kfac = r.kfac, a.kfac1 = r.kfac1, a.wpen = 0.0;
  Scf z(a);
  z.response = true;
  z.n = n, z.m = m;
  z.s = qm_vo_space(n, r.nalpha, r.nbeta, r.rhf);
  const VoSpace& s = z.s;
  z.np = packed_size(n);
  z.coupling = r.nterm1 < 0;
  z.ncpl = z.coupling ? qm_ncpl(r.AtomOffsets, r.natm, n, m, r.cplform) : 0;
  z.nrot = s.nrot;
  z.spin = !s.rhf || r.nalpha != r.nbeta;
  const int64_t np = z.np, nc = z.ncpl, nr = z.nrot, nn = int64_t{n} * n;
  const int32_t* off = r.AtomOffsets;
  const int N = r.natm;

  double* B = arena_alloc<double>(2 * p * nr + 4 * nr + 2 * nn + 16 * np + 20 * nc + 1);
  double* U = B + p * nr;
  double* x = U + p * nr;
  double* res = x + nr;
  double* zz = res + nr;
  double* dir = zz + nr;
  double* Fmo = dir + nr;
  double* q = Fmo + 2 * nn;
  auto take = [&q](int64_t k) {
    double* t = q;
    std::fill_n(t, k, 0.0);
    q += k;
    return t;
  };
  z.Fmo = Fmo;
  z.P = take(np), z.Ds = take(np), z.F = take(np), z.Fs = take(np);
  z.Da = take(np), z.Db = take(np), z.W = take(np), z.dP = take(np), z.dDs = take(np), z.dDa = take(np);
  z.dDb = take(np), z.dF = take(np), z.dFs = take(np), z.dFa = take(np), z.dFb = take(np), z.Fva = take(np);
  z.u = take(nc), z.us = take(nc), z.v = take(nc), z.vs = take(nc), z.ua = take(nc), z.ub = take(nc);
  z.Ta = take(nc), z.Tb = take(nc), z.Qa = take(nc), z.Qb = take(nc), z.va = take(nc), z.vb = take(nc);
  z.du = take(nc), z.dus = take(nc), z.dua = take(nc), z.dub = take(nc), z.dva = take(nc), z.dvb = take(nc);
  z.dv = take(nc), z.dvs = take(nc);
  std::copy_n(r.Pdens, np, z.P);
  std::copy_n(r.Dspin, np, z.Ds);
  std::copy_n(r.Fmo, np, z.F);
  std::copy_n(r.Fspin, np, z.Fs);
  for (int64_t k = 0; k < np; ++k) z.Da[k] = 0.5 * (z.P[k] + z.Ds[k]), z.Db[k] = 0.5 * (z.P[k] - z.Ds[k]);
  std::copy_n(z.P, np, z.W);
  for (int i = 0; i < n; ++i) z.W[packed_size(i) + i] -= r.pop0[i];
  auto amplitudes = [&](double* T, double* Q, const double* D, const double* uu) {
    if (r.cplform < 0)
      qm_F11a(nullptr, nullptr, T, D, uu, r.elev, r.shift11, off, N);
    else if (r.cplform == 0)
      qm_F11(nullptr, nullptr, T, D, uu, r.elev, r.shift11, n, m);
    else
      qm_F11w(nullptr, nullptr, T, Q, D, uu, r.shift11, r.wgrp, r.elev, n, m);
  };
  if (z.coupling) {
    std::copy_n(r.cplv, nc, z.u);
    std::copy_n(r.cplv_s, nc, z.us);
    if (z.spin) {
      for (int64_t k = 0; k < nc; ++k) z.ua[k] = z.u[k] + z.us[k], z.ub[k] = z.u[k] - z.us[k];
      amplitudes(z.Ta, z.Qa, z.Da, z.ua);
      amplitudes(z.Tb, z.Qb, z.Db, z.ub);
    } else {
      std::copy_n(z.u, nc, z.ua);
      amplitudes(z.Ta, z.Qa, z.Da, z.ua);
    }
    // The direct second-order coupling of the perturbed coupling vectors,
    // its response folded into the perturbed Fock pairs.
    for (int j = 0; j < p; ++j) {
      const double* ux = r.cplpert + j * nc;
      const double* usx = r.cplpert_s + j * nc;
      double* Fx = r.Fpert + j * np;
      double* Fsx = r.Fpert_s + j * np;
      if (z.spin) {
        for (int64_t k = 0; k < nc; ++k) z.dua[k] = ux[k] + usx[k], z.dub[k] = ux[k] - usx[k];
        z.member_x(z.dFa, z.dva, z.Ta, z.Qa, z.Da, nullptr, z.ua, z.dua);
        z.member_x(z.dFb, z.dvb, z.Tb, z.Qb, z.Db, nullptr, z.ub, z.dub);
        for (int64_t k = 0; k < np; ++k) Fx[k] += 0.5 * (z.dFa[k] + z.dFb[k]), Fsx[k] += 0.5 * (z.dFa[k] - z.dFb[k]);
        for (int64_t k = 0; k < nc; ++k) z.dv[k] = z.dva[k] + z.dvb[k], z.dvs[k] = z.dva[k] - z.dvb[k];
      } else {
        z.member_x(z.dFa, z.dva, z.Ta, z.Qa, z.Da, nullptr, z.ua, ux);
        axpy(Fx, z.dFa, np, 1.0);
        for (int64_t k = 0; k < nc; ++k) z.dv[k] = 2.0 * z.dva[k], z.dvs[k] = 0.0;
      }
      for (int k = 0; k < p; ++k) {
        double t = dotseq(r.cplpert + k * nc, z.dv, nc);
        if (z.spin) t += dotseq(r.cplpert_s + k * nc, z.dvs, nc);
        r.Hxx[packed_index(j, k)] += (k == j ? 2.0 : 1.0) * t;
      }
      qm_FJ01_1p(Fx, z.dv, r.r10st, off, N, r.cplform);
      if (z.kcpl() != 0) {
        qm_FK01_1p(Fx, z.dv, r.r10st, off, N, -0.5 * r.kfac1);
        if (z.spin) qm_FK01_1p(Fsx, z.dvs, r.r10st, off, N, -0.5 * r.kfac1);
      }
    }
  }
  if (r.maxcg >= 1) {
    const double* C = r.Cmo;
    const double* e = r.eorb;
    qm_vo_fock_mo(Fmo, z.F, z.Fs, C, s);
    const double thr2 = r.convthr * r.convthr;
    // The SCF's level shift keeps the preconditioner positive where an upper
    // orbital lies below a lower one (or close above it); at shift 0 the
    // test r.M^-1 r would pass on cancellation, not convergence.
    const double shift = std::max(0.0, kShiftFloor - z.gap(e));
    for (int j = 0; j < p; ++j) {
      double* Bj = B + j * nr;
      double* Uj = U + j * nr;
      std::fill_n(Bj, nr, 0.0);
      qm_vo_project(Bj, r.Fpert + j * np, r.Fpert_s + j * np, C, s);
      // A U = -B from zero: r = -B - A U.
      std::fill_n(Uj, nr, 0.0);
      for (int64_t k = 0; k < nr; ++k) res[k] = -Bj[k];
      std::copy_n(res, nr, zz);
      z.precondition(zz, e, shift);
      std::copy_n(zz, nr, dir);
      double rho = dotseq(res, zz, nr);
      bool done = false;
      for (int it = 0; it <= r.maxcg; ++it) {
        if (rho <= thr2) {
          if (r.iprint != 0) std::printf("*");
          done = true;
          break;
        }
        if (it == r.maxcg) break;
        if (r.iprint != 0) std::printf(".");
        z.hessian_product(x, dir, C, e);
        const double alpha = rho / dotseq(dir, x, nr);
        axpy(Uj, dir, nr, alpha);
        axpy(res, x, nr, -alpha);
        std::copy_n(res, nr, zz);
        z.precondition(zz, e, shift);
        const double rho1 = dotseq(res, zz, nr);
        for (int64_t k = 0; k < nr; ++k) dir[k] = zz[k] + rho1 / rho * dir[k];
        rho = rho1;
      }
      if (r.iprint != 0) std::printf("\n");
      if (!done && r.notconv) *r.notconv = 1;
    }
    for (int j = 0; j < p; ++j)
      for (int k = 0; k <= j; ++k)
        r.Hxx[packed_size(j) + k] += dotseq(U + j * nr, B + k * nr, nr) + dotseq(B + j * nr, U + k * nr, nr);
  }
  arena_free(B);
}

}  // namespace qv
