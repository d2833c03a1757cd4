// Potentials of basis-function products at grid points. The class-pair
// values come point by point from the unit-charge kernel over one class
// list (add_V0LL) and are placed point-fastest; the density contraction
// goes through the Hermite pair densities of each atom pair in one kernel
// call for all points (V0kDij). Nothing of size N^2 x points is held.
//
// Tests: tests/integrals/one_electron/pseudo_spectral_test.cpp and
// tests/integrals/one_electron/one_electron_mpi_test.cpp.
#include "integrals/one_electron/pseudo_spectral.hpp"

#include <algorithm>

#include "integrals/one_electron/atom_row_sweeps.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/point_charges.hpp"
#include "integrals/shell_pairs/point_potentials.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Evaluates potentials of function products either as explicit values A_mu,nu(p) or already summed
// with a density. V0LLij makes the values of one class pair; V0bbij assembles them into an
// atom-pair block, from which Vbb0NNM fills its matrices, and V0bbD0N multiplies them directly
// into vectors. V0bbDNN instead hands density blocks to V0bbDij, which never forms the values. The
// contracted results are added to phi and X, so the caller sets their starting contents.
const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }

void refuse_four(int four) {
  if (four != 0) not_available("the small-component term of the point potentials (add_V04LL)");
}

// Shells of degree l on an atom (0 beyond its lmax) and its first function.
int shells(const AtomicBasisBlock* a, int l) { return l >= 0 && l <= a->lmax ? a->nsl[l] : 0; }
// Offset within the atom, not the basis. It is meaningful only for a class that has shells, so
// callers test the shell count first.
int first_function(const AtomicBasisBlock* a, int l) { return a->fshell[a->fsl[l]]; }

// The coordinates are compared as well as the block pointer, because two atoms at different places
// could refer to one basis block.
bool same_centre(const AtomicBasisBlock* Bj, const AtomicBasisBlock* Bi, const double* Rj, const double* Ri) {
  return Bj == Bi && Rj[0] == Ri[0] && Rj[1] == Ri[1] && Rj[2] == Ri[2];
}

// Reads a symmetric packed matrix from either triangle: (1, 3) is fetched as (3, 1), at 6 + 1 = 7.
double packed_at(const double* P, int64_t r, int64_t c) { return r >= c ? P[packed_size(r) + c] : P[packed_size(c) + r]; }

}  // namespace

int V0LLij(double* out, const double* points, const AtomicBasisBlock* Bj, const AtomicBasisBlock* Bi,
           const double* Rj, const double* Ri, double thr, int npts, int lj, int li, int four) {
  refuse_four(four);
  const int cj = shells(Bj, lj), ci = shells(Bi, li);
  if (cj == 0 || ci == 0) return 0;
  PrimitivePair* list = nullptr;
  int32_t n = 0;
  setdLL(&list, &n, Bj, Bi, Rj, Ri, thr, lj, li, 0, 1);
  if (n == 0) return 0;
  prodLL(list, Bj, Bi, Rj, Ri, n, lj, li);
  const int mj = 2 * lj + 1, mi = 2 * li + 1, nab = mj * mi, ncols = cj * mj;
  // Kernel block: [shell of i][shell of j][m_j + (2 lj + 1) m_i].
  double* blk = arena_alloc<double>(int64_t{nab} * ci * cj);
  for (int p = 0; p < npts; ++p) {
    add_V0LL(blk, points + 3 * int64_t{p}, list, Bj, Bi, n, Threshold(thr), lj, li);
    for (int si = 0; si < ci; ++si)
      for (int sj = 0; sj < cj; ++sj) {
        // The kernel block runs through whole shell pairs, the output through whole rows of i's
        // class. With lj = li = 1, cj = 2 and ci = 1, the element sj = 1, a = 1, c = 2 is read at
        // 9 + 2 + 3 = 14 and goes to mu = 1, nu = 5, that is to (6 + 5) npts + p.
        const double* v = blk + (int64_t{si} * cj + sj) * nab;
        for (int a = 0; a < mi; ++a)
          for (int c = 0; c < mj; ++c) {
            const int64_t mu = int64_t{si} * mi + a, nu = int64_t{sj} * mj + c;
            out[(mu * ncols + nu) * npts + p] = v[c + mj * a];
          }
      }
  }
  arena_free(list);
  return 1;
}

void V0bbij(double* out, const double* points, const AtomicBasisBlock* Bj, const AtomicBasisBlock* Bi,
            const double* Rj, const double* Ri, double thr, int npts, int four) {
  refuse_four(four);
  const int nfj = Bj->nf;
  const bool same = same_centre(Bj, Bi, Rj, Ri);
  const int64_t np = npts;
  for (int li = 0; li <= Bi->lmax; ++li)
    for (int lj = 0; lj <= Bj->lmax; ++lj) {
      const int rows = shells(Bi, li) * (2 * li + 1), cols = shells(Bj, lj) * (2 * lj + 1);
      if (rows == 0 || cols == 0) continue;
      const int r0 = first_function(Bi, li), c0 = first_function(Bj, lj);
      // Relies on li being the outer, ascending loop: for li = 2, lj = 1 the source was written in
      // the pass li = 1, lj = 2. Reversing or reordering the loops would copy values not yet
      // computed. Equal degrees are computed in full.
      if (same && lj < li) {
        // Filled by the pass over (lj, li): the product is symmetric.
        for (int r = r0; r < r0 + rows; ++r)
          for (int c = c0; c < c0 + cols; ++c)
            copy(out + (int64_t{r} * nfj + c) * np, out + (int64_t{c} * nfj + r) * np, np);
        continue;
      }
      double* blk = arena_alloc<double>(std::max<int64_t>(int64_t{rows} * cols * np, 1));
      // A zero return leaves blk unwritten, so the target elements must then be cleared, not
      // copied.
      const bool any = V0LLij(blk, points, Bj, Bi, Rj, Ri, thr, npts, lj, li, 0) != 0;
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          double* d = out + (int64_t{r0 + r} * nfj + c0 + c) * np;
          if (any)
            copy(d, blk + (int64_t{r} * cols + c) * np, np);
          else
            clear(d, np, 0.0);
        }
      arena_free(blk);
    }
}

// All count densities share one primitive list and one kernel call. The last argument of ijbbset
// is 0 when both functions sit on the same atom and 1 otherwise. With no surviving pair phi stays
// as it was.
void V0bbDij(double* phi, const double* points, const double* blocks, const AtomicBasisBlock* Bi,
             const AtomicBasisBlock* Be, const double* Ri, double thr, const double* Re, int npts, int count) {
  PrimitivePair* list = nullptr;
  int32_t n = 0;
  ijbbset(&list, &n, Ri, Re, Bi, Be, thr, 0, count, 0, same_centre(Bi, Be, Ri, Re) ? 0 : 1);
  if (n == 0) return;
  ijDbb(list, nullptr, Ri, Re, Bi, Be, blocks, n, count);
  V0kDij(phi, points, list, npts, n, count);
  arena_free(list);
}

void V0bbDNN(double* phi, const double* D, const double* points, const BasisBlock* b, int npts, int count,
             double thr) {
  if (npts <= 0 || count <= 0) return;
  const int64_t npk = int64_t{b->nbf} * (b->nbf + 1) / 2;
  double* blk = arena_alloc<double>(std::max<int64_t>(int64_t{count} * b->nfmax * b->nfmax, 1));
  for (int e = 0; e < b->natom; ++e)
    for (int i = 0; i <= e; ++i) {
      const int nfi = atb(b, i)->nf, nfe = atb(b, e)->nf;
      if (nfi == 0 || nfe == 0) continue;
      // The mirror block (i, e) is not visited.
      const double f = i != e ? 2.0 : 1.0;
      // For i == e the full square is filled from both triangles, so an off-diagonal element
      // already enters twice and f stays 1: with two functions on the atom, D_10 lands in blk[1]
      // and blk[2]. For i != e the factor 2 does the same for the block left out.
      for (int s = 0; s < count; ++s)
        for (int c = 0; c < nfe; ++c)
          for (int r = 0; r < nfi; ++r)
            blk[(int64_t{s} * nfe + c) * nfi + r] = f * packed_at(D + s * npk, b->fatom[e] + c, b->fatom[i] + r);
      V0bbDij(phi, points, blk, atb(b, i), atb(b, e), xyz(b, i), thr, xyz(b, e), npts, count);
    }
  arena_free(blk);
}

// Walks the lower triangle of class pairs and applies each value block to all count vectors before
// releasing it, so the largest storage is one class pair times npts. X must not overlap Y, since Y
// is still read after X has been added to.
void V0bbD0N(double* X, const double* Y, const double* points, const BasisBlock* b, int npts, int count, double thr,
             int four) {
  refuse_four(four);
  if (npts <= 0 || count <= 0) return;
  const int64_t N = b->nbf, np = npts;
  for (int i = 0; i < b->natom; ++i)
    for (int j = 0; j <= i; ++j) {
      const AtomicBasisBlock *Bi = atb(b, i), *Bj = atb(b, j);
      // On the same atom l stops at k, so each unordered pair of classes comes up once.
      for (int k = 0; k <= Bi->lmax; ++k)
        for (int l = 0; l <= (j == i ? k : Bj->lmax); ++l) {
          const int nk = shells(Bi, k) * (2 * k + 1), nl = shells(Bj, l) * (2 * l + 1);
          if (nk == 0 || nl == 0) continue;
          const int64_t f = b->fatom[i] + first_function(Bi, k), g = b->fatom[j] + first_function(Bj, l);
          double* A = arena_alloc<double>(int64_t{nk} * nl * np);
          if (V0LLij(A, points, Bj, Bi, xyz(b, j), xyz(b, i), thr, npts, l, k, 0) != 0)
            for (int s = 0; s < count; ++s) {
              double* Xs = X + s * N * np;
              const double* Ys = Y + s * N * np;
              for (int mu = 0; mu < nk; ++mu)
                for (int nu = 0; nu < nl; ++nu) {
                  const double* a = A + (int64_t{mu} * nl + nu) * np;
                  double* xn = Xs + (g + nu) * np;
                  const double* ym = Ys + (f + mu) * np;
                  for (int64_t p = 0; p < np; ++p) xn[p] += a[p] * ym[p];
                  // f and g are basis-wide offsets, equal only for a class paired with itself.
                  // That block is a full square: (mu, nu) = (0, 1) and (1, 0) both pass through
                  // the update above, so the mirrored update would count them twice. Other blocks
                  // need it for their transpose.
                  if (f == g) continue;
                  double* xm = Xs + (f + mu) * np;
                  const double* yn = Ys + (g + nu) * np;
                  for (int64_t p = 0; p < np; ++p) xm[p] += a[p] * yn[p];
                }
            }
          arena_free(A);
        }
    }
}

void Vbb0NNM(double* out, const BasisBlock* b, const double* points, int count, double thr) {
  timer("One-Electron Integrals", '-');
  packed::check_limits("Vbb0NNM", b, 0);
  // With count <= 0 the sweep is skipped, but both timer calls still run.
  if (count > 0) {
    double* blk = arena_alloc<double>(int64_t{count} * b->nfmax * b->nfmax);
    sweeps::matrices(out, b, count, false, false, [&](double* strips, int e) {
      const int nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
      for (int i = 0; i <= e; ++i) {
        const int nfi = atb(b, i)->nf;
        if (nfi == 0 || nfe == 0) continue;
        // Atom e is passed as the row atom and i as the column atom, matching the strips, whose
        // rows are e's functions.
        V0bbij(blk, points, atb(b, i), atb(b, e), xyz(b, i), xyz(b, e), thr, count, 0);
        for (int k = 0; k < count; ++k) {
          // Strip k has nfe rows of cols values, cols counting the functions of atoms 0 to e; atom
          // i's columns begin at fatom[i]. The copy turns the point-fastest block into one matrix
          // per point: with nfi = 2 and count = 3, r = 1, c = 0, k = 2 is read at 2 * 3 + 2 = 8.
          double* d = strips + int64_t{k} * nfe * cols + b->fatom[i];
          for (int r = 0; r < nfe; ++r)
            for (int c = 0; c < nfi; ++c) d[int64_t{r} * cols + c] = blk[(int64_t{r} * nfi + c) * count + k];
        }
      }
    });
    arena_free(blk);
  }
  timer("One-Electron Integrals", '+');
}

// Sums over the rows of the table, so X holds w vectors and y holds h. With n = 2 and w = 3, A_12
// starts at 10, is multiplied by y_1 at 2 and added to X_2 at 4.
void mulVkijDkj(double* X, const double* y, const double* A, int n, int w, int h) {
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const double* a = A + (int64_t{i} * w + j) * n;
      const double* yi = y + int64_t{i} * n;
      double* xj = X + int64_t{j} * n;
      for (int p = 0; p < n; ++p) xj[p] += a[p] * yi[p];
    }
}

// The transposed use of the same table: here y holds w vectors and X holds h. X is added to, not
// cleared.
void mulVkijDki(double* X, const double* y, const double* A, int n, int w, int h) {
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const double* a = A + (int64_t{i} * w + j) * n;
      const double* yj = y + int64_t{j} * n;
      double* xi = X + int64_t{i} * n;
      for (int p = 0; p < n; ++p) xi[p] += a[p] * yj[p];
    }
}

}  // namespace qv
