// A binary box tree over point charges and its near/far Coulomb energy.
//
// The points are sorted level by level: each box is ordered along its longest
// axis (the inertia-tensor eigenvector of the smallest eigenvalue) and its
// halves are its children. Moments go up the tree by translation, far
// potentials come down it as local expansions. The walk over box pairs uses
// an explicit stack of one frame per level; a pair is far when the gap
// between the boxes' spheres allows an order P <= pmax by the accuracy table
// (g >= (a[P] - 1) rho_max) and the expansion is cheaper than the direct sum
// (n_i n_j >= (t ncomp(P))^2); then it interacts through moments, otherwise
// it is split, and leaves are summed directly. Every pair of points is
// covered exactly once.
//
// Tests: tests/geometry/model_hessian/box_tree_test.cpp.
#include "geometry/model_hessian/box_tree.hpp"

#include <cmath>
#include <cstdio>

#include "geometry/model_hessian/coulomb_sums.hpp"
#include "geometry/model_hessian/multipole_moments.hpp"
#include "geometry/model_hessian/multipole_tensors.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Boxes of all levels share one array, level after level: levels 0 to k-1 hold 2^k - 1 boxes, so
// box i of level k sits at 2^k - 1 + i. Box 1 of level 2 is entry 4, and the children of box i are
// boxes 2i and 2i + 1 one level down.
inline int64_t heap(int k, int i) { return (int64_t{1} << k) - 1 + i; }
// Level k has 2^k + 1 boundaries, one more than its boxes, so its list in B starts k entries later
// than its boxes do in heap(k, 0). Level 2 starts at entry 5, after the 2 boundaries of level 0
// and the 3 of level 1.
inline int64_t first_boundary(int k) { return (int64_t{1} << k) - 1 + k; }

// One pair of boxes (i, j) of the level at which the frame stands. state counts the child pairs
// already pushed, which tells the walk where to resume when it returns to this frame.
struct Frame {
  int state, i, j;
};

}  // namespace

// Returns the number of levels L and, unless B is null, fills the boundaries of every level,
// first_boundary(L) = 2^L - 1 + L entries. A caller can thus ask for L first and size B by it.
// maxleaf must be at least 1, as the halving never goes below 1.
int mm_nbdiv(int32_t* B, int maxleaf, int N) {
  int L = 1;
  if (N > maxleaf) {
    int m = N, halvings = 0;
    // Rounding up follows the largest box of each level, so no leaf exceeds maxleaf. N = 10 with
    // maxleaf = 3 gives 10, 5, 3: two halvings and three levels.
    while (m > maxleaf) {
      m = (m + 1) / 2;
      ++halvings;
    }
    L = halvings + 1;
  }
  if (B == nullptr) return L;
  B[0] = 0;
  B[1] = N;
  for (int k = 0; k + 1 < L; ++k) {
    const int64_t from = first_boundary(k), to = first_boundary(k + 1);
    const int boxes = 1 << k;
    for (int i = 0; i < boxes; ++i) {
      const int c = B[from + i], b = B[from + i + 1];
      B[to + 2 * i] = c;
      // The first half takes the odd point. For N = 10 level 1 is 0, 5, 10 and level 2 is 0, 3, 5,
      // 8, 10. A box of one point leaves its second child empty: N = 3 with maxleaf = 1 ends in
      // leaves of 1, 1, 1 and 0 points.
      B[to + 2 * i + 1] = c + (b - c + 1) / 2;
    }
    B[to + 2 * boxes] = N;
  }
  for (int k = 0; k < L; ++k) {
    std::printf("p = %d :", k);
    primat(B + first_boundary(k), 1, (1 << k) + 1, 0);
  }
  return L;
}

// Reorders the n points and their perm entries together, so that perm[k] still names the original
// point now held in X[k]. Fewer than two points need no order and would give no meaningful axis.
void mm_zsort(int32_t* perm, double* X, int n) {
  if (n < 2) return;
  double c[3], T[6], U[9], e[3];
  r3cent(c, X, n);
  r3tens(T, c, X, n);
  jacdiag(T, U, e, 3, 0);
  double* key = arena_alloc<double>(4 * static_cast<int64_t>(n));
  int32_t* idx = arena_alloc<int32_t>(3 * static_cast<int64_t>(n));
  double* moved = key + n;
  // The projection is not taken relative to the centre c: that would shift every key by the same
  // amount and leave the order as it is.
  for (int k = 0; k < n; ++k) key[k] = r3dot(X + 3 * k, U);
  ivsort(key, idx, idx + n, n);
  for (int k = 0; k < n; ++k) {
    // Both gathers go through scratch because perm and X are still being read; writing in place
    // would overwrite entries that a later k needs.
    idx[2 * n + k] = perm[idx[k]];
    for (int s = 0; s < 3; ++s) moved[3 * k + s] = X[3 * idx[k] + s];
  }
  for (int k = 0; k < n; ++k) {
    perm[k] = idx[2 * n + k];
    for (int s = 0; s < 3; ++s) X[3 * k + s] = moved[3 * k + s];
  }
  // idx is not released by itself; this relies on arena_free giving back what was allocated after
  // key as well. The same holds for work after T in the functions below.
  arena_free(key);
}

// Levels must run from the root down: sorting a box decides which points fall into each child, and
// sorting the child then moves points only inside its own range. Leaves are not sorted, having no
// children. Charges are not touched here, so the caller must bring q into the order of perm before
// it is used beside X.
void mm_xbdiv(double* X, int32_t* perm, const int32_t* B, int N, int L) {
  for (int k = 0; k < N; ++k) perm[k] = k;
  for (int k = 0; k + 1 < L; ++k) {
    const int64_t from = first_boundary(k);
    for (int i = 0; i < (1 << k); ++i) {
      const int lo = B[from + i], hi = B[from + i + 1];
      mm_zsort(perm + lo, X + 3 * static_cast<int64_t>(lo), hi - lo);
    }
  }
}

void mm_rbdiv(double* rad, double* cen, const double* X, const int32_t* B, int L) {
  for (int k = 0; k < L; ++k) {
    const int64_t from = first_boundary(k);
    for (int i = 0; i < (1 << k); ++i) {
      const int lo = B[from + i], hi = B[from + i + 1];
      const int64_t h = heap(k, i);
      r3cent(cen + 3 * h, const_cast<double*>(X + 3 * static_cast<int64_t>(lo)), hi - lo);
      double d = 0.0;
      // An empty box keeps radius 0.
      if (hi > lo) r3dmax(&d, cen + 3 * h, X + 3 * static_cast<int64_t>(lo), hi - lo);
      rad[h] = d;
    }
    std::printf("r = ");
    prmat(rad + heap(k, 0), 1, 1 << k, 0);
  }
}

// M holds nc values per box at nc * heap(k, i), each set taken about the box's own centre. Only
// the leaves read the points; every box above is built from its two children.
void mm_dbdiv(double* M, const double* cen, const double* X, const double* q, const int32_t* B, int p, int L) {
  const int nc = mm_ncomp(p);
  int32_t* T = arena_alloc<int32_t>(3 * static_cast<int64_t>(nc));
  double* work = arena_alloc<double>(nc);
  nlxyz(T, p);
  const int leaf = L - 1;
  const int64_t from = first_boundary(leaf);
  for (int i = 0; i < (1 << leaf); ++i) {
    const int lo = B[from + i], hi = B[from + i + 1];
    const int64_t h = heap(leaf, i);
    mm_qnxyz(M + nc * h, T, q + lo, X + 3 * static_cast<int64_t>(lo), cen + 3 * h, p, hi - lo);
  }
  // Going from the leaves upward ensures that both children are complete before their parent sums
  // them.
  for (int k = leaf - 1; k >= 0; --k) {
    for (int i = 0; i < (1 << k); ++i) {
      const int64_t h = heap(k, i);
      clear(M + nc * h, nc, 0.0);
      for (int c = 0; c < 2; ++c) {
        const int64_t ch = heap(k + 1, 2 * i + c);
        const double d[3] = {cen[3 * ch] - cen[3 * h], cen[3 * ch + 1] - cen[3 * h + 1], cen[3 * ch + 2] - cen[3 * h + 2]};
        // The shift works on a copy, since the child's moments about its own centre are still
        // needed by the pair walk.
        copy(work, M + nc * ch, nc);
        mm_qoxyz(work, d, T, p, 1);
        add(M + nc * h, work, nc, 1.0);
      }
    }
  }
  arena_free(T);
}

// Adds near pairs directly to E and G and leaves the far interaction as potentials in V; E gets no
// far share here. E, G and V are not cleared on entry. M must come from mm_dbdiv with p = pmax,
// because the stride nc is that of pmax even where a pair uses a lower order. G follows the sorted
// order of X.
void mm_b2div1(double* E, double* G, double* V, const double* q, const double* X, const double* M, double t,
               const double* rad, const double* cen, const int32_t* B, const double* a, int L, int pmax) {
  const int64_t nc = mm_ncomp(pmax);
  Frame* stack = static_cast<Frame*>(memm(nullptr, sizeof(Frame) * (L + 1), 1));
  int Nn = 0, Nm = 0;
  long long NNn = 0, NNm = 0;
  int level = 0;
  stack[0] = {0, 0, 0};
  auto range = [&](int k, int i, int& lo, int& hi) {
    lo = B[first_boundary(k) + i];
    hi = B[first_boundary(k) + i + 1];
  };
  auto push = [&](int i, int j) {
    // The parent's state advances before the descent, so that on return the walk takes the next
    // child pair and not the same one again.
    ++stack[level].state;
    ++level;
    stack[level] = {0, i, j};
  };
  while (level >= 0) {
    Frame& f = stack[level];
    const bool leaf = level == L - 1;
    if (f.i == f.j) {
      if (leaf) {
        int lo, hi;
        range(level, f.i, lo, hi);
        mm_v00nnii(E, G + 3 * static_cast<int64_t>(lo), X + 3 * static_cast<int64_t>(lo), q + lo, hi - lo);
        NNn += static_cast<long long>(hi - lo) * (hi - lo - 1) / 2;
        ++Nn;
        --level;
      } else if (f.state == 0) {
        push(2 * f.i, 2 * f.i);
      } else if (f.state == 1) {
        push(2 * f.i + 1, 2 * f.i + 1);
      } else if (f.state == 2) {
        // The cross pair of the two halves is pushed in one order only; adding (2i + 1, 2i) would
        // count its points twice.
        push(2 * f.i, 2 * f.i + 1);
      } else {
        --level;
      }
      continue;
    }
    // The distance test runs once per pair, at state 0. A pair found neither far nor a leaf pushes
    // its first child pair there, and states 1 to 3 push the other three.
    if (f.state == 0) {
      const int64_t hi_ = heap(level, f.i), hj = heap(level, f.j);
      const double dx = cen[3 * hi_] - cen[3 * hj], dy = cen[3 * hi_ + 1] - cen[3 * hj + 1],
                   dz = cen[3 * hi_ + 2] - cen[3 * hj + 2];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      const double g = d - (rad[hi_] + rad[hj]);
      const double rmax = rad[hi_] > rad[hj] ? rad[hi_] : rad[hj];
      int ilo, ihi, jlo, jhi;
      range(level, f.i, ilo, ihi);
      range(level, f.j, jlo, jhi);
      const double ni = ihi - ilo, nj = jhi - jlo;
      // With a[pmax] = 3 and radii 1 and 2 the gap must be at least 4, hence a centre distance of
      // at least 7.
      bool far = g >= (a[pmax] - 1) * rmax;
      int P = pmax;
      if (far) {
        while (P > 0 && g >= (a[P - 1] - 1) * rmax) --P;
        const double cost = t * mm_ncomp(P);
        far = ni * nj >= cost * cost;
      }
      if (far) {
        mm_v00mmij(V + nc * hi_, V + nc * hj, M + nc * hi_, M + nc * hj, cen + 3 * hi_, cen + 3 * hj, P);
        NNm += static_cast<long long>(ni) * static_cast<long long>(nj);
        ++Nm;
        --level;
      } else if (leaf) {
        mm_v00nnij(E, G + 3 * static_cast<int64_t>(ilo), G + 3 * static_cast<int64_t>(jlo),
                   X + 3 * static_cast<int64_t>(ilo), X + 3 * static_cast<int64_t>(jlo), q + ilo, q + jlo,
                   ihi - ilo, jhi - jlo);
        NNn += static_cast<long long>(ni) * static_cast<long long>(nj);
        ++Nn;
        --level;
      } else {
        push(2 * f.i, 2 * f.j);
      }
      continue;
    }
    if (f.state == 1)
      push(2 * f.i + 1, 2 * f.j);
    else if (f.state == 2)
      push(2 * f.i, 2 * f.j + 1);
    else if (f.state == 3)
      push(2 * f.i + 1, 2 * f.j + 1);
    else
      --level;
  }
  // NNn and NNm together should give N(N - 1)/2, 45 for ten points, which is a quick check of the
  // walk.
  std::printf(" Nn=%6d NNn=%13lld\n", Nn, NNn);
  std::printf(" Nm=%6d NNm=%13lld\n", Nm, NNm);
  arena_free(stack);
}

// Hands each box's potential on to its children, then turns the leaf potentials into gradient
// contributions. V is changed: afterwards a leaf also holds what its ancestors received, so
// anything that needs the potentials box by box must read them before this call.
void mm_d1bdiv(double* G, double* V, const double* cen, const double* X, const double* q, const int32_t* B, int p,
               int L) {
  const int nc = mm_ncomp(p);
  int32_t* T = arena_alloc<int32_t>(3 * static_cast<int64_t>(nc));
  double* work = arena_alloc<double>(nc);
  nlxyz(T, p);
  // Parents come first, since a child must receive its parent's total, including what came from
  // further up. With L = 1 nothing is passed down.
  for (int k = 0; k + 1 < L; ++k) {
    for (int i = 0; i < (1 << k); ++i) {
      const int64_t h = heap(k, i);
      for (int c = 0; c < 2; ++c) {
        const int64_t ch = heap(k + 1, 2 * i + c);
        const double d[3] = {cen[3 * ch] - cen[3 * h], cen[3 * ch + 1] - cen[3 * h + 1], cen[3 * ch + 2] - cen[3 * h + 2]};
        copy(work, V + static_cast<int64_t>(nc) * h, nc);
        // The sign is -1 here and +1 for the moments in mm_dbdiv, with d the child's centre minus
        // the parent's in both.
        mm_qoxyz(work, d, T, p, -1);
        add(V + static_cast<int64_t>(nc) * ch, work, nc, 1.0);
      }
    }
  }
  const int leaf = L - 1;
  for (int i = 0; i < (1 << leaf); ++i) {
    const int lo = B[first_boundary(leaf) + i], hi = B[first_boundary(leaf) + i + 1];
    const int64_t h = heap(leaf, i);
    mm_q1nxyz(G + 3 * static_cast<int64_t>(lo), V + static_cast<int64_t>(nc) * h, T, q + lo,
              X + 3 * static_cast<int64_t>(lo), cen + 3 * h, p, hi - lo);
  }
  arena_free(T);
}

// Lists the box pairs without evaluating them. With near or far null that list is only counted, so
// a first call can size the arrays for a second. The far test has no order or cost part, so the
// split can differ from that of mm_b2div1.
void mm_b2div(int32_t* near, int32_t* far, int* nnear, int* nfar, const double* rad, const double* cen, double t,
              int L) {
  Frame* stack = static_cast<Frame*>(memm(nullptr, sizeof(Frame) * (L + 1), 1));
  int nn = 0, nf = 0;
  int level = 0;
  stack[0] = {0, 0, 0};
  auto push = [&](int i, int j) {
    ++stack[level].state;
    ++level;
    stack[level] = {0, i, j};
  };
  auto near_pair = [&](int i, int j) {
    if (near != nullptr) {
      // heap + level is the box's position in B, so B[n] and B[n + 1] bound its points directly.
      // Far pairs store the plain heap index instead, which addresses rad, cen and moments; the
      // two must not be mixed.
      near[2 * nn] = static_cast<int32_t>(heap(level, i) + level);
      near[2 * nn + 1] = static_cast<int32_t>(heap(level, j) + level);
    }
    ++nn;
  };
  while (level >= 0) {
    Frame& f = stack[level];
    const bool leaf = level == L - 1;
    if (f.i == f.j) {
      if (leaf) {
        near_pair(f.i, f.i);
        --level;
      } else if (f.state == 0) {
        push(2 * f.i, 2 * f.i);
      } else if (f.state == 1) {
        push(2 * f.i + 1, 2 * f.i + 1);
      } else if (f.state == 2) {
        push(2 * f.i, 2 * f.i + 1);
      } else {
        --level;
      }
      continue;
    }
    if (f.state == 0) {
      const int64_t hi_ = heap(level, f.i), hj = heap(level, f.j);
      const double dx = cen[3 * hi_] - cen[3 * hj], dy = cen[3 * hi_ + 1] - cen[3 * hj + 1],
                   dz = cen[3 * hi_ + 2] - cen[3 * hj + 2];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Each centre must lie at least t of its own radii from the other sphere. With t = 2 and
      // radii 1 and 2, d = 5 passes (3 >= 2 and 4 >= 4), while d = 4.9 fails the second condition.
      if (d - rad[hj] >= t * rad[hi_] && d - rad[hi_] >= t * rad[hj]) {
        if (far != nullptr) {
          far[2 * nf] = static_cast<int32_t>(hi_);
          far[2 * nf + 1] = static_cast<int32_t>(hj);
        }
        ++nf;
        --level;
      } else if (leaf) {
        near_pair(f.i, f.j);
        --level;
      } else {
        push(2 * f.i, 2 * f.j);
      }
      continue;
    }
    if (f.state == 1)
      push(2 * f.i + 1, 2 * f.j);
    else if (f.state == 2)
      push(2 * f.i, 2 * f.j + 1);
    else if (f.state == 3)
      push(2 * f.i + 1, 2 * f.j + 1);
    else
      --level;
  }
  *nnear = nn;
  *nfar = nf;
  arena_free(stack);
}

}  // namespace qv
