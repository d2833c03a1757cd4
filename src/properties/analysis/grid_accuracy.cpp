// Grid accuracy of the pseudo-spectral scheme (grid_accuracy.hpp). With the
// grid overlap Sg = sum_g w_g phi_g phi_g^T, the integrals
// (mu nu|la si) ~ sum_g w_g x_g(mu) y_g(nu) V_g(la si) are formed with
// x = y = phi, with x = Q^T phi (Q = Sg^-1 S, which makes the overlap exact
// on one side) and with x = y = A^T phi (A = Sg^-1/2 S^1/2, exact on both).
// The grid is a structured one (modes 0, 1) or the fine points of the
// integration grid, adapted first to half the density as a closed-shell
// spin density (mode -1).
// Lives here, above the fitted folder, because it takes the full integral
// matrix from RnnnnI.
// Tests: tests/decks/grid_accuracy*.in.
#include "properties/analysis/grid_accuracy.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "properties/analysis/records.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/grids/angular_level.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/pseudo_spectral.hpp"
#include "dft/grids/sgrid.hpp"
#include "dft/grids/sgrid_points.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/one_electron/pseudo_spectral.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/ri/packed_four_index.hpp"
#include "scf/kernels/integral_drivers.hpp"

namespace qv {

namespace {

constexpr double kCut = 1e-20;
constexpr double kLn2 = 0.6931471805599453;

// The settings of group "gtest" that every process needs.
struct Settings {
  double e0, e1, au, dr;
  int32_t type, nr, m, kw, prn;
};

// F (full n x n, column by column) = sum_k f(s_k) u_k u_k^T of the packed
// symmetric M; master.
template <class Fn>
void function_of(double* F, const double* M, int n, Fn f) {
  double* p = arena_alloc<double>(packed_size(n) + int64_t{n} * n + n + 1);
  double* U = p + packed_size(n);
  double* s = U + int64_t{n} * n;
  copy(p, M, packed_size(n));
  jacdiag(p, U, s, n, 0);
  clear(F, int64_t{n} * n, 0.0);
  for (int k = 0; k < n; ++k) {
    const double* u = U + int64_t{k} * n;
    const double x = f(s[k]);
    for (int j = 0; j < n; ++j) add(F + int64_t{j} * n, u, n, x * u[j]);
  }
  arena_free(p);
}

// x_g = T^T phi_g for every point (rows of n); master.
void transform(double* x, const double* phi, const double* T, int n, int64_t npts) {
  for (int64_t g = 0; g < npts; ++g)
    for (int mu = 0; mu < n; ++mu) x[g * n + mu] = dot(T + int64_t{mu} * n, phi + g * n, n);
}

// D (packed over pairs, the layout of the integral matrix) -= sum over the
// count points from g0 of w_g x_g(mu) y_g(nu) V_g(la si); master.
void subtract(double* D, const double* x, const double* y, const double* w, const double* V, int n, int64_t g0,
              int count) {
  const int64_t T = packed_size(n);
  double* a = arena_alloc<double>(T + 1);
  for (int k = 0; k < count; ++k) {
    const int64_t g = g0 + k;
    const double* xg = x + g * n;
    const double* yg = y + g * n;
    for (int mu = 0, P = 0; mu < n; ++mu)
      for (int nu = 0; nu <= mu; ++nu, ++P) a[P] = w[g] * xg[mu] * yg[nu];
    const double* v = V + int64_t{k} * T;
    for (int64_t P = 0; P < T; ++P) add(D + packed_size(P), v, P + 1, -a[P]);
  }
  arena_free(a);
}

double largest(const double* D, int64_t count) {
  double x = 0.0;
  for (int64_t k = 0; k < count; ++k) x = std::max(x, std::fabs(D[k]));
  return x;
}

void report(const char* what, double x) { std::printf("%s: max = %14.12lf, -log2 = %5.1lf\n", what, x, -std::log2(x)); }

// One pass over the structured grid g or, when dft is not null, over the
// fine points of the integration grid (the same on every process).
void pass(SGrid* g, GridBlock* dft, BasisBlock* b, const double* coords, const Settings& s, const int32_t* offs,
          int nshells) {
  const int n = b->nbf, natom = dft != nullptr ? dft->natom : g->natom;
  const int64_t npts = dft != nullptr ? dft->ngrid[0] : g->ntotal, T = packed_size(n), VT = packed_size(T);
  if (master) {
    if (dft == nullptr) sgrid_pl(g);
    std::printf(" N = %3d\n Nw = %7lld, nw = %5lld\n", n, static_cast<long long>(npts),
                static_cast<long long>(natom > 0 ? npts / natom : 0));
  }
  double* w = arena_alloc<double>(4 * npts + 1);
  double* X = w + npts;
  int32_t* owner = master ? arena_alloc<int32_t>(npts + 1) : nullptr;  // each point's atom
  if (dft != nullptr) {
    gridWbb(w, X, owner, b, dft, 1);
  } else {
    sgridW(w, X, coords, g, s.kw);
    int64_t p = 0;
    if (master)
      for (int a = 0; a < natom; ++a)
        for (int j = g->ishell[a]; j < g->ishell[a + 1]; ++j)
          for (int k = 0; k < g->nang[j]; ++k) owner[p++] = a;
  }
  mpi_message(w, 4 * npts, kMsgDouble, 0, 'b');
  double* S = arena_alloc<double>(2 * T + 4 * int64_t{n} * n + 1);
  double* Sg = S + T;
  double* Q = Sg + T;
  double* A = Q + int64_t{n} * n;
  double* F = A + int64_t{n} * n;  // two n x n scratch matrices
  SbbNN(S, b, kCut);
  double* phi = nullptr;
  if (master) {
    phi = arena_alloc<double>(3 * npts * n + VT + 1);
    gridfn(phi, X, b, static_cast<int>(npts));
    int64_t counted = 0;
    for (int64_t p = 0; p < npts; ++p) {
      const double u = amaxm(phi + p * n, offs, nshells);
      if (w[p] * u * u * sgrid_umax(X + 3 * p, coords, owner[p] + 1) >= s.e1) ++counted;
    }
    std::printf(" Nw = %7lld, nw = %5lld\n", static_cast<long long>(counted),
                static_cast<long long>(natom > 0 ? counted / natom : 0));
    clear(Sg, T, 0.0);
    for (int64_t p = 0; p < npts; ++p) {
      const double* v = phi + p * n;
      for (int mu = 0; mu < n; ++mu) add(Sg + packed_size(mu), v, mu + 1, w[p] * v[mu]);
    }
    if (s.prn > 0) {
      std::printf("S:\n");
      prmat(S, n, 0, 0);
      prmat(Sg, n, 0, 0);
    }
    double* dS = F;
    copy(dS, Sg, T);
    add(dS, S, T, -1.0);
    report("dS", largest(dS, T));
    if (s.prn > 0) prmat(dS, n, 0, 0);
    double* G = F + int64_t{n} * n;
    function_of(G, Sg, n, [](double x) { return 1.0 / x; });
    double* Sfull = F;
    function_of(Sfull, S, n, [](double x) { return x; });
    mulmm(G, Sfull, Q, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    function_of(G, Sg, n, [](double x) { return 1.0 / std::sqrt(x); });
    function_of(Sfull, S, n, [](double x) { return std::sqrt(x); });
    mulmm(G, Sfull, A, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    if (s.prn > 0) {
      std::printf("Q:\n");
      prmat(Q, n, n, 0);
      std::printf("A:\n");
      prmat(A, n, n, 0);
    }
  }
  double* xq = phi != nullptr ? phi + npts * n : nullptr;
  double* xa = xq != nullptr ? xq + npts * n : nullptr;
  double* D = xa != nullptr ? xa + npts * n : nullptr;
  if (master) {
    transform(xq, phi, Q, n, npts);
    transform(xa, phi, A, n, npts);
  }
  const int block = std::max(1, s.m < 0 ? -s.m : s.m);
  if (s.m < 1) {
    // All points' potential integrals at once, then three approximations.
    double* V = master ? arena_alloc<double>(npts * T + 1) : nullptr;
    timer("Potential Integrals", '-');
    for (int64_t g0 = 0; g0 < npts; g0 += block) {
      const int count = static_cast<int>(std::min<int64_t>(block, npts - g0));
      Vbb0NNM(V != nullptr ? V + g0 * T : nullptr, b, X + 3 * g0, count, kCut);
    }
    timer("Potential Integrals", '+');
    if (master) {
      const double* xs[3] = {phi, xq, xa};
      const double* ys[3] = {phi, phi, xa};
      for (int k = 0; k < 3; ++k) {
        disk_read(props::kGridVnnnn, 0, D, 8 * VT);
        if (k == 0 && s.prn > 1) {
          std::printf("R:\n");
          prmat(D, static_cast<int>(T), 0, 0);
        }
        subtract(D, xs[k], ys[k], w, V, n, 0, static_cast<int>(npts));
        report("dR", largest(D, VT));
        if (s.prn > 1) prmat(D, static_cast<int>(T), 0, 0);
      }
      arena_free(V);
    }
  } else {
    // Block by block, so that only m points of integrals are held.
    double* V = master ? arena_alloc<double>(int64_t{block} * T + 1) : nullptr;
    if (master) disk_read(props::kGridVnnnn, 0, D, 8 * VT);
    timer("Potential Integrals", '-');
    for (int64_t g0 = 0; g0 < npts; g0 += block) {
      const int count = static_cast<int>(std::min<int64_t>(block, npts - g0));
      Vbb0NNM(V, b, X + 3 * g0, count, kCut);
      if (master) subtract(D, xa, xa, w, V, n, g0, count);
    }
    timer("Potential Integrals", '+');
    if (master) {
      report("dR", largest(D, VT));
      arena_free(V);
    }
  }
  std::fflush(stdout);
  arena_free(w);
}

}  // namespace

void test_ps(const char* molecule, const char* basis, const char* grid, const char* density, int, int mode) {
  if (mode < -1 || mode > 1) stopf(" grid accuracy test: no grid mode %d (the modes are -1, 0 and 1)\n", mode);
  if (mode == -1 && density == nullptr)
    stopf(" grid accuracy test: the integration grid is built on a density, and none is named\n");
  Settings s{std::ldexp(1.0, -24), 0.0, 0.0, -1.0, 0, 0, -1024, -1, 0};
  if (master) {
    double e[2] = {s.e0, s.e1};
    if (namelist(stdin, "gtest",
                 {{"type", kGroupInt, 1, &s.type},
                  {"e", kGroupReal, 2, e},
                  {"au", kGroupReal, 1, &s.au},
                  {"dr", kGroupReal, 1, &s.dr},
                  {"nr", kGroupInt, 1, &s.nr},
                  {"m", kGroupInt, 1, &s.m},
                  {"kw", kGroupInt, 1, &s.kw},
                  {"prn", kGroupInt, 1, &s.prn}}) < 0)
      stop();
    s.e0 = e[0];
    s.e1 = e[1] > 0.0 ? e[1] * e[0] : e[0];
    if (s.dr <= 0.0) grid_de(&s.dr, s.e0);
    std::printf("\n\n GRID: e = %14.8e, %14.8e\n  -log2(e) = %5.1lf, %5.1lf\n  d = %10.8lf au = %8.10lf\n", s.e0, s.e1,
                -std::log2(s.e0), -std::log2(s.e1), s.dr, s.au);
    std::fflush(stdout);
  }
  mpi_message(&s, sizeof s, kMsgChar, 0, 'b');

  intVI(kCut, molecule, basis, props::kGridQtmp, props::kGridVtmp, nullptr, 0, 1, 1);
  RnnnnI(props::kGridVnnnn, props::kGridVtmp, 1);
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  const int nshells = bas_ml(nullptr, b);
  int32_t* offs = arena_alloc<int32_t>(nshells + 1);
  bas_ml(offs, b);
  SGrid* g = nullptr;
  GridBlock* dft = nullptr;
  if (mode == -1) {
    // The integration grid adapted to this density, as the DFT road builds it.
    dft = rdgrid(1, grid);
    FunctionalDescriptor f{};
    if (master) disk_read(kFunctionalRecord, 0, &f, sizeof f);
    mpi_message(&f, sizeof f, kMsgChar, 0, 'b');
    double* D = nullptr;
    if (master) {
      D = arena_alloc<double>(packed_size(b->nbf) + 1);
      disk_read(density, 0, D, 8 * packed_size(b->nbf));
      scale(D, packed_size(b->nbf), 0.5);
    }
    gridKbb(b, dft, D, D, 1, 1, f);
    if (master) arena_free(D);
  } else if (master) {
    if (mode == 1) {
      g = sgrid_r(grid);
      sgrid_a(g, b, s.e1);
    } else {
      if (s.type == 0) {
        g = sgrid_b0(b, s.nr, kLn2 / s.dr, s.e1);
        g->acc = s.e0;
        double q = 0.0;
        grid_pe(g, &q, s.e0);
        sgrid_a(g, b, s.e1);
      } else {
        g = sgrid_b(b, s.e0, s.e1);
      }
      sgrid_l(g, m->xyz, s.e0);
    }
  }
  if (mode != -1) g = sgrid_s(g);
  int counter = s.m >= 1 ? 1 : 0;
  if (mode == 0) {
    for (; counter < 2; ++counter) {
      if (counter == 1) sgrid_KSbb(g, b, s.kw, s.e1, s.au);
      pass(g, nullptr, b, m->xyz, s, offs, nshells);
    }
  } else if (counter == 0) {
    pass(g, dft, b, m->xyz, s, offs, nshells);
  }
  arena_free(m);
  if (master) disk_free(props::kGridVnnnn);
  disk_free(props::kGridVtmp);
  if (disk_inquire(props::kGridQtmp) != 0) disk_free(props::kGridQtmp);
}

}  // namespace qv
