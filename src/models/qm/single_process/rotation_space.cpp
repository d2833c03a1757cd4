// Building blocks of the orbital-Hessian product over the rotation space:
// the response density pair of a rotation and the projection of a Fock-type
// pair onto the rotations. Restricted open-shell form:
//   T1 = C_s p_sc + C_v p_vc, T2 = -C_c p_sc' + C_v p_vs,
//   dP = 2 (C_c T1' + T1 C_c') + (C_s T2' + T2 C_s'), dDs = C_s T2' + T2 C_s',
//   q_sc += C_s' (G - Gs) C_c, q_vc += 2 C_v' G C_c, q_vs += C_v' (G + Gs) C_s;
// unrestricted, per spin: T = C_v p_vo, dD = C_o T' + T C_o',
//   q_vo += C_v' (G +- Gs) C_o.
// Work on full n x n matrices (column-major), n^3 products; arena scratch is
// written before it is read (beta 0 never scales what was there).
//
// Tests: tests/models/qm/single_process/rotation_space_test.cpp (central
// differences of the densities and of tr(G P) + tr(Gs Ds) under rotations).
#include "models/qm/single_process/rotation_space.hpp"

#include <algorithm>
#include <cstdlib>

#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

VoSpace qm_vo_space(int n, int nalpha, int nbeta, int rhf) {
  VoSpace s;
  s.n = n, s.na = nalpha, s.nb = nbeta, s.rhf = rhf != 0;
  if (s.rhf) {
    s.nc = std::min(nalpha, nbeta), s.ns = std::abs(nalpha - nbeta), s.nv = n - s.nc - s.ns;
    s.nrot = int64_t{s.nc} * (s.ns + s.nv) + int64_t{s.ns} * s.nv;
  } else {
    s.nrot = int64_t{nalpha} * (n - nalpha) + int64_t{nbeta} * (n - nbeta);
  }
  return s;
}

namespace {

// F += alpha (X Y' + Y X'), X and Y n x k.
void add_sym(double* F, const double* X, const double* Y, int n, int k, double alpha) {
  if (k == 0) return;
  mulmm_ld(X, n, 1, Y, n, -1, F, n, n, k, n, alpha, 1.0);
  mulmm_ld(Y, n, 1, X, n, -1, F, n, n, k, n, alpha, 1.0);
}

void pack(const double* F, double* P, int n, double alpha, double beta) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double& x = P[int64_t{i} * (i + 1) / 2 + j];
      x = beta == 0.0 ? alpha * F[i + int64_t{n} * j] : beta * x + alpha * F[i + int64_t{n} * j];
    }
}

void unpack(const double* P, double* F, int n, double alpha, double beta) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const double x = alpha * P[int64_t{i} * (i + 1) / 2 + j];
      double& l = F[i + int64_t{n} * j];
      double& u = F[j + int64_t{n} * i];
      l = beta == 0.0 ? x : beta * l + x;
      if (i != j) u = beta == 0.0 ? x : beta * u + x;
    }
}

// q (|U| x |L|) += alpha CU' M CL, M full n x n; W scratch n x |L|.
void add_block(double* q, const double* CU, int nu, const double* M, const double* CL, int nl, int n, double alpha,
               double* W) {
  if (nu == 0 || nl == 0) return;
  mulmm_ld(M, n, 1, CL, n, 1, W, n, n, n, nl, 1.0, 0.0);
  mulmm_ld(CU, n, -1, W, n, 1, q, nu, nu, n, nl, alpha, 1.0);
}

}  // namespace

void qm_vo_density(double* dP, double* dDs, const double* p, const double* C, const VoSpace& s) {
  const int n = s.n;
  const int64_t nn = int64_t{n} * n;
  double* F = arena_alloc<double>(3 * nn);  // full dP, full dDs, T
  double* S = F + nn;
  double* T = S + nn;
  std::fill_n(F, 2 * nn, 0.0);
  if (s.rhf) {
    const int nc = s.nc, ns = s.ns, nv = s.nv;
    const double *Cc = C, *Cs = C + int64_t{n} * nc, *Cv = C + int64_t{n} * (nc + ns);
    const double *psc = p, *pvc = p + int64_t{nc} * ns, *pvs = pvc + int64_t{nc} * nv;
    if (nc > 0) {
      std::fill_n(T, int64_t{n} * nc, 0.0);
      if (ns > 0) mulmm_ld(Cs, n, 1, psc, ns, 1, T, n, n, ns, nc, 1.0, 1.0);
      if (nv > 0) mulmm_ld(Cv, n, 1, pvc, nv, 1, T, n, n, nv, nc, 1.0, 1.0);
      add_sym(F, Cc, T, n, nc, 2.0);
    }
    if (ns > 0) {
      std::fill_n(T, int64_t{n} * ns, 0.0);
      if (nc > 0) mulmm_ld(Cc, n, 1, psc, ns, -1, T, n, n, nc, ns, -1.0, 1.0);
      if (nv > 0) mulmm_ld(Cv, n, 1, pvs, nv, 1, T, n, n, nv, ns, 1.0, 1.0);
      add_sym(S, Cs, T, n, ns, 1.0);
      for (int64_t k = 0; k < nn; ++k) F[k] += S[k];
    }
  } else {
    const double* pv = p;
    for (int spin = 0; spin < 2; ++spin) {
      const int no = spin == 0 ? s.na : s.nb, nvir = n - no;
      const double* Cs = C + spin * nn;
      if (no > 0 && nvir > 0) {
        mulmm_ld(Cs + int64_t{n} * no, n, 1, pv, nvir, 1, T, n, n, nvir, no, 1.0, 0.0);
        add_sym(F, Cs, T, n, no, 1.0);
        add_sym(S, Cs, T, n, no, spin == 0 ? 1.0 : -1.0);
      }
      pv += int64_t{no} * nvir;
    }
  }
  pack(F, dP, n, 1.0, 0.0);
  pack(S, dDs, n, 1.0, 0.0);
  arena_free(F);
}

void qm_vo_project(double* q, const double* G, const double* Gs, const double* C, const VoSpace& s) {
  const int n = s.n;
  const int64_t nn = int64_t{n} * n;
  double* M = arena_alloc<double>(3 * nn);  // G - Gs (or G alpha), G + Gs (or G beta), scratch
  double* Mp = M + nn;
  double* W = Mp + nn;
  unpack(G, M, n, 1.0, 0.0);
  unpack(G, Mp, n, 1.0, 0.0);
  if (Gs) unpack(Gs, M, n, -1.0, 1.0), unpack(Gs, Mp, n, 1.0, 1.0);
  if (s.rhf) {
    const int nc = s.nc, ns = s.ns, nv = s.nv;
    const double *Cc = C, *Cs = C + int64_t{n} * nc, *Cv = C + int64_t{n} * (nc + ns);
    double *qsc = q, *qvc = q + int64_t{nc} * ns, *qvs = qvc + int64_t{nc} * nv;
    add_block(qsc, Cs, ns, M, Cc, nc, n, 1.0, W);
    unpack(G, M, n, 1.0, 0.0);
    add_block(qvc, Cv, nv, M, Cc, nc, n, 2.0, W);
    add_block(qvs, Cv, nv, Mp, Cs, ns, n, 1.0, W);
  } else {
    double* qv = q;
    for (int spin = 0; spin < 2; ++spin) {
      const int no = spin == 0 ? s.na : s.nb, nvir = n - no;
      const double* Cs = C + spin * nn;
      add_block(qv, Cs + int64_t{n} * no, nvir, spin == 0 ? Mp : M, Cs, no, n, 1.0, W);
      qv += int64_t{no} * nvir;
    }
  }
  arena_free(M);
}

}  // namespace qv
