// The integral steps of the four-component drivers (spinor_integrals.hpp):
// the one-electron Dirac matrices over the two-spinor basis (overlap S^LL +
// S^SS, kinetic part c (T^LS + T^SL) - c^2 T^SS, attraction V^LL + W^SS / 4)
// and the stored two-electron spinor integrals with their screening: shell
// pairs by their estimates against cut / (8 Qmax), blocks by their largest
// value against cut.
// Tests: the dirac_* decks (counts, sparsity, the energies they lead to).
#include "relativistic/spinor_integrals.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "integrals/one_electron/four_component_derivatives.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/one_electron/nuclear_repulsion.hpp"
#include "integrals/two_electron/fit_process_map.hpp"
#include "integrals/two_electron/shell_pair_estimates.hpp"
#include "integrals/two_electron/spinor_four_index_integrals.hpp"
#include "integrals/two_electron/spinor_three_index_integrals.hpp"
#include "integrals/two_electron/work_plan.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

}  // namespace

void int4STV(const char* molecule, const char* basis, const char* S, const char* H, const char* T, double* enn,
             double cut) {
  constexpr const char* kTimer = "One-Electron Integrals";
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  timer(kTimer, '0');
  timer(kTimer, '-');
  // Each basis function has two spin parts and each packed element two doubles: nbf = 10 gives 20
  // functions, P = 210 and 420 doubles. One buffer serves all three matrices, so each must reach
  // its record before the next call reuses it.
  const int64_t P = packed_size(2 * int64_t{b->nbf});
  std::vector<double> work(2 * P + 2, 0.0);
  if (master) {
    std::printf("\n S,T,V Integrals:\n");
    std::fflush(stdout);
    *enn = Enn(nullptr, nullptr, m->xyz, m->charge, m->natom);
  }
  // The matrices are the master's; their timers are collective.
  S44bbNN(b, work.data(), cut);
  if (master) disk_write(S, 0, work.data(), 16 * P);
  T44bbNN(b, work.data(), cut);
  if (master) disk_write(T, 0, work.data(), 16 * P);
  // work still holds T here and H is T plus the attraction, so this call has to follow the write
  // of T with nothing in between that changes the buffer.
  V44bbqNN(work.data(), b, m, cut);
  if (master) disk_write(H, 0, work.data(), 16 * P);
  timer(kTimer, '+');
  timer(kTimer, 'r');
  arena_free(m);
}

void int4VI(const char* molecule, const char* basis, const char* estimates, const char* integrals, double cut) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  const int nsh = b->nshell;
  // The call without an output array only returns the number of groups; the second one fills
  // group_shells once it has that size.
  const int groups = bfNl(nullptr, b->atoms, b->natom);
  std::vector<int32_t> group_shells(groups + 1), table(packed_size(groups) + 1);
  bfNl(group_shells.data(), b->atoms, b->natom);
  // One entry for each process and the total in the last slot, as the printout below reads them.
  std::vector<int64_t> blocks(Nproc + 1, 0), values(Nproc + 1, 0);

  timer("integral estimates", '0');
  timer("integral estimates", '-');
  const int64_t npairs = packed_size(nsh);
  std::vector<double> Q(npairs + 1, 0.0);
  QffNN(b, Q.data(), cut);
  // Every process goes on to plan the blocks from Q, so all need the master's numbers: plans made
  // from differing estimates could leave a block out or count it twice.
  mpi_message(Q.data(), npairs, kMsgDouble, 0, 'b');
  Nbbbb(Q.data(), b->fshell, group_shells.data(), table.data(), blocks.data(), values.data(), cut, nsh, groups, 1);
  const double pair_cut = pair_threshold(Q.data(), npairs, cut);
  if (master) disk_write(estimates, 0, Q.data(), 8 * npairs);
  timer("integral estimates", '+');
  timer("integral estimates", 'r');

  timer("Two-Electron Integrals", '0');
  V44ffffI(integrals, b, table.data(), values.data(), blocks.data(), cut, pair_cut);
  if (master) {
    if (Nproc > 1)
      for (int p = 0; p < Nproc; ++p)
        std::printf(" %11lld blocks, %12lld integrals on node %2d\n", static_cast<long long>(blocks[p]),
                    static_cast<long long>(values[p]), p);
    std::printf(" %11lld blocks, %12lld integrals total\n", static_cast<long long>(blocks[Nproc]),
                static_cast<long long>(values[Nproc]));
    const double P = static_cast<double>(packed_size(2 * int64_t{b->nbf}));
    // The dense count is that of the unique pairs of packed pairs: nbf = 10 gives P = 210 and
    // 22155 integrals, so 4431 stored ones print 5.0. With none stored it prints 0.0 rather than
    // divide by zero.
    std::printf(" sparsity=%3.1lf\n", values[Nproc] > 0 ? P * (P + 1) / 2 / static_cast<double>(values[Nproc]) : 0.0);
    std::fflush(stdout);
  }
  timer("Two-Electron Integrals", 'r');
  arena_free(m);
}

void int4riV(const char* molecule, const char* basis, const char* fit_basis, const char* estimates,
             const char* index, const char* values, double cut) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  BasisBlock* f = rdbas(1, fit_basis, m);
  const int nsh = b->nshell, nat = b->natom;
  std::vector<int64_t> integrals(Nproc + 1, 0), blocks(Nproc + 1, 0);
  // One allocation holds two tables, nat x nat partner entries and then one owner entry for each
  // atom. owner points into partners, which must not be resized while it is in use.
  std::vector<int32_t> partners(int64_t{nat} * nat + nat);
  int32_t* owner = partners.data() + int64_t{nat} * nat;

  timer("integral estimates", '0');
  timer("integral estimates", '-');
  const int64_t npairs = packed_size(nsh);
  std::vector<double> Q(npairs + 1, 0.0);
  QffNN(b, Q.data(), cut);
  // The partners, owners and counts set up here from the estimates are what V44fffI takes below,
  // so this has to run first.
  vrrmap1nn(Q.data(), b->fshell, b->satom, partners.data(), owner, blocks.data(), cut, integrals.data(), nsh, nat);
  if (master) disk_write(estimates, 0, Q.data(), 8 * npairs);
  timer("integral estimates", '+');
  timer("integral estimates", 'r');

  timer("Coulomb-type Integrals", '0');
  V44fffI(values, index, b, f, owner, partners.data(), cut, integrals.data(), blocks.data());
  if (master) {
    if (Nproc > 1)
      for (int p = 0; p < Nproc; ++p)
        std::printf(" %11lld blocks, %12lld integrals on node %2d\n", static_cast<long long>(blocks[p]),
                    static_cast<long long>(integrals[p]), p);
    std::printf(" %11lld blocks, %12lld integrals total\n", static_cast<long long>(blocks[Nproc]),
                static_cast<long long>(integrals[Nproc]));
    // Here the dense count takes both orders of a function pair, unlike the packed count in
    // int4VI: nbf = 10 with 50 fit functions gives 20000, and 5000 stored values print 4.0.
    // Doubles keep the product from overflowing an int.
    const double n = 2.0 * b->nbf, dense = double(f->nbf) * n * n;
    std::printf(" sparsity=%3.1lf\n", integrals[Nproc] > 0 ? dense / double(integrals[Nproc]) : 0.0);
    std::fflush(stdout);
  }
  timer("Coulomb-type Integrals", 'r');
  arena_free(m);
}

void int4STVxD(const char* molecule, const char* basis, const char* D, const char* W, const char* gradient,
               double cut) {
  constexpr const char* kTimer = "One-Electron Gradient";
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  timer(kTimer, '0');
  timer(kTimer, '-');
  const int64_t P = packed_size(2 * int64_t{b->nbf});
  // g starts with the nuclear term on the master and at zero elsewhere; the derivative calls then
  // gather their terms in it.
  std::vector<double> g(3 * int64_t{m->natom} + 3, 0.0), work(2 * P + 2, 0.0);
  if (master) {
    Enn(g.data(), nullptr, m->xyz, m->charge, m->natom);
    disk_read(W, 0, work.data(), 16 * P);
  }
  // The overlap term is +Re tr(W dS), so the sign of W is the caller's to set. D may replace W in
  // the buffer only after this call, and then serves both remaining terms.
  S44bbxDNN(g.data(), work.data(), b, cut);
  if (master) disk_read(D, 0, work.data(), 16 * P);
  T44bbxDNN(g.data(), work.data(), b, cut);
  V44bbqxDNN(g.data(), work.data(), b, m, cut);
  // This replaces the gradient record, so int4VxDI, which adds to it, has to come afterwards.
  if (master) disk_write(gradient, 0, g.data(), 24 * int64_t{m->natom});
  timer(kTimer, '+');
  timer(kTimer, 'r');
  arena_free(m);
}

void int4VxDI(const char* molecule, const char* basis, const char* density, const char* gradient, double cut) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  std::vector<double> g(3 * int64_t{m->natom} + 3, 0.0);
  // Only the master starts from the stored gradient; the zeros elsewhere keep the earlier terms
  // from being counted once for each process when the parts are combined.
  if (master) disk_read(gradient, 0, g.data(), 24 * int64_t{m->natom});
  timer("Two-Electron Gradient", '0');
  V44ffffxDI(density, b, g.data(), cut);
  timer("Two-Electron Gradient", 'r');
  // The record is read, added to and replaced, so a second call would add the two-electron term
  // again.
  if (master) disk_write(gradient, 0, g.data(), 24 * int64_t{m->natom});
  arena_free(m);
}

}  // namespace qv
