// Exchange-correlation terms of the DFT_N4 model.
//
// The grid routines broadcast the densities and weights from the master,
// spread the points over the processes and sum onto the master; these
// builders only move records in and out. The point weights of the fine set
// are stored on the first build of an SCF and read by every later one, so
// the iterations do not repeat the partition.
// Tests: tests/dft/ks/n4_terms_test.cpp.
#include "dft/ks/n4_exchange_correlation.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "dft/grids/grid_record.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc.hpp"
#include "dft/grids/orbital_xc_derivatives.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

// Every process reads the three blocks and enters the grid calls, while the packed matrices and
// weights exist on the master alone. The order is fixed: densities in, grid rebuilt if asked,
// weights made or read, then the matrices, since each step uses what the one before left in g or
// w.
void dfn4_FXC(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* molecule,
              const char* basis, const char* grid, const char* weights, const char* weights1,
              const FunctionalDescriptor* functional, double* energies, int closed, int build, int new_weights,
              XcKept* kept) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t np = packed_size(b->nbf);
  const int nspin = closed != 0 ? 1 : 2;
  // One block holds the F matrices of the spins, then their densities. With 10 basis functions np
  // is 55: closed shell puts D at 55, open shell puts Fb at 55, Da at 110 and Db at 165.
  double* work = master ? arena_alloc<double>(2 * nspin * np + 1) : nullptr;
  double* F[2] = {work, master && nspin == 2 ? work + np : nullptr};
  double* D[2] = {master ? work + nspin * np : nullptr, master && nspin == 2 ? work + 3 * np : nullptr};
  if (master) {
    disk_read(Da, 0, D[0], 8 * np);
    if (nspin == 2) disk_read(Db, 0, D[1], 8 * np);
  }
  // For a closed shell beta points at the alpha density, so the grid routines receive a density
  // for either spin without a second copy.
  const double* Dbeta = nspin == 2 ? D[1] : D[0];
  // The build must come before w is allocated, because gridKbb settles the point counts in g that
  // size it. A call that rebuilds the grid has to ask for new weights as well: the stored ones
  // belong to the former points.
  if (build != 0) {
    gridKbb(b, g, D[0], Dbeta, closed, weights1 != nullptr ? 2 : 1, *functional);
    if (master) {
      wrgrid(grid, g);
      std::printf(" grid: %8d  %3d\n", g->ngrid[0], g->maxdeg[0]);
      if (weights1 != nullptr) std::printf("       %8d  %3d\n", g->ngrid[1], g->maxdeg[1]);
      std::fflush(stdout);
    }
  }
  // One buffer serves both point sets in turn, so it takes the larger count.
  double* w = master ? arena_alloc<double>(std::max(g->ngrid[0], g->ngrid[1]) + 1) : nullptr;
  if (new_weights != 0) {
    // The second set goes first: w is overwritten by the next gridWbb call and must hold the fine
    // weights when gridFbb runs.
    if (weights1 != nullptr) {
      gridWbb(w, nullptr, nullptr, b, g, 0);
      if (master) disk_write(weights1, 0, w, 8 * int64_t{g->ngrid[1]});
    }
    gridWbb(w, nullptr, nullptr, b, g, 1);
    // Without a weights record the fine weights live only in w for this call, and later calls
    // cannot reuse them.
    if (master && weights != nullptr) disk_write(weights, 0, w, 8 * int64_t{g->ngrid[0]});
  } else if (master) {
    // This path needs a named record, stored earlier for the same grid.
    disk_read(weights, 0, w, 8 * int64_t{g->ngrid[0]});
  }
  // The old F records are never read, so the result replaces them; the builders below read theirs
  // first and add.
  gridFbb(energies, F[0], nspin == 2 ? F[1] : F[0], D[0], Dbeta, b, g, w, *functional, closed, 1, kept);
  if (master) {
    disk_write(Fa, 0, F[0], 8 * np);
    if (nspin == 2) disk_write(Fb, 0, F[1], 8 * np);
    arena_free(w);
    arena_free(work);
  }
  // These blocks were read on every process, so their release stays outside the master branch.
  arena_free(g);
  arena_free(b);
  arena_free(mol);
}

void dfn4_F1XC(const char* Fax, const char* Fbx, const char* Dax, const char* Dbx, const char* Da, const char* Db,
               const char* molecule, const char* basis, const char* grid, const char* weights,
               const FunctionalDescriptor* functional, int nvec, int closed) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  // nk is the length of one spin's stack of nvec packed matrices.
  const int64_t np = packed_size(b->nbf), nk = np * nvec;
  const int nspin = closed != 0 ? 1 : 2;
  // Per spin: the first-order matrices, the first-order densities, the density.
  double* work = master ? arena_alloc<double>(nspin * (2 * nk + np) + g->ngrid[0] + 1) : nullptr;
  double* F1[2] = {nullptr, nullptr};
  double* D1[2] = {nullptr, nullptr};
  double* D[2] = {nullptr, nullptr};
  double* w = nullptr;
  if (master) {
    const char* f1[2] = {Fax, Fbx};
    const char* d1[2] = {Dax, Dbx};
    const char* d[2] = {Da, Db};
    for (int s = 0; s < nspin; ++s) {
      // Each spin takes a stride of 2 nk + np. With np = 55 and nvec = 2, alpha has F1 at 0, D1 at
      // 110 and D at 220, beta starts at 275, and the open-shell weights follow at 550.
      F1[s] = work + s * (2 * nk + np);
      D1[s] = F1[s] + nk;
      D[s] = D1[s] + nk;
      // The kernel term is added to what the record holds, so Fax and Fbx must already contain
      // valid matrices, such as the Coulomb part.
      disk_read(f1[s], 0, F1[s], 8 * nk);
      disk_read(d1[s], 0, D1[s], 8 * nk);
      disk_read(d[s], 0, D[s], 8 * np);
    }
    w = work + nspin * (2 * nk + np);
    // The count comes from the grid record, so the weights must have been stored by dfn4_FXC for
    // this same grid.
    disk_read(weights, 0, w, 8 * int64_t{g->ngrid[0]});
  }
  // Index 0 for a closed shell makes the beta arguments repeat the alpha ones.
  const int beta = nspin == 2 ? 1 : 0;
  gridF1bb(F1[0], F1[beta], D1[0], D1[beta], D[0], D[beta], b, g, w, *functional, closed, nvec);
  if (master) {
    disk_write(Fax, 0, F1[0], 8 * nk);
    if (nspin == 2) disk_write(Fbx, 0, F1[1], 8 * nk);
    arena_free(work);
  }
  arena_free(g);
  arena_free(b);
  arena_free(mol);
}

void dfn4_ExXC(const char* gradient, const char* Da, const char* Db, const char* molecule, const char* basis,
               const char* grid, const FunctionalDescriptor* functional, int closed, int turn) {
  timer("Ex. - Corr.  Gradient", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t np = packed_size(b->nbf), ng = 3 * int64_t{mol->natom};
  const int nspin = closed != 0 ? 1 : 2;
  double* work = master ? arena_alloc<double>(ng + nspin * np + 1) : nullptr;
  double* D[2] = {master ? work + ng : nullptr, master && nspin == 2 ? work + ng + np : nullptr};
  if (master) {
    disk_read(Da, 0, D[0], 8 * np);
    if (nspin == 2) disk_read(Db, 0, D[1], 8 * np);
    // The gradient so far is loaded first and written back whole, so the terms can be added in any
    // order once the record is initialised.
    disk_read(gradient, 0, work, 8 * ng);
  }
  gridEbbx(work, D[0], nspin == 2 ? D[1] : D[0], b, g, *functional, closed, turn);
  if (master) {
    disk_write(gradient, 0, work, 8 * ng);
    arena_free(work);
  }
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer("Ex. - Corr.  Gradient", 'r');
}

void dfn4_ExyXC(const char* hessian, const char* Da, const char* Db, const char* molecule, const char* basis,
                const char* grid, const FunctionalDescriptor* functional, int closed, int turn) {
  timer("Ex. - Corr.  2nd Derivatives", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  // Only the nuclear triangle is handled. For three atoms nh is 45, the leading part of the 78
  // doubles that dfn4_Hessian keeps with its three field rows, which stay untouched because packed
  // rows are stored in order.
  const int64_t np = packed_size(b->nbf), nh = packed_size(3 * int64_t{mol->natom});
  const int nspin = closed != 0 ? 1 : 2;
  double* work = master ? arena_alloc<double>(nh + nspin * np + 1) : nullptr;
  double* D[2] = {master ? work + nh : nullptr, master && nspin == 2 ? work + nh + np : nullptr};
  if (master) {
    disk_read(Da, 0, D[0], 8 * np);
    if (nspin == 2) disk_read(Db, 0, D[1], 8 * np);
    disk_read(hessian, 0, work, 8 * nh);
  }
  gridEbbxy(work, D[0], nspin == 2 ? D[1] : D[0], b, g, *functional, closed, turn);
  if (master) {
    disk_write(hessian, 0, work, 8 * nh);
    arena_free(work);
  }
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer("Ex. - Corr.  2nd Derivatives", 'r');
}

void dfn4_FxXC(const char* Fax, const char* Fbx, const char* Da, const char* Db, const char* molecule,
               const char* basis, const char* grid, const FunctionalDescriptor* functional, int closed, int turn) {
  timer("Ex. - Corr.  1st Derivatives", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  // One matrix per nuclear coordinate: three atoms and np = 55 give nx = 495. Any field matrices
  // after these in the record are left as they are.
  const int64_t np = packed_size(b->nbf), nx = 3 * int64_t{mol->natom} * np;
  const int nspin = closed != 0 ? 1 : 2;
  double* work = master ? arena_alloc<double>(nspin * (nx + np) + 1) : nullptr;
  double* F[2] = {work, master && nspin == 2 ? work + nx : nullptr};
  // The densities follow all the F stacks, so their offset depends on nspin: with nx = 495, Da is
  // at 495 for a closed shell and at 990 for an open one.
  double* D[2] = {master ? work + nspin * nx : nullptr, master && nspin == 2 ? work + nspin * nx + np : nullptr};
  if (master) {
    disk_read(Fax, 0, F[0], 8 * nx);
    disk_read(Da, 0, D[0], 8 * np);
    if (nspin == 2) {
      disk_read(Fbx, 0, F[1], 8 * nx);
      disk_read(Db, 0, D[1], 8 * np);
    }
  }
  gridFbbx(F[0], nspin == 2 ? F[1] : F[0], D[0], nspin == 2 ? D[1] : D[0], b, g, *functional, closed, turn);
  if (master) {
    disk_write(Fax, 0, F[0], 8 * nx);
    if (nspin == 2) disk_write(Fbx, 0, F[1], 8 * nx);
    arena_free(work);
  }
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer("Ex. - Corr.  1st Derivatives", 'r');
}

}  // namespace qv
