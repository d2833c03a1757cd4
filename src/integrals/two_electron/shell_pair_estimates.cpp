// Shell-pair screening estimates (Schwarz inequality |(ab|cd)|^2 <=
// (ab|ab)(cd|cd)): QffNN bounds the contracted factor by the sum over
// primitive pairs of |c_s c_t| times the primitive factor (cheap: one list
// per shell-group class), QbbNN computes the contracted factor itself from
// the diagonal block (st|st).
//
// The factor of a diagonal block M = (st|st) (symmetric, positive
// semidefinite) is sqrt of its largest eigenvalue, not of its largest
// element: every atom pair is computed in a frame of its own, and the
// functions of the molecule's frame are orthogonal combinations of the
// frame's functions (solid harmonics rotate among themselves), so their
// products are unit vectors u in the frame's products and (ab|ab) = u^T M u
// <= lambda_max, in every frame; the largest element (the largest diagonal
// element) is smaller in some frames than in others and then bounds
// nothing. For s shells (1 x 1 blocks) the two agree.
//
// Every process fills its share into a cleared array and the sum onto the
// master assembles the whole (each entry has one owner).
//
// Tests: tests/integrals/two_electron/estimates_plan_test.cpp.
#include "integrals/two_electron/shell_pair_estimates.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/coulomb_quartet.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::pair_index;
using two_electron::shells_of;

// The standard frame of the pair (a, b): b at the origin, a at (R, 0, 0).
void frame(const BasisBlock* b, int a, int bb, double* origin, double* far) {
  const double* Ra = centre(b, a);
  const double* Rb = centre(b, bb);
  const double d[3] = {Ra[0] - Rb[0], Ra[1] - Rb[1], Ra[2] - Rb[2]};
  origin[0] = origin[1] = origin[2] = 0.0;
  far[0] = std::sqrt(dot(d, d, 3));
  far[1] = far[2] = 0.0;
}

// The caller's array on the master, a cleared scratch array elsewhere.
double* estimates_array(double* caller, int64_t n) {
  double* q = master ? caller : arena_alloc<double>(n > 0 ? n : 1);
  clear(q, n, 0.0);
  return q;
}

// Largest eigenvalue of the symmetric m x m block M (full, either order),
// with work of m(m+1)/2 + m^2 + m doubles.
double largest_eigenvalue(const double* M, int m, double* work) {
  if (m == 1) return M[0];
  double* A = work;
  double* V = A + packed_size(m);
  double* e = V + int64_t{m} * m;
  for (int r = 0; r < m; ++r)
    for (int c = 0; c <= r; ++c) A[packed_size(r) + c] = 0.5 * (M[int64_t{r} * m + c] + M[int64_t{c} * m + r]);
  jacdiag(A, V, e, m, 0);
  return e[m - 1];
}

int64_t eigen_work(int m) { return packed_size(m) + int64_t{m} * m + m; }

void finish(double* q, int64_t n) {
  mpi_message(q, n, kMsgDouble, 0, '+');
  if (!master) arena_free(q);
}

}  // namespace

void QffNN(const BasisBlock* b, double* estimates, double tau) {
  const double eps = 0.01 * tau * tau;
  const int64_t n = two_electron::tri(b->nshell);
  double* q = estimates_array(estimates, n);
  int64_t k = 0;
  for (int a = 0; a < b->natom; ++a) {
    const AtomicBasisBlock* A = atom_block(b, a);
    if (A->lmax < 0) continue;
    for (int bb = 0; bb <= a; ++bb) {
      const AtomicBasisBlock* B = atom_block(b, bb);
      if (B->lmax < 0) continue;
      double origin[3], far[3];
      frame(b, a, bb, origin, far);
      for (int La = 0; La <= A->lmax; ++La)
        for (int Lb = 0; Lb <= (bb == a ? La : B->lmax); ++Lb, ++k) {
          if (k % Nproc != Iproc) continue;
          const int na = shells_of(A, La), nb = shells_of(B, Lb);
          if (na == 0 || nb == 0) continue;
          PrimitivePair* list = nullptr;
          int32_t count = 0;
          setdLL(&list, &count, B, A, origin, far, eps, Lb, La, 0, 1);
          if (count == 0) continue;
          prodLL(list, B, A, origin, far, count, Lb, La);
          // Per primitive pair its factor, times |c_s c_t| into every shell pair.
          const int m = (2 * La + 1) * (2 * Lb + 1);
          double* blk = arena_alloc<double>(int64_t{na} * nb + int64_t{m} * m + eigen_work(m));
          double* X = blk + int64_t{na} * nb;
          clear(blk, int64_t{na} * nb, 0.0);
          for (int r = 0; r < count; ++r) {
            if (Vaiajakal(X, nullptr, list + r, list + r, m, m, Threshold(eps)) != 0) continue;
            const double g = std::sqrt(std::max(largest_eigenvalue(X, m, X + int64_t{m} * m), 0.0));
            const double* cb = B->c1 + int64_t{list[r].prim_a} * B->ns + B->fsl[Lb];
            const double* ca = A->c1 + int64_t{list[r].prim_b} * A->ns + A->fsl[La];
            for (int s = 0; s < na; ++s)
              for (int t = 0; t < nb; ++t) blk[t + int64_t{nb} * s] += std::fabs(ca[s] * cb[t]) * g;
          }
          const int s0 = b->satom[a] + A->fsl[La], t0 = b->satom[bb] + B->fsl[Lb];
          for (int s = 0; s < na; ++s)
            for (int t = 0; t < nb; ++t) q[pair_index(s0 + s, t0 + t)] = blk[t + int64_t{nb} * s];
          arena_free(list);
        }
    }
  }
  finish(q, n);
}

void QbbNN(const BasisBlock* b, double* estimates, double tau) {
  const double eps = 0.01 * tau * tau;
  const int64_t n = two_electron::tri(b->nshell);
  double* q = estimates_array(estimates, n);
  const int side = 2 * (b->lmax > 0 ? b->lmax : 0) + 1;
  double* work = arena_alloc<double>(int64_t{side} * side * side * side + eigen_work(side * side));
  double* eig = work + int64_t{side} * side * side * side;
  for (int a = Iproc; a < b->natom; a += Nproc) {
    const AtomicBasisBlock* A = atom_block(b, a);
    for (int bb = 0; bb <= a; ++bb) {
      const AtomicBasisBlock* B = atom_block(b, bb);
      if (A->ns == 0 || B->ns == 0) continue;
      double origin[3], far[3];
      frame(b, a, bb, origin, far);
      PrimitivePair** lists = nullptr;
      int32_t* counts = nullptr;
      setdbbij(&lists, &counts, B, A, origin, far, eps, 0, 1);
      prodbbij(lists, B, A, origin, far);
      for (int s = 0; s < A->ns; ++s)
        for (int t = 0; t < B->ns; ++t) {
          const int gs = b->satom[a] + s, gt = b->satom[bb] + t;
          const int64_t l = int64_t{s} * B->ns + t;
          if (gt > gs || counts[l] == 0) continue;
          const int m = two_electron::shell_size(b, gs) * two_electron::shell_size(b, gt);
          Vaijakl(work, lists[l], lists[l], counts[l], counts[l], m, Threshold(eps), m);
          q[two_electron::tri(gs) + gt] = std::sqrt(std::max(largest_eigenvalue(work, m, eig), 0.0));
        }
      arena_free(lists);
    }
  }
  arena_free(work);
  finish(q, n);
}

}  // namespace qv
