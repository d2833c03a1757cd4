// Planning of the four-index work: count the significant quartets of every
// unit pair (the cost of a quartet is the product of its four shell sizes),
// then give the unit pairs, in packed order, each to the process with the
// fewest planned integrals so far (ties to the lowest rank). Greedy in a
// fixed order, so every process would reach the same table; the master
// makes it and broadcasts it.
//
// Tests: tests/integrals/two_electron/estimates_plan_test.cpp and
// tests/integrals/two_electron/two_electron_mpi_test.cpp.
#include "integrals/two_electron/work_plan.hpp"

#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using two_electron::tri;

// Master: the greedy assignment of the m unit pairs with cost cnt_v.
void assign(int32_t* table, int64_t* blocks, int64_t* values, const int64_t* pair_blocks,
            const int64_t* pair_values, int64_t m) {
  for (int p = 0; p < Nproc; ++p) blocks[p] = values[p] = 0;
  for (int64_t k = 0; k < m; ++k) {
    int best = 0;
    // The strict comparison keeps the lowest rank on ties. With two processes and costs 5, 3, 4, 0
    // the table becomes 0, 1, 1, -1 and the loads 5 and 7.
    for (int p = 1; p < Nproc; ++p)
      if (values[p] < values[best]) best = p;
    blocks[best] += pair_blocks[k];
    values[best] += pair_values[k];
    table[k] = pair_values[k] != 0 ? best : -1;
  }
}

}  // namespace

double pair_threshold(const double* q, int64_t n, double tau) {
  double qmax = 0.0;
  for (int64_t k = 0; k < n; ++k) qmax = q[k] > qmax ? q[k] : qmax;
  // With a largest estimate of 0.5 the result is tau / 4. The test on qmax keeps an all-zero list
  // from dividing by zero.
  return qmax > 0.0 ? tau / (8.0 * qmax) : tau;
}

void Nbbbb(const double* Q, const int32_t* fshell, const int32_t* ushell, int32_t* table, int64_t* blocks,
           int64_t* values, double tau, int nsh, int nunits, int triangular) {
  two_electron::check_shell_count("Nbbbb", nsh);
  const int64_t P = tri(nsh), M = tri(nunits);
  double qmax = 0.0;
  // No partner estimate exceeds qmax, so a pair that fails against it would fail with every ket
  // and can be left out of the list.
  for (int64_t k = 0; k < P; ++k) qmax = Q[k] > qmax ? Q[k] : qmax;
  // One block holds the (t, s) pairs and, after them, the unit of each shell.
  int32_t* list = arena_alloc<int32_t>(2 * P + nsh + 1);
  int32_t* unit = list + 2 * P;
  int64_t* pair_blocks = arena_alloc<int64_t>(2 * M + 1);
  int64_t* pair_values = pair_blocks + M;
  int64_t n = 0;
  // The list runs by unit pair, not by packed shell pair. With shells 0, 1 in unit 0 and 2, 3 in
  // unit 1, pair (3, 0) comes before (2, 2). The triangular count below depends on this order.
  for (int a = 0; a < nunits; ++a)
    for (int b = 0; b <= a; ++b)
      for (int s = ushell[a]; s < ushell[a + 1]; ++s)
        for (int t = ushell[b]; t < ushell[b + 1] && t <= s; ++t)
          if (Q[tri(s) + t] * qmax > tau) {
            list[2 * n] = t;
            list[2 * n + 1] = s;
            ++n;
          }
  for (int a = 0; a < nunits; ++a)
    for (int s = ushell[a]; s < ushell[a + 1]; ++s) unit[s] = a;
  for (int64_t k = 0; k < 2 * M; ++k) pair_blocks[k] = 0;
  // Bra pairs are dealt in turn, so each is counted by exactly one process. In the triangular case
  // the ket loop grows with j, and dealing in turn spreads the long loops.
  for (int64_t j = Iproc; j < n; j += Nproc) {
    const int t = list[2 * j], s = list[2 * j + 1];
    const double q = Q[tri(s) + t];
    const int64_t nst = int64_t{fshell[s + 1] - fshell[s]} * (fshell[t + 1] - fshell[t]);
    int64_t nb = 0, nv = 0;
    // Before screening, three listed pairs give 1 + 2 + 3 = 6 quartets in the triangular case and
    // 9 otherwise.
    const int64_t last = triangular ? j + 1 : n;
    for (int64_t i = 0; i < last; ++i) {
      const int v = list[2 * i], u = list[2 * i + 1];
      if (Q[tri(u) + v] * q > tau) {
        ++nb;
        nv += nst * (fshell[u + 1] - fshell[u]) * (fshell[v + 1] - fshell[v]);
      }
    }
    // Unit shell ranges ascend and t <= s, so unit[s] >= unit[t], as the packed index requires.
    const int64_t at = tri(unit[s]) + unit[t];
    pair_blocks[at] += nb;
    pair_values[at] += nv;
  }
  mpi_message(pair_blocks, M, kMsgInt64, 0, '+');
  mpi_message(pair_values, M, kMsgInt64, 0, '+');
  if (master) {
    assign(table, blocks, values, pair_blocks, pair_values, M);
    // assign fills only the first Nproc entries; the total goes in the extra one.
    blocks[Nproc] = values[Nproc] = 0;
    for (int p = 0; p < Nproc; ++p) {
      blocks[Nproc] += blocks[p];
      values[Nproc] += values[p];
    }
  }
  arena_free(list);
  // All processes must reach these broadcasts in the same order, with room for the full arrays.
  mpi_message(table, M, kMsgInt32, 0, 'b');
  mpi_message(blocks, int64_t{Nproc} + 1, kMsgInt64, 0, 'b');
  mpi_message(values, int64_t{Nproc} + 1, kMsgInt64, 0, 'b');
}

void Nbobo(const double* E, const int32_t* fshell, const int32_t* ashell, int32_t* table, int64_t* blocks,
           int64_t* values, double tau, int O, int natom) {
  const int64_t M = tri(natom);
  int64_t* pair_blocks = arena_alloc<int64_t>(2 * M + 1);
  int64_t* pair_values = pair_blocks + M;
  for (int64_t k = 0; k < 2 * M; ++k) pair_blocks[k] = 0;
  int64_t k = 0;
  for (int a = 0; a < natom; ++a)
    for (int b = 0; b <= a; ++b, ++k) {
      // k advances in the loop header, so skipped pairs still count and k stays the packed index
      // of (a, b).
      if (k % Nproc != Iproc) continue;
      // Within one atom both (s, t) and (t, s) are counted, unlike the shell pairs of Nbbbb.
      for (int s = ashell[a]; s < ashell[a + 1]; ++s)
        for (int t = ashell[b]; t < ashell[b + 1]; ++t) {
          const int64_t nst = int64_t{fshell[s + 1] - fshell[s]} * (fshell[t + 1] - fshell[t]);
          for (int x = 0; x < O; ++x)
            for (int y = 0; y < O; ++y)
              if (E[int64_t{s} * O + x] * E[int64_t{t} * O + y] > tau) {
                // A block is one s, t, x, y combination; shells of 3 and 1 functions add 3
                // integrals for it.
                ++pair_blocks[k];
                pair_values[k] += nst;
              }
        }
    }
  mpi_message(pair_blocks, M, kMsgInt64, 0, '+');
  mpi_message(pair_values, M, kMsgInt64, 0, '+');
  if (master) assign(table, blocks, values, pair_blocks, pair_values, M);
  arena_free(pair_blocks);
  mpi_message(table, M, kMsgInt32, 0, 'b');
  mpi_message(blocks, Nproc, kMsgInt64, 0, 'b');
  mpi_message(values, Nproc, kMsgInt64, 0, 'b');
}

}  // namespace qv
