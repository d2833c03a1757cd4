// Kohn-Sham SCF of one free spherical atom in its own basis block.
//
// Model: per angular momentum l a radial problem over the block's contracted
// shells of l; radial orbital k of l carries na[l][k] alpha and nb[l][k] beta
// electrons spread evenly over its 2l + 1 components, so the spin densities
// are rho_s(r) = sum_k n_s(k) phi_k(r)^2 (angular factors of mean square 1).
// Energy E = sum_l tr(H D) + E_J + E_xc with D = sum_k (na + nb) c_k c_k^T.
//   Exact path: E_J from the radial two-electron blocks (atVbbbb); E_xc on a
//   radial grid from the orbital densities, alpha and beta apart.
//   Fitted path: the density fitted onto the fit block's s functions by the
//   Coulomb metric V (V c = y, y_k = (k|rho)), E_J = c.y / 2, E_xc from the
//   fitted density with alpha = beta = half of it.
// Alpha and beta share one set of orbitals: the effective Fock matrix in the
// orbital basis couples orbitals j, m with the weights of their occupation
// differences, (a F_a + b F_b) / (a + b), so a converged W is diagonal
// exactly where the energy is stationary under every rotation that changes
// it. Radial grid: x = (j + 1)/(N + 1), r = -5 ln(1 - x^3), weight
// 4 pi r^2 dr/dx / (N + 1).
//
// Units: hartree and bohr. Matrices per l are packed lower triangles over
// the shells of l (element (i, j), j <= i, at i (i + 1) / 2 + j); orbital k
// of l is the k-th run of n_l coefficients.
//
// Accuracy: tests/molecule/atomic/atomic_scf_test.cpp against an independent
// pure-Python solver of the same model (tools/reference/atomic_scf_ref.py)
// and psi4 UKS energies.
#include "molecule/atomic/atomic_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/arena.hpp"
#include "dft/grids/radial.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/atomic/atomic_two_electron.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {
namespace {

constexpr double kFourPi = 12.566370614359172;
constexpr double kGridScale = 5.0;      // bohr: r = -5 ln(1 - x^3)
constexpr double kEnergyChange = 1e-8;  // hartree: converged when |E - E_previous| is below
constexpr int kMaxIterations = 257;     // energy evaluations before giving up
constexpr int kMaxRises = 5;            // energy rises tolerated before the level shift
constexpr double kLevelShift = 2.0;     // hartree, on the empty orbitals
constexpr double kNewDensity = 0.75;    // share of the new density in the damped one

// Radial grid points by nuclear charge: rows (highest Z, points).
constexpr int kGridRows[][2] = {{2, 30}, {10, 40}, {18, 60}, {36, 80}, {54, 110}, {86, 150}};
constexpr int kGridPointsHeavy = 200;

int grid_points(int Z) {
  for (const auto& row : kGridRows)
    if (Z <= row[0]) return row[1];
  return kGridPointsHeavy;
}

// Point g of the radial grid: radius and 4 pi r^2 times the radial weight.
void grid_point(int g, int npoints, double* r, double* w) {
  radq(r, w, npoints, g, kGridScale);
  *w *= kFourPi * *r * *r;
}

// sum over the pairs of l of row[p] times the density with doubled
// off-diagonal elements (each stored pair stands for both orders).
double contract_pairs(const double* row, const double* D, int n) {
  double s = 0.0;
  int64_t p = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j, ++p) s += 2.0 * row[p] * D[p];
    s += row[p] * D[p];
    ++p;
  }
  return s;
}

// Everything one call works with; the arrays live in the arena.
struct Atom {
  int lmax = 0;
  const int32_t* n = nullptr;  // radial functions per l
  double* const* na = nullptr;
  double* const* nb = nullptr;
  double* const* C = nullptr;
  double* const* e = nullptr;
  double** S = nullptr;
  double** H = nullptr;
  double** D = nullptr;
  double** Fa = nullptr;
  double** Fb = nullptr;
  double** W = nullptr;
  double** work = nullptr;  // n x n: previous density, then products
  // Fit block: three-index rows per l, factorised metric, vectors.
  int nfit = 0;
  double** A = nullptr;
  double* V = nullptr;
  double* c = nullptr;
  double* y = nullptr;
  double* z = nullptr;
  // Radial grid (the same in every iteration): radii, weights including
  // 4 pi r^2, and the functions' values and radial derivatives there, point
  // after point (exact path: per l, n_l values per point; fitted path: the
  // Nf s fit functions per point).
  int npoints = 0;
  double* r = nullptr;
  double* w = nullptr;
  double* fval = nullptr;
  double* fder = nullptr;
  double** val = nullptr;
  double** der = nullptr;
  // Exact path: two-electron blocks.
  double** B = nullptr;
};

double occupied(const Atom& a, int l, int k) { return a.na[l][k] + a.nb[l][k]; }

// D = sum over occupied orbitals of (na + nb) c c^T; from the second
// iteration on mixed with the previous density.
void build_density(const Atom& a, bool damp) {
  for (int l = 0; l <= a.lmax; ++l) {
    const int n = a.n[l];
    const int64_t np = packed_size(n);
    double* D = a.D[l];
    double* old = a.work[l];
    for (int64_t p = 0; p < np; ++p) {
      old[p] = D[p];
      D[p] = 0.0;
    }
    for (int k = 0; k < n; ++k) {
      const double w = occupied(a, l, k);
      if (w == 0.0) continue;
      const double* ck = a.C[l] + int64_t{k} * n;
      int64_t p = 0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j, ++p) D[p] += w * ck[i] * ck[j];
    }
    if (damp)
      for (int64_t p = 0; p < np; ++p) D[p] = kNewDensity * D[p] + (1.0 - kNewDensity) * old[p];
  }
}

// y_k = (k | rho) over every l.
void fit_projection(const Atom& a, double* y) {
  for (int k = 0; k < a.nfit; ++k) {
    y[k] = 0.0;
    for (int l = 0; l <= a.lmax; ++l)
      if (a.n[l] > 0) y[k] += contract_pairs(a.A[l] + k * packed_size(a.n[l]), a.D[l], a.n[l]);
  }
}

// Coulomb matrices from the two-electron blocks; returns E_J.
double coulomb_exact(const Atom& a) {
  for (int l = 0; l <= a.lmax; ++l) {
    for (int lp = 0; lp <= l; ++lp) {
      const int64_t P = packed_size(a.n[l]), Q = packed_size(a.n[lp]);
      if (P == 0 || Q == 0) continue;
      const double* B = a.B[packed_size(l) + lp];
      // Column q (a pair of lp) of B against the density of l, and, for
      // l != lp, row p of B against the density of lp.
      for (int64_t q = 0; q < Q; ++q) a.Fa[lp][q] += contract_pairs(B + P * q, a.D[l], a.n[l]);
      if (l == lp) continue;
      int64_t q = 0;
      for (int i = 0; i < a.n[lp]; ++i)
        for (int j = 0; j <= i; ++j, ++q) {
          const double d = (i == j ? 1.0 : 2.0) * a.D[lp][q];
          const double* col = B + P * q;
          for (int64_t p = 0; p < P; ++p) a.Fa[l][p] += col[p] * d;
        }
    }
  }
  double ej = 0.0;
  for (int l = 0; l <= a.lmax; ++l) ej += 0.5 * trace(a.Fa[l], a.D[l], a.n[l], 0, 0);
  return ej;
}

// Exchange-correlation from the orbital densities of each spin; adds the
// potential matrices to Fa and Fb and returns E_xc.
double xc_exact(const Atom& a, const FunctionalDescriptor* f) {
  double exc = 0.0;
  for (int g = 0; g < a.npoints; ++g) {
    const double w = a.w[g];
    double da[4] = {0.0, 0.0, 0.0, 0.0}, db[4] = {0.0, 0.0, 0.0, 0.0};
    for (int l = 0; l <= a.lmax; ++l) {
      const int n = a.n[l];
      for (int k = 0; k < n; ++k) {
        if (occupied(a, l, k) == 0.0) continue;
        const double* ck = a.C[l] + int64_t{k} * n;
        double phi = 0.0, dphi = 0.0;
        for (int i = 0; i < n; ++i) {
          phi += ck[i] * a.val[l][int64_t{g} * n + i];
          dphi += ck[i] * a.der[l][int64_t{g} * n + i];
        }
        da[0] += a.na[l][k] * phi * phi;
        da[1] += 2.0 * a.na[l][k] * phi * dphi;
        db[0] += a.nb[l][k] * phi * phi;
        db[1] += 2.0 * a.nb[l][k] * phi * dphi;
      }
    }
    double e3[3], v1a[4], v1b[4];
    GGA(e3, v1a, v1b, nullptr, da, db, f, 1);
    exc += w * (e3[0] + e3[1]);
    const double va = w * v1a[0], ga = w * v1a[1], vb = w * v1b[0], gb = w * v1b[1];
    for (int l = 0; l <= a.lmax; ++l) {
      const double* chi = a.val[l] + int64_t{g} * a.n[l];
      const double* dchi = a.der[l] + int64_t{g} * a.n[l];
      int64_t p = 0;
      for (int i = 0; i < a.n[l]; ++i)
        for (int j = 0; j <= i; ++j, ++p) {
          const double cc = chi[i] * chi[j];
          const double cd = dchi[i] * chi[j] + chi[i] * dchi[j];
          a.Fa[l][p] += va * cc + ga * cd;
          a.Fb[l][p] += vb * cc + gb * cd;
        }
    }
  }
  return exc;
}

// Fitted path: Coulomb and exchange-correlation through the fitted density;
// Fa = Fb = H + three-index rows applied to (V^-1 z + c). Returns E_J + E_xc.
double fitted(const Atom& a, const FunctionalDescriptor* f) {
  const int nf = a.nfit;
  fit_projection(a, a.y);
  trislv(a.V, a.c, a.y, nf, 1);
  double ej = 0.0;
  for (int k = 0; k < nf; ++k) ej += 0.5 * a.c[k] * a.y[k];
  double exc = 0.0;
  for (int k = 0; k < nf; ++k) a.z[k] = 0.0;
  for (int g = 0; g < a.npoints; ++g) {
    const double w = a.w[g];
    const double* fval = a.fval + int64_t{g} * nf;
    const double* fder = a.fder + int64_t{g} * nf;
    double d[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < nf; ++k) {
      d[0] += 0.5 * a.c[k] * fval[k];
      d[1] += 0.5 * a.c[k] * fder[k];
    }
    double e3[3], v1a[4], v1b[4];
    GGA(e3, v1a, v1b, nullptr, d, d, f, 1);
    exc += w * (e3[0] + e3[1]);
    for (int k = 0; k < nf; ++k) a.z[k] += w * (v1a[0] * fval[k] + v1a[1] * fder[k]);
  }
  trislv(a.V, a.z, a.z, nf, 1);
  for (int k = 0; k < nf; ++k) a.z[k] += a.c[k];
  for (int l = 0; l <= a.lmax; ++l) {
    const int64_t P = packed_size(a.n[l]);
    for (int64_t p = 0; p < P; ++p) {
      double s = a.H[l][p];
      for (int k = 0; k < nf; ++k) s += a.A[l][k * P + p] * a.z[k];
      a.Fa[l][p] = s;
      a.Fb[l][p] = s;
    }
  }
  return ej + exc;
}

// New orbitals of every l from the effective Fock matrix in the orbital
// basis; the level shift raises the empty orbitals and is taken out of the
// reported energies.
void new_orbitals(const Atom& a, double shift) {
  for (int l = 0; l <= a.lmax; ++l) {
    const int n = a.n[l];
    if (n == 0) continue;
    double* C = a.C[l];
    double* T = a.work[l];
    for (double* F : {a.Fa[l], a.Fb[l]}) {
      mulmm(F, C, T, n, n, n, 1.0, 0.0, 0, 1, 1);
      mulmm(C, T, F, n, n, n, 1.0, 0.0, -1, 1, 0);
    }
    const double* na = a.na[l];
    const double* nb = a.nb[l];
    double* W = a.W[l];
    int64_t p = 0;
    for (int m = 0; m < n; ++m)
      for (int j = 0; j <= m; ++j, ++p) {
        double wa = na[j], wb = nb[j];
        if (j != m && (na[j] != na[m] || nb[j] != nb[m])) {
          wa = na[j] - na[m];
          wb = nb[j] - nb[m];
        }
        W[p] = wa + wb != 0.0 ? (wa * a.Fa[l][p] + wb * a.Fb[l][p]) / (wa + wb) : 0.5 * (a.Fa[l][p] + a.Fb[l][p]);
      }
    for (int j = 0; j < n; ++j)
      if (na[j] + nb[j] == 0.0) W[packed_size(j + 1) - 1] += shift;
    jacdiag(W, C, a.e[l], n, n);
    for (int j = 0; j < n; ++j)
      if (na[j] + nb[j] == 0.0) a.e[l][j] -= shift;
  }
}

enum Shape { kVector, kPacked, kSquare };

// Per-l arrays of count times n_l, n_l (n_l + 1) / 2 or n_l^2 doubles: a
// pointer table, then one arena block carved in l order.
double** per_l(const Atom& a, Shape shape, int64_t count = 1) {
  auto** m = arena_alloc<double*>(a.lmax + 1);
  arena_carve(m, a.lmax + 1, [&](int l) {
    const int64_t n = a.n[l];
    return count * (shape == kVector ? n : shape == kPacked ? packed_size(n) : n * n);
  });
  return m;
}

}  // namespace

double atomic(int Z, int kind, const EcpEntry* ecp, const FunctionalDescriptor* f, const AtomicBasisBlock* block,
              const AtomicBasisBlock* fit, double b, double c, double* const* na, double* const* nb, double* const* C,
              double* const* e, double* fitc, int fitxc) {
  Atom a;
  a.lmax = block->lmax;
  a.n = block->nsl;
  a.na = na;
  a.nb = nb;
  a.C = C;
  a.e = e;
  // Every size follows from the blocks: Nf is the fit block's s-shell count.
  a.nfit = fit_s_count(fit);
  // Without fit functions there is no fitted density to carry Coulomb and
  // exchange-correlation: the exact path is taken.
  const bool use_fit = fitxc != 0 && a.nfit > 0;
  a.npoints = grid_points(Z);

  a.S = per_l(a, kPacked);
  void* first = a.S;
  a.H = per_l(a, kPacked);
  a.D = per_l(a, kPacked);
  a.Fa = per_l(a, kPacked);
  a.Fb = per_l(a, kPacked);
  a.W = per_l(a, kPacked);
  a.work = per_l(a, kSquare);

  // One-electron matrices with the charge the core potential leaves.
  const double q = ecp != nullptr ? Z - ecp->ncore : Z;
  if (kind == 1) {
    atS4bb(a.S, block);
    atT4bb(a.H, block, c);
    atV4bbq(a.H, block, q, b);
  } else {
    atSbb(a.S, block);
    atTbb(a.H, block);
    atVbbq(a.H, block, q, b);
    atECP(a.H, block, ecp);
  }

  if (a.nfit > 0) {
    a.A = arena_alloc<double*>(a.lmax + 1);
    for (int l = 0; l <= a.lmax; ++l) a.A[l] = arena_alloc<double>(std::max<int64_t>(a.nfit * packed_size(a.n[l]), 1));
    a.V = arena_alloc<double>(packed_size(a.nfit));
    a.c = arena_alloc<double>(a.nfit);
    a.y = arena_alloc<double>(a.nfit);
    a.z = arena_alloc<double>(a.nfit);
    if (kind == 1)
      atV4bba(a.A, block, fit);
    else
      atVbba(a.A, block, fit);
    atVaa(fit, a.V);
    tridec(a.V, a.nfit);
  }
  a.r = arena_alloc<double>(a.npoints);
  a.w = arena_alloc<double>(a.npoints);
  for (int g = 0; g < a.npoints; ++g) grid_point(g, a.npoints, &a.r[g], &a.w[g]);
  if (use_fit) {
    a.fval = arena_alloc<double>(int64_t{a.npoints} * a.nfit);
    a.fder = arena_alloc<double>(int64_t{a.npoints} * a.nfit);
    for (int g = 0; g < a.npoints; ++g)
      atafval(fit, a.fval + int64_t{g} * a.nfit, a.fder + int64_t{g} * a.nfit, a.r[g]);
  } else {
    const int nl = a.lmax + 1;
    a.B = arena_alloc<double*>(packed_size(nl));
    for (int l = 0; l <= a.lmax; ++l)
      for (int lp = 0; lp <= l; ++lp)
        a.B[packed_size(l) + lp] =
            arena_alloc<double>(std::max<int64_t>(packed_size(a.n[l]) * packed_size(a.n[lp]), 1));
    atVbbbb(a.B, block);
    a.val = per_l(a, kVector, a.npoints);
    a.der = per_l(a, kVector, a.npoints);
    double** vrow = arena_alloc<double*>(2 * (a.lmax + 1));
    double** drow = vrow + (a.lmax + 1);
    for (int g = 0; g < a.npoints; ++g) {
      for (int l = 0; l <= a.lmax; ++l) {
        vrow[l] = a.val[l] + int64_t{g} * a.n[l];
        drow[l] = a.der[l] + int64_t{g} * a.n[l];
      }
      atbfval(block, vrow, drow, a.r[g]);
    }
    arena_free(vrow);
  }
  for (int l = 0; l <= a.lmax; ++l)
    for (int64_t p = 0; p < packed_size(a.n[l]); ++p) a.D[l][p] = 0.0;

  double energy = 0.0, previous = 0.0, shift = 0.0;
  int rises = 0;
  for (int iteration = 0;;) {
    build_density(a, iteration > 0);
    double e1 = 0.0;
    for (int l = 0; l <= a.lmax; ++l) {
      e1 += trace(a.H[l], a.D[l], a.n[l], 0, 0);
      for (int64_t p = 0; p < packed_size(a.n[l]); ++p) a.Fa[l][p] = 0.0;
    }
    if (use_fit) {
      energy = e1 + fitted(a, f);
    } else {
      const double ej = coulomb_exact(a);
      for (int l = 0; l <= a.lmax; ++l)
        for (int64_t p = 0; p < packed_size(a.n[l]); ++p) {
          a.Fa[l][p] += a.H[l][p];
          a.Fb[l][p] = a.Fa[l][p];
        }
      energy = e1 + ej + xc_exact(a, f);
    }

    const double change = energy - previous;
    if (std::fabs(change) < kEnergyChange) break;
    if (++iteration == kMaxIterations) {
      std::printf("atom %d: iter %d, dE=%15.10lf\n", Z, kMaxIterations, change);
      break;
    }
    if (energy > previous && ++rises > kMaxRises) shift = kLevelShift;
    previous = energy;
    new_orbitals(a, shift);
  }

  if (a.nfit > 0 && fitc != nullptr) {
    fit_projection(a, a.y);
    trislv(a.V, a.c, a.y, a.nfit, 1);
    for (int k = 0; k < a.nfit; ++k) fitc[k] = a.c[k];
  }
  arena_free(first);
  return energy;
}

}  // namespace qv
