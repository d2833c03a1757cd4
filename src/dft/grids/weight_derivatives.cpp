// Weight derivatives of the atomic-density partition w = w_in G_own / S,
// G_B = max(1e-12, rho_B)^(4/3) with rho_B = sum_k n_k (C_k phi)^2 from the
// atom's own SCF orbitals: with f = -w/S and h = 2w/S^2,
//   dw/dR_j = f dG_j,  d2w/dR_j dR_k = h dG_j dG_k^T + delta_jk f d2G_j,
//   dG = G' drho, d2G = G'' drho drho^T + G' d2rho, G' = 4G/(3 rho),
//   G'' = G'/(3 rho), and drho/dR = -grad rho (functions move with the atom).
// The window drivers walk the whole grid to keep the point order and evaluate
// only the window's points.
// Tests: tests/dft/grids/orbital_xc_derivatives_test.cpp.
#include "dft/grids/weight_derivatives.hpp"

#include <algorithm>
#include <cmath>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/gradient_transforms.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/weight_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Floor for each atom's density: G is then at least (1e-12)^(4/3) = 1e-16, so the division by rho
// in atom_terms and the one by S stay finite far from every atom.
constexpr double kDensityFloor = 1e-12;
constexpr double kFourThirds = 1.3333333333333333;
constexpr double kOneThird = 0.3333333333333333;
// Maps a direction pair to its packed second-derivative component. It is symmetric, so (x, y) and
// (y, x) read the same entry.
constexpr int kPair[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};

// Sums n_k s_k^2 over the occupied orbitals, s_k being orbital k at the point, and differentiates
// it in the atom's position. The values are per listed function with ncomp components each;
// functions[j] - first turns a molecular function index into the atom's own. With one orbital, n =
// 2, s = 0.5 and dphi/dx = 0.1, rho is 0.5 and its x derivative 2 * 2 * 0.5 * (-0.1) = -0.2.
template <int Order>
void occupied_density(double* out, const double* coefficients, const double* occupations, const double* values,
                      const int32_t* functions, int ncomp, int first, int count, int nbfa, int norb) {
  const int m = Order == 1 ? 4 : 10;
  for (int c = 0; c < m; ++c) out[c] = 0.0;
  for (int k = 0; k < norb; ++k) {
    const double nk = occupations[k];
    if (nk == 0.0) continue;
    const double* C = coefficients + int64_t{k} * nbfa;
    double s = 0.0, a[3] = {0, 0, 0}, b[10] = {};
    for (int j = 0; j < count; ++j) {
      const double c = C[functions[j] - first];
      const double* v = values + int64_t{j} * ncomp;
      s += c * v[0];
      // The minus sign turns a derivative in the point into one in the atom's position. The second
      // derivatives below change sign twice and so keep theirs.
      for (int d = 0; d < 3; ++d) a[d] -= c * v[1 + d];
      if (Order == 2)
        for (int d = kDxx; d <= kDyz; ++d) b[d] += c * v[d];
    }
    out[0] += nk * s * s;
    for (int d = 0; d < 3; ++d) out[1 + d] += 2.0 * nk * s * a[d];
    // Only e <= d is visited: kPair sends both orders of a pair to one entry, so a full double
    // loop would count the mixed terms twice.
    if (Order == 2)
      for (int d = 0; d < 3; ++d)
        for (int e = 0; e <= d; ++e) out[kPair[d][e]] += 2.0 * nk * (s * b[kPair[d][e]] + a[d] * a[e]);
  }
}

// Number of orbitals in the atom's block, also used as the row length of its square coefficient
// matrix.
inline int orbitals(const AtomicBasisBlock* b) { return b->mode == 0 || b->mode == 1 ? b->nf : 2 * b->nf; }

// G_j, dG_j (3) and, for Order 2, d2G_j (3 x 3 by rows) of every listed atom.
template <int Order>
void atom_terms(double* G, double* dG, double* d2G, AtomicBasisBlock* const* blocks, const double* values,
                const int32_t* atoms, const int32_t* offsets, const int32_t* functions, const int32_t* first,
                int stride, int natoms) {
  // Index j is the position in the point's list, atoms[j] the atom in the molecule. G, dG and d2G
  // are ordered by j, while blocks and first are addressed by atom.
  for (int j = 0; j < natoms; ++j) {
    const AtomicBasisBlock* b = blocks[atoms[j]];
    const int norb = orbitals(b), k0 = offsets[j];
    double r[10];
    occupied_density<Order>(r, b->orb, b->occ, values + int64_t{k0} * stride, functions + k0, stride, first[atoms[j]],
                            offsets[j + 1] - k0, norb, norb);
    const double rho = std::max(r[0], kDensityFloor);
    G[j] = std::pow(rho, kFourThirds);
    // Both factors follow from G by division, without another power. For rho = 8: G = 16, G' = 4/3
    // * 16/8 = 2.667 and G'' = 2.667/24 = 0.111.
    const double g1 = kFourThirds * (G[j] / rho);
    for (int d = 0; d < 3; ++d) dG[3 * j + d] = g1 * r[1 + d];
    if (Order == 2) {
      const double g2 = g1 * kOneThird / rho;
      for (int d = 0; d < 3; ++d)
        for (int e = 0; e < 3; ++e) d2G[9 * j + 3 * d + e] = g2 * r[1 + d] * r[1 + e] + g1 * r[kPair[d][e]];
    }
  }
}

}  // namespace

void grid_occbbx(double* out, const double* coefficients, const double* occupations, const double* values,
                 const int32_t* functions, int ncomp, int first, int count, int nbfa, int norb) {
  occupied_density<1>(out, coefficients, occupations, values, functions, ncomp, first, count, nbfa, norb);
}

void grid_occbbxy(double* out, const double* coefficients, const double* occupations, const double* values,
                  const int32_t* functions, int ncomp, int first, int count, int nbfa, int norb) {
  occupied_density<2>(out, coefficients, occupations, values, functions, ncomp, first, count, nbfa, norb);
}

// On entry *w is the quadrature weight, on return the partitioned one. The entry of the own atom
// in dw lacks the derivative of the numerator G_own and the motion of the point with that atom, so
// dw is incomplete until gtr1 has run.
void grid_wobbx(double* w, double* dw, AtomicBasisBlock* const* blocks, const double* values, const int32_t* atoms,
                const int32_t* offsets, const int32_t* functions, const int32_t* first, int stride, int own,
                int natoms) {
  // An empty list gives weight zero and leaves dw unwritten.
  if (natoms < 1) {
    *w = 0.0;
    return;
  }
  double* G = arena_alloc<double>(int64_t{natoms});
  // dw first receives the bare dG and is scaled in place once S is known.
  atom_terms<1>(G, dw, nullptr, blocks, values, atoms, offsets, functions, first, stride, natoms);
  double S = 0.0;
  for (int j = 0; j < natoms; ++j) S += G[j];
  // With the floor on rho, S is positive for any ordinary input; the test fails for a NaN, and the
  // point then drops out with zero weight and derivatives.
  if (S > 0.0) {
    *w = *w * G[own] / S;
    // Uses the weight already partitioned. With w_in = 1, G = {3, 1} and own = 0: S = 4, w = 0.75
    // and f = -0.1875.
    const double f = -*w / S;
    for (int k = 0; k < 3 * natoms; ++k) dw[k] *= f;
  } else {
    *w = 0.0;
    clear(dw, 3 * int64_t{natoms}, 0.0);
  }
  arena_free(G);
}

void grid_wobbxy(double* w, double* dw, double* d2w, AtomicBasisBlock* const* blocks, const double* values,
                 const int32_t* atoms, const int32_t* offsets, const int32_t* functions, const int32_t* first,
                 int stride, int own, int natoms) {
  if (natoms < 1) {
    *w = 0.0;
    return;
  }
  // One block holds G (natoms) followed by d2G (9 per atom).
  double* G = arena_alloc<double>(10 * int64_t{natoms});
  double* d2G = G + natoms;
  atom_terms<2>(G, dw, d2G, blocks, values, atoms, offsets, functions, first, stride, natoms);
  double S = 0.0;
  for (int j = 0; j < natoms; ++j) S += G[j];
  const int64_t m = 3 * int64_t{natoms};
  if (S > 0.0) {
    *w = *w * G[own] / S;
    const double f = -*w / S, h = 2.0 * *w / (S * S);
    // Fills the lower triangle only: first the columns of earlier atoms, where just the h term
    // exists, then the atom's diagonal block up to b = a, which also takes f d2G. Entries above
    // the diagonal are not written.
    for (int64_t r = 0; r < m; ++r) {
      const int j = static_cast<int>(r / 3), a = static_cast<int>(r % 3);
      for (int64_t c = 0; c < 3 * j; ++c) d2w[r * m + c] = h * dw[r] * dw[c];
      for (int b = 0; b <= a; ++b) d2w[r * m + 3 * j + b] = f * d2G[9 * j + 3 * a + b] + h * dw[r] * dw[3 * j + b];
    }
    // Must follow the loop above, which needs dw as the unscaled dG.
    for (int64_t k = 0; k < m; ++k) dw[k] *= f;
  } else {
    *w = 0.0;
    clear(dw, m, 0.0);
    for (int64_t r = 0; r < m; ++r)
      for (int64_t c = 0; c <= r; ++c) d2w[r * m + c] = 0.0;
  }
  arena_free(G);
}

namespace {

enum class Window { kRows, kGradient, kHessian };

// Shared walk of the three drivers. Point p of the grid maps to row t = p - first; kRows
// overwrites its rows, while the other kinds add to out, which is not cleared here. If the window
// reaches past the end of the grid, the surplus rows stay untouched.
void window(Window kind, double* weights, double* rows, double* coordinates, int32_t* atoms, double* out,
            double* turns, const double* e, const double* gE, BasisBlock* basis, const GridBlock* grid, int fine, int64_t first,
            int64_t count) {
  // Returns before the timer starts, so its '-' and '+' calls stay paired.
  if (count <= 0) return;
  timer("Numerical Integration", '-');
  const int e_ = grid_entry(fine);
  const int natom = grid->natom, order = kind == Window::kHessian ? 2 : 1;
  const int nc = ncomp(order);
  XcWalk s = xc_walk_take(natom, basis->nbf, nc);
  bfsiz(basis, grid->cutoff[e_]);
  if (grid->type < 0) {
    amin_bn(s.widths, basis);
    grid_cr(s.widths, s.widths, &s.power, natom, grid->accuracy[e_]);
  }
  XcWeight wd = xc_weight_take(natom, order);
  const int64_t N3 = 3 * int64_t{natom};
  int64_t base = 0;
  const int64_t last = first + count;
  for (int i = 0; i < natom && base < last; ++i)
    for (int j = 0; j < grid->nr[i] && base < last; ++j) {
      const int n = grid->shell[i][2 * j + e_];
      // A shell wholly before the window is skipped without computing its points, but base must
      // still advance. With first = 100, count = 50 and shells of 110 points, the first shell
      // fills rows 0 to 9 and the second rows 10 to 49.
      if (base + n <= first) {
        base += n;
        continue;
      }
      double rad, wr;
      radq(&rad, &wr, grid->nr[i], j, grid->rscale[i]);
      int32_t pos = 0;
      const int nlist = grid_nadj(s.list, &pos, basis->xyz, basis->r2max, i, natom, rad);
      // The radial factor carries r^2 but no 4 pi, as in sgridW, where wrad is divided by 4 pi.
      angq(s.pts, s.wts, basis->xyz + 3 * int64_t{i}, grid->axes + 9 * int64_t{i}, n, rad, rad * rad * wr);
      for (int k = 0; k < n; ++k) {
        const int64_t p = base + k;
        if (p < first || p >= last) continue;
        const int64_t t = p - first;
        const double* P = s.pts + 3 * k;
        // Only the density partition needs basis functions at the point, with one derivative order
        // for a gradient and two for a Hessian.
        if (grid->type == 0) {
          if (order == 1) bfval1(basis, P, s.list, s.values, s.index, s.offs);
          else bfval2(basis, P, s.list, s.values, s.index, s.offs);
        }
        // The result tells the layout of wd.dw and wd.d2w: all atoms, with the own atom at i, or
        // the point's list, with the own atom at pos. Each later step must choose its size and
        // index accordingly.
        const bool all = xc_weight(&wd, s, basis, grid, P, s.wts[k], i, pos, nlist, nc, order);
        // Has to come before gtr1, which changes the own atom's entry of wd.dw.
        if (turns != nullptr) {
          double wp[3];
          xc_weight_in_point(wp, wd.dw, all ? natom : nlist, all ? i : pos, xc_back(s.wts[k], wd.w, all));
          xc_turn_add(turns, P, basis->xyz, i, wp, nullptr, 0, 0.0, e[t]);
        }
        if (all) gtr1(wd.dw, 1, i, natom);
        else gtr1(wd.dw, 1, pos, nlist);
        if (kind == Window::kRows) {
          for (int c = 0; c < 3; ++c) coordinates[3 * t + c] = P[c];
          atoms[t] = i;
          weights[t] = wd.w;
          double* row = rows + t * N3;
          if (all) {
            copy(row, wd.dw, N3);
          } else {
            // grid_e1w adds, so the row is cleared first; atoms outside the list keep a zero
            // gradient.
            clear(row, N3, 0.0);
            grid_e1w(row, s.list, wd.dw, nlist, 1.0);
          }
        } else if (kind == Window::kGradient) {
          if (all) add(out, wd.dw, N3, e[t]);
          else grid_e1w(out, s.list, wd.dw, nlist, e[t]);
        } else {
          // gE is indexed by molecular coordinates in both branches, and only the weight
          // derivatives change layout. gtr2 completes wd.d2w before the scatter, as gtr1 has done
          // for wd.dw.
          if (all) {
            gtr2(wd.d2w, 1, i, natom);
            grid_w2enn(out, wd.d2w, wd.dw, gE + t * N3, natom, e[t]);
          } else {
            gtr2(wd.d2w, 1, pos, nlist);
            grid_w2en(out, s.list, wd.d2w, wd.dw, gE + t * N3, nlist, e[t]);
          }
        }
      }
      base += n;
    }
  arena_free(s.block);
  timer("Numerical Integration", '+');
}

}  // namespace

// Passes null for e and turns: the rows need no integrand, and e is read only for turns or the
// summed kinds.
void gridWbbx(double* weights, double* gradients, double* coordinates, int32_t* atoms, BasisBlock* basis,
              const GridBlock* grid, int fine, int64_t first, int64_t count) {
  window(Window::kRows, weights, gradients, coordinates, atoms, nullptr, nullptr, nullptr, nullptr, basis, grid, fine,
         first, count);
}

void gridEWbbx(double* gradient, double* turns, const double* e, BasisBlock* basis, const GridBlock* grid, int fine,
               int64_t first, int64_t count) {
  window(Window::kGradient, nullptr, nullptr, nullptr, nullptr, gradient, turns, e, nullptr, basis, grid, fine, first,
         count);
}

// Requires g with one full 3N row per window point, row t belonging to e[t].
void gridEWbbxy(double* hessian, const double* e, const double* g, BasisBlock* basis, const GridBlock* grid, int fine,
                int64_t first, int64_t count) {
  window(Window::kHessian, nullptr, nullptr, nullptr, nullptr, hessian, nullptr, e, g, basis, grid, fine, first,
         count);
}

}  // namespace qv
