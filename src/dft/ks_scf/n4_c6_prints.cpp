// Post-SCF prints of molecular C6 coefficients: the point quantities of a C6
// model are integrated over the stored grid (first point set) for the
// converged density, and the far-field coefficient of two copies of the
// molecule, C6 = sum of the model's pair kernel times R^6 at large R, is
// printed with D6 = sqrt(-C6).
//
// Each process evaluates the density at its own contiguous range of points;
// "C6D" then shares the density of every point so that its two functionals
// reuse it, and "C6P" evaluates all its parameter sets in one sweep.
// As built, the "C6P" sets differ only in elements the model-1 quantity does
// not read (it takes the first, 1.0 in every set), so every "c6>" line
// carries the same value: the scan is kept as it is read.
// Tests: tests/dft/ks_scf/n4_c6_prints_test.cpp.
#include "dft/ks_scf/n4_c6_prints.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "dft/c6/c6_frame.hpp"
#include "dft/c6/c6_models.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/point_sets.hpp"
#include "dft/ks_scf/c6_kernel_tests.hpp"
#include "dft/ks_scf/n4_c6_matrices.hpp"
#include "dft/ks_scf/records.hpp"
#include "dft/xc/functional_names.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr double kHalfSqrt3 = 0.8660254037844386;  // sqrt(3)/2
constexpr int kBinsPerOctave = 16, kMaxBins = 128;

// This process's contiguous range of the n points.
void own_points(int64_t n, int64_t* start, int64_t* nloc) {
  const int64_t P = Nproc, p = Iproc;
  *start = p * (n / P) + std::min(p, n % P);
  *nloc = (n + P - 1 - p) / P;
}

// Coordinates and weights of all n points on every process.
void points_and_weights(double* x, double* w, const MoleculeBlock* mol, const GridBlock* g, const char* weights,
                        int64_t n) {
  if (master) {
    gridX(x, mol, g, 1);
    disk_read(weights, 0, w, 8 * n);
  }
  mpi_message(x, 3 * n, kMsgDouble, 0, 'b');
  mpi_message(w, n, kMsgDouble, 0, 'b');
}

// One fixed functional's report over the shared density pd of all points.
void model_report(const char* name, const double* pd, const double* w, int64_t start, int64_t nloc, int64_t nw) {
  FunctionalDescriptor f{};
  if (master) xcname(&f, name);
  mpi_message(&f, sizeof f, kMsgChar, 0, 'b');
  const int L = f.c6_type;
  if (master) {
    std::printf("\n\n C6: np = %d  nd = %d  ne = %d\n", L, f.c6_variant, f.c6_kernel);
    std::fflush(stdout);
  }
  double* q = arena_alloc<double>(L * nw + 1);
  std::fill(q, q + L * nw, 0.0);
  for (int64_t p = start; p < start + nloc; ++p) c6_di(q + L * p, pd + 4 * p, f.c6_par, L, f.c6_variant, w[p]);
  mpi_message(q, L * nw, kMsgDouble, 0, '+');
  mpi_message(q, L * nw, kMsgDouble, 0, 'b');
  double c6 = 0.0;
  c6_C_n2(&c6, q, static_cast<int>(nw), L, f.c6_kernel);
  mpi_message(&c6, 1, kMsgDouble, 0, '+');
  if (master) {
    std::printf(" C6 = %15.8lf\n D6 = %15.8lf\n", c6, std::sqrt(-c6));
    if (L == 2) {
      // (amplitude, frequency) pairs: the amplitudes summed, then spread
      // over the frequencies.
      double s = 0.0;
      for (int64_t p = 0; p < nw; ++p) {
        double* a = q + 2 * p;
        if (f.c6_kernel != 0)
          a[0] *= kHalfSqrt3;
        else
          c6_2_dr(a);
        s += a[0];
      }
      std::printf("    = %15.8lf\n", s);
      c6_print_p(q, static_cast<int>(nw), kBinsPerOctave, kMaxBins);
    }
    std::fflush(stdout);
  }
  arena_free(q);
}

}  // namespace

void dfn4_C6_print(const char* density, const char* molecule, const char* basis, const char* grid,
                   const char* weights, int /*flag*/) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t nw = g->ngrid[0], np = packed_size(b->nbf);
  int64_t start = 0, nloc = 0;
  own_points(nw, &start, &nloc);
  if (master) {
    std::printf("\n\n d: Nw = %d\n", static_cast<int>(nw));
    std::fflush(stdout);
  }
  double* work = arena_alloc<double>(np + 8 * nw + 1);
  double* D = work;
  double* x = D + np;
  double* w = x + 3 * nw;
  double* pd = w + nw;
  if (master) disk_read(density, 0, D, 8 * np);
  mpi_message(D, np, kMsgDouble, 0, 'b');
  points_and_weights(x, w, mol, g, weights, nw);
  timer("d", '0');
  timer("d", '-');
  std::fill(pd, pd + 4 * nw, 0.0);
  gridDbb(pd + 4 * start, x + 3 * start, D, b, 1, static_cast<int>(nloc), g->cutoff[0]);
  mpi_message(pd, 4 * nw, kMsgDouble, 0, '+');
  mpi_message(pd, 4 * nw, kMsgDouble, 0, 'b');
  timer("d", '+');
  timer("d", 'r');
  if (master) {
    double s = 0.0;
    for (int64_t p = 0; p < nw; ++p) s += w[p] * pd[4 * p];
    std::printf(" S  = %17.10lf\n", s);
  }
  for (const char* name : {"LPBEVV2A", "LPBEVV2AC"}) model_report(name, pd, w, start, nloc, nw);
  arena_free(work);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
}

void print_C6p(const char* densityA, const char* densityB, const char* molecule, const char* basis,
               const char* grid, const char* weights, int closed) {
  int32_t n = 13;
  double p[4] = {0.75, 1.5, 4.0, 4.0};
  if (master) {
    if (namelist(stdin, "c6p", {{"n", kGroupInt, 1, &n}, {"p", kGroupReal, 4, p}}) != 0) stop();
    if (n < 0) stopf(" group c6p: n = %d, the number of parameter sets cannot be negative\n", n);
  }
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  double* values = master ? arena_alloc<double>(4 * int64_t{n} + 1) : nullptr;
  double* sets = master ? values + n : nullptr;
  if (master)
    for (int k = 0; k < n; ++k) {
      const double t = k == 0 ? 0.0 : static_cast<double>(k) / (n - 1);
      sets[3 * k] = 1.0;
      sets[3 * k + 1] = p[0] + t * (p[1] - p[0]);
      sets[3 * k + 2] = p[2] + t * (p[3] - p[2]);
    }
  dfn4_C6p(densityA, densityB, molecule, basis, grid, weights, values, sets, 3, n, closed);
  if (master) {
    for (int k = 0; k < n; ++k) std::printf("c6>%15.8e %15.8e\n", sets[3 * k + 1], values[k]);
    std::fflush(stdout);
    arena_free(values);
  }
}

void dfn4_C6p(const char* densityA, const char* densityB, const char* molecule, const char* basis, const char* grid,
              const char* weights, double* values, const double* sets, int step, int n, int closed) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t nw = g->ngrid[0], np = packed_size(b->nbf);
  double* dblock = arena_alloc<double>(2 * np + 1);
  c6_total_density(dblock, dblock + np, densityA, densityB, np, closed);
  int64_t start = 0, nloc = 0;
  own_points(nw, &start, &nloc);
  double* work = arena_alloc<double>(4 * nw + 4 * nloc + 1);
  double* w = work;
  double* x = w + nw;
  double* pd = x + 3 * nw;
  points_and_weights(x, w, mol, g, weights, nw);
  timer("C6 density", '-');
  gridDbb(pd, x + 3 * start, dblock, b, 1, static_cast<int>(nloc), g->cutoff[0]);
  timer("C6 density", '+');
  // Every process works on its own copy of the sets and its own sums.
  const int64_t ns = int64_t{n} * step;
  double* v = arena_alloc<double>(n + ns + 1);
  double* s = v + n;
  if (master) std::copy(sets, sets + ns, s);
  mpi_message(s, ns, kMsgDouble, 0, 'b');
  std::fill(v, v + n, 0.0);
  for (int64_t i = 0; i < nloc; ++i)
    for (int k = 0; k < n; ++k) {
      double q = 0.0;
      c6_1_di(&q, pd + 4 * i, s + int64_t{step} * k);
      v[k] += w[start + i] * q;
    }
  mpi_message(v, n, kMsgDouble, 0, '+');
  if (master)
    for (int k = 0; k < n; ++k) values[k] = -v[k] * v[k];
  arena_free(v);
  arena_free(work);
  arena_free(dblock);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
}

void dfn4_c6_prints(const char* print_keys, int closed) {
  if (strkey(print_keys, "C6D") > 0)
    dfn4_C6_print(hf::kD, rec::kMolecule, ks::kBasis, rec::kGridRecord, rec::kGridW, closed);
  if (strkey(print_keys, "C6P") > 0)
    print_C6p(hf::kDa, hf::kDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, rec::kGridW, closed);
  c6_kernel_tests(print_keys);
}

}  // namespace qv
