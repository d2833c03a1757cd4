// The kernels run with the pair list of (i first, j second), so a kernel
// block is [shell j][shell i][fit shell][mj][mi][mk] and lands in the
// column-major W (element (k, q) at q r + k, q = b n_o(j) + a) by the
// three-index movers with i as the slow atom. Derivatives by R_j with R_i
// fixed: for fit functions of i and the potential at R_i the kernel's
// d/d(second centre); for fit functions of j and the potential at R_j,
// which move with R_j, minus d/d(first centre) (translational invariance).
//
// Tests: tests/integrals/two_electron/pair_fit_test.cpp, pair_fit_four_test.cpp.
#include "integrals/two_electron/pair_fit_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/four_component_three_index.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/point_potentials.hpp"
#include "integrals/shell_pairs/three_index.hpp"
#include "integrals/shell_pairs/two_centre.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/three_index_integrals.hpp"
#include "integrals/two_electron/two_centre_blocks.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Truncation of the central difference falls with the square of the step (about 1e-8 here), while
// rounding in the two values is multiplied by 1 / (2 kStep) = 5000. Small nonzero deviations are
// therefore normal in the tests below.
constexpr double kStep = 1e-4;

using two_electron::degree_offset;

double largest(const double* v, int64_t n) {
  double m = 0.0;
  for (int64_t i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

// Per-degree one-centre lists of a fit atom (empty tables without shells).
struct FitLists {
  // One list pointer per degree. The lists share the block that starts at table[0], which is why
  // free_fit_lists releases that entry alone.
  PrimitivePair** table;
  int32_t* counts;
};

// The zeroed counts and the null table[0] are set before the early return, so callers can test
// counts[l] and free the result of an atom without shells. With lmax = -1 the table still has lmax
// + 2 = 1 entry, which keeps the write to table[0] in bounds.
FitLists fit_lists(const AtomicBasisBlock* F, const double* R) {
  FitLists f{arena_alloc<PrimitivePair*>(F->lmax + 2), arena_alloc<int32_t>(F->lmax + 1)};
  for (int l = 0; l <= F->lmax; ++l) f.counts[l] = 0;
  f.table[0] = nullptr;
  if (F->ns == 0) return f;
  setdbL(f.table, f.counts, F, R, 1);
  prodbL(f.table, f.counts, F, R);
  return f;
}

// Takes the same F as fit_lists, because F->ns tells whether a list block was made. Blocks go back
// in the reverse order of their allocation.
void free_fit_lists(FitLists& f, const AtomicBasisBlock* F) {
  if (F->ns > 0 && f.table[0] != nullptr) arena_free(f.table[0]);
  arena_free(f.counts);
  arena_free(f.table);
}

// Kernel potentials [shell j][shell i][comp][mi + ni mj] of terms `first`
// .. `first + count - 1` into count vectors of u at out (stride u), times
// sign.
void place_potential(double* out, const double* kernel, int noj, int64_t u, int j0, int i0, int nj, int ni, int sJ,
                     int sI, int comps, int first, int count, double sign) {
  const int64_t w = int64_t{ni} * nj;
  for (int cj = 0; cj < sJ; ++cj)
    for (int ci = 0; ci < sI; ++ci) {
      const double* blk = kernel + (int64_t{cj} * sI + ci) * comps * w;
      for (int t = 0; t < count; ++t)
        for (int mj = 0; mj < nj; ++mj)
          for (int mi = 0; mi < ni; ++mi) {
            // Example with s and p shells on both atoms (noj = 4, i0 = j0 = 1, ni = nj = 3, first
            // shells): mi = 1, mj = 2 gives q = (1 + 1) * 4 + 1 + 2 = 11, read from kernel element
            // 1 + 3 * 2 = 7.
            const int64_t q = int64_t{i0 + ci * ni + mi} * noj + j0 + cj * nj + mj;
            // Assigned, not added: each product belongs to one shell pair, so each element is
            // written at most once per point. Pairs that were screened out keep the zero of the
            // initial clear.
            out[t * u + q] = sign * blk[(first + t) * w + mi + int64_t{ni} * mj];
          }
    }
}

// Pair lists of the scalar four-component values: two added degrees (one
// gradient on each side), the large and small Hermite sets per pair.
constexpr int kFourExtra = 2;
constexpr int kFourSets = 2;

// Vfififj (derivatives false) and Vfififxj; four: the scalar four-component
// values (no potentials, no derivatives: the callers refuse them).
void pair_integrals(double* values, double* potentials, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
                    const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, const double* Rj,
                    const double* Ri, bool derivatives, bool four = false) {
  // Pointer identity decides, not the coordinates. Two arrays with equal numbers count as two
  // atoms and give r = nfj + nfi fit rows, so callers must pass the very same pointer for an atom
  // with itself.
  const bool same = Rj == Ri;
  // Moving an atom together with itself changes none of its integrals, so for the same atom only
  // values are computed and the derivative blocks keep the zeros set below.
  const bool x = derivatives && !same;
  const int noj = Oj->nf, noi = Oi->nf, nfj = Fj->nf, r = nfj + (same ? 0 : Fi->nf);
  const int64_t u = int64_t{noj} * noi, ru = int64_t{r} * u;
  // Cleared before any return, since later steps write only what survives screening. With 4
  // orbital and 10 fit functions on each of two atoms, u = 16 and ru = 20 * 16 = 320, so the
  // derivative case clears 1280 values and 128 potentials.
  clear(values, (derivatives ? 4 : 1) * ru, 0.0);
  if (potentials != nullptr) clear(potentials, derivatives ? 8 * u : (same ? u : 2 * u), 0.0);
  if (Oi->ns == 0 || Oj->ns == 0) return;
  FitLists lj = fit_lists(Fj, Rj);
  FitLists li = fit_lists(Fi, Ri);
  // Seven components: the value, three derivatives by the first centre (R_i) and three by the
  // second (R_j).
  const int comps = x ? 7 : 1;
  // Both degree loops run in full, also for an atom with itself: W holds ab and ba as separate
  // columns, so no triangle may be skipped.
  for (int l_i = 0; l_i <= Oi->lmax; ++l_i)
    for (int l_j = 0; l_j <= Oj->lmax; ++l_j) {
      const int sI = Oi->nsl[l_i], sJ = Oj->nsl[l_j], ni = 2 * l_i + 1, nj = 2 * l_j + 1;
      if (sI == 0 || sJ == 0) continue;
      PrimitivePair* list = nullptr;
      int32_t count = 0;
      // The added degree and the number of sets reserved here must fit the routine that fills the
      // list below: 1 and 7 for prodxLL, kFourExtra and kFourSets for prod4LL, 0 and 1 for prodLL.
      setdLL(&list, &count, Oi, Oj, Ri, Rj, threshold, l_i, l_j, x ? 1 : (four ? kFourExtra : 0),
             x ? 7 : (four ? kFourSets : 1));
      if (count == 0) continue;
      if (x) {
        prodxLL(list, Oi, Oj, Ri, Rj, count, l_i, l_j);
      } else if (four) {
        prod4LL(list, Oi, Oj, Ri, Rj, count, l_i, l_j);
      } else {
        prodLL(list, Oi, Oj, Ri, Rj, count, l_i, l_j);
      }
      const int i0 = degree_offset(Oi, l_i), j0 = degree_offset(Oj, l_j);
      if (potentials != nullptr) {
        double* kp = arena_alloc<double>(int64_t{sI} * sJ * comps * ni * nj);
        for (int at = 0; at < (same ? 1 : 2); ++at) {
          const double* point = at == 0 ? Rj : Ri;
          if (x) {
            add_VqLLx(kp, point, list, Oi, Oj, count, Threshold(threshold), l_i, l_j);
            // Output slots in units of u: values at 0 (R_j) and 1 (R_i), the derivatives of V(R_j)
            // at 2 to 4 and those of V(R_i) at 5 to 7. For u = 16 the two derivative sets start at
            // 32 and 80.
            place_potential(potentials + at * u, kp, noj, u, j0, i0, nj, ni, sJ, sI, 7, 0, 1, 1.0);
            if (at == 0) {
              place_potential(potentials + 2 * u, kp, noj, u, j0, i0, nj, ni, sJ, sI, 7, 1, 3, -1.0);
            } else {
              place_potential(potentials + 5 * u, kp, noj, u, j0, i0, nj, ni, sJ, sI, 7, 4, 3, 1.0);
            }
          } else {
            if (four)
              add_V04LL(kp, point, list, Oi, Oj, count, Threshold(threshold), l_i, l_j);
            else
              add_VqLL(kp, point, list, Oi, Oj, count, Threshold(threshold), l_i, l_j);
            place_potential(potentials + at * u, kp, noj, u, j0, i0, nj, ni, sJ, sI, 1, 0, 1, 1.0);
          }
        }
        arena_free(kp);
      }
      // For an atom with itself only Fj is used; a second pass would write rows from nfj on, past
      // the r = nfj rows of W.
      for (int at = 0; at < (same ? 1 : 2); ++at) {
        const AtomicBasisBlock* F = at == 0 ? Fj : Fi;
        const FitLists& fl = at == 0 ? lj : li;
        const int row0 = at == 0 ? 0 : nfj;
        for (int lk = 0; F->ns > 0 && lk <= F->lmax; ++lk) {
          const int sK = F->nsl[lk], nk = 2 * lk + 1;
          if (sK == 0 || fl.counts[lk] == 0) continue;
          double* kernel = arena_alloc<double>(int64_t{sI} * sJ * sK * comps * ni * nj * nk);
          if (x) {
            add_VLLLx(kernel, fl.table[lk], list, F, Oi, Oj, Threshold(threshold), fl.counts[lk], count, lk, l_i, l_j);
            // Both passes store derivatives in the same three matrices behind the values, but in
            // different rows: the pass over j's fit functions stores d/dR_i, the pass over i's
            // stores d/dR_j. The sign change that turns the first into d/dR_j comes after all
            // shells are done.
            mov_VLLLx(values, at == 0 ? values + ru : nullptr, at == 0 ? nullptr : values + ru, kernel, r, noj,
                      threshold, noi, row0 + degree_offset(F, lk), j0, i0, nk, nj, ni, sK, sJ, sI);
          } else {
            if (four)
              add_V4LLL(kernel, fl.table[lk], list, F, Oi, Oj, Threshold(threshold), fl.counts[lk], count, lk, l_i, l_j);
            else
              add_VLLL(kernel, fl.table[lk], list, F, Oi, Oj, Ri, Rj, Threshold(threshold), fl.counts[lk], count, lk,
                       l_i, l_j);
            // The threshold stands after the row offset here but before noi in mov_VLLLx. Numbers
            // convert silently between int and double, so a swapped argument would still compile.
            mov_VLLL(values, kernel, r, noj, noi, row0 + degree_offset(F, lk), threshold, j0, i0, nk, nj, ni, sK, sJ,
                     sI);
          }
          arena_free(kernel);
        }
      }
      arena_free(list);
    }
  free_fit_lists(li, Fi);
  free_fit_lists(lj, Fj);
  // Past this point, rows 0 to nfj - 1 of each derivative column change sign once. With r = 20 and
  // nfj = 10, rows 10 to 19, which belong to atom i, stay as they are.
  if (!x) return;
  // j's fit functions: minus the d/dR_i set stored for them.
  for (int d = 1; d <= 3; ++d)
    for (int64_t q = 0; q < u; ++q) scale(values + d * ru + q * r, nfj, -1.0);
}

}  // namespace

void mov_VLLLx(double* values, double* first_set, double* second_set, const double* kernel, int r, int noj,
               double threshold, int noi, int k_offset, int j_offset, int i_offset, int nk, int nj, int ni, int sK,
               int sJ, int sI) {
  const int64_t part = int64_t{nk} * nj * ni, matrix = int64_t{r} * noj * noi;
  for (int cj = 0; cj < sJ; ++cj)
    for (int ci = 0; ci < sI; ++ci)
      for (int ck = 0; ck < sK; ++ck) {
        // The fit shell runs fastest, then i's shell, then j's. With sI = 2 and sK = 3, the triple
        // cj = 1, ci = 0, ck = 2 is number (1 * 2 + 0) * 3 + 2 = 8 and starts at 8 * 7 * part.
        const double* src = kernel + ((int64_t{cj} * sI + ci) * sK + ck) * 7 * part;
        // One decision covers all seven parts, so a value and its derivatives are kept or dropped
        // together; a triple with tiny values but a large derivative still moves. A largest
        // element equal to the threshold is dropped.
        if (!(largest(src, 7 * part) > threshold)) continue;
        const int k = k_offset + ck * nk, j = j_offset + cj * nj, i = i_offset + ci * ni;
        mov_vijk(values, src, r, noj, k, j, i, nk, nj, ni);
        // Part 0 is the value, parts 1 to 3 go to first_set and parts 4 to 6 to second_set.
        for (int d = 0; d < 3; ++d) {
          if (first_set != nullptr) mov_vijk(first_set + d * matrix, src + (1 + d) * part, r, noj, k, j, i, nk, nj, ni);
          if (second_set != nullptr)
            mov_vijk(second_set + d * matrix, src + (4 + d) * part, r, noj, k, j, i, nk, nj, ni);
        }
      }
}

void Vfifj(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
           int c) {
  // Checked before the block count is formed, because that count sets how much of out is cleared.
  if (c < 0 || c > 2) stopf("\n Vfifj: derivative order %d, but only 0, 1 and 2 are built\n", c);
  // Number of derivatives up to order c: 1 for c = 0, 1 + 3 = 4 for c = 1 and 1 + 3 + 6 = 10 for c
  // = 2. The caller's array must hold that many nf_A x nf_B blocks.
  const int blocks = (c + 1) * (c + 2) * (c + 3) / 6;
  clear(out, int64_t{blocks} * A->nf * B->nf, 0.0);
  if (A->ns == 0 || B->ns == 0) return;
  FitLists la = fit_lists(A, RA);
  FitLists lb = fit_lists(B, RB);
  for (int l_b = 0; l_b <= B->lmax; ++l_b) {
    const int sB = B->nsl[l_b];
    if (sB == 0 || lb.counts[l_b] == 0) continue;
    for (int l_a = 0; l_a <= A->lmax; ++l_a) {
      const int sA = A->nsl[l_a];
      if (sA == 0 || la.counts[l_a] == 0) continue;
      const int rc = 2 * l_a + 1, cc = 2 * l_b + 1;
      double* k = arena_alloc<double>(int64_t{sA} * sB * blocks * rc * cc);
      add_VLL(k, la.table[l_a], lb.table[l_b], A, B, 0, Omega2(0.0), la.counts[l_a], lb.counts[l_b], c, l_a, l_b);
      mov_VLL(out, k, A->nf, B->nf, degree_offset(A, l_a), degree_offset(B, l_b), rc, cc, sA, sB, 0, blocks);
      arena_free(k);
    }
  }
  free_fit_lists(lb, B);
  free_fit_lists(la, A);
}

void Vfififj(double* W, double* potentials, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
             const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, const double* Rj,
             const double* Ri, int four) {
  // The code is checked before it becomes a bool; otherwise every nonzero value would pass as the
  // four-component case.
  if (four != 0 && four != 1) stopf("\n Vfififj: Hamiltonian code %d (0 or 1)\n", four);
  pair_integrals(W, potentials, Oj, Oi, Fj, Fi, threshold, Rj, Ri, false, four != 0);
}

void Vfififxj(double* values, double* potentials, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
              const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, const double* Rj,
              const double* Ri, int four) {
  if (four != 0) stopf("\n Vfififxj: the derivatives of the scalar four-component pair integrals are not available\n");
  pair_integrals(values, potentials, Oj, Oi, Fj, Fi, threshold, Rj, Ri, true);
}

double test_Vfifj(const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB) {
  const int64_t n = int64_t{A->nf} * B->nf;
  // Block 0 holds the values and blocks 1 to 3 the derivatives, hence the d + 1 in the comparisons
  // below.
  double* analytic = arena_alloc<double>(4 * n);
  double* plus = arena_alloc<double>(n);
  double* minus = arena_alloc<double>(n);
  double* deviation = arena_alloc<double>(3 * n);
  Vfifj(analytic, A, B, RA, RB, 1);
  double R[3] = {RA[0], RA[1], RA[2]}, worst = 0.0;
  for (int d = 0; d < 3; ++d) {
    R[d] = RA[d] + kStep;
    Vfifj(plus, A, B, R, RB, 0);
    R[d] = RA[d] - kStep;
    Vfifj(minus, A, B, R, RB, 0);
    // The coordinate is restored from RA, not by adding the step back, so no rounding is carried
    // into the next direction.
    R[d] = RA[d];
    for (int64_t e = 0; e < n; ++e) {
      deviation[d * n + e] = (plus[e] - minus[e]) * (0.5 / kStep) - analytic[(d + 1) * n + e];
      worst = std::max(worst, std::fabs(deviation[d * n + e]));
    }
  }
  if (master) {
    std::printf("r=%7.1e\n", worst);
    for (int d = 0; d < 3; ++d) {
      std::printf("V%c:\n", "xyz"[d]);
      prmat(analytic + (d + 1) * n, A->nf, B->nf, 0);
      std::printf("V%c:\n", "xyz"[d]);
      prmat(deviation + d * n, A->nf, B->nf, 0);
    }
  }
  arena_free(deviation);
  arena_free(minus);
  arena_free(plus);
  arena_free(analytic);
  return worst;
}

double test_Vfififxj(const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi, const AtomicBasisBlock* Fj,
                     const AtomicBasisBlock* Fi, double threshold, const double* Rj, const double* Ri, int four) {
  const bool same = Rj == Ri;
  const int r = Fj->nf + (same ? 0 : Fi->nf);
  const int64_t u = int64_t{Oj->nf} * Oi->nf, ru = int64_t{r} * u;
  double* values = arena_alloc<double>(4 * ru);
  double* potentials = arena_alloc<double>(8 * u);
  // Values and potentials share one buffer: ru integrals, then u potentials at R_j and, for two
  // atoms, u more at R_i.
  double* plus = arena_alloc<double>(ru + 2 * u);
  double* minus = arena_alloc<double>(ru + 2 * u);
  // Any four other than 0 stops in this call, before a difference is taken.
  Vfififxj(values, potentials, Oj, Oi, Fj, Fi, threshold, Rj, Ri, four);
  if (master) {
    std::printf("Ui:\n");
    prmat(potentials, Oj->nf, Oi->nf, 0);
    if (!same) {
      std::printf("Uj:\n");
      prmat(potentials + u, Oj->nf, Oi->nf, 0);
    }
  }
  double R[3] = {Rj[0], Rj[1], Rj[2]}, worst = 0.0;
  // For an atom with itself the displaced calls must again get one pointer twice. Passing Ri
  // beside R would make them treat the pair as two atoms and write nfj + nfi rows into buffers
  // sized for nfj.
  const double* other = same ? R : Ri;
  for (int d = 0; d < 3; ++d) {
    R[d] = Rj[d] + kStep;
    Vfififj(plus, plus + ru, Oj, Oi, Fj, Fi, threshold, R, other, four);
    R[d] = Rj[d] - kStep;
    Vfififj(minus, minus + ru, Oj, Oi, Fj, Fi, threshold, R, other, four);
    R[d] = Rj[d];
    // Screening limits the agreement: a triple kept at one displacement and dropped at the other
    // adds up to about threshold / (2 kStep), for example 5e-9 at a threshold of 1e-12.
    double rv = 0.0, ru_dev = 0.0;
    for (int64_t e = 0; e < ru; ++e)
      rv = std::max(rv, std::fabs((plus[e] - minus[e]) * (0.5 / kStep) - values[(d + 1) * ru + e]));
    for (int at = 0; at < (same ? 1 : 2); ++at)
      for (int64_t q = 0; q < u; ++q) {
        const double fd = (plus[ru + at * u + q] - minus[ru + at * u + q]) * (0.5 / kStep);
        // The slots match those of pair_integrals: for the potential at R_i (at = 1) and direction
        // z (d = 2) the offset is 5u + 2u = 7u, the last block of the 8u array.
        ru_dev = std::max(ru_dev, std::fabs(fd - potentials[(at == 0 ? 2 : 5) * u + d * u + q]));
      }
    if (master) std::printf("rv=%7.1e\nru=%7.1e\n", rv, ru_dev);
    worst = std::max({worst, rv, ru_dev});
  }
  arena_free(minus);
  arena_free(plus);
  arena_free(potentials);
  arena_free(values);
  return worst;
}

}  // namespace qv
