// Nonlocal C6 dispersion terms of the DFT_N4 model.
//
// Every point interacts with every other, so the per-point quantities of all
// points are gathered on every process, while the density, potential and
// basis-function work stays on each process's contiguous range of points.
// The pair services deal the block pairs to the processes themselves.
// Tests: tests/dft/ks/n4_dispersion_test.cpp, tests/decks/dft/n4_water_pbevv*.
#include "dft/ks/n4_dispersion.hpp"

#include <algorithm>
#include <cstdint>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "dft/c6/c6_frame.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/point_sets.hpp"
#include "dft/grids/weight_derivatives.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

namespace {

constexpr const char* kDensityTimer = "C6 density";
constexpr const char* kPairTimer = "6D Integral";

// This process's contiguous range of the n points.
void own_points(int64_t n, int64_t* start, int64_t* nloc) {
  const int64_t P = Nproc, p = Iproc;
  *start = p * (n / P) + std::min(p, n % P);
  *nloc = (n + P - 1 - p) / P;
}

// density (every process) = total density: 2 Da closed, else Da + Db;
// scratch (np) is overwritten on the master.
void total_density(double* density, double* scratch, const char* Da, const char* Db, int64_t np, int closed) {
  if (master) {
    disk_read(Da, 0, density, 8 * np);
    if (closed != 0) {
      for (int64_t k = 0; k < np; ++k) density[k] *= 2.0;
    } else {
      disk_read(Db, 0, scratch, 8 * np);
      for (int64_t k = 0; k < np; ++k) density[k] += scratch[k];
    }
  }
  mpi_message(density, np, kMsgDouble, 0, 'b');
}

// u (4 per local point) at the own points; q (L per point, all points, on
// every process) of the C6 model.
void point_quantities(double* q, double* u, const double* x, const double* w, const double* density, BasisBlock* b,
                      const FunctionalDescriptor* f, int64_t n, int64_t start, int64_t nloc, double cutoff) {
  const int L = f->c6_type;
  timer(kDensityTimer, '-');
  gridDbb(u, x + 3 * start, density, b, 1, static_cast<int>(nloc), cutoff);
  timer(kDensityTimer, '+');
  std::fill(q, q + L * n, 0.0);
  for (int64_t i = 0; i < nloc; ++i)
    c6_di(q + L * (start + i), u + 4 * i, f->c6_par, L, f->c6_variant, w[start + i]);
  mpi_message(q, L * n, kMsgDouble, 0, '+');
  mpi_message(q, L * n, kMsgDouble, 0, 'b');
}

// The weight derivative of the energy at a point: types 1 to 3 carry the
// weight in their first quantity only.
double weight_term(const double* q, const double* p, double w, int L) {
  if (!(w > 0.0)) return 0.0;
  double s = q[0] * p[0];
  if (L == 4)
    for (int r = 1; r < 4; ++r) s += q[r] * p[r];
  return s / w;
}

}  // namespace

void dfn4_FC6(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* molecule, const char* basis,
              const char* grid, const char* weights, const FunctionalDescriptor* functional, double* e6, double* c6,
              int closed) {
  timer("C6 Potential", '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t np = int64_t{b->nbf} * (b->nbf + 1) / 2;
  double* dblock = arena_alloc<double>(2 * np + 1);
  double* result = dblock;
  double* density = dblock + np;
  total_density(density, result, Da, Db, np, closed);

  const int L = functional->c6_type;
  const int64_t n = g->ngrid[0];
  int64_t start = 0, nloc = 0;
  own_points(n, &start, &nloc);
  double* work = arena_alloc<double>(4 * n + 8 * nloc + 2 * L * n + 1);
  double* w = work;
  double* x = w + n;
  double* u = x + 3 * n;
  double* v = u + 4 * nloc;
  double* q = v + 4 * nloc;
  double* p = q + L * n;
  if (master) {
    gridX(x, mol, g, 1);
    disk_read(weights, 0, w, 8 * n);
  }
  mpi_message(x, 3 * n, kMsgDouble, 0, 'b');
  mpi_message(w, n, kMsgDouble, 0, 'b');
  point_quantities(q, u, x, w, density, b, functional, n, start, nloc, g->cutoff[0]);

  if (c6 != nullptr) {
    double c = 0.0;
    c6_C_n2(&c, q, static_cast<int>(n), L, functional->c6_kernel);
    mpi_message(&c, 1, kMsgDouble, 0, '+');
    if (master) *c6 = c;
  }
  timer(kPairTimer, '-');
  std::fill(p, p + L * n, 0.0);
  c6_E_n2(p, q, x, static_cast<int>(n), L, functional->c6_kernel, functional->c6_par[3]);
  timer(kPairTimer, '+');
  mpi_message(p, L * n, kMsgDouble, 0, '+');
  mpi_message(p, L * n, kMsgDouble, 0, 'b');
  if (master) {
    double e = 0.0;
    for (int64_t i = 0; i < n; ++i) e += weight_term(q + L * i, p + L * i, 1.0, L);
    *e6 = 0.5 * e;
  }
  for (int64_t i = 0; i < nloc; ++i)
    c6_vi(v + 4 * i, u + 4 * i, p + L * (start + i), functional->c6_par, L, functional->c6_variant, w[start + i]);

  std::fill(result, result + np, 0.0);
  timer("C6 potential", '-');
  gridVbb(result, v, w + start, x + 3 * start, b, 1, static_cast<int>(nloc), g->cutoff[0]);
  timer("C6 potential", '+');
  mpi_message(result, np, kMsgDouble, 0, '+');
  if (master) {
    // density serves as the buffer of the matrices read and written back.
    const char* out[2] = {Fa, closed != 0 ? nullptr : Fb};
    for (const char* name : out) {
      if (name == nullptr) continue;
      disk_read(name, 0, density, 8 * np);
      for (int64_t k = 0; k < np; ++k) density[k] += result[k];
      disk_write(name, 0, density, 8 * np);
    }
  }
  arena_free(work);
  arena_free(dblock);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer("C6 Potential", '+');
}

void dfn4_ExC6(const char* gradient, const char* Da, const char* Db, const char* molecule, const char* basis,
               const char* grid, const FunctionalDescriptor* functional, int closed) {
  constexpr const char* kTimer = "C6           Gradient";
  timer(kTimer, '0');
  timer(kTimer, '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t np = int64_t{b->nbf} * (b->nbf + 1) / 2, n3 = 3 * int64_t{mol->natom};
  double* dblock = arena_alloc<double>(n3 + 2 * np + 1);
  double* result = dblock;
  double* density = dblock + n3;
  total_density(density, density + np, Da, Db, np, closed);
  std::fill(result, result + n3, 0.0);
  if (master) disk_read(gradient, 0, result, 8 * n3);

  const int L = functional->c6_type;
  const int64_t n = g->ngrid[0];
  int64_t start = 0, nloc = 0;
  own_points(n, &start, &nloc);
  double* work = arena_alloc<double>(4 * n + 9 * nloc + 2 * L * n + 1);
  double* w = work;
  double* x = w + n;
  double* u = x + 3 * n;
  double* v = u + 4 * nloc;
  double* S = v + 4 * nloc;
  double* q = S + nloc;
  double* p = q + L * n;
  int32_t* owner = arena_alloc<int32_t>(n + 1);
  gridWbb(w, x, owner, b, g, 1);
  mpi_message(x, 3 * n, kMsgDouble, 0, 'b');
  mpi_message(w, n, kMsgDouble, 0, 'b');
  mpi_message(owner, n, kMsgInt32, 0, 'b');
  point_quantities(q, u, x, w, density, b, functional, n, start, nloc, g->cutoff[0]);

  timer(kPairTimer, '-');
  std::fill(p, p + L * n, 0.0);
  c6_Ex_n2(p, result, q, x, owner, static_cast<int>(n), functional->c6_par[3], L, functional->c6_kernel);
  timer(kPairTimer, '+');
  mpi_message(p, L * n, kMsgDouble, 0, '+');
  mpi_message(p, L * n, kMsgDouble, 0, 'b');
  for (int64_t i = 0; i < nloc; ++i) {
    const int64_t k = start + i;
    c6_vi(v + 4 * i, u + 4 * i, p + L * k, functional->c6_par, L, functional->c6_variant, w[k]);
    S[i] = weight_term(q + L * k, p + L * k, w[k], L);
  }
  timer(kDensityTimer, '-');
  gridVDbbx(result, density, v, w + start, x + 3 * start, owner + start, b, 1, static_cast<int>(nloc), g->cutoff[0]);
  timer(kDensityTimer, '+');
  gridEWbbx(result, S, b, g, 1, start, nloc);
  mpi_message(result, n3, kMsgDouble, 0, '+');
  if (master) disk_write(gradient, 0, result, 8 * n3);
  arena_free(owner);
  arena_free(work);
  arena_free(dblock);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv
