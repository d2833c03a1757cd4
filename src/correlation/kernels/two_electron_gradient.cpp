// The direct two-electron gradient (ExJKnn): the densities in shell-block
// slots on every process, their block magnitudes for the screening, the
// atom-pair plan made with the cut-off over the largest magnitude, the
// quartets of this process contracted by EJKbbx, the gradients summed onto
// the master, which alone started from the stored gradient.
//
// Tests: tests/correlation/kernels/two_electron_gradient_test.cpp and the decks
// tests/decks/hf_gradient_direct*.in.
#include "correlation/kernels/two_electron_gradient.hpp"

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/direct_gradient.hpp"
#include "integrals/two_electron/work_plan.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/kernels/block_index.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "Two-Electron Gradient";
// The transition density of a closed-shell state enters per spin.
constexpr double kHalfRoot2 = 0.7071067811865476;

}  // namespace

double ExJKnn(const char* molecule, const char* basis, const char* gradient, const char* Da, const char* Db,
              const char* DaN, double x, const char* DbN, const char* DaT, const char* DbT, const char* Q,
              int64_t* blocks, int64_t* values, int c, int closed, int state) {
  timer(kTimer, '-');
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* B = rdbas(1, basis, m);
  const int natom = B->natom, nsh = B->nshell, n = B->nbf;
  const int excited = state != 0 ? 1 : 0;
  const int u = closed != 0 ? (excited != 0 ? 3 : 1) : (excited != 0 ? 6 : 2);
  const int64_t npairs = hf::npacked(nsh), np = hf::npacked(n), nn = int64_t{n} * n, g3 = 3 * int64_t{natom};

  int32_t* table = arena_alloc<int32_t>(hf::npacked(natom) + 1);
  double* q = arena_alloc<double>(2 * npairs + 1);
  double* w = q + npairs;
  int32_t* sizes = arena_alloc<int32_t>(nsh + 1);
  int32_t* offsets = arena_alloc<int32_t>(int64_t{nsh} * nsh + 1);
  nnind(offsets, sizes, B->fshell, nsh);
  double* g = arena_alloc<double>(g3 + u * nn + 1);
  double* dens = g + g3;

  if (master)
    hf::get(gradient, 0, g, g3);
  else
    clear(g, g3, 0.0);
  clear(w, npairs, 0.0);

  // Slots in the order read: Da, Db, DaN, DaT, DbN, DbT (those the case has).
  struct Matrix {
    const char* name;
    int slot, full;
  };
  Matrix list[6];
  int count = 0;
  list[count++] = {Da, 0, 0};
  if (closed == 0) list[count++] = {Db, 1, 0};
  if (excited != 0 && closed != 0) {
    list[count++] = {DaN, 1, 0};
    list[count++] = {DaT, 2, 1};
  } else if (excited != 0) {
    list[count++] = {DaN, 2, 0};
    list[count++] = {DaT, 4, 1};
    list[count++] = {DbN, 3, 0};
    list[count++] = {DbT, 5, 1};
  }
  double* scratch = arena_alloc<double>(nn + 1);
  for (int t = 0; t < count; ++t) {
    const Matrix& e = list[t];
    const int64_t size = e.full != 0 ? nn : np;
    const int64_t first = e.slot == 0 || (closed == 0 && e.slot == 1) ? 0 : int64_t{c} * size;
    if (master) {
      hf::get(e.name, first, scratch, size);
      if (e.full != 0 && closed != 0) scale(scratch, size, kHalfRoot2);
    }
    mpi_message(scratch, size, kMsgDouble, 0, 'b');
    nnmat(scratch, dens, B->fshell, offsets, e.slot, u, 0, 1, nsh, e.full != 0 ? 1 : 0, 1);
    nnmax(scratch, w, B->fshell, nsh, e.full);
  }
  arena_free(scratch);
  if (master) hf::get(Q, 0, q, npairs);
  mpi_message(q, npairs, kMsgDouble, 0, 'b');

  // A zero density plans and computes nothing.
  const double wmax = npairs > 0 ? absmax(w, static_cast<int>(npairs)) : 0.0;
  for (int p = 0; p <= Nproc; ++p) blocks[p] = values[p] = 0;
  if (wmax > 0.0) {
    Nbbbb(q, B->fshell, B->satom, table, blocks, values, x / wmax, nsh, natom, 1);
    for (int p = 0; p < Nproc; ++p) blocks[p] = values[p] = 0;
    EJKbbx(B, g, dens, q, w, x, offsets, table, blocks, values, closed != 0 ? 1 : 0, excited);
  }
  blocks[Nproc] = blocks[Iproc];
  values[Nproc] = values[Iproc];
  mpi_message(blocks, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  mpi_message(values, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  mpi_message(g, g3, kMsgDouble, 0, '+');
  if (master) hf::put(gradient, 0, g, g3);
  arena_free(m);
  return timer(kTimer, '+');
}

}  // namespace qv
