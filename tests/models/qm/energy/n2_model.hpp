// The QM_N2 model of the tests: the chain of QmN2Dense with a third shell
// set, its stored two-electron blocks on v and u, core Fock matrix, set-1
// one-electron blocks and per-function vectors, as one evaluation reads them.
#pragma once

#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2/n2_core.hpp"
#include "models/qm/energy/n2/n2_energy.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "n2_dense.hpp"

namespace qv::test {

// Pointer tables and storage of the two-electron blocks of a list.
struct Blocks {
  std::vector<double> data;
  std::vector<double*> table;
  Blocks(const int32_t* A, const int32_t* B, const QmN2Pattern& l, int n) {
    const int size = qm_bnn(nullptr, A, B, l.cols.data(), l.rows.data(), n);
    data.assign(size > 0 ? size : 1, 0.0);
    table.assign(l.count() + 1, nullptr);
    table[0] = data.data();
    qm_bnn(table.data(), A, B, l.cols.data(), l.rows.data(), n);
  }
};

class QmN2Model : public QmN2Dense {
 protected:
  std::vector<Blocks> blocks;
  std::vector<double> nref, e01;
  std::vector<int32_t> shells, L0, L1;
  SparseBlockMatrix *R6v = nullptr, *R6u = nullptr, *F0 = nullptr, *H1 = nullptr, *Cs = nullptr;
  QmN2Terms t{};

  // The terms at the set-up of build (matrices on top of the arena, R6v
  // the first).
  void make_terms() {
    const int n = s.n, N = s.N;
    const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
    const double* X = xyz.data();
    // Direct 2: the near blocks without their multipole part for the
    // Coulomb terms, the whole ones (blocks 4, 5 and R6k) for exchange.
    const bool apart = s.direct >= 2;
    const int sign = apart ? -1 : 1;
    blocks.clear();
    blocks.reserve(6);
    blocks.emplace_back(o0, nullptr, s.v, n);
    blocks.emplace_back(o0, o1, s.v, n);
    blocks.emplace_back(o0, nullptr, s.u, n);
    blocks.emplace_back(o0, o1, s.u, n);
    blocks.emplace_back(o0, nullptr, s.v, n);
    blocks.emplace_back(o0, o1, s.v, n);
    qm_Rn(blocks[0].table.data(), X, Z.data(), qd, s.v.cols.data(), s.v.rows.data(), s.h.cols.data(), s.h.rows.data(),
          0, n, sign);
    qm_Rn(blocks[1].table.data(), X, Z.data(), qd, s.v.cols.data(), s.v.rows.data(), nullptr, nullptr, 1, n, sign);
    qm_Rn(blocks[4].table.data(), X, Z.data(), qd, s.v.cols.data(), s.v.rows.data(), s.h.cols.data(), s.h.rows.data(),
          0, n, 1);
    qm_Rn(blocks[5].table.data(), X, Z.data(), qd, s.v.cols.data(), s.v.rows.data(), nullptr, nullptr, 1, n, 1);
    qm_Rn(blocks[2].table.data(), X, Z.data(), qd, s.u.cols.data(), s.u.rows.data(), nullptr, nullptr, 0, n, 1);
    qm_Rn(blocks[3].table.data(), X, Z.data(), qd, s.u.cols.data(), s.u.rows.data(), nullptr, nullptr, 1, n, 1);
    R6v = qm_n2_matrix(s.v, o0, n);
    R6u = qm_n2_matrix(s.u, o0, n);
    SparseBlockMatrix* R6k = qm_n2_matrix(s.v, o0, n);
    qm_R6n(R6v->table, X, Z.data(), qd, s.v.cols.data(), s.v.rows.data(), n, sign);
    qm_R6n(R6k->table, X, Z.data(), qd, s.v.cols.data(), s.v.rows.data(), n, 1);
    qm_R6n(R6u->table, X, Z.data(), qd, s.u.cols.data(), s.u.rows.data(), n, 1);
    F0 = qm_n2_matrix(s.d_lower, o0, n);
    SparseBlockMatrix* H = qm_n2_matrix(s.h_lower, o0, n);
    SparseBlockMatrix* C = qm_n2_matrix(s.h_full, o0, n, o2);
    Cs = qm_n2_matrix(s.h_full, o0, n, o2);
    H1 = qm_n2_matrix(s.h_full, o0, n, o1);
    double E0 = 0;
    qm_n2_core(F0, &E0, H, C, Cs, R6v->table, R6u->table, X, Z.data(), qd, s);
    qm_Hn(H1->table, X, Z.data(), qd, s.h_full.cols.data(), s.h_full.rows.data(), 1, n);
    qm_Vn(H1->table, X, Z.data(), qd, s.h_full.cols.data(), s.h_full.rows.data(), s.h.cols.data(), s.h.rows.data(),
          1, n);
    nref.assign(N, 0.0);
    e01.assign(N + s.N1, 0.0);
    qm_d0(nref.data(), Z.data(), qd, n);
    qm_f0(e01.data(), Z.data(), qd, n);
    shells.assign(qm_numm(nullptr, Z.data(), qd, n) + 1, 0);
    qm_numm(shells.data(), Z.data(), qd, n);
    L0.assign(n, 0);
    L1.assign(n, 0);
    qm_Ldn(L0.data(), Z.data(), qd, 0, n);
    qm_Ldn(L1.data(), Z.data(), qd, 1, n);
    mpi_message(&E0, 1, kMsgDouble, 0, 'b');
    t = QmN2Terms{blocks[0].table.data(), blocks[1].table.data(), R6v->table, blocks[2].table.data(),
                  blocks[3].table.data(), R6u->table, F0, H1, E0, nref.data(), e01.data(), e01.data() + N,
                  shells.data(), xyz.data(), Z.data(), qd, L0.data(), L1.data(),
                  apart ? blocks[4].table.data() : nullptr, apart ? blocks[5].table.data() : nullptr,
                  apart ? R6k->table : nullptr};
  }
};

}  // namespace qv::test
