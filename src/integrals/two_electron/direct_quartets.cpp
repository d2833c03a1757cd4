// The direct Fock build over shell quartets and the pieces of its walk.
// Every visited quartet is computed (no block test after the integrals: the
// density-weighted estimate has already judged it), scaled by its
// coincidence factor and folded into the result blocks by the caller's
// kernel; integrals are never kept.
//
// Tests: tests/integrals/two_electron/direct_quartets_test.cpp (against the
// stored-integral contraction; zero density; counts) and
// tests/scf/hartree_fock/direct_fock_test.cpp.
#include "integrals/two_electron/direct_quartets.hpp"

#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace direct {

PairLists pair_lists(const BasisBlock* B, int a, int b, double ptau, int derivative) {
  PairLists p;
  const AtomicBasisBlock *A = B->atoms[a], *Bb = B->atoms[b];
  const double *ra = B->xyz + 3 * a, *rb = B->xyz + 3 * b;
  setdbbij(&p.list, &p.count, Bb, A, rb, ra, ptau, derivative != 0 ? 1 : 0, derivative != 0 ? 7 : 1);
  if (derivative != 0)
    prodbbxij(p.list, Bb, A, rb, ra);
  else
    prodbbij(p.list, Bb, A, rb, ra);
  return p;
}

double pair_tau(const double* Q, const double* Dm, int64_t npairs, double tau) {
  double qmax = 0.0, dmax = 0.0;
  for (int64_t k = 0; k < npairs; ++k) {
    qmax = Q[k] > qmax ? Q[k] : qmax;
    dmax = Dm[k] > dmax ? Dm[k] : dmax;
  }
  return qmax > 0.0 && dmax > 0.0 ? tau / (8.0 * qmax * dmax) : -1.0;
}

}  // namespace direct

void FJKbb(const BasisBlock* B, double* out, const double* D, const double* Q, const double* Dm, double tau,
           const int32_t* offsets, const int32_t* table, int64_t* blocks, int64_t* values, QuartetFockKernel kernel,
           int dc, int oc) {
  two_electron::check_shell_count("FJKbb", B->nshell);
  const int nsh = B->nshell;
  int g = 0;
  for (int s = 0; s < nsh; ++s) g = B->fshell[s + 1] - B->fshell[s] > g ? B->fshell[s + 1] - B->fshell[s] : g;
  double* block = arena_alloc<double>(int64_t{g} * g * g * g + 1);
  auto at = [&](int x, int y) { return int64_t{offsets[x + int64_t{nsh} * y]}; };
  direct::walk(B, Q, Dm, tau, table, blocks, values, direct::Screen::kFock, 0, [&](const direct::Quartet& q) {
    const int nij = q.ni * q.nj, nkl = q.nk * q.nl;
    Vaijakl(block, q.ket, q.bra, q.ket_records, q.bra_records, nkl, Threshold(tau), nij);
    if (q.factor != 1.0) scale(block, int64_t{nij} * nkl, q.factor);
    // The block runs l fastest: the kernel sees the quartet as (l, k, j, i).
    const int64_t lk = at(q.l, q.k), ji = at(q.j, q.i), lj = at(q.l, q.j), kj = at(q.k, q.j), li = at(q.l, q.i),
                  ki = at(q.k, q.i);
    kernel(block, D + dc * lk, D + dc * ji, D + dc * lj, D + dc * kj, D + dc * li, D + dc * ki, out + oc * lk,
           out + oc * ji, out + oc * lj, out + oc * kj, out + oc * li, out + oc * ki, q.nl, q.nk, q.nj, q.ni);
  });
  arena_free(block);
}

}  // namespace qv
