// The four-index integrals of a Hartree-Fock run (intVI): shell-pair
// estimates (always: the direct paths need them too), the plan giving every
// pair of atoms, or of atom-and-angular-momentum units, to one process, and
// each process's integral record written by the writer that the storage and
// routine codes, the Hamiltonian and the basis contraction choose.
// The pair threshold cut / (8 Qmax) lets the writers drop shell pairs before
// any quartet is formed.
// Tests: tests/scf/hartree_fock/integral_drivers_test.cpp.
#include <cstdio>

#include "integrals/two_electron/two_electron.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

void print_counts(const int64_t* blocks, const int64_t* values) {
  if (!master) return;
  if (Nproc > 1)
    for (int p = 0; p < Nproc; ++p)
      std::printf(" %11lld blocks, %12lld integrals on node %2d\n", static_cast<long long>(blocks[p]),
                  static_cast<long long>(values[p]), p);
  std::printf(" %11lld blocks, %12lld integrals total\n", static_cast<long long>(blocks[Nproc]),
              static_cast<long long>(values[Nproc]));
}

}  // namespace

void intVI(double cut, const char* molecule, const char* basis, const char* estimates, const char* integrals,
           const char* magnetic, int four, int v_typ, int v_alg) {
  if (v_typ == 2 && four != 0)
    stopf("\n integral storage 2 is not available with a four-component Hamiltonian\n");
  if (magnetic != nullptr && (four != 0 || v_typ == 2))
    stopf("\n magnetic integrals are not available with %s\n",
          four != 0 ? "a four-component Hamiltonian" : "integral storage 2");
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  const int natom = m->natom, nsh = b->nshell;
  int64_t* counts = arena_alloc<int64_t>(2 * (int64_t{Nproc} + 1));
  int64_t* values = counts;
  int64_t* blocks = counts + Nproc + 1;

  // Plan table: atom pairs, or pairs of units with their shell offsets after it.
  const bool units = v_alg == 1;
  const int nunits = units ? bfNl(nullptr, b->atoms, natom) : natom;
  int32_t* table = arena_alloc<int32_t>(packed_size(nunits) + 1 + (units ? nunits : 0));
  int32_t* unit_shells = table + packed_size(nunits);
  if (units) bfNl(unit_shells, b->atoms, natom);

  timer("integral estimates", '0');
  timer("integral estimates", '-');
  const int64_t npairs = packed_size(nsh);
  double* Q = arena_alloc<double>(npairs + 1);
  QffNN(b, Q, cut);
  mpi_message(Q, npairs, kMsgDouble, 0, 'b');
  Nbbbb(Q, b->fshell, units ? unit_shells : b->satom, table, blocks, values, cut, nsh, nunits, v_typ == 2 ? 0 : 1);
  const double qmax = npairs > 0 ? absmax(Q, static_cast<int>(npairs)) : 0.0;
  if (master) hf::put(estimates, 0, Q, npairs);
  timer("integral estimates", '+');
  timer("integral estimates", 'r');

  if (integrals != nullptr) {
    timer("Two-Electron Integrals", '0');
    const double pair_cut = qmax > 0.0 ? cut / (8.0 * qmax) : cut;
    if (v_typ == 2)
      Vbbbb2I(integrals, b, Q, table, values, blocks, cut, pair_cut);
    else if (four == 0 && units)
      VffffI_L1(integrals, b, table, values, blocks, cut, pair_cut);
    else if (four == 0 && b->type == 0)
      VbbbbI(integrals, b, Q, table, values, blocks, cut, pair_cut);
    else if (four == 0)
      VffffI(integrals, b, table, values, blocks, cut, pair_cut);
    else if (units)
      V4ffffI_L1(integrals, b, table, values, blocks, cut, pair_cut);
    else
      V4ffffI(integrals, b, table, values, blocks, cut, pair_cut);
    print_counts(blocks, values);
    const double p = static_cast<double>(b->nbf) * (b->nbf + 1) / 2.0;
    if (master && v_typ != 2 && values[Nproc] > 0)
      std::printf(" sparsity=%3.1lf\n", p * (p + 1) / 2.0 / static_cast<double>(values[Nproc]));
    timer("Two-Electron Integrals", 'r');
  }
  if (magnetic != nullptr) {
    timer("Magnetic Two-Electron Integrals", '0');
    VffffhI(magnetic, estimates, b, values, blocks, cut);
    print_counts(blocks, values);
    timer("Magnetic Two-Electron Integrals", 'r');
  }
  arena_free(m);
}

}  // namespace qv
