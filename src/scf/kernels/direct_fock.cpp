// The direct Coulomb-exchange build (FJKnn): densities in shell-block form
// on every process, their per-shell-pair magnitudes (sum of |elements| over
// both spins) for the screening, the atom-pair plan made with the cut-off
// over the largest magnitude, the quartets of this process folded in by the
// stored path's kernels (mFJKr, mFJKu), and the block matrices gathered
// (block + transpose), summed onto the master, the Coulomb slot scaled.
//
// Tests: tests/scf/hartree_fock/direct_fock_test.cpp (against the stored
// integrals on water; zero density; counts) and scf_mpi_test.cpp.
#include "scf/kernels/direct_fock.hpp"

#include "integrals/two_electron/direct_quartets.hpp"
#include "integrals/two_electron/work_plan.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/block_index.hpp"
#include "scf/kernels/block_kernels.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

void FJKnn(const char* molecule, const char* basis, const char* Da, const char* Db, const char* J, const char* Ka,
           double tau, const char* Kb, const char* Q, int64_t* blocks, int64_t* values, int closed) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* B = rdbas(1, basis, m);
  const int natom = B->natom, nsh = B->nshell, n = B->nbf;
  const int dc = closed != 0 ? 1 : 2, oc = closed != 0 ? 2 : 3;
  const int64_t npairs = packed_size(nsh), npack = packed_size(n), nn = int64_t{n} * n;

  int32_t* table = arena_alloc<int32_t>(packed_size(natom) + 1);
  int32_t* sizes = arena_alloc<int32_t>(nsh + 1);
  int32_t* offsets = arena_alloc<int32_t>(int64_t{nsh} * nsh + 1);
  double* q = arena_alloc<double>(2 * npairs + 1);
  double* dm = q + npairs;
  double* dens = arena_alloc<double>((dc + oc) * nn + oc * npack + 1);
  double* out = dens + dc * nn;
  double* packed = out + oc * nn;
  nnind(offsets, sizes, B->fshell, nsh);

  clear(dm, npairs, 0.0);
  for (int t = 0; t < dc; ++t) {
    if (master) hf::get(t == 0 ? Da : Db, 0, packed, npack);
    mpi_message(packed, npack, kMsgDouble, 0, 'b');
    nnmat(packed, dens, B->fshell, offsets, t, dc, 0, 1, nsh, 0, 1);
    nnmax(packed, dm, B->fshell, nsh, 0);
  }
  clear(out, oc * nn, 0.0);
  if (master) hf::get(Q, 0, q, npairs);
  mpi_message(q, npairs, kMsgDouble, 0, 'b');

  // A zero density plans and computes nothing (the cut-off over a zero
  // magnitude would be infinite).
  const double dmax = npairs > 0 ? absmax(dm, static_cast<int>(npairs)) : 0.0;
  for (int p = 0; p <= Nproc; ++p) blocks[p] = values[p] = 0;
  if (dmax > 0.0) {
    Nbbbb(q, B->fshell, B->satom, table, blocks, values, tau / dmax, nsh, natom, 1);
    for (int p = 0; p < Nproc; ++p) blocks[p] = values[p] = 0;
    FJKbb(B, out, dens, q, dm, tau, offsets, table, blocks, values, closed != 0 ? mFJKr : mFJKu, dc, oc);
  }
  blocks[Nproc] = blocks[Iproc];
  values[Nproc] = values[Iproc];
  mpi_message(blocks, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  mpi_message(values, int64_t{Nproc} + 1, kMsgInt64, 0, '+');

  const char* names[3] = {J, Ka, Kb};
  for (int t = 0; t < oc; ++t) {
    double* r = packed + t * npack;
    nnmat(r, out, B->fshell, offsets, t, oc, 0, 1, nsh, 0, 0);
    mpi_message(r, npack, kMsgDouble, 0, '+');
    if (t == 0) scale(r, npack, closed != 0 ? 4.0 : 2.0);
    if (master) hf::put(names[t], 0, r, npack);
  }
  arena_free(m);
}

}  // namespace qv
