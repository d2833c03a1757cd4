// Exchange-correlation matrices on request: one pattern for the four
// drivers (read molecule, basis and grid; the densities on the master; the
// grid rebuilt and its weights renewed when asked; integrate; write).
//
// The grid of the parametrised form is adapted on Slater exchange alone
// (the grid header's flag), because the form's parameters change between
// calls of one optimisation and the grid must not follow them.
// Tests: tests/decks/rihfdf_*.in, tests/scf/ri/grid_xc_matrices_test.cpp.
#include "scf/ri/grid_xc_matrices.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dft/grids/grid_record.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc.hpp"
#include "dft/grids/orbital_xc_terms.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Molecule, basis and grid on every process, and the master's density
// blocks: D[0] alpha (or each spin), D[1] beta (= D[0] when restricted).
struct Frame {
  MoleculeBlock* mol = nullptr;
  BasisBlock* basis = nullptr;
  GridBlock* grid = nullptr;
  int64_t np = 0;
  double* work = nullptr;  // master: [F0 | F1 | D0 | D1 | extra]
  double* F[2] = {nullptr, nullptr};
  double* D[2] = {nullptr, nullptr};
  double* extra = nullptr;
};

Frame open_frame(const char* molecule, const char* basis, const char* grid, const char* Da, const char* Db,
                 int restricted, int64_t extra) {
  Frame f;
  f.mol = rdmol(1, molecule);
  f.basis = rdbas(1, basis, f.mol);
  f.grid = rdgrid(1, grid);
  f.np = packed_size(f.basis->nbf);
  if (!master) return f;
  f.work = arena_alloc<double>(4 * f.np + extra + 1);
  f.F[0] = f.work;
  f.F[1] = f.work + f.np;
  f.D[0] = f.work + 2 * f.np;
  f.D[1] = restricted != 0 ? f.D[0] : f.work + 3 * f.np;
  f.extra = f.work + 4 * f.np;
  disk_read(Da, 0, f.D[0], 8 * f.np);
  if (restricted == 0) disk_read(Db, 0, f.D[1], 8 * f.np);
  return f;
}

void close_frame(Frame& f) {
  if (f.work != nullptr) arena_free(f.work);
  arena_free(f.grid);
  arena_free(f.basis);
  arena_free(f.mol);
}

// The grid made from the densities, written back and its size printed.
void rebuild_grid(Frame& f, const char* grid, const FunctionalDescriptor& functional, int restricted) {
  gridKbb(f.basis, f.grid, f.D[0], f.D[1], restricted, 1, functional);
  if (master) {
    wrgrid(grid, f.grid);
    std::printf(" grid: %8d\n", f.grid->ngrid[0]);
    std::fflush(stdout);
  }
}

// Master: weights of the fine set, computed and stored or read.
double* fine_weights(Frame& f, const char* weights, bool renew) {
  double* w = master ? arena_alloc<double>(std::max<int64_t>(f.grid->ngrid[0], 1)) : nullptr;
  if (renew) {
    gridWbb(w, nullptr, nullptr, f.basis, f.grid, 1);
    if (master) disk_write(weights, 0, w, 8 * int64_t{f.grid->ngrid[0]});
  } else if (master) {
    disk_read(weights, 0, w, 8 * int64_t{f.grid->ngrid[0]});
  }
  return w;
}

void write_pair(const Frame& f, const char* Fa, const char* Fb, int restricted, int64_t slot) {
  if (!master) return;
  disk_write(Fa, 8 * slot * f.np, f.F[0], 8 * f.np);
  if (restricted == 0) disk_write(Fb, 8 * slot * f.np, f.F[1], 8 * f.np);
}

FunctionalDescriptor read_functional(const char* name) {
  FunctionalDescriptor d{};
  if (master) disk_read(name, 0, &d, sizeof d);
  mpi_message(&d, sizeof d, kMsgChar, 0, 'b');
  return d;
}

}  // namespace

void df_Fnn(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* molecule, const char* basis,
            const char* grid, const char* weights, const FunctionalDescriptor& functional, double* E3,
            int restricted, int rebuild, int newweights) {
  Frame f = open_frame(molecule, basis, grid, Da, Db, restricted, 0);
  if (rebuild != 0) rebuild_grid(f, grid, functional, restricted);
  double* w = fine_weights(f, weights, newweights != 0);
  gridFbb(E3, f.F[0], f.F[1], f.D[0], f.D[1], f.basis, f.grid, w, functional, restricted, 1);
  write_pair(f, Fa, Fb, restricted, 0);
  if (w != nullptr) arena_free(w);
  close_frame(f);
}

void df_Vnn(const char* molecule, const char* basis, const char* grid, const char* weights, const char* Da,
            const char* Db, const char* Va, const char* Vb, int restricted) {
  Frame f = open_frame(molecule, basis, grid, Da, Db, restricted, 0);
  f.grid->use43 = 0;
  FunctionalDescriptor build{};
  build.dft_frac = 1.0;
  build.xcode = 1;  // Slater exchange
  rebuild_grid(f, grid, build, restricted);
  double* w = fine_weights(f, weights, true);
  FunctionalDescriptor form{};
  form.dft_frac = 1.0;
  form.level = 1;
  form.vgga = 1;
  form.n[0] = 1;
  form.n[1] = 1;
  form.n[2] = 2;
  form.nvgga = form.n[0] * form.n[1] * form.n[2] + 2;
  form.p[0] = 0.5;
  form.p[1] = 2.0;
  for (int k = 0; k < 2; ++k) {
    form.p[2] = k == 0 ? 1.0 : 0.0;
    form.p[3] = k == 1 ? 1.0 : 0.0;
    gridV0bb(f.mol, f.basis, f.grid, w, f.D[0], f.D[1], f.F[0], f.F[1], form, restricted, 1);
    write_pair(f, Va, Vb, restricted, k);
  }
  if (w != nullptr) arena_free(w);
  close_frame(f);
}

void df_F0nn(const char* molecule, const char* basis, const char* functional, const char* grid, const char* weights,
             const char* Da, const char* Db, const char* Fa, const char* Fb, int restricted, int rebuild) {
  const FunctionalDescriptor form = read_functional(functional);
  Frame f = open_frame(molecule, basis, grid, Da, Db, restricted, 0);
  f.grid->use43 = 1;
  if (rebuild != 0) rebuild_grid(f, grid, form, restricted);
  double* w = fine_weights(f, weights, rebuild != 0);
  gridV0bb(f.mol, f.basis, f.grid, w, f.D[0], f.D[1], f.F[0], f.F[1], form, restricted, 1);
  write_pair(f, Fa, Fb, restricted, 0);
  if (w != nullptr) arena_free(w);
  close_frame(f);
}

void df_F0nn_g(const char* molecule, const char* basis, const char* functional, const char* grid,
               const char* weights, const char* out, const char* Da, const char* Db, const char* Pa, const char* Pb,
               int restricted) {
  const FunctionalDescriptor form = read_functional(functional);
  const int npar = std::max(form.nvgga, 0);
  Frame f = open_frame(molecule, basis, grid, Da, Db, restricted, npar);
  // The contracted densities take the matrix slots of the frame.
  if (master) {
    disk_read(Pa, 0, f.F[0], 8 * f.np);
    if (restricted == 0)
      disk_read(Pb, 0, f.F[1], 8 * f.np);
    else
      std::memcpy(f.F[1], f.F[0], 8 * f.np);
    std::fill(f.extra, f.extra + npar, 0.0);
  }
  double* w = fine_weights(f, weights, false);
  gridV0bb_g(f.mol, f.basis, f.grid, w, f.D[0], f.D[1], f.F[0], f.F[1], f.extra, form, restricted, 1);
  if (master) disk_write(out, 0, f.extra, 8 * int64_t{npar});
  if (w != nullptr) arena_free(w);
  close_frame(f);
}

}  // namespace qv
