// The constrained fit of one atom pair is the Lagrange solution of
//   min (ab - sum x_k f_k | ab - sum x_k f_k)  subject to  C^T x = p,
// x = M+ (w + C l) with l = A+ (p - Y^T w), Y = M+ C, A = C^T Y, where M is
// the Coulomb metric of the pair's fit functions and w the integrals
// (f | ab). Eigenvalues of M and A below eps are dropped, so a singular
// local metric or a redundant constraint leaves a least-norm answer rather
// than inf or NaN. The eigenpairs come from the Householder solver (same
// pseudo-inverse as a Jacobi sweep, far cheaper at a few hundred functions).
//
// Tests: tests/integrals/two_electron/pair_fit_test.cpp and pair_fit_mpi_test.cpp.
#include "integrals/two_electron/pair_fit.hpp"

#include <algorithm>
#include <cstring>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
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

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::tri;

constexpr const char* kTimer = "Two-Center Fit";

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
// the packed symmetric S (not changed).
void pseudo_inverse(double* out, const double* S, int n, double eps) {
  const int64_t pack = tri(n);
  double* a = arena_alloc<double>(pack + int64_t{n} * n + n);
  double* v = a + pack;
  double* w = v + int64_t{n} * n;
  copy(a, S, pack);
  diagm(a, v, w, n);
  clear(out, int64_t{n} * n, 0.0);
  for (int k = 0; k < n; ++k) {
    if (!(w[k] >= eps)) continue;
    const double* x = v + int64_t{k} * n;
    for (int c = 0; c < n; ++c) add(out + int64_t{c} * n, x, n, x[c] / w[k]);
  }
  arena_free(a);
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

void add_Cfff(double* block_a, double* block_b, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
              const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, double eps, const double* Rj,
              const double* Ri, int mode, int four) {
  if (!known_mode(mode)) stopf("\n add_Cfff: fit constraint mode %d is not 0, 1, 3 or 4\n", mode);
  if (four != 0) stopf("\n add_Cfff: the scalar four-component pair fit is not available\n");
  const bool same = Rj == Ri;
  const int nfj = Fj->nf, nfi = same ? 0 : Fi->nf, r = nfj + nfi, t = constraints(mode, same);
  const int noj = Oj->nf, noi = Oi->nf;
  const int64_t u = int64_t{noj} * noi, ru = int64_t{r} * u;
  if (ru == 0) return;
  double* X = arena_alloc<double>(2 * ru + tri(r) + int64_t{t} * u + int64_t{r} * t + 2 * u +
                                  int64_t{std::max(nfj, nfi)} * std::max(nfj, nfi) + 4 * int64_t{std::max(nfj, nfi)});
  double* W = X + ru;
  double* M = W + ru;
  double* P = M + tri(r);
  double* C = P + int64_t{t} * u;
  double* pot = C + int64_t{r} * t;
  double* blk = pot + 2 * u;
  double* moments = blk + int64_t{std::max(nfj, nfi)} * std::max(nfj, nfi);

  Vfififj(W, mode == kFitChargePotentials ? pot : nullptr, Oj, Oi, Fj, Fi, threshold, Rj, Ri, four);
  // Metric: (j|j), then (i|i) and (j|i) below it.
  Vfifj(blk, Fj, Fj, Rj, Rj, 0);
  for (int k = 0; k < nfj; ++k)
    for (int l = 0; l <= k; ++l) M[tri(k) + l] = blk[int64_t{l} * nfj + k];
  if (!same && nfi > 0) {
    Vfifj(blk, Fi, Fi, Ri, Ri, 0);
    for (int k = 0; k < nfi; ++k)
      for (int l = 0; l <= k; ++l) M[tri(nfj + k) + nfj + l] = blk[int64_t{l} * nfi + k];
    Vfifj(blk, Fj, Fi, Rj, Ri, 0);
    for (int k = 0; k < nfi; ++k)
      for (int l = 0; l < nfj; ++l) M[tri(nfj + k) + l] = blk[int64_t{k} * nfj + l];
  }
  if (t > 0) {
    if (mode == kFitChargeMoments) {
      Sbbrij(P, Oj, Oi, Rj, Ri, 0.0);
    } else {
      Sbbij(P, Oj, Oi, Rj, Ri, 0.0);
    }
    if (mode == kFitChargePotentials) copy(P + u, pot, (same ? 1 : 2) * u);
    // Fit-function columns: charges, moments about R_j, potentials.
    for (int at = 0; at < (same ? 1 : 2); ++at) {
      const AtomicBasisBlock* F = at == 0 ? Fj : Fi;
      const double* R = at == 0 ? Rj : Ri;
      const int nf = F->nf, row0 = at == 0 ? 0 : nfj;
      if (nf == 0) continue;
      Sbri(moments, F);
      copy(C + row0, moments, nf);
      if (mode == kFitChargeMoments)
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < nf; ++k)
            C[int64_t{1 + c} * r + row0 + k] = moments[(1 + c) * nf + k] + (R[c] - Rj[c]) * moments[k];
      if (mode == kFitChargePotentials) {
        Vbqij(C + r + row0, F, R, Rj);
        if (!same) Vbqij(C + 2 * r + row0, F, R, Ri);
      }
    }
  }
  leCfff(X, W, M, P, C, r, eps, static_cast<int>(u), t);
  for (int64_t q = 0; q < u; ++q) {
    copy(block_a + q * nfj, X + q * r, nfj);
    if (!same) copy(block_b + q * nfi, X + q * r + nfj, nfi);
  }
  arena_free(X);
}

double CfffI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
             const int32_t* owner, const int32_t* partners, double tau, double eps, int mode, int four) {
  if (!known_mode(mode)) two_electron::stop_together("\n CfffI: fit constraint mode %d is not 0, 1, 3 or 4\n", mode);
  if (four != 0) two_electron::stop_together("\n CfffI: the scalar four-component pair fit is not available\n");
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

}  // namespace qv
