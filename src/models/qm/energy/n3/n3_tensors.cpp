// Tests: tests/models/qm/energy/n3_tensors_mpi_test.cpp.
#include "models/qm/energy/n3/n3_tensors.hpp"

#include <algorithm>

#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

double** blocks(const int32_t* A, const int32_t* B, const QmN2Pattern& l, int n) {
  double** table = arena_alloc<double*>(int64_t{l.count()} + 1);
  // Without a table the call only returns the number of doubles needed. The second call lays the
  // block pointers out from table[0], which therefore has to be set in between.
  const int size = qm_bnn(nullptr, A, B, l.cols.data(), l.rows.data(), n);
  table[0] = arena_alloc<double>(std::max(size, 1));
  qm_bnn(table, A, B, l.cols.data(), l.rows.data(), n);
  // The extra entry closes the last block, so table[count] - table[0] is the total length.
  table[l.count()] = table[0] + size;
  return table;
}

}  // namespace

void qm_n3_tensors(QmN3Tensors* t, const double* xyz, const int32_t* Z, const char* qd, const QmN3Setup& s) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *kc = s.k.cols.data(), *kr = s.k.rows.data();
  // R0 has to be the first allocation here, because releasing the arena at t->R0 is meant to free
  // R1 and R6 with it.
  t->R0 = blocks(o0, nullptr, s.k, n);
  t->R1 = blocks(o0, o1, s.k, n);
  t->R6 = qm_n2_matrix(s.k, o0, n);
  qm_Rn(t->R0, xyz, Z, qd, kc, kr, s.g.cols.data(), s.g.rows.data(), 0, n, 1);
  qm_Rn(t->R1, xyz, Z, qd, kc, kr, nullptr, nullptr, 1, n, 1);
  qm_R6n(t->R6->table, xyz, Z, qd, kc, kr, n, 1);
}

}  // namespace qv
