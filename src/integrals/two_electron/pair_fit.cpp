// The constrained fit of one atom pair is the Lagrange solution of
//   min (ab - sum x_k f_k | ab - sum x_k f_k)  subject to  C^T x = p,
// x = M+ (w + C l) with l = A+ (p - Y^T w), Y = M+ C, A = C^T Y, where M is
// the Coulomb metric of the pair's fit functions and w the integrals
// (f | ab). Eigenvalues of M and A below eps are dropped, so a singular
// local metric or a redundant constraint leaves a least-norm answer rather
// than inf or NaN. The eigenpairs come from the Householder solver (same
// pseudo-inverse as a Jacobi sweep, far cheaper at a few hundred functions).
//
// Tests: tests/integrals/two_electron/pair_fit_test.cpp and pair_fit_mpi_test.cpp,
// pair_fit_four_test.cpp (four = 1).
#include "integrals/two_electron/pair_fit.hpp"

#include <algorithm>
#include <cstring>

#include "integrals/shell_pairs/four_component_one_electron.hpp"
#include "integrals/shell_pairs/one_centre_coulomb.hpp"
#include "integrals/shell_pairs/one_centre_moments.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/pair_fit_kernels.hpp"
#include "integrals/two_electron/pair_fit_records.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::tri;

constexpr const char* kTimer = "Two-Center Fit";
constexpr const char* kGradientTimer = "Two-Center Fit Gradient";

bool known_mode(int mode) {
  return mode == kFitFree || mode == kFitCharge || mode == kFitChargePotentials || mode == kFitChargeMoments;
}

int constraints(int mode, bool same) {
  switch (mode) {
    case kFitCharge:
      return 1;
    case kFitChargePotentials:
      return same ? 2 : 3;
    case kFitChargeMoments:
      return 4;
    default:
      return 0;
  }
}

// out (n x n, full) = sum over eigenvalues >= eps of v v^T / lambda, from
// the packed symmetric S (not changed); the eigenpairs stay in V (n x n)
// and w (n) for the derivative.
void eigen_pseudo_inverse(double* out, double* V, double* w, const double* S, int n, double eps) {
  const int64_t pack = tri(n);
  double* a = arena_alloc<double>(pack);
  copy(a, S, pack);
  diagm(a, V, w, n);
  arena_free(a);
  clear(out, int64_t{n} * n, 0.0);
  for (int k = 0; k < n; ++k) {
    if (!(w[k] >= eps)) continue;
    const double* x = V + int64_t{k} * n;
    for (int c = 0; c < n; ++c) add(out + int64_t{c} * n, x, n, x[c] / w[k]);
  }
}

void pseudo_inverse(double* out, const double* S, int n, double eps) {
  double* V = arena_alloc<double>(int64_t{n} * n + n);
  eigen_pseudo_inverse(out, V, V + int64_t{n} * n, S, n, eps);
  arena_free(V);
}

// d(S+) (n x n) for the symmetric full dS, from the eigenpairs of S. S+ is
// f(S) with f(l) = 1/l on kept eigenvalues and 0 on dropped ones, so in
// the eigenbasis d(S+)_kl = dS_kl (f(l_k) - f(l_l)) / (l_k - l_l): -1 /
// (l_k l_l) within the kept space, 1 / (l_k (l_k - l_l)) between a kept k
// and a dropped l (a kept vector turning towards a dropped one), 0 within
// the dropped space. With nothing dropped this is -S+ dS S+, taken as such.
// The cut makes S+ jump where an eigenvalue crosses eps; between crossings
// this is its exact derivative. T and B: n x n scratch.
void pseudo_inverse_derivative(double* dout, const double* dS, const double* Sp, const double* V, const double* w,
                               int n, double eps, double* T, double* B) {
  int dropped = 0;
  while (dropped < n && !(w[dropped] >= eps)) ++dropped;
  if (dropped == 0) {
    mulmm_ld(dS, n, 1, Sp, n, 1, T, n, n, n, n, 1.0, 0.0);
    mulmm_ld(Sp, n, 1, T, n, 1, dout, n, n, n, n, -1.0, 0.0);
    return;
  }
  mulmm_ld(dS, n, 1, V, n, 1, T, n, n, n, n, 1.0, 0.0);
  mulmm_ld(V, n, -1, T, n, 1, B, n, n, n, n, 1.0, 0.0);
  for (int l = 0; l < n; ++l)
    for (int k = 0; k < n; ++k) {
      const bool kk = k >= dropped, kl = l >= dropped;
      double g = 0.0;
      if (kk && kl) {
        g = -1.0 / (w[k] * w[l]);
      } else if (kk) {
        g = 1.0 / (w[k] * (w[k] - w[l]));
      } else if (kl) {
        g = 1.0 / (w[l] * (w[l] - w[k]));
      }
      B[int64_t{l} * n + k] *= g;
    }
  mulmm_ld(V, n, 1, B, n, 1, T, n, n, n, n, 1.0, 0.0);
  mulmm_ld(T, n, 1, V, n, -1, dout, n, n, n, n, 1.0, 0.0);
}

}  // namespace

void leCfff(double* X, const double* W, const double* M, const double* P, const double* C, int r, double eps, int u,
            int t) {
  if (r == 0 || u == 0) return;
  double* Mp = arena_alloc<double>(int64_t{r} * r);
  pseudo_inverse(Mp, M, r, eps);
  mulmm_ld(Mp, r, 1, W, r, 1, X, r, r, r, u, 1.0, 0.0);
  if (t > 0) {
    double* Y = arena_alloc<double>(int64_t{r} * t + 3 * int64_t{t} * t + 2 * int64_t{u} * t);
    double* A = Y + int64_t{r} * t;  // packed t x t
    double* Ap = A + int64_t{t} * t;  // full
    double* R = Ap + int64_t{t} * t;  // u x t
    double* L = R + int64_t{u} * t;   // u x t
    mulmm_ld(Mp, r, 1, C, r, 1, Y, r, r, r, t, 1.0, 0.0);
    for (int c = 0; c < t; ++c)
      for (int d = 0; d <= c; ++d) A[tri(c) + d] = dot(C + int64_t{c} * r, Y + int64_t{d} * r, r);
    if (t == 1) {
      Ap[0] = A[0] >= eps ? 1.0 / A[0] : 0.0;
    } else {
      pseudo_inverse(Ap, A, t, eps);
    }
    for (int c = 0; c < t; ++c)
      for (int q = 0; q < u; ++q) R[int64_t{c} * u + q] = P[int64_t{c} * u + q];
    mulmm_ld(W, r, -1, Y, r, 1, R, u, u, r, t, -1.0, 1.0);
    mulmm_ld(R, u, 1, Ap, t, 1, L, u, u, t, t, 1.0, 0.0);
    mulmm_ld(Y, r, 1, L, u, -1, X, r, r, t, u, 1.0, 1.0);
    arena_free(Y);
  }
  arena_free(Mp);
}

void leCfffx(double* dX, const double* W, const double* dW, const double* M, const double* dM, const double* P,
             double eps, const double* dP, const double* C, const double* dC, int r, int u, int t, int ncomp) {
  const int64_t ru = int64_t{r} * u, rr = int64_t{r} * r;
  if (ru == 0) return;
  const int64_t tt = int64_t{t} * t, ut = int64_t{u} * t, rt = int64_t{r} * t;
  double* Mp = arena_alloc<double>(6 * rr + r + 2 * rt + 7 * tt + t + 4 * ut + 1);
  double* dMf = Mp + rr;
  double* T = dMf + rr;
  double* dMp = T + rr;
  double* VM = dMp + rr;  // eigenpairs of M
  double* wM = VM + rr;
  double* B = wM + r;  // r x r scratch
  double* VA = B + rr;  // eigenpairs of A (t > 1)
  double* wA = VA + tt;
  double* TA = wA + t;  // t x t scratch
  double* Y = TA + tt;
  double* dY = Y + rt;
  double* A = dY + rt;  // packed
  double* Ap = A + tt;
  double* dA = Ap + tt;
  double* dAp = dA + tt;
  double* R = dAp + tt;
  double* L = R + ut;
  double* dR = L + ut;
  double* dL = dR + ut;
  double* CY = dL + ut;  // t x t scratch
  eigen_pseudo_inverse(Mp, VM, wM, M, r, eps);
  if (t > 0) {
    mulmm_ld(Mp, r, 1, C, r, 1, Y, r, r, r, t, 1.0, 0.0);
    for (int c = 0; c < t; ++c)
      for (int d = 0; d <= c; ++d) A[tri(c) + d] = dot(C + int64_t{c} * r, Y + int64_t{d} * r, r);
    if (t == 1) {
      Ap[0] = A[0] >= eps ? 1.0 / A[0] : 0.0;
    } else {
      eigen_pseudo_inverse(Ap, VA, wA, A, t, eps);
    }
    copy(R, P, ut);  // P row by row is R column by column
    mulmm_ld(W, r, -1, Y, r, 1, R, u, u, r, t, -1.0, 1.0);
    mulmm_ld(R, u, 1, Ap, t, 1, L, u, u, t, t, 1.0, 0.0);
  }
  for (int c = 0; c < ncomp; ++c) {
    const double* dMc = dM + c * tri(r);
    for (int k = 0; k < r; ++k)
      for (int l = 0; l <= k; ++l) dMf[int64_t{l} * r + k] = dMf[int64_t{k} * r + l] = dMc[tri(k) + l];
    pseudo_inverse_derivative(dMp, dMf, Mp, VM, wM, r, eps, T, B);
    double* dXc = dX + c * ru;
    mulmm_ld(Mp, r, 1, dW + c * ru, r, 1, dXc, r, r, r, u, 1.0, 0.0);
    mulmm_ld(dMp, r, 1, W, r, 1, dXc, r, r, r, u, 1.0, 1.0);
    if (t == 0) continue;
    const double* dCc = dC + c * rt;
    mulmm_ld(Mp, r, 1, dCc, r, 1, dY, r, r, r, t, 1.0, 0.0);
    mulmm_ld(dMp, r, 1, C, r, 1, dY, r, r, r, t, 1.0, 1.0);
    mulmm_ld(dCc, r, -1, Y, r, 1, dA, t, t, r, t, 1.0, 0.0);
    mulmm_ld(C, r, -1, dY, r, 1, dA, t, t, r, t, 1.0, 1.0);
    if (t == 1) {
      dAp[0] = -Ap[0] * dA[0] * Ap[0];
    } else {
      pseudo_inverse_derivative(dAp, dA, Ap, VA, wA, t, eps, CY, TA);
    }
    copy(dR, dP + c * ut, ut);
    mulmm_ld(dW + c * ru, r, -1, Y, r, 1, dR, u, u, r, t, -1.0, 1.0);
    mulmm_ld(W, r, -1, dY, r, 1, dR, u, u, r, t, -1.0, 1.0);
    mulmm_ld(dR, u, 1, Ap, t, 1, dL, u, u, t, t, 1.0, 0.0);
    mulmm_ld(R, u, 1, dAp, t, 1, dL, u, u, t, t, 1.0, 1.0);
    mulmm_ld(dY, r, 1, L, u, -1, dXc, r, r, t, u, 1.0, 1.0);
    mulmm_ld(Y, r, 1, dL, u, -1, dXc, r, r, t, u, 1.0, 1.0);
  }
  arena_free(Mp);
}

namespace {

// One pair's fit problem in one arena block (released by the caller with
// arena_free(X)): X, W and dW (r x u each; dW three of them), M and dM
// (packed, dM three), P and dP (t x u, dP three), C and dC (r x t, dC
// three), the potentials (8 u). Derivatives (by R_j, R_i fixed) only when
// asked for and j != i.
struct PairProblem {
  int r, t, nfj, nfi;
  int64_t u;
  bool same;
  double *X, *W, *dW, *M, *dM, *P, *dP, *C, *dC, *pot;
};

PairProblem pair_problem(const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi, const AtomicBasisBlock* Fj,
                         const AtomicBasisBlock* Fi, double threshold, const double* Rj, const double* Ri, int mode,
                         bool derivatives, bool four = false) {
  PairProblem p;
  p.same = Rj == Ri;
  p.nfj = Fj->nf;
  p.nfi = p.same ? 0 : Fi->nf;
  p.r = p.nfj + p.nfi;
  p.t = constraints(mode, p.same);
  p.u = int64_t{Oj->nf} * Oi->nf;
  const bool x = derivatives && !p.same;
  const int r = p.r, t = p.t, nfj = p.nfj, nfi = p.nfi, big = std::max(nfj, nfi);
  const int64_t u = p.u, ru = int64_t{r} * u, d = x ? 3 : 0;
  p.X = arena_alloc<double>(std::max<int64_t>(1, (2 + d) * ru + (1 + d) * (tri(r) + t * u + int64_t{r} * t) + 24 * u +
                                                     4 * int64_t{big} * big + 4 * int64_t{big}));
  p.W = p.X + ru;
  p.dW = p.W + ru;
  p.M = p.dW + d * ru;
  p.dM = p.M + tri(r);
  p.P = p.dM + d * tri(r);
  p.dP = p.P + int64_t{t} * u;
  p.C = p.dP + d * t * u;
  p.dC = p.C + int64_t{r} * t;
  p.pot = p.dC + d * r * t;
  double* blk = p.pot + 8 * u;
  double* moments = blk + 4 * int64_t{big} * big;
  double* tmp = moments + 4 * int64_t{big};  // 16 u: overlap sets

  if (x) {
    Vfififxj(p.W, p.pot, Oj, Oi, Fj, Fi, threshold, Rj, Ri, 0);
    // Vfififxj gives W and its derivatives in one array: W, then dW.
  } else {
    Vfififj(p.W, mode == kFitChargePotentials ? p.pot : nullptr, Oj, Oi, Fj, Fi, threshold, Rj, Ri, four ? 1 : 0);
  }
  // Metric: (j|j), then (i|i) and (j|i) below it; only (j|i) moves.
  Vfifj(blk, Fj, Fj, Rj, Rj, 0);
  for (int k = 0; k < nfj; ++k)
    for (int l = 0; l <= k; ++l) p.M[tri(k) + l] = blk[int64_t{l} * nfj + k];
  if (x) clear(p.dM, 3 * tri(r), 0.0);
  if (!p.same && nfi > 0) {
    Vfifj(blk, Fi, Fi, Ri, Ri, 0);
    for (int k = 0; k < nfi; ++k)
      for (int l = 0; l <= k; ++l) p.M[tri(nfj + k) + nfj + l] = blk[int64_t{l} * nfi + k];
    Vfifj(blk, Fj, Fi, Rj, Ri, x ? 1 : 0);
    const int64_t cross = int64_t{nfj} * nfi;
    for (int k = 0; k < nfi; ++k)
      for (int l = 0; l < nfj; ++l) {
        p.M[tri(nfj + k) + l] = blk[int64_t{k} * nfj + l];
        for (int c = 0; x && c < 3; ++c) p.dM[c * tri(r) + tri(nfj + k) + l] = blk[(1 + c) * cross + int64_t{k} * nfj + l];
      }
  }
  if (t == 0) return p;
  if (x) {
    clear(p.dP, 3 * t * u, 0.0);
    clear(p.dC, 3 * int64_t{r} * t, 0.0);
  }
  if (four) {
    // The charge (and moments) of a product in the four-component metric:
    // S^LL + 1/2 T^SS, as the densities it fits count their electrons.
    const int sets = mode == kFitChargeMoments ? 4 : 1;
    double* tsl = tmp;
    double* tls = tsl + sets * u;
    double* tss = tls + sets * u;
    if (mode == kFitChargeMoments)
      S4bbrij(p.P, tsl, tls, tss, Oj, Oi, 0.0, Rj, Ri);
    else
      S4bbij(p.P, tsl, tls, tss, Oj, Oi, 0.0, Rj, Ri);
    add(p.P, tss, sets * u, 0.5);
  } else if (mode == kFitChargeMoments) {
    if (x) {
      Sbbxrij(tmp, Oj, Oi, Rj, Ri, 0.0);
      for (int m = 0; m < 4; ++m) {
        copy(p.P + m * u, tmp + m * u, u);
        for (int c = 0; c < 3; ++c) copy(p.dP + (c * 4 + m) * u, tmp + ((1 + c) * 4 + m) * u, u);
      }
    } else {
      Sbbrij(p.P, Oj, Oi, Rj, Ri, 0.0);
    }
  } else {
    Sbbij(p.P, Oj, Oi, Rj, Ri, 0.0);
    if (x) {
      Sbbxij(tmp, Oj, Oi, Rj, Ri, 0.0);
      for (int c = 0; c < 3; ++c) copy(p.dP + c * t * u, tmp + c * u, u);
    }
  }
  if (mode == kFitChargePotentials) {
    copy(p.P + u, p.pot, (p.same ? 1 : 2) * u);
    for (int c = 0; x && c < 3; ++c) {
      copy(p.dP + (c * t + 1) * u, p.pot + (2 + c) * u, u);
      copy(p.dP + (c * t + 2) * u, p.pot + (5 + c) * u, u);
    }
  }
  // Fit-function columns: charges, moments about R_j, potentials.
  for (int at = 0; at < (p.same ? 1 : 2); ++at) {
    const AtomicBasisBlock* F = at == 0 ? Fj : Fi;
    const double* R = at == 0 ? Rj : Ri;
    const int nf = F->nf, row0 = at == 0 ? 0 : nfj;
    if (nf == 0) continue;
    Sbri(moments, F);
    copy(p.C + row0, moments, nf);
    if (mode == kFitChargeMoments)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < nf; ++k) {
          p.C[int64_t{1 + c} * r + row0 + k] = moments[(1 + c) * nf + k] + (R[c] - Rj[c]) * moments[k];
          // Moments of i's functions about the moving R_j.
          if (x && at == 1) p.dC[(c * t + 1 + c) * int64_t{r} + row0 + k] = -moments[k];
        }
    if (mode == kFitChargePotentials) {
      Vbqij(p.C + r + row0, F, R, Rj);
      if (!p.same) Vbqij(p.C + 2 * r + row0, F, R, Ri);
      if (x) {
        // i's functions seen from the moving R_j; j's functions moving, seen from R_i.
        Vbqxij(blk, F, R, at == 0 ? Ri : Rj);
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < nf; ++k)
            p.dC[(c * t + (at == 0 ? 2 : 1)) * int64_t{r} + row0 + k] = (at == 0 ? 1.0 : -1.0) * blk[c * nf + k];
      }
    }
  }
  return p;
}

void check_pair_request(const char* who, int mode, int four, bool derivatives) {
  if (!known_mode(mode)) stopf("\n %s: fit constraint mode %d is not 0, 1, 3 or 4\n", who, mode);
  if (four != 0 && four != 1) stopf("\n %s: Hamiltonian code %d (0 or 1)\n", who, four);
  if (four != 0 && derivatives)
    stopf("\n %s: the derivatives of the scalar four-component pair fit are not available\n", who);
}

}  // namespace

void add_Cfff(double* block_a, double* block_b, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
              const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, double eps, const double* Rj,
              const double* Ri, int mode, int four) {
  check_pair_request("add_Cfff", mode, four, false);
  PairProblem p = pair_problem(Oj, Oi, Fj, Fi, threshold, Rj, Ri, mode, false, four != 0);
  leCfff(p.X, p.W, p.M, p.P, p.C, p.r, eps, static_cast<int>(p.u), p.t);
  for (int64_t q = 0; q < p.u; ++q) {
    copy(block_a + q * p.nfj, p.X + q * p.r, p.nfj);
    if (!p.same) copy(block_b + q * p.nfi, p.X + q * p.r + p.nfj, p.nfi);
  }
  arena_free(p.X);
}

void add_Cfffx(double* dblock_a, double* dblock_b, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
               const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, double eps,
               const double* Rj, const double* Ri, int mode, int four) {
  check_pair_request("add_Cfffx", mode, four, true);
  const int64_t u = int64_t{Oj->nf} * Oi->nf;
  if (Rj == Ri) {
    clear(dblock_a, 3 * Fj->nf * u, 0.0);
    return;
  }
  PairProblem p = pair_problem(Oj, Oi, Fj, Fi, threshold, Rj, Ri, mode, true);
  const int64_t ru = int64_t{p.r} * u;
  double* dX = arena_alloc<double>(std::max<int64_t>(1, 3 * ru));
  leCfffx(dX, p.W, p.dW, p.M, p.dM, p.P, eps, p.dP, p.C, p.dC, p.r, static_cast<int>(u), p.t, 3);
  for (int c = 0; c < 3; ++c)
    for (int64_t q = 0; q < u; ++q) {
      copy(dblock_a + (c * u + q) * p.nfj, dX + c * ru + q * p.r, p.nfj);
      copy(dblock_b + (c * u + q) * p.nfi, dX + c * ru + q * p.r + p.nfj, p.nfi);
    }
  arena_free(p.X);
}

double CfffI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
             const int32_t* owner, const int32_t* partners, double tau, double eps, int mode, int four) {
  if (!known_mode(mode)) two_electron::stop_together("\n CfffI: fit constraint mode %d is not 0, 1, 3 or 4\n", mode);
  if (four != 0 && four != 1) two_electron::stop_together("\n CfffI: Hamiltonian code %d (0 or 1)\n", four);
  timer(kTimer, '-');
  namespace pf = pair_fit_records;
  const double theta = 0.001 * tau;
  const int n = basis->natom;
  int nomax = 0, nfmax = 0;
  for (int a = 0; a < n; ++a) {
    nomax = std::max(nomax, basis->atoms[a]->nf);
    nfmax = std::max(nfmax, fit->atoms[a]->nf);
  }
  int32_t* words = arena_alloc<int32_t>(pf::reserved_words(n));
  std::memset(words, 0, sizeof(int32_t) * pf::reserved_words(n));
  words[pf::atom_count_at()] = n;
  int m = 0;
  int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    words[pf::owned_at(n) + i] = -1;
    words[pf::orbital_offsets_at() + i] = basis->fatom[i];
    words[pf::fit_offsets_at(n) + i] = fit->fatom[i];
  }
  words[pf::orbital_offsets_at() + n] = basis->fatom[n];
  words[pf::fit_offsets_at(n) + n] = fit->fatom[n];
  std::memcpy(words + pf::partners_at(n), partners, sizeof(int32_t) * n * n);
  for (int i = 0; i < n; ++i) {
    if (owner[i] != Iproc) continue;
    words[pf::owned_at(n) + m++] = i;
    const int32_t* row = partners + int64_t{i} * n;
    for (int p = 0; p < n && row[p] >= 0; ++p) {
      const int j = row[p];
      total += pf::pair_values(basis->atoms[j]->nf, basis->atoms[i]->nf, fit->atoms[j]->nf, fit->atoms[i]->nf, j == i);
    }
  }
  words[pf::owned_count_at()] = m;
  disk_alloc(index_record, 4 * pf::reserved_words(n));
  disk_write(index_record, 0, words, 4 * pf::written_words(n));
  disk_alloc(value_record, 8 * total);
  const int64_t room = int64_t{nomax} * nomax * nfmax;
  double* block_a = arena_alloc<double>(2 * room);
  double* block_b = block_a + room;
  int64_t at = 0;
  for (int k = 0; k < m; ++k) {
    const int i = words[pf::owned_at(n) + k];
    const int32_t* row = partners + int64_t{i} * n;
    for (int p = 0; p < n && row[p] >= 0; ++p) {
      const int j = row[p];
      const AtomicBasisBlock *Oj = atom_block(basis, j), *Oi = atom_block(basis, i);
      const AtomicBasisBlock *Fj = atom_block(fit, j), *Fi = atom_block(fit, i);
      add_Cfff(block_a, block_b, Oj, Oi, Fj, Fi, theta, eps, centre(basis, j), centre(basis, i), mode, four);
      const int64_t u = int64_t{Oj->nf} * Oi->nf;
      disk_write(value_record, at, block_a, 8 * u * Fj->nf);
      at += 8 * u * Fj->nf;
      if (j != i) {
        disk_write(value_record, at, block_b, 8 * u * Fi->nf);
        at += 8 * u * Fi->nf;
      }
    }
  }
  arena_free(block_a);
  arena_free(words);
  return timer(kTimer, '+');
}

double CfffxDI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
               double* gradient, int mode, double tau, double eps, int four) {
  if (!known_mode(mode)) two_electron::stop_together("\n CfffxDI: fit constraint mode %d is not 0, 1, 3 or 4\n", mode);
  if (four != 0)
    two_electron::stop_together("\n CfffxDI: the derivatives of the scalar four-component pair fit are not available\n");
  timer(kGradientTimer, '-');
  namespace pf = pair_fit_records;
  const double theta = 0.001 * tau;
  const int n = basis->natom;
  double* grad = gradient;
  if (!master) {
    grad = arena_alloc<double>(3 * int64_t{n});
    clear(grad, 3 * int64_t{n}, 0.0);
  }
  int32_t* words = arena_alloc<int32_t>(pf::written_words(n));
  disk_read(index_record, 0, words, 4 * pf::written_words(n));
  const int m = words[pf::owned_count_at()];
  const int32_t* owned = words + pf::owned_at(n);
  const int32_t* partners = words + pf::partners_at(n);
  int nomax = 0, nfmax = 0;
  for (int a = 0; a < n; ++a) {
    nomax = std::max(nomax, basis->atoms[a]->nf);
    nfmax = std::max(nfmax, fit->atoms[a]->nf);
  }
  const int64_t room = int64_t{nomax} * nomax * nfmax;
  double* wa = arena_alloc<double>(std::max<int64_t>(1, 8 * room));
  double* wb = wa + room;
  double* da = wb + room;
  double* db = da + 3 * room;
  int64_t at = 0;
  for (int k = 0; k < m; ++k) {
    const int i = owned[k];
    const int32_t* row = partners + int64_t{i} * n;
    for (int p = 0; p < n && row[p] >= 0; ++p) {
      const int j = row[p];
      const AtomicBasisBlock *Oj = atom_block(basis, j), *Oi = atom_block(basis, i);
      const AtomicBasisBlock *Fj = atom_block(fit, j), *Fi = atom_block(fit, i);
      const int64_t u = int64_t{Oj->nf} * Oi->nf, na = u * Fj->nf, nb = u * Fi->nf;
      at += 8 * na;  // block A; a pair of an atom with itself does not move
      if (j == i) continue;
      disk_read(value_record, at - 8 * na, wa, 8 * na);
      disk_read(value_record, at, wb, 8 * nb);
      at += 8 * nb;
      bool zero = true;
      for (int64_t e = 0; e < na && zero; ++e) zero = wa[e] == 0.0;
      for (int64_t e = 0; e < nb && zero; ++e) zero = wb[e] == 0.0;
      if (zero) continue;
      add_Cfffx(da, db, Oj, Oi, Fj, Fi, theta, eps, centre(basis, j), centre(basis, i), mode, four);
      for (int c = 0; c < 3; ++c) {
        const double s = dot(wa, da + c * na, na) + dot(wb, db + c * nb, nb);
        grad[3 * j + c] += s;
        grad[3 * i + c] -= s;
      }
    }
  }
  arena_free(wa);
  arena_free(words);
  mpi_message(grad, 3 * int64_t{n}, kMsgDouble, 0, '+');
  if (!master) arena_free(grad);
  return timer(kGradientTimer, '+');
}

}  // namespace qv
